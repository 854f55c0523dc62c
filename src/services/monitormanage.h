#pragma once
// The system load display of a title bar: processor, memory, GPU and the
// traffic of the busiest network interface, sampled once a second; it also
// publishes the processor and GPU loads for load shedding.
#include "loadsampling.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include <functional>

class GpuManager;

// Last published loads, in percent (read by the live view).
extern int lastCpuLoad;
extern int lastGpuLoad;

class CpuLoadSampler {
public:
    explicit CpuLoadSampler(const QString &statPath = QStringLiteral("/proc/stat"))
        : m_statPath(statPath) {}
    int sample();

private:
    QString m_statPath;
    bool m_first = true;
};

struct InterfaceEntry {
    QString name;
};

class MonitorManage : public QWidget {
    Q_OBJECT
public:
    // `procRoot` and `sysNetRoot` are "/proc" and "/sys/class/net" except in tests.
    explicit MonitorManage(QWidget *parent = nullptr, const QString &procRoot = QStringLiteral("/proc"),
                           const QString &sysNetRoot = QStringLiteral("/sys/class/net"));
    ~MonitorManage() override;

    // Whether "gen/checkcputhreshold" is on; the settings record's by default.
    void setCheckEnabledSource(std::function<bool()> f) { m_checkEnabled = std::move(f); }
    QTimer *timer() { return &m_timer; }

    QProgressBar *progressBar_CPU = nullptr, *progressBar_Memory = nullptr, *progressBar_GPU = nullptr,
                 *progressBar_Net = nullptr;
    QLabel *label_CPU = nullptr, *label_Memory = nullptr, *label_GPU = nullptr, *label_Net = nullptr;

signals:
    void curResourceStatus(int cpu, int gpu);

public slots:
    void get_MemUsage();
    void get_NetUsage();
    void get_CpuUsage();
    void get_GpuUsage();
    void throwResourceStatus();

private:
    QList<yd::load::NetRow> readInterfaces() const;
    void buildForm();

    QString m_procRoot, m_sysNetRoot;
    quint32 m_lastIn = 0, m_lastOut = 0;
    CpuLoadSampler m_cpu;
    GpuManager *m_gpu = nullptr;
    QString m_chosenName;
    QTimer m_timer;
    std::function<bool()> m_checkEnabled;
};
