// The ONVIF road against the maker's road, in the same run: for each, the time
// from the login call to the first picture the player decoded, and the CPU
// seconds this process spends per decoded frame over a steady window. The
// ONVIF camera is the simulator's ONVIF face naming a stream of the GStreamer
// RTSP server; the maker's device is the simulator's SDK face. Both streams
// are H.264 of the same size, frame rate and key frame interval (the sources
// differ: a GStreamer test pattern and a clip that ffmpeg makes).
#include "event_wait.h"
#include "sdk_facade.h"
#include "ydplay.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace {

constexpr int kWidth = 640, kHeight = 480, kFps = 25;
constexpr double kWindowSeconds = 5;

double cpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The main thread's event dispatcher, woken by the SDK's callbacks (they
// come on its own threads) when a state the main thread waits for changes.
QAbstractEventDispatcher *g_main_dispatcher = nullptr;

void wake_main()
{
    if (g_main_dispatcher)
        g_main_dispatcher->wakeUp();
}

// Runs the event loop until `done` or `seconds` passed. The thread sleeps
// in the loop between events (a timer for the limit, the callbacks' wake-ups,
// the helpers' output), so that the CPU this process spends in a window is
// the road's own and not a polling loop's.
bool pump_until(const std::function<bool()> &done, double seconds)
{
    return zez::processEventsUntil(done, int(seconds * 1000));
}

// A helper process that prints one line starting with `ready` when it is up.
struct helper {
    QProcess proc;
    QByteArray line;
    bool start(const QStringList &args, const QByteArray &ready)
    {
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start("/usr/bin/python3", args);
        if (!proc.waitForStarted(10000))
            return false;
        QByteArray out;
        const bool up = pump_until(
            [&] {
                out += proc.readAllStandardOutput();
                const int at = out.indexOf(ready);
                return at >= 0 && out.indexOf('\n', at) > 0;
            },
            30);
        if (!up)
            return false;
        const int at = out.indexOf(ready);
        line = out.mid(at + ready.size(), out.indexOf('\n', at) - at - ready.size()).trimmed();
        return true;
    }
    ~helper()
    {
        proc.closeWriteChannel();
        if (!proc.waitForFinished(5000))
            proc.kill();
        proc.waitForFinished(2000);
    }
};

std::atomic<bool> logged_in{false};
std::atomic<long> pictures{0};

void on_login(const char *json, void *)
{
    if (json && std::string(json).find("\"success\"") != std::string::npos) {
        logged_in = true;
        wake_main();
    }
}
void on_message(const char *, const char *, void *) {}
void on_status(const char *, void *) {}
void on_picture(const YdPlayPicture *, void *)
{
    // Only the first picture is waited for; the steady window counts the
    // others without waking the main thread for each.
    if (++pictures == 1)
        wake_main();
}

struct road_result {
    double first_picture_ms = -1;
    double cpu_per_frame_ms = -1;
    long frames = 0;
};

road_result run_road(int loginType, const std::string &login)
{
    road_result r;
    logged_in = false;
    pictures = 0;
    void *context = sdk_create_device_context(loginType);
    const double t0 = now();
    if (!context || sdk_start_connection(loginType, context, login.c_str(), &on_login, &on_message, nullptr, nullptr) != 0 ||
        !pump_until([] { return logged_in.load(); }, 30)) {
        std::fprintf(stderr, "login type %d: no login\n", loginType);
        sdk_destroy_device_context(loginType, context);
        return r;
    }
    preview_request req{};
    req.context = context;
    req.json = "{\"channel\": 0, \"stream type\": \"main stream\"}";
    req.status = &on_status;
    req.user = &r;
    req.picture = reinterpret_cast<void *>(&on_picture);
    void *preview = sdk_start_preview(loginType, &req);
    if (preview && pump_until([] { return pictures > 0; }, 30)) {
        r.first_picture_ms = (now() - t0) * 1000;
        pump_until([] { return false; }, 1); // past the start-up
        const double c0 = cpu();
        const long f0 = pictures;
        pump_until([] { return false; }, kWindowSeconds);
        r.frames = pictures - f0;
        if (r.frames > 0)
            r.cpu_per_frame_ms = (cpu() - c0) * 1000 / double(r.frames);
    } else {
        std::fprintf(stderr, "login type %d: no picture\n", loginType);
    }
    if (preview)
        sdk_stop_preview(loginType, preview);
    sdk_destroy_device_context(loginType, context);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    g_main_dispatcher = QAbstractEventDispatcher::instance();
    const QString src = QString(ZEZ_SOURCE_DIR);
    const QString size = QString("%1x%2").arg(kWidth).arg(kHeight);

    helper rtsp;
    if (!rtsp.start({src + "/tools/rtspsim/rtspsim.py", "--width", QString::number(kWidth), "--height",
                     QString::number(kHeight), "--fps", QString::number(kFps), "--gop", QString::number(kFps)},
                    "PORT ")) {
        std::fprintf(stderr, "the RTSP server did not start\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString path = dir.path() + "/devsim.json";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    const QJsonObject onvif{{"video_sources", 1},
                            {"stream_uris", QJsonObject{{"Profile_1", QString("rtsp://127.0.0.1:%1/h264").arg(QString(rtsp.line))}}},
                            {"profiles", QJsonArray{QJsonObject{{"token", "Profile_1"}, {"source", "VS1"}}}}};
    f.write(QJsonDocument(QJsonObject{{"onvif", onvif}, {"sdk", QJsonObject{{"size", size}}}}).toJson());
    f.close();
    helper sim;
    if (!sim.start({src + "/tools/devsim/devsim.py", "--face", "onvif", "--face", "sdk", "--config", path}, "READY ")) {
        std::fprintf(stderr, "the simulator did not start\n");
        return 1;
    }
    const QJsonObject ready = QJsonDocument::fromJson(sim.line).object();
    const int onvifPort = ready.value("onvif").toObject().value("port").toInt();
    const int sdkPort = ready.value("sdk").toObject().value("port").toInt();

    const road_result maker = run_road(0, "{\"ip or id\": \"127.0.0.1\", \"port\": " + std::to_string(sdkPort) +
                                              ", \"user\": \"admin\", \"password\": \"admin\"}");
    const road_result onvifRoad = run_road(3, "{\"ip or id\": \"127.0.0.1\", \"media port\": " + std::to_string(onvifPort) +
                                                  ", \"user\": \"admin\", \"password\": \"admin\"}");
    std::printf("%dx%d H.264 at %d fps, one channel, pictures decoded (not drawn)\n", kWidth, kHeight, kFps);
    std::printf("maker's road: login to first picture %.0f ms, %.3f ms CPU per frame (%ld frames)\n",
                maker.first_picture_ms, maker.cpu_per_frame_ms, maker.frames);
    std::printf("ONVIF road:   login to first picture %.0f ms, %.3f ms CPU per frame (%ld frames)\n",
                onvifRoad.first_picture_ms, onvifRoad.cpu_per_frame_ms, onvifRoad.frames);
    const bool both = maker.first_picture_ms > 0 && onvifRoad.first_picture_ms > 0 && maker.cpu_per_frame_ms > 0;
    std::printf("bench_onvif_road: ONVIF road first picture %.0f ms, %.3f ms CPU per frame; reference maker's road "
                "first picture %.0f ms, %.3f ms CPU per frame; ratio ONVIF / maker first picture %.2f, CPU per frame "
                "%.2f\n",
                onvifRoad.first_picture_ms, onvifRoad.cpu_per_frame_ms, maker.first_picture_ms,
                maker.cpu_per_frame_ms, both ? onvifRoad.first_picture_ms / maker.first_picture_ms : 0.0,
                both ? onvifRoad.cpu_per_frame_ms / maker.cpu_per_frame_ms : 0.0);
    return both ? 0 : 1;
}
