#pragma once
// The face and object search tab of the AI search page: the operator ticks
// channels of AI-capable recorders in the tab's own view of the shared tree,
// gets one button per recorder, and searches the faces (face kind) or the
// people and vehicles (human-vehicle kind) those recorders snapped. One class
// serves both kinds.
//
// This file holds the frame: the form, the device buttons and the current
// device, the request and reply exchange with the recorders (every reply is
// routed by its "MsgId"), the result and compare pagers, the face-group
// pop-ups and the recording marks of the date edits. The searches, the grid,
// the compare pictures and the list actions come in as features
// (YdFaceIDFeatures) and work on the members the frame keeps.

#include <QDate>
#include <QDateTime>
#include <QFrame>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <map>

class AlarmGrpWidget;
class DeviceIteminfo;
class QAction;
class QCheckBox;
class QEvent;
class QFrame;
class QHBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QVBoxLayout;
class YdAttributesWidget;
class YdClientSvgPushBtn;
class YdDateTimeEdit;
class YdFaceDevBtn;
class YdFacePicWidget;
class YdFacePlaybackWidget;
class YdXPComboBox;
class YdFaceID;
class ydBaseLineEdit;
class ydTreeModel;
class ydTreeModelProxy;

// Order of compare-picture keys ("L:7", "G:12"): keys that start with the
// same character by the number from the third character on, others by their
// first character ("G:" before "L:").
bool faceSearchKeyLess(const QString &a, const QString &b);
struct FaceSearchKeyLess {
    bool operator()(const QString &a, const QString &b) const { return faceSearchKeyLess(a, b); }
};

// One device button of the tab: its device and the result page (from 0) that
// showed when the operator last switched away from it.
struct FaceDevTab {
    QPointer<DeviceIteminfo> dev;
    int page = 0;
};

// What the tab's features give the frame. An unset entry leaves the frame
// without that feature (a reply without handler is dropped, no page is
// fetched); the grid and the compare strip have plain defaults.
struct YdFaceIDFeatures {
    // Handlers of the routing table's replies: the reply's "data" and its
    // "MsgId"; the sender of the hub signal names the device.
    using ReplyHandler = std::function<void(YdFaceID *tab, const QJsonObject &data, const QString &msgId)>;
    QHash<QString, ReplyHandler> replies;

    // The result grid and the compare strip of a tab.
    std::function<QWidget *(YdFaceID *tab, QWidget *parent)> makeResultGrid;
    std::function<void(QWidget *grid)> clearResultGrid;
    std::function<int(QWidget *grid)> resultGridCount;
    std::function<QWidget *(YdFaceID *tab, QWidget *parent)> makeCompareStrip;
    // Replaces the strip's pictures by these records (with their keys).
    std::function<void(QWidget *strip, const QList<QJsonObject> &records, const QStringList &keys)> showComparePictures;
    // Number of pictures in the strip and the records of the checked ones.
    std::function<void(QWidget *strip, int &total, QList<QJsonObject> &checked)> comparePictureChecks;

    // The number of results the device's search state holds for paging.
    std::function<int(YdFaceID *tab, DeviceIteminfo *dev)> pagedResultCount;
    // Fetches the page of the kind on show from `offset`; true when a
    // request went out.
    std::function<bool(YdFaceID *tab, DeviceIteminfo *dev, int offset)> requestPage;
    // Sends compare pictures (key, record, in key order) to these devices.
    std::function<void(YdFaceID *tab, const QList<QPair<QString, QJsonObject>> &pictures,
                       const QList<DeviceIteminfo *> &devices, bool showBusy, const QString &msgId)>
        addCompareFaces;
    // What follows a choice of groups in a pop-up (the ids are stored by
    // then): the member lookup of the compare groups.
    std::function<void(YdFaceID *tab, DeviceIteminfo *dev, const QList<qint64> &ids)> compareGroupsChosen;
    // A reply the hub reported failed, by its message id and device.
    std::function<void(YdFaceID *tab, const QString &msgId, DeviceIteminfo *dev)> replyFailed;
    // The compare set was emptied: what was on its way for it is forgotten.
    std::function<void(YdFaceID *tab)> compareSetCleared;

    static YdFaceIDFeatures &get();
};

class YdFaceID : public QFrame {
    Q_OBJECT
public:
    // Request index and time-out of the tab's AI requests; the calendar's.
    static constexpr int kRequestIndex = 100;
    static constexpr int kRequestTimeout = 60;
    static constexpr int kMonthIndexFace = 250;
    static constexpr int kMonthIndexHumanVehicle = 251;
    static constexpr int kMonthTimeout = 20;
    static constexpr int kPageSize = 28;
    static constexpr int kComparePageSize = 12;
    static constexpr int kBusySeconds = 35;
    // Devices reached only through the SDK connection have no web road.
    static constexpr int kAccessSdkOnly = 2;
    // The row of device buttons ends with these fixed items.
    static constexpr int kFixedRowItems = 5;
    // The face-group lists of the application hub.
    static constexpr int kGroupIndex = 123;

    struct Form;

    YdFaceID(bool bFaceID, DeviceIteminfo *dev, QWidget *parent = nullptr);
    ~YdFaceID() override;

    const Form &form() const { return *ui; }
    bool isFaceKind() const { return m_bFaceID; }
    DeviceIteminfo *currentDevice() const;
    // The device buttons in row order.
    QList<YdFaceDevBtn *> devButtons() const;
    const FaceDevTab *devTab(YdFaceDevBtn *button) const { return m_devBtnMap.value(button); }
    YdFaceDevBtn *buttonOf(const DeviceIteminfo *dev) const;
    QList<DeviceIteminfo *> devices() const;
    // True while the buttons are rebuilt from the tree's ticks: the map then
    // lacks the kept devices for a moment.
    bool rebuildingDevBtns() const { return m_rebuildingDevBtns; }

    // ---- request and reply exchange ----
    // The message ids the tab handles, exactly as the devices echo them.
    static const QStringList &routedMsgIds();
    // Sends one AI request to a device: over its web client with index 100
    // (60 s), or through its hub for devices of the SDK connection only.
    // False when nothing left.
    bool sendRequest(DeviceIteminfo *dev, const QString &path, const QJsonObject &request);
    // Connects (true) or disconnects the replies of the tab's devices.
    void setActive(bool active);
    // Replies this tab still awaits from `dev` for `msgId`.
    int awaitedReplies(DeviceIteminfo *dev, const QString &msgId) const;
    // Requests a feature queued on the device itself: their replies are
    // awaited like those sendRequest sent.
    void expectReplies(DeviceIteminfo *dev, const QString &msgId, int count);
    // Takes the tab's requests for `msgId` still queued on the device off
    // its queue, and with them their waits: no answer comes for them. The
    // one in flight stays awaited, as its answer still comes.
    void dropQueuedRequests(DeviceIteminfo *dev, const QString &msgId);
    // The device whose hub delivered the reply being handled (null outside).
    DeviceIteminfo *replyDevice() const;
    int &faceRequestCount() { return m_faceReqCount; }
    int &objectRequestCount() { return m_hvReqCount; }

    // ---- the frame's operations ----
    void showComparePage();
    void clearComparePics();
    void showGroupPopup(bool forResults);
    void updateResultPager();
    void updateComparePager();
    void showResultPager(bool visible);
    void clearRecordDetails();
    void requestMonthRecords(QDate date, int mode, DeviceIteminfo *dev);
    void rebuildDevBtns(const QList<DeviceIteminfo *> &devices);

    // ---- the state the features share ----
    using ComparePicMap = std::map<QString, std::map<DeviceIteminfo *, QJsonObject>, FaceSearchKeyLess>;
    ComparePicMap &comparePicMap() { return m_comparePicMap; }
    QStringList &comparePicKeys() { return m_comparePicKeys; }
    // Adds a device's record of a compare picture under its key (a new key
    // joins the added order).
    void putComparePicture(const QString &key, DeviceIteminfo *dev, const QJsonObject &record);
    DeviceIteminfo *compareSourceDevice() const;
    // The last number used in an "L:" key.
    qint64 &comparePicSeq() { return m_comparePicSeq; }
    void setCompareCurrentPage(int page) { m_compareCurPage = page; }
    void setCompareSourceDevice(DeviceIteminfo *dev);
    QList<QVariant> &checkedPicIds() { return m_checkedPicIds; }
    QMap<DeviceIteminfo *, QList<qint64>> &filterGroups() { return m_filterGrpMap; }
    QMap<DeviceIteminfo *, QList<qint64>> &compareGroups() { return m_comparePicGrpMap; }
    int totalPages() const { return m_totalPages; }
    int currentPage() const { return m_curPage; }
    int compareTotalPages() const { return m_compareTotalPages; }
    int compareCurrentPage() const { return m_compareCurPage; }
    bool dateOnly() const { return m_bDateOnly; }
    bool persianCalendar() const { return m_bPersianCalendar; }
    YdAttributesWidget *attributesWidget() const { return m_pAttributesWidget; }
    AlarmGrpWidget *comparePicGroupWidget() const { return m_pComparePicGrpWidget; }
    AlarmGrpWidget *filterGroupWidget() const { return m_pFilterGrpWidget; }
    ydTreeModelProxy *treeProxy() const { return m_pTreeProxy; }
    // The month requests whose replies are still awaited.
    int pendingMonthRequests() const { return m_monthRequests.size(); }

signals:
    void removeDevBtn(QWidget *sender);
    // The buttons were rebuilt: devices without a button are gone.
    void devBtnsRebuilt();

public slots:
    // Exchange.
    void On_FaceID_Req_Slot(QJsonObject obj);
    void On_Req_Failed_Slot(int index);
    // Device buttons.
    void createFaceDevBtnRsp(bool bFaceID);
    void onSwitchDevBtn(YdFaceDevBtn *sender);
    void closeTabRespond(YdFaceDevBtn *faceDevBtn, int curCheckDevCount, bool bupdataTree = true);
    void delDevByIDSlot(quint64 id);
    // Calendar.
    void onCalenderDateChange(QDate date);
    void recvFaceMonthSearch(int index, QJsonObject obj, int res, qlonglong param);
    // Frame.
    void setSelAllChkBoxStatus(int state);
    void updateAlarmGrpRes(qulonglong devid, bool bAlarm);
    void updatePageCountRsp(int total);
    void OnPageBtnClick();
    void OnSortComboBoxChanged(int index);
    void SearchFilter();
    void OnAttributesClick();
    void onFaceGroupBtnClick(bool forResults);
    void onFaceGroupChosen(bool forResults);

private slots:
    // The grid drew a page; a result was checked; the strip drew its pictures.
    void onGridPicturesShown();
    void onGridSelection();
    void onStripPicturesShown();
    // A failed reply with its message id: no longer awaited.
    void onReplyFailed(int index, const QString &msgId, DeviceIteminfo *dev);
    // A reply that comes while the tab is not on screen: no longer awaited,
    // and kept for the tab to handle when it is back on screen.
    void onHiddenReply(QJsonObject obj);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A key that no child took stops here.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupUi();
    void initWidgets();
    void initConnections();
    void initTabKind();
    void initViews();
    void connectDevice(DeviceIteminfo *dev);
    void disconnectDevice(DeviceIteminfo *dev);
    // Drops every wait of a device the tab no longer listens to.
    void forgetWaits(DeviceIteminfo *dev);
    void onDevButtonClicked(YdFaceDevBtn *button);
    void enableDeviceActions();
    void clearDetailsOfCurrent();
    void compareChecks(int &total, QList<QJsonObject> &checked) const;
    // Fetches result page `m_curPage` of the current device; true when a
    // request went out (the busy indicator then shows).
    bool requestCurrentPage();
    bool videoPlaying() const;
    // Gives up the month records still out (the tab goes away).
    void releaseMonthRequests();
    // Stops hearing `dev`'s month replies (see the calendar file).
    void leaveMonthDevice(DeviceIteminfo *dev);

    // One month request: the month asked and whether it is the shown month
    // (1) or the one before it of a Persian calendar (2).
    struct MonthRequest {
        QDate date;
        int mode = 1;
        qint64 sentMs = 0;
    };

    Form *ui = nullptr;
    ydTreeModelProxy *m_pTreeProxy = nullptr;
    ydTreeModel *m_pTreeModel = nullptr;
    QPointer<DeviceIteminfo> m_pCurDev;
    QMap<YdFaceDevBtn *, FaceDevTab *> m_devBtnMap;
    bool m_rebuildingDevBtns = false;
    QVariant m_curPicId = -1;
    int m_totalPages = 1;
    int m_curPage = 1;
    // The sort order the result pages were last asked in.
    int m_sortIndex = 0;
    int m_compareTotalPages = 1;
    int m_compareCurPage = 1;
    bool m_bFaceID = true;
    YdAttributesWidget *m_pAttributesWidget = nullptr;
    QAction *m_pFilterAction = nullptr;
    QDateTime m_picStartTime, m_picEndTime;
    ComparePicMap m_comparePicMap;
    QStringList m_comparePicKeys;
    QStringList m_addingPics;
    qint64 m_comparePicSeq = 0;
    QPointer<DeviceIteminfo> m_pCompareSrcDev;
    AlarmGrpWidget *m_pComparePicGrpWidget = nullptr;
    AlarmGrpWidget *m_pFilterGrpWidget = nullptr;
    QMap<DeviceIteminfo *, QList<qint64>> m_comparePicGrpMap;
    QMap<DeviceIteminfo *, QList<qint64>> m_filterGrpMap;
    bool m_bDateOnly = false;
    bool m_bPersianCalendar = false;
    bool m_bStartCalendar = true;
    QJsonObject m_curPicJson;
    int m_hvReqCount = 0;
    int m_faceReqCount = 0;
    QList<QVariant> m_checkedPicIds;
    // The caller records of the month requests this tab sent (other pages
    // listen to the same device signal with the same index).
    QMap<quintptr, MonthRequest> m_monthRequests;
    // Replies awaited per device and message id (see On_FaceID_Req_Slot),
    // one entry per request: when it was sent, or -1 for one queued on the
    // device (it waits there for its turn).
    QHash<QPair<DeviceIteminfo *, QString>, QList<qint64>> m_awaited;
    // The waits the tab had when it was last turned hidden. While it is
    // hidden their answers (and failures) end them and are kept, in the order
    // they came, to be handled when the tab is back on screen; an answer
    // still to come then is the tab's own, until the tab asks that device
    // the same once more (the new request supersedes the one left out).
    QHash<QPair<DeviceIteminfo *, QString>, QList<qint64>> m_leftWaits;
    struct HeldReply {
        QPointer<DeviceIteminfo> dev;
        QString msgId;
        QJsonObject data; // the reply's "data"
        bool failed = false;
        int index = 0;    // of a failure
    };
    QList<HeldReply> m_heldReplies;
    // The page requests still counted when the tab was turned hidden.
    int m_heldFaceReqCount = 0;
    int m_heldHvReqCount = 0;
    bool m_active = true;
    // Hands a reply's "data" to its handler, as the reply of `dev`.
    void dispatchReply(DeviceIteminfo *dev, const QJsonObject &data, const QString &msgId);
    // Handles what came while the tab was hidden.
    void handleHeldReplies();
    // Drops the waits of `key` for requests the web client gave up on.
    void dropExpiredWaits(const QPair<DeviceIteminfo *, QString> &key);
    // Takes one wait of the reply's device and message id; false when the
    // reply was not awaited. `left` tells whether it was one left out when
    // the tab was hidden.
    bool takeWait(DeviceIteminfo *dev, const QString &msgId, bool *left = nullptr);
    QPointer<DeviceIteminfo> m_replyDev;
};

// The widgets of the tab, by their form names.
struct YdFaceID::Form {
    QHBoxLayout *horizontalLayout_10 = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    ydBaseLineEdit *m_FilterEdit = nullptr;
    QTreeView *m_pGrpTree = nullptr;
    QGridLayout *timeGrid = nullptr;
    QLabel *m_pLabStartTime = nullptr;
    YdDateTimeEdit *m_pDateStart = nullptr;
    YdXPComboBox *comboBox_FaceType = nullptr;
    QLabel *m_pLabEndTime = nullptr;
    YdDateTimeEdit *m_pDateEnd = nullptr;
    QPushButton *m_pBtnAttributes = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QWidget *m_pPageFace = nullptr;
    QWidget *m_pPageHuman = nullptr;
    QFrame *m_pFrameComparePic = nullptr;
    QCheckBox *m_pChkAll = nullptr;
    QToolButton *m_pBtnAdd = nullptr;
    QToolButton *m_pBtnDel = nullptr;
    QToolButton *m_btnpicgrps = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *m_pComparePic = nullptr;
    YdClientSvgPushBtn *m_pBtnFirst_3 = nullptr, *m_pBtnPrev_3 = nullptr, *m_pBtnNext_3 = nullptr,
                       *m_pBtnLast_3 = nullptr;
    ydBaseLineEdit *m_pLinePage_2 = nullptr;
    QLabel *m_pLabPage_3 = nullptr;
    QLabel *m_pLabSimilarity = nullptr;
    QSlider *m_pSliderSimilarity = nullptr;
    ydBaseLineEdit *m_pEditSimilarity = nullptr;
    QPushButton *m_pBtnSearch = nullptr;
    QRadioButton *radioExiting = nullptr, *radioEntrance = nullptr, *radioIntrusion = nullptr, *radioLCD = nullptr,
                 *radioPID = nullptr, *radioPD = nullptr;
    QCheckBox *m_pChkHuman = nullptr, *m_pChkVehicle = nullptr, *m_pChkNoVehicle = nullptr;
    QPushButton *m_pBtnSearchHV = nullptr;
    QFrame *m_pDevBtnFrame = nullptr;
    QHBoxLayout *m_pDevBtnHBox = nullptr;
    QLabel *label = nullptr;
    YdXPComboBox *m_pSortComboBox = nullptr;
    QToolButton *m_pBtnRecordBackup = nullptr;
    QToolButton *m_pBtnBackup = nullptr;
    QScrollArea *scrollArea_Search = nullptr;
    QWidget *m_pSearchPic = nullptr;
    QFrame *m_pPageBtnFrame = nullptr;
    QPushButton *m_pBtnMCompare = nullptr;
    QPushButton *m_btnfiltergrp = nullptr;
    QCheckBox *m_pChkAllEx = nullptr;
    YdClientSvgPushBtn *m_pBtnFirst = nullptr, *m_pBtnPrev = nullptr, *m_pBtnNext = nullptr, *m_pBtnLast = nullptr;
    ydBaseLineEdit *m_pEditPage = nullptr;
    QLabel *m_pLabPage = nullptr;
    QStackedWidget *m_pInfoStacked = nullptr;
    YdFacePlaybackWidget *m_pVideo = nullptr;
    QWidget *m_pFaceInfo = nullptr;
    QLabel *m_pLabFaceInfo = nullptr;
    QLabel *m_pLabDevNameEx = nullptr, *m_pLabChEx = nullptr, *m_pLabStartEx = nullptr, *m_pLabSimi = nullptr;
    ydBaseLineEdit *m_pEditDevNameEx = nullptr, *m_pEditChEx = nullptr, *m_pEditStartEx = nullptr,
                   *m_pEditSimi = nullptr;
    YdFacePicWidget *m_pFacePicWidget = nullptr;
    QWidget *m_pHumanInfo = nullptr;
    QLabel *m_pLabSnapInfo = nullptr;
    QLabel *m_pLabDevName = nullptr, *m_pLabCh = nullptr, *m_pLabStart = nullptr, *m_pLabID = nullptr,
           *m_pLabType = nullptr;
    ydBaseLineEdit *m_pEditDevName = nullptr, *m_pEditCh = nullptr, *m_pEditStart = nullptr, *m_pEditID = nullptr,
                   *m_pEditType = nullptr;
    YdFacePicWidget *m_pHVPicWidget = nullptr;
};
