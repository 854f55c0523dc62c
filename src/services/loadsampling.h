#pragma once
// The arithmetic and text of the system load monitor, as pure functions over
// what the kernel reports (/proc/stat, /proc/meminfo, /proc/net/dev, DRM
// fdinfo), so that fixtures can check them.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace yd::load {

struct CpuTimes {
    quint64 busy = 0;
    quint64 total = 0;
};
// The aggregate "cpu" line of /proc/stat; false when there is none.
bool parseProcStat(const QByteArray &text, CpuTimes &out);
// Busy share between two samples in percent, truncated, 0 to 100.
int cpuLoadPercent(const CpuTimes &prev, const CpuTimes &cur);

// Physical memory in use in percent from /proc/meminfo; -1 when unreadable.
int memLoadPercent(const QByteArray &meminfo);

struct NetRow {
    QString name;
    quint32 inOctets = 0;  // counters as 32-bit values: they wrap
    quint32 outOctets = 0;
    bool operational = false;
    quint64 speedBitsPerSecond = 0;
};
// Rows of /proc/net/dev in file order (state and speed left for the caller).
QList<NetRow> parseProcNetDev(const QByteArray &text);
// Position of the operational row with the largest in+out sum (32-bit,
// wrapping); the first row when none has traffic.
int selectBusiest(const QList<NetRow> &rows);
// Octets since the last sample; one wrap of the counter is absorbed, and a
// first sample (last 0) counts nothing.
quint32 octetsSince(quint32 current, quint32 last);
// "↓1000.00 bps", "↑0.98 Kbps", ...: thresholds decimal, divisors 1024.
QString rateText(quint32 bytes, bool inbound);
// Bar value of inbound traffic against the link speed; -1 when the speed is
// unknown (the bar keeps its value).
int netBarValue(quint32 inBytes, quint64 speedBitsPerSecond);

// One DRM client's engine busy times from an fdinfo file.
struct DrmClient {
    QString key; // driver, device and client id: one client seen through several fds counts once
    QMap<QString, quint64> engineNs;
};
bool parseDrmFdinfo(const QByteArray &text, DrmClient &out);
// Largest engine share of `elapsedNs`, from per-engine busy deltas, capped at 1.
float busiestEngineShare(const QMap<QString, quint64> &deltaNs, quint64 elapsedNs);

} // namespace yd::load
