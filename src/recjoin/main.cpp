// recjoin: merges recorded files into one container on requests read from
// shared memory. It runs until its process is ended from outside.

#include "mergeprogress.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <atomic>
#include <memory>

#ifndef Q_OS_WIN
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

#ifndef Q_OS_WIN
int g_quitPipe[2] = {-1, -1};

void onQuitSignal(int)
{
    recjoin::ydNewFile::requestShutdown();
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_quitPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the event loop, so that running jobs are stopped in
// order and their partial containers removed.
void installQuitSignals(QCoreApplication &app)
{
    if (::pipe(g_quitPipe) != 0)
        return;
    ::fcntl(g_quitPipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(g_quitPipe[1], F_SETFD, FD_CLOEXEC);
    auto *notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction sa = {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    // A file-size limit must make a write fail (and the job report it), not
    // end the process.
    ::signal(SIGXFSZ, SIG_IGN);
}
#endif

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
#ifndef Q_OS_WIN
    installQuitSignals(app);
#endif
    recjoin::MergeChannelOptions options;
    // Settings from the environment; the defaults are the starter's.
    options.pollIntervalMs = qMax(1, envInt("RECJOIN_POLL_MS", options.pollIntervalMs));
    options.maxRunningJobs = qMax(1, envInt("RECJOIN_MAX_JOBS", options.maxRunningJobs));
    const QString suffix = qEnvironmentVariable("RECJOIN_KEY_SUFFIX");
    options.replyKey += suffix;
    options.requestKey += suffix;
#ifndef Q_OS_WIN
    // Fault injection for crash tests: the process stops itself (SIGSTOP)
    // after this many copied chunks, so that a test can kill it mid-merge;
    // once continued, the job is held there until the program is ended.
    const int stopAfter = envInt("RECJOIN_STOP_AFTER_CHUNKS", 0);
    if (stopAfter > 0) {
        auto chunks = std::make_shared<std::atomic<int>>(0);
        options.chunkObserver = [chunks, stopAfter](quint64) {
            if (chunks->fetch_add(1) + 1 != stopAfter)
                return;
            ::raise(SIGSTOP);
            while (!recjoin::ydNewFile::shutdownRequested())
                QThread::msleep(1);
        };
    }
#endif
    recjoin::mergeProgress poller(options);
    poller.start();
    return app.exec();
}
