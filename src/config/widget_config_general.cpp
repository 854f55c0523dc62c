#include "widget_config_general.h"

#include "configenv.h"
#include "configlanguages.h"
#include "device_login_mode.h"
#include "language_text.h"
#include "logincontext.h"
#include "model_settings.h"
#include "ydauth.h"
#include "ydcombobox.h"
#include "ydusertable.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Customer profiles that show, hide or change rows of this page.
constexpr int kProfileSideBar = 21, kProfileCloud = 15, kProfileNoLiveStatus = 18, kProfileAutoLive = 17,
              kProfileStreamSwitch = 20, kProfileSubStream = 19, kProfileAutostart = 16, kProfileDefaultStream = 10,
              kProfileNoDeviceAutoLogin = 9;
constexpr int kMaxGpuNumber = 256;

Model_Settings *generalSettings() { return Model_Settings::instance(); }

const struct {
    int text;   // 0: the literal
    const char *literal;
    int seconds;
} kSideBarItems[] = {{995, "", -1}, {2183, "", 0}, {0, "10s", 10}, {0, "20s", 20},
                     {0, "50s", 50}, {0, "1min", 60}, {0, "2min", 120}, {0, "5min", 300}};
const int kCpuThresholds[] = {85, 90, 95};

} // namespace

Widget_Config_General::Widget_Config_General(QWidget *parent) : QWidget(parent)
{
    buildForm();
    loadSettings();
    loadPerformanceRows();
}

void Widget_Config_General::buildForm()
{
    setObjectName(QStringLiteral("Widget_Config_General"));
    auto *grid = new QGridLayout(this);
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setMinimumWidth(245);
        return l;
    };
    auto list = [this](const char *name) {
        auto *c = new YdXPComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setFixedWidth(165);
        return c;
    };
    auto button = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(80);
        return b;
    };
    languagelabel = label("languagelabel");
    languagecomboBox = list("languagecomboBox");
    viewlabel_2 = label("viewlabel_2");
    logKTimecomboBox = list("logKTimecomboBox");
    m_pLabTessa = label("m_pLabTessa");
    m_pLineRandStr = new QLineEdit(this);
    m_pLineRandStr->setObjectName(QStringLiteral("m_pLineRandStr"));
    m_pLineRandStr->setFixedWidth(165);
    m_pBtnUpload = button("m_pBtnUpload");
    m_pBtnUpdate = button("m_pBtnUpdate");
    m_pSideBar = new QWidget(this);
    m_pSideBar->setObjectName(QStringLiteral("m_pSideBar"));
    auto *side = new QHBoxLayout(m_pSideBar);
    side->setContentsMargins(0, 0, 0, 0);
    m_pLabSideHide = new QLabel(m_pSideBar);
    m_pLabSideHide->setMinimumWidth(245);
    m_pComBoxSideBar = new YdXPComboBox(m_pSideBar);
    m_pComBoxSideBar->setObjectName(QStringLiteral("m_pComBoxSideBar"));
    m_pComBoxSideBar->setFixedWidth(165);
    side->addWidget(m_pLabSideHide);
    side->addWidget(m_pComBoxSideBar);
    side->addStretch();
    m_pLabDataBase = label("m_pLabDataBase");
    m_pBtnExportDB = button("m_pBtnExportDB");
    m_pBtnImportDB = button("m_pBtnImportDB");
    m_pLabDefailtStream = label("m_pLabDefailtStream");
    m_pRadioBtnMain = new QRadioButton(this);
    m_pRadioBtnMain->setObjectName(QStringLiteral("m_pRadioBtnMain"));
    m_pRadioBtnSub = new QRadioButton(this);
    m_pRadioBtnSub->setObjectName(QStringLiteral("m_pRadioBtnSub"));
    label_GPU = label("label_GPU");
    spinBox_GPUNumber = new QSpinBox(this);
    spinBox_GPUNumber->setObjectName(QStringLiteral("spinBox_GPUNumber"));
    label_num = label("label_num");
    thresholdBox = new QCheckBox(this);
    thresholdBox->setObjectName(QStringLiteral("thresholdBox"));
    m_pComCPU = list("m_pComCPU");

    grid->addWidget(languagelabel, 0, 0);
    grid->addWidget(languagecomboBox, 0, 1);
    grid->addWidget(viewlabel_2, 1, 0);
    grid->addWidget(logKTimecomboBox, 1, 1);
    grid->addWidget(m_pLabTessa, 2, 0);
    grid->addWidget(m_pLineRandStr, 2, 1);
    grid->addWidget(m_pBtnUpload, 2, 2);
    grid->addWidget(m_pBtnUpdate, 2, 3);
    grid->addWidget(m_pSideBar, 3, 0, 1, 4);
    grid->addWidget(m_pLabDataBase, 4, 0);
    grid->addWidget(m_pBtnExportDB, 4, 1);
    grid->addWidget(m_pBtnImportDB, 4, 2);
    grid->addWidget(m_pLabDefailtStream, 5, 0);
    grid->addWidget(m_pRadioBtnMain, 5, 1);
    grid->addWidget(m_pRadioBtnSub, 5, 2);
    grid->addWidget(label_GPU, 6, 0);
    grid->addWidget(spinBox_GPUNumber, 6, 1);
    grid->addWidget(label_num, 6, 2);
    grid->addWidget(thresholdBox, 7, 0);
    grid->addWidget(m_pComCPU, 7, 1);
    auto *checks = new QVBoxLayout;
    auto check = [this, checks](const char *name, bool wide) {
        auto *c = new QCheckBox(this);
        c->setObjectName(QLatin1String(name));
        if (wide)
            c->setFixedSize(322, 20);
        checks->addWidget(c);
        return c;
    };
    rememberpwdcheckBox = check("rememberpwdcheckBox", false);
    mAutoOpensound = check("mAutoOpensound", false);
    IgnoreAllHddAlarmcheckBox = check("IgnoreAllHddAlarmcheckBox", false);
    logincheckBox = check("logincheckBox", true);
    statuecheckBox = check("statuecheckBox", true);
    autoLivecheckBox = check("autoLivecheckBox", true);
    streamcheckBox = check("streamcheckBox", false);
    substreamCheckBox = check("substreamCheckBox", false);
    SynccheckBox = check("SynccheckBox", false);
    AutostartcheckBox = check("AutostartcheckBox", false);
    savePathCheckBox = check("savePathCheckBox", false);
    devautologincheckBox = check("devautologincheckBox", false);
    grid->addLayout(checks, 8, 0, 1, 4);
    grid->setRowStretch(9, 1);
    grid->setColumnStretch(4, 1);
}

void Widget_Config_General::loadSettings()
{
    Model_Settings *s = generalSettings();
    // 1. texts
    const QPair<QWidget *, int> texts[] = {
        {languagelabel, 819},        {viewlabel_2, 824},          {m_pLabTessa, 2033},       {m_pBtnUpload, 2032},
        {m_pBtnUpdate, 73},          {m_pLabSideHide, 2946},      {m_pLabDataBase, 2722},    {m_pBtnExportDB, 1156},
        {m_pBtnImportDB, 758},       {m_pLabDefailtStream, 825},  {m_pRadioBtnMain, 130},    {m_pRadioBtnSub, 272},
        {thresholdBox, 3126},        {rememberpwdcheckBox, 884},  {mAutoOpensound, 826},     {IgnoreAllHddAlarmcheckBox, 2297},
        {logincheckBox, 827},        {statuecheckBox, 828},       {autoLivecheckBox, 829},   {streamcheckBox, 830},
        {substreamCheckBox, 831},    {SynccheckBox, 1165},        {AutostartcheckBox, 1455}, {savePathCheckBox, 2239},
        {devautologincheckBox, 2548}};
    for (const auto &t : texts)
        t.first->setProperty("text", languageText(t.second));
    for (QPushButton *b : {m_pBtnUpload, m_pBtnUpdate, m_pBtnExportDB, m_pBtnImportDB})
        b->setObjectName(QStringLiteral("tablebtn"));

    // 2. the cloud transfer, its row hidden
    m_auth = new ydAuth(this);
    m_auth->setBusyHider([] { ConfigEnv::instance()->hideWaiting(); });
    m_auth->setDownloadTaker([this](const QString &file) { return takeCloudCopy(file); });
    loadCloudAccount();
    for (QWidget *w : {static_cast<QWidget *>(m_pLabTessa), static_cast<QWidget *>(m_pLineRandStr),
                       static_cast<QWidget *>(m_pBtnUpload), static_cast<QWidget *>(m_pBtnUpdate)})
        w->hide();

    // 3. side bar
    for (const auto &i : kSideBarItems)
        m_pComBoxSideBar->addItem(i.text ? languageText(i.text) : QString::fromLatin1(i.literal), i.seconds);
    m_pComBoxSideBar->setCurrentIndex(m_pComBoxSideBar->findData(settingIntValue(s->genSidebarAutoHide)));
    m_pSideBar->setVisible(s->hasCustomerProfileFlag(kProfileSideBar));

    // 4, 5. cloud folder and the HDD alarm
    const QString cloudFolder = read_setting_string(s->tessaCloudFolder);
    IgnoreAllHddAlarmcheckBox->setChecked(readBoolSetting(s->genIgnoreAllHddAlarm));
    if (s->hasCustomerProfileFlag(kProfileCloud) && !cloudFolder.isEmpty()) {
        m_auth->requestToken();
        for (QWidget *w : {static_cast<QWidget *>(m_pLabTessa), static_cast<QWidget *>(m_pLineRandStr),
                           static_cast<QWidget *>(m_pBtnUpload), static_cast<QWidget *>(m_pBtnUpdate)})
            w->show();
        m_pLineRandStr->setText(cloudFolder);
        connect(m_pBtnUpload, &QPushButton::clicked, this, &Widget_Config_General::UpLoadTessaDB);
        connect(m_pBtnUpdate, &QPushButton::clicked, this, &Widget_Config_General::DownLoadTessaDB);
        connect(m_auth, &ydAuth::rebootZEZ, this, &Widget_Config_General::rebootZEZ);
    }

    // 6. device-login mode
    if (DeviceLoginMode != 0)
        for (QWidget *w : {static_cast<QWidget *>(viewlabel_2), static_cast<QWidget *>(logKTimecomboBox),
                           static_cast<QWidget *>(logincheckBox), static_cast<QWidget *>(statuecheckBox),
                           static_cast<QWidget *>(devautologincheckBox)})
            w->hide();

    // 7, 8. language and log keeping
    fillLanguageList(languagecomboBox, settingUIntValue(s->customizeLanguageMask),
                     settingUIntValue(s->customizeLanguageCurrent));
    for (int t : {158, 101, 157})
        logKTimecomboBox->addItem(languageText(t));
    logKTimecomboBox->setCurrentIndex(settingIntValue(s->genLogKeepingTime));

    // 9, 10. sound, remember-password and auto-login
    mAutoOpensound->setChecked(readBoolSetting(s->genAutoOpenSound));
    mAutoOpensound->hide();
    rememberpwdcheckBox->hide();
    if (const YdUser *u = LoginContext::instance().currentUser()) {
        logincheckBox->setChecked(u->AutoLogin);
        if (s->hasCustomerProfileFlag(kProfileCloud)) {
            rememberpwdcheckBox->show();
            rememberpwdcheckBox->setChecked(readBoolSetting(s->loginShowRememberPwd));
        }
    }

    // 11, 12. the option column
    statuecheckBox->setChecked(readBoolSetting(s->genLiveViewStatus));
    SynccheckBox->setChecked(readBoolSetting(s->genSynchronize));
    devautologincheckBox->setChecked(readBoolSetting(s->loginFirstAutoLoginDev));
    if (s->hasCustomerProfileFlag(kProfileNoLiveStatus))
        statuecheckBox->hide();
    autoLivecheckBox->setChecked(readBoolSetting(s->genAutoLive));
    autoLivecheckBox->setVisible(s->hasCustomerProfileFlag(kProfileAutoLive));
    streamcheckBox->setChecked(readBoolSetting(s->genAutoSwitch));
    streamcheckBox->setVisible(s->hasCustomerProfileFlag(kProfileStreamSwitch));
    savePathCheckBox->setVisible(s->hasCustomerProfileFlag(kProfileStreamSwitch));
    savePathCheckBox->setChecked(readBoolSetting(s->genShowSavePath));
    substreamCheckBox->setChecked(readBoolSetting(s->genSubStream));
    substreamCheckBox->setVisible(s->hasCustomerProfileFlag(kProfileSubStream));
    AutostartcheckBox->setVisible(s->hasCustomerProfileFlag(kProfileAutostart));
    AutostartcheckBox->setChecked(readBoolSetting(s->genAutoStart));
    thresholdBox->setChecked(readBoolSetting(s->genCheckCpuThreshold));

    // 13. default stream
    const bool streamRow = s->hasCustomerProfileFlag(kProfileDefaultStream);
    for (QWidget *w : {static_cast<QWidget *>(m_pLabDefailtStream), static_cast<QWidget *>(m_pRadioBtnMain),
                       static_cast<QWidget *>(m_pRadioBtnSub)})
        w->setVisible(streamRow);
    if (streamRow) {
        if (settingIntValue(s->genLiveDefaultStream) == 1)
            m_pRadioBtnSub->setChecked(true);
        else
            m_pRadioBtnMain->setChecked(true);
        m_shownStream = liveDefaultStream();
    }

    // 14. tool tips and the database buttons
    connect(languagecomboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { Languageboxtip(languagecomboBox->itemText(index)); });
    connect(logKTimecomboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { LogKTimeboxtip(logKTimecomboBox->itemText(index)); });
    connect(m_pComBoxSideBar, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { SideBarTimeboxtip(m_pComBoxSideBar->itemText(index)); });
    connect(m_pBtnExportDB, &QPushButton::clicked, this, &Widget_Config_General::ExportLocalDB);
    connect(m_pBtnImportDB, &QPushButton::clicked, this, &Widget_Config_General::ImportLocalDB);
}

void Widget_Config_General::loadPerformanceRows()
{
    Model_Settings *s = generalSettings();
    for (int t : kCpuThresholds)
        m_pComCPU->addItem(QStringLiteral("CPU/GPU:%1%").arg(t));
    const int stored = settingIntValue(s->genCpuThreshold);
    const int at = int(std::find(std::begin(kCpuThresholds), std::end(kCpuThresholds), stored) - std::begin(kCpuThresholds));
    m_pComCPU->setCurrentIndex(at < 3 ? at : 0);
    spinBox_GPUNumber->setRange(0, kMaxGpuNumber);
    for (QWidget *w : {static_cast<QWidget *>(label_GPU), static_cast<QWidget *>(spinBox_GPUNumber),
                       static_cast<QWidget *>(label_num)})
        w->hide();
    m_gpuRowShown = DeviceLoginMode == 0 && ConfigEnv::instance()->hasLargeGpu();
    if (m_gpuRowShown) {
        label_GPU->setText(languageText(2198));
        label_num->setText(QStringLiteral("0~256"));
        for (QWidget *w : {static_cast<QWidget *>(label_GPU), static_cast<QWidget *>(spinBox_GPUNumber),
                           static_cast<QWidget *>(label_num)})
            w->show();
        spinBox_GPUNumber->setValue(settingIntValue(s->genGpuNumber));
    }
}

unsigned Widget_Config_General::selectedLanguage(QString *code) const
{
    const unsigned bit = languagecomboBox->currentIndex() < 0 ? 0u : languagecomboBox->currentData().toUInt();
    if (code)
        *code = generalLanguageCode(bit);
    return bit;
}

// A stored value outside the list leaves it without selection; that saves 0.
int Widget_Config_General::logKeepingIndex() const { return qMax(0, logKTimecomboBox->currentIndex()); }

int Widget_Config_General::sideBarDelay() const
{
    return m_pComBoxSideBar->currentIndex() < 0 ? 0 : m_pComBoxSideBar->currentData().toInt();
}

int Widget_Config_General::liveDefaultStream() const { return m_pRadioBtnMain->isChecked() ? 0 : 1; }

bool Widget_Config_General::liveDefaultStreamChanged() const
{
    return m_shownStream >= 0 && liveDefaultStream() != m_shownStream;
}

void Widget_Config_General::liveDefaultStreamSaved()
{
    if (m_shownStream >= 0)
        m_shownStream = liveDefaultStream();
}
int Widget_Config_General::gpuNumber() const { return spinBox_GPUNumber->value(); }

int Widget_Config_General::cpuThreshold() const
{
    const int i = m_pComCPU->currentIndex();
    return i == 2 ? 95 : i == 1 ? 90 : 85;
}

QString Widget_Config_General::cloudFolder() const { return m_pLineRandStr->text(); }

void Widget_Config_General::restoreDefaults()
{
    Model_Settings *s = generalSettings();
    IgnoreAllHddAlarmcheckBox->setChecked(false);
    languagecomboBox->setCurrentIndex(languageListIndex(settingUIntValue(s->customizeLanguageMask),
                                                        settingUIntValue(s->customizeLanguageDefault)));
    logKTimecomboBox->setCurrentIndex(0);
    mAutoOpensound->setChecked(false);
    logincheckBox->setChecked(false);
    rememberpwdcheckBox->setChecked(s->loginShowRememberPwd.defaultValue.toBool());
    m_pComBoxSideBar->setCurrentIndex(0);
    devautologincheckBox->setChecked(!s->hasCustomerProfileFlag(kProfileNoDeviceAutoLogin));
    statuecheckBox->setChecked(!s->hasCustomerProfileFlag(kProfileNoLiveStatus));
    autoLivecheckBox->setChecked(false);
    streamcheckBox->setChecked(true);
    m_pRadioBtnSub->setChecked(true);
    SynccheckBox->setChecked(s->genSynchronize.defaultValue.toBool());
    const int cpu = s->genCpuThreshold.defaultValue.toInt();
    m_pComCPU->setCurrentIndex(cpu == 95 ? 2 : cpu == 90 ? 1 : 0);
    thresholdBox->setChecked(s->genCheckCpuThreshold.defaultValue.toBool());
}

void Widget_Config_General::Languageboxtip(const QString &) { languagecomboBox->setToolTip(languagecomboBox->currentText()); }
void Widget_Config_General::LogKTimeboxtip(const QString &) { logKTimecomboBox->setToolTip(logKTimecomboBox->currentText()); }
void Widget_Config_General::SideBarTimeboxtip(const QString &) { m_pComBoxSideBar->setToolTip(m_pComBoxSideBar->currentText()); }
