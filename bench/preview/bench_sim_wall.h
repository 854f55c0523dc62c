#pragma once
// What the benchmarks that fill windows from a simulated recorder share: the
// CPU clock, an event-loop pump, the preview environment with an all-rights
// user, a quiet device-record environment, and the simulated device logged
// in with its channels.
#include "device_login_mode.h"
#include "devicerecordenv.h"
#include "deviceiteminfo.h"
#include "httpobj.h"
#include "previewenv.h"
#include "ydchanneldata.h"
#include "ydcuruserright.h"
#include "ydnet.h"
#include "ydusertable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QEventLoop>
#include <QList>
#include <QNetworkAccessManager>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace benchsim {

// CPU seconds (user and system) of RUSAGE_SELF or RUSAGE_CHILDREN.
inline double cpu(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// This process's CPU seconds over a steady window of `seconds` of the event
// loop, and the window's own wall time; the caller reads its counters right
// before and after.
// Each thread of this process: its name and the CPU time it has run (the
// scheduler's nanoseconds), by thread id.
struct ThreadTime {
    QString name;
    double seconds = 0;
};
inline QMap<qint64, ThreadTime> threadTimes()
{
    QMap<qint64, ThreadTime> all;
    const qint64 self = getpid();
    for (const QString &tid : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/self/task/" + tid + "/schedstat"), comm("/proc/self/task/" + tid + "/comm");
        if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        bool ok = false;
        const double ns = QString::fromLatin1(stat.readAll()).section(' ', 0, 0).toDouble(&ok);
        if (!ok)
            continue;
        // The process's first thread runs the event loop: the window's thread.
        const QString name = tid.toLongLong() == self ? QStringLiteral("window") : QString::fromLatin1(comm.readAll()).trimmed();
        all.insert(tid.toLongLong(), {name, ns / 1e9});
    }
    return all;
}

// Where a window's CPU went, by thread name: what each thread ran between
// the two snapshots (a thread made meanwhile counts from zero). A thread
// that ended meanwhile is not seen at the end: what it had run by the first
// snapshot goes to `gone`, by name, for a caller that learns its final time
// elsewhere; otherwise its share is in what the process's own clock has
// beyond the names.
inline QMap<QString, double> cpuByThreadName(const QMap<qint64, ThreadTime> &before, const QMap<qint64, ThreadTime> &after,
                                             QMap<QString, double> *gone = nullptr)
{
    QMap<QString, double> by;
    for (auto it = after.begin(); it != after.end(); ++it)
        by[it->name] += it->seconds - before.value(it.key()).seconds;
    if (gone)
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!after.contains(it.key()))
                (*gone)[it->name] += it->seconds;
    return by;
}

struct SteadyWindow {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    QMap<QString, double> byThread; // CPU seconds by thread name
    QMap<QString, double> gone;     // see cpuByThreadName
};

inline SteadyWindow steadyWindow(double seconds)
{
    const QMap<qint64, ThreadTime> t0 = threadTimes();
    const double c0 = cpu(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    pump(int(seconds * 1000));
    const double c1 = cpu(RUSAGE_SELF);
    const double wall = clock.nsecsElapsed() / 1e9;
    SteadyWindow w{c1 - c0, wall, {}, {}};
    w.byThread = cpuByThreadName(t0, threadTimes(), &w.gone);
    return w;
}

class BenchEnv : public YdPreviewEnv {
public:
    BenchEnv() : rightsObj(&user) { user.Type = 0; }
    YdUser user;
    YdCurUserRight rightsObj;
    int stream = 0; // what "gen/liveDefaultStream" reads
    YdCurUserRight *rights() override { return &rightsObj; }
    void showMessage(const QString &, bool) override {}
    void showLongMessage(const QString &) override {}
    int settingInt(const QString &key, int d) override { return key == "gen/liveDefaultStream" ? stream : d; }
    void setSettingInt(const QString &, int) override {}
    bool settingBool(const QString &, bool d) override { return d; }
};

class QuietRecordEnv : public DeviceRecordEnv {
public:
    void showToast(const QString &, bool) override {}
    void connectP2pWatchdog(DeviceIteminfo *) override {}
    void *openFaceAlarmReport(DeviceIteminfo *) override { return nullptr; }
    void closeFaceSession(DeviceIteminfo *, void *, bool) override {}
};

// The program frame of a benchmark over simulated devices: the offscreen
// platform unless one is named, only critical messages on stderr, quick
// retries of the network stand-in, the shared network manager, and the quiet
// device-record and all-rights preview environments installed.
class SimBenchProgram {
    struct Platform {
        Platform()
        {
            if (qgetenv("QT_QPA_PLATFORM").isEmpty())
                qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    };

public:
    SimBenchProgram(int &argc, char **argv) : app(argc, argv)
    {
        qInstallMessageHandler([](QtMsgType t, const QMessageLogContext &, const QString &m) {
            if (t >= QtCriticalMsg)
                std::fprintf(stderr, "%s\n", qPrintable(m));
        });
        YdNetStandInSetRetryInterval(50);
        httpObj::setSharedNetworkManager(&manager);
        DeviceRecordEnv::install(&recEnv);
        DeviceLoginMode = 0;
        YdPreviewEnv::install(&env);
    }

private:
    Platform platform; // before the application reads it
public:
    QApplication app;
    QNetworkAccessManager manager;
    QuietRecordEnv recEnv;
    BenchEnv env;
};

// Sets `device` up as the simulator's recorder of `count` channels on `port`,
// registers it and its channels (returned, owned by the caller) with `env`,
// logs it in (waiting up to 30 s) and marks the channels online.
inline QList<ydChannelData *> loginSimulatedRecorder(BenchEnv &env, DeviceIteminfo &device, quint16 port, int count)
{
    device.m_id = 7;
    device.m_address = "127.0.0.1";
    device.m_loginType = 0;
    device.m_loginPortType = 2;
    device.m_port = device.m_mediaPort = port;
    device.m_user = device.m_password = "admin";
    device.m_name = "sim";
    device.m_channelNum = uint(count);
    env.addDevice(&device);
    QList<ydChannelData *> channels;
    for (int i = 0; i < count; ++i) {
        auto *ch = new ydChannelData;
        ch->row.ID = 1000 + i;
        ch->row.DeviceID = 7;
        ch->row.GroupID = 70;
        ch->row.NO = i;
        ch->row.Name = QString("CH%1").arg(i + 1);
        channels << ch;
        env.addChannel(ch);
    }
    device.login(true, true, QString());
    QElapsedTimer wait;
    wait.start();
    while (!(device.m_connStatus == 1 && device.connection()) && wait.elapsed() < 30000)
        pump(20);
    for (ydChannelData *ch : channels)
        ch->online = 1;
    return channels;
}

} // namespace benchsim
