#include "ydimportdeviceimageinfo.h"

#include "alarmprocesswidgets.h"
#include "faceconfighooks.h"
#include "language_text.h"
#include "libraryhooks.h"
#include "lpinforecord.h"
#include "platealarmchannels.h"
#include "skin_paths.h"
#include "widget_voiceprompts.h"
#include "ydalarmoutwidget.h"
#include "ydchangegroupface.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydlineedit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
constexpr int kTextNoNameAge = 1205;
constexpr int kTextBadAge = 3511;
// The ages a recorder stores: whole numbers up to 255.
constexpr int kMostAge = 255;
constexpr int kTextAlarm = 1425;
constexpr int kTextPrompts = 2233;
constexpr int kImportDeviceTextAdd = 720;
constexpr int kImportDeviceTextCancel = 28;
constexpr int kTextMale = 926;
constexpr int kTextFemale = 927;
constexpr int kFaceKind = 1;

// Left column, then right column, row by row; "" leaves a cell empty.
struct Cell {
    const char *object;
    int label;
};
const Cell kLeft[] = {{"m_EdtName", 717},     {"m_EdtAge", 942},        {"m_EdtNation", 944},
                      {"m_EdtPhoneNum", 946}, {"m_EdtIdCode", 947},     {"m_EdtOccupation", 948},
                      {"m_EdtDomicile", 949}, {"m_EdtRemark", 950}};
const Cell kRight[] = {{"", 941}, {"m_EdtCountry", 943}, {"m_EdtNativePlace", 945}, {"m_EdtEmail", 833}};
} // namespace

ydImportDeviceImageInfo::ydImportDeviceImageInfo(const QByteArray &picture, QWidget *parent)
    : Widget_DialogBase(parent), m_picture(picture)
{
    setupUi();
    if (!m_picture.isEmpty())
        m_LabMatchedPic->setPicData(m_picture);
    connect(m_AlarmChannelbtn, &QPushButton::clicked, this, &ydImportDeviceImageInfo::ShowChannelList);
    connect(m_PromptsBtn, &QPushButton::clicked, this, &ydImportDeviceImageInfo::VoicePrompts);
    connect(m_pBtnAdd, &QPushButton::clicked, this, &ydImportDeviceImageInfo::OnAddBtnClicked);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &ydImportDeviceImageInfo::OnCancelBtnClicked);
}

void ydImportDeviceImageInfo::setupUi()
{
    setObjectName(QStringLiteral("ydImportDeviceImageInfo"));
    resize(613, 413);
    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    int row = 0;
    for (const Cell &c : kLeft) {
        grid->addWidget(new QLabel(languageText(c.label), this), row, 0);
        auto *edit = new ydBaseLineEdit(this);
        edit->setObjectName(QLatin1String(c.object));
        grid->addWidget(edit, row++, 1);
    }
    row = 0;
    for (const Cell &c : kRight) {
        grid->addWidget(new QLabel(languageText(c.label), this), row, 2);
        if (*c.object) {
            auto *edit = new ydBaseLineEdit(this);
            edit->setObjectName(QLatin1String(c.object));
            grid->addWidget(edit, row++, 3);
        } else {
            m_ComSex = new YdXPComboBox(this);
            m_ComSex->setObjectName(QStringLiteral("m_ComSex"));
            m_ComSex->addItem(languageText(kTextMale), 0);
            m_ComSex->addItem(languageText(kTextFemale), 1);
            m_ComSex->setCurrentIndex(0);
            grid->addWidget(m_ComSex, row++, 3);
        }
    }
    // Only an age the recorder can store is typed in ("3O" or "300" would
    // otherwise go out as 0 or be refused there).
    field("m_EdtAge")->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^(\\d{1,2}|[01]\\d\\d|2[0-4]\\d|25[0-5])$")), field("m_EdtAge")));
    m_LabMatchedPic = new YdFacePicWidget(this);
    m_LabMatchedPic->setObjectName(QStringLiteral("m_LabMatchedPic"));
    m_LabMatchedPic->setMinimumSize(130, 140);
    grid->addWidget(m_LabMatchedPic, 4, 2, 4, 2);
    root->addLayout(grid);

    auto *settings = new QHBoxLayout;
    m_labAlarm = new QLabel(languageText(kTextAlarm), this);
    m_AlarmChannelbtn = new YdClientSvgPushBtn(this);
    m_AlarmChannelbtn->setObjectName(QStringLiteral("m_AlarmChannelbtn"));
    m_LabPrompts = new QLabel(languageText(kTextPrompts), this);
    m_PromptsBtn = new YdClientSvgPushBtn(this);
    m_PromptsBtn->setObjectName(QStringLiteral("m_PromptsBtn"));
    for (YdClientSvgPushBtn *b : {m_AlarmChannelbtn, m_PromptsBtn}) {
        b->setImage(imagePath(QStringLiteral("Equipmentmanagement/Setting")), QString(), 4, 2);
        b->setFixedSize(20, 20);
    }
    m_AlarmChannelbtn->setToolTip(languageText(kTextAlarm));
    m_PromptsBtn->setToolTip(languageText(kTextPrompts));
    settings->addWidget(m_labAlarm);
    settings->addWidget(m_AlarmChannelbtn);
    settings->addSpacing(30);
    settings->addWidget(m_LabPrompts);
    settings->addWidget(m_PromptsBtn);
    settings->addStretch();
    root->addLayout(settings);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pBtnAdd = new QPushButton(languageText(kImportDeviceTextAdd), this);
    m_pBtnCancel = new QPushButton(languageText(kImportDeviceTextCancel), this);
    // The style sheet picks the table buttons by their object name.
    for (QPushButton *btn : {m_pBtnAdd, m_pBtnCancel}) {
        btn->setObjectName(QStringLiteral("tablebtn"));
        buttons->addWidget(btn);
    }
    root->addLayout(buttons);
}

ydBaseLineEdit *ydImportDeviceImageInfo::field(const char *name) const
{
    return findChild<ydBaseLineEdit *>(QLatin1String(name));
}

QComboBox *ydImportDeviceImageInfo::sexBox() const
{
    return m_ComSex;
}

void ydImportDeviceImageInfo::setDevice(DeviceIteminfo *device)
{
    m_device = device;
    if (!device)
        return;
    if (device->isIpc()) {
        for (QWidget *w : {static_cast<QWidget *>(m_labAlarm), static_cast<QWidget *>(m_AlarmChannelbtn),
                           static_cast<QWidget *>(m_LabPrompts), static_cast<QWidget *>(m_PromptsBtn)})
            w->hide();
    }
    connect(device, &DeviceIteminfo::sendPromptsPageRes, this, &ydImportDeviceImageInfo::sendwidgetPromptsRes,
            Qt::UniqueConnection);
}

void ydImportDeviceImageInfo::setPersonInfo(const QString &name, const QString &age, int sex)
{
    field("m_EdtName")->setText(name);
    field("m_EdtAge")->setText(age);
    m_ComSex->setCurrentIndex(sex != 0 ? 1 : 0);
}

void ydImportDeviceImageInfo::OnAddBtnClicked()
{
    const QString name = field("m_EdtName")->text();
    const QString age = field("m_EdtAge")->text();
    if (name.isEmpty() || age.isEmpty()) {
        const FaceConfigHooks &h = FaceConfigHooks::get();
        if (h.message)
            h.message(languageText(kTextNoNameAge), false, 0);
        return;
    }
    // An age filled in from a file name passes no validator: it is checked here.
    bool whole = false;
    const int years = age.toInt(&whole, 10);
    if (!whole || years < 0 || years > kMostAge) {
        const FaceConfigHooks &h = FaceConfigHooks::get();
        if (h.message)
            h.message(languageText(kTextBadAge), false, 0);
        return;
    }
    QJsonObject face{{QStringLiteral("Name"), name},
                     {QStringLiteral("Age"), years},
                     {QStringLiteral("Nation"), field("m_EdtNation")->text()},
                     {QStringLiteral("Phone"), field("m_EdtPhoneNum")->text()},
                     {QStringLiteral("Sex"), m_ComSex->currentIndex()},
                     {QStringLiteral("Country"), field("m_EdtCountry")->text()},
                     {QStringLiteral("NativePlace"), field("m_EdtNativePlace")->text()},
                     {QStringLiteral("IdCode"), field("m_EdtIdCode")->text()},
                     {QStringLiteral("Job"), field("m_EdtOccupation")->text()},
                     {QStringLiteral("Domicile"), field("m_EdtDomicile")->text()},
                     {QStringLiteral("Remark"), field("m_EdtRemark")->text()},
                     {QStringLiteral("Email"), field("m_EdtEmail")->text()},
                     {QStringLiteral("GrpId"), m_groupId},
                     {QStringLiteral("VoicePromptsSel"), m_voicePromptsSel},
                     {QStringLiteral("EnableChnAlarm"), m_enableChnAlarm}};
    if (!m_voicePromptsTm.isEmpty()) {
        face.insert(QStringLiteral("VoicePromptsTm"), m_voicePromptsTm);
        face.insert(QStringLiteral("VoicePromptsChn"), m_voicePromptsChn);
    } else {
        const QJsonObject defaults = ydChangeGroupFace::BulkAddInit();
        face.insert(QStringLiteral("VoicePromptsTm"), defaults.value(QLatin1String("VoicePromptsTm")));
        face.insert(QStringLiteral("VoicePromptsChn"), defaults.value(QLatin1String("VoicePromptsChn")));
        if (m_voicePromptsSel.isEmpty())
            face.insert(QStringLiteral("VoicePromptsSel"), defaults.value(QLatin1String("VoicePromptsSel")));
    }
    face.insert(QStringLiteral("Image1"), m_picture.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                              : QJsonValue(QString::fromLatin1(m_picture.toBase64())));
    m_body = QJsonObject{{QStringLiteral("msgType"), QStringLiteral("AI_addFaces")},
                         {QStringLiteral("data"),
                          QJsonObject{{QStringLiteral("MsgId"), QStringLiteral("FaceConfigImage_modifyFaces_ZEZ")},
                                      {QStringLiteral("FaceInfo"), QJsonArray{face}}}}};
    emit doneRequest(1, nullptr);
}

void ydImportDeviceImageInfo::OnCancelBtnClicked()
{
    emit doneRequest(-1, nullptr);
}

void ydImportDeviceImageInfo::ShowChannelList()
{
    if (!m_device)
        return; // the caller sets the device before the form runs
    const QStringList names = m_device->defaultChannelNames();
    QStringList checked;
    for (int c : platealarm::channelsOf(m_enableChnAlarm))
        if (c < names.size())
            checked << names.at(c);
    auto *chooser = new ydAlarmOutWidget(names, checked, false);
    QList<quint8> bits;
    connect(chooser, &Widget_DialogBase::doneRequest, chooser, [chooser, &bits](int result, QObject *) {
        if (result == 0)
            bits = chooser->getAlarmOutBits();
    });
    if (LibraryHooks::run(chooser, languageText(kTextAlarm), this) != 0)
        return;
    // A new face has no group choice to fall back to: the bytes are kept as chosen.
    const int bytes = (names.size() + 7) / 8;
    for (int i = 0; i < bytes; ++i) {
        const int value = i < bits.size() ? bits.at(i) : 0;
        if (i < m_enableChnAlarm.size())
            m_enableChnAlarm[i] = value;
        else
            m_enableChnAlarm.append(value);
    }
}

void ydImportDeviceImageInfo::VoicePrompts()
{
    LPInfoRecord edited;
    edited.device = m_device.data();
    edited.VoicePromptsChn = m_voicePromptsChn;
    edited.VoicePromptsSel = m_voicePromptsSel;
    edited.VoicePromptsTm = m_voicePromptsTm;
    auto *dialog = new Widget_VoicePrompts(&edited, kFaceKind);
    connect(this, &ydImportDeviceImageInfo::sendwidgetPromptsRes, dialog, &Widget_VoicePrompts::ParseSendJson);
    if (LibraryHooks::run(dialog, languageText(kTextPrompts), this) != 1)
        return;
    m_voicePromptsChn = edited.VoicePromptsChn;
    m_voicePromptsSel = edited.VoicePromptsSel;
    m_voicePromptsTm = edited.VoicePromptsTm;
}
