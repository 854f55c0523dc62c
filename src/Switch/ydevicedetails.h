#pragma once
// One switch at a glance: its kind and address, the PoE power drawn and its
// peak against the budget, the run time, the drawn front panel with its
// legend, and the device found on each port. Standalone (opened from a
// topology node) it polls the switch every 5 s itself; embedded in the
// status dialog it shows what the dialog hands it.
#include "switchportstatus.h"
#include "switchreplytracker.h"
#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QPointer>

#include <functional>

class DeviceIteminfo;
class QGroupBox;
class QLabel;
class QProgressBar;
class QTableWidget;
class QTimer;
class YdNetTopology;
class ydSwitchDevSimulation;

class ydDevicedetails : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kPollMs = 5000;

    explicit ydDevicedetails(int standalone, QWidget *parent = nullptr);

    void InitDevice(DeviceIteminfo *device);
    DeviceIteminfo *device() const { return m_device; }
    bool standalone() const { return m_standalone; }

    // How the panel finds the topology page (the main window's page lookup);
    // unset while there is no main window.
    static void setTopologyFinder(std::function<YdNetTopology *()> find);
    // Electric ports of a front panel layout kind (4, 8, 16; 4 otherwise).
    static int electricPorts(int layoutKind);
    // The text of a run time in seconds.
    static QString runTimeText(qint64 seconds);
    // The number a PoE figure stands for ("120W" is 120; not a number: 0).
    static double powerValue(const QString &text);
    // What a figure shows before the switch has answered for it.
    static QString pendingText() { return QStringLiteral("-"); }

    QTimer *pollTimer() const { return m_timer; }
    // Seconds a request waits for its reply (tests shorten it).
    void setRequestTimeout(int seconds) { m_timeout = seconds; }
    QGroupBox *baseGroup() const { return m_baseGroup; }
    QLabel *typeValue() const { return m_typeValue; }
    QLabel *addressValue() const { return m_addressValue; }
    QProgressBar *powerBar() const { return m_powerBar; }
    QProgressBar *peakBar() const { return m_peakBar; }
    QLabel *powerLabel() const { return m_powerPercent; }
    QLabel *peakLabel() const { return m_peakPercent; }
    QLabel *runTimeLabel() const { return m_runTimeName; }
    QLabel *runTimeValue() const { return m_runTimeValue; }
    ydSwitchDevSimulation *frontPanel() const { return m_panel; }
    QTableWidget *portTable() const { return m_table; }
    // Poll replies that were refused or not answered, since construction.
    int failedPolls() const { return m_failedPolls; }

public slots:
    // Stand-alone, reads the switch's port status (a request numbered with
    // yd::sw::nextRequestNumber).
    void getDevicedetails();
    // Shows a port status reply (the status dialog hands the embedded panel
    // those of its polls).
    void AnalyseStatusInfo(int index, const QJsonObject &obj, int res);

private:
    // A reply to the request numbered `number` of a switch page.
    void takeNumberedReply(int index, const QJsonObject &obj, int res, qlonglong number);

    bool m_standalone = false;
    // The reads on their way: another panel of the switch (or one closed
    // since) reads with the same request index, and an earlier read of this
    // one may be answered after a later.
    yd::sw::SwitchReplyTracker m_replies{"switch details"};
    QPointer<DeviceIteminfo> m_device;
    QTimer *m_timer = nullptr;
    int m_timeout = yd::sw::kStatusTimeoutS;
    int m_failedPolls = 0;
    int m_failureShown = 0; // the text of the failure last told, 0 after an answer
    QGroupBox *m_baseGroup = nullptr;
    QLabel *m_typeValue = nullptr;
    QLabel *m_addressValue = nullptr;
    QProgressBar *m_powerBar = nullptr;
    QProgressBar *m_peakBar = nullptr;
    QLabel *m_powerPercent = nullptr;
    QLabel *m_peakPercent = nullptr;
    QLabel *m_runTimeName = nullptr;
    QLabel *m_runTimeValue = nullptr;
    ydSwitchDevSimulation *m_panel = nullptr;
    QTableWidget *m_table = nullptr;
};
