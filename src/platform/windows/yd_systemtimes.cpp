/*
 * Reads the summary line of a /proc/stat style file and converts its tick counts to the
 * 100-nanosecond units of FILETIME. All values are parsed before the first result is stored, so a
 * failure leaves the caller's structures alone.
 */
#include "yd_systemtimes.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Only the pointer is kept, so a path set here must outlive its use.
std::atomic<const char *> g_source{"/proc/stat"};

void store(FILETIME *t, uint64_t v)
{
    t->dwLowDateTime = uint32_t(v & 0xffffffffu);
    t->dwHighDateTime = uint32_t(v >> 32);
}

} // namespace

const char *setSystemTimesSource(const char *path)
{
    return g_source.exchange(path ? path : "/proc/stat");
}

bool GetSystemTimes(FILETIME *idleTime, FILETIME *kernelTime, FILETIME *userTime)
{
    FILE *f = std::fopen(g_source.load(), "re");
    if (!f)
        return false;
    char line[512];
    bool ok = false;
    // user nice system idle iowait irq softirq steal, in clock ticks.
    unsigned long long v[8] = {};
    while (std::fgets(line, sizeof line, f)) {
        // The space matters: it passes over the per-processor lines "cpu0", "cpu1" and so on.
        if (std::strncmp(line, "cpu ", 4) != 0)
            continue;
        const int n = std::sscanf(line + 4, "%llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3],
                                  &v[4], &v[5], &v[6], &v[7]);
        // Four columns are enough; missing later ones stay 0.
        ok = n >= 4;
        break;
    }
    std::fclose(f);
    if (!ok)
        return false;
    long hz = sysconf(_SC_CLK_TCK);
    if (hz <= 0)
        hz = 100;
    // At 100 ticks a second one tick is 100000 units.
    const uint64_t unit = 10000000ull / uint64_t(hz);
    const uint64_t idle = (v[3] + v[4]) * unit;
    const uint64_t kernel = (v[2] + v[5] + v[6] + v[7]) * unit + idle;
    const uint64_t user = (v[0] + v[1]) * unit;
    if (idleTime)
        store(idleTime, idle);
    if (kernelTime)
        store(kernelTime, kernel);
    if (userTime)
        store(userTime, user);
    return true;
}
