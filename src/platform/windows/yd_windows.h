#pragma once
// The few Windows services the desktop program uses for diagnostics and crash
// dumps, made of their Linux equivalents:
//  - debugger output goes to stderr (or a descriptor chosen by a test);
//  - an unhandled exception is a fatal signal (SIGSEGV, SIGBUS, SIGFPE,
//    SIGILL, SIGABRT, SIGSYS), caught on an alternate stack so that even a
//    stack overflow reaches the filter;
//  - a dump is a text file with the signal, the faulting address, a backtrace
//    and the memory map needed to resolve it.
// Everything reachable from the crash path is async-signal-safe or close to it
// (no allocation after installation).

#include <cstddef>

// ---- debugger output ----
void OutputDebugStringA(const char *text);
void OutputDebugStringW(const wchar_t *text);
// Sends debugger output to `fd` instead of stderr; returns the previous one.
int setDebugOutputFd(int fd);

// ---- unhandled exceptions ----
struct EXCEPTION_POINTERS {
    int signalNumber;     // the fatal signal
    int signalCode;       // si_code
    void *faultAddress;   // si_addr
    void *context;        // ucontext_t of the crashing thread
};
using LPTOP_LEVEL_EXCEPTION_FILTER = long (*)(EXCEPTION_POINTERS *);

// Installs `filter` for every fatal signal (on first use also the handlers and
// this thread's alternate stack) and returns the previous filter; null removes
// it, after which a crash ends the process the default way.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
// Gives the calling thread its own alternate signal stack, so that a stack
// overflow on it can still be reported. Worker threads may call it once.
void installCrashStackForThisThread();

// Writes the dump of `info` to the open descriptor `fd`; false when a write
// failed (errno tells why).
bool MiniDumpWriteDump(int fd, const EXCEPTION_POINTERS *info);

// Ends the process after a crash. It never ends with status 0: it dies of the
// crash's own signal (as the parent and the shell expect), or exits with
// 128 + signal number if that signal cannot end it.
[[noreturn]] void endProcessAfterCrash(const EXCEPTION_POINTERS *info);

// The executable's full path into `buffer` (NUL-terminated); its length, or 0.
size_t currentExecutablePath(char *buffer, size_t size);
