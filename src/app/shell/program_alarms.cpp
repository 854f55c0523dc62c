#include "program_alarms.h"

#include "alarmenv.h"
#include "date_text.h"
#include "json_document.h"
#include "speakerprogram.h"
#include "alarm_modelitem.h"
#include "device_login_mode.h"
#include "devmsgdistributor.h"
#include "openpreviewregistry.h"
#include "previewvideo.h"
#include "ydalarmlogtable.h"
#include "ydequipmentmodel.h"
#include "ydgroupchtable.h"
#include "ydtreemodel.h"
#include "dbrecords.h"
#include "model_servicelocator.h"
#include "ydalarmhandling.h"
#include "ydchannelalarmconfig.h"
#include "ydmodelrecordenv.h"
#include "deviceiteminfo.h"
#include "devicelogtexts.h"
#include "logenv.h"
#include "ydchanneldata.h"
#include "ydlog.h"
#include "localrecordhooks.h"
#include "widget_localplayback.h"
#include "alarm_tablemodel.h"
#include "alarmpopuphost.h"
#include "facelisthooks.h"
#include "alarmdownloadrec.h"
#include "alarmcustomerflags.h"
#include "alarmprocesswidgets.h"
#include "ydalarmplaybackwidget.h"
#include "localsession.h"
#include "yddevparamwrap.h"
#include "faceoperateobj.h"
#include "devevents.h"
#include "httpobj.h"
#include "wrapper_api.h"
#include <QHash>
#include <QJsonDocument>
#include "dialog_base.h"
#include "widget_statusbar.h"
#include "app_utils.h"
#include "localfilechannel.h"
#include "model_msghelper.h"
#include "model_settings.h"
#include "ydemailmanager.h"
#include "ydlocalalarmtable.h"
#include "ydlocalrecordfileinfotable.h"
#include "yddev.h"
#include "ydsplashscreen.h"
#include "language_text.h"

#include <QSound>
#include <QSettings>
#include "page_table.h"
#include "mainwindow.h"
#include "widget_playback.h"
#include "widget_filemanagement.h"
#include "ydwaitingdialog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include "devevents.h"
#include "ydpicoperateobj.h"

#include <QScreen>
#include <QTimer>
#include <atomic>

namespace yd::shell {
namespace {

class ProgramAlarmEnv : public AlarmEnv {
public:
    QString deviceName(const DeviceIteminfo *d) const override { return d ? d->m_name : QString(); }
    QString channelDisplayName(const ydChannelData *c) const override { return c ? c->name() : QString(); }
    void writeDeviceAlarmLog(DeviceIteminfo *d, int type, const QDateTime &time, const QString &text) override
    {
        YdLog::writeDeviceAlarmLog(d, type, time, text);
    }
    AlarmLogStatement alarmLogStatement(int kind, const ydChannelData *c, const QDateTime &time, int state) override
    {
        YdLog *log = YdLog::instance();
        if (!log)
            return {};
        const LogStatement s = log->buildAlarmLog(kind, c ? logChannelOf(*c) : LogChannel(), time, state);
        return {s.sql, s.values};
    }
    QString deviceLogOperationText(int operation) const override { return deviceLogText(operation); }
};

// The channel record of a device's channel index in the tree, or null.
ydChannelData *channelOf(DeviceIteminfo *device, int channel)
{
    ydTreeModel *tree = Model_ServiceLocator::treeModel();
    if (!device || !tree)
        return nullptr;
    for (ydChannelData *c : tree->channelsOfDeviceAll(quint64(device->m_id)))
        if (c && c->channelIndex() == channel)
            return c;
    return nullptr;
}

// The alarm-log statement of an entry: its row is made (which writes the
// device-level rows at once) and handed back.
AlarmLogStatement rowStatement(DeviceIteminfo *device, const AlarmCacheEntry &entry)
{
    const alarm_modelitem row(device, entry, entry.kind == 15 ? nullptr : channelOf(device, entry.channel));
    return row.valid ? row.logStatement : AlarmLogStatement();
}

class ProgramRecordEnv final : public YdModelRecordEnv {
public:
    // A device that logs out leaves the remote playback page's choice (when
    // the page is open), so that the next search does not wait for it.
    void remotePlaybackDropDevice(DeviceIteminfo *device) override
    {
        auto *window = qobject_cast<MainWindow *>(Model_ServiceLocator::mainWindow());
        if (auto *page = window ? qobject_cast<Widget_Playback *>(window->findPage(QStringLiteral("Remote_PlayBack")))
                                : nullptr)
            page->onDeviceLogout(device);
    }
    void pushAlarm(QObject *device, int kind, int channel, int state, const QDateTime &time) override
    {
        if (DevMsgDistributor *d = Model_ServiceLocator::devMsgDistributor())
            d->pushAlarm(qobject_cast<DeviceIteminfo *>(device), kind, channel, state, time);
    }
    void pushLogInfo(QObject *device, const QJsonObject &msg) override
    {
        if (DevMsgDistributor *d = Model_ServiceLocator::devMsgDistributor())
            d->pushLogInfo(qobject_cast<DeviceIteminfo *>(device), msg);
    }
    void setVideoLost(QObject *device, int channel, bool lost) override
    {
        if (DevMsgDistributor *d = Model_ServiceLocator::devMsgDistributor())
            d->setVideoLost(qobject_cast<DeviceIteminfo *>(device), channel, lost);
    }
    void alarmListRemoveDevice(DeviceIteminfo *device, bool) override
    {
        if (alarm_tablemodel *list = device ? alarm_tablemodel::existing() : nullptr) {
            const qint64 id = qint64(device->m_id);
            list->removeDevice(device, [id](ydChannelData *c) { return c && c->deviceId() == id; });
        }
    }
    void startAlarmWorker() override
    {
        if (YdAlarmHandling *h = YdAlarmHandling::instance())
            h->startWorker();
    }
    bool addDefaultAlarmConfigs(ydDataBase *db, const QList<YdChannelRecord> &channels) override
    {
        yd::shell::addDefaultAlarmConfigs(db, channels);
        return true;
    }
    // Picture pages of the SDK road go to the picture search at once.
    void picPlaybackReply(QDevDataEvent *event) override
    {
        if (YdPicOperateObj *pictures = Model_ServiceLocator::picOperateObj())
            QCoreApplication::sendEvent(pictures, event);
    }
    // Each device gets its own AI request hub at its first login.
    FaceOperateObj *createFaceOperate(DeviceIteminfo *device) override
    {
        return FaceOperateObj::createForDevice(device);
    }
    // AI replies of the SDK tunnel go to the device's hub; the alarm
    // replies (no device given) to the program's.
    void faceHttpClientReply(DeviceIteminfo *device, QDevDataEvent *event) override
    {
        if (device && device->m_faceOperate)
            device->m_faceOperate->routeTunnelReply(event->payload(), device);
        else if (!device)
            if (FaceOperateObj *hub = Model_ServiceLocator::faceOperateObj())
                hub->routeTunnelReply(event->payload(), nullptr);
    }
    // Face alarm reports of the devices' report sessions go to the program's
    // hub while the build lets them; the hub filters, logs and feeds them.
    void faceAlarmPush(const QByteArray &payload, const QString &name, void *user) override
    {
        const Model_Settings *settings = Model_Settings::instance();
        if (settings && !settings->faceAlarmReportFlag)
            return;
        auto *device = qobject_cast<DeviceIteminfo *>(static_cast<QObject *>(user));
        if (FaceOperateObj *hub = device ? Model_ServiceLocator::faceOperateObj() : nullptr)
            hub->parseAlarmPush(payload, name, device);
    }
    // "ai_snap_picture" messages: the whole message to the device's boards,
    // the arrays (1 faces, 0 objects, 7 plates) to the program's intake.
    void aiScenePicture(DeviceIteminfo *device, int kind, const QJsonObject &json) override
    {
        if (device && device->m_faceOperate)
            emit device->m_faceOperate->AISceneShowPic(kind, json);
    }
    void aiSnapshot(DeviceIteminfo *device, int kind, const QJsonArray &items) override
    {
        FaceOperateObj *hub = device ? Model_ServiceLocator::faceOperateObj() : nullptr;
        if (!hub)
            return;
        if (kind == 1)
            hub->intakeAlarmObjects(FaceOperateObj::FaceAlarms, items, device);
        else if (kind == 0)
            hub->intakeAlarmObjects(FaceOperateObj::ObjectAlarms, items, device);
        else if (kind == 7)
            hub->intakeAlarmObjects(FaceOperateObj::PlateAlarms, items, device);
    }
    // The group configurations asked for at login and on the pages' behalf:
    // their replies come to the program's hub.
    void requestFaceGroupConfig(DeviceIteminfo *device, const QString &msgId, int index) override
    {
        FaceOperateObj::getFaceGroupConfigReq(Model_ServiceLocator::faceOperateObj(), device, msgId, index);
    }
    void requestPlateGroupConfig(DeviceIteminfo *device, const QString &msgId, int index) override
    {
        FaceOperateObj::getPlateGroupConfigReq(Model_ServiceLocator::faceOperateObj(), device, msgId, index);
    }
};

class QtAlarmSound final : public AlarmSound {
public:
    // The application object holds the sound until it is deleted: a sound
    // whose deletion the event loop never reaches goes with the program.
    explicit QtAlarmSound(const QString &file) : m_sound(new QSound(file, QCoreApplication::instance())) {}
    ~QtAlarmSound() override
    {
        // Qt's PulseAudio output loses a block of a sound deleted while an
        // operation on its stream is still out (it plays, or a stop was just
        // sent: an alarm's end takes its sound back). Stopped first, it goes
        // once the stop has had time to come back from the sound server.
        m_sound->stop();
        QTimer::singleShot(kSettleMs, m_sound, [sound = m_sound] { delete sound; });
    }
    void play() override { m_sound->play(); }
    bool isFinished() const override { return m_sound->isFinished(); }
    QString file() const override { return m_sound->fileName(); }

private:
    static constexpr int kSettleMs = 1000;
    QSound *m_sound;
};

ydDev *deviceObjectOf(ydChannelData *c)
{
    DeviceIteminfo *d = c ? device_of_channel(c) : nullptr;
    return d ? d->connection() : nullptr;
}

// The alarm-period download's view of the device layer and the record
// index.
void setupAlarmDownload(alarmDownloadRec *rec)
{
    AlarmDownloadHooks &d = rec->hooks();
    d.hasDeviceObject = [](ydChannelData *c) { return deviceObjectOf(c) != nullptr; };
    d.loggedIn = [](ydChannelData *c) {
        DeviceIteminfo *dev = device_of_channel(c);
        return dev && dev->isOnline() && dev->connection();
    };
    d.httpApi = [](ydChannelData *c) {
        DeviceIteminfo *dev = device_of_channel(c);
        return dev && dev->httpClient();
    };
    d.newRecordDetail = [](ydChannelData *c) {
        DeviceIteminfo *dev = device_of_channel(c);
        return dev && dev->paramWrap() && dev->paramWrap()->supportNewRecordDetail();
    };
    d.searchRecordByDay = [](ydChannelData *c, const QByteArray &json, QObject *receiver, void *user) -> void * {
        ydDev *dev = deviceObjectOf(c);
        return dev ? dev->searchRecordByDay({receiver, user, json}) : nullptr;
    };
    d.stopRecordSearch = [](ydChannelData *c, void *handle) {
        if (ydDev *dev = deviceObjectOf(c))
            dev->stopRecordSearch(handle);
    };
    d.releaseRecordCopy = [](quint64 number) { wrapper_release_record_copy(number); };
    d.downloadByTime = [](ydChannelData *c, const QByteArray &json, QObject *receiver, void *user) -> void * {
        ydDev *dev = deviceObjectOf(c);
        return dev ? dev->downloadByTime({receiver, user, json}) : nullptr;
    };
    d.stopDownload = [](ydChannelData *c, void *handle) {
        if (ydDev *dev = deviceObjectOf(c))
            dev->stopDownload(handle);
    };
    d.recordFilePath = [](const QDateTime &t, ydChannelData *c) {
        // The folder an operator picked for a clip backup is that backup's:
        // an alarm period always lands in the day folder of "Download
        // Record", where the alarm-record index and the cleaning find it.
        const QString picked = downloadTargetDir();
        setDownloadTargetDir(QString());
        const QString path = makeRecordFilePath(t, c, 257, false);
        setDownloadTargetDir(picked);
        return path;
    };
    d.maxRecordFileSizeMb = [] { return maxRecordFileSizeMb(); };
    d.fileSeconds = [](ydChannelData *c, const QString &path) -> qint64 {
        DeviceIteminfo *dev = device_of_channel(c);
        char info[512] = {};
        if (record_file_get_info(dev ? dev->m_loginType : 0, path.toUtf8().constData(), info, sizeof info, "") != 0)
            return -1;
        const QJsonObject o = yd::json::parse(QByteArray(info, int(qstrnlen(info, sizeof info)))).object();
        if (o.isEmpty())
            return -1;
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        if (o.contains(QLatin1String("end time"))) {
            // Measured on the device's clock, whose times the file holds: no
            // local summer-time change skips or repeats an hour of it.
            const QDateTime b = parseDeviceClock(o.value(QLatin1String("begin time")).toString(), format);
            const QDateTime e = parseDeviceClock(o.value(QLatin1String("end time")).toString(), format);
            return b.isValid() && e.isValid() ? b.secsTo(e) : -1;
        }
        return o.value(QLatin1String("end time millisecond")).toVariant().toLongLong();
    };
    d.recordDownloaded = [](ydChannelData *c, const QString &path, const QDateTime &start, qint64 seconds, int kind) {
        DeviceIteminfo *dev = device_of_channel(c);
        if (YdLocalAlarmRecordFileInfoTable *t = Model_ServiceLocator::alarmRecordFileTable()) {
            YdLocalRecordFileRecord r;
            r.GroupDevId = dev ? qint64(dev->m_id) : c->deviceId();
            r.ChannelId = qint64(c->id());
            r.filePath = path;
            // The index holds device times by their fields, as local times.
            r.StartTime = r.SaveStartTime = deviceClockAsLocal(start);
            r.EndTime = deviceClockAsLocal(seconds >= 0 ? start.addSecs(seconds) : start);
            r.Factory = dev ? dev->m_loginType : 0;
            r.AlarmType = kind;
            t->insertRecord(&r);
        }
        if (YdLocalAlarmTable *marks = Model_ServiceLocator::localAlarmTable()) {
            // Ended under the kind it was begun with: the open marks are kept
            // per kind family, and a record alarm's kind is the scheduled one.
            marks->beginRecordMark(start.date(), qint64(c->id()), kind);
            marks->endRecordMark(qint64(c->id()), kind);
        }
        // Stored at once: the playback tree reads the flag from the table
        // after the next start.
        c->row.HasRecord = true;
        ydgroupChTable().updateChannel(&c->row);
    };
}

// The kind each channel's open alarm-recording mark was begun with (GUI
// thread only).
QHash<qint64, int> &alarmMarkKinds()
{
    static QHash<qint64, int> kinds;
    return kinds;
}

// The live alarm list's view of the device layer, the record index, the
// settings, the mail manager and the channel tree.
void setupAlarmList(alarm_tablemodel *list)
{
    AlarmListHooks &h = list->hooks();
    const AlarmCustomerFlags flags = alarmCustomerFlags();
    h.alarmKindCheckFlag = flags.alarmKindCheckFlag;
    h.deviceAlarmRecordFlag = flags.deviceAlarmRecordFlag;
    h.aiPopupDetailsFlag = flags.aiPopupDetailsFlag;
    h.longPopupHoldFlag = flags.longPopupHoldFlag;
    list->setSensorAlarmProfile(flags.sensorAlarmProfile);
    h.dropDownloadsOfDevice = [](DeviceIteminfo *device) {
        if (alarmDownloadRec *rec = alarmDownloadRec::instance()) {
            const qint64 id = qint64(device->m_id);
            rec->removeDevice([id](ydChannelData *c) { return c && c->deviceId() == id; });
        }
    };
    h.channelsForAlarm = [](DeviceIteminfo *device, int channel) {
        QList<ydChannelData *> out;
        if (!device)
            return out;
        if (DeviceLoginMode != 0) {
            for (ydChannelData *c : device->m_channels)
                if (c && c->deviceId() == qint64(device->m_id) && c->channelIndex() == channel && !c->isOnline())
                    out.append(c);
        } else if (ydTreeModel *tree = Model_ServiceLocator::treeModel()) {
            tree->channelsOfDevice(quint64(device->m_id), out, channel, 2);
        }
        return out;
    };
    h.linkageOf = [](ydChannelData *c) { return channelAlarmConfigMap().value(ChannelConfigKey(c->id(), true)); };
    h.splashHidden = [] {
        YdSplashScreen *s = Model_ServiceLocator::splashScreen();
        return !s || !s->isVisible();
    };
    h.popupMode = [] {
        Model_Settings *s = Model_Settings::instance();
        return s ? settingIntValue(s->customizeAlarmPopupMode) : 0;
    };
    h.soundOn = [] {
        Model_Settings *s = Model_Settings::instance();
        return s && readBoolSetting(s->customizeAlarmSound);
    };
    h.recordBlocked = [] { return isRecordBlocked(); };
    h.captureBlocked = [] { return isCaptureBlocked(); };
    h.channelState = [](ydChannelData *c, int kind, int state) {
        // The live cells draw the channel's alarm kinds from the channel.
        c->setAlarmKind(kind, state != 0);
    };
    // The IP speakers sound an alarm only in builds that have speaker alarm audio.
    if (flags.speakerAlarmFlag)
        h.speakerAlarm = [](ydChannelData *c, int kind) { yd::speaker::alarmStarted(c, kind); };
    else
        h.speakerAlarm = nullptr;
    // Placed on a map and reported by its device: the monitor's hot spots
    // blink. (The all-groups mark belongs to face-library leaves, never to a
    // camera channel.)
    h.onMap = [](ydChannelData *c) { return c->mapMark != 0 && c->isActive(); };
    h.hasDeviceObject = [](ydChannelData *c) { return deviceObjectOf(c) != nullptr; };
    h.openAlarmStream = [list](ydChannelData *c, const QByteArray &json) -> void * {
        ydDev *dev = deviceObjectOf(c);
        if (!dev)
            return nullptr;
        ydSessionParam p;
        p.receiver = list;
        p.json = json;
        return dev->openPreview(p);
    };
    h.startLocalRecord = [](ydChannelData *c, void *handle, const QByteArray &json) {
        ydDev *dev = deviceObjectOf(c);
        return dev ? dev->startLocalRecord(handle, json) : -1;
    };
    h.closeAlarmStream = [](ydChannelData *c, void *handle) {
        if (ydDev *dev = deviceObjectOf(c)) {
            dev->stopLocalRecord(handle);
            dev->closePreview(handle);
        }
    };
    h.deviceObjectOf = [](ydChannelData *c) -> devBase * { return deviceObjectOf(c); };
    h.captureFromDevice = [](devBase *dev, const AlarmCaptureRequest &, const QByteArray &json) {
        return dev ? dev->captureFromDevice(json) : -1;
    };
    h.markCaptureDay = [](const AlarmCaptureRequest &r) {
        if (YdLocalAlarmTable *t = Model_ServiceLocator::localAlarmTable())
            QMetaObject::invokeMethod(t, [t, r] { t->markDay(QDate::currentDate(), qint64(r.channelId), r.kind, 0); },
                                      Qt::QueuedConnection);
    };
    h.capturePath = [](const QDateTime &t, ydChannelData *c, int kind) {
        return makeCaptureFilePath(t, c, 0x40000, false, kind);
    };
    h.recordPath = [](const QDateTime &t, ydChannelData *c) { return makeRecordFilePath(t, c, 129, false); };
    h.maxRecordFileSizeMb = [] { return maxRecordFileSizeMb(); };
    h.beginAlarmRecord = [](ydChannelData *c, DeviceIteminfo *d, const QString &path, int kind, const QDateTime &start) {
        YdLocalAlarmRecordFileInfoTable *t = Model_ServiceLocator::alarmRecordFileTable();
        if (!t)
            return;
        auto *r = new YdLocalRecordFileRecord;
        r->GroupDevId = d ? qint64(d->m_id) : c->deviceId();
        r->ChannelId = qint64(c->id());
        r->filePath = path;
        r->StartTime = r->SaveStartTime = start;
        r->Factory = d ? d->m_loginType : 0;
        r->AlarmType = kind;
        t->addRecordingFile(r);
        if (YdLocalAlarmTable *marks = Model_ServiceLocator::localAlarmTable()) {
            marks->beginRecordMark(start.date(), qint64(c->id()), kind);
            alarmMarkKinds().insert(qint64(c->id()), kind);
        }
    };
    h.endAlarmRecord = [](ydChannelData *c) {
        if (YdLocalAlarmRecordFileInfoTable *t = Model_ServiceLocator::alarmRecordFileTable())
            t->finishRecordingFile(qint64(c->id()));
        // The mark ends under the kind it was begun with: a record alarm's
        // kind is the scheduled recordings' one, whose open marks are kept
        // apart from the other alarms'.
        if (YdLocalAlarmTable *marks = Model_ServiceLocator::localAlarmTable())
            marks->endRecordMark(qint64(c->id()), alarmMarkKinds().take(qint64(c->id())));
        // Stored at once: the playback tree reads the flag from the table
        // after the next start.
        c->row.HasRecord = true;
        ydgroupChTable().updateChannel(&c->row);
    };
    // The pop-up window in its frame and the full-screen window, made once
    // and kept for the program's life; a pop-up waits for the main window.
    static AlarmPopupHost *popups = [] {
        // Lives as long as the program: its windows must not be deleted while
        // the application object is torn down.
        const AlarmCustomerFlags flags = alarmCustomerFlags();
        AlarmPopupOptions options;
        options.talkPanel = flags.popupTalkPanel;
        options.listTheme = flags.popupListTheme;
        auto *host = new AlarmPopupHost(options);
        host->mayPopup = [] { return Model_ServiceLocator::mainWindow() != nullptr; };
        return host;
    }();
    popups->install(h);
    // A live face list card of a blocked face or plate shows its hit in the
    // same pop-up window.
    FaceListHooks::get().showBlackListAlarm = [](ydChannelData *c, const QJsonObject &o) {
        popups->showAiAlarmDetails(c, o);
    };
    // The device's own recording of an alarm period, for channels the device
    // records (customer profiles that ask for it).
    h.deviceRecordsChannel = [](ydChannelData *c) {
        DeviceIteminfo *dev = device_of_channel(c);
        return dev && dev->paramWrap() && dev->paramWrap()->channelStatus(c->channelIndex()) != 0;
    };
    if (alarmDownloadRec *rec = alarmDownloadRec::instance()) {
        setupAlarmDownload(rec);
        h.downloadPeriod = [rec](ydChannelData *c, const QDateTime &from, const QDateTime &to, alarm_modelitem *row) {
            rec->addTask(c, from, to, row);
        };
    }
    h.makeSound = [](const QString &key) -> std::unique_ptr<AlarmSound> {
        QSettings *s = Model_Settings::qsettings();
        const QString fallback = QCoreApplication::applicationDirPath() + QStringLiteral("/Alarm.WAV");
        const QString file = s ? s->value(key, fallback).toString() : fallback;
        return std::make_unique<QtAlarmSound>(file);
    };
    h.sendMail = [](const QString &subject, const QString &body) {
        YdEMailManager *m = YdEMailManager::isEnabled() ? YdEMailManager::instance() : nullptr;
        if (!m || !m->isSwitchOn())
            return false;
        m->addMail(subject, body, QString(), QByteArray());
        return true;
    };
    h.failureToast = [](const QString &text) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(text, false, 0, false, 3000);
    };
}

} // namespace

// The disk job asks on its own thread how many channels record on alarm;
// the linkage records live on the GUI thread, so the count is taken there
// every disk-job period and handed over through an atomic.
void installAlarmRecordChannelCount()
{
    static std::atomic<int> count{0};
    auto refresh = [] {
        if (ydChannelAlarm *c = Model_ServiceLocator::channelAlarm())
            count = c->countAlarmRecordChannels();
    };
    refresh();
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, refresh);
    timer->start(3000);
    LocalRecordHooks::get().countAlarmRecordChannels = [] { return count.load(); };
}

// The alarm bar keeps its sound and pop-up choices in the user settings and
// hands its switches to the distributor.
void installAlarmBarHooks()
{
    StatusBarHooks &b = Widget_StatusBar::defaultHooks();
    const bool sensorProfile = alarmCustomerFlags().sensorAlarmProfile;
    b.urgentHidden = [sensorProfile] { return sensorProfile; };
    auto store = [](const SettingEntry Model_Settings::*entry, const QVariant &value) {
        Model_Settings *s = Model_Settings::instance();
        if (QSettings *q = Model_Settings::qsettings(); s && q)
            q->setValue((s->*entry).key, value);
    };
    b.soundSetting = [] {
        Model_Settings *s = Model_Settings::instance();
        return s && readBoolSetting(s->customizeAlarmSound);
    };
    b.storeSound = [store](bool on) { store(&Model_Settings::customizeAlarmSound, on); };
    b.popupModeSetting = [] {
        Model_Settings *s = Model_Settings::instance();
        return s ? settingIntValue(s->customizeAlarmPopupMode) : 0;
    };
    b.storePopupMode = [store](int mode) { store(&Model_Settings::customizeAlarmPopupMode, mode); };
    b.storePopupOn = [store](bool on) { store(&Model_Settings::customizeAlarmPopup, on); };
    b.deviceLoginMode = [] { return DeviceLoginMode != 0; };
    b.toast = [](const QString &text) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(text, false, 0, false, 3000);
    };
    b.runFullScreenSettings = [](QWidget *bar) {
        auto *page = new YdFullScreenParamSetting(Model_Settings::qsettings(), QGuiApplication::screens().size(),
                                                  qMax(0, QGuiApplication::screens().indexOf(bar->screen())));
        Dialog_Base frame(page, languageText(629), bar);
        frame.activateWindow();
        frame.raise();
        QObject::connect(page, &YdFullScreenParamSetting::finished, &frame, [&frame](int r) { frame.done(r); });
        frame.exec();
    };
    b.distributor = [] { return Model_ServiceLocator::devMsgDistributor(); };
}

// What the face group cache reads of the alarm linkage and the channel tree.
void installFaceGroupHooks()
{
    FaceGroupHooks &h = FaceGroupHooks::get();
    h.channelsOfDevice = [](quint64 deviceId) {
        QList<quint64> ids;
        if (ydTreeModel *tree = ydTreeModel::instance())
            for (ydChannelData *ch : tree->channelsOfDeviceAll(deviceId))
                if (ch)
                    ids << quint64(ch->id());
        return ids;
    };
    h.switchedOffGroups = [](quint64 channelId, bool plate) {
        const YdChannelAlarmConfig *r = channelAlarmConfigMap().value(ChannelConfigKey(channelId, true));
        return r ? (plate ? r->AILPDAlarm : r->AIFDAlarm) : QString();
    };
}

// The live AI intake: a channel's alarm linkage decides and its alarm log
// row is built at once (the channel may be gone by the batch write).
void installFaceAlarmHooks()
{
    FaceAlarmHooks &h = FaceAlarmHooks::get();
    h.linkage = [](DeviceIteminfo *device, int channel, int kind, FaceAlarmLogRow *row) {
        ydChannelData *c = channelOf(device, channel);
        const YdChannelAlarmConfig *r = c ? channelAlarmConfigMap().value(ChannelConfigKey(c->id(), true)) : nullptr;
        if (!r)
            return FaceAlarmHooks::NoLinkage;
        if (!r->TriggerCapture.has(kind) || !r->isArmedNow(kind))
            return FaceAlarmHooks::Refused;
        if (YdLog *log = YdLog::instance()) {
            const LogStatement s = log->buildAlarmLog(kind, logChannelOf(*c), QDateTime::currentDateTime());
            row->sql = s.sql;
            row->values = s.values;
        }
        return FaceAlarmHooks::Accepted;
    };
    h.writeRows = [](const QList<FaceAlarmLogRow> &rows) {
        QList<LogStatement> statements;
        for (const FaceAlarmLogRow &r : rows)
            statements.append(LogStatement{r.sql, r.values});
        YdAlarmLogTable::postAlarmDbJob(statements);
    };
    h.forwardAlarms = [] {
        const Model_Settings *s = Model_Settings::instance();
        return s && s->aiAlarmForwardFlag;
    };
    h.pushAlarm = [](DeviceIteminfo *device, int channel, const QJsonObject &alarm, int kind) {
        if (DevMsgDistributor *d = Model_ServiceLocator::devMsgDistributor())
            d->pushJsonAlarm(device, channel, alarm, kind);
    };
}

void installProgramAlarms()
{
    installFaceGroupHooks();
    installFaceAlarmHooks();
    // The program has the AI hub: the devices' face alarm reports go to it
    // (the build's own flag is read per report).
    DeviceRecordEnv::config().aiAlarmPush = true;
    static ProgramAlarmEnv env;
    AlarmEnv::install(&env);
    // The clip player's open strategy and empty picture are the build's.
    const AlarmCustomerFlags flags = alarmCustomerFlags();
    YdAlarmPlayBackWidget::setOpenStrategy(alarmClipOpenStrategy(flags));
    YdFacePicWidget::setBlackEmptyPicture(flags.blackEmptyPicture);
    installAlarmBarHooks();
    installAlarmHandling();
    installAlarmRecordChannelCount();
    // The local file page's busy indicator is the application's.
    LocalRecordHooks::get().showBusyAt = [](QPoint centre, int seconds) {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->showAtPoint(centre, seconds);
    };
    LocalRecordHooks::get().hideBusy = [] {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->hideWaiting();
    };
    installAlarmPages();
    // "File_Management" of the page table.
    yd::shell::registerPageMaker(
        4, [](QWidget *parent) { return new Widget_FileManagement(parent, Model_ServiceLocator::treeModel()); });
    // "Local_PlayBack" of the page table.
    yd::shell::registerPageMaker(2, [](QWidget *parent) { return new Widget_LocalPlayback(parent); });
}

DeviceRecordEnv *programRecordEnv()
{
    static ProgramRecordEnv env;
    return &env;
}

void setupDistributor(DevMsgDistributor *distributor)
{
    DistributorHooks &h = distributor->hooks();
    const bool edition = alarmCustomerFlags().customerEdition;
    h.customerEdition = [edition] { return edition; };
    h.deliver = [](quint64 id, int type, const QJsonObject &json) {
        DeviceIteminfo *record = nullptr;
        if (DeviceLoginMode != 0) {
            record = Model_ServiceLocator::deviceLoginItem();
        } else if (YdEquipmentModel *list = Model_ServiceLocator::equipmentModel()) {
            record = list->findDevice(id);
        }
        if (!record)
            return false;
        record->dispatchDeviceMessage(type, json);
        return true;
    };
    h.videoLost = [](DeviceIteminfo *device, int channel, bool lost) {
        if (ydChannelData *c = channelOf(device, channel))
            for (PreviewVideo *v : openPreviewsOfChannel(c))
                v->videoLostForVideoScreen(lost);
    };
    // Every entry the distributor hands over becomes a row of the live list,
    // which runs its linkage and hands back its alarm-log statement.
    if (alarm_tablemodel *list = alarm_tablemodel::instance())
        setupAlarmList(list);
    // A channel item that goes first closes its alarm session and jobs.
    ydChannelData::setAlarmDestroyedHook([](ydChannelData *c) {
        if (alarm_tablemodel *list = alarm_tablemodel::existing())
            list->removeChannel(c);
        if (alarmDownloadRec *rec = alarmDownloadRec::instance())
            rec->removeChannel(c);
    });
    h.addAlarm = [](DeviceIteminfo *device, const AlarmCacheEntry &entry) {
        alarm_tablemodel *list = alarm_tablemodel::instance();
        return list ? list->addAlarm(device, entry) : rowStatement(device, entry);
    };
    h.logStatement = rowStatement;
    h.addJsonAlarm = [](DeviceIteminfo *device, const AlarmCacheEntry &entry) {
        if (alarm_tablemodel *list = alarm_tablemodel::instance())
            list->addCurDevJsonAlarm(device, entry);
        else
            rowStatement(device, entry);
    };
    h.writeLog = [](const QList<AlarmLogStatement> &statements) {
        QList<LogStatement> out;
        for (const AlarmLogStatement &s : statements)
            out.append({s.sql, s.values});
        YdAlarmLogTable::postAlarmDbJob(out);
    };
    h.deviceLoginMode = [] { return DeviceLoginMode != 0; };
}

void pushTreeAlarm(DeviceIteminfo *device, int kind, int channel, int state, const QDateTime &time)
{
    if (DevMsgDistributor *d = Model_ServiceLocator::devMsgDistributor())
        d->pushAlarm(device, kind, channel, state, time);
}

void forgetDeviceAlarmStates(quint64 deviceId)
{
    if (YdAlarmHandling *h = YdAlarmHandling::instance())
        h->postUnregisterDevice(deviceId);
}

void forgetDeviceAlarmEntries(DeviceIteminfo *device)
{
    if (DevMsgDistributor *d = Model_ServiceLocator::devMsgDistributor())
        d->removeDevice(device);
    // The device's alarm-period downloads end with it.
    if (alarmDownloadRec *rec = device ? alarmDownloadRec::instance() : nullptr) {
        const qint64 id = qint64(device->m_id);
        rec->removeDevice([id](ydChannelData *c) { return c->deviceId() == id; });
    }
}

void addDefaultAlarmConfigs(ydDataBase *db, const QList<YdChannelRecord> &channels)
{
    ydChannelAlarm *cache = Model_ServiceLocator::channelAlarm();
    if (!cache || channels.isEmpty())
        return;
    QList<AlarmChannelRef> refs;
    for (const YdChannelRecord &c : channels)
        refs.append({c.ID, c.DeviceID});
    YdChannelAlarmConfigTable::addDefaultConfigs(db, refs, cache);
}

} // namespace yd::shell
