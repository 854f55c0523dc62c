#pragma once
// The "Event" tab of the remote playback page: recordings listed one row
// per recording instead of on a time line. The operator checks up to four
// channels of one device, picks a date-time range and the record types, and
// gets a paged table (20 rows a page) of what the device found, or, in local
// mode, of what the client recorded itself. From a row a recording is
// played in a one-window playback, backed up or locked; the checked rows
// are backed up, locked, unlocked or (local files only) deleted together.
//
// The tab keeps the whole result list as values; the table model, the
// backup window and every request get copies, never pointers into a list
// that the next search clears. Device searches travel by number: an answer
// of a search that was cleared meets no request.

#include "playbackrecords.h"
#include "widget_playback.h"
#include "ydeventdownloadwidget.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <map>

class DeviceIteminfo;
class Dialog_Base;
class FileManagementWork;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class SSPushButton;
class Widget_Playback_SearchConfig;
class YdClientSvgPushBtn;
class YdDateTimeEdit;
class YdDockSideBar;
class YdEventPlayBackDelegate;
class YdEventPlayBackHeaderView;
class YdEventPlayBackModel;
class YdLocalRecordFileInfo;
class YdPlayBackModelDelege;
class YdTreeView;
class ydBaseLineEdit;
class ydChannelData;
class ydTreeModel;
class ydTreeModelProxy;
struct EventPlaybackRecord;

class Widget_Event_Playback : public QWidget, public PlaybackPageTab {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static constexpr int kMaxChannels = 4;
    static constexpr int kLockIndex = 244;
    // The HTTP time-out of a lock request (20 s; tests shorten it).
    static int &lockTimeoutSeconds();

    explicit Widget_Event_Playback(ydTreeModel *tree, QWidget *parent = nullptr);
    ~Widget_Event_Playback() override;
    // The channel tree's filter (null in device-login mode or without a tree).
    ydTreeModelProxy *treeProxy() const { return m_proxy; }

    // PlaybackPageTab
    void tabSearchTimeOut() override { searchTimeOut(); }
    void searchTimeOut();

    // ---- pure rules, for the tests ----
    // The search window of a played row: ten minutes either side, kept in the row's day.
    static void playSearchWindow(const QDateTime &begin, const QDateTime &end, QDateTime &from, QDateTime &to);
    // The letter of a local record type.
    static QString localTypeText(int type);
    // The clipping of a found recording to the search (false: dropped).
    struct SearchSpan {
        QDate firstDay, lastDay;
        QTime beginOfDay{0, 0, 0}, endOfDay{23, 59, 59};
    };
    static bool clipRecord(const SearchSpan &span, QDateTime &begin, QDateTime &end, quint32 &size);
    // The rows of local files among the device's channels, in the files' order.
    static QList<recordInfo> localRows(const QList<YdLocalRecordFileInfo *> &infos,
                                       const QList<ydChannelData *> &channels, quint64 deviceKey);

    // ---- parts and state, for the page and the tests ----
    YdEventPlayBackModel *model() const { return m_model; }
    QTableView *table() const { return m_pTableView; }
    YdTreeView *treeView() const { return m_treeView; }
    YdDateTimeEdit *startEdit() const { return m_pDateStart; }
    YdDateTimeEdit *endEdit() const { return m_pDateEnd; }
    QPushButton *searchButton() const { return m_pBtnSearch; }
    YdClientSvgPushBtn *modeButton() const { return m_PlayBackMode; }
    YdClientSvgPushBtn *backupButton() const { return m_pBtnBackup; }
    YdClientSvgPushBtn *lockButton() const { return m_pBtnLock; }
    YdClientSvgPushBtn *unlockButton() const { return m_pBtnUnlock; }
    YdClientSvgPushBtn *deleteButton() const { return m_pBtnDelete; }
    SSPushButton *pageButton(int i) const { return m_pageButtons[qBound(0, i, 3)]; }
    ydBaseLineEdit *pageEdit() const { return m_LineEdit; }
    QLabel *pageLabel() const { return m_label; }
    Widget_Playback_SearchConfig *options() const { return m_options; }
    FileManagementWork *fileWork() const { return m_fileWork; }
    const QList<recordInfo> &results() const { return m_results; }
    int currentPage() const { return m_page; }
    int pageCount() const { return m_pageCount; }
    bool remoteMode() const { return m_remote; }
    DeviceIteminfo *currentDevice() const;
    int pendingSearches() const { return int(m_pending.size()); }
    // The channel indexes the device refused in the current search.
    QList<int> refusedChannels() const { return m_noAuthority.values(); }
    const QList<recordInfo> &pendingRecords() const { return m_pendingRecords; }
    QList<QCheckBox *> loginChannelBoxes() const { return m_loginBoxes; }
    bool persian() const { return m_persian; }
    void setPersian(bool on) { m_persian = on; }

    void setRemoteMode(bool remote);
    // Rows of the result list as the model shows them.
    static EventPlaybackRecord rowOf(const recordInfo &r);
    static recordInfo recordOf(const EventPlaybackRecord &row);

signals:
    void EventStartDialog();
    void EventStopDialog();
    void SendBackupRecordSig(EventRecordMap records, bool bremote, bool bencry);

public slots:
    void OperateRes(int Row, int Col);
    void SetLockState(int index, QJsonObject obj, int res);
    void MulChoiceLock(bool block);
    void openFisheyeVideo(bool b);
    void searchRecFilesByDay();
    void searchRecFilesByMonth(QDate date = QDate());
    void devConnectStatusChangedSlot(qulonglong id);

private slots:
    void saveRecords();
    void deleteRecords();
    void removeFinishedRsp(const QStringList &removed);
    void onTreeViewDoubleClicked(QModelIndex index);
    void FilterOrg();
    void openSearchConfig();
    void clearSearchParam();
    void clearLocalInfos();
    void OnPageBtnClick();
    void onChannelCheckClicked();

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Pending {
        PlaybackSearchRequest request;
        void *handle = nullptr;
        QPointer<DeviceIteminfo> device;
        bool month = false;
        bool closed = false;
    };
    friend class EventLocalQuery;

    void buildForm();
    void buildLoginChannels();
    void toast(int textId);
    QList<ydChannelData *> searchChannels() const;
    bool searchChannelDay(ydChannelData *channel);
    bool searchLocalChannel(ydChannelData *channel, const QDateTime &begin, const QDateTime &end);
    void searchMonth(const QString &chArray, const QList<ydChannelData *> &chList, int index, const QDate &date);
    void dayResult(Pending &p, bool hasPayload, const QByteArray &payload);
    void monthResult(Pending &p, bool hasPayload, const QByteArray &payload);
    void localAnswer(quint64 serial, const QList<YdLocalRecordFileInfo *> &files, const QDate &tableDay);
    void buildLocalRows();
    void clearSearchedDayMarks();
    void finishSearch();
    QList<recordInfo> pageSlice(int page);
    void showPage(int page);
    void setLockColumnsVisible(bool visible);
    void setResultControlsVisible(bool visible);
    ydChannelData *channelOfRecord(const recordInfo &r) const;
    ydChannelData *channelOfIndex(quint64 deviceKey, int index) const;
    bool mayBackUp(ydChannelData *channel);
    void runBackupDialog(const QList<ydChannelData *> &channels, const QList<recordInfo> &records);
    void lockRecords(const QList<recordInfo> &records, bool lock);
    void applyLocalLockState(const QList<recordInfo> &records, bool lock);
    void applyLock(const recordInfo &match, bool lock, bool byPath);
    QString streamType() const;
    void releaseRowCopies();

    ydTreeModel *m_tree = nullptr;
    bool m_remote = true;
    bool m_loginMode = false;
    QPointer<DeviceIteminfo> m_device;
    std::map<quintptr, Pending> m_pending;
    int m_started = 0, m_finished = 0;
    int m_searchKind = 1; // 1 day, 0 month
    QSet<int> m_noAuthority;
    bool m_noAuthorityFlag = false;
    SearchSpan m_span;
    QDate m_searchDate;
    QList<recordInfo> m_results;
    int m_page = 1, m_pageCount = 1;
    // The local search in flight: its answers carry this number.
    quint64 m_localSerial = 0;
    QList<YdLocalRecordFileInfo *> m_localInfos;
    QMap<QString, YdLocalRecordFileInfo *> m_pathToInfo;
    QHash<QString, QDate> m_pathToTableDay; // the dated table each local row was read from
    QDate m_localMonthAsked; // of the local month search under way
    QList<QDate> m_monthDays;
    QMap<qint64, QList<std::array<quint64, 2>>> m_localMonth, m_localPrevMonth;
    YdDateTimeEdit *m_askingEdit = nullptr;
    QList<recordInfo> m_pendingRecords;
    bool m_pendingLock = false;
    bool m_persian = false;
    bool m_hoverCleared = false;

    YdDockSideBar *m_sideBar = nullptr;
    QFrame *m_pLeftFrame = nullptr;
    ydBaseLineEdit *m_fiterChannel = nullptr;
    QAction *m_filterAction = nullptr;
    YdTreeView *m_treeView = nullptr;
    ydTreeModelProxy *m_proxy = nullptr;
    YdPlayBackModelDelege *m_treeDelegate = nullptr;
    QList<QCheckBox *> m_loginBoxes;
    YdDateTimeEdit *m_pDateStart = nullptr;
    YdDateTimeEdit *m_pDateEnd = nullptr;
    QPushButton *m_pBtnSearchConfig = nullptr;
    QPushButton *m_pBtnSearch = nullptr;
    YdClientSvgPushBtn *m_PlayBackMode = nullptr;
    QTableView *m_pTableView = nullptr;
    YdEventPlayBackModel *m_model = nullptr;
    YdEventPlayBackHeaderView *m_header = nullptr;
    YdEventPlayBackDelegate *m_delegate = nullptr;
    YdClientSvgPushBtn *m_pBtnBackup = nullptr, *m_pBtnLock = nullptr, *m_pBtnUnlock = nullptr,
                       *m_pBtnDelete = nullptr;
    SSPushButton *m_pageButtons[4] = {};
    ydBaseLineEdit *m_LineEdit = nullptr;
    QLabel *m_label = nullptr;
    Widget_Playback_SearchConfig *m_options = nullptr;
    FileManagementWork *m_fileWork = nullptr;
};
