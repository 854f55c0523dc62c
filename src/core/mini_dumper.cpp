/*
 * Writes a dump file beside the executable when the process crashes, then ends the process.
 * Constructing a MiniDumper works out the local clock's UTC offsets in advance, publishes the
 * object in g_dumper and installs crashExceptionFilter. On a crash the filter picks up that object
 * and calls writeDump, which turns UTC into local time by the stored table and plain arithmetic,
 * builds the file name and saves the dump. The dumper must therefore stay alive for as long as
 * crashes are to be caught.
 */
#include "mini_dumper.h"

#include "yd_windows.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

std::atomic<bool> crashDumpEnabled{true};

namespace {

std::atomic<MiniDumper *> g_dumper{nullptr};
// Taken by the first thread to enter writeDump and never released here.
std::atomic<bool> g_dumpLock{false};

// Civil date of a count of days since 1970-01-01 (no locks, no time zone
// files: safe while crashing).
void civilFromDays(long long z, int *y, int *m, int *d)
{
    // Counts from 1 March of year 0, so that a leap day comes last in its year. Day 0 becomes
    // 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, which gives 1 January 1970.
    z += 719468;
    // Division truncates towards zero, so negative counts are shifted first to round down.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = (long long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = int(doy - (153 * mp + 2) / 5 + 1);
    *m = int(mp < 10 ? mp + 3 : mp - 9);
    *y = int(yy + (*m <= 2));
}

} // namespace

long crashExceptionFilter(EXCEPTION_POINTERS *info)
{
    MiniDumper *dumper = g_dumper.load();
    if (dumper && crashDumpEnabled.load())
        return dumper->writeDump(info);
    return 0;
}

MiniDumper::MiniDumper(bool showMessages, const char *)
    : m_showMessages(showMessages)
{
    // Three years of summer-time changes: a dump written after one is named
    // by the clock the operator sees then, not the one at start-up.
    m_offsets = localOffsets((long long)time(nullptr), 3 * 366);
    // Published only after m_offsets is filled, since a crash may use the object from here on.
    g_dumper.store(this);
    SetUnhandledExceptionFilter(crashExceptionFilter);
}

MiniDumper::~MiniDumper()
{
    MiniDumper *self = this;
    // Unhooks only while this object is still the registered one; a dumper constructed later keeps
    // its place and the filter.
    if (g_dumper.compare_exchange_strong(self, nullptr))
        SetUnhandledExceptionFilter(nullptr);
}

namespace {
long offsetOf(long long seconds)
{
    const time_t t = time_t(seconds);
    struct tm local;
    return localtime_r(&t, &local) ? local.tm_gmtoff : 0;
}
} // namespace

MiniDumper::LocalOffsets MiniDumper::localOffsets(long long fromSeconds, int days)
{
    LocalOffsets table;
    table.from[0] = fromSeconds;
    table.offset[0] = offsetOf(fromSeconds);
    table.count = 1;
    // Day by day; a change within a day is found to the second by halving.
    long long at = fromSeconds;
    // Once kMax rows are filled the search stops, and the last offset found applies to all later
    // times.
    for (int i = 0; i < days && table.count < LocalOffsets::kMax; ++i) {
        const long long next = at + 86400;
        const long before = table.offset[table.count - 1];
        if (offsetOf(next) != before) {
            long long lo = at, hi = next;  // offset(lo) == before, offset(hi) differs
            // At most 17 halvings narrow a day of 86400 seconds; hi ends as the first second with
            // the new offset.
            while (hi - lo > 1) {
                const long long mid = lo + (hi - lo) / 2;
                (offsetOf(mid) == before ? lo : hi) = mid;
            }
            table.from[table.count] = hi;
            table.offset[table.count] = offsetOf(hi);
            ++table.count;
        }
        at = next;
    }
    return table;
}

long MiniDumper::offsetAt(const LocalOffsets &table, long long seconds)
{
    // Times before the first row take its offset; an empty table means UTC.
    long offset = table.count > 0 ? table.offset[0] : 0;
    for (int i = 1; i < table.count && table.from[i] <= seconds; ++i)
        offset = table.offset[i];
    return offset;
}

void MiniDumper::dumpFileName(char *out, unsigned size, const char *executablePath, int year, int month,
                              int day, int hour, int minute, int second)
{
    const char *slash = std::strrchr(executablePath, '/');
    const size_t folderLength = slash ? size_t(slash - executablePath) + 1 : 0;
    const char *base = executablePath + folderLength;
    const char *dot = std::strrchr(base, '.');
    // For "/opt/app/viewer.bin" the folder part is 9 characters and the base 6, giving
    // "/opt/app/viewer_..."; a leading dot does not count as an extension.
    const size_t baseLength = dot && dot != base ? size_t(dot - base) : std::strlen(base);
    std::snprintf(out, size, "%.*s%.*s_%4d_%02d_%02d_%02d_%02d_%02d.dmp", int(folderLength), executablePath,
                  int(baseLength), base, year, month, day, hour, minute, second);
}

long MiniDumper::writeDump(EXCEPTION_POINTERS *info)
{
    m_exceptionPointers = info;

    // A second crashing thread waits here; the first dump ends the process.
    while (g_dumpLock.exchange(true)) {
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }

    char failure[4300] = {};
    char exe[4096];
    if (currentExecutablePath(exe, sizeof exe) == 0) {
        std::snprintf(failure, sizeof failure, "Cannot find the program file (error %d)", errno);
    } else {
        const long long utc = (long long)time(nullptr);
        const long long local = utc + offsetAt(m_offsets, utc);
        long long days = local / 86400;
        long long secs = local % 86400;
        // The remainder of a negative time is negative: -3600 becomes 82800 seconds on day -1,
        // that is 23:00 of the day before.
        if (secs < 0) {
            secs += 86400;
            --days;
        }
        int y, mo, d;
        civilFromDays(days, &y, &mo, &d);
        dumpFileName(m_dumpPath, sizeof m_dumpPath, exe, y, mo, d, int(secs / 3600), int(secs / 60 % 60),
                     int(secs % 60));
        const int fd = ::open(m_dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::snprintf(failure, sizeof failure, "Failed to create the mini-dump file '%s' (error %d)",
                          m_dumpPath, errno);
        } else {
            const bool written = MiniDumpWriteDump(fd, m_exceptionPointers);
            // Saved at once, because close() may overwrite errno.
            const int error = errno;
            ::close(fd);
            if (written)
                endProcessAfterCrash(m_exceptionPointers);
            std::snprintf(failure, sizeof failure, "Failed to save the mini-dump file to '%s' (error %d)",
                          m_dumpPath, error);
        }
    }
    if (m_showMessages) {
        char text[4400];
        std::snprintf(text, sizeof text, "-----------MiniDumper-----------\n%s\n", failure);
        OutputDebugStringA(text);
    }
    // Nothing is returned after this call, so it must not come back.
    endProcessAfterCrash(m_exceptionPointers);
}
