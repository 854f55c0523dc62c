/*
 * Catches fatal signals, passes them to one process-wide filter and then lets the process die of
 * the same signal. Setting the first filter installs the handlers; from then on crashHandler()
 * runs the filter, which may write a dump, and finishes in endProcessAfterCrash(). Handlers are
 * shared by the process, but an alternate stack belongs to one thread, so each further thread has
 * to install its own.
 */
#include "yd_windows.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<int> g_debugFd{STDERR_FILENO};
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
std::atomic<bool> g_handlersInstalled{false};

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};

// write() may take only part of the data or be interrupted by a signal; the loop goes on from
// where it stopped, and only a real error returns false.
bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool writeText(int fd, const char *text)
{
    return writeAll(fd, text, std::strlen(text));
}

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory access)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (abort, e.g. an uncaught C++ exception)";
    case SIGSYS: return "SIGSYS (bad system call)";
    default: return "signal";
    }
}

void crashHandler(int sig, siginfo_t *info, void *context)
{
    EXCEPTION_POINTERS pointers{sig, info ? info->si_code : 0, info ? info->si_addr : nullptr, context};
    // The filter's return value is ignored: whatever it answers, the process ends below.
    if (LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load())
        filter(&pointers);
    endProcessAfterCrash(&pointers);
}

void installHandlers()
{
    // The exchange lets only the first caller through, so a later change of filter doesn't install
    // the handlers again.
    if (g_handlersInstalled.exchange(true))
        return;
    // backtrace() loads its unwinder on first use; do that now, not while
    // crashing.
    void *frames[4];
    backtrace(frames, 4);
    installCrashStackForThisThread();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = crashHandler;
    // SA_ONSTACK moves the handler to the alternate stack; after a stack overflow the normal one
    // has no room left for it. SA_SIGINFO supplies the fault address.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals)
        sigaction(sig, &action, nullptr);
}

} // namespace

void OutputDebugStringA(const char *text)
{
    if (text)
        writeText(g_debugFd.load(), text);
}

void OutputDebugStringW(const wchar_t *text)
{
    if (!text)
        return;
    char buffer[1024];
    std::mbstate_t state{};
    const wchar_t *src = text;
    while (src) {
        // wcsrtombs() advances src and sets it to null once the terminator is reached, which ends
        // the loop. Longer text goes out in pieces of at most 1023 bytes; a character the locale
        // can't express ends the output.
        const size_t n = std::wcsrtombs(buffer, &src, sizeof buffer - 1, &state);
        if (n == size_t(-1))
            break;
        writeAll(g_debugFd.load(), buffer, n);
    }
}

int setDebugOutputFd(int fd)
{
    return g_debugFd.exchange(fd);
}

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter)
{
    if (filter)
        installHandlers();
    return g_filter.exchange(filter);
}

namespace {
// A thread's crash stack, kept until the thread ends (it may crash at any
// time until then); only the kernel knew of it before, and every thread that
// ended left its stack behind.
struct CrashStack {
    void *memory = nullptr;
    // The kernel must forget the stack before it is freed, or a late signal would run on released
    // memory.
    ~CrashStack()
    {
        if (!memory)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        std::free(memory);
    }
};
} // namespace

void installCrashStackForThisThread()
{
    static thread_local CrashStack crashStack;
    if (crashStack.memory)
        return;
    const size_t size = 256 * 1024;
    void *memory = std::malloc(size);
    if (!memory)
        return;
    stack_t stack;
    stack.ss_sp = memory;
    stack.ss_size = size;
    stack.ss_flags = 0;
    // The memory is owned only once the kernel has accepted it; otherwise a later call may try
    // again.
    if (sigaltstack(&stack, nullptr) == 0)
        crashStack.memory = memory;
    else
        std::free(memory);
}

bool MiniDumpWriteDump(int fd, const EXCEPTION_POINTERS *info)
{
    char line[512];
    // `ok` latches the first failed write, and the text writes after it are skipped. `info` must
    // not be null.
    bool ok = writeText(fd, "crash dump\n");
    std::snprintf(line, sizeof line, "process: %ld\nthread: %ld\nsignal: %d %s\ncode: %d\naddress: %p\n",
                  long(getpid()), long(syscall(SYS_gettid)), info->signalNumber,
                  signalName(info->signalNumber), info->signalCode, info->faultAddress);
    ok = ok && writeText(fd, line);
    char exe[4096];
    if (currentExecutablePath(exe, sizeof exe) > 0)
        ok = ok && writeText(fd, "executable: ") && writeText(fd, exe) && writeText(fd, "\n");

    ok = ok && writeText(fd, "\nbacktrace:\n");
    void *frames[128];
    const int count = backtrace(frames, 128);
    // Writes straight to the descriptor, whereas backtrace_symbols() would allocate, which a
    // crashed heap may not survive. Its write errors don't reach `ok`.
    backtrace_symbols_fd(frames, count, fd);

    // The memory map turns the addresses above into file offsets.
    ok = ok && writeText(fd, "\nmemory map:\n");
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(maps, buffer, sizeof buffer)) > 0)
            ok = ok && writeAll(fd, buffer, size_t(n));
        ::close(maps);
    }
    return ok;
}

void endProcessAfterCrash(const EXCEPTION_POINTERS *info)
{
    const int sig = info ? info->signalNumber : SIGABRT;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // The default action must be back before the signal is unblocked and raised, or crashHandler()
    // would be entered again.
    sigaction(sig, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    // The kernel blocks a signal while its handler runs, so without this raise() would only leave
    // it pending.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    // Reached only if the signal didn't end the process; for SIGSEGV, 11, the status is 139.
    _exit(128 + sig);
}

size_t currentExecutablePath(char *buffer, size_t size)
{
    if (size == 0)
        return 0;
    // readlink() adds no terminator, so one byte is held back for it. A longer path is cut to fit.
    const ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
    if (n <= 0) {
        buffer[0] = '\0';
        return 0;
    }
    buffer[n] = '\0';
    return size_t(n);
}
