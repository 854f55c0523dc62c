#include "model_servicelocator.h"
#include "json_document.h"
#include "ydrepeatvisitorstablemodel.h"
#include "ydapplytodevicemodel.h"
#include "ydfaceconfigmodel.h"
#include "ydfacemodelconfiguration.h"

#include "faceoperateobj.h"

#include "ydemapsmodel.h"
#include "ydemaptreemodel.h"

#include "dbevents.h"
#include "dbhooks.h"
#include "date_text.h"
#include "localsession.h"
#include "app_utils.h"
#include "devmsgdistributor.h"
#include "speakerprogram.h"
#include "ydipcrelationmodel.h"
#include "ydspeakercaches.h"
#include "program_alarms.h"
#include "deviceiteminfo.h"
#include "ydchannelalarmconfig.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "yddevwrap.h"
#include "ydschedulemodel.h"
#include "ydtreemodel.h"
#include "dbupgrade.h"
#include "databasewrap.h"
#include "device_login_mode.h"
#include "deviceloginitems.h"
#include "httpobj.h"
#include "item_icons.h"
#include "logincontext.h"
#include "model_msghelper.h"
#include "ydaccounttablemodel.h"
#include "ydchannelright.h"
#include "ydemailmanager.h"
#include "ydlogtimer.h"
#include "yddevforcmslogin.h"
#include "ydlocalalarmtable.h"
#include "ydlocalrecordfileinfotable.h"
#include "ydlocalrecordstrategy.h"
#include "localrecordschedulemodelmng.h"
#include "ydlocaltreemodel.h"
#include "program_localrecord.h"
#include "program_switch_alarms.h"
#include "ydsplashscreen.h"
#include "ydstylesheet.h"
#include "ydwaitingdialog.h"
#include "ydfaceconfigaddfacedialog.h"
#include "ydpicselwidget.h"
#include "ydemailmanager.h"
#include "mainwindow.h"
#include "window_common.h"
#include "ydwindbase.h"
#include "ydpicoperateobj.h"
#include "logsql.h"
#include <QElapsedTimer>
#include <QSqlQuery>

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSqlQuery>

Model_ServiceLocator *serviceLocator = nullptr;

namespace {

// The application-wide objects. They stay process-wide (not members) so the
// accessors work for code that has no locator at hand.
struct Objects {
    ydAccountTableModel *accountModel = nullptr;
    YdDevForCMSLogins *devForCmsLogins = nullptr;
    DeviceLoginItems *deviceLoginItems = nullptr;
    Model_MsgHelper *msgHelper = nullptr;
    YdStyleSheet *styleSheet = nullptr;
    ydWaitingDialog *waitingDialog = nullptr;
    YdLocalManualRecordFileInfoTable *manualRecordFiles = nullptr;
    YdLocalAlarmRecordFileInfoTable *alarmRecordFiles = nullptr;
    YdLocalAlarmTable *localAlarmTable = nullptr;
    YdSplashScreen *splashScreen = nullptr;
    QPointer<QNetworkAccessManager> networkManager;
    QPointer<YdLogTimer> logTimer;
    QObject *mainWindow = nullptr;
    DeviceModelsProvider *deviceModels = nullptr;
    ydChannelAlarm *channelAlarm = nullptr;
    DevMsgDistributor *distributor = nullptr;
    YdScheduleModel *scheduleModel = nullptr;
    YdIpcRelationModel *ipcRelationModel = nullptr;
    YdEMapsModel *emapsModel = nullptr;
    YdEmapTreeModel *emapTreeModel = nullptr;
    QPointer<localrecordscheduleModelMng> recordSchedules;
    QPointer<YdPicOperateObj> picOperateObj;
    FaceOperateObj *faceHub = nullptr;
    YdApplyToDeviceModel *applyToDevices = nullptr;
    YdFaceConfigModel *faceConfig = nullptr;
    QPointer<ydLocalTreeModel> localTree;
    bool deviceModelsCreated = false;
    bool loadFinished = false;
};

Objects &objects()
{
    static Objects o;
    return o;
}

template <typename T>
void deleteAndClear(T *&p)
{
    delete p;
    p = nullptr;
}

// The media begin and end of a record file of the program's own format, as
// its player measures them: on the clock of the device that stamped them.
bool ownRecordFileTimes(const QString &path, QDateTime *begin, QDateTime *end)
{
    char info[512] = {};
    if (record_file_get_info(0, path.toUtf8().constData(), info, sizeof info, "") != 0)
        return false;
    const QJsonObject o = yd::json::parse(QByteArray(info, int(qstrnlen(info, sizeof info)))).object();
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    *begin = parseDeviceClock(o.value(QLatin1String("begin time")).toString(), format);
    *end = parseDeviceClock(o.value(QLatin1String("end time")).toString(), format);
    return begin->isValid() && end->isValid();
}

} // namespace

Model_ServiceLocator::Model_ServiceLocator(QObject *parent)
    : QObject(parent)
{
}

Model_ServiceLocator::~Model_ServiceLocator()
{
    Objects &o = objects();
    // The account model first: it still reads the current user while it goes.
    deleteAndClear(o.accountModel);
    LoginContext::instance().setAccountModel(nullptr);
    LoginContext::instance().setRecentDeviceLogins(nullptr);
    deleteAndClear(o.devForCmsLogins);
    LoginContext::instance().setDeviceLoginTarget(nullptr);
    deleteAndClear(o.deviceLoginItems);
    if (Model_MsgHelper::instance() == o.msgHelper)
        Model_MsgHelper::setInstance(nullptr);
    deleteAndClear(o.msgHelper);
    deleteAndClear(o.styleSheet);
    ydDevWrap::setCompletionNotifier(nullptr);
    if (o.deviceModels && o.deviceModelsCreated)
        o.deviceModels->destroy();
    o.deviceModelsCreated = false;
    deleteAndClear(o.ipcRelationModel);
    if (ydPicSelwidget::busyIndicator() == o.waitingDialog)
        ydPicSelwidget::busyIndicator() = nullptr;
    deleteAndClear(o.waitingDialog);
    deleteAndClear(o.manualRecordFiles);
    deleteAndClear(o.alarmRecordFiles);
    deleteAndClear(o.splashScreen);
    if (o.networkManager) {
        o.networkManager->clearAccessCache();
        httpObj::setSharedNetworkManager(nullptr);
        delete o.networkManager.data();
        o.networkManager.clear();
    }
    deleteAndClear(o.localAlarmTable);
    deleteAndClear(o.emapTreeModel);
    deleteAndClear(o.emapsModel);
    deleteAndClear(m_speakerRelation);
    deleteAndClear(m_speakerAlarmConfig);
    deleteAndClear(o.distributor);
    deleteAndClear(o.scheduleModel);
    deleteAndClear(o.channelAlarm);
    deleteAndClear(o.faceHub);
    if (YdFaceConfigAddFaceDialog::deviceModel() == o.applyToDevices)
        YdFaceConfigAddFaceDialog::deviceModel() = nullptr;
    deleteAndClear(o.applyToDevices);
    deleteAndClear(o.faceConfig);
    // The manager's timer and SMTP client need the application object, and
    // its store the main database: it goes with the locator.
    YdEMailManager::destroyInstance();
    o.mainWindow = nullptr;
    o.loadFinished = false;
    if (serviceLocator == this)
        serviceLocator = nullptr;
}

Model_ServiceLocator *Model_ServiceLocator::instance()
{
    return serviceLocator;
}

void Model_ServiceLocator::upgradeDatabases()
{
    if (!yddb::upgradeBaseDatabase())
        qDebug() << "base database upgrade did not complete";
    // The recent device logins' table belongs to the login library, which
    // the database library cannot reach: its columns are added here, on the
    // same connection, before anything reads them.
    DataBaseWrap::instance(QStringLiteral("base"))->sendSql([](ydDataBase *db) {
        SqlTransaction t(db);
        QSqlQuery q(db->database());
        YdDevForCMSLoginTable::upgradeSchema(q);
        YdEmapObjectTable::upgradeSchema(q);
    });
    // The linkage records' table is brought up to date before anything loads it.
    DataBaseWrap::instance(QStringLiteral("Alarm"))->sendSql([](ydDataBase *db) {
        YdChannelAlarmConfigTable::upgradeSchema(db);
        QSqlQuery q(db->database());
        if (!ydlogsql::addSearchIndexes(q))
            qDebug() << "log search indexes could not be added";
    });
}

void Model_ServiceLocator::createCoreServices()
{
    Objects &o = objects();
    // The log timer is a child of the locator, so it stops when the locator goes.
    if (!o.logTimer)
        o.logTimer = new YdLogTimer(this);
    if (!o.accountModel) {
        o.accountModel = new ydAccountTableModel(this);
        LoginContext::instance().setAccountModel(o.accountModel);
    }
    // Channels stored from now on (device list, tree import) get their rights
    // rows for the accounts this model lists; a normal account without them
    // would not see the new channels at all.
    YdChannelRightTable::installDatabaseHook();
    if (!o.devForCmsLogins) {
        o.devForCmsLogins = new YdDevForCMSLogins(this);
        LoginContext::instance().setRecentDeviceLogins(o.devForCmsLogins);
    }
    createDeviceLoginItems(this);
    if (!o.msgHelper) {
        o.msgHelper = new Model_MsgHelper;
        Model_MsgHelper::setInstance(o.msgHelper);
    }
    if (!o.styleSheet)
        o.styleSheet = new YdStyleSheet(this);
    // The person management model belongs to the attendance pages, which
    // this build does not have.
}

void Model_ServiceLocator::loadAccounts()
{
    if (ydAccountTableModel *m = objects().accountModel)
        m->reload();
}

void Model_ServiceLocator::setCurrentUser(YdUser *user)
{
    // The login context owns the user and rebuilds its rights object.
    LoginContext::instance().setCurrentUser(user);
}

YdLogTimer *Model_ServiceLocator::logTimer()
{
    return objects().logTimer;
}

YdUser *Model_ServiceLocator::currentUser()
{
    return LoginContext::instance().currentUser();
}

YdCurUserRight *Model_ServiceLocator::curUserRight()
{
    return LoginContext::instance().curUserRight();
}

void Model_ServiceLocator::upgradeLocalRecordTables()
{
    if (!yddb::upgradeLocalRecordTables())
        qDebug() << "local record table upgrade did not complete";
    if (!upgradeLocalRecordStrategyTable())
        qDebug() << "local record strategy table upgrade did not complete";
}

void Model_ServiceLocator::createModels()
{
    Objects &o = objects();
    // The face dialogs share the program's device choice and busy indicator.
    YdFaceConfigAddFaceDialog::deviceModel() = applyToDeviceModel();
    ydPicSelwidget::busyIndicator() = waitingDialog();
    if (DeviceLoginMode == 0 && o.deviceModels && !o.deviceModelsCreated) {
        o.deviceModels->create(this);
        o.deviceModelsCreated = true;
    }
    // Each finished parameter request tells the device list (which holds a
    // deletion back while a request of that device runs). The worker calls
    // this on its own thread: the list is looked up on the GUI thread, so a
    // list that went meanwhile is never touched.
    ydDevWrap::setCompletionNotifier([] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                if (YdEquipmentModel *list = equipmentModel())
                    emit list->CompleteQueryDevInfo();
            },
            Qt::QueuedConnection);
    });
    // Alarm e-mails belong to the full program; one customer build has none.
    if (DeviceLoginMode == 0 && !ydwin::customerFlag(5)) {
        YdEMailManager::setEnabled(true);
        YdEMailManager::instance();
    }
    if (!o.manualRecordFiles)
        o.manualRecordFiles = new YdLocalManualRecordFileInfoTable;
    if (!o.alarmRecordFiles)
        o.alarmRecordFiles = new YdLocalAlarmRecordFileInfoTable;
    networkManager();
    createItemIcons();
    if (!o.splashScreen)
        o.splashScreen = new YdSplashScreen;
    if (!o.localAlarmTable)
        o.localAlarmTable = new YdLocalAlarmTable;
    // The disk clean-up's removals reach the calendars' day marks, and a
    // channel whose alarm or manual recording ends joins the list of
    // channels with such recordings (the tree marks them after a restart).
    DbHooks::get().dayMarks = [] { return Model_ServiceLocator::localAlarmTable(); };
    DbHooks::get().addAlarmOrManualChannel = [](quint64 channelId) {
        if (localrecordscheduleModelMng *plans = Model_ServiceLocator::recordScheduleManager())
            plans->addAlarmOrManualChannel(channelId, true);
    };
    // An ended recording of the program's own format is indexed with the
    // media times its file holds.
    DbHooks::get().recordFileVendor = [](const QString &path) { return recordFileVendor(path); };
    DbHooks::get().readRecordFileTimes = &ownRecordFileTimes;
    // Deleted channels and devices take their alarm-linkage rows with them.
    // The tables ask from the base connection's thread; the alarm cache
    // lives on this one.
    DbHooks::get().deleteAlarmConfigs = [](const QList<qint64> &ids, int isChannel) {
        QList<quint64> list;
        for (qint64 id : ids)
            list << quint64(id);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [list, isChannel] {
                if (ydChannelAlarm *alarms = Model_ServiceLocator::channelAlarm())
                    alarms->table()->deleteConfigsAsync(list, isChannel != 0);
            },
            Qt::QueuedConnection);
    };
    if (!o.recordSchedules)
        o.recordSchedules = new localrecordscheduleModelMng(this);
    if (!o.picOperateObj)
        o.picOperateObj = new YdPicOperateObj(this);
    faceOperateObj();
    if (!o.localTree) {
        o.localTree = new ydLocalTreeModel(this);
        ydLocalTreeModel::setInstance(o.localTree);
    }
    if (DeviceLoginMode == 0) {
        yd::shell::createSwitchAlarmModel(this);
        // The caches listen to the device list, made above.
        if (!o.ipcRelationModel)
            o.ipcRelationModel = new YdIpcRelationModel(this);
        if (!o.emapsModel)
            o.emapsModel = new YdEMapsModel(this);
        if (!m_speakerRelation)
            m_speakerRelation = new ydSpeakerRelation;
        if (!m_speakerAlarmConfig)
            m_speakerAlarmConfig = new ydSpeakerAlarmConfig;
        yd::speaker::install(this);
    }
    if (!o.distributor) {
        o.distributor = new DevMsgDistributor(this);
        yd::shell::setupDistributor(o.distributor);
    }
    if (DeviceLoginMode == 0 && !o.channelAlarm) {
        o.channelAlarm = new ydChannelAlarm(this);
        ChannelAlarmHooks &h = o.channelAlarm->hooks();
        h.allChannels = [] {
            QList<AlarmChannelRef> out;
            YdEquipmentModel *list = equipmentModel();
            ydTreeModel *tree = treeModel();
            if (!list || !tree)
                return out;
            for (DeviceIteminfo *d : list->allDevices()) {
                // Switches and IP speakers have no alarm linkage.
                if (!d || d->m_devType == 7 || d->m_devType == 1000)
                    continue;
                for (ydChannelData *c : tree->channelsOfDeviceAll(quint64(d->m_id)))
                    out.append({c->row.ID, c->row.DeviceID});
            }
            return out;
        };
        h.channelsOfDevice = [](quint64 device) {
            QList<quint64> out;
            if (ydTreeModel *tree = treeModel())
                for (ydChannelData *c : tree->channelsOfDeviceAll(device))
                    out.append(c->row.ID);
            return out;
        };
        h.busy = [](int seconds) {
            if (seconds > 0)
                waitingDialog()->showWaiting(nullptr, seconds);
            else
                waitingDialog()->hideWaiting();
        };
    }
}

void Model_ServiceLocator::releaseAccountModeModels()
{
    Objects &o = objects();
    // The caches that listen to the device list and the tree go before them.
    yd::speaker::uninstall();
    deleteAndClear(m_speakerRelation);
    deleteAndClear(m_speakerAlarmConfig);
    deleteAndClear(o.emapTreeModel);
    deleteAndClear(o.emapsModel);
    deleteAndClear(o.ipcRelationModel);
    yd::shell::destroySwitchAlarmModel();
    // The schedule templates are made from the linkage records.
    deleteAndClear(o.scheduleModel);
    deleteAndClear(o.channelAlarm);
    if (o.deviceModels && o.deviceModelsCreated)
        o.deviceModels->destroy();
    o.deviceModelsCreated = false;
    YdEMailManager::destroyInstance();
    YdEMailManager::setEnabled(false);
}

YdPicOperateObj *Model_ServiceLocator::picOperateObj() { return objects().picOperateObj.data(); }

FaceOperateObj *Model_ServiceLocator::faceOperateObj()
{
    Objects &o = objects();
    if (!o.faceHub)
        o.faceHub = new FaceOperateObj;
    return o.faceHub;
}

// The face dialogs share one device choice: what they chose and wrote
// stays between them.
YdApplyToDeviceModel *Model_ServiceLocator::applyToDeviceModel()
{
    Objects &o = objects();
    if (!o.applyToDevices)
        o.applyToDevices = new YdApplyToDeviceModel;
    return o.applyToDevices;
}

// The face list of the face library pages: one for the program.
YdFaceConfigModel *Model_ServiceLocator::faceConfigModel()
{
    Objects &o = objects();
    if (!o.faceConfig)
        o.faceConfig = new YdFaceConfigModel;
    return o.faceConfig;
}

YdFaceModelConfiguration *Model_ServiceLocator::faceModelConfiguration()
{
    return YdFaceModelConfiguration::programTable();
}

YdRepeatVisitorsTableModel *Model_ServiceLocator::repeatVisitorsModel()
{
    return YdRepeatVisitorsTableModel::instance();
}

DevMsgDistributor *Model_ServiceLocator::devMsgDistributor()
{
    return objects().distributor;
}

localrecordscheduleModelMng *Model_ServiceLocator::recordScheduleManager()
{
    return objects().recordSchedules;
}

ydLocalTreeModel *Model_ServiceLocator::localTreeModel()
{
    return objects().localTree;
}

YdEMapsModel *Model_ServiceLocator::emapsModel()
{
    return objects().emapsModel;
}

YdEmapTreeModel *Model_ServiceLocator::emapTreeModel()
{
    Objects &o = objects();
    if (!o.emapTreeModel && o.emapsModel)
        o.emapTreeModel = new YdEmapTreeModel(o.emapsModel);
    return o.emapTreeModel;
}

ydEventHandlingModel *Model_ServiceLocator::eventHandlingModel() { return yd::shell::switchAlarmModel(); }

YdIpcRelationModel *Model_ServiceLocator::ipcRelationModel()
{
    return objects().ipcRelationModel;
}

ydChannelAlarm *Model_ServiceLocator::channelAlarm()
{
    return objects().channelAlarm;
}

YdScheduleModel *Model_ServiceLocator::scheduleModel()
{
    Objects &o = objects();
    if (!o.scheduleModel && o.channelAlarm)
        o.scheduleModel = new YdScheduleModel(o.channelAlarm, serviceLocator);
    return o.scheduleModel;
}

void Model_ServiceLocator::setMainWindow(QObject *window)
{
    if (!objects().mainWindow)
        objects().mainWindow = window;
}

QObject *Model_ServiceLocator::mainWindow()
{
    return objects().mainWindow;
}

void Model_ServiceLocator::startLoading(QObject *receiver)
{
    Objects &o = objects();
    o.loadFinished = false;
    if (DeviceLoginMode != 0)
        return;
    if (o.deviceModels && o.deviceModelsCreated && o.deviceModels->startLoading(receiver))
        return;
    // Nothing to load: the chain ends now.
    finishLoading();
}

void Model_ServiceLocator::finishLoading()
{
    Objects &o = objects();
    if (o.loadFinished)
        return;
    o.loadFinished = true;
    if (!o.mainWindow)
        return;
    // The live view is what an operator comes for: it opens once the device
    // list is in, unless the saved window arrangement already brought one
    // back or the customer's first-run flow decides what opens.
    if (auto *window = qobject_cast<YdWindBase *>(o.mainWindow)) {
        if (!ydwin::customerFlag(5) && !mainViewRestored) {
            QElapsedTimer t;
            t.start();
            window->openSubWindow(0, true);
            qInfo() << "view :" << t.elapsed();
        }
    }
    QCoreApplication::postEvent(o.mainWindow, new QEvent(QEvent::Type(kModelsLoadedEvent)));
}

void Model_ServiceLocator::customEvent(QEvent *event)
{
    auto *db = dynamic_cast<QDataBaseEvent *>(event);
    if (!db || db->status() != DbStatus::Loaded)
        return;
    Objects &o = objects();
    // The speaker caches follow the device list: the relations first, as the
    // alarm audio rows are looked up through the speaker a channel has. A
    // device list that could not be read says nothing about which speakers
    // exist: the alarm audio load would take every speaker's rows for
    // orphans and delete them.
    if (int(event->type()) == 1030 && db->ok()) {
        if (m_speakerRelation)
            m_speakerRelation->reload();
        if (m_speakerAlarmConfig)
            m_speakerAlarmConfig->reload();
    }
    // The linkage records load once the channels are in; channels still
    // without one get default records after that load.
    if (o.channelAlarm && int(event->type()) == 1032)
        o.channelAlarm->reload(this);
    // The maps load once the channels are in, so their hot spots can mark them.
    if (o.emapsModel) {
        if (int(event->type()) == 1032) {
            o.emapsModel->setTreeModel(treeModel());
            o.emapsModel->load(this);
        } else if (int(event->type()) == 1049) {
            o.emapsModel->onEmapsLoaded();
            return;
        } else if (int(event->type()) == 1050) {
            o.emapsModel->onEmapObjectsLoaded();
            return;
        }
    }
    if (o.channelAlarm && int(event->type()) == 1061) {
        QList<AlarmChannelRef> channels;
        if (ydTreeModel *tree = treeModel()) {
            const ydTreeModel::ChannelIndex map = tree->channelMap();
            for (ydChannelData *c : map)
                if (c)
                    channels.append({c->row.ID, c->row.DeviceID});
        }
        o.channelAlarm->createMissingConfigs(channels);
        return;
    }
    DeviceModelsProvider *models = objects().deviceModels;
    const bool last = models && objects().deviceModelsCreated && models->onLoaded(int(event->type()));
    // The stored plans are bound to the channels the tree has just taken in:
    // bound before, they found no channel, and scheduled recording did not
    // resume after a restart.
    if (o.recordSchedules && int(event->type()) == 1032) {
        o.recordSchedules->load(this);
        yd::shell::applyLocalRecordBindings();
    }
    // The stored switch alarm rows find their switches in the loaded list.
    if (int(event->type()) == 1030)
        yd::shell::loadSwitchAlarms();
    if (last)
        finishLoading();
}

void Model_ServiceLocator::createDeviceLoginItems(QObject *parent)
{
    Objects &o = objects();
    if (!o.deviceLoginItems) {
        o.deviceLoginItems = new DeviceLoginItems;
        LoginContext::instance().setDeviceLoginTarget(o.deviceLoginItems);
    }
    o.deviceLoginItems->createDeviceLoginItems(parent);
}

void Model_ServiceLocator::setDeviceLoginInfo(const QString &address, int port, const QString &user,
                                              const QString &password, int loginPortType, int webPort,
                                              int mediaPort)
{
    if (DeviceLoginItems *items = objects().deviceLoginItems)
        items->setupDeviceLoginItems(address, port, user, password, loginPortType, webPort, mediaPort);
}

DeviceIteminfo *Model_ServiceLocator::deviceLoginItem()
{
    DeviceLoginItems *items = objects().deviceLoginItems;
    return items ? items->deviceLoginItem() : nullptr;
}

DeviceLoginItems *Model_ServiceLocator::deviceLoginItems() { return objects().deviceLoginItems; }
ydAccountTableModel *Model_ServiceLocator::accountModel() { return objects().accountModel; }
YdDevForCMSLogins *Model_ServiceLocator::devForCmsLogins() { return objects().devForCmsLogins; }
Model_MsgHelper *Model_ServiceLocator::msgHelper() { return objects().msgHelper; }
YdStyleSheet *Model_ServiceLocator::styleSheet() { return objects().styleSheet; }
YdLocalManualRecordFileInfoTable *Model_ServiceLocator::manualRecordFileTable() { return objects().manualRecordFiles; }
YdLocalAlarmRecordFileInfoTable *Model_ServiceLocator::alarmRecordFileTable() { return objects().alarmRecordFiles; }
YdLocalAlarmTable *Model_ServiceLocator::localAlarmTable() { return objects().localAlarmTable; }
YdSplashScreen *Model_ServiceLocator::splashScreen() { return objects().splashScreen; }

ydWaitingDialog *Model_ServiceLocator::waitingDialog()
{
    Objects &o = objects();
    if (!o.waitingDialog)
        o.waitingDialog = new ydWaitingDialog;
    return o.waitingDialog;
}

QNetworkAccessManager *Model_ServiceLocator::networkManager()
{
    Objects &o = objects();
    if (!o.networkManager) {
        o.networkManager = new QNetworkAccessManager;
        httpObj::setSharedNetworkManager(o.networkManager);
    }
    return o.networkManager;
}

YdEquipmentModel *Model_ServiceLocator::equipmentModel()
{
    const Objects &o = objects();
    return o.deviceModels && o.deviceModelsCreated ? o.deviceModels->equipmentModel() : nullptr;
}

ydTreeModel *Model_ServiceLocator::treeModel()
{
    const Objects &o = objects();
    return o.deviceModels && o.deviceModelsCreated ? o.deviceModels->treeModel() : nullptr;
}

ydTreeViewModel *Model_ServiceLocator::treeViewModel()
{
    const Objects &o = objects();
    return o.deviceModels && o.deviceModelsCreated ? o.deviceModels->treeViewModel() : nullptr;
}

void Model_ServiceLocator::installDeviceModels(DeviceModelsProvider *provider)
{
    objects().deviceModels = provider;
}

DeviceModelsProvider *Model_ServiceLocator::deviceModels()
{
    return objects().deviceModels;
}
