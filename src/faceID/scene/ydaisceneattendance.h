#pragma once
// The live attendance board of one recorder: a clock, the device choice
// with its login status, the video of the chosen channels, today's totals
// (persons of the attendance groups, present, absent), one tally per group
// and one card per person recognised today, newest first, each in pages.
//
// A load cycle reads the day from the recorder: its face groups, the face
// ids of each chosen group one after the other, today's snapped faces in
// pages of 50, the recognised persons' details in batches of 50, then one
// rebuild of totals, tallies and cards. Only one cycle runs: a refresh
// drops the older cycle's requests and late replies. Afterwards the
// recorder's pushed recognitions move known persons' cards to the front and
// bring new persons in with one details request every 5 s. The board lives
// as a main-window tab and as a scene of the AI scene page; its channel and
// group choice is kept per device in the attendance scene table (type 1).
// GUI thread only.

#include "ydaiscenecardinfo.h"
#include "ydaiscenewidgetshow.h"
#include "ydwindowpage.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTime>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class DeviceIteminfo;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class YdClientSvgPushBtn;
class ydAISceneScreen;
class ydAIsceneAttendancedata;
class ydAlarmOutWidget;
class ydBaseLineEdit;
class ydChannelData;
class ydDiskWorkThreadWrap;
class ydSelectDeviceLabel;

// One snap of a person: when it started and ended (device time base) and
// where.
struct AttendanceSnapEntry {
    QTime startTime;
    QTime endTime;
    QDateTime start;
    QDateTime end;
    int kind = 0;
    QVariant snapId;
    int channel = 0;
};

// One person seen today: the snaps by date, the most recently filed first
// within a date.
struct AttendancePersonRecord {
    qint64 faceId = -1;
    QMap<QDate, QList<AttendanceSnapEntry>> snaps;
    void file(const AttendanceSnapEntry &e) { snaps[e.start.date()].prepend(e); }
    // The start times of the earliest and of the latest snap, whatever
    // order the recorder listed or pushed them in; invalid without snaps.
    QTime firstSeen() const;
    QTime lastSeen() const;
};

// One tally: the group's name and counts.
struct AttendanceGroupTotal {
    qint64 groupId = 0;
    QString name;
    int total = 0;
    int present = 0;
    int absent = 0;
    int colourIndex = -1;
};

// One card: the person it belongs to and what it shows.
struct AttendanceCard {
    qint64 faceId = -1;
    qint64 groupId = 0;
    ydAISceneCardInfo info; // name, group name, first and last time, picture
};

class ydAISceneAttendance : public QWidget, public YdWindowPage {
    Q_OBJECT
public:
    // Request index of the board's requests on the device's HTTP client,
    // and of the face-group configuration on the program's hub.
    static constexpr int kRequestIndex = 102;
    static constexpr int kGroupConfigIndex = 99;
    static constexpr int kSceneType = 1;
    // Snaps per page and persons per details batch.
    static constexpr int kBatch = 50;
    static constexpr int kFetchMs = 5000;

    struct Form {
        QGridLayout *gridLayout_6 = nullptr;
        QHBoxLayout *horizontalLayout_2 = nullptr;
        QVBoxLayout *verticalLayout = nullptr;
        QHBoxLayout *horizontalLayout = nullptr;
        ydSelectDeviceLabel *m_pLabCustomName = nullptr;
        QLabel *m_pLabStatus = nullptr;
        QPushButton *m_pBtnRefresh = nullptr;
        QPushButton *m_pBtnSearch = nullptr;
        QPushButton *m_pBtnSetup = nullptr;
        QGridLayout *gridLayout = nullptr;
        QLabel *m_pLabTime = nullptr;
        QLabel *m_pLabDate = nullptr;
        QLabel *m_pLabWeek = nullptr;
        ydAIsceneAttendancedata *m_pWidAllGroupdata = nullptr;
        QWidget *widget = nullptr;
        QGridLayout *gridLayout_2 = nullptr;
        ydAISceneScreen *m_pWidPreview = nullptr;
        QHBoxLayout *horizontalLayout_3 = nullptr;
        QPushButton *m_pBtnRayout1 = nullptr;
        QPushButton *m_pBtnRayout4 = nullptr;
        QPushButton *m_pBtnSelectChn = nullptr;
        QWidget *widget_2 = nullptr;
        QVBoxLayout *verticalLayout_2 = nullptr;
        ydAISceneWidgetShow *m_pWidGroup = nullptr;
        QHBoxLayout *horizontalLayout_7 = nullptr;
        QHBoxLayout *horizontalLayout_8 = nullptr;
        YdClientSvgPushBtn *m_pBtnPrve_3 = nullptr;
        YdClientSvgPushBtn *m_pBtnNext_3 = nullptr;
        QPushButton *m_pBtnSelectGro = nullptr;
        QWidget *widget_3 = nullptr;
        QGridLayout *gridLayout_5 = nullptr;
        ydAISceneWidgetShow *m_pWidFaceShow = nullptr;
        QHBoxLayout *horizontalLayout_4 = nullptr;
        QHBoxLayout *horizontalLayout_5 = nullptr;
        YdClientSvgPushBtn *m_pBtnPrve_2 = nullptr;
        YdClientSvgPushBtn *m_pBtnNext_2 = nullptr;
        ydBaseLineEdit *m_pEditPage_2 = nullptr;
        QLabel *m_pLabPage_2 = nullptr;
    };

    // The step of the load cycle whose reply is awaited.
    enum class Step { Idle, Groups, FaceIds, Search, SnapPage, Persons };

    explicit ydAISceneAttendance(QWidget *parent = nullptr);
    ~ydAISceneAttendance() override;

    void setAiMarkVisible(bool visible);
    // The window shows the AI marks of the board's video only while its tab
    // is the current one.
    void setActive(bool active) override { setAiMarkVisible(active); }

    // The day change that reloads the board (the disk job's worker in the
    // program; connected at construction when it runs).
    void watchDayChange(ydDiskWorkThreadWrap *worker);
    // Today's date in the devices' time base; the local date by default.
    void setTodaySource(std::function<QDate()> today) { m_today = std::move(today); }
    // The time of day in the same time base; the local time by default.
    void setTimeOfDaySource(std::function<QTime()> now) { m_timeOfDay = std::move(now); }
    // Runs a picker dialog and returns its result; the default runs it
    // modally.
    using PickerRunner = std::function<int(ydAlarmOutWidget *content)>;
    void setPickerRunner(PickerRunner runner) { m_pickerRunner = std::move(runner); }

    const Form &form() const { return *m_form; }
    DeviceIteminfo *currentDevice() const { return m_device; }
    Step awaitedStep() const { return m_step; }
    // The MsgId this board's current cycle gives the requests of `base`.
    QString msgIdOf(const char *base) const;
    QDate cycleDay() const { return m_day; }
    QList<int> selectedGroups() const { return m_selectedGroups; }
    QList<ydChannelData *> selectedChannels() const;
    QJsonArray allFaceIds() const { return m_allFaceIds; }
    const QList<AttendanceGroupTotal *> &tallies() const { return m_tallyList; }
    const QList<AttendanceCard *> &cards() const { return m_cards; }
    const QMap<qint64, AttendancePersonRecord *> &persons() const { return m_persons; }
    QList<qint64> pendingFaceIds() const { return m_pendingFaceIds; }
    bool fetchTimerActive() const;
    int recordsPerPage() const { return m_recordsPerPage; }
    int groupsPerPage() const { return m_groupsPerPage; }
    int recordPageCount() const { return m_recordPageCount; }
    int groupPageIndex() const { return m_groupPageIndex; }
    bool fourCells() const { return m_fourCells; }
    QTime onDutyTime() const { return m_OnDutyTime; }
    QTime offDutyTime() const { return m_OffDutyTime; }
    // Totals on show: all persons, present, absent.
    int totalPersons() const { return m_shownTotals[0]; }
    int presentPersons() const { return m_shownTotals[1]; }
    int absentPersons() const { return m_shownTotals[2]; }

    // Display name of a channel of the current device in the pickers.
    QString channelDisplayName(const ydChannelData *channel) const;
    // The pickers' actions, after a dialog ended with OK.
    void applyChannelPick(const QStringList &checkedNames);
    void applyGroupPick(const QStringList &checkedNames);
    // The group names the group picker offers, in group-id order.
    QStringList offeredGroupNames() const;
    void saveScene();
    void setCurCommuteTime();
    // Where on-duty and off-duty times come from (the attendance rules).
    static void setCommuteTimeSource(std::function<QPair<QTime, QTime>()> source);
    // Who else files every page of today's snaps (the attendance records).
    static void setSnapedFacesSink(std::function<void(const QJsonArray &)> sink);
    // Told whenever the board switches its device.

signals:
    void toSetupWidget(DeviceIteminfo *dev);
    void toSearchWidget(DeviceIteminfo *dev);

public slots:
    void windowBaseMoveRes();
    void curDeviceattendanceChange(QJsonObject obj);
    void curDeviceChange(DeviceIteminfo *dev);
    void OnAttendanceGroupPicAdd();
    void switchScreenLayout1();
    void switchScreenLayout4();
    void Attendance_rspSlot(QJsonObject obj);
    void onPrveClicked();
    void onNextClicked();
    void onDataPrveClicked();
    void onDataNextClicked();
    void onSearchClicked();
    void onSetupClicked();
    void onRefreshClicked();
    void setCurDeviceStatus();
    void updateGroup(qulonglong id);
    void showTime();
    void openChannelPicker();
    void openGroupPicker();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setupForm();
    void initStyle();
    void initConnections();
    void connectDevice();
    void disconnectDevice();
    // Listens to the logged-in current device and loads its day.
    void takeUpDevice();
    void clearBoard();
    void setTotals(int total, int present, int absent);
    void showCardPage(int page);
    // Whether the day of the cards has reached its off-duty time (or is
    // over): only then is a last sighting before it an early leave.
    bool offDutyPassed() const;
    void showTallyPage();
    void recountPages();
    void sortCards();
    void deleteCards();
    void deleteTallies();
    void deletePersons();
    void deleteDetails();
    void endCycle();
    void endCycleWithoutReply();
    void onRequestFailed(int index);
    void onReplyFailed(int index, const QString &msgId, DeviceIteminfo *device);
    void deviceGone();
    bool sendRequest(const QString &path, const QString &msgType, const QJsonObject &data);
    int runPicker(ydAlarmOutWidget *content, QPushButton *anchor, int titleText, QStringList *checked);

    void loadScene();
    void buildGroupTotals();
    void rebuildTallyList();
    void onFaceIdsReply(const QJsonObject &data);
    void searchTodaySnapedFaces();
    void onSnapedFacesSearchReply(const QJsonObject &data);
    void requestSnapedFacesPage();
    void onSnapedFacesPageReply(const QJsonObject &data);
    void collectSnapedFaces(const QJsonArray &snaps);
    void requestFacesByIdBatch();
    void onFacesByIdReply(const QJsonObject &data);
    void onNewFacesByIdReply(const QJsonObject &data);
    void requestNewFacesById();
    void rebuildBoard();
    static bool loggedIn(const DeviceIteminfo *dev);
    // A device is chosen and logged in; otherwise the operator is told which is missing.
    bool deviceReadyOrTold() const;

    bool m_fourCells = true;
    int m_recordPageCount = 0;
    int m_groupPageIndex = 0;
    int m_recordsPerPage = 6;
    int m_groupsPerPage = 4;
    int m_personBatchIndex = 0;
    int m_personsToAsk = 0;
    QTime m_OnDutyTime;
    QTime m_OffDutyTime;
    int m_snapsToFetch = 0;
    int m_nextSnapIndex = 0;
    QList<qint64> m_pendingFaceIds;
    qint64 m_currentGroupId = 0;
    QMap<qint64, QJsonArray> m_faceIdsPerGroup;
    QList<int> m_selectedGroups;
    QList<QPointer<ydChannelData>> m_selectedChannels;
    QJsonArray m_allFaceIds;
    // Face id -> the first selected group that lists it: the persons the
    // totals and the tallies count.
    QHash<qint64, qint64> m_members;
    QList<QJsonObject *> m_details;
    QJsonArray m_idsToAsk;
    QMap<qint64, AttendancePersonRecord *> m_persons;
    QMap<qint64, AttendanceGroupTotal *> m_groupTallies;
    QList<AttendanceGroupTotal *> m_tallyList;
    QList<AttendanceCard *> m_cards;
    QHash<qint64, AttendanceCard *> m_cardByFace;
    QPointer<DeviceIteminfo> m_device;
    QPointer<QObject> m_connectedHub;
    QTimer *m_clock = nullptr;
    QTimer *m_fetchTimer = nullptr;
    Form *m_form = nullptr;

    Step m_step = Step::Idle;
    // Two boards may show one recorder (the main window's tab and the AI
    // scene's board) and hear the same hub: every request names the board
    // and its load cycle in its MsgId, so that neither takes the other's
    // replies, nor a cycle those of the cycle before it.
    const quint32 m_boardTag;
    quint32 m_round = 0;
    // A failure was reported while another board's request may have been
    // the one out: checked again at the next reply this board hears.
    bool m_failureSuspected = false;
    // The current device's login went while it was on show: the board was
    // cleared and loads again when the login comes back.
    bool m_awaitingLogin = false;
    // ... and it was chosen while not logged in: its login takes it up as
    // a choice of a logged-in device does.
    bool m_chosenOffline = false;
    QDate m_day;
    // The day the cards were built for (a reload of the next day keeps
    // them on show until its rebuild), and what their early-leave marks
    // were made with.
    QDate m_cardsDay;
    bool m_earlyLeavesMarked = false;
    int m_shownTotals[3] = {0, 0, 0};
    std::function<QDate()> m_today;
    std::function<QTime()> m_timeOfDay;
    PickerRunner m_pickerRunner;
};
