#pragma once
// The "Image" tab of the remote playback page: the snapshots a recorder
// stored for a day (remote mode) or the pictures the client captured itself
// (local mode), 30 to a page in the picture grid, checked across pages,
// exported to a folder or (local pictures) deleted. The calendar marks the
// days that hold pictures: in remote mode from the recorder's month search,
// in local mode from the local alarm table.
//
// A recorder reached only through the maker's SDK is searched through the
// program's picture search object (one message per page); any other over
// its web API: one day search gives the pictures' references, then one
// request per picture of the shown page. Only the channels of the searched
// recorder go into its requests.

#include "widget_playback.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <memory>

class DeviceIteminfo;
class FileManagementWork;
class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class Widget_Playback_SearchConfig;
class YdCalendar;
class YdClientSvgPushBtn;
class YdDockSideBar;
class YdLocalAlarmTable;
class YdPicOperateObj;
class YdPicPlayBackWidget;
class YdPlayBackModelDelege;
class YdTreeView;
class ydBaseLineEdit;
class ydChannelData;
class ydTreeModel;
class ydTreeModelProxy;
struct localflag;

class Widget_Playback_Image : public QWidget {
    Q_OBJECT
public:
    // Request indexes the device record routes replies by.
    enum { kDaySearchIndex = 131, kPictureIndex = 132, kMonthIndex = 144 };
    // How long a web API request waits for its reply (20 s; tests shorten it).
    static int &requestTimeoutSeconds();
    // A device that claims more pictures than this is taken at this many.
    static constexpr int kMaxPictures = 100000;

    // `tree` is the shared channel tree (not owned); `pictures` the
    // program's picture search object of the SDK road (null: the program's one).
    explicit Widget_Playback_Image(ydTreeModel *tree, QWidget *parent = nullptr, YdPicOperateObj *pictures = nullptr);
    ~Widget_Playback_Image() override;

    // ---- page operations ----
    void refreshOnShow();

    // ---- the parts, for the page and the tests ----
    YdPicPlayBackWidget *grid() const { return m_pSearchPlayBackPic; }
    YdCalendar *calendar() const { return m_calendar; }
    YdTreeView *treeView() const { return m_treeView; }
    Widget_Playback_SearchConfig *remoteOptions() const { return m_remoteOptions; }
    Widget_Playback_SearchConfig *localOptions() const { return m_localOptions; }
    QPushButton *searchButton() const { return m_pBtnSearchImage; }
    YdClientSvgPushBtn *switchButton() const { return m_pBtnSwitch; }
    YdClientSvgPushBtn *saveButton() const { return m_pBtnBackup; }
    YdClientSvgPushBtn *deleteButton() const { return m_pBtnDelete; }
    YdClientSvgPushBtn *firstButton() const { return m_pBtnFirst; }
    YdClientSvgPushBtn *prevButton() const { return m_pBtnPrev; }
    YdClientSvgPushBtn *nextButton() const { return m_pBtnNext; }
    YdClientSvgPushBtn *lastButton() const { return m_pBtnLast; }
    ydBaseLineEdit *pageEdit() const { return m_pEditPage; }
    QLabel *pageLabel() const { return m_pLabPage; }
    QCheckBox *checkAllBox() const { return m_SelCheckAll; }
    QPushButton *optionsButton() const { return m_pBtnSearchConfig_2; }
    ydBaseLineEdit *filterEdit() const { return m_PicFilter; }
    QTimer *monthTimer() { return &m_monthTimer; }
    QTimer *monthGuard() { return &m_monthGuard; }
    FileManagementWork *fileWorker() const { return m_fileWorker; }

    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    bool remoteMode() const { return m_remoteMode; }
    bool monthSearchBusy() const { return m_monthBusy; }
    int repliesExpected() const { return m_repliesExpected; }
    int repliesReceived() const { return m_repliesReceived; }
    int itemCount() const { return m_items.size(); }
    QJsonObject item(int i) const;
    DeviceIteminfo *searchedDevice() const;
    DeviceIteminfo *monthDevice() const;
    bool persian() const { return m_persian; }
    void setPersian(bool on) { m_persian = on; }
    // The paths (local) or picture objects (remote) of every checked item.
    QStringList checkedLocalPaths() const;
    QList<QJsonObject> checkedPictures() const;

signals:
    void imgStartDialog();
    void imgStopDialog();

public slots:
    void searchRecFilesByDay();
    void DelayImageSearch();
    void searchImagePlayBackbyMonth(int index = 1);
    void searchLocalIamgebyMonth();
    void setLocalImageFlags(int index = 1);

private slots:
    void AnalysePlayBackInfo(int index, QJsonObject obj, int res);
    void AnalyseImageInfo(int index, QJsonObject obj, int res);
    void AnalysePicMonth(int index, QJsonObject obj, int res, qlonglong param);
    void updatePlayBackPicForPageRsp(int total);
    void picturePageFailedRsp(int page);
    void updatePicPageCountRsp(int total);
    void OnPicPageBtnClick();
    void searchFinishedRsp(const QStringList &paths);
    void removeFinishedRsp(const QStringList &removed);
    void saveImages();
    void deleteImages();
    void onBtnSwitchClicked();
    void checkAllStateChanged(Qt::CheckState state);
    void FilterImageOrg();
    void openSearchConfig();
    void onImageDoubleClicked(QModelIndex index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void buildForm();
    void toast(int textId);
    void toastText(const QString &text);
    QList<ydChannelData *> checkedChannels() const;
    DeviceIteminfo *firstCheckedDevice() const;
    QList<ydChannelData *> channelsOf(DeviceIteminfo *device, const QList<ydChannelData *> &channels) const;
    bool getPicSearchByAPI(const QString &day, const QString &start, const QString &end, const QList<int> &numbers,
                           quint64 typeBits, DeviceIteminfo *device);
    bool requestPagePictures(int page);
    void showLocalPage(int page);
    void loadCurrentPage();
    void showArrivedSdkPage();
    void resetPaging();
    void setPageControlsVisible(bool visible);
    void updatePageButtons();
    void connectSearchedDevice(DeviceIteminfo *device);
    void connectMonthDevice(DeviceIteminfo *device);
    void dropMonthRequest();
    QList<QJsonObject *> pageRecords(int page) const;
    bool saveAllowed(bool remote) const;

    ydTreeModel *m_tree;
    QPointer<YdPicOperateObj> m_pictures;
    int m_pageCount = 0;
    int m_currentPage = 0;
    QPointer<DeviceIteminfo> m_searchedDevice;
    QList<std::shared_ptr<QJsonObject>> m_items;
    int m_repliesReceived = 0;
    int m_repliesExpected = 30;
    // The references the shown page's fetches still wait for (a reference
    // may stand twice), and how many of its replies failed.
    QHash<QString, int> m_pendingRefs;
    int m_fetchFailures = 0;
    bool m_recountPending = false;
    bool m_remoteMode = true;
    QString m_startTime, m_endTime;
    // Channel ids of the last day search (their rights decide saves and deletions).
    QList<quint64> m_searchChannelIds;

    // calendar marks
    QPointer<DeviceIteminfo> m_monthDevice;
    bool m_monthBusy = false;
    // Numbers the month requests; only the latest one's reply counts.
    int m_monthSerial = 0;
    QTimer m_monthTimer;
    // Ends "busy" of a month request whose reply never comes (its time-out
    // is answered without the caller value, which the tab never sees).
    QTimer m_monthGuard;
    // Caller records of this tab's month requests still out: every tab
    // listening to the recorder sees each reply, and only the one that asked
    // reads and frees its record.
    QSet<quintptr> m_monthRecords;
    QMap<qint64, QList<localflag>> m_curMonthRows, m_prevMonthRows;
    bool m_persian = false;
    int m_localMonthRequests = 0, m_localMonthReplies = 0;
    // The receiver of the current round of local month reads.
    QPointer<QObject> m_localRound;

    FileManagementWork *m_fileWorker = nullptr;
    YdLocalAlarmTable *m_alarmTable = nullptr;

    // form
    QFrame *m_pLeftImgFrame = nullptr;
    YdDockSideBar *m_sideBar = nullptr;
    ydBaseLineEdit *m_PicFilter = nullptr;
    QAction *m_filterAction = nullptr;
    YdTreeView *m_treeView = nullptr;
    ydTreeModelProxy *m_proxy = nullptr;
    YdPlayBackModelDelege *m_treeDelegate = nullptr;
    YdCalendar *m_calendar = nullptr;
    QLabel *m_pSearchConfigLab_2 = nullptr;
    QPushButton *m_pBtnSearchConfig_2 = nullptr;
    YdClientSvgPushBtn *m_pBtnSwitch = nullptr;
    QPushButton *m_pBtnSearchImage = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    YdPicPlayBackWidget *m_pSearchPlayBackPic = nullptr;
    QCheckBox *m_SelCheckAll = nullptr;
    YdClientSvgPushBtn *m_pBtnBackup = nullptr;
    YdClientSvgPushBtn *m_pBtnDelete = nullptr;
    YdClientSvgPushBtn *m_pBtnFirst = nullptr;
    YdClientSvgPushBtn *m_pBtnPrev = nullptr;
    ydBaseLineEdit *m_pEditPage = nullptr;
    QLabel *m_pLabPage = nullptr;
    YdClientSvgPushBtn *m_pBtnNext = nullptr;
    YdClientSvgPushBtn *m_pBtnLast = nullptr;
    Widget_Playback_SearchConfig *m_remoteOptions = nullptr;
    Widget_Playback_SearchConfig *m_localOptions = nullptr;
};

// The Image tab as the playback page drives it.
class PlaybackImagePageTab : public Widget_Playback_Image, public PlaybackPageTab {
public:
    using Widget_Playback_Image::Widget_Playback_Image;
    void refreshTab() override { refreshOnShow(); }
};
