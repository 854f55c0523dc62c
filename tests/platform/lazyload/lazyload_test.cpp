// The libraries opened on their first call: every kind of argument and
// result passes through a stub unchanged, on the first call and later, the
// library is opened by the first call and not before, at once from several
// threads, and a library or function missing at run time ends the program
// with its name.
#include "lazyload.h"
#include "probe_cases.h"
#include "test_support.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// Through stubs already bound: each call is one indirect jump.
TEST(LazyLoad, ArgumentsAndResultsPassThroughBoundStubs)
{
    int count = 0;
    const probecases::Case *cases = probecases::cases(&count);
    // The first call binds them all.
    probe_add(0, 0);
    for (int i = 0; i < count; ++i)
        EXPECT_DOUBLE_EQ(cases[i].call(), cases[i].expected) << cases[i].name;
    EXPECT_TRUE(yd::lazyload::isLoaded("liblazyload_probe.so"));
    EXPECT_FALSE(yd::lazyload::isLoaded("liblazyload_probe_never_built.so"));
}

struct CallerRun {
    int exitCode = -1;
    bool crashed = false;
    QString out, err;
};

// The caller program with `folder` (under the probe libraries' folder, or
// none) as the place where its library is found.
CallerRun runCaller(const QStringList &arguments, const QString &folder)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("LD_LIBRARY_PATH");
    if (!folder.isEmpty())
        env.insert("LD_LIBRARY_PATH", yd::test::binDir() + "/lazyload_probe/" + folder);
    p.setProcessEnvironment(env);
    p.start(yd::test::binDir() + "/lazyload_probe_caller", arguments);
    CallerRun r;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

struct ProcessCase {
    const char *what;
    const char *argument;
    const char *folder;
    bool crashes;
    const char *out;   // every line of it, in order
    const char *err;   // a part of it
};

TEST(LazyLoad, FirstCallsMissingLibrariesAndFunctionsInAProgram)
{
    const ProcessCase cases[] = {
        {"opened by the first call, not before", "first", "complete", false, "before=0\nsum=42\nafter=1\n", ""},
        {"first call from eight threads at once", "threads", "complete", false, "right=8 of 8\n", ""},
        {"a function the library has", "newer", "complete", false, "sum=3\nnewer=7\n", ""},
        {"a function an older library lacks: that call ends the program", "newer", "older", true, "sum=3\n",
         "the library lacks the function probe_newer_only: liblazyload_probe_v.so"},
        {"a library not there: the first call ends the program", "first", "", true, "before=0\n",
         "cannot open the library liblazyload_probe_v.so: liblazyload_probe_v.so: cannot open shared object "
         "file"},
    };
    for (const ProcessCase &c : cases) {
        SCOPED_TRACE(c.what);
        const CallerRun r = runCaller({c.argument}, c.folder);
        EXPECT_EQ(r.crashed, c.crashes) << r.err.toStdString();
        if (!c.crashes)
            EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out.toStdString(), c.out);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.err))) << r.err.toStdString();
    }
}

// Each as the first call of its process: through the binder's trampoline,
// which must hand on every argument register, the stack and the result.
TEST(LazyLoad, ArgumentsAndResultsPassThroughTheFirstCall)
{
    int count = 0;
    const probecases::Case *cases = probecases::cases(&count);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].name);
        const CallerRun r = runCaller({"call", QString::number(i)}, "complete");
        ASSERT_FALSE(r.crashed) << r.err.toStdString();
        ASSERT_TRUE(r.out.startsWith("value=")) << r.out.toStdString();
        EXPECT_DOUBLE_EQ(r.out.mid(6).trimmed().toDouble(), cases[i].expected);
    }
}

} // namespace
