#include "ydmodifylpinfowidget.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "skin_paths.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>

namespace {

// Text numbers of the form's labels and buttons.
enum : int {
    TextPlateNumber = 2020,
    TextLettersTips = 2609,
    TextColour = 796,
    TextCarBrand = 2234,
    TextCarType = 2235,
    TextOwner = 2228,
    TextGender = 1342,
    TextIdCode = 947,
    // As in the plate list: occupation (948) beside the domicile, residence
    // (1234) beside the job.
    TextOccupation = 948,
    TextResidence = 1234,
    TextPhone = 2236,
    TextRemark = 950,
    TextAlarmChannels = 1425,
    TextVoicePrompts = 2233,
    TextSave = 221,
    TextExit = 938,
};

QLineEdit *lineEdit(QWidget *w, const char *name, int minW = 0)
{
    auto *e = new QLineEdit(w);
    e->setObjectName(QLatin1String(name));
    e->setMinimumSize(minW, 35);
    if (minW > 0)
        e->setMaximumWidth(minW);
    return e;
}

QLabel *label(QWidget *w, const char *name, int fixedW = 0)
{
    auto *l = new QLabel(w);
    l->setObjectName(QLatin1String(name));
    if (fixedW > 0)
        l->setFixedWidth(fixedW);
    return l;
}

YdClientSvgPushBtn *settingButton(QWidget *w, const char *name)
{
    auto *b = new YdClientSvgPushBtn(w);
    b->setObjectName(QLatin1String(name));
    b->setMaximumSize(20, 20);
    b->setIconSize(QSize(20, 20));
    return b;
}

} // namespace

QList<int> ydModifyLPInfoWidget::colourTextNumbers()
{
    return {1101, 1096, 1099, 1102, 1097, 2230};
}

QList<int> ydModifyLPInfoWidget::genderTextNumbers()
{
    return {926, 927};
}

void ydModifyLPInfoWidget::setupForm(Form &f, QWidget *w)
{
    if (w->objectName().isEmpty())
        w->setObjectName(QStringLiteral("ydModifyLPInfoWidget"));
    w->resize(831, 540);
    f.gridLayout = new QGridLayout(w);
    f.gridLayout->setObjectName(QStringLiteral("gridLayout"));

    f.m_LabLPNumber = label(w, "m_LabLPNumber", 160);
    f.gridLayout->addWidget(f.m_LabLPNumber, 0, 0, 1, 2);
    f.m_EditLPNumber = lineEdit(w, "m_EditLPNumber");
    f.gridLayout->addWidget(f.m_EditLPNumber, 0, 2);
    f.m_LabTips = label(w, "m_LabTips");
    f.gridLayout->addWidget(f.m_LabTips, 0, 3);

    f.m_LabtColor = label(w, "m_LabtColor");
    f.gridLayout->addWidget(f.m_LabtColor, 1, 0);
    f.m_EidtColor = new YdXPComboBox(w);
    f.m_EidtColor->setObjectName(QStringLiteral("m_EidtColor"));
    f.m_EidtColor->setMinimumSize(280, 35);
    f.m_EidtColor->setMaximumWidth(280);
    f.gridLayout->addWidget(f.m_EidtColor, 1, 2, 1, 2);

    f.horizontalLayout = new QHBoxLayout();
    f.horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    f.m_LabCarBrand = label(w, "m_LabCarBrand");
    f.m_LabCarBrand->setMinimumWidth(160);
    f.horizontalLayout->addWidget(f.m_LabCarBrand);
    f.m_EditCarBrand = lineEdit(w, "m_EditCarBrand", 280);
    f.horizontalLayout->addWidget(f.m_EditCarBrand);
    f.m_LabCarType = label(w, "m_LabCarType", 160);
    f.horizontalLayout->addWidget(f.m_LabCarType);
    f.m_EditCarType = lineEdit(w, "m_EditCarType");
    f.horizontalLayout->addWidget(f.m_EditCarType);
    f.gridLayout->addLayout(f.horizontalLayout, 2, 0, 1, 6);

    f.horizontalLayout_2 = new QHBoxLayout();
    f.horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    f.m_LabOwner = label(w, "m_LabOwner", 160);
    f.horizontalLayout_2->addWidget(f.m_LabOwner);
    f.m_EditOwner = lineEdit(w, "m_EditOwner", 280);
    f.horizontalLayout_2->addWidget(f.m_EditOwner);
    f.m_LabGender = label(w, "m_LabGender", 160);
    f.horizontalLayout_2->addWidget(f.m_LabGender);
    f.m_ComGender = new YdXPComboBox(w);
    f.m_ComGender->setObjectName(QStringLiteral("m_ComGender"));
    f.m_ComGender->setMinimumHeight(35);
    f.horizontalLayout_2->addWidget(f.m_ComGender);
    f.gridLayout->addLayout(f.horizontalLayout_2, 3, 0, 1, 6);

    struct Row {
        QLabel **lab;
        const char *labName;
        QLineEdit **edit;
        const char *editName;
    };
    const Row rows[] = {
        {&f.m_LabIdCode, "m_LabIdCode", &f.m_EditIdCode, "m_EditIdCode"},
        {&f.m_LabOccupation, "m_LabOccupation", &f.m_EditOccupation, "m_EditOccupation"},
        {&f.m_LabPhone, "m_LabPhone", &f.m_EditPhone, "m_EditPhone"},
        {&f.m_LabResidence, "m_LabResidence", &f.m_EditResidence, "m_EditResidence"},
        {&f.m_LabRemark, "m_LabRemark", &f.m_EditRemark, "m_EditRemark"},
    };
    int r = 4;
    for (const Row &row : rows) {
        *row.lab = label(w, row.labName);
        f.gridLayout->addWidget(*row.lab, r, 0);
        *row.edit = lineEdit(w, row.editName);
        f.gridLayout->addWidget(*row.edit, r, 2, 1, 4);
        ++r;
    }

    f.horizontalLayout_4 = new QHBoxLayout();
    f.horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    f.horizontalLayout_4->setSpacing(0);
    f.m_labAlarm = label(w, "m_labAlarm");
    f.horizontalLayout_4->addWidget(f.m_labAlarm);
    f.m_AlarmChannelbtn = settingButton(w, "m_AlarmChannelbtn");
    f.horizontalLayout_4->addWidget(f.m_AlarmChannelbtn);
    f.gridLayout->addLayout(f.horizontalLayout_4, 9, 0);

    f.horizontalLayout_5 = new QHBoxLayout();
    f.horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    f.m_LabPrompts = label(w, "m_LabPrompts");
    f.horizontalLayout_5->addWidget(f.m_LabPrompts);
    f.m_PromptsBtn = settingButton(w, "m_PromptsBtn");
    f.horizontalLayout_5->addWidget(f.m_PromptsBtn);
    f.gridLayout->addLayout(f.horizontalLayout_5, 9, 3, 1, 2);
    f.gridLayout->addItem(new QSpacerItem(228, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 9, 5);

    f.horizontalLayout_3 = new QHBoxLayout();
    f.horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    f.horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    f.m_BtnSave = new QPushButton(w);
    f.m_BtnSave->setObjectName(QStringLiteral("m_BtnSave"));
    f.m_BtnSave->setMinimumHeight(35);
    f.horizontalLayout_3->addWidget(f.m_BtnSave);
    f.m_BtnExit = new QPushButton(w);
    f.m_BtnExit->setObjectName(QStringLiteral("m_BtnExit"));
    f.m_BtnExit->setMinimumHeight(35);
    f.horizontalLayout_3->addWidget(f.m_BtnExit);
    f.gridLayout->addLayout(f.horizontalLayout_3, 10, 4, 1, 2);

    retranslateForm(f, w);
    QMetaObject::connectSlotsByName(w);
}

void ydModifyLPInfoWidget::retranslateForm(Form &f, QWidget *w)
{
    w->setWindowTitle(QStringLiteral("Form"));
    for (QLabel *l : {f.m_LabLPNumber, f.m_LabTips, f.m_LabtColor, f.m_LabCarBrand, f.m_LabCarType,
                      f.m_LabOwner, f.m_LabGender, f.m_LabIdCode, f.m_LabOccupation, f.m_LabPhone,
                      f.m_LabResidence, f.m_LabRemark, f.m_labAlarm, f.m_LabPrompts})
        l->setText(QStringLiteral("TextLabel"));
    f.m_BtnSave->setText(QStringLiteral("Save"));
    f.m_BtnExit->setText(QStringLiteral("Exit"));
    f.m_PromptsBtn->setText(QString());
    f.m_AlarmChannelbtn->setText(QString());
}

ydModifyLPInfoWidget::ydModifyLPInfoWidget(LPInfo *record, DeviceIteminfo *device, int mode, bool addMode,
                                           QWidget *parent)
    : Widget_DialogBase(parent), m_record(record), m_device(device), m_mode(mode), m_addMode(addMode)
{
    setupForm(m_form, this);
    if (m_record && device && !m_record->device)
        m_record->device = device;
    applyTexts();
    fillChoices();
    showRecord();

    m_form.m_EditLPNumber->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QLatin1String(plateNumberPattern())), m_form.m_EditLPNumber));
    m_form.m_EditLPNumber->setMaxLength(kPlateNumberMaxLength);

    // An IPC has no alarm channels and no voice prompts of its own.
    if (device && device->isIpc()) {
        for (QWidget *x : std::initializer_list<QWidget *>{m_form.m_labAlarm, m_form.m_AlarmChannelbtn,
                                                          m_form.m_LabPrompts, m_form.m_PromptsBtn})
            x->hide();
    }

    connect(m_form.m_BtnSave, &QPushButton::clicked, this, [this] { runSaveStep(); });
    connect(m_form.m_BtnExit, &QPushButton::clicked, this, [this] { emit doneRequest(-1, nullptr); });
    connect(m_form.m_AlarmChannelbtn, &QPushButton::clicked, this, &ydModifyLPInfoWidget::ShowChannelList);
    connect(m_form.m_PromptsBtn, &QPushButton::clicked, this, &ydModifyLPInfoWidget::VoicePrompts);
    if (device)
        connect(device, &DeviceIteminfo::sendPromptsPageRes, this, &ydModifyLPInfoWidget::sendwidgetPromptsRes);
    // Every opener's form edits the plate's alarm channels and schedule, the
    // live face list's as much as the plate list's.
    if (defaultSteps())
        defaultSteps()(this);
}

std::function<void(ydModifyLPInfoWidget *)> &ydModifyLPInfoWidget::defaultSteps()
{
    static std::function<void(ydModifyLPInfoWidget *)> steps;
    return steps;
}

void ydModifyLPInfoWidget::applyTexts()
{
    const struct {
        QWidget *w;
        int text;
    } texts[] = {
        {m_form.m_LabLPNumber, TextPlateNumber}, {m_form.m_LabTips, TextLettersTips},
        {m_form.m_LabtColor, TextColour},        {m_form.m_LabCarBrand, TextCarBrand},
        {m_form.m_LabCarType, TextCarType},      {m_form.m_LabOwner, TextOwner},
        {m_form.m_LabGender, TextGender},        {m_form.m_LabIdCode, TextIdCode},
        {m_form.m_LabOccupation, TextOccupation}, {m_form.m_LabPhone, TextPhone},
        {m_form.m_LabResidence, TextResidence},  {m_form.m_LabRemark, TextRemark},
        {m_form.m_labAlarm, TextAlarmChannels},  {m_form.m_LabPrompts, TextVoicePrompts},
    };
    for (const auto &t : texts)
        static_cast<QLabel *>(t.w)->setText(languageText(t.text));
    m_form.m_BtnSave->setText(languageText(TextSave));
    m_form.m_BtnExit->setText(languageText(TextExit));
    m_form.m_BtnSave->setObjectName(QStringLiteral("tablebtn"));
    m_form.m_BtnExit->setObjectName(QStringLiteral("tablebtn"));
    const QString setting = imagePath(QStringLiteral("Equipmentmanagement/Setting"));
    m_form.m_AlarmChannelbtn->setImage(setting, QString(), 4, 2);
    m_form.m_PromptsBtn->setImage(setting, QString(), 4, 2);
    m_form.m_AlarmChannelbtn->setToolTip(languageText(TextAlarmChannels));
    m_form.m_PromptsBtn->setToolTip(languageText(TextVoicePrompts));
}

void ydModifyLPInfoWidget::fillChoices()
{
    for (int n : colourTextNumbers())
        m_form.m_EidtColor->addItem(languageText(n));
    for (int n : genderTextNumbers())
        m_form.m_ComGender->addItem(languageText(n));
}

void ydModifyLPInfoWidget::showRecord()
{
    m_form.m_EidtColor->setCurrentIndex(0);
    m_form.m_ComGender->setCurrentIndex(0);
    if (!m_record)
        return;
    const LPInfo &r = *m_record;
    if (!m_addMode) {
        // A code beyond the choices opens on the first choice.
        if (r.PlateColor >= 0 && r.PlateColor < m_form.m_EidtColor->count())
            m_form.m_EidtColor->setCurrentIndex(r.PlateColor);
        if (r.Sex >= 0 && r.Sex < m_form.m_ComGender->count())
            m_form.m_ComGender->setCurrentIndex(r.Sex);
        m_form.m_EditOwner->setText(r.Owner);
        m_form.m_EditPhone->setText(r.Phone);
        m_form.m_EditCarType->setText(r.CarType);
        m_form.m_EditIdCode->setText(r.IdCode);
        m_form.m_EditCarBrand->setText(r.CarBrand);
        // The plate pages pair the occupation label with the domicile field and
        // the residence label with the job field, as the plate list, its
        // details panel and exported files do: plates on recorders hold them so.
        m_form.m_EditOccupation->setText(r.Domicile);
        m_form.m_EditResidence->setText(r.Job);
        m_form.m_EditRemark->setText(r.Remark);
    }
    // A caller may pre-fill the plate number of a new plate.
    if (!r.Id.isEmpty())
        m_form.m_EditLPNumber->setText(r.Id);
}

void ydModifyLPInfoWidget::writeRecord() const
{
    if (!m_record)
        return;
    LPInfo &r = *m_record;
    r.PlateColor = qMax(0, m_form.m_EidtColor->currentIndex());
    r.Owner = m_form.m_EditOwner->text();
    r.Phone = m_form.m_EditPhone->text();
    r.Sex = qMax(0, m_form.m_ComGender->currentIndex());
    r.IdCode = m_form.m_EditIdCode->text();
    r.Id = m_form.m_EditLPNumber->text();
    r.Remark = m_form.m_EditRemark->text();
    r.CarType = m_form.m_EditCarType->text();
    r.CarBrand = m_form.m_EditCarBrand->text();
    r.Domicile = m_form.m_EditOccupation->text();
    r.Job = m_form.m_EditResidence->text();
}

void ydModifyLPInfoWidget::SaveLPInfo()
{
    writeRecord();
    if (m_record) {
        fillDefaultVoicePrompts(*m_record);
        // A plate number names its owner's car: the log keeps the brand only.
        qDebug() << "save plate" << m_record->CarBrand << "plate number of" << m_record->Id.size() << "characters";
    }
    emit doneRequest(1, nullptr);
}

void ydModifyLPInfoWidget::runSaveStep()
{
    if (m_saveStep)
        m_saveStep();
    else
        SaveLPInfo();
}

void ydModifyLPInfoWidget::ShowChannelList()
{
    if (m_channelStep)
        m_channelStep();
}

void ydModifyLPInfoWidget::VoicePrompts()
{
    if (m_promptsStep)
        m_promptsStep();
}
