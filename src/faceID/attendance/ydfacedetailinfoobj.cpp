#include "ydfacedetailinfoobj.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "ydequipmentmodel.h"
#include "ydpersondata.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
enum DetailInfoText {
    kDetailInfoNameText = 717,
    kGroupText = 478,
    kSexText = 941,
    kMaleText = 926,
    kFemaleText = 927,
    kAgeText = 942,
    kCountryText = 943,
    kNationText = 944,
    kNativeText = 945,
    kIdCodeText = 947,
    kOccupationText = 948,
    kPhoneText = 946,
    kEmailText = 833,
    kResidenceText = 1234,
    kRemarkText = 950,
    kDetailInfoNumberText = 154,
    kCaptureText = 2768,
};

// The name of the person's face group as the person's recorder keeps it;
// empty when the recorder is no longer listed or has no such group.
QString groupNameOf(const YdPersonData *person)
{
    const YdEquipmentModel *devices = YdEquipmentModel::instance();
    const DeviceIteminfo *device = devices ? devices->findDevice(quint64(person->deviceId)) : nullptr;
    if (!device)
        return QString();
    const auto it = device->m_faceGroups.constFind(qint64(person->grpId));
    return it == device->m_faceGroups.cend() ? QString() : it.value().value(QLatin1String("Name")).toString();
}
} // namespace

YdFaceDetailinfoObj::YdFaceDetailinfoObj(const YdPersonData *person, const QStringList &captureTexts, QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("YdFaceDetailinfoObj"));
    resize(425, 493);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);

    auto *upper = new QGridLayout;
    addField(upper, 0, kDetailInfoNameText, "m_pLineName", person->faceName);
    addField(upper, 1, kGroupText, "m_pLineGroupName", groupNameOf(person));
    addField(upper, 2, kSexText, "m_pComboSexEditPage", languageText(person->sex == 1 ? kFemaleText : kMaleText));
    addField(upper, 3, kAgeText, "m_pLineAge", QString::number(person->age));
    addField(upper, 4, kCountryText, "m_pLineCountry", person->country);
    addField(upper, 5, kNationText, "m_pLineNation", person->nation);
    addField(upper, 6, kNativeText, "m_pLineNative", person->nativePlace);
    layout->addLayout(upper);

    auto *lower = new QGridLayout;
    addField(lower, 0, kIdCodeText, "m_pLineIDcode", person->idCode);
    addField(lower, 1, kOccupationText, "m_pLineOccupation", person->job);
    addField(lower, 2, kPhoneText, "m_pLinePhone", person->phone);
    addField(lower, 3, kEmailText, "m_pLineEmail", person->email);
    addField(lower, 4, kResidenceText, "m_pLineResidence", person->domicile);
    lower->addWidget(new QLabel(languageText(kRemarkText), this), 5, 0);
    m_remark = new QTextEdit(this);
    m_remark->setObjectName(QStringLiteral("m_pTextRemark"));
    m_remark->setReadOnly(true);
    m_remark->setPlainText(person->remark);
    m_remark->setMaximumHeight(60);
    lower->addWidget(m_remark, 5, 1);
    layout->addLayout(lower);

    m_captures = new QTableWidget(captureTexts.size(), 2, this);
    m_captures->setObjectName(QStringLiteral("tableWidget"));
    m_captures->setHorizontalHeaderLabels({languageText(kDetailInfoNumberText), languageText(kCaptureText)});
    m_captures->verticalHeader()->hide();
    m_captures->setFocusPolicy(Qt::NoFocus);
    m_captures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_captures->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_captures->setColumnWidth(0, 30);
    m_captures->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < captureTexts.size(); ++i) {
        // Rows are numbered from 0, as the recorder counts its captures.
        const QString cells[] = {QString::number(i), captureTexts.at(i)};
        for (int c = 0; c < 2; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignCenter);
            m_captures->setItem(i, c, item);
        }
    }
    m_captures->resizeRowsToContents();
    m_captures->setVisible(!captureTexts.isEmpty());
    layout->addWidget(m_captures, 1);
}

QLineEdit *YdFaceDetailinfoObj::addField(QGridLayout *grid, int row, int textId, const char *name,
                                         const QString &value)
{
    grid->addWidget(new QLabel(languageText(textId), this), row, 0);
    auto *field = new QLineEdit(value, this);
    field->setObjectName(QLatin1String(name));
    field->setReadOnly(true);
    grid->addWidget(field, row, 1);
    m_values.append({textId, field});
    return field;
}

QString YdFaceDetailinfoObj::fieldText(int textId) const
{
    if (textId == kRemarkText)
        return m_remark->toPlainText();
    for (const auto &v : m_values)
        if (v.first == textId)
            return v.second->text();
    return QString();
}
