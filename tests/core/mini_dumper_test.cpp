/*
 * Checks how a crash dump is named and that a crash leaves one. The naming functions and the time
 * zone table are called directly, with fixed times. The crashes happen in a separate program,
 * copied into a temporary folder and run there, because a crash would end the test program too.
 * Its exit, error output and the dump files in that folder are then compared with what the kind of
 * crash calls for.
 */
#include "date_text.h"
#include "mini_dumper.h"

#include "test_support.h"

#include <QDateTime>
#include <ctime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// A dump written after the clocks moved is named by the clock then: the
// table made at start-up holds the summer-time changes of the next years.
TEST(CrashDumpName, TheOffsetFollowsTheSummerTimeChangesAfterStartUp)
{
    const QByteArray saved = qgetenv("TZ");
    // An unset TZ and an empty one look the same in qgetenv's result but mean different things to
    // the C library, so whether it was set is remembered apart.
    const bool had = qEnvironmentVariableIsSet("TZ");
    // Offsets are in seconds east of UTC: St John's has -12600 (-3:30) in winter and -9000 (-2:30)
    // in summer. Tehran has one offset all year and covers a zone without changes.
    const struct {
        const char *zone;
        long winter, summer;
    } zones[] = {{"Europe/Berlin", 3600, 7200}, {"America/St_Johns", -12600, -9000}, {"Asia/Tehran", 12600, 12600}};
    // 2027-01-07 12:00 UTC, then a moment of July.
    const long long start = 1799323200, july = start + 180LL * 86400;
    for (const auto &z : zones) {
        SCOPED_TRACE(z.zone);
        qputenv("TZ", z.zone);
        // localtime_r is not required to look at TZ again, so each change of the variable is
        // followed by tzset.
        tzset();
        const MiniDumper::LocalOffsets table = MiniDumper::localOffsets(start, 3 * 366);
        EXPECT_EQ(MiniDumper::offsetAt(table, start), z.winter);
        EXPECT_EQ(MiniDumper::offsetAt(table, july), z.summer);
        EXPECT_EQ(MiniDumper::offsetAt(table, july + 365LL * 86400), z.summer) << "a year later";
        if (z.winter != z.summer) {
            // Each change is found to the second.
            ASSERT_GE(table.count, 2);
            // Entry 0 covers the start, so entry 1 is the first change after it. From a January
            // start in these northern zones, that is the step from winter to summer time.
            const long long change = table.from[1];
            EXPECT_EQ(MiniDumper::offsetAt(table, change - 1), z.winter);
            EXPECT_EQ(MiniDumper::offsetAt(table, change), z.summer);
            const time_t before = time_t(change - 1), at = time_t(change);
            struct tm a, b;
            ASSERT_TRUE(localtime_r(&before, &a) && localtime_r(&at, &b));
            // The C library must change its offset between the same two neighbouring seconds,
            // which ties the table to the system's zone data.
            EXPECT_NE(a.tm_gmtoff, b.tm_gmtoff);
        }
    }
    if (had)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    // Needed in both cases, or later tests would go on with the last zone of the loop.
    tzset();
}

TEST(CrashDumpName, ProgramFolderBaseNameAndLocalTime)
{
    // Only the part after the last dot of the file name is dropped, so vms.client.bin becomes
    // vms.client, and the dotted folder stays whole. A bare name gives a relative dump name.
    // Numbers are padded with zeros, month 3 becoming 03.
    const struct { const char *exe, *expected; } cases[] = {
        {"/opt/zez/vmsclient.exe", "/opt/zez/vmsclient_2024_03_05_14_07_09.dmp"},
        {"/opt/zez/vmsclient", "/opt/zez/vmsclient_2024_03_05_14_07_09.dmp"},
        {"/opt/z.ez/vms.client.bin", "/opt/z.ez/vms.client_2024_03_05_14_07_09.dmp"},
        {"vmsclient", "vmsclient_2024_03_05_14_07_09.dmp"},
    };
    for (const auto &c : cases) {
        char name[512];
        MiniDumper::dumpFileName(name, sizeof name, c.exe, 2024, 3, 5, 14, 7, 9);
        EXPECT_STREQ(name, c.expected) << c.exe;
    }
}

// exitCode means something only when status is NormalExit; after a crash the tests go by status
// alone.
struct ProbeRun {
    QProcess::ExitStatus status;
    int exitCode;
    QByteArray errors;
    QStringList dumps;
    QDateTime started, ended;
};

// Copies the probe into `folder` (its program folder) and runs it there.
ProbeRun runProbe(const QString &folder, const QStringList &args)
{
    // The dump is written beside the program, so running a copy keeps the dumps in the test's own
    // folder, where they can be counted.
    const QString probe = folder + "/crash_probe";
    // QFile::copy does not overwrite, so a copy left in the folder would make it fail.
    QFile::remove(probe);
    EXPECT_TRUE(QFile::copy(yd::test::binDir() + "/crash_probe", probe));
    QFile::setPermissions(probe, QFile::permissions(probe) | QFileDevice::ExeOwner);
    ProbeRun run;
    // One second is added at either end of the run, to leave slack when the time in the dump's
    // name is compared.
    run.started = QDateTime::currentDateTime().addSecs(-1);
    QProcess p;
    p.start(probe, args);
    EXPECT_TRUE(p.waitForFinished(20000));   // a guard against a hang, not a wait
    run.ended = QDateTime::currentDateTime().addSecs(1);
    run.status = p.exitStatus();
    run.exitCode = p.exitCode();
    run.errors = p.readAllStandardError();
    run.dumps = QDir(folder).entryList({"*.dmp"}, QDir::Files);
    return run;
}

struct DumpCase {
    const char *kind;
};

class CrashDump : public ::testing::TestWithParam<DumpCase> {};

TEST_P(CrashDump, WritesOneDumpAndNeverExitsZero)
{
    yd::test::TempDir dir;
    const ProbeRun run = runProbe(dir.path(), {GetParam().kind});
    // Either ending will do: death by a signal or a non-zero exit code. What must not happen is a
    // crash that looks like success to whoever started the program.
    EXPECT_TRUE(run.status == QProcess::CrashExit || run.exitCode != 0) << run.exitCode;
    ASSERT_EQ(run.dumps.size(), 1) << run.errors.constData();
    const QRegularExpressionMatch m =
        QRegularExpression("^crash_probe_(\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d)\\.dmp$").match(run.dumps.first());
    ASSERT_TRUE(m.hasMatch()) << run.dumps.first().toStdString();
    const QDateTime when = parseDateTime(m.captured(1), "yyyy_MM_dd_hh_mm_ss");
    // The name holds whole seconds, so the milliseconds of the start are taken off: a start at
    // 14:07:09.400 must not rule out a dump named 14_07_09.
    EXPECT_GE(when, run.started.addMSecs(-run.started.time().msec()));
    EXPECT_LE(when, run.ended);
    QFile dump(dir.file(run.dumps.first()));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    EXPECT_TRUE(text.contains("backtrace:"));
    EXPECT_TRUE(text.contains("crash_probe"));
}

// The kind is both the probe's argument and the test's name suffix, so it may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, CrashDump,
    ::testing::Values(DumpCase{"segv"}, DumpCase{"exception"}, DumpCase{"overflow"}, DumpCase{"thread"}),
    [](const auto &info) { return std::string(info.param.kind); });

TEST(CrashDump, DisabledInASecondInstance)
{
    yd::test::TempDir dir;
    // The crash must still end in failure; only the dump file is held back.
    const ProbeRun run = runProbe(dir.path(), {"segv", "nodump"});
    EXPECT_TRUE(run.status == QProcess::CrashExit || run.exitCode != 0);
    EXPECT_TRUE(run.dumps.isEmpty());
}

TEST(CrashDump, UnwritableDumpReportsAndStillFails)
{
    yd::test::TempDir dir;
    // Folders stand where the dump of every second of the run would go.
    const QDateTime now = QDateTime::currentDateTime();
    // A file cannot be created where a folder has its name, which holds even for a user whom
    // permissions do not stop. The names run from 2 seconds before to 30 after, beyond the 20
    // seconds the probe is given. The listing of dumps takes files only, so these folders would
    // not count.
    for (int s = -2; s <= 30; ++s)
        QDir().mkpath(dir.file("crash_probe_" + formatDateTime(now.addSecs(s), "yyyy_MM_dd_hh_mm_ss") + ".dmp"));
    const ProbeRun run = runProbe(dir.path(), {"segv"});
    EXPECT_TRUE(run.status == QProcess::CrashExit || run.exitCode != 0);
    EXPECT_TRUE(run.errors.contains("-----------MiniDumper-----------\nFailed to create the mini-dump file '"))
        << run.errors.constData();
}

TEST(CrashDump, NoCrashNoDump)
{
    yd::test::TempDir dir;
    // The counterpart to the crashing kinds: starting and ending normally must leave no dump, so
    // the dumps above come from the crash itself.
    const ProbeRun run = runProbe(dir.path(), {"none"});
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.dumps.isEmpty());
}

} // namespace
