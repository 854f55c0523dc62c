#pragma once
// The log page of the main window: searches the local logs (alarm, operation,
// system) or the log of one device, shows the rows 30 at a time, narrows them
// with a key and exports them to a workbook.

#include <QFrame>
#include <QHash>
#include <QMap>
#include <functional>

class QAction;
class QGridLayout;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QAbstractItemModel;
class ydTreeModelProxy;
class YdClientSvgPushBtn;
class YdDateTimeEdit;
class YdLocalLogsModel;
class YdTreeView;
class YdXPComboBox;
class YdRemoteLogObj;
class DeviceIteminfo;
class ydBaseLineEdit;

class YdLogPage : public QFrame {
    Q_OBJECT
public:
    // `treeModel`: the shared device tree (none before it exists).
    explicit YdLogPage(QWidget *parent = nullptr, QAbstractItemModel *treeModel = nullptr);
    ~YdLogPage() override;

    // Where an export goes; by default a save dialog. Empty: cancelled.
    void setExportPathChooser(std::function<QString()> chooser) { m_chooser = std::move(chooser); }
    static QDateTime parseLogTime(const QString &text);
    // The times of one answer's rows. A device writes all its slashed dates
    // one way: a first field above 12 anywhere makes them day first, a
    // second field above 12 month first, and only an answer that tells
    // neither (or both) reads each text as parseLogTime does.
    static QList<QDateTime> parseLogTimes(const QStringList &texts);
    // The export file of a chosen path: the path as chosen, with ".xlsx"
    // added unless it ends so already.
    static QString exportFileName(const QString &chosen);

    YdLocalLogsModel *logsModel() const { return m_logsModel; }
    int currentPage() const { return m_currentPage; }
    int totalPages() const { return m_totalPages; }

public slots:
    void searchBtnOnClicked();
    void backupBtnOnClicked();
    void logTypeCurrentIndexChangedRes(int index);
    void subTypeCurrentIndexChangedRes(int index);
    void firstPage();
    void prevPage();
    void nextPage();
    void lastPage();
    void InitRemoteLogDevList(quint64 id);
    void InitRemoteLogDevList();
    void startWaitForDialg();
    void stopWaitForDialg();
    void SearchFilter();
    void FilterLogBykey();

protected:
    void customEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void buildControls();
    // The user list read again from the accounts, the one picked kept.
    void refreshUsers();
    void resetTypeCombos(int tab);
    void tabClicked(int index);
    void setPagerVisible(bool on);
    void updatePageLabel();
    void afterPageMove();
    bool localSearch(int mainPos);
    bool deviceSearch(int mainPos);
    // Drops the device search under way (its answer lands nowhere) and ends
    // its wait.
    void dropDeviceSearch();
    void toast(int text);

public:
    // Controls by their object names.
    QLabel *m_pLabStart, *m_pLabEnd, *m_pLabMainType, *m_pLabSubType, *m_pLabChannelName, *m_pLabUser;
    YdDateTimeEdit *m_pDateStart, *m_pDateEnd;
    YdXPComboBox *m_pComMainType, *m_pComSubType, *m_pComUser;
    ydBaseLineEdit *m_LineChannelName, *m_FilterEdit, *m_pEditPage;
    QPushButton *m_pBtnSearch, *m_pBtnBackup;
    QTabWidget *m_pTabWidget;
    QWidget *m_pTabLocalLog, *m_pTabRemoteLog;
    YdTreeView *m_pTreeGrp;
    QListWidget *m_pListDev;
    QTableView *m_pTableLog;
    // Over the results, while a search waits for ticked devices or channels.
    QLabel *m_pLabNoChannel;
    QLabel *m_pLabItems, *m_pLabPages;
    YdClientSvgPushBtn *m_pBtnFrist, *m_pBtnPrev, *m_pBtnNext, *m_pBtnLast;
    QAction *filterAction, *keyAction;
    QTimer *waitTimer = nullptr;

private:
    int m_currentPage = 1;
    int m_totalPages = 1;
    YdLocalLogsModel *m_logsModel = nullptr;
    QAbstractItemModel *m_treeModel = nullptr;
    ydTreeModelProxy *m_treeProxy = nullptr;
    QMap<QString, QString> m_subTypeTextMap;
    QHash<QListWidgetItem *, DeviceIteminfo *> m_remoteDeviceItems;
    YdRemoteLogObj *m_remoteLog = nullptr;
    std::function<QString()> m_chooser;
    // The column set of the answer awaited: the main type and tab of the
    // search that asked for it.
    int m_answerKind = 0;
    bool m_answerLocal = true;
};
