#pragma once
// The repeat-visitor page: the operator marks one recorder's channels in the
// tree, picks a time range, an interval, a similarity and a threshold, and
// the page has the recorder find the faces it snapped, group the snapshots
// of one face, match the groups against its face library and lists, page by
// page, every visitor seen at least the threshold.
//
// The search is a chain of requests, each sent from the handler of the
// previous reply; only this page's own message ids are taken, so two pages
// on one recorder never act on each other's replies.

#include "repeatvisitorinfo.h"

#include <QFrame>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QDate>
#include <QMultiMap>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVariant>

#include "deviceiteminfo.h"
class AlarmGrpWidget;
class QCheckBox;
class QListWidgetItem;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeView;
class ydBaseLineEdit;
class YdClientSvgPushBtn;
class YdDateTimeEdit;
class YdFaceDevBtn;
class ydTreeModel;
class ydTreeModelProxy;
class YdRepeatVisitorsTableModel;
class YdRepeatPicGrid;
class YdXPComboBox;

// The device tree's check boxes of the repeat-visitor mark (role 374).
class YdRepeatVisitorsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

class YdRepeatVisitors : public QFrame {
    Q_OBJECT
public:
    explicit YdRepeatVisitors(QWidget *parent = nullptr);
    ~YdRepeatVisitors() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // ---- the search (also driven by the paging and sort controls) ----
    bool validateSearch();
    QList<RepeatVisitorInfo> buildVisitorPage();
    void showPageVisitors();
    void fetchNextPagePic();
    bool getPicByUUID(QJsonObject picFromUUId, QJsonObject data, const QJsonArray &uuids);

    // ---- the page ----
    void setControlsEnabled(bool enabled, bool paging);
    void resetResults();
    void setPagingVisible(bool visible);
    void computePageSize();
    void setPage(int page);
    void updatePageButtons();
    static void sortVisitors(int rule, QList<RepeatVisitorInfo> &list);

    // What the page shows and keeps, for its owners and tests.
    const QMap<QString, RepeatVisitorInfo> &visitors() const { return m_visitors; }
    const QList<RepeatVisitorInfo> &shownVisitors() const { return m_shownVisitors; }
    DeviceIteminfo *selectedDevice() const { return m_selDevice; }
    DeviceIteminfo *searchedDevice() const { return m_curDevice; }
    int pageSize() const { return m_pageSize; }
    QList<qint64> groupIds() const { return m_groupIds; }
    bool searching() const { return m_searching; }
    // The attribute filter's choice: arrays of option indexes under
    // "Gender", "fAttrAge", "MouthMask", "GlassesType" and "Expression".
    void setAttributeChoice(const QJsonObject &choice) { m_attributeChoice = choice; }

    // The widgets, by the names the form gives them.
    ydBaseLineEdit *m_FilterEdit = nullptr;
    QTreeView *m_pDeviceTree = nullptr;
    YdDateTimeEdit *m_pDateStart = nullptr;
    YdDateTimeEdit *m_pDateEnd = nullptr;
    ydBaseLineEdit *m_pLineInterval = nullptr;
    ydBaseLineEdit *m_pLineSimilarity = nullptr;
    QPushButton *m_pBtnAttributes = nullptr;
    QPushButton *m_pBtnGroup = nullptr;
    QPushButton *m_pBtnSearch = nullptr;
    YdFaceDevBtn *m_pDevname = nullptr;
    YdXPComboBox *m_pComboBox = nullptr;
    ydBaseLineEdit *m_pLineOccurrences = nullptr;
    QToolButton *m_BtnVideoBackUp = nullptr;
    QToolButton *m_pBtnBackup = nullptr;
    QStackedWidget *m_PicWidget = nullptr;
    YdRepeatPicGrid *m_pWidPic = nullptr;
    YdRepeatPicGrid *m_pDetail = nullptr;
    YdClientSvgPushBtn *m_pBtnExit = nullptr;
    QCheckBox *m_pCheckAll = nullptr;
    YdClientSvgPushBtn *m_pBtnFirst = nullptr;
    YdClientSvgPushBtn *m_pBtnPrev = nullptr;
    ydBaseLineEdit *m_pLinePage = nullptr;
    QLabel *m_pLabPage = nullptr;
    YdClientSvgPushBtn *m_pBtnNext = nullptr;
    YdClientSvgPushBtn *m_pBtnLast = nullptr;
    AlarmGrpWidget *m_pGroupWidget = nullptr;
    QWidget *m_pAttributesWidget = nullptr;

    // ---- a shown visitor's snapshots, backups and calendar marks ----
    bool requestSnapsByIds(const QJsonArray &uuids, const QString &msgId, bool withPictures);
    void showBackupVideoDialog(const QList<QJsonObject> &records);
    void requestVisitorBackground(const QVariant &uuid);
    void searchRepeatMonth(QDate date, int mode);
    // Request index of the month queries.
    static constexpr int kMonthIndex = 252;
    bool inDetail() const { return m_inDetail; }
    const QMultiMap<qint64, QJsonObject> &clickedSnaps() const { return m_clickedSnaps; }
    const QMultiMap<qint64, QJsonObject> &detailSnaps() const { return m_detailSnaps; }
    int pendingMonthQueries() const { return m_monthQueries.size(); }

signals:
    // The detail page's snapshots with their pictures, in time order.
    void detailShown(const QList<QJsonObject> &records);
    // A page of visitors is complete (pictures and library names in); the
    // picture grid shows them.
    void visitorsShown(const QList<RepeatVisitorInfo> &visitors);

public slots:
    void OnSearchClick();
    void RepeatVisitor_rspSlot(QJsonObject obj);
    void On_Req_Failed_Slot(int index);
    void delDevByIDSlot(quint64 id);
    void OnComboBoxChanged(int rule);
    void OnOccurrencesChanged(QString str);
    void OnPageBtnClick();
    void OnExitClick();
    void onDeviceChosen(DeviceIteminfo *device);
    // A visitor tile's playback button and double click.
    void onVisitorPlay(const QVariant &id);
    void onVisitorDoubleClick(const QVariant &id);
    bool OnPicClickRsp(const QVariant &id);
    void OnOpenInfoPageReq(const QVariant &id);
    void ShowPlayBackDialog(const QVariant &playUUId = QVariant());
    void onCalenderDateChange(QDate date);
    void recvRepeatMonthSearch(int index, QJsonObject obj, int res, qlonglong param);
    void SearchFilter();
    void onCheckAllClicked(bool checked);
    void OnBtnGroupClick();
    void OnAttributeRes();
    void updateGroup(quint64 devid);
    void getGroupId(QList<QListWidgetItem *> items);
    void onVideoBackupClicked();
    void onPictureBackupClicked();
    // A detail picture's check box changed (state 2: checked).
    void selPicObj(int state, QJsonObject record);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void sendRequest(const QString &path, const QJsonObject &envelope);
    // The busy indicator for one request chain of this page (see m_busyDepth).
    void showBusy(QWidget *anchor, int seconds);
    void endSearch();
    // Ends the search, telling why with the toast of `textNumber`.
    void endSearchWith(int textNumber);
    void sendSearchRequest();
    void sendFeaturesPage();
    void sendGroupingPass();
    void sendMatching();
    void sendSnapsByIndexPage();
    void assemblePage();
    QList<int> checkedChannels() const;
    bool isTunnel(DeviceIteminfo *device) const;
    void refillQueues(const QList<RepeatVisitorInfo> &page);
    void gotoPage(int target);

    void parseSearchReply(const QJsonObject &d);
    void parseRepeatObj_GetSnapedFeaturesId(const QJsonObject &d);
    void parseRepeatObj_FilterSnapedFaces(const QJsonObject &d);
    void parseDetailReply(const QJsonObject &d);
    void parseRepeatObj_MatchAddedFaces(const QJsonObject &d);
    void parseAddedFaceIds(const QJsonObject &d, bool tunnel);
    void parseGroupSearchReply(const QJsonObject &d);
    void parseSnapsByIndex(const QJsonObject &d);
    void parseGroupDetails(const QJsonObject &d);
    void parsePictureReply(const QJsonObject &d);
    void parseAddedFaces(const QJsonObject &d);
    void parseClickedSnaps(const QJsonObject &d);
    void parseDetailSnaps(const QJsonObject &d);
    void parseBackground(const QJsonObject &d);
    void askDetailPage();
    QList<QJsonObject> checkedDetailRecords() const;

    // Search state.
    QPointer<DeviceIteminfo> m_curDevice;
    QPointer<DeviceIteminfo> m_selDevice;
    QList<qint64> m_groupIds;
    bool m_groupFilterOn = false;
    QJsonArray m_faceIds;
    int m_startIndex = 0;
    int m_remainCount = 0;
    QList<QVariant> m_pendingUuids;
    QList<quint32> m_pendingFtIds;
    QMap<qint64, QJsonArray> m_matchedGroups;
    QMap<QString, RepeatVisitorInfo> m_visitors;
    QList<QVariant> m_picQueue;
    int m_pendingReplies = 0;
    bool m_searching = false;
    // Waits of the busy indicator this page is inside. The indicator is
    // modal and the chain's replies run in its loop, so a wait opened there
    // would nest in the first and outlast the chain's single closing.
    int m_busyDepth = 0;
    // Replies still awaited, by "MsgId": every page on a recorder hears all
    // of its replies, and takes only as many as it asked for.
    QHash<QString, int> m_expected;
    QList<RepeatVisitorInfo> m_shownVisitors;
    // The attribute filter's five index arrays by request key (empty: none).
    QJsonObject m_attributeChoice;

    // Page state.
    bool m_inDetail = false;
    QJsonArray m_detailUuids;
    int m_savedPageCount = 1;
    int m_savedPage = 1;
    int m_pageSize = 28;
    int m_minOccurrences = 1;
    bool m_picBusy = false;
    QList<QVariant> m_checkedUuids;
    ydTreeModel *m_pTreeModel = nullptr;
    ydTreeModelProxy *m_pTreeProxy = nullptr;
    YdRepeatVisitorsDelegate *m_pTreeDelegate = nullptr;
    YdRepeatVisitorsTableModel *m_pTableModel = nullptr;
    bool m_checkAllRunning = false;
    // The detail grid's checked pictures (UUIds) on the shown page.
    QList<QVariant> m_detailChecked;
    bool m_twoMonthMarks = false;
    bool m_startCalendarAsked = true;

    // The clicked visitor's snapshots and the shown detail page's, by start.
    QMultiMap<qint64, QJsonObject> m_clickedSnaps;
    QMultiMap<qint64, QJsonObject> m_detailSnaps;
    // The month queries this page sent, by the parameter that comes back
    // with the reply: every page of a device hears every month reply, and
    // acts on (and forgets) only its own.
    struct MonthQuery {
        QDate date;
        int mode = 1;
        bool startCalendar = true;
        qint64 stamp = 0; // the number its record carries
    };
    QHash<qlonglong, MonthQuery> m_monthQueries;
    QPointer<DeviceIteminfo> m_monthDevice;
    static qint64 &monthStamps();
    void leaveMonthDevice(bool closing);
};
