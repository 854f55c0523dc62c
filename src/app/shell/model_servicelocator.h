#pragma once
// The owner of every application-wide object of the program. Start-up makes
// one on its stack; it creates the objects in two batches (before and after
// the login), starts the first load of the device models, and deletes the
// objects in a fixed order when the program ends. Everything else reaches the
// objects through the class-level accessors.
//
// Objects of subsystems that this build does not have are never created;
// their accessors return null, so a caller can tell and skip its work.

#include <QObject>
#include <QPointer>

class DeviceIteminfo;
class DeviceLoginItems;
class localrecordscheduleModelMng;
class ydLocalTreeModel;
class Model_MsgHelper;
class QNetworkAccessManager;
class YdCurUserRight;
class YdDevForCMSLogins;
class YdLocalAlarmRecordFileInfoTable;
class YdLocalAlarmTable;
class YdPicOperateObj;
class YdRepeatVisitorsTableModel;
class FaceOperateObj;
class YdPersonManagementModel;
class ydAttendanceConfigTable;
class ydAttentdanceSceneTable;
class YdApplyToDeviceModel;
class YdFaceConfigModel;
class YdFaceModelConfiguration;
class YdLogTimer;
class YdLocalManualRecordFileInfoTable;
class YdSplashScreen;
class YdStyleSheet;
class YdUser;
class YdScheduleModel;
class DevMsgDistributor;
class ydChannelAlarm;
class ydAccountTableModel;
class ydWaitingDialog;
class YdIpcRelationModel;
class ydSpeakerAlarmConfig;
class ydSpeakerRelation;
class YdEMapsModel;
class YdEmapTreeModel;
class ydEventHandlingModel;

// Device list and channel tree models. Their subsystem is joining; until it
// does, nothing creates them and their accessors return null.
class YdEquipmentModel;
class ydTreeModel;
class ydTreeViewModel;

// What the locator creates of the device models and how it loads them. The
// device-list subsystem installs one; without it the models stay null and the
// first load ends at once.
class DeviceModelsProvider {
public:
    virtual ~DeviceModelsProvider() = default;
    // Makes the models with `parent` (normal mode only).
    virtual void create(QObject *parent) = 0;
    virtual YdEquipmentModel *equipmentModel() const = 0;
    virtual ydTreeModel *treeModel() const = 0;
    virtual ydTreeViewModel *treeViewModel() const = 0;
    // Starts the device, group and channel loads; their results come back to
    // `receiver` as database events. False when there is nothing to load.
    virtual bool startLoading(QObject *receiver) = 0;
    // Handles one loaded-table event (devices 1030, groups 1031, channels
    // 1032). True when this was the last table the first load waited for.
    virtual bool onLoaded(int type) = 0;
    // Deletes the models, in the locator's order.
    virtual void destroy() = 0;
};

class Model_ServiceLocator : public QObject {
    Q_OBJECT
public:
    // Event posted to the main window once the first load of the models is done.
    static constexpr int kModelsLoadedEvent = 1039;

    explicit Model_ServiceLocator(QObject *parent = nullptr);
    ~Model_ServiceLocator() override;

    // Start-up, in the order the program calls them.
    static void upgradeDatabases();
    void createCoreServices();
    static void loadAccounts();
    static void setCurrentUser(YdUser *user);
    static void upgradeLocalRecordTables();
    void createModels();
    // Undoes what createModels made only for the account mode (the device
    // list and tree, alarm e-mails, the alarm linkage, switch alarm, camera,
    // map and speaker caches): the account login's models were made while
    // its password was checked, and the operator then logged into a device.
    void releaseAccountModeModels();
    static void setMainWindow(QObject *window);
    // Starts the first load; `receiver` gets the table events (start-up passes
    // the locator). When no model has anything to load, the load ends at once.
    static void startLoading(QObject *receiver);

    // Device-login mode: the two device-login records.
    void createDeviceLoginItems(QObject *parent);
    static void setDeviceLoginInfo(const QString &address, int port, const QString &user, const QString &password,
                                   int loginPortType, int webPort, int mediaPort);
    static DeviceIteminfo *deviceLoginItem();
    static DeviceLoginItems *deviceLoginItems();

    // Accessors.
    static Model_ServiceLocator *instance();
    static YdUser *currentUser();
    static YdCurUserRight *curUserRight();
    static QObject *mainWindow();
    static ydAccountTableModel *accountModel();
    static YdDevForCMSLogins *devForCmsLogins();
    static Model_MsgHelper *msgHelper();
    static YdStyleSheet *styleSheet();
    static YdLocalManualRecordFileInfoTable *manualRecordFileTable();
    static YdLocalAlarmRecordFileInfoTable *alarmRecordFileTable();
    static YdLocalAlarmTable *localAlarmTable();
    static YdSplashScreen *splashScreen();
    // The midnight log purge (made by createCoreServices, a child of the locator).
    static YdLogTimer *logTimer();
    // Made on first access.
    static ydWaitingDialog *waitingDialog();
    static QNetworkAccessManager *networkManager();
    // The hub of device messages and alarm entries (made by createModels).
    static DevMsgDistributor *devMsgDistributor();
    // The picture search of SDK-road devices (the picture tab's).
    static YdPicOperateObj *picOperateObj();
    // The program's AI request hub (alarm replies, group configurations, the
    // switch broadcast replies): made by createModels or on first access.
    static FaceOperateObj *faceOperateObj();
    static YdApplyToDeviceModel *applyToDeviceModel();
    static YdFaceConfigModel *faceConfigModel();
    // The one AI model table of the program (no parent, gone at exit).
    static YdFaceModelConfiguration *faceModelConfiguration();
    // The repeat visitor's snapshots, shared by its page and playback dialog.
    static YdRepeatVisitorsTableModel *repeatVisitorsModel();
    // The attendance rules, the board scenes and the persons of the
    // attendance pages (program_attendance.cpp).
    static ydAttendanceConfigTable *attendanceConfigTable();
    static ydAttentdanceSceneTable *attendanceSceneTable();
    static YdPersonManagementModel *personManagementModel();
    // The alarm linkage records (normal mode, made by createModels).
    static ydChannelAlarm *channelAlarm();
    // Strategies, channel bindings and alarm/manual channels of local recording.
    static localrecordscheduleModelMng *recordScheduleManager();
    // The local playback page's copy of the recording channels.
    static ydLocalTreeModel *localTreeModel();
    // The alarm schedule templates, made on first use.
    static YdScheduleModel *scheduleModel();
    // The camera rows the speaker pages edit (full program only).
    static YdIpcRelationModel *ipcRelationModel();
    // Every map and map object (normal mode, made by createModels).
    static YdEMapsModel *emapsModel();
    // The map tree the map pages share (root hidden), made on first use.
    static YdEmapTreeModel *emapTreeModel();
    // The switch alarm events (normal mode, made by createModels).
    static ydEventHandlingModel *eventHandlingModel();
    // Null until the device-list subsystem is installed.
    static YdEquipmentModel *equipmentModel();
    static ydTreeModel *treeModel();
    static ydTreeViewModel *treeViewModel();

    // The device models' seam (not owned; install before createModels).
    static void installDeviceModels(DeviceModelsProvider *provider);
    static DeviceModelsProvider *deviceModels();

protected:
    void customEvent(QEvent *event) override;

private:
    static void finishLoading();

    // The speaker caches of the full program; they follow the device list.
    ydSpeakerRelation *m_speakerRelation = nullptr;
    ydSpeakerAlarmConfig *m_speakerAlarmConfig = nullptr;
};

// The locator of the running program (null before start-up made it).
extern Model_ServiceLocator *serviceLocator;
