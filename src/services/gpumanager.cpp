#include "gpumanager.h"

#include "yd_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

GpuEngineSampler::GpuEngineSampler(const QString &procRoot)
    : m_procRoot(procRoot)
{
}

bool GpuEngineSampler::start()
{
    m_ready = !QDir(m_driDir).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot).isEmpty();
    if (!m_ready)
        qDebug() << "gpuMonitor:\tno DRM device";
    m_lastMs = yd::Clock::instance().monotonicMs();
    return m_ready;
}

QHash<QString, QMap<QString, quint64>> GpuEngineSampler::readClients() const
{
    QHash<QString, QMap<QString, quint64>> clients;
    const QStringList pids = QDir(m_procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        pid.toInt(&numeric);
        if (!numeric)
            continue;
        const QString fdDir = m_procRoot + '/' + pid + "/fd";
        const QStringList fds = QDir(fdDir).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        for (const QString &fd : fds) {
            // Only descriptors of DRM devices carry engine times.
            if (!QFileInfo(fdDir + '/' + fd).symLinkTarget().startsWith(m_driDir))
                continue;
            QFile f(m_procRoot + '/' + pid + "/fdinfo/" + fd);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            yd::load::DrmClient c;
            if (yd::load::parseDrmFdinfo(f.read(64 * 1024), c))
                clients.insert(c.key, c.engineNs);
        }
    }
    return clients;
}

float GpuEngineSampler::sample()
{
    if (!m_ready)
        return 0.0f;
    const auto clients = readClients();
    const qint64 now = yd::Clock::instance().monotonicMs();
    const quint64 elapsedNs = quint64(qMax<qint64>(0, now - m_lastMs)) * 1000000ULL;
    m_lastMs = now;
    // A client seen for the first time adds nothing: its times count from
    // its own start, not from the last sample. An engine is one adapter's:
    // the clients of one adapter add up on it, while the same-named engine
    // of another adapter (a second GPU) is an engine of its own, so the
    // busiest engine of the busiest adapter gives the load.
    QMap<QString, quint64> delta;
    for (auto it = clients.constBegin(); it != clients.constEnd(); ++it) {
        const auto prev = m_last.constFind(it.key());
        if (prev == m_last.constEnd())
            continue;
        // The client key is "driver/device/client": the adapter is its head.
        const QString adapter = it.key().left(it.key().lastIndexOf(QLatin1Char('/')));
        for (auto e = it->constBegin(); e != it->constEnd(); ++e) {
            const quint64 before = prev->value(e.key(), e.value());
            if (e.value() >= before)
                delta[adapter + QLatin1Char('|') + e.key()] += e.value() - before;
        }
    }
    m_last = clients;
    return yd::load::busiestEngineShare(delta, elapsedNs);
}

GpuManager *GpuManager::instance()
{
    static GpuManager *manager = new GpuManager; // kept until the process ends
    return manager;
}

bool GpuManager::start()
{
    if (m_sampler)
        return true;
    m_sampler = std::make_unique<GpuEngineSampler>();
    if (!m_sampler->start()) {
        qDebug() << "monitor.start failed.";
        return false;
    }
    return true;
}

int GpuManager::loadPercent()
{
    if (!m_sampler)
        return 0;
    m_load = m_sampler->sample();
    emit GpuOverLoad(m_load);
    return int(m_load * 100.0f);
}
