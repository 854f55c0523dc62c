#pragma once
// Writes a dump file beside the executable when a crash reaches the top of any
// thread, then ends the process at once, without a dialog. main() keeps one
// MiniDumper on its stack for almost the whole run.
//
// The file is named after the executable and the local time of the crash:
// "<program folder>/<base name>_YYYY_MM_DD_hh_mm_ss.dmp". A crashed process
// never ends with status 0.

#include <atomic>

struct EXCEPTION_POINTERS;

// Cleared by main() when another instance is running: a second instance on its
// way out writes no dump.
extern std::atomic<bool> crashDumpEnabled;

class MiniDumper {
public:
    // `showMessages`: write the failure texts to the debugger output. The dump
    // folder is not used: dumps always go to the program folder.
    explicit MiniDumper(bool showMessages = true, const char *dumpFolder = nullptr);
    ~MiniDumper();
    MiniDumper(const MiniDumper &) = delete;
    MiniDumper &operator=(const MiniDumper &) = delete;

    // Writes the dump of `info` and ends the process; returns only when the
    // process cannot be ended, with 0.
    long writeDump(EXCEPTION_POINTERS *info);

    // The dump file name for the given local time, in the program folder of
    // `executablePath` (for tests and the crash path alike).
    static void dumpFileName(char *out, unsigned size, const char *executablePath, int year, int month,
                             int day, int hour, int minute, int second);

    // The local time offsets from one moment on: the offset then and each
    // change of it (summer time) found in the days after. The crash path
    // cannot ask the time zone database (it takes locks), so the dumper
    // reads this table, made when it is built.
    struct LocalOffsets {
        static constexpr int kMax = 16;
        long long from[kMax] = {};  // seconds since 1970 (UTC) an offset holds from
        long offset[kMax] = {};     // seconds east of UTC
        int count = 0;
    };
    static LocalOffsets localOffsets(long long fromSeconds, int days);
    // The offset in force at `seconds` (the last one when the table ends
    // before it); 0 for an empty table.
    static long offsetAt(const LocalOffsets &table, long long seconds);

private:
    EXCEPTION_POINTERS *m_exceptionPointers = nullptr;
    char m_dumpPath[4096] = {};
    bool m_showMessages;
    LocalOffsets m_offsets;  // the next years' offsets, from construction on
};

// The filter installed by MiniDumper.
long crashExceptionFilter(EXCEPTION_POINTERS *info);
