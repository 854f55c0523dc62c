#pragma once
// The alarm configuration page: the linkage of each alarm kind per device or
// channel (kind selector with its own search row, the linkage table over the
// linkage model, the device tree), the weekly schedule templates, arming and
// disarming of recorders, and (with the speaker feature) the speaker tab.

#include "alarmcustomerflags.h"
#include "ydalarmlinkmodel.h"

#include <QFrame>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QVector>

#include <functional>

class DeviceIteminfo;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;
class ydBaseLineEdit;
class ydChannelAlarm;
class ydDevTreeView;
class ydTreeModel;
class ydTreeModelProxy;
class YdAlarmHeadView;
class YdAlarmLinkDelegate;
class YdEquipmentHeadView;
class YdEquipmentModel;
class YdScheduleDelegate;
class YdScheduleModel;
class YdXPComboBox;
class ydArmingDelegate;
class IPSpeakerManager;
class QStackedWidget;
class textToAudioFileManager;
class ydAlarmSpkAudioConfig;
class ydAlarmSpkTableView;
class YdIpcRelationModel;
class ydSpeakerAlarmConfig;
class ydSpeakerRelation;

// Customer build options the page reads: the alarm pages' customer flags
// (it uses the kinds, download texts and themes of them) and whether the
// build has the IP speakers' tab.
struct AlarmConfigOptions : AlarmCustomerFlags {
    bool ipSpeakerFeature = false;
};

struct AlarmConfigHooks {
    // The linkage model's hooks (the page sets the kind and reload hooks).
    AlarmLinkHooks link;
    // The arming model's hooks; setDisarming is the page's own.
    ArmingHooks arming;
    // The device list in its order.
    std::function<QList<DeviceIteminfo *>()> devices;
    std::function<bool(const DeviceIteminfo *)> isOnline;
    // Device kind of the device record (0, 3 and 6 are recorders).
    std::function<int(const DeviceIteminfo *)> deviceKind;
    std::function<bool(const DeviceIteminfo *)> supportsDisarming;
    // Posts the device's arming query; its reply arrives through armingReply.
    std::function<void(DeviceIteminfo *)> queryArming;
    // Posts the device's arming set; `done` runs once with the device's
    // answer (false: refused or failed).
    std::function<void(DeviceIteminfo *, bool disarm, std::function<void(bool ok)> done)> setArming;
    // Asks a yes/no question (default: a confirmation box in a dialog frame).
    std::function<bool(QWidget *parent, const QString &text, const QString &title)> confirm;
    // Runs a dialog content in a dialog frame and returns its result.
    std::function<int(QWidget *parent, QWidget *content, const QString &title)> runDialog;
    // Device tree of the linkage tab (null: none); its configuration
    // updates refill the arming list.
    ydTreeModel *tree = nullptr;
    // The device list whose status changes refill the arming list (null: none).
    YdEquipmentModel *equipment = nullptr;
    YdScheduleModel *schedules = nullptr;
    ydChannelAlarm *channelAlarm = nullptr;
    // The speaker tab's objects; without all of the first four the tab shows
    // its speaker tree but no speaker pages. Without a relation model the
    // page keeps one of its own.
    IPSpeakerManager *speakerManager = nullptr;
    ydSpeakerRelation *speakerRelation = nullptr;
    ydSpeakerAlarmConfig *speakerAlarms = nullptr;
    textToAudioFileManager *textToSpeech = nullptr;
    YdIpcRelationModel *ipcRelation = nullptr;
};

class AlarmConfigPage : public QFrame {
    Q_OBJECT
public:
    struct KindEntry {
        int kind;
        QString text;
    };

    AlarmConfigPage(QWidget *parent, const AlarmConfigHooks &hooks,
                    const AlarmConfigOptions &options = AlarmConfigOptions());
    ~AlarmConfigPage() override;

    // The offered alarm kinds for a build's options, in selector order.
    static QVector<KindEntry> offeredKinds(const AlarmConfigOptions &options);
    // Whether the linkage table offers the AI group column for a kind.
    static bool isAiGroupKind(int kind, bool themeSilver);

    // The kind the selector shows (0 when its text names none).
    int currentAlarmKind() const;
    // Column rules for the kind just loaded.
    void updateLinkColumns(int kind, bool channelRows);

    QTabWidget *tabs() const { return m_tabs; }
    YdXPComboBox *kindSelector() const { return m_kindCombo; }
    QLineEdit *kindSearch() const { return m_kindSearch; }
    QListWidget *kindList() const { return m_kindView; }
    QTableView *linkTable() const { return m_linkTable; }
    // The line over the linkage table that names the alarm bar's pop-up
    // switch the Pop-up column depends on.
    QLabel *popupNote() const { return m_popupNote; }
    ydAlarmLinkModel *linkModel() const { return m_linkModel; }
    ydBaseLineEdit *linkSearch() const { return m_linkSearch; }
    ydDevTreeView *deviceTree() const { return m_devTree; }
    QTableView *scheduleTable() const { return m_schTable; }
    YdEquipmentHeadView *scheduleHeader() const { return m_schHeader; }
    QTableView *armingTable() const { return m_armTable; }
    ydArmingModel *armingModel() const { return m_armModel; }
    ydBaseLineEdit *armingSearch() const { return m_armSearch; }
    int replyCount() const { return m_replyCount; }
    // The speaker tab (null without the speaker feature).
    ydDevTreeView *speakerTree() const { return m_speakerTree; }
    ydBaseLineEdit *speakerTreeSearch() const { return m_speakerTreeSearch; }
    QStackedWidget *speakerPages() const { return m_speakerPages; }
    ydAlarmSpkTableView *speakerList() const { return m_speakerList; }
    ydAlarmSpkAudioConfig *speakerAudio() const { return m_speakerAudio; }
    QPushButton *speakerListButton() const { return m_btnIpcConfig; }
    QPushButton *speakerAudioButton() const { return m_btnAudioConfig; }
    QPushButton *speakerRefreshButton() const { return m_btnSpkRefresh; }
    QPushButton *speakerSaveButton() const { return m_btnSaveSpk; }
    // The speaker the speaker pages show (null: none).
    DeviceIteminfo *shownSpeaker() const;

    // Arming: a device's arming state arrived (the device's query reply).
    // `ok` false: the device did not tell its state.
    void armingReply(DeviceIteminfo *device, bool ok = true);

private slots:
    void SearchFilter();
    void OperateRsp(int nRow, int nCol);
    void delSelectInfo();
    void AddScheduleInfo();
    void setAIGroup(quint64 devID);
    void onArmSearchFilter();
    void onAllArmClicked();
    void onAllDisarmClicked();
    void updataDevLogin(quint64 = 0);
    void refreshArmInfo();
    void switchPage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildLinkageTab(QWidget *tab);
    void buildScheduleTab(QWidget *tab);
    void buildArmingTab(QWidget *tab);
    void buildSpeakerTab(QWidget *tab);
    void connectSpeakerTab();
    void showSpeaker(DeviceIteminfo *speaker);
    void dropSpeakerIf(quint64 id, bool removed);
    void fillArming(const QList<DeviceIteminfo *> &devices);
    QList<DeviceIteminfo *> armingDevices(bool recordersOnly, const QString &search) const;
    void openSwitches();
    void setAllArming(bool disarm);
    void setOneArming(DeviceIteminfo *device, bool disarm);
    bool confirm(const QString &text, const QString &title);
    int runDialog(QWidget *content, const QString &title);
    void showToast(const QString &text, bool success);

    AlarmConfigHooks m_hooks;
    AlarmConfigOptions m_options;
    QTabWidget *m_tabs = nullptr;

    // linkage
    QVector<KindEntry> m_kinds;
    QMap<QString, int> m_kindMap;
    YdXPComboBox *m_kindCombo = nullptr;
    QLineEdit *m_kindSearch = nullptr;
    QListWidget *m_kindView = nullptr;
    ydBaseLineEdit *m_devTreeSearch = nullptr;
    ydDevTreeView *m_devTree = nullptr;
    ydTreeModelProxy *m_treeProxy = nullptr;
    ydBaseLineEdit *m_linkSearch = nullptr;
    QTableView *m_linkTable = nullptr;
    QLabel *m_popupNote = nullptr;
    ydAlarmLinkModel *m_linkModel = nullptr;
    YdAlarmLinkDelegate *m_linkDelegate = nullptr;
    YdAlarmHeadView *m_linkHeader = nullptr;
    QPushButton *m_btnAllOn = nullptr;
    QPushButton *m_btnAllOff = nullptr;
    QPushButton *m_btnReset = nullptr;
    QPushButton *m_btnSave = nullptr;

    // schedules
    YdScheduleModel *m_schModel = nullptr;
    YdScheduleDelegate *m_schDelegate = nullptr;
    YdEquipmentHeadView *m_schHeader = nullptr;
    QTableView *m_schTable = nullptr;
    QPushButton *m_btnAdd = nullptr;
    QPushButton *m_btnDelete = nullptr;
    bool m_hoverReset = false;

    // arming
    ydBaseLineEdit *m_armSearch = nullptr;
    QTableView *m_armTable = nullptr;
    ydArmingModel *m_armModel = nullptr;
    ydArmingDelegate *m_armDelegate = nullptr;
    QPushButton *m_btnDisarmAll = nullptr;
    QPushButton *m_btnArmAll = nullptr;
    QPushButton *m_btnRefresh = nullptr;
    int m_replyCount = 0;
    bool m_refreshing = false;

    // speakers
    ydBaseLineEdit *m_speakerTreeSearch = nullptr;
    ydDevTreeView *m_speakerTree = nullptr;
    ydTreeModelProxy *m_speakerProxy = nullptr;
    QPushButton *m_btnIpcConfig = nullptr;
    QPushButton *m_btnAudioConfig = nullptr;
    QStackedWidget *m_speakerPages = nullptr;
    ydAlarmSpkTableView *m_speakerList = nullptr;
    ydAlarmSpkAudioConfig *m_speakerAudio = nullptr;
    QPushButton *m_btnSpkRefresh = nullptr;
    QPushButton *m_btnSaveSpk = nullptr;
    QPointer<DeviceIteminfo> m_shownSpeaker;
    QList<DeviceIteminfo *> m_awaiting;
    // The devices that did not tell their state to the running refresh.
    QList<DeviceIteminfo *> m_refreshFailures;
    // The running refresh's connections to each listed device's answers.
    QHash<DeviceIteminfo *, QPair<QMetaObject::Connection, QMetaObject::Connection>> m_armAnswers;
};
