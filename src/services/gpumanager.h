#pragma once
// Load of the busiest GPU engine, shared by every load monitor. Engine busy
// times come from the DRM fdinfo files of the processes using the GPU; on a
// machine without a GPU (or without readable fdinfo) the load reads 0.
#include "loadsampling.h"

#include <QHash>
#include <QObject>

#include <memory>

class GpuEngineSampler {
public:
    // `procRoot` is "/proc" except in tests.
    explicit GpuEngineSampler(const QString &procRoot = QStringLiteral("/proc"));
    // False when no DRM device exists (then every sample is 0).
    bool start();
    // Share of the last interval the busiest engine ran, 0 to 1.
    float sample();
    void setDriDir(const QString &dir) { m_driDir = dir; }

private:
    QHash<QString, QMap<QString, quint64>> readClients() const;
    QString m_procRoot;
    QString m_driDir = QStringLiteral("/dev/dri");
    bool m_ready = false;
    qint64 m_lastMs = 0;
    QHash<QString, QMap<QString, quint64>> m_last;
};

class GpuManager : public QObject {
    Q_OBJECT
public:
    static GpuManager *instance();
    bool start();
    // Engine load x 100, truncated (0 to 100).
    int loadPercent();
    // Replaces the sampler (tests).
    void setSampler(std::unique_ptr<GpuEngineSampler> s) { m_sampler = std::move(s); }

signals:
    void GpuOverLoad(float load);

private:
    float m_load = 0.0f;
    std::unique_ptr<GpuEngineSampler> m_sampler;
};
