#include "program_alarms.h"

#include "alarmenv.h"
#include "alarm_modelitem.h"
#include "device_login_mode.h"
#include "devmsgdistributor.h"
#include "openpreviewregistry.h"
#include "previewvideo.h"
#include "ydalarmlogtable.h"
#include "ydequipmentmodel.h"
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
#include "page_table.h"
#include "widget_filemanagement.h"
#include "ydwaitingdialog.h"

#include <QCoreApplication>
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
    AlarmLogStatement alarmLogStatement(int kind, const ydChannelData *c, const QDateTime &time) override
    {
        YdLog *log = YdLog::instance();
        if (!log)
            return {};
        const LogStatement s = log->buildAlarmLog(kind, c ? logChannelOf(*c) : LogChannel(), time);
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
};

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

void installProgramAlarms()
{
    static ProgramAlarmEnv env;
    AlarmEnv::install(&env);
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
    // "File_Management" of the page table.
    yd::shell::registerPageMaker(
        4, [](QWidget *parent) { return new Widget_FileManagement(parent, Model_ServiceLocator::treeModel()); });
}

DeviceRecordEnv *programRecordEnv()
{
    static ProgramRecordEnv env;
    return &env;
}

void setupDistributor(DevMsgDistributor *distributor)
{
    DistributorHooks &h = distributor->hooks();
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
    h.addAlarm = rowStatement;
    h.logStatement = rowStatement;
    h.addJsonAlarm = [](DeviceIteminfo *device, const AlarmCacheEntry &entry) { rowStatement(device, entry); };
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
}

void addDefaultAlarmConfigs(ydDataBase *db, const QList<YdChannelRecord> &channels)
{
    ydChannelAlarm *cache = Model_ServiceLocator::channelAlarm();
    if (!cache || channels.isEmpty())
        return;
    QList<AlarmChannelRef> refs;
    for (const YdChannelRecord &c : channels)
        refs.append({c.ID, c.DeviceID});
    cache->table()->addDefaultConfigs(db, refs);
}

} // namespace yd::shell
