/*
 * Tests the debug output, the executable path and the crash filter of yd_windows.h on a POSIX
 * system. The crashes happen in forked children, so that the parent survives to read the signal
 * from waitpid. In the parameterised test the child first sets g_dumpPath, then installs
 * writeDumpFilter, then crashes, and the parent reads the dump from the file. CrashCase pairs a
 * way to crash with the signal expected for it. A last test takes the filter away again and
 * expects the plain death by signal.
 */
#include "yd_windows.h"

#include "test_support.h"

#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened reads as empty, so a dump never written fails the checks on its
    // content.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(DebugOutput, NarrowAndWideTextReachTheChosenDescriptor)
{
    yd::test::TempDir dir;
    const QString path = dir.file("out.txt");
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const int previous = setDebugOutputFd(fd);
    OutputDebugStringA("narrow line\n");
    // A null text must add nothing: the file is compared with just the two lines around it.
    OutputDebugStringA(nullptr);
    OutputDebugStringW(L"wide line\n");
    // Put back before the close, or later debug output would go to a closed or reused descriptor.
    setDebugOutputFd(previous);
    ::close(fd);
    EXPECT_EQ(readFile(path), QByteArray("narrow line\nwide line\n"));
}

TEST(ExecutablePath, NamesThisTestProgram)
{
    char path[4096];
    ASSERT_GT(currentExecutablePath(path, sizeof path), 0u);
    EXPECT_TRUE(QByteArray(path).endsWith("/test_platform_windows"));
    char tiny[1];
    EXPECT_EQ(currentExecutablePath(tiny, 0), 0u);
}

// ---- crashes, each in a forked child ----

const char *g_dumpPath = nullptr;

long writeDumpFilter(EXCEPTION_POINTERS *info)
{
    const int fd = ::open(g_dumpPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    MiniDumpWriteDump(fd, info);
    ::close(fd);
    return 0;   // not handled: the process still ends with the crash
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
int recurse(int depth)
{
    // The volatile array and the addition after the call keep a real frame of over 4096 bytes on
    // each level, so the stack runs out soon instead of the recursion becoming a loop.
    volatile char pad[4096];
    pad[0] = char(depth);
    return recurse(depth + 1) + pad[0];
}
#pragma GCC diagnostic pop

struct CrashCase {
    const char *name;
    void (*crash)();
    int signal;
};

// The sanitizer build would report the store itself and stop there: the
// point is the signal the store raises.
__attribute__((no_sanitize("undefined"))) void nullWrite()
{
    volatile int *volatile target = nullptr;   // neither the store nor the address may be optimised away
    *target = 1;
}
void throwUncaught() noexcept(false) { throw std::runtime_error("nobody catches this"); }
// Through a noexcept frame, as from a Qt slot or a thread body: terminate.
void uncaughtException() noexcept { throwUncaught(); }
void stackOverflow() { recurse(0); }
void divideByZero()
{
    // SIGFPE from the kernel, like an integer division by zero.
    raise(SIGFPE);
}

class Crash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(Crash, FilterWritesDumpAndProcessDiesOfTheSignal)
{
    yd::test::TempDir dir;
    const QByteArray dumpPath = dir.file("crash.dmp").toLocal8Bit();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // These crashes are intended, so the child leaves no core file behind.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // This sets the child's own copy of the variable; in the parent it stays null. The bytes
        // belong to dumpPath, which is still alive when the filter runs.
        g_dumpPath = dumpPath.constData();
        SetUnhandledExceptionFilter(writeDumpFilter);
        GetParam().crash();
        _exit(0);   // never reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    const QByteArray dump = readFile(QString::fromLocal8Bit(dumpPath));
    EXPECT_TRUE(dump.contains(QByteArray("signal: ") + QByteArray::number(GetParam().signal))) << dump.left(300).constData();
    EXPECT_TRUE(dump.contains("backtrace:"));
    EXPECT_TRUE(dump.contains("test_platform_windows"));   // frames and map name the program
}

INSTANTIATE_TEST_SUITE_P(Kinds, Crash, ::testing::Values(
    CrashCase{"NullWrite", nullWrite, SIGSEGV},
    CrashCase{"UncaughtException", uncaughtException, SIGABRT},
    CrashCase{"StackOverflow", stackOverflow, SIGSEGV},
    CrashCase{"ArithmeticError", divideByZero, SIGFPE}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Crash, WithoutFilterTheDefaultActionEndsTheProcess)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        SetUnhandledExceptionFilter(writeDumpFilter);
        // Installed and then removed, so the test covers the removal and not merely a process that
        // never had a filter.
        SetUnhandledExceptionFilter(nullptr);
        nullWrite();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

} // namespace
