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

// The reference's count of devices online, and the time the last one came
// (taken in the status callback, on the SDK's thread); the callback ends the
// main thread's wait through its event queue.
std::atomic<int> g_rawOnline{0};
std::atomic<int> g_rawExpected{0};
std::atomic<const QElapsedTimer *> g_rawClock{nullptr};
std::atomic<qint64> g_rawAllNs{-1};
std::atomic<benchgui::Awaited *> g_rawWait{nullptr};

void rawStatus(const char *json, void *)
{
    if (!json || !strstr(json, "\"success\""))
        return;
    if (++g_rawOnline == g_rawExpected) {
        g_rawAllNs = g_rawClock.load()->nsecsElapsed();
        g_rawWait.load()->finishQueued();
    }
}

// The reference: every device logged in through the facade alone.
double referenceLoginMs(const QList<quint16> &ports)
{
    benchgui::Awaited wait;
    QElapsedTimer t;
    g_rawOnline = 0;
    g_rawAllNs = -1;
    g_rawWait = &wait;
    g_rawClock = &t;
    g_rawExpected = ports.size();
    std::vector<void *> contexts;
    t.start();
    for (quint16 port : ports) {
        void *ctx = sdk_create_device_context(0);
        const std::string json = "{\"ip or id\": \"127.0.0.1\", \"media port\": " + std::to_string(port) +
                                 ", \"user\": \"admin\", \"password\": \"admin\", \"real_protocol\": \"media\"}";
        sdk_start_connection(0, ctx, json.c_str(), rawStatus, nullptr, nullptr, nullptr);
        contexts.push_back(ctx);
    }
    const bool all = wait.wait(120000);
    // Status callbacks from here on (the stops, a late reconnect) count
    // nothing.
    g_rawExpected = -1;
    const qint64 allNs = g_rawAllNs.load();
    for (void *ctx : contexts) {
        sdk_stop_connection(0, ctx);
        sdk_destroy_device_context(0, ctx);
    }
    g_rawWait = nullptr;
    return all && allNs >= 0 ? allNs / 1e6 : -1;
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
        // Every record reports each change of its state; the time all are
        // online is taken in the report that makes it so.
        benchgui::Awaited online;
        QObject context;
        std::vector<char> counted(records.size(), 0);
        int onlineCount = 0;
        qint64 onlineNs = -1;
        QElapsedTimer t;
        for (size_t i = 0; i < records.size(); ++i)
            QObject::connect(records[i].get(), &DeviceIteminfo::sendConnectStatus, &context, [&, i](int, bool, int) {
                const bool now = records[i]->isOnline();
                if (now == bool(counted[i]))
                    return;
                counted[i] = now;
                onlineCount += now ? 1 : -1;
                if (onlineCount == int(records.size()) && onlineNs < 0) {
                    onlineNs = t.nsecsElapsed();
                    online.finish();
                }
            });
        // batch > 0: a zero timer, one batch per turn of the event loop, the
        // loop handling what came meanwhile between two batches.
        size_t next = 0;
        QTimer turn;
        QObject::connect(&turn, &QTimer::timeout, [&] {
            for (int i = 0; i < batch && next < records.size(); ++i)
                records[next++]->login(true, true, QString());
            if (next >= records.size()) {
                turn.stop();
                p.callsMs = t.nsecsElapsed() / 1e6;
            }
        });
        meter.start();
        t.start();
        if (batch <= 0) {
            for (auto &d : records)
                d->login(true, true, QString());
            p.callsMs = t.nsecsElapsed() / 1e6;
        } else {
            turn.start(0);
        }
        p.all = online.wait(120000);
        p.onlineMs = onlineNs >= 0 ? onlineNs / 1e6 : t.nsecsElapsed() / 1e6;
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
