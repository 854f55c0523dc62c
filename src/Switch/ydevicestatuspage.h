#pragma once
// The status dialog of one switch: its details panel, a port status table, a
// port statistics table and a PoE port status table, chosen from a list on
// the left. It polls the switch at the chosen interval (5, 10 or 20 s) over
// the switch's HTTP client and resets the port statistics on request; the
// counters shown go to zero once the switch has confirmed the reset.
#include "switchportstatus.h"
#include "widget_dialogbase.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QJsonObject>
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
    // The kinds of reply this poll has taken (port status, port records).
    int replyCount() const { return (m_replies & 1) + (m_replies >> 1 & 1); }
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
    bool clearPending() const { return m_clearPending; }
    // Seconds a request waits for its reply (tests shorten it).
    void setRequestTimeout(int seconds) { m_timeout = seconds; }

public slots:
    void SwitchDevInfoPage(int Row);
    void GetDevStatusInfo();
    void AnalyseStatusInfo(int index, const QJsonObject &obj, int res);
    void clearData();
    void SwitchRefreshTime(int);

private:
    bool post(const QString &path, int index);
    // Whether an answer of `index` is to one of this page's requests on
    // their way; the request counts as answered then.
    bool takeAnswer(int index);
    void restartTimer();
    void clearAnswered(const QJsonObject &obj);

    QPointer<DeviceIteminfo> m_device;
    SwitchPortStatusMap m_ports;
    // Of this poll: bit 0 the port status taken, bit 1 the port records. A
    // poll is whole with one of each, not with two replies of one kind (a
    // timer poll and a refresh on their way together).
    int m_replies = 0;
    // This page's requests on their way, by request number. The settings
    // dialog and the details panel of the same switch send some of the same
    // numbers on the same device record: their answers are not this page's.
    QHash<int, int> m_asked;
    bool m_clearPending = false;
    bool m_pollFailureShown = false;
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
