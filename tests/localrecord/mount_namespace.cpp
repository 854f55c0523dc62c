/*
 * Runs the mount tools and restarts the current test in a private mount namespace. The outer
 * process first probes whether unshare works, then starts its own executable again with a filter
 * for the running test and a marker in the environment. The child sees the marker and runs the
 * test body, which calls the mount helpers.
 */
#include "mount_namespace.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace lrtest {

namespace {
const char *const kInsideVar = "ZEZ_LR_IN_MOUNT_NS";

bool run(const QString &program, const QStringList &args, QString *error, int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Also false when the program could not be started. The error text is taken before kill() can
    // change it.
    if (!p.waitForFinished(timeoutMs)) {
        if (error)
            *error = program + ": " + p.errorString();
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (error)
        *error = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace

// Only the variable's presence counts; without it the child would start a child of its own.
bool insideMountNamespace() { return qEnvironmentVariableIsSet(kInsideVar); }

int runSelfInMountNamespace(QString *output, bool *skipped)
{
    *skipped = false;
    QString probe;
    // Running only `true` tells a refused namespace apart from a failing test.
    if (!run("unshare", {"-m", "--propagation", "private", "true"}, &probe)) {
        *output = probe;
        return kMountRefused;
    }
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name());
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kInsideVar, "1");
    p.setProcessEnvironment(env);
    p.start("unshare", {"-m", "--propagation", "private", QCoreApplication::applicationFilePath(), filter});
    // A child still running after 110 s gives -1, which the macro reports as a failure and not as
    // a skip.
    if (!p.waitForFinished(110000)) {
        p.kill();
        p.waitForFinished();
        *output = "the child did not finish";
        return -1;
    }
    *output = QString::fromLocal8Bit(p.readAll());
    *skipped = output->contains("[  SKIPPED ]") && !output->contains("[  FAILED  ]");
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool mountTmpfs(const QString &folder, qint64 sizeKiB, QString *error)
{
    QDir().mkpath(folder);
    return run("mount", {"-t", "tmpfs", "-o", QString("size=%1k").arg(sizeKiB), "tmpfs", folder}, error);
}

bool mountExt4Image(const QString &image, const QString &folder, int sizeMiB, QString *error, int rootReservePercent)
{
    QDir().mkpath(folder);
    // The chain stops at the first failing tool, so `error` holds the output of that step.
    return run("truncate", {"-s", QString("%1M").arg(sizeMiB), image}, error) &&
           run("mkfs.ext4", {"-q", "-F", "-m", QString::number(rootReservePercent), image}, error) &&
           run("mount", {"-o", "loop", image, folder}, error);
}

bool unmount(const QString &folder) { return run("umount", {folder}, nullptr); }

bool remount(const QString &folder, bool readOnly, QString *error)
{
    return run("mount", {"-o", readOnly ? "remount,ro" : "remount,rw", folder}, error);
}

} // namespace lrtest
