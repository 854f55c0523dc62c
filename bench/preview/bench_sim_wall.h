#pragma once
// What the benchmarks that fill windows from a simulated recorder share: the
// CPU clock, an event-loop pump, the preview environment with an all-rights
// user, a quiet device-record environment, and the simulated device logged
// in with its channels.
#include "bench_thread_cpu.h"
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
