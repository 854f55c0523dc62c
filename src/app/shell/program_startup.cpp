#include "program_startup.h"

#include "databasebundle.h"
#include "skin_paths.h"
#include "event_wait.h"
#include "widget_cpu.h"
#include "lan_search_devicelist.h"
#include "widget_device_online.h"
#include "widget_device_health.h"
#include "ydequipmentmanagement.h"
#include "customgroupwidget.h"
#include "ydonlinedevicesmodel.h"
#include "databasejobs.h"
#include "ydemailmanager.h"

#include "ydupdatewidget.h"
#include "recoverpswinitpage.h"

#include "comm_texts.h"
#include "customer_looks.h"
#include "csingleapp.h"
#include "databasewrap.h"
#include "dbhooks.h"
#include "dbkey.h"
#include "dbupgrade.h"
#include "device_login_mode.h"
#include "deviceapienv.h"
#include "dialog_alarm.h"
#include "devicecertpins.h"
#include "deviceiteminfo.h"
#include "deviceloginitems.h"
#include "devicelogtexts.h"
#include "freed_memory.h"
#include "installation_keys.h"
#include "language_choice.h"
#include "language_text.h"
#include "localsession.h"
#include "logincontext.h"
#include "loginstartup.h"
#include "mainwindow.h"
#include "message_handler.h"
#include "mini_dumper.h"
#include "model_msghelper.h"
#include "model_servicelocator.h"
#include "model_settings.h"
#include "page_table.h"
#include "parampageregistry.h"
#include "program_device_models.h"
#include "program_config.h"
#include "program_localrecord.h"
#include "ydschtimesettingwidget.h"
#include "program_alarms.h"
#include "program_fileplayer.h"
#include "program_logs.h"
#include "program_preview.h"
#include "program_switch.h"
#include "program_switch_alarms.h"
#include "scalewidget.h"
#include "sdk_lifetime.h"
#include "settings_startup.h"
#include "startup_arguments.h"
#include "storedpassword.h"
#include "widget_superuser_register.h"
#include "widget_syncipc_password.h"
#include "widgets_env.h"
#include "ydaccounttablemodel.h"
#include "yddoublecheckpross.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "ydlog.h"
#include "ydlogtimer.h"
#include "ydmodelrecordenv.h"
#include "ydplay.h"
#include "ydpreviewpage.h"
#include "ydpreviewviews.h"
#include "cruisesetting.h"
#include "widget_playback.h"
#include "ydplayvideobackupwidget.h"
#include "localfilebackupwindow.h"
#include "playbackbackupqueue.h"
#include "deviceupgradejobs.h"
#include "program_titlebar_device.h"
#include "program_emap.h"
#include "faceplaybackhooks.h"
#include "program_faceconfig.h"
#include "ydbackupfacerecordwidget.h"
#include "facepickers.h"
#include "repeatpickers.h"
#include "program_aiscene.h"
#include "program_aisearch.h"
#include "program_repeatvisitors.h"
#include "program_statistics.h"
#include "ydpreviewdevctl.h"
#include "ydsplashscreen.h"
#include "ydwaitingdialog.h"
#include "ydwindbase.h"
#include "openpreviewregistry.h"
#include "videocontrolbarmanager.h"
#include "ydvideoscreen.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydchanneldata.h"
#include "ydtreemodel.h"
#include "dialog_base.h"
#include "widget_dialogbase.h"
#include "ydusertable.h"
#include "ydchannelright.h"
#include "recoverpswusepage.h"
#include "devicesecurity.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include "ydremoteparametersetting.h"
#include "remote_config_opener.h"
#include "webengine_start.h"
#include "ydaisceneattendance.h"

#include <QLocale>
#include <QSettings>
#include <QTextCodec>
#include <QThread>
#include <QTranslator>

#include <future>
#include <memory>

#include <openssl/crypto.h>

namespace yd::shell {

namespace {

StartupObserver &observer()
{
    static StartupObserver o;
    return o;
}

const QFileDevice::Permissions kDatabasePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

void applyScaleArgument(int argc, char **argv)
{
    const std::optional<QByteArray> factor = scaleFactorArgument(argc, argv);
    if (!factor)
        return;
    // The instance that relaunched us is still on its way out.
    QThread::msleep(1000);
    qputenv("QT_SCALE_FACTOR", *factor);
    qDebug() << "set scale factor:" << factor->toDouble() << " :" << *factor;
}


// The language the settings choose, and its file's texts read on a worker:
// the file's parsing is a good part of the start-up's own work, and nothing
// needs a text while the databases open and the font is resolved.
struct LanguageRead {
    LanguageChoice choice;
    std::future<QStringList> texts;
};

LanguageRead startLanguageRead(const QString &programDir)
{
    Model_Settings *record = Model_Settings::instance();
    const unsigned bit = settingUIntValue(record->customizeLanguageCurrent);
    LanguageRead read;
    read.choice = chooseLanguage(bit, [record](int flag) { return record->hasCustomerProfileFlag(flag); });
    read.texts = std::async(std::launch::async, readLanguageFile, programDir + read.choice.file);
    return read;
}

void loadLanguage(const QString &programDir, LanguageRead &read, QTranslator &translator)
{
    Model_Settings *record = Model_Settings::instance();
    const LanguageChoice &choice = read.choice;
    record->languageCode = choice.code;
    if (!choice.qtCatalogue.isEmpty())
        translator.load(programDir + choice.qtCatalogue);   // a failed load is ignored
    installLanguageTexts(read.texts.get());
    // Device log rows read these texts, in the language chosen now.
    buildDeviceLogTexts();
    const LanguageTextTable *table = languageTextTable();
    if (!table || table->count == 0)
        qCritical() << "no texts loaded from the language file" << programDir + choice.file;
    QCoreApplication::installTranslator(&translator);
}

bool flag(int position)
{
    return Model_Settings::instance()->hasCustomerProfileFlag(position);
}

// The widgets' environment of the program: the shell's texts, pictures and
// settings, with toasts through the toast service.
class ProgramWidgetsEnv final : public WidgetsEnv {
public:
    explicit ProgramWidgetsEnv(WidgetsEnv &base) : m_base(base) {}
    QString text(int id) const override { return m_base.text(id); }
    QString image(const QString &name, const QString &ext) const override { return m_base.image(name, ext); }
    ThemeFlags theme() const override { return m_base.theme(); }
    QString languageCode() const override { return m_base.languageCode(); }
    QSettings *settings() const override { return m_base.settings(); }
    void toast(const QString &text, bool success, int timeoutMs) const override
    {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(text, success, 0, false, timeoutMs, true);
        else
            m_base.toast(text, success, timeoutMs);
    }

private:
    WidgetsEnv &m_base;
};

// The main window's device exception pop-up, or null before the window.
Dialog_Alarm *exceptionPopup()
{
    auto *window = qobject_cast<MainWindow *>(firstMainWindow);
    return window ? window->exceptionPopup() : nullptr;
}

// The device records' view of the program's dialogs (the busy indicator over
// the active window, the upgrade prompt), of the device maintenance's
// upgrade jobs and of the exception pop-up. The rest stays with the defaults
// until the pages the other calls reach are in the program.
class ProgramDeviceApiEnv final : public DeviceApiEnv {
public:
    // The switches' broadcast replies reach the topology page.
    DeviceAiReplyReceiver *globalAiHub() override { return programReplyHub(); }
    // Disk faults and device errors: the exception pop-up keeps the notice
    // and the alarm bar flashes, unless the operator muted the device in
    // the pop-up's list or all disk alarms are set to be only logged.
    bool hasAlarmPopup() override { return exceptionPopup() != nullptr; }
    void addUrgentAlarm(const QString &time, const QString &device, const QString &title, const QString &content,
                        DeviceIteminfo *record) override
    {
        Dialog_Alarm *popup = exceptionPopup();
        const Model_Settings *s = Model_Settings::instance();
        if (!popup || (s && readBoolSetting(s->genIgnoreAllHddAlarm)))
            return;
        const qint64 id = record ? record->m_id : 0;
        if (id != 0 && popup->isMuted(id))
            return;
        emit popup->urgentAlarmSig();
        popup->addAlarmInfo({time, device, title, content, id});
    }
    void writeAlarmLog(DeviceIteminfo *record, int type, const QDateTime &time, const QString &text) override
    {
        YdLog::writeDeviceAlarmLog(record, type, time, text);
    }

    void showWaiting(int seconds) override
    {
        QWidget *anchor = QApplication::activeWindow();
        if (!anchor)
            anchor = firstMainWindow;
        Model_ServiceLocator::waitingDialog()->showWaiting(anchor, seconds);
    }
    void hideWaiting() override { Model_ServiceLocator::waitingDialog()->hideWaiting(); }
    int runUpgradeDialog(DeviceIteminfo *device, const UpgradeDialogSpec &spec) override
    {
        QWidget *parent = QApplication::activeWindow();
        return YdDeviceUpdateWidget::run(device, spec, parent ? parent : firstMainWindow);
    }
    // Firmware from the device list: each record's upgrade job.
    bool startUpgradeJob(DeviceIteminfo *device, const QString &filePath) override
    {
        return devupgrade::startDeviceUpgrade(device, filePath);
    }
    void stopUpgradeJob(DeviceIteminfo *device, const QString &) override { devupgrade::stopDeviceUpgrade(device); }
    void releaseUpgradeFile() override { devupgrade::releaseUpgradeFile(); }
    void analyseSwitchAlarm(DeviceIteminfo *device, const QJsonObject &message) override
    {
        yd::shell::analyseSwitchAlarm(device, message);
    }
    // Device-login mode: the device's recovery range opens the set-up page.
    bool runRecoverPasswordSetup(DeviceIteminfo *device, const QJsonObject &range, QJsonObject *result) override
    {
        auto *page = new recoverPswInitPage(device);
        page->setVerifiedTransport(ydsec::overVerifiedHttps(device));
        page->setRecoverRange(range);
        QWidget *parent = QApplication::activeWindow();
        Dialog_Base frame(page, languageText(1759), parent ? parent : firstMainWindow);
        const int r = frame.exec();
        return page->chosenSettings(r, result);
    }
};

} // namespace

namespace {
// Channels of the tree whose live view runs: opening, playing or paused.
QList<ydChannelData *> previewingChannels()
{
    QList<ydChannelData *> out;
    if (const ydTreeModel *tree = Model_ServiceLocator::treeModel())
        for (ydChannelData *channel : tree->channelMap()) {
            const int status = channel ? channel->previewStatus() : 0;
            if (status == 2 || status == 3 || status == 5)
                out << channel;
        }
    return out;
}
// The device page's forgotten-password link: the device's recovery page for
// the record the login window talks to, with a copy of the recovery data it
// fetched. The page asks that record's web API for the transfer key, so the
// new password leaves only sealed.
bool runRecoverPasswordPage(QWidget *parent, const DevAuthContext &auth, QJsonObject *body, QString *newPassword)
{
    DeviceIteminfo *device = Model_ServiceLocator::deviceLoginItem();
    if (!device)
        return false;
    auto *page = new recoverPswUsePage;
    page->setDevice(device);
    page->setVerifiedTransport(ydsec::overVerifiedHttps(device));
    page->setAuthContext(auth);
    // A device without password encryption states no rule beyond its
    // length bounds.
    if (!device->m_passwordEnc && device->m_passwordMaxLen > 0)
        page->setPasswordLength(device->m_passwordMaxLen, device->m_passwordMinLen);
    Dialog_Base frame(page, languageText(1759), parent);
    if (frame.exec() != 1)
        return false;
    if (body)
        *body = page->requestBody();
    if (newPassword)
        *newPassword = page->newPassword();
    return true;
}

} // namespace

DeviceApiEnv *programDeviceApiEnv()
{
    static ProgramDeviceApiEnv env;
    return &env;
}

void installLoginHooks()
{
    LoginContext &ctx = LoginContext::instance();
    ctx.hooks().showMessage = [](const QString &text, bool success) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(text, success, 0, false, 3000, true);
    };
    // The lock bar of device-login mode compares with the password of the
    // record the program logged into; without it the bar never unlocks.
    ctx.hooks().deviceLoginPassword = [] {
        const DeviceIteminfo *d = Model_ServiceLocator::deviceLoginItem();
        return d ? d->m_password : QString();
    };
    // An account switch asks before it stops the live views of the account
    // that leaves, so the next account does not watch channels it may not.
    ctx.hooks().previewingChannelCount = [] { return int(previewingChannels().size()); };
    ctx.hooks().stopPreviewsForSwitch = [] {
        for (ydChannelData *channel : previewingChannels())
            for (PreviewVideo *cell : openPreviewsOfChannel(channel))
                if (PreviewVideoFrame *frame = cell->frame())
                    frame->stopPreview(true);
    };
    // Each account keeps its own live views across a switch: the leaving
    // one's are kept for it, the arriving one finds its own again.
    ctx.hooks().userLeaving = [] {
        if (auto *main = qobject_cast<MainWindow *>(firstMainWindow))
            main->keepCurrentUsersViews();
    };
    ctx.hooks().userArrived = [] {
        if (auto *main = qobject_cast<MainWindow *>(firstMainWindow))
            main->applyCurrentUser();
    };
    ctx.hooks().confirm = [](const QString &text, const QString &title) {
        return askConfirm(text, title, nullptr, Qt::ApplicationModal);
    };
    ctx.hooks().runRecoverPasswordDialog = runRecoverPasswordPage;
    // After an account switch the tree re-reads the new account's channel
    // rights: a channel it may not record stops its scheduled recording, one
    // it may record starts it.
    ctx.hooks().reapplyTreeForUser = [] {
        if (ydTreeModel *tree = Model_ServiceLocator::treeModel())
            tree->reapplyRecordSchedules();
    };
    // Ticking "synchronise to the cameras" of a recorder's new password asks
    // the operator first.
    ctx.hooks().confirmSyncWarning = [](QWidget *parent) { return widget_syncIpc_password::confirmSync(parent); };
}

void migrateOlderBrand()
{
    yddb::MigrationResult r = yddb::migrateOlderBrandDatabase();
    // A normal account sees only the channels it has rows for: every
    // taken-over account gets every right on every taken-over channel.
    YdChannelRightTable().insertForUsers(r.channels, &r.users);
    // The alarm links of the taken-over channels join with the alarm
    // configuration tables.
    qDeleteAll(r.channels);
}

namespace {

void installProgramServices()
{
    static ProgramWidgetsEnv widgetsEnv(WidgetsEnv::instance());
    WidgetsEnv::install(&widgetsEnv);
    DeviceApiEnv::install(programDeviceApiEnv());
    // Parameter requests to devices of the maker's SDK reach the parameter pages.
    param_install();
    // The device records report to the device list and the tree, and the
    // rights read channels and devices from them; both find the models
    // through their instances, so they work once the models exist.
    DeviceRecordEnv::install(programRecordEnv());
    static YdTreeRightsEnvironment rightsEnv;
    yd::comm::setTextLookup([](int n) { return languageText(n); });
    // The device table names each device's manufacturer by UI text.
    DbHooks::get().languageText = [](int n) { return languageText(n); };
    yd::comm::setCustomerFlagLookup([](int position) { return flag(position); });
    installProgramTreeHooks();
    // Every live wall gets its cells' hover control bar.
    YdVideoScreen::setControlsMaker([](YdVideoScreen *wall) { return new VideoControlBarManager(wall); });
    installProgramLogs();
    installProgramAlarms();
    installFilePlayer();
    installProgramConfig();
    installProgramPreview();
    installProgramLocalRecord();
    installProgramSwitch();
    // Live pages get the view tree and the view tours; the tours have their
    // settings page.
    YdPreviewViews::install();
    // Title bars of device-login mode offer the device's firmware.
    installTitleBarDevice();
    // ONVIF devices open their parameter window from the device list and the live view.
    setOnvifParametersMaker(
        [](DeviceIteminfo *device) { return makeFramedOnvifParameterWindow(device, firstMainWindow); });
    yd::shell::registerPageMaker(8, [](QWidget *parent) { return new CruiseSetting(parent); });
    // Today's attendance live, as its own tab.
    yd::shell::registerPageMaker(16, [](QWidget *parent) { return new ydAISceneAttendance(parent); });
    installProgramPlayback();
    installProgramEmaps();
    installProgramFaceConfig();
    installProgramAiScene();
    // The face dialogs pick captured pictures in the device face-picture picker.
    installDeviceFacePicker();
    // The face-library screens take snapped faces through the repeat visitors' picker.
    installSnapedFacePicker();
    installProgramAiSearch();
    installProgramRepeatVisitors();
    installProgramStatistics();
    // The LAN search lives in the device-management page's second tab and
    // marks the devices the list already holds.
    YdEquipmentmanagement::setOnlinePageMaker([](QWidget *parent) -> QWidget * {
        return new Widget_Device_Online(parent);
    });
    // The health page, where the settings offer it, lists the program's devices.
    YdEquipmentmanagement::setHealthPageMaker([](QWidget *parent) -> QWidget * {
        return new Widget_Device_Health(parent, Model_ServiceLocator::equipmentModel());
    });
    YdEquipmentmanagement::setCustomGroupPageMaker(
        [](QWidget *parent) -> QWidget * { return new CustomGroupWidget(parent); });
    // The LAN search table's customer build, from the settings' "build/"
    // keys like the other pages' customer options.
    if (QSettings *store = Model_Settings::qsettings())
        YdOnlineDevicesModel::setBuild(readOnlineDevicesBuild(*store));
    YdOnlineDevicesModel::setContainsDevice(
        [](const QString &p2pId, const QString &address, quint16 mediaPort, quint16 webPort, const QString &mac) {
            YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
            return list && list->isConfigured(p2pId, address, mediaPort, webPort, mac);
        });
    static YdLanSearchDeviceList lanSearchDeviceList([] { return Model_ServiceLocator::equipmentModel(); });
    Widget_Device_Online::setDeviceList(&lanSearchDeviceList);
    Widget_Device_Online::setBusyIndicator(
        [](QWidget *anchor, int seconds) { Model_ServiceLocator::waitingDialog()->showWaiting(anchor, seconds); },
        [] { Model_ServiceLocator::waitingDialog()->hideWaiting(); });
    YdEMailManager::setStoreFactory([] { return new SqlMailSettingsStore(databaseJobRunner()); });
    Widget_Cpu::setDeviceLoginSource([] {
        Widget_Cpu::DeviceTip tip;
        if (DeviceIteminfo *d = Model_ServiceLocator::deviceLoginItem()) {
            tip.valid = true;
            tip.p2p = d->isP2pLogin();
            tip.p2pId = d->m_p2pId;
            tip.address = d->m_address;
            tip.kind = d->m_devType;
            tip.loginTime = d->m_loginTime;
        }
        return tip;
    });

    LoginContext &ctx = LoginContext::instance();
    ctx.setRightsEnvironment(&rightsEnv);
    const Model_Settings *record = Model_Settings::instance();
    ctx.settings().completeVersion = record->completeVersion;
    ctx.settings().alternative = flag(5);
    ctx.settings().customerFlagA = flag(2);
    installLoginHooks();
}

// Copies a missing database from its template. -1 when the copy fails.
int copyTemplateIfMissing(const QString &path, const QString &templatePath)
{
    if (QFileInfo::exists(path))
        return 0;
    if (!QFile::copy(templatePath, path)) {
        qCritical() << "cannot copy the database template" << templatePath << "to" << path;
        return -1;
    }
    QFile::setPermissions(path, kDatabasePermissions);
    return 0;
}

void releaseDatabases()
{
    for (const char *name : {"base", "Alarm", "Local"})
        DataBaseWrap::release(QString::fromLatin1(name));
    if (flag(5))
        DataBaseWrap::release(QStringLiteral("koral security"));
}

// The databases of the user, from their templates on a first start.
// Returns 0, or -1 when a template cannot be copied.
int openDatabases(const QString &programDir)
{
    const QString basePath = QFileInfo(Model_Settings::userIniPath()).absolutePath() + QStringLiteral("/base.db");
    QString alarmPath = basePath;
    alarmPath.replace(QStringLiteral("base.db"), QStringLiteral("Alarm.db"));
    QString localPath = alarmPath;
    localPath.replace(QStringLiteral("Alarm.db"), QStringLiteral("Local.db"));
    QString olderPath = basePath;
    olderPath.replace(QStringLiteral("base.db"), QStringLiteral("koral security.db"));
    const QString templates = programDir + QStringLiteral("/sqldatabase/");

    // Data restored from a bundle wait beside the databases: they go in
    // place now, before any of them is open.
    QString why;
    const dbbundle::ApplyResult restored =
        dbbundle::applyPendingImport(QFileInfo(basePath).absolutePath(), DataBaseWrap::databaseKey(), &why);
    if (restored == dbbundle::ApplyResult::Refused)
        qCritical() << "the restored data were refused:" << why;
    // The passwords of the restored base database read under the key that
    // came with them.
    if (restored == dbbundle::ApplyResult::Applied
        && !yd::services::adoptRestoredPasswordKey(QFileInfo(basePath).absolutePath(), Model_Settings::qsettings()))
        return -1;
    DataBaseWrap *base = DataBaseWrap::instance(QStringLiteral("base"));
    const bool existed = QFileInfo::exists(basePath);
    if (!existed)
        base->setCreateKey(true);
    bool made = false;
    if (prepareMainDatabase(basePath, templates + QStringLiteral("base.db"), Model_Settings::instance()->backupDir(),
                            &made)
        != 0)
        return -1;
    const bool olderFound = made && QFileInfo::exists(olderPath);
    if (olderFound)
        QFile::setPermissions(olderPath, kDatabasePermissions);
    base->open(basePath);

    if (copyTemplateIfMissing(alarmPath, templates + QStringLiteral("Alarm.db")) != 0)
        return -1;
    DataBaseWrap::instance(QStringLiteral("Alarm"))->open(alarmPath);
    if (copyTemplateIfMissing(localPath, templates + QStringLiteral("Local.db")) != 0)
        return -1;
    DataBaseWrap::instance(QStringLiteral("Local"))->open(localPath);

    if (flag(5) && olderFound) {
        DataBaseWrap::instance(QStringLiteral("koral security"))->open(olderPath);
        migrateOlderBrand();
    }
    return 0;
}

void configureDeviceSdk()
{
    int n = 0;
    if (hasLargeGpu())
        n = settingIntValue(Model_Settings::instance()->genGpuNumber);
    if (unsigned(n) > 256)
        return;
    QJsonObject config;
    config.insert(QStringLiteral("max hardware decode num"), n);
    config.insert(QStringLiteral("enable hw render"), true);
    config.insert(QStringLiteral("cache_directory"), QFileInfo(Model_Settings::userIniPath()).absolutePath());
    yd_dev_sdk_init(QJsonDocument(config).toJson(QJsonDocument::Indented).constData());
}

// The cancel paths of the login: nothing of the main window was made.
int cancelStartup(bool stopWatchdog)
{
    if (stopWatchdog)
        ydDoublecheckPross::instance()->ExitCurP2pPross();
    releaseDatabases();
    makerSdkLifetime().release();
    onvifLifetime().release();
    return 0;
}

} // namespace

void logoutAfterUnfinishedLoad()
{
    if (DeviceLoginMode != 0) {
        if (DeviceLoginItems *items = Model_ServiceLocator::deviceLoginItems())
            items->logout();
    } else if (YdEquipmentModel *list = Model_ServiceLocator::equipmentModel()) {
        list->logoutAll();
    }
}

void setStartupObserver(StartupObserver o)
{
    observer() = std::move(o);
}

int runProgram(int argc, char **argv)
{
    // Qt's network threads (the network manager's, which makes the TLS
    // handshakes) are detached and may still be ending as the program exits:
    // OpenSSL's own clean-up at exit would free its state beside a thread
    // that ends then, or leave that thread's state behind. Asked for first,
    // OpenSSL stays whole until the process ends.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_LOAD_CONFIG, nullptr);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    // The device web window's engine shares its GL contexts with the program's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    setProgramLocale();
    // The web engine reads its switches once, as it starts (the first device
    // web window or online map): they are settled before anything can start it.
    webengine::prepareChromiumFlags();

    applyScaleArgument(argc, argv);

    MiniDumper dumper(true);
    CSingleApp app(argc, argv);
    // Outlives the application object, and with it every native event; it
    // goes with the program.
    static MyFilter nativeFilter;
    app.installNativeEventFilter(&nativeFilter);
    if (app.isRunning) {
        crashDumpEnabled = false;
        return 0;
    }

    configureDiagnostics(QCoreApplication::applicationFilePath());
    ydDoublecheckPross::instance();   // starts the P2P server and watches it
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);

    if (argc == 1) {
        const double s = hiddenScaleWidget()->computeScreenScale();
        qDebug() << "set scale factor 1:" << s;
        // A relaunch that did not start would leave the operator with no
        // program at all: it goes on at the current scale instead.
        if (s >= 0.1 && s < 1) {
            if (hiddenScaleWidget()->relaunchWithScale(s))
                return 0;
            qWarning() << "the program could not be started again at scale" << s << "- it goes on at this scale";
        }
    }

    makerSdkLifetime().markStarted();
    YdPlayInitPlayLib(4, 0, 0);
    // The ONVIF library is loaded and started by its adapter's first login
    // or search; its guard releases it then, if it was.
    onvifLifetime().markStarted();
    releaseSdksAtExit();

    const QString programDir = QCoreApplication::applicationDirPath();
    QCoreApplication::addLibraryPath(programDir + "/plugins");
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf8"));
    applySkin(app);

    startSettings(QCoreApplication::applicationFilePath());
    Model_Settings *record = Model_Settings::instance();
    applyCustomerLooks(*record);
    // Read while the database opens and the login runs; the splash screen
    // takes it once the main window is built.
    const YdSplashScreen::PicturePrefetch splashPicture;
    if (createUserIniIfMissing(programDir + "/default.ini", record->backupDir()) != 0)
        return -1;
    if (!yd::services::loadInstallationKeys(QFileInfo(Model_Settings::userIniPath()).absolutePath()))
        return -1;
    // Chosen once the user settings are in place (a first start may have
    // taken them over from an older installation).
    LanguageRead language = startLanguageRead(programDir);
    if (openDatabases(programDir) != 0) {
        releaseDatabases();
        return -1;
    }
    // The main database derives its key on its own thread now, and the
    // first call that needs it waits. Meanwhile the application font is
    // resolved, once, through fontconfig: the first widget did that before.
    QGuiApplication::font();

    QTranslator translator;
    loadLanguage(programDir, language, translator);
    qInfo() << "start-up complete: settings" << Model_Settings::userIniPath() << "language" << record->languageCode
            << languageTextTable()->count << "texts";
    installProgramServices();
    if (observer().applicationReady)
        observer().applicationReady(app);

    Model_ServiceLocator locator;
    serviceLocator = &locator;
    Model_ServiceLocator::upgradeDatabases();
    locator.createCoreServices();
    Model_ServiceLocator::loadAccounts();
    // The old log rows go before anyone logs in; this arms the midnight run.
    purgeOldLogs();
    configureDeviceSdk();

    const bool local = record->completeVersion;
    qInfo() << "accounts loaded: first administrator or login next";
    const ydlogin::FirstAdminResult setup = ydlogin::runFirstAdministratorSetup(local, flag(5));
    if (setup == ydlogin::FirstAdminResult::Cancelled)
        return cancelStartup(true);
    const bool devicePage = local && readBoolSetting(record->loginLastLoginType);
    LoginContext::instance().settings().rememberPwdOptional = flag(1);
    LoginContext::instance().settings().showRememberPwd = readBoolSetting(record->loginShowRememberPwd);

    // The main window as it is before anyone logs in: its models and pages,
    // hidden, its disk job and recorder not started. The login builds it
    // while the account password's derivation runs on its worker, so that
    // the operator waits for the longer of the two instead of both.
    std::unique_ptr<MainWindow> window;
    auto buildWindow = [&locator, &window] {
        if (window)
            return;
        Model_ServiceLocator::upgradeLocalRecordTables();
        installScheduleTimeEditor();
        static ProgramDeviceModels deviceModels;
        Model_ServiceLocator::installDeviceModels(&deviceModels);
        locator.createModels();
        window = std::make_unique<MainWindow>(nullptr, MainWindow::Start::AfterLogin);
    };
    LoginContext::instance().hooks().whilePasswordChecks = [&buildWindow] {
        // Only an account login checks a password here; a device login's
        // window is another one.
        if (DeviceLoginMode == 0)
            buildWindow();
    };
    const bool loggedIn = ydlogin::runStartupLogin(setup, devicePage);
    LoginContext::instance().hooks().whilePasswordChecks = nullptr;
    if (!loggedIn) {
        window.reset();
        return cancelStartup(true);
    }
    // A window built for the account login while the operator then logged
    // into a device instead is not that mode's window, nor are the models
    // made for it: the device login starts as one without that try.
    if (window && DeviceLoginMode != 0) {
        window.reset();
        locator.releaseAccountModeModels();
    }
    buildWindow();
    window->applyCurrentUser();
    window->startServices();
    app.mainWindow = window.get();
    Model_ServiceLocator::setMainWindow(window.get());
    if (observer().mainWindowReady)
        observer().mainWindowReady(*window);

    if (DeviceLoginMode != 0) {
        window->showAllWindows();
        window->setLoaded(true);
    } else {
        YdSplashScreen *splash = Model_ServiceLocator::splashScreen();
        splash->raise();
        splash->show();
        Model_ServiceLocator::startLoading(&locator);
        window->waitForLoaded();
        const bool ok = window->isLoaded();
        window->afterLoaded();
        if (window->closeStarted()) {
            // The operator closed the program while it was loading: let the
            // close sequence finish, then end without showing anything.
            splash->close();
            zez::processEventsUntil([&window] { return window->closeFinished(); });
            ydDoublecheckPross::instance()->ExitCurP2pPross();
            return 0;
        }
        if (!ok) {
            // The program ends right after: a toast would be gone with it
            // before it could be read, so the operator confirms the notice.
            splash->hide();
            {
                auto *box = new Widget_ConfirmBox(languageText(1036));
                box->showOkPrompt();
                Dialog_Base notice(box, languageText(45), nullptr);
                notice.exec();
            }
            logoutAfterUnfinishedLoad();
            splash->finish(window.get());
            releaseDatabases();
            return -1;
        }
        window->showAllWindows();
        window->setLoaded(true);
        splash->finishOnceExposed(window.get());
    }
    qInfo() << "main window shown";

    yd::FreedMemoryReturner freedMemory;
    const int result = QApplication::exec();
    ydDoublecheckPross::instance()->ExitCurP2pPross();
    return result;
}

void installProgramPlayback()
{
    // "Remote_PlayBack": the remote playback page with the program's tree,
    // busy indicator and accounts.
    Widget_Playback::hooks().tree = [] { return Model_ServiceLocator::treeModel(); };
    Widget_Playback::hooks().showBusyAt = [](QPoint centre, int seconds) {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->showAtPoint(centre, seconds);
    };
    Widget_Playback::hooks().hideBusy = [] {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->hideWaiting();
    };
    Widget_Playback::hooks().accounts = []() -> QObject * { return Model_ServiceLocator::accountModel(); };
    registerPageMaker(1, [](QWidget *parent) { return new Widget_Playback(parent); });
    // The backup page searches and backs up recordings and takes the tabs' downloads.
    ydPlayVideoBackupWidget::install();
    // Local record mode: the basic tab's Download opens the local backup window.
    PlaybackDownloadWindows::localFileWindow() = runLocalFileBackupWindow;
    // The Image tab exports with the face pages' dialog, and the map
    // window's playback embeds their event pane.
    installFacePlaybackHooks();
    // The AI pages' event downloads land in this page's backup list.
    YdBackupFaceRecordWidget::Hooks::get().openPlaybackPage = openRemotePlaybackPage;
}

QWidget *openRemotePlaybackPage()
{
    auto *window = qobject_cast<MainWindow *>(firstMainWindow);
    if (!window)
        return nullptr;
    window->openSubWindow(1, true);
    return window->findPage(QStringLiteral("Remote_PlayBack"));
}

} // namespace yd::shell
