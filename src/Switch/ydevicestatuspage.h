#pragma once
// The status dialog of one switch: its details panel, a port status table, a
// port statistics table and a PoE port status table, chosen from a list on
// the left. It polls the switch at the chosen interval (5, 10 or 20 s) over
// the switch's HTTP client and resets the port statistics on request; the
// counters shown go to zero once the switch has confirmed the reset.
#include "switchportstatus.h"
#include "switchreplytracker.h"
#include "widget_dialogbase.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QStringList>

class DeviceIteminfo;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;
class YdXPComboBox;
class ydDeviceStatusDelegate;
class ydDeviceStatusModel;
class ydDevicedetails;

class ydDevStatusModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Kind { PortStatus = 1, Statistics = 2, ReducedStatistics = 3, PoeStatus = 4 };
    explicit ydDevStatusModel(int kind, QObject *parent = nullptr);

    int kind() const { return m_kind; }
    void setStatus(const SwitchPortStatusMap &map);
    const SwitchPortStatusMap &status() const { return m_map; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // The records the rows show, in port order (PoE ports only for kind 4).
    QList<SwitchPortStatus> shownRecords() const;

    int m_kind;
    QStringList m_titles;
    SwitchPortStatusMap m_map;
    QList<SwitchPortStatus> m_rows;
};

class YdDeviceStatusPage : public Widget_DialogBase {
    Q_OBJECT
public:
    enum Page { DevicePage = 0, PortStatusPage, StatisticsPage, PoePage };

    YdDeviceStatusPage(DeviceIteminfo *device, QWidget *parent = nullptr);

    const SwitchPortStatusMap &portStatus() const { return m_ports; }
    // The kinds of reply the newest poll has taken (port status, port
    // records): 2 once it is shown.
    int replyCount() const;
    QTimer *refreshTimer() const { return m_timer; }
    ydDevicedetails *detailsPanel() const { return m_details; }
    QListView *pageList() const { return m_list; }
    QStackedWidget *stack() const { return m_stack; }
    YdXPComboBox *intervalBox() const { return m_interval; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *clearButton() const { return m_clear; }
    QTableView *portTable() const { return m_portTable; }
    QTableView *statisticsTable() const { return m_statTable; }
    QTableView *poeTable() const { return m_poeTable; }
    ydDevStatusModel *portModel() const { return m_portModel; }
    ydDevStatusModel *statisticsModel() const { return m_statModel; }
    ydDevStatusModel *poeModel() const { return m_poeModel; }
    bool clearPending() const { return m_replies.awaits(yd::sw::kStatusClearIndex); }
    // Seconds a request waits for its reply (tests shorten it).
    void setRequestTimeout(int seconds) { m_timeout = seconds; }

public slots:
    void SwitchDevInfoPage(int Row);
    void GetDevStatusInfo();
    // A reply to poll `poll`'s port status or port records, or to the
    // statistics reset numbered `poll`.
    void AnalysePollReply(int index, const QJsonObject &obj, int res, qlonglong poll);
    void clearData();
    void SwitchRefreshTime(int);

private:
    // What has come of one poll on its way: bit 0 stands for the port
    // status, bit 1 for the port records.
    struct Poll {
        int taken = 0; // replies taken, kept until the poll is whole
        bool failureShown = false;
        QJsonObject status, records;
    };
    // Posts a request numbered `number` (yd::sw::nextRequestNumber).
    bool post(const QString &path, int index, qint64 number);
    void restartTimer();
    void clearAnswered(const QJsonObject &obj);
    // Takes a whole poll's replies into the tables.
    void showPoll(const Poll &p);
    void takeStatus(const QJsonObject &obj);
    void takeRecords(const QJsonObject &obj);

    QPointer<DeviceIteminfo> m_device;
    SwitchPortStatusMap m_ports;
    // The polls on their way, by number. A poll is whole with its own port
    // status and its own port records, never with a reply of another poll
    // (one begun before it, answered late) nor with two of one kind.
    QMap<qint64, Poll> m_polls;
    // The requests on their way: the two of each poll, numbered alike, and
    // the statistics resets (another page of the switch, or one closed
    // since, resets with the same request index). A poll's replies are shown
    // together once it is whole, and then overtake those of every earlier
    // poll.
    yd::sw::SwitchReplyTracker m_replies{"switch status"};
    qint64 m_lastPoll = 0;   // the newest poll begun
    qint64 m_shownPoll = 0;  // the newest poll the tables show
    qint64 m_detailsPoll = 0; // the newest poll whose port status the details panel shows
    int m_timeout = yd::sw::kStatusTimeoutS;
    QTimer *m_timer = nullptr;
    ydDeviceStatusModel *m_listModel = nullptr;
    ydDeviceStatusDelegate *m_listDelegate = nullptr;
    ydDevStatusModel *m_portModel = nullptr;
    ydDevStatusModel *m_statModel = nullptr;
    ydDevStatusModel *m_poeModel = nullptr;
    QListView *m_list = nullptr;
    QStackedWidget *m_stack = nullptr;
    ydDevicedetails *m_details = nullptr;
    YdXPComboBox *m_interval = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_clear = nullptr;
    QTableView *m_portTable = nullptr;
    QTableView *m_statTable = nullptr;
    QTableView *m_poeTable = nullptr;
};
