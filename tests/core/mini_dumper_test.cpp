#include "date_text.h"
#include "mini_dumper.h"

#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(CrashDumpName, ProgramFolderBaseNameAndLocalTime)
{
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
    const QString probe = folder + "/crash_probe";
    QFile::remove(probe);
    EXPECT_TRUE(QFile::copy(yd::test::binDir() + "/crash_probe", probe));
    QFile::setPermissions(probe, QFile::permissions(probe) | QFileDevice::ExeOwner);
    ProbeRun run;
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
    EXPECT_TRUE(run.status == QProcess::CrashExit || run.exitCode != 0) << run.exitCode;
    ASSERT_EQ(run.dumps.size(), 1) << run.errors.constData();
    const QRegularExpressionMatch m =
        QRegularExpression("^crash_probe_(\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d)\\.dmp$").match(run.dumps.first());
    ASSERT_TRUE(m.hasMatch()) << run.dumps.first().toStdString();
    const QDateTime when = parseDateTime(m.captured(1), "yyyy_MM_dd_hh_mm_ss");
    EXPECT_GE(when, run.started.addMSecs(-run.started.time().msec()));
    EXPECT_LE(when, run.ended);
    QFile dump(dir.file(run.dumps.first()));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    EXPECT_TRUE(text.contains("backtrace:"));
    EXPECT_TRUE(text.contains("crash_probe"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CrashDump,
    ::testing::Values(DumpCase{"segv"}, DumpCase{"exception"}, DumpCase{"overflow"}, DumpCase{"thread"}),
    [](const auto &info) { return std::string(info.param.kind); });

TEST(CrashDump, DisabledInASecondInstance)
{
    yd::test::TempDir dir;
    const ProbeRun run = runProbe(dir.path(), {"segv", "nodump"});
    EXPECT_TRUE(run.status == QProcess::CrashExit || run.exitCode != 0);
    EXPECT_TRUE(run.dumps.isEmpty());
}

TEST(CrashDump, UnwritableDumpReportsAndStillFails)
{
    yd::test::TempDir dir;
    // Folders stand where the dump of every second of the run would go.
    const QDateTime now = QDateTime::currentDateTime();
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
    const ProbeRun run = runProbe(dir.path(), {"none"});
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.dumps.isEmpty());
}

} // namespace
