#include "freed_memory.h"

#include <QFile>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace yd {

namespace {

// The returners alive: the first maps large blocks of their own, the last
// gone puts the threshold back at glibc's starting value (fixed from then
// on: glibc stops moving it itself once it was set).
std::atomic<int> g_returners{0};

#if defined(__GLIBC__)
// glibc's smallest threshold of its own (it only ever raises it).
constexpr int kGlibcMmapThreshold = 128 * 1024;
#endif

void mapLargeBlocks(bool on)
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, on ? kMappedBlockBytes : kGlibcMmapThreshold);
#else
    (void)on;
#endif
}

} // namespace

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
    if (g_returners.fetch_add(1) == 0)
        mapLargeBlocks(true);
    // A coarse timer: the moment does not matter, only that it comes.
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (returnFreedMemory())
            ++m_returns;
    });
    m_timer.start(intervalMs);
}

FreedMemoryReturner::~FreedMemoryReturner()
{
    if (g_returners.fetch_sub(1) == 1)
        mapLargeBlocks(false);
}

} // namespace yd
