#pragma once
// The processor times of the whole machine as Windows reports them: three
// counters of 100-nanosecond units since start, summed over all processors;
// kernel time includes idle time. Made of the kernel's "cpu" line.

#include <cstdint>

struct FILETIME {
    uint32_t dwLowDateTime;
    uint32_t dwHighDateTime;
};

// False (and nothing written) when the times cannot be read.
bool GetSystemTimes(FILETIME *idleTime, FILETIME *kernelTime, FILETIME *userTime);

// The file read for the times ("/proc/stat"); a test points it elsewhere.
// Returns the previous path.
const char *setSystemTimesSource(const char *path);

inline uint64_t fileTimeValue(const FILETIME &t)
{
    return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}
