#include "freed_memory.h"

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
