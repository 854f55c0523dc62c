#include "ydfacedetailinfoobj.h"

#include "language_text.h"
#include "ydpersondata.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
enum Text {
    kDetailNameText = 717,
    kDetailSexText = 941,
    kDetailMaleText = 926,
    kDetailFemaleText = 927,
    kDetailAgeText = 942,
    kDetailIdCodeText = 947,
    kDetailPhoneText = 946,
    kDetailNumberText = 154,
    kDetailStartText = 264,
    kDetailEndText = 77,
};
} // namespace

YdFaceDetailinfoObj::YdFaceDetailinfoObj(const YdPersonData *person, const QStringList &captureTexts, QWidget *parent)
    : Widget_DialogBase(parent)
{
    setMinimumSize(420, 420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    m_fields = new QFormLayout;
    const QPair<int, QString> fields[] = {
        {kDetailNameText, person->faceName},
        {kDetailSexText, languageText(person->sex != 0 ? kDetailFemaleText : kDetailMaleText)},
        {kDetailAgeText, QString::number(uint(person->age))},
        {kDetailIdCodeText, person->idCode},
        {kDetailPhoneText, person->phone},
    };
    for (const auto &f : fields) {
        auto *value = new QLabel(f.second, this);
        m_fields->addRow(languageText(f.first), value);
        m_values.append({f.first, value});
    }
    layout->addLayout(m_fields);

    m_captures = new QTableWidget(captureTexts.size(), 3, this);
    m_captures->setHorizontalHeaderLabels({languageText(kDetailNumberText), languageText(kDetailStartText), languageText(kDetailEndText)});
    m_captures->verticalHeader()->hide();
    m_captures->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_captures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < captureTexts.size(); ++i) {
        // "hh:mm:ss-hh:mm:ss": start and end of one capture.
        const QStringList parts = captureTexts[i].split(QLatin1Char('-'));
        const QString cells[] = {QString::number(i + 1), parts.value(0), parts.value(1)};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignCenter);
            m_captures->setItem(i, c, item);
        }
    }
    layout->addWidget(m_captures, 1);
}

QString YdFaceDetailinfoObj::fieldText(int textId) const
{
    for (const auto &v : m_values)
        if (v.first == textId)
            return v.second->text();
    return QString();
}
