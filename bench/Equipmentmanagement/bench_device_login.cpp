// 500 simulated devices log in through their device records at once: how long
// until all are online, and how long the GUI thread was ever kept from its
// event loop meanwhile. Reference: the same devices logged in straight
// through the SDK facade, without records, events or the GUI thread.
//
// Both sides run one unmeasured round first (connections, threads, the
// simulator's first answers) and are then timed the same way: from the first
// login call until every device reported online.
//
// Usage: bench_device_login [devices] (default 500)

#include "bench_gui_meter.h"
#include "deviceiteminfo.h"
#include "devicerecordenv.h"
#include "devsim_process.h"
#include "sdk_facade.h"
#include "ydnet.h"
#include "yddevregistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using benchgui::StallMeter;
using benchgui::waitFor;

// The program's services, without the P2P server watchdog (its first use
// starts the P2P server process, which the benchmark does not measure).
class BenchEnv : public DeviceRecordEnv {
public:
    void connectP2pWatchdog(DeviceIteminfo *) override {}
};

std::atomic<int> g_rawOnline{0};

void rawStatus(const char *json, void *)
{
    if (json && strstr(json, "\"success\""))
        ++g_rawOnline;
}

// The reference: every device logged in through the facade alone.
double referenceLoginMs(const QList<quint16> &ports)
{
    g_rawOnline = 0;
    std::vector<void *> contexts;
    QElapsedTimer t;
    t.start();
    for (quint16 port : ports) {
        void *ctx = sdk_create_device_context(0);
        const std::string json = "{\"ip or id\": \"127.0.0.1\", \"media port\": " + std::to_string(port) +
                                 ", \"user\": \"admin\", \"password\": \"admin\", \"real_protocol\": \"media\"}";
        sdk_start_connection(0, ctx, json.c_str(), rawStatus, nullptr, nullptr, nullptr);
        contexts.push_back(ctx);
    }
    const bool all = waitFor([&] { return g_rawOnline.load() >= ports.size(); }, 120000);
    const double ms = t.nsecsElapsed() / 1e6;
    for (void *ctx : contexts) {
        sdk_stop_connection(0, ctx);
        sdk_destroy_device_context(0, ctx);
    }
    return all ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    BenchEnv env;
    DeviceRecordEnv::install(&env);

    yd::test::DevSimProcess sim;
    if (!sim.start({"sdk_fleet"}, QJsonObject{{"sdk_fleet", QJsonObject{{"count", count}}}}, 120000)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.error()));
        return 1;
    }
    QList<quint16> ports;
    for (const QJsonValue &p : sim.ready()["sdk_fleet"].toObject()["ports"].toArray())
        ports << quint16(p.toInt());

    referenceLoginMs(ports); // warm-up
    sim.command("sdk_fleet", "kick");
    const double referenceMs = referenceLoginMs(ports);
    sim.command("sdk_fleet", "kick");

    std::vector<std::unique_ptr<DeviceIteminfo>> records;
    for (int i = 0; i < ports.size(); ++i) {
        auto d = std::make_unique<DeviceIteminfo>(true);
        d->m_id = i + 1;
        d->m_groupId = 1000 + i;
        d->m_address = QStringLiteral("127.0.0.1");
        d->m_loginPortType = 2;
        d->m_mediaPort = ports[i];
        d->m_user = QStringLiteral("admin");
        d->m_password = QStringLiteral("admin");
        d->m_channelNum = 4; // the simulated devices have 4 channels: no rows to write
        records.push_back(std::move(d));
    }

    struct Phase {
        double callsMs = 0, onlineMs = 0, stallMs = 0, logoutMs = 0;
        int online = 0;
        bool all = false;
    };
    // batch 0: every login in one go; otherwise `batch` logins per turn of
    // the GUI event loop, as a device list spreads a batch login.
    const auto runPhase = [&](int batch) {
        Phase p;
        StallMeter meter;
        meter.start();
        QElapsedTimer t;
        t.start();
        if (batch <= 0) {
            for (auto &d : records)
                d->login(true, true, QString());
        } else {
            size_t next = 0;
            while (next < records.size()) {
                for (int i = 0; i < batch && next < records.size(); ++i)
                    records[next++]->login(true, true, QString());
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
        }
        p.callsMs = t.nsecsElapsed() / 1e6;
        p.all = waitFor([&] {
            for (auto &d : records)
                if (!d->isOnline())
                    return false;
            return true;
        }, 120000);
        p.onlineMs = t.nsecsElapsed() / 1e6;
        // Let the success processing's follow-up work settle for a moment.
        waitFor([] { return false; }, 300);
        meter.stop();
        p.stallMs = meter.worstStallMs();
        for (auto &d : records)
            p.online += d->isOnline() ? 1 : 0;
        QElapsedTimer lt;
        lt.start();
        for (auto &d : records)
            d->logout(false, false, true, true);
        p.logoutMs = lt.nsecsElapsed() / 1e6;
        waitFor([] { return false; }, 1000); // the worker thread destroys the device objects
        return p;
    };
    runPhase(0); // warm-up
    sim.command("sdk_fleet", "kick");
    const Phase burst = runPhase(0);
    sim.command("sdk_fleet", "kick");
    const Phase paced = runPhase(10);
    const bool all = burst.all && paced.all;

    std::printf("devices                          %d\n", int(ports.size()));
    const auto print = [](const char *name, const Phase &p) {
        std::printf("%s\n", name);
        std::printf("  online                         %d%s\n", p.online, p.all ? "" : " (time-out)");
        std::printf("  login calls                    %.1f ms\n", p.callsMs);
        std::printf("  all online after               %.1f ms\n", p.onlineMs);
        std::printf("  longest GUI-thread stall       %.1f ms\n", p.stallMs);
        std::printf("  logout calls                   %.1f ms\n", p.logoutMs);
    };
    print("all logins in one event", burst);
    print("10 logins per event-loop turn", paced);
    std::printf("reference: facade only           %.1f ms\n", referenceMs);
    const double ref = referenceMs > 0 ? referenceMs : 0;
    std::printf("bench_device_login: %d devices online after %.1f ms (all at once) / %.1f ms (10 per turn), longest "
                "GUI-thread stall %.1f / %.1f ms; reference facade alone %.1f ms; ratio records/facade %.2f / %.2f%s\n",
                int(ports.size()), burst.onlineMs, paced.onlineMs, burst.stallMs, paced.stallMs, referenceMs,
                ref > 0 ? burst.onlineMs / ref : 0.0, ref > 0 ? paced.onlineMs / ref : 0.0,
                all && ref > 0 ? "" : " (TIME-OUT)");
    sim.stop();
    DeviceRecordEnv::install(nullptr);
    return all && referenceMs > 0 ? 0 : 2;
}
