#pragma once
// The licence-plate tab of the AI search page: one AI device and some of its
// plate channels checked in the tree, a time range, plate groups, a plate
// text with the characters that may be wrong; the device answers with a
// count, the record ids, then each record of the page on screen. Records
// are shown 28 a page in the shared picture grid, checks are kept across
// pages, the last 20 plate texts are kept as history. The actions on the
// records and the calendar marks are in license_plate_dection_actions.cpp.

#include "platesnaprecord.h"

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

class DeviceIteminfo;
class Dialog_Base;
class PopupListWidget;
class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QTreeView;
class Widget_Playback_Fisheye;
class YdClientSvgPushBtn;
class YdComboBox;
class YdDateTimeEdit;
class YdLicensePlateDelegate;
class YdSearchPicWidget;
class YdXPComboBox;
class ydBaseLineEdit;
class ydTreeModel;
class ydTreeModelProxy;

// The widget tree of the tab, by the object names the style sheet knows.
struct LicensePlateDectionForm {
    ydBaseLineEdit *m_pFilerEdit = nullptr;
    QTreeView *treeView = nullptr;
    QLabel *m_pStartTimeLabel = nullptr;
    YdDateTimeEdit *m_pStartTimeEdit = nullptr;
    QLabel *m_pEndTimeLabel = nullptr;
    YdDateTimeEdit *m_pEndTimeEdit = nullptr;
    QPushButton *m_pGroupButton = nullptr;
    QLabel *m_pLicensePlate = nullptr;
    YdComboBox *m_pLicenseCombox = nullptr;
    QLabel *m_pTolerantLabel = nullptr;
    QSpinBox *m_pSpintolerants = nullptr;
    QPushButton *m_pBtnSearch = nullptr;
    QFrame *m_pDevBtnFrame = nullptr;
    QLabel *m_pSortLabel = nullptr;
    YdXPComboBox *m_pSortComboBox = nullptr;
    QToolButton *m_pBtnRecordBackup = nullptr;
    QToolButton *m_pBtnExport = nullptr;
    QScrollArea *scrollArea = nullptr;
    YdSearchPicWidget *m_pSearchWidget = nullptr;
    QFrame *m_pPageBtnFrame = nullptr;
    QToolButton *m_pBtnPlay = nullptr;
    QCheckBox *checkAll = nullptr;
    YdClientSvgPushBtn *m_pBtnFirst = nullptr;
    YdClientSvgPushBtn *m_pBtnPrev = nullptr;
    YdClientSvgPushBtn *m_pBtnNext = nullptr;
    YdClientSvgPushBtn *m_pBtnLast = nullptr;
    ydBaseLineEdit *m_pEditPage = nullptr;
    QLabel *m_pLabPage = nullptr;
};

class License_Plate_Dection : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPageSize = 28;
    static constexpr int kHistorySize = 20;
    static constexpr int kSearchIndex = 276;
    static constexpr int kStopIndex = 206;
    static constexpr int kMonthIndex = 207;
    static constexpr int kGroupIndex = 223;

    explicit License_Plate_Dection(QWidget *parent = nullptr);
    ~License_Plate_Dection() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // ---- what the AI search page and the tests read ----
    const LicensePlateDectionForm &form() const { return *ui; }
    DeviceIteminfo *currentDevice() const { return m_pCurDev; }
    DeviceIteminfo *searchDevice() const { return m_pSearchDev; }
    PopupListWidget *groupPopup() const { return m_pGroupPopup; }
    QStringList plateHistory() const { return m_plateHistory; }
    QList<QVariant> allUuids() const { return m_allUuids; }
    QList<QVariant> checkedUuids() const { return m_checkedUuids; }
    QList<PlateSnapRecord> pageRecords() const { return m_pageRecords; }
    int currentPage() const { return m_curPage; }
    int pendingCount() const { return m_pendingCount; }
    int pageCount() const;
    static QString searchTimeText(const QDateTime &t);

    // The clip of a record: its event widened to at least 10 s, as local
    // wall-clock times; the recording search reaches 600 s further on
    // either side without leaving the event's day.
    struct ClipWindow {
        QDateTime start, end, from, to;
    };
    static ClipWindow clipWindow(quint32 startTime, quint32 endTime);
    // The download list of records: one entry per record.
    static QList<QJsonObject> downloadList(const QList<PlateSnapRecord> &records);
    // The detail record of a record reply element.
    static QJsonObject detailRecord(const QJsonObject &reply, const QString &deviceName);

    // How the actions present their dialogs; a test may replace the runner
    // (the dialog is run modally otherwise).
    using DialogRunner = std::function<int(Dialog_Base *dialog)>;
    static void setDialogRunner(DialogRunner runner);

public slots:
    void onBtnSearchClicked();
    void licensePlateDectionSlot(int index, QJsonObject obj, int res);
    void recvSeatchPlate(int index, QJsonObject obj, int res);
    void recvGetPlateByIndex(int index, QJsonObject obj, int res);
    void recvGetPlateById(int index, QJsonObject obj, int res);
    void recvSwitchPage();
    void OnSortComboBoxChanged(int index);
    void stateChangedSlot(int state);
    void onBtnGrpClicked();
    void updateGroup(quint64 devid);
    void onPlatesIdAdd();
    // ---- record actions and calendar marks ----
    void ShowInfoDialog();
    void recvLicensePlateInfo(QJsonObject obj);
    void play();
    void recvRecordFile(bool bSuccess);
    void closelpddialog();
    void OnExportRecord();
    void onBtnExportClicked();
    void onCalenderDateChange(QDate date);
    void recvLicensePlateMothSearch(int index, QJsonObject obj, int res, qlonglong parameter);

private:
    void setupUi();
    void retranslateUi();
    void initWidgets();
    void initConnections();
    void onDeviceChanged(DeviceIteminfo *device);
    void filterTree();
    void onPictureChecked(int state, const QJsonObject &record);
    void stopPlateSearch(DeviceIteminfo *dev);
    void requestPage(int page);
    void completePage();
    void setPagerVisible(bool visible);
    void requestMonthRecords(QDate date, int kind);
    void switchPage(QObject *button);
    void post(const QString &path, const QJsonObject &data, int index);
    YdDateTimeEdit *markedEdit() const;
    void forgetUnqueuedAsks();
    // The clip's record search answered: shown in its dialog, or dropped.
    void clipSearched(Widget_Playback_Fisheye *clip, bool bSuccess);
    // Deletes the clip not (or not yet) shown in its dialog.
    void dropClip();
    // The recording download of checked records: those of other pages are
    // fetched first, a batch at a time; then the dialog opens on them all.
    void sendDownloadBatch();
    void recvDownloadRecords(const QJsonObject &obj, int res);
    void finishDownloadFetch();

    // One record request of a page: the search and page it belongs to.
    struct RecordAsk {
        quint64 search = 0;
        quint64 page = 0;
        QString uuid;
    };

    LicensePlateDectionForm *ui = nullptr;
    ydTreeModelProxy *m_pTreeProxy = nullptr;
    ydTreeModel *m_pTreeModel = nullptr;
    YdLicensePlateDelegate *m_pTreeDelegate = nullptr;
    DeviceIteminfo *m_pCurDev = nullptr;
    DeviceIteminfo *m_pSearchDev = nullptr;
    PopupListWidget *m_pGroupPopup = nullptr;
    QStringList m_plateHistory;
    QString m_curUuid;
    int m_pendingCount = 0;
    QList<PlateSnapRecord> m_pageRecords;
    QList<QVariant> m_allUuids;
    int m_curPage = 0;
    QAction *m_pFilterAction = nullptr;
    bool m_bPersianCalendar = false;
    bool m_bStartCalendar = true;
    qint64 m_historySeq = 0;
    bool m_bIncomplete = false;
    QList<QVariant> m_checkedUuids;

    // Record requests in the order they were queued (the device answers
    // them one after the other), tagged with their search and page: a reply
    // of an earlier search or page is dropped.
    QList<RecordAsk> m_recordAsks;
    quint64 m_searchSeq = 0;
    quint64 m_pageSeq = 0;
    // Count and index requests still out: only the newest search's answer
    // goes on.
    int m_countsOut = 0;
    int m_indexesOut = 0;
    int m_detailsOut = 0;
    // The one clip player of the page: searching, or shown in its dialog.
    QPointer<Widget_Playback_Fisheye> m_pClip;
    // Month requests out: the caller record's address and what it asked,
    // with the number the record carries (its kind plus a multiple of the
    // step, counted over every plate page of the program).
    struct MonthAsk {
        QDate date;
        int kind = 1;
        qint64 stamp = 0;
    };
    static constexpr qint64 kMonthStampStep = 10;
    static qint64 &monthStamps();
    void leaveMonthDevice();
    QMap<quintptr, MonthAsk> m_monthAsks;
    // A recording download fetching its records: the device and search it
    // is of, the checked ids in order, those still to ask, what came.
    struct DownloadFetch {
        QPointer<DeviceIteminfo> device;
        quint64 search = 0;
        QList<QVariant> wanted;
        QStringList left;
        QHash<QString, PlateSnapRecord> found;
        bool out = false;
    };
    DownloadFetch m_download;

public:
    // The message id of the download's record requests.
    static const QString kMsgDownloadRecords;
};
