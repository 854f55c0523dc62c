#include "freed_memory.h"

#include <QFile>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace yd {

bool returnFreedMemory()
{
#if defined(__GLIBC__)
    // 0: keep no pad at the top; every arena's free pages are given back.
    malloc_trim(0);
    return true;
#else
    return false;
#endif
}

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

FreedMemoryReturner::FreedMemoryReturner(int intervalMs, QObject *parent) : QObject(parent)
{
    // A coarse timer: the moment does not matter, only that it comes.
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (returnFreedMemory())
            ++m_returns;
    });
    m_timer.start(intervalMs);
}

} // namespace yd
