// The live page filling its wall from simulated devices, through the whole
// road: device record, device object, device worker, facade, player, cell.
//
//   16-cell wall: 16 channels of 1080p H.264 (main stream; the wall opens the
//                 main stream when "gen/liveDefaultStream" is 0);
//   64-cell wall: 64 channels on the sub stream the wall opens by default,
//                 served at 640x360.
//
// For each wall: CPU seconds per displayed frame (getrusage of this process
// over a steady window, frames counted by the cells' draw callbacks), the
// same for `ffmpeg -threads 1 -f null` decoding the same clip in the same run
// (children rusage, start-up subtracted; one thread, as every other video
// benchmark holds its decoders against, since a frame-threaded decoder
// spends more CPU per frame than a single-threaded one) and scaling each
// picture to the cells' size with the scaler flags the player uses for it
// (`-vf scale=W:H:flags=...`), as the cells draw it; beside it the figures
// of ffmpeg decoding alone, single-threaded and threaded (the reference the
// wall was held against before), so that the change of method shows; the
// same scaled work paced as the wall is fed (`ffmpeg -re`, the clip read at
// its own 25 frames a second, its rate checked from its wall time), which the
// headline holds the wall against: the wall cannot decode ahead of a live
// stream, and a decoder that sleeps between pictures pays more per picture
// than one that runs flat out; flat out, the same work as the wall's
// decoders share the cores: the wall's streams shared out among the
// reference's ffmpegs, each decoding its streams at once, a frame of each in
// turn, each scaled to its cell (one stream decoded back to back keeps its
// decoder's working set in the cache, which decoders sharing the cores and taking
// turns cannot), run after each of three steady windows of the wall with the
// wall stopped, and held against that window (the median of the three paired
// ratios); where ours goes, by thread: the decoding threads, which do the
// reference's work, the device's threads reading the streams off TCP and the
// window's thread drawing them, which the reference does not; the time to
// the first picture of each cell, and the longest GUI-thread stall while the
// wall fills (gaps of a 1 ms timer).
#include "bench_ffmpeg_speed.h"
#include "bench_gui_meter.h"
#include "bench_sim_wall.h"
#include "devicerecordenv.h"
#include "deviceiteminfo.h"
#include "devsim_process.h"
#include "device_login_mode.h"
#include "httpobj.h"
#include "previewenv.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydchanneldata.h"
#include "ydcuruserright.h"
#include "ydnet.h"
#include "ydpreview.h"
#include "ydusertable.h"
#include "ydvideoscreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>
#include <sys/resource.h>

namespace {

using namespace benchsim;

// Steady windows of each wall, each followed by the flat-out reference.
constexpr int kRounds = 3;

struct WallFigures {
    double cpuPerFrame = 0; // the median of the rounds' windows
    // Each round's window, and the reference measured right after it (empty
    // without a reference).
    std::vector<double> windows, refs;
    long frames = 0;
    long draws = 0;
    // CPU seconds by thread name over every window, and the frames of them
    // all: where ours goes, beside the reference that does only the decoding
    // and scaling (no stream read off the network, no picture drawn).
    QMap<QString, double> byThread;
    double windowsCpu = 0;
    long windowsFrames = 0;
    double firstPictureMedianMs = 0, firstPictureMaxMs = 0;
    double maxStallMs = 0;
    double wallSeconds = 0; // the steady window as it ran
    QSize cellSize; // the surface each cell's player draws into
    bool ok = false;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Fills a wall of `count` cells from a simulated device serving `size` and
// measures it in `rounds` steady windows. After each window the wall stops
// and `reference` runs (given the cells' size), and the wall opens its
// channels again for the next: measured a minute and more apart, the two
// sides met different machines (this machine's pace moves by a fifth from
// one minute to the next), so each window is held against the reference
// run right after it.
WallFigures runWall(BenchEnv &env, int count, const char *size, int stream, double seconds, int rounds = 1,
                    const std::function<double(const QSize &)> &reference = {})
{
    WallFigures f;
    yd::test::DevSimProcess sim;
    if (!sim.start({"sdk"}, QJsonObject{{"sdk", QJsonObject{{"channels", count}, {"size", size}, {"fps", 25},
                                                          {"max_streams", count + 4}, {"seconds", 4}}}},
                   120000)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.error()));
        return f;
    }
    std::fprintf(stderr, "bench: %d-cell wall: simulator up\n", count);
    env.stream = stream;
    DeviceIteminfo device(true);
    const QList<ydChannelData *> channels = loginSimulatedRecorder(env, device, sim.port("sdk"), count);
    {
        // The page deletes itself once closed, after its stops have run.
        QPointer<YdPreview> owner(new YdPreview);
        YdPreview &page = *owner;
        page.resize(1920, 1080);
        page.show();
        pump(200);
        // The GUI thread's stalls: gaps between ticks of a 1 ms timer.
        QElapsedTimer tick;
        tick.start();
        qint64 last = 0, maxGap = 0;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = tick.nsecsElapsed();
            if (last)
                maxGap = std::max(maxGap, now - last);
            last = now;
        });
        probe.start(1);
        QElapsedTimer fill;
        fill.start();
        QElapsedTimer call;
        call.start();
        page.wall()->openChannels(channels);
        std::fprintf(stderr, "bench: openChannels returned after %lld ms\n", call.elapsed());
        // A cell's first picture: the GUI thread hears of it from the
        // player's thread (the picture posted after the draw), and the time
        // is taken as it takes that event.
        QVector<double> first(count, -1);
        int shown = 0;
        benchgui::waitOnEvents(
            [&] {
                const QList<PreviewVideoFrame *> &cells = page.wall()->cells();
                for (int i = 0; i < count; ++i) {
                    PreviewVideoFrame *c = cells.value(i);
                    if (first[i] < 0 && c && c->video()->drawnFrames() > 0) {
                        first[i] = fill.nsecsElapsed() / 1e6;
                        ++shown;
                    }
                }
                return shown == count;
            },
            int(std::max<qint64>(0, 60000 - fill.elapsed())));
        probe.stop();
        std::fprintf(stderr, "bench: wall filled in %lld ms\n", fill.elapsed());
        f.maxStallMs = maxGap / 1e6;
        QVector<double> sorted = first;
        std::sort(sorted.begin(), sorted.end());
        f.ok = sorted.first() >= 0;
        f.firstPictureMedianMs = sorted[count / 2];
        f.firstPictureMaxMs = sorted.last();
        if (PreviewVideoFrame *c = page.wall()->cells().value(0))
            f.cellSize = c->video()->surface()->size();
        auto drawn = [&] {
            long n = 0;
            for (PreviewVideoFrame *c : page.wall()->cells())
                n += c->video()->drawnFrames();
            return n;
        };
        for (int round = 0; round < rounds && f.ok; ++round) {
            if (round > 0) {
                // Every cell shows a picture of the new opening before the
                // next window.
                QVector<long> before(count);
                for (int i = 0; i < count; ++i)
                    before[i] = page.wall()->cells().value(i)->video()->drawnFrames();
                page.wall()->openChannels(channels);
                f.ok = benchgui::waitOnEvents(
                    [&] {
                        for (int i = 0; i < count; ++i)
                            if (page.wall()->cells().value(i)->video()->drawnFrames() <= before[i])
                                return false;
                        return true;
                    },
                    60000);
                if (!f.ok)
                    break;
            }
            // Steady window.
            pump(1000);
            const long n0 = drawn();
            const long s0 = sim.command("sdk", "stats").value("frames_sent").toInt();
            // The pool's threads that end in the window are counted too.
            const SteadyWindow window = steadyWindow(seconds);
            f.wallSeconds = window.wallSeconds;
            f.draws = drawn() - n0;
            // Frames displayed = frames the device sent in the window, each
            // decoded and presented once (the draw callback also runs on
            // repaints, so its count is reported beside it).
            f.frames = sim.command("sdk", "stats").value("frames_sent").toInt() - s0;
            f.windows.push_back(f.frames ? window.cpuSeconds / f.frames : 0);
            for (auto it = window.byThread.begin(); it != window.byThread.end(); ++it)
                f.byThread[it.key()] += it.value();
            f.windowsCpu += window.cpuSeconds;
            f.windowsFrames += f.frames;
            std::fprintf(stderr, "bench: %ld frames in steady window %d\n", f.frames, round + 1);
            if (reference) {
                page.wall()->stopAllPreview();
                pump(500);
                // The stopped wall must leave the machine to the reference:
                // what this process and the device do meanwhile is reported.
                const double r0 = cpu(RUSAGE_SELF);
                const long sent0 = sim.command("sdk", "stats").value("frames_sent").toInt();
                f.refs.push_back(reference(f.cellSize));
                std::fprintf(stderr, "bench: during the reference the stopped wall used %.3f CPU s, the device sent %ld frames\n",
                             cpu(RUSAGE_SELF) - r0, sim.command("sdk", "stats").value("frames_sent").toInt() - sent0);
            }
        }
        f.cpuPerFrame = median(f.windows);
        page.close();
        for (int i = 0; i < 200 && owner; ++i) {
            pump(20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    device.logout(false, false, true, true);
    pump(300);
    for (ydChannelData *ch : channels) {
        env.removeChannel(ch);
        delete ch;
    }
    env.removeDevice(&device);
    sim.stop();
    return f;
}

// ffmpeg decoding `frames` frames of the clip in each of `processes`; CPU
// seconds of them all less a batch decoding one frame each (start-up).
// `decoderArgs` go before the input (e.g. "-threads 1"; none: ffmpeg's
// own choice of threads), `outputArgs` after it (e.g. a scale filter).
// With `rate`, also the frames a second each process went through (the
// full batch's frames less the start-up batch's, over its wall time less the
// start-up batch's) and, in `speed`, the slowest process's own speed: a
// paced reference must follow the clip's own rate.
double ffmpegPerFrame(const QString &clip, int processes, long frames, const QStringList &decoderArgs,
                      const QStringList &outputArgs = {}, double *rate = nullptr, double *speed = nullptr)
{
    double wall[2] = {0, 0};
    double slowest = 0;
    int which = 0;
    auto batch = [&](long n, long *decoded) {
        QElapsedTimer clock;
        clock.start();
        const double c0 = cpu(RUSAGE_CHILDREN);
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int i = 0; i < processes; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start("ffmpeg", QStringList{"-nostdin", "-loglevel", "error"} +
                                   (speed ? QStringList{"-progress", "pipe:1"} : QStringList()) + decoderArgs +
                                   QStringList{"-i", clip, "-frames:v", QString::number(n)} + outputArgs +
                                   QStringList{"-f", "null", "-"});
            procs.push_back(std::move(p));
        }
        for (auto &p : procs) {
            p->waitForFinished(600000);
            if (speed && n == frames) {
                const double s = reportedSpeed(p->readAllStandardOutput());
                slowest = slowest > 0 ? std::min(slowest, s) : s;
            }
        }
        procs.clear();
        *decoded = n * processes;
        wall[which++] = clock.nsecsElapsed() / 1e9;
        return cpu(RUSAGE_CHILDREN) - c0;
    };
    long full = 0, one = 0;
    const double a = batch(frames, &full);
    const double b = batch(1, &one);
    if (rate)
        *rate = wall[0] > wall[1] ? double(frames - 1) / (wall[0] - wall[1]) : 0;
    if (speed)
        *speed = slowest;
    return (a - b) / double(full - one);
}

// `processes` ffmpegs at once, sharing `streams` copies of the clip out, each
// copy `frames` long, through its own single-threaded decoder and its own
// scaler (`scale`) to its own null output; CPU seconds a frame less a run of
// one frame each (start-up, the decoders' opening included). An ffmpeg's read
// loop takes the next frame of whichever of its outputs lags, so its streams
// are decoded in turn, a frame each, as the wall's decoders take theirs on
// the cores they share: each decoder meets caches the others have just
// filled, which one stream decoded back to back never does. 0 when an ffmpeg
// failed.
double ffmpegInTurnPerFrame(const QString &clip, int processes, int streams, long frames, const QString &scale)
{
    bool ok = true;
    auto batch = [&](long n) {
        const double c0 = cpu(RUSAGE_CHILDREN);
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int k = 0; k < processes; ++k) {
            const int own = streams / processes + (k < streams % processes ? 1 : 0);
            QStringList args{"-nostdin", "-loglevel", "error", "-filter_threads", "1"};
            for (int i = 0; i < own; ++i)
                args << "-threads" << "1" << "-i" << clip;
            for (int i = 0; i < own; ++i)
                args << "-map" << QString("%1:v").arg(i) << "-frames:v" << QString::number(n) << "-vf" << scale
                     << "-f" << "null" << "-";
            auto p = std::make_unique<QProcess>();
            p->start("ffmpeg", args);
            procs.push_back(std::move(p));
        }
        for (auto &p : procs)
            if (!p->waitForFinished(600000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
                std::fprintf(stderr, "ffmpeg, streams in turn: %s\n", p->readAllStandardError().constData());
                ok = false;
            }
        procs.clear();
        return cpu(RUSAGE_CHILDREN) - c0;
    };
    const double a = batch(frames);
    const double b = batch(1);
    return ok && frames > 1 ? (a - b) / double(streams * (frames - 1)) : 0;
}

// ffmpeg's scale filter for a picture of `source` drawn at `cell`, with the
// flags the player's scaler takes for it: fast bilinear for a picture shrunk
// to half or less each way, bilinear otherwise.
QString scaleFilter(const QSize &source, const QSize &cell)
{
    const bool shrunk = cell.width() * 2 <= source.width() && cell.height() * 2 <= source.height();
    return QString("scale=%1:%2:flags=%3").arg(cell.width()).arg(cell.height()).arg(shrunk ? "fast_bilinear" : "bilinear");
}

bool makeClip(const QString &path, const char *size, int seconds)
{
    QProcess p;
    p.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       QString("testsrc=size=%1:rate=25").arg(size), "-t", QString::number(seconds), "-pix_fmt", "yuv420p", "-c:v",
                       "libx264", "-bf", "0", "-g", "25", "-f", "h264", path});
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    SimBenchProgram frame(argc, argv);
    BenchEnv &env = frame.env;
    // The decoder's own complaints about frames dropped under load.
    qputenv("AV_LOG_FORCE_NOCOLOR", "1");
    const double seconds = argc > 1 ? QString(argv[1]).toDouble() : 5.0;

    struct Run {
        int cells;
        const char *size;
        int stream;
    } runs[] = {{16, "1920x1080", 0}, {64, "640x360", 1}};
    QTemporaryDir dir;
    QStringList ours, theirs, ratios, firsts, oldTheirs, oldRatios, decodeTheirs, decodeRatios, scales;
    QStringList shares, pacedTheirs, pacedRatios, pacedRates, oursRates, inTurnTheirs, inTurnRatios;
    QStringList threadRatios, threadOurs;
    for (const Run &r : runs) {
        // Enough frames per process that ffmpeg's start-up, subtracted
        // below, is small beside the decoding (more for small pictures).
        const QStringList wh = QString(r.size).split('x');
        const QSize source(wh.value(0).toInt(), wh.value(1).toInt());
        const long pixels = long(source.width()) * source.height();
        const long perProcess = std::min(2000L, std::max(long(25 * seconds), 200L * 1920 * 1080 / std::max(1L, pixels)));
        // The same stream as the simulator's, long enough for every frame.
        const QString clip = dir.filePath(QString("clip_%1.h264").arg(r.size));
        if (!makeClip(clip, r.size, int(perProcess / 25 + 2))) {
            std::printf("ffmpeg could not make the reference clip\n");
            return 1;
        }
        // Flat out, the same work as the wall's decoders sharing the cores:
        // as many ffmpegs as the reference below runs, the wall's streams
        // shared out among them (64 cells: four each), run after each of
        // the wall's windows.
        const int inTurnProcesses = std::min(r.cells, 16);
        bool inTurnFailed = false;
        const WallFigures w = runWall(env, r.cells, r.size, r.stream, seconds, kRounds, [&](const QSize &cell) {
            const double v = ffmpegInTurnPerFrame(clip, inTurnProcesses, r.cells, perProcess, scaleFilter(source, cell));
            inTurnFailed = inTurnFailed || v <= 0;
            return v;
        });
        if (!w.ok) {
            std::printf("%d-cell wall: not every cell showed a picture\n", r.cells);
            return 1;
        }
        if (inTurnFailed || w.refs.size() != w.windows.size()) {
            std::printf("%d-cell wall: ffmpeg could not decode the %d streams in turn\n", r.cells, r.cells);
            return 1;
        }
        const QString scale = scaleFilter(source, w.cellSize);
        const double ref = ffmpegPerFrame(clip, std::min(r.cells, 16), perProcess, {"-threads", "1"}, {"-filter_threads", "1", "-vf", scale});
        const double decodeOnly = ffmpegPerFrame(clip, std::min(r.cells, 16), perProcess, {"-threads", "1"});
        const double threaded = ffmpegPerFrame(clip, std::min(r.cells, 16), perProcess, {});
        // The wall is fed each stream at 25 pictures a second and shows
        // them as they come; ffmpeg reading the clip at its own rate (-re)
        // does the same work on the same clock.
        double pacedRate = 0, pacedSpeed = 0;
        const double paced = ffmpegPerFrame(clip, std::min(r.cells, 16), perProcess, {"-re", "-threads", "1"},
                                            {"-filter_threads", "1", "-vf", scale}, &pacedRate, &pacedSpeed);
        const double oursRate = w.wallSeconds > 0 ? w.frames / double(r.cells) / w.wallSeconds : 0;
        // Each window against the reference run right after it.
        std::vector<double> pairs;
        QStringList roundFigures;
        for (size_t i = 0; i < w.windows.size(); ++i) {
            pairs.push_back(w.windows[i] / w.refs[i]);
            roundFigures << QString("%1/%2 = %3").arg(w.windows[i], 0, 'f', 5).arg(w.refs[i], 0, 'f', 5).arg(pairs.back(), 0, 'f', 2);
        }
        const double inTurn = median(w.refs);
        const double inTurnRatio = median(pairs);
        std::printf("%d-cell wall (%s H.264, stream %d, cells %dx%d): %ld frames displayed (%ld draw calls) in %.1f s, "
                    "%.5f CPU s/frame; ffmpeg -threads 1 -filter_threads 1 -vf %s -f null %.5f CPU s/frame; the whole "
                    "process's ratio %.2f (no target; decoding alone: ffmpeg -threads 1 -f null %.5f, ratio %.2f; before: threaded ffmpeg -f null %.5f CPU "
                    "s/frame, ratio %.2f)\n",
                    r.cells, r.size, r.stream, w.cellSize.width(), w.cellSize.height(), w.frames, w.draws, seconds,
                    w.cpuPerFrame, qPrintable(scale), ref, w.cpuPerFrame / ref, decodeOnly, w.cpuPerFrame / decodeOnly,
                    threaded, w.cpuPerFrame / threaded);
        std::printf("  first picture: median %.0f ms, last cell %.0f ms; longest GUI-thread stall while filling %.1f ms\n",
                    w.firstPictureMedianMs, w.firstPictureMaxMs, w.maxStallMs);
        std::printf("  paced as the wall is fed: ffmpeg -re -threads 1 -filter_threads 1 -vf %s -f null %.5f CPU "
                    "s/frame (%d at once, %ld frames each at %.2f frames/s by the wall clock, the clip's 25; the "
                    "slowest process's own speed %.3fx); ratio %.2f (no target); the paced reference costs %.2fx the flat-out "
                    "one; ours %.2f frames/s a cell over %.2f s\n",
                    qPrintable(scale), paced, std::min(r.cells, 16), perProcess, pacedRate, pacedSpeed,
                    w.cpuPerFrame / paced, paced / ref, oursRate, w.wallSeconds);
        std::printf("  flat out, the %d streams at once: %d ffmpegs -filter_threads 1, each with %d inputs (-threads 1 "
                    "each) and as many outputs (-vf %s -f null), decoding them in turn, run after each of our %zu "
                    "windows (ours/theirs CPU s/frame: %s), median %.5f CPU s/frame; the whole process's ratio %.2f "
                    "(no target of its own; median of the paired ratios; ratio of the medians %.2f); it costs %.2fx one stream decoded back to back\n",
                    r.cells, inTurnProcesses, r.cells / inTurnProcesses, qPrintable(scale), w.windows.size(),
                    qPrintable(roundFigures.join(", ")), inTurn, inTurnRatio, w.cpuPerFrame / inTurn, inTurn / ref);
        // Where ours went: the decoding threads do the reference's work
        // (decode, and shrink to the cell); the device's threads read the
        // streams off TCP and the window's thread draws the pictures, which
        // the reference, reading a file and writing nothing, does not. The
        // players' own workers are not counted with the decoding threads
        // here (a live player's pictures go to the pool): their share is in
        // "other threads".
        const double perFrame = w.windowsFrames ? 1.0 / w.windowsFrames : 0;
        const double decoding = w.byThread.value(kPoolThreads) * perFrame;
        const double readers = w.byThread.value("ydDevThread") * perFrame;
        const double window = w.byThread.value(kWindowThread) * perFrame;
        double named = 0;
        for (double v : w.byThread)
            named += v;
        const double others = named * perFrame - decoding - readers - window;
        const double unseen = (w.windowsCpu - named) * perFrame;
        std::printf("  where ours went over the %zu windows, CPU ms a frame: decoding threads %.4f (ratio %.2f, target "
                    "<= 1.10, to the flat-out reference's %.4f, which does their work and no other), the device's threads (reading "
                    "the streams) %.4f, the window's thread (drawing) %.4f, other threads %.4f, not seen by thread "
                    "(threads that ended, the two clocks) %.4f; ours in all %.4f\n",
                    w.windows.size(), decoding * 1e3, inTurn > 0 ? decoding / inTurn : 0, inTurn * 1e3, readers * 1e3,
                    window * 1e3, others * 1e3, unseen * 1e3, w.windowsCpu * perFrame * 1e3);
        shares << QString("%1 cells decoding %2 (ratio %3), reading %4, drawing %5, other %6")
                      .arg(r.cells)
                      .arg(decoding * 1e3, 0, 'f', 4)
                      .arg(inTurn > 0 ? decoding / inTurn : 0, 0, 'f', 2)
                      .arg(readers * 1e3, 0, 'f', 4)
                      .arg(window * 1e3, 0, 'f', 4)
                      .arg((others + unseen) * 1e3, 0, 'f', 4);
        threadRatios << QString("%1 cells %2").arg(r.cells).arg(inTurn > 0 ? decoding / inTurn : 0, 0, 'f', 2);
        threadOurs << QString("%1 cells %2 / %3").arg(r.cells).arg(decoding * 1e3, 0, 'f', 4).arg(inTurn * 1e3, 0, 'f', 4);
        inTurnTheirs << QString("%1").arg(inTurn, 0, 'f', 5);
        inTurnRatios << QString("%1 cells %2").arg(r.cells).arg(inTurnRatio, 0, 'f', 2);
        ours << QString("%1 cells %2").arg(r.cells).arg(w.cpuPerFrame, 0, 'f', 5);
        theirs << QString("%1").arg(ref, 0, 'f', 5);
        ratios << QString("%1 cells %2").arg(r.cells).arg(w.cpuPerFrame / ref, 0, 'f', 2);
        decodeTheirs << QString("%1").arg(decodeOnly, 0, 'f', 5);
        decodeRatios << QString("%1 cells %2").arg(r.cells).arg(w.cpuPerFrame / decodeOnly, 0, 'f', 2);
        scales << QString("%1 cells %2").arg(r.cells).arg(scale);
        oldTheirs << QString("%1").arg(threaded, 0, 'f', 5);
        oldRatios << QString("%1 cells %2").arg(r.cells).arg(w.cpuPerFrame / threaded, 0, 'f', 2);
        pacedTheirs << QString("%1").arg(paced, 0, 'f', 5);
        pacedRatios << QString("%1 cells %2").arg(r.cells).arg(w.cpuPerFrame / paced, 0, 'f', 2);
        pacedRates << QString("%1 cells %2 / ours %3").arg(r.cells).arg(pacedRate, 0, 'f', 2).arg(oursRate, 0, 'f', 2);
        firsts << QString("%1 cells median %2 ms, last %3 ms").arg(r.cells).arg(w.firstPictureMedianMs, 0, 'f', 0).arg(w.firstPictureMaxMs, 0, 'f', 0);
    }
    // The target holds the work both sides do: the decoding threads against
    // the flat-out reference; the whole process, with the streams read off
    // the network and the pictures drawn, is printed beside it in its parts.
    std::printf("bench_live_wall: decoding threads' CPU per frame against the flat-out reference doing their work "
                "(the wall's streams at once, decoded and scaled to the cells): ratio %s (target <= 1.10); CPU ms a "
                "frame, ours / reference: %s; the whole process (no target of its own): ratio %s, by part, CPU ms a "
                "frame: %s\n",
                qPrintable(threadRatios.join(", ")), qPrintable(threadOurs.join(", ")),
                qPrintable(inTurnRatios.join(", ")), qPrintable(shares.join("; ")));
    std::printf("bench_live_wall: CPU s per displayed frame %s; first picture %s; reference ffmpeg -threads 1 "
                "-filter_threads 1 decoding the same streams and scaling them to the cells (%s) %s CPU s per frame; "
                "the whole process's ratio %s (no target; decoding alone, ffmpeg -threads 1 -f null: %s, ratio %s; the reference before, threaded ffmpeg "
                "-f null: %s CPU s per frame, ratio %s)\n",
                qPrintable(ours.join(", ")), qPrintable(firsts.join("; ")), qPrintable(scales.join(", ")),
                qPrintable(theirs.join(" / ")), qPrintable(ratios.join(", ")), qPrintable(decodeTheirs.join(" / ")),
                qPrintable(decodeRatios.join(", ")), qPrintable(oldTheirs.join(" / ")),
                qPrintable(oldRatios.join(", ")));
    std::printf("bench_live_wall: headline, paced: CPU s per displayed frame %s; reference ffmpeg -re -threads 1 "
                "-filter_threads 1 doing the same work at the streams' own rate (frames/s a process %s) %s CPU s per "
                "frame; ratio %s (no target); the whole process against one stream decoded back to back, flat out: ratio %s "
                "(no target)\n",
                qPrintable(ours.join(", ")), qPrintable(pacedRates.join(", ")), qPrintable(pacedTheirs.join(" / ")),
                qPrintable(pacedRatios.join(", ")), qPrintable(ratios.join(", ")));
    std::printf("bench_live_wall: flat out, the same streams at once: CPU s per displayed frame %s; reference as "
                "many ffmpegs -filter_threads 1 as above (16), the wall's streams shared out among them and each "
                "ffmpeg's decoded in turn (-threads 1 each), each scaled to its cell, run after each of our windows, %s CPU s per frame (medians); the whole process's ratio %s (median of the "
                "paired ratios; no target of its own); against one stream decoded back to back, as before: ratio %s; "
                "ours by thread, CPU ms a frame (ratio of the decoding threads to the reference, target <= 1.10): %s\n",
                qPrintable(ours.join(", ")), qPrintable(inTurnTheirs.join(" / ")), qPrintable(inTurnRatios.join(", ")),
                qPrintable(ratios.join(", ")), qPrintable(shares.join("; ")));
    YdPreviewEnv::install(nullptr);
    DeviceRecordEnv::install(nullptr);
    return 0;
}
