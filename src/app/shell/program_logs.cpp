/*
 * Connects the device tree, the device list, the log page and the login window to the running
 * program. Two adapters without data of their own do this: one carries out what the tree asks for,
 * such as recording changes, alarms, live view and log entries, and the other supplies the log
 * side with groups, channels and devices. Both look up the models and the log writer at the moment
 * of a call, so they can be installed before those objects exist. Log entries go through YdLog and
 * are dropped while it has no instance.
 */
#include "program_logs.h"

#include "program_alarms.h"
#include "program_switch_alarms.h"

#include "deviceiteminfo.h"
#include "logenv.h"
#include "logincontext.h"
#include "model_servicelocator.h"
#include "openpreviewregistry.h"
#include "remote_config_opener.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "ydgroupdata.h"
#include "yditemdata.h"
#include "ydlog.h"
#include "ydlogpage.h"
#include "localrecoperatmodel.h"
#include "ydlocalrecordoperator.h"
#include "ydtreeenv.h"
#include "speakerprogram.h"
#include "ydtreemodel.h"
#include "ydwaitingdialog.h"
#include "mainwindow.h"
#include "yddev.h"
#include "yddevwrap.h"
#include "ydpreview.h"

namespace yd::shell {

namespace {

// Some overrides bear the name of the free function they forward to, and there the :: or
// yd::shell:: prefix is essential. Inside the class the bare name finds the member first, so an
// unqualified openRemoteConfig(device) would call itself without end.
class ProgramTreeEnv final : public YdTreeEnv {
public:
    // The device of every channel in device-login mode: the one logged in to.
    DeviceIteminfo *deviceLoginItem() override { return Model_ServiceLocator::deviceLoginItem(); }
    // A parameter request of the device is running on the parameter worker:
    // its deletion waits for the request's end (the list retries then).
    bool parameterBusy(DeviceIteminfo *device) override
    {
        ydDevWrap *wrap = ydDevWrap::instance();
        // A null device, a device without a connection or a missing wrapper all count as not busy,
        // so none of them holds up a deletion.
        ydDev *conn = device ? device->connection() : nullptr;
        return wrap && conn && wrap->isContextRegistered(conn->context());
    }
    // The main window's live view (the one it has, not a further one) opens
    // the device's group (or the first logged-in device's) on its wall,
    // retrying while the device is not online with its information yet.
    void openLiveViewOf(DeviceIteminfo *device) override
    {
        auto *window = qobject_cast<MainWindow *>(Model_ServiceLocator::mainWindow());
        if (!window)
            return;
        // The page is brought to the front first, and then looked up by name. The cast gives null
        // for an absent page as well as for one of another type, and the call then ends with the
        // page switch alone.
        window->openSubWindow(0);
        if (auto *live = qobject_cast<YdPreview *>(window->findPage(QStringLiteral("Mainview"))))
            live->openFirstLoggedInDevice(true, device);
    }
    void removeDeviceEvents(DeviceIteminfo *device) override { yd::shell::removeSwitchAlarms(device); }
    QString speakerForChannel(const ydChannelData *channel) override
    {
        return yd::speaker::speakerNameForChannel(channel);
    }
    int openPreviewsOfChannel(const ydChannelData *channel) override
    {
        // The global function returns the open cells themselves; the tree needs just their number.
        return ::openPreviewsOfChannel(channel).size();
    }

    // Channels bound to a local recording strategy, or unbound, on the tree.
    void addChannelRecording(ydChannelData *channel, int status) override
    {
        YdLocalRecordOperator::instance()->addChannel(channel, status);
    }
    void removeChannelRecording(ydChannelData *channel) override
    {
        YdLocalRecordOperator::instance()->removeChannel(channel);
    }
    void rebuildRecordingModels() override
    {
        // Both recording models are reloaded together; refreshing one alone would leave the other
        // on its earlier rows.
        LocalRecOperatModel::instance()->reloadRows();
        LocalRecShowModel::instance()->reloadRows();
    }

    // The device-management page's busy spinner and remote configuration.
    void showBusy(const QPoint &centre, int seconds) override
    {
        // Without a waiting dialog the request is dropped, so the tree can call this at any stage
        // of the program.
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->showAtPoint(centre, seconds);
    }
    void hideBusy() override
    {
        if (ydWaitingDialog *w = Model_ServiceLocator::waitingDialog())
            w->hideWaiting();
    }
    void openRemoteConfig(DeviceIteminfo *device) override { ::openRemoteConfig(device); }
    void addDefaultAlarmConfigs(ydDataBase *db, const QList<YdChannelRecord> &channels) override
    {
        yd::shell::addDefaultAlarmConfigs(db, channels);
    }
    void pushAlarm(DeviceIteminfo *device, int kind, int channel, int state, const QDateTime &time) override
    {
        yd::shell::pushTreeAlarm(device, kind, channel, state, time);
    }
    void removeDeviceAlarmStates(quint64 deviceId) override { yd::shell::forgetDeviceAlarmStates(deviceId); }
    void removeDeviceMessages(DeviceIteminfo *device) override { yd::shell::forgetDeviceAlarmEntries(device); }

    // Writes one device entry chosen by the tree's code. A code other than added, modified or
    // deleted writes nothing, as does a null device.
    void logDevice(DeviceIteminfo *device, int code) override
    {
        YdLog *log = YdLog::instance();
        if (!log || !device)
            return;
        switch (code) {
        case YdOpLog::Added: log->logDeviceAdd(device); break;
        case YdOpLog::Modified: log->logDeviceModify(device); break;
        case YdOpLog::Deleted: log->logDeviceDelete(device); break;
        default: break;
        }
    }

    // Writes an entry for a group or a channel. The sub type is handed to the writer unchanged,
    // which is right only while both enumerations use the same numbers: ItemRemoved must arrive as
    // Delete. The assertion below stops the build if one of them is renumbered alone.
    void logItem(int mainType, int subType, const ydItemData *item) override
    {
        YdLog *log = YdLog::instance();
        if (!log || !item)
            return;
        // The tree's sub types (added, removed, renamed) are the log's add,
        // delete and modify.
        static_assert(int(YdOpLog::ItemAdded) == int(OperationLogType::Add)
                          && int(YdOpLog::ItemRemoved) == int(OperationLogType::Delete)
                          && int(YdOpLog::ItemRenamed) == int(OperationLogType::Modify),
                      "tree and log sub types differ");
        // A group entry needs just the id and name that the base item offers. A channel entry
        // needs the derived type, and static_cast does no check at run time, so the item's own
        // type is tested before the cast. A mismatch writes nothing.
        if (mainType == YdOpLog::GroupType)
            log->writeGroupLog(LogGroup{qint64(item->id()), item->name()}, OperationLogType::Group, subType);
        else if (mainType == YdOpLog::ChannelType && item->itemType() == YdItemType::Channel)
            log->writeChannelLog(static_cast<const ydChannelData *>(item), OperationLogType::Channel, subType);
    }
};

class ProgramLogEnv final : public LogEnv {
public:
    // Lets a caller tell a missing tree from an unknown group, since findGroup returns false for
    // both.
    bool hasTree() const override { return Model_ServiceLocator::treeModel() != nullptr; }

    // Fills *group only when it returns true; on false the caller's value is left as it was. The
    // pointer itself must not be null.
    bool findGroup(qint64 groupId, LogGroup *group) const override
    {
        ydTreeModel *tree = Model_ServiceLocator::treeModel();
        // Negative ids are rejected before the cast: -1 as a quint64 would become
        // 18446744073709551615 and be searched for as a real id.
        const ydGroupData *g = tree && groupId >= 0 ? tree->findGroup(quint64(groupId)) : nullptr;
        if (!g)
            return false;
        *group = LogGroup{qint64(g->id()), g->name()};
        return true;
    }

    QList<LogChannel> logSearchChannels() const override
    {
        QList<LogChannel> out;
        ydTreeModel *tree = Model_ServiceLocator::treeModel();
        // A missing tree and a missing selection both end as a null list here, and so as an empty
        // result. Entries are dereferenced unchecked, so the selection must hold no null channels.
        if (const QList<ydChannelData *> *list = tree ? tree->selectionList(YdCheckRole::LogSearch) : nullptr)
            for (const ydChannelData *c : *list)
                out << logChannelOf(*c);
        return out;
    }

    void clearLogSearchChecks() override
    {
        if (ydTreeModel *tree = Model_ServiceLocator::treeModel())
            tree->clearLogSearchSelection();
    }

    // Lists the devices whose own logs can be searched now: online, in a group the tree knows, and
    // not a switch. The result is a snapshot and has to be asked for again when a device comes or
    // goes.
    QList<LogDevice> remoteLogDevices() const override
    {
        QList<LogDevice> out;
        YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
        ydTreeModel *tree = Model_ServiceLocator::treeModel();
        if (!list || !tree)
            return out;
        for (DeviceIteminfo *d : list->remoteLogDevices()) {
            // A device with a negative group id gets no group and is left out below, even when it
            // is online.
            const ydGroupData *g = d->m_groupId >= 0 ? tree->findGroup(quint64(d->m_groupId)) : nullptr;
            if (d->isOnline() && g && !g->isSwitchDevice())
                out << LogDevice{d, d->m_name};
        }
        return out;
    }

    void showWaiting(QWidget *anchor, int seconds) override
    {
        Model_ServiceLocator::waitingDialog()->showWaiting(anchor, seconds);
    }
    void hideWaiting() override { Model_ServiceLocator::waitingDialog()->hideWaiting(); }
};

// Runs `f` on the writer while it exists (it goes at exit).
template <typename F>
void withLog(F f)
{
    // The callback runs before withLog returns, so callers may pass lambdas that capture their
    // arguments by reference.
    if (YdLog *log = YdLog::instance())
        f(log);
}

} // namespace

void installProgramTreeHooks()
{
    // The environment is handed over by address, so it has to outlive this call; a repeated call
    // installs the same object again.
    static ProgramTreeEnv env;
    YdTreeEnv::install(&env);
}

// Builds the page on the tree model present at this moment. Without a device list the page is
// still made, but no signal refreshes its devices.
QWidget *makeLogPage(QWidget *parent)
{
    auto *page = new YdLogPage(parent, Model_ServiceLocator::treeModel());
    // The device log list follows the devices going and coming online.
    if (YdEquipmentModel *list = Model_ServiceLocator::equipmentModel()) {
        // InitRemoteLogDevList is overloaded, so each connection names the version it wants: this
        // one receives the signal's quint64, the next takes no argument. With the page as
        // receiver, Qt drops both connections when the page is destroyed.
        QObject::connect(list, &YdEquipmentModel::delDevForZEZOpReq, page,
                         QOverload<quint64>::of(&YdLogPage::InitRemoteLogDevList));
        QObject::connect(list, &YdEquipmentModel::devConnectStatusChange, page,
                         QOverload<>::of(&YdLogPage::InitRemoteLogDevList));
    }
    return page;
}

void installProgramLogs()
{
    static ProgramLogEnv env;
    LogEnv::install(&env);
    // Held by reference so that the assignments below change the login context's own hooks; a copy
    // would be filled and thrown away.
    LoginHooks &h = LoginContext::instance().hooks();
    // The writer takes the user from the login context: a log-out is written
    // before the switch, a log-in after it.
    h.logLogin = [](const QString &) { withLog([](YdLog *l) { l->logLogin(); }); };
    h.logLogout = [](const QString &) { withLog([](YdLog *l) { l->logLogout(); }); };
    h.logAccountAdd = [](const QString &name) { withLog([&](YdLog *l) { l->logAccountAdd(name); }); };
    h.logAccountCopy = [](const QString &name) { withLog([&](YdLog *l) { l->logAccountModify(name); }); };
    h.logAccountChange = [](const QString &name) { withLog([&](YdLog *l) { l->logAccountDelete(name); }); };
    h.logUnlockScreen = [] { withLog([](YdLog *l) { l->logUnlockScreen(); }); };
}

} // namespace yd::shell
