// 16 simulated 1080p H.264 channels decoded and drawn through the facade: the
// simulator's SDK face serves live "YDFm" frames cut from a clip that ffmpeg
// makes, the facade's live preview hands them to the player, which decodes
// them and draws them into 16 widgets (offscreen). Prints CPU seconds per
// decoded frame, and the same for ffmpeg doing the same work on the same clip
// (made here with the face's own command) in the same run:
// `ffmpeg -threads 1 -filter_threads 1 -vf scale=W:H:flags=... -f null`
// decodes each picture and scales it to the cells' size with the scaler flags
// the player takes for it, as the cells draw it. Beside it the figures of
// ffmpeg decoding alone, single-threaded and threaded (the reference this
// benchmark was held against before), so that the change of method shows.
// The headline holds decode + draw against the same scaled work read at the
// clip's own rate (`ffmpeg -re`, its rate checked from its wall time): the
// channels arrive live at 25 pictures a second and are decoded as they come,
// and a decoder that sleeps between pictures pays more per picture than one
// that runs flat out.
//
// Both sides are measured over a steady window: ours from getrusage of this
// process (decoding, colour conversion and painting) while every channel
// draws, and once more with the player only decoding (a picture callback
// instead of a window), which shows what drawing costs; ffmpeg's from the
// children's rusage of 16 processes decoding as many frames each as a
// channel did (at least 1000), less their start-up. The references run
// `ffmpeg -threads 1`: our player decodes each channel on one thread. The
// target holds the decoding threads alone (the pool's and the players' own
// workers: decoding and scaling, the reference's work) against the flat-out
// reference; the whole process is printed beside it in its parts (reading,
// drawing, other).
#include "bench_thread_cpu.h"
#include "sdk_facade.h"
#include "ydnet.h"
#include "ydplay.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace {

constexpr int channels = 16;
constexpr int fps = 25;
constexpr int clip_seconds = 4;
const char *const size = "1920x1080";

using benchsim::cpu;

std::string loadavg()
{
    QFile f("/proc/loadavg");
    if (!f.open(QIODevice::ReadOnly))
        return "?";
    return f.readAll().split(' ').mid(0, 3).join(' ').toStdString();
}

// Runs the event loop (painting happens there) for a while.
void pump(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

template <class Pred>
bool pump_until(Pred pred, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        pump(0.05);
    }
    return true;
}

// The device simulator with the SDK face, on its own stdin/stdout.
struct simulator {
    QProcess proc;
    QTemporaryDir dir;
    int port = 0;
    bool start(const QJsonObject &config)
    {
        const QString path = dir.path() + "/devsim.json";
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(QJsonDocument(QJsonObject{{"sdk", config}}).toJson());
        f.close();
        proc.setProcessChannelMode(QProcess::SeparateChannels);
        proc.start("/usr/bin/python3", {QString(ZEZ_SOURCE_DIR) + "/tools/devsim/devsim.py", "--face", "sdk",
                                        "--config", path});
        if (!proc.waitForStarted(10000))
            return false;
        while (!proc.canReadLine())
            if (!proc.waitForReadyRead(30000))
                return false;
        const QByteArray line = proc.readLine().trimmed();
        if (!line.startsWith("READY "))
            return false;
        port = QJsonDocument::fromJson(line.mid(6)).object().value("sdk").toObject().value("port").toInt();
        return port != 0;
    }
    ~simulator()
    {
        proc.closeWriteChannel();
        if (!proc.waitForFinished(5000))
            proc.kill();
        proc.waitForFinished(2000);
    }
};

struct channel_state {
    std::atomic<long> drawn{0};
    std::atomic<bool> failed{false};
    static void on_draw(const YdPlayDrawInfo *, void *user) { static_cast<channel_state *>(user)->drawn++; }
    static void on_picture(const YdPlayPicture *, void *user) { static_cast<channel_state *>(user)->drawn++; }
    static void on_status(const char *json, void *user)
    {
        const std::string s = json ? json : "";
        if (s.find("failed") != std::string::npos || s.find("max preivew") != std::string::npos)
            static_cast<channel_state *>(user)->failed = true;
    }
};

std::atomic<bool> logged_in{false};
void on_login_status(const char *json, void *)
{
    if (json && std::string(json).find("\"success\"") != std::string::npos)
        logged_in = true;
}
void on_message(const char *, const char *, void *) {}
void on_alarm(int, const char *, unsigned, void *) {}

struct ours_result {
    double cpu = 0;
    double gui_cpu = 0; // of which the main thread
    benchsim::CpuParts parts; // by part, per frame
    QString by_thread;        // by thread name, CPU ms a frame
    long frames = 0;
    long per_channel_min = 0;
    int drawing = 0;
    std::string load;
    QSize cell; // the surface each channel's player draws into
};

// With `draw`, every channel draws into its own cell of a 4×4 wall; without,
// the player only decodes and hands each picture (YUV planes) to a callback.
ours_result run_ours(int port, double seconds, bool draw)
{
    ours_result r;
    logged_in = false;
    void *context = sdk_create_device_context(0);
    const std::string login = "{\"ip or id\": \"127.0.0.1\", \"port\": " + std::to_string(port) +
                              ", \"user\": \"admin\", \"password\": \"admin\"}";
    if (!context || sdk_start_connection(0, context, login.c_str(), &on_login_status, &on_message, &on_alarm,
                                         nullptr) != 0 ||
        !pump_until([] { return logged_in.load(); }, 30)) {
        std::fprintf(stderr, "login to the simulator failed\n");
        return r;
    }
    // A 4×4 wall of 480×270 cells.
    QWidget wall;
    auto *grid = new QGridLayout(&wall);
    grid->setSpacing(2);
    grid->setContentsMargins(0, 0, 0, 0);
    std::vector<QWidget *> cells;
    for (int i = 0; i < channels; ++i) {
        auto *cell = new QWidget(&wall);
        cell->setAttribute(Qt::WA_NativeWindow);
        cell->setMinimumSize(480, 270);
        grid->addWidget(cell, i / 4, i % 4);
        cells.push_back(cell);
    }
    if (draw)
        wall.show();
    pump(0.2);

    std::vector<std::unique_ptr<channel_state>> states;
    std::vector<void *> previews;
    std::vector<std::string> jsons;
    for (int i = 0; i < channels; ++i) {
        states.push_back(std::make_unique<channel_state>());
        jsons.push_back("{\"channel\": " + std::to_string(i) + ", \"stream type\": \"main stream\"}");
        preview_request req{};
        req.context = context;
        req.json = jsons.back().c_str();
        req.status = &channel_state::on_status;
        req.user = states.back().get();
        if (draw) {
            req.window = reinterpret_cast<void *>(cells[i]->winId());
            req.draw = reinterpret_cast<void *>(&channel_state::on_draw);
        } else {
            req.picture = reinterpret_cast<void *>(&channel_state::on_picture);
        }
        previews.push_back(sdk_start_preview(0, &req));
    }
    const bool all = pump_until(
        [&] {
            for (const auto &s : states)
                if (s->drawn == 0 && !s->failed)
                    return false;
            return true;
        },
        60);
    if (!all)
        std::fprintf(stderr, "not every channel drew within 60 s\n");
    pump(2); // past the start: decoders open, cushions filled

    std::vector<long> before;
    for (const auto &s : states)
        before.push_back(s->drawn);
    // The pool's threads and the players' own workers decode and scale;
    // the network's threads, started from the main thread and so under its
    // name, read the streams off TCP.
    const benchsim::SteadyWindow window = benchsim::steadyWindow(seconds, true);
    r.gui_cpu = window.byThread.value(benchsim::kWindowThread);
    r.per_channel_min = -1;
    for (int i = 0; i < channels; ++i) {
        const long n = states[i]->drawn - before[i];
        r.frames += n;
        r.drawing += n > 0;
        if (r.per_channel_min < 0 || n < r.per_channel_min)
            r.per_channel_min = n;
    }
    r.cpu = window.cpuSeconds;
    r.parts = benchsim::cpuParts(window, {benchsim::processThreadName()}).perFrame(double(r.frames));
    r.by_thread = benchsim::byThreadText(window, double(r.frames));
    r.load = loadavg();
    r.cell = cells[0]->size();
    for (void *p : previews)
        if (p)
            sdk_stop_preview(0, p);
    sdk_stop_connection(0, context);
    sdk_destroy_device_context(0, context);
    return r;
}

// The face's own clip command, so that ffmpeg decodes the very frames the
// simulator serves.
bool make_clip(const QString &path)
{
    QProcess p;
    p.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       QString("testsrc=size=%1:rate=%2").arg(size).arg(fps), "-t", QString::number(clip_seconds),
                       "-pix_fmt", "yuv420p", "-c:v", "libx264", "-bf", "0", "-g", QString::number(fps), "-f",
                       "h264", path});
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

struct ffmpeg_result {
    double cpu = 0;
    long frames = 0;
    double wall = 0; // seconds from the first start to the last exit
    double slowest_speed = 0; // the lowest of the processes' own last "speed=<x>x"
};

// Decodes `frames` frames in each of `processes` ffmpeg at once (with
// `paced`, reading the clip at its own rate); the CPU seconds of them all,
// the frames they reported and the wall time it took.
ffmpeg_result ffmpeg_batch(const QString &clip, int processes, long frames, bool one_thread,
                           const QStringList &output_args, bool paced)
{
    ffmpeg_result r;
    std::vector<std::unique_ptr<QProcess>> procs;
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpu(RUSAGE_CHILDREN);
    for (int i = 0; i < processes; ++i) {
        auto p = std::make_unique<QProcess>();
        QStringList args{"-nostdin", "-loglevel", "error", "-progress", "pipe:1"};
        if (paced)
            args << "-re";
        if (one_thread)
            args << "-threads" << "1";
        args << "-i" << clip << "-frames:v" << QString::number(frames) << output_args << "-f" << "null" << "-";
        p->start("ffmpeg", args);
        procs.push_back(std::move(p));
    }
    for (auto &p : procs) {
        if (!p->waitForFinished(600000) || p->exitCode() != 0)
            continue;
        // The last progress block's "frame=<n>".
        const QByteArray out = p->readAllStandardOutput();
        const int at = out.lastIndexOf("frame=");
        if (at >= 0)
            r.frames += out.mid(at + 6, out.indexOf('\n', at) - at - 6).toLong();
        // Its output time over its wall time since it began: 1.00 for a
        // process that kept to the clip's rate.
        const int sp = out.lastIndexOf("speed=");
        if (sp >= 0) {
            const int x = out.indexOf('x', sp);
            const double speed = out.mid(sp + 6, x < 0 ? -1 : x - sp - 6).trimmed().toDouble();
            r.slowest_speed = r.slowest_speed > 0 ? std::min(r.slowest_speed, speed) : speed;
        }
    }
    procs.clear(); // reaped by QProcess, so their rusage is in RUSAGE_CHILDREN
    r.cpu = cpu(RUSAGE_CHILDREN) - c0;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r;
}

// ffmpeg's cost per decoded frame without its start-up (about a CPU second
// per process here, which would otherwise dominate): a batch decoding
// `frames` frames each, less a batch decoding one frame each. On a busy
// machine either batch can come out high, so each is taken twice, in turns,
// and the lower CPU figure of each counts.
ffmpeg_result run_ffmpeg(const QString &clip, int processes, long frames, bool one_thread,
                         const QStringList &output_args = {}, bool paced = false)
{
    ffmpeg_result full{1e18, 0}, start{1e18, 0};
    for (int round = 0; round < 2; ++round) {
        const ffmpeg_result f = ffmpeg_batch(clip, processes, frames, one_thread, output_args, paced);
        const ffmpeg_result s = ffmpeg_batch(clip, processes, 1, one_thread, output_args, paced);
        if (f.cpu < full.cpu)
            full = f;
        if (s.cpu < start.cpu)
            start = s;
    }
    return {full.cpu - start.cpu, full.frames - start.frames, full.wall - start.wall, full.slowest_speed};
}

// ffmpeg's scale filter for a picture of `source` drawn at `cell`, with the
// flags the player's scaler takes for it: fast bilinear for a picture shrunk
// to half or less each way, bilinear otherwise.
QString scale_filter(const QSize &source, const QSize &cell)
{
    const bool shrunk = cell.width() * 2 <= source.width() && cell.height() * 2 <= source.height();
    return QString("scale=%1:%2:flags=%3").arg(cell.width()).arg(cell.height()).arg(shrunk ? "fast_bilinear" : "bilinear");
}

// The clip repeated `copies` times: raw H.264 concatenates into one longer
// stream (every copy starts with its parameter sets and a key frame).
bool repeat_clip(const QString &clip, const QString &out, int copies)
{
    QFile in(clip), o(out);
    if (!in.open(QIODevice::ReadOnly) || !o.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = in.readAll();
    for (int i = 0; i < copies; ++i)
        if (o.write(bytes) != bytes.size())
            return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    YdNetStandInSetRetryInterval(200);

    std::printf("window %.0f s, %d channels of %s at %d fps, %ld cores, load before: %s\n", seconds, channels, size,
                fps, sysconf(_SC_NPROCESSORS_ONLN), loadavg().c_str());
    std::fflush(stdout);
    ours_result ours, decode_only;
    {
        simulator sim;
        if (!sim.start(QJsonObject{{"size", size},
                                   {"fps", fps},
                                   {"seconds", clip_seconds},
                                   {"channels", channels},
                                   {"max_streams", channels}})) {
            std::fprintf(stderr, "the simulator did not start\n");
            return 1;
        }
        ours = run_ours(sim.port, seconds, true);
        pump(1); // the simulator notices the closed streams at its next frame
        decode_only = run_ours(sim.port, seconds, false);
    }
    if (ours.frames <= 0 || ours.cell.isEmpty())
        return 1;

    QTemporaryDir tmp;
    const QString clip = tmp.path() + "/clip.h264";
    if (!make_clip(clip)) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    // As many frames per process as a channel decoded, at least 1000, so
    // that the start-up taken off is a small part of what is measured.
    const long per_process = std::max(1000L, ours.frames / channels);
    const QString longer = tmp.path() + "/clip-repeated.h264";
    if (!repeat_clip(clip, longer, int(per_process / (fps * clip_seconds)) + 1)) {
        std::fprintf(stderr, "cannot write the repeated clip\n");
        return 1;
    }
    const std::string load_before_ffmpeg = loadavg();
    const ffmpeg_result ref = run_ffmpeg(longer, channels, per_process, false);
    const ffmpeg_result ref1 = run_ffmpeg(longer, channels, per_process, true);
    const QString scale = scale_filter(QSize(1920, 1080), ours.cell);
    const ffmpeg_result same = run_ffmpeg(longer, channels, per_process, true, {"-filter_threads", "1", "-vf", scale});
    // The channels arrive at 25 pictures a second and each is decoded as it
    // comes: the same work read at the clip's own rate (-re).
    const ffmpeg_result paced =
        run_ffmpeg(longer, channels, per_process, true, {"-filter_threads", "1", "-vf", scale}, true);

    const double a = ours.cpu / ours.frames;
    const double b = ref.frames ? ref.cpu / ref.frames : 0;
    const double b1 = ref1.frames ? ref1.cpu / ref1.frames : 0;
    const double s = same.frames ? same.cpu / same.frames : 0;
    const double p = paced.frames ? paced.cpu / paced.frames : 0;
    const double paced_rate = paced.wall > 0 ? paced.frames / double(channels) / paced.wall : 0;
    std::printf("ours (decode + draw, %d/%d channels drawing): %.2f CPU s / %ld frames = %.2f ms per frame, "
                "of which the GUI thread (painting, backing store) %.2f ms "
                "(slowest channel %ld frames = %.1f fps); load %s\n",
                ours.drawing, channels, ours.cpu, ours.frames, a * 1e3, ours.gui_cpu / ours.frames * 1e3,
                ours.per_channel_min, ours.per_channel_min / seconds, ours.load.c_str());
    const double d = decode_only.frames > 0 ? decode_only.cpu / decode_only.frames : 0;
    std::printf("ours, decode only (picture callback, no window): %.2f CPU s / %ld frames = %.2f ms per frame; "
                "load %s\n",
                decode_only.cpu, decode_only.frames, d * 1e3, decode_only.load.c_str());
    std::printf("ffmpeg -i clip -f null - (%d at once): %.2f CPU s / %ld frames = %.2f ms per frame; load before %s\n",
                channels, ref.cpu, ref.frames, b * 1e3, load_before_ffmpeg.c_str());
    std::printf("ffmpeg -threads 1 (like our player's decoder): %.2f CPU s / %ld frames = %.2f ms per frame\n",
                ref1.cpu, ref1.frames, b1 * 1e3);
    std::printf("ffmpeg -threads 1 -filter_threads 1 -vf %s (decoding and scaling to the cells, %dx%d): %.2f CPU s / "
                "%ld frames = %.2f ms per frame\n",
                qPrintable(scale), ours.cell.width(), ours.cell.height(), same.cpu, same.frames, s * 1e3);
    std::printf("ffmpeg -re -threads 1 -filter_threads 1 -vf %s (the same work at the clip's own rate, as the channels "
                "arrive): %.2f CPU s / %ld frames = %.2f ms per frame; %.2f frames/s a process by the wall clock (the "
                "clip's %d; the slowest process's own speed %.3fx) over %.1f s; ours %.2f frames/s a channel over "
                "%.0f s; the paced reference costs %.2fx the flat-out one\n",
                qPrintable(scale), paced.cpu, paced.frames, p * 1e3, paced_rate, fps, paced.slowest_speed, paced.wall,
                ours.frames / double(channels) / seconds, seconds, s > 0 ? p / s : 0.0);
    const benchsim::CpuParts &parts = ours.parts, &parts_d = decode_only.parts;
    std::printf("where ours went, CPU ms a frame (%s): decode + draw %s, in all %.4f (by thread name: %s); decode "
                "only %s, in all %.4f (by thread name: %s)\n",
                benchsim::kPartsMeaning, qPrintable(benchsim::partsText(parts)), parts.all * 1e3,
                qPrintable(ours.by_thread), qPrintable(benchsim::partsText(parts_d)), parts_d.all * 1e3,
                qPrintable(decode_only.by_thread));
    if (ours.drawing < channels)
        std::printf("warning: only %d of %d channels drew in the window\n", ours.drawing, channels);
    // The target holds the work both sides do: the decoding threads against
    // the flat-out reference; the whole process is printed beside it in its
    // parts.
    std::printf("bench_decode_channels: decoding threads' CPU (decode + draw) %.2f ms/frame against the flat-out "
                "reference ffmpeg -threads 1 -filter_threads 1 -vf %s -f null doing their work %.2f ms/frame: ratio "
                "%.2f (target <= 1.10); the whole process (no target of its own) %.2f ms/frame, ratio %.2f: %s; "
                "decode only, the decoding threads' ratio %.2f\n",
                parts.decoding * 1e3, qPrintable(scale), s * 1e3, s > 0 ? parts.decoding / s : 0.0, a * 1e3,
                s > 0 ? a / s : 0.0, qPrintable(benchsim::partsText(parts, 2)), s > 0 ? parts_d.decoding / s : 0.0);
    std::printf("bench_decode_channels: ours decode+draw %.2f ms CPU/frame, decode only %.2f ms CPU/frame; reference "
                "ffmpeg -threads 1 -filter_threads 1 -vf %s -f null decoding the same clip and scaling it to the cells "
                "%.2f ms CPU/frame; the whole process's ratio decode+draw %.2f (no target of its own); decoding alone (the reference before), "
                "ffmpeg -threads 1 %.2f ms CPU/frame (threaded ffmpeg %.2f), ratio decode+draw %.2f, decode only "
                "%.2f\n",
                a * 1e3, d * 1e3, qPrintable(scale), s * 1e3, s > 0 ? a / s : 0.0, b1 * 1e3, b * 1e3,
                b1 > 0 ? a / b1 : 0.0, b1 > 0 ? d / b1 : 0.0);
    std::printf("bench_decode_channels: headline, paced: ours decode+draw %.2f ms CPU/frame; reference ffmpeg -re "
                "-threads 1 -filter_threads 1 -vf %s -f null doing the same work at the clip's own rate (%.2f frames/s "
                "a process) %.2f ms CPU/frame; ratio decode+draw %.2f (no target); the whole process flat out: ratio "
                "decode+draw %.2f (no target of its own)\n",
                a * 1e3, qPrintable(scale), paced_rate, p * 1e3, p > 0 ? a / p : 0.0, s > 0 ? a / s : 0.0);
    return b1 > 0 && s > 0 ? 0 : 1;
}
