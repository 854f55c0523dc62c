#include "loadsampling.h"

#include <QList>
#include <QtMath>

namespace yd::load {

bool parseProcStat(const QByteArray &text, CpuTimes &out)
{
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 5 || f[0] != "cpu")
            continue;
        quint64 v[10] = {};
        for (int i = 1; i < f.size() && i <= 10; ++i)
            v[i - 1] = f[i].toULongLong();
        // user nice system idle iowait irq softirq steal (guest is inside user)
        const quint64 idle = v[3] + v[4];
        quint64 total = 0;
        for (int i = 0; i < 8; ++i)
            total += v[i];
        out.total = total;
        out.busy = total - idle;
        return true;
    }
    return false;
}

int cpuLoadPercent(const CpuTimes &prev, const CpuTimes &cur)
{
    if (cur.total <= prev.total || cur.busy < prev.busy)
        return 0;
    const double share = double(cur.busy - prev.busy) * 100.0 / double(cur.total - prev.total);
    return qMin(100, int(share));
}

int memLoadPercent(const QByteArray &meminfo)
{
    qint64 total = -1, available = -1;
    for (const QByteArray &line : meminfo.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 2)
            continue;
        if (f[0] == "MemTotal:")
            total = f[1].toLongLong();
        else if (f[0] == "MemAvailable:")
            available = f[1].toLongLong();
    }
    if (total <= 0 || available < 0)
        return -1;
    const double totalMiB = double(total) / 1024.0, availMiB = double(available) / 1024.0;
    return int(qAbs((totalMiB - availMiB) * 100.0 / totalMiB));
}

QList<NetRow> parseProcNetDev(const QByteArray &text)
{
    QList<NetRow> rows;
    for (const QByteArray &line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QList<QByteArray> f = line.mid(colon + 1).simplified().split(' ');
        if (f.size() < 9)
            continue;
        NetRow r;
        r.name = QString::fromLatin1(line.left(colon).trimmed());
        r.inOctets = quint32(f[0].toULongLong());
        r.outOctets = quint32(f[8].toULongLong());
        rows << r;
    }
    return rows;
}

int selectBusiest(const QList<NetRow> &rows)
{
    int chosen = 0;
    quint32 best = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (!rows[i].operational)
            continue;
        const quint32 sum = rows[i].inOctets + rows[i].outOctets;
        if (sum > best) {
            best = sum;
            chosen = i;
        }
    }
    return chosen;
}

quint32 octetsSince(quint32 current, quint32 last)
{
    return last == 0 ? 0 : quint32(current - last);
}

QString rateText(quint32 bytes, bool inbound)
{
    const double bits = double(bytes) * 8.0;
    double value = bits;
    const char *unit = "bps";
    if (bits > 1000000000.0) {
        value = bits / (1024.0 * 1024.0 * 1024.0);
        unit = "Gbps";
    } else if (bits > 1000000.0) {
        value = bits / (1024.0 * 1024.0);
        unit = "Mbps";
    } else if (bits > 1000.0) {
        value = bits / 1024.0;
        unit = "Kbps";
    }
    return QString::fromUtf8(inbound ? "↓" : "↑") + QString::asprintf("%.2f", value) + QLatin1Char(' ')
        + QLatin1String(unit);
}

int netBarValue(quint32 inBytes, quint64 speedBitsPerSecond)
{
    if (speedBitsPerSecond == 0)
        return -1;
    return int(qAbs(double(inBytes) * 8.0 * 100.0 / double(speedBitsPerSecond)));
}

bool parseDrmFdinfo(const QByteArray &text, DrmClient &out)
{
    QByteArray driver, pdev, client;
    out.engineNs.clear();
    for (const QByteArray &line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (key == "drm-driver")
            driver = value;
        else if (key == "drm-pdev")
            pdev = value;
        else if (key == "drm-client-id")
            client = value;
        else if (key.startsWith("drm-engine-") && !key.startsWith("drm-engine-capacity-")) {
            const QList<QByteArray> f = value.split(' ');
            if (!f.isEmpty() && (f.size() < 2 || f[1] == "ns"))
                out.engineNs[QString::fromLatin1(key.mid(11))] = f[0].toULongLong();
        }
    }
    if (client.isEmpty() || out.engineNs.isEmpty())
        return false;
    out.key = QString::fromLatin1(driver + '/' + pdev + '/' + client);
    return true;
}

float busiestEngineShare(const QMap<QString, quint64> &deltaNs, quint64 elapsedNs)
{
    if (elapsedNs == 0)
        return 0.0f;
    float best = 0.0f;
    for (quint64 d : deltaNs) {
        float share = float(double(d) / double(elapsedNs));
        if (share > 1.0f)
            share = 1.0f;
        if (share > best)
            best = share;
    }
    return best;
}

} // namespace yd::load
