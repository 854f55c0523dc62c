// Sixteen playback windows playing one synchronous session of the simulated
// recorder's 1080p H.264 recordings, through the whole road: device record,
// device object, device worker, facade, player, window.
//
// Figures: CPU seconds per displayed frame (getrusage of this process over a
// steady window, frames counted by the windows' draw callbacks) against
// `ffmpeg -threads 1 -vf scale=W:H:flags=... -f null` decoding the same
// stream and scaling it to the windows' size with the scaler flags the
// player uses for it, as the windows draw it, in the same run (children
// rusage, start-up subtracted), the figure of decoding alone (the reference
// before) beside it, and the same scaled work read at the clip's own rate
// (`ffmpeg -re`, its rate checked from its wall time), which the headline
// holds the windows against: they play on the session's clock, and a
// decoder that sleeps between pictures pays more per picture than one that
// runs flat out; beside them, the decoding threads' CPU per frame (the
// players' workers, which decode and scale: the reference's work) against
// the flat-out reference, and the rest of the process's CPU by part
// (reading the streams, drawing, other); the time from a seek of the whole
// session to the first picture of the sought second in each window (median
// and worst); the time from the start to each window's first picture; and
// the longest GUI-thread stall (gaps of a 1 ms timer) over start, steady
// play and seek.
#include "basicplaybackplay.h"
#include "date_text.h"
#include "bench_ffmpeg_speed.h"
#include "bench_gui_meter.h"
#include "bench_sim_wall.h"
#include "devicerecordenv.h"
#include "deviceiteminfo.h"
#include "devsim_process.h"
#include "device_login_mode.h"
#include "httpobj.h"
#include "playbacktimerows.h"
#include "previewenv.h"
#include "widget_playback_video.h"
#include "ydchanneldata.h"
#include "ydcuruserright.h"
#include "yddev.h"
#include "ydnet.h"
#include "ydusertable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <time.h>

namespace {

using namespace benchsim;

constexpr int kWindows = 16;
const char *const kDay = "2026-12-01";

// The GUI thread's own CPU time, in nanoseconds.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Gaps between ticks of a 1 ms timer on the GUI thread, and how much of the
// longest gap the GUI thread spent working (the rest it waited to be run).
class StallProbe {
public:
    StallProbe()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed(), cpu = threadCpuNs();
            if (m_last && now - m_last > m_max) {
                m_max = now - m_last;
                m_maxCpu = cpu - m_lastCpu;
            }
            m_last = now;
            m_lastCpu = cpu;
        });
        m_timer.start(1);
    }
    double maxMs() const { return m_max / 1e6; }
    double maxCpuMs() const { return m_maxCpu / 1e6; }
    void reset()
    {
        m_max = m_maxCpu = 0;
        m_last = 0;
    }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0, m_max = 0, m_lastCpu = 0, m_maxCpu = 0;
};

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
}

// The second of the day the window's session has played to, or -1.
int playedSecond(Widget_Playback_Video *w)
{
    if (!w->m_dev || !w->m_session)
        return -1;
    char text[64] = {};
    if (w->m_dev->getPlayedTimeText(w->m_session, text, sizeof text - 1) != 0)
        return -1;
    const QDateTime t = parseDateTime(QString::fromLatin1(text), "yyyy-MM-dd hh:mm:ss");
    return t.isValid() ? t.time().msecsSinceStartOfDay() / 1000 : -1;
}

struct Figures {
    bool ok = false;
    double cpuPerFrame = 0;
    quint64 frames = 0;
    double startMedianMs = 0, startMaxMs = 0;
    double seekMedianMs = 0, seekMaxMs = 0;
    double startStallMs = 0;  // while the sixteen sessions open
    double stallMs = 0;       // steady play and the seek
    double startStallCpuMs = 0, stallCpuMs = 0; // the GUI thread's CPU time in those gaps
    double seekCallMs = 0, seekCallCpuMs = 0;   // the seek call itself on the GUI thread
    QSize windowSize; // the surface each window's player draws into
    // The steady window's CPU by part, and by thread name for the log.
    CpuParts parts;
    QString byThread;
    double wallSeconds = 0; // the steady window as it ran
};

Figures run(BenchEnv &env, double seconds)
{
    Figures f;
    QJsonArray records;
    for (int i = 0; i < kWindows; ++i)
        records.append(QJsonObject{{"channel", i}, {"begin", QString("%1 10:00:00").arg(kDay)},
                                   {"end", QString("%1 10:10:00").arg(kDay)}, {"type", 1}});
    yd::test::DevSimProcess sim;
    if (!sim.start({"sdk"}, QJsonObject{{"sdk", QJsonObject{{"channels", kWindows}, {"size", "1920x1080"},
                                                          {"fps", 25}, {"record_seconds", 4},
                                                          {"max_streams", kWindows + 4}, {"records", records}}}},
                   180000)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.error()));
        return f;
    }
    DeviceIteminfo device(true);
    const QList<ydChannelData *> channels = loginSimulatedRecorder(env, device, sim.port("sdk"), kWindows);
    {
        QWidget page;
        auto *grid = new QGridLayout(&page);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(1);
        Widget_Playback_Video *current = nullptr;
        PlaybackTimeRows rows;
        QList<Widget_Playback_Video *> windows;
        PlaybackRecordSegment seg;
        seg.begin = QString("%1 10:00:00").arg(kDay);
        seg.end = QString("%1 10:10:00").arg(kDay);
        seg.rsp.setStart(seg.beginTime());
        seg.rsp.setEnd(seg.endTime());
        for (int i = 0; i < kWindows; ++i) {
            auto *w = new Widget_Playback_Video(&page, &current);
            w->setWindowIndex(i);
            w->setTimeCtrl(&rows);
            w->setChannel(channels[i]);
            w->setPlayParams(seg.begin, seg.end, "main stream", 4294967295LL, QJsonValue());
            rows.setRecordInfo(i, seg);
            w->setHasRecords(true);
            grid->addWidget(w, i / 4, i % 4);
            windows << w;
        }
        page.resize(1920, 1080);
        page.show();
        pump(200);
        // The simulator makes its recording's clip on the first playback:
        // one window plays first so that the figures below do not count it.
        windows[0]->play();
        benchgui::waitOnEvents([&] { return windows[0]->drawnFrames() > 0; }, 120000);
        windows[0]->stop();
        pump(300);

        BasicPlaybackPlay play;
        play.setWindows(windows);
        play.setTimeRows(&rows);
        play.setSelectedDate(QDate::fromString(kDay, Qt::ISODate));
        play.setSyncMode(true);

        StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        if (!play.playAll()) {
            std::fprintf(stderr, "bench: the synchronous playback did not start\n");
            return f;
        }
        // A window's first picture: the GUI thread hears of it from the
        // player's thread (the picture posted after the draw), and the time
        // is taken as it takes that event.
        QVector<double> first(kWindows, -1);
        int shown = 0;
        benchgui::waitOnEvents(
            [&] {
                for (int i = 0; i < kWindows; ++i)
                    if (first[i] < 0 && windows[i]->drawnFrames() > 0) {
                        first[i] = clock.nsecsElapsed() / 1e6;
                        ++shown;
                    }
                return shown == kWindows;
            },
            int(std::max<qint64>(0, 60000 - clock.elapsed())));
        if (std::count(first.begin(), first.end(), -1.0) > 0) {
            std::fprintf(stderr, "bench: not every window showed a picture\n");
            play.stopAll();
            return f;
        }
        f.startMedianMs = median(first);
        f.startMaxMs = *std::max_element(first.begin(), first.end());
        f.startStallMs = probe.maxMs();
        f.startStallCpuMs = probe.maxCpuMs();
        probe.reset();

        // Steady play.
        pump(1000);
        auto drawn = [&] {
            quint64 n = 0;
            for (Widget_Playback_Video *w : windows)
                n += w->drawnFrames();
            return n;
        };
        const quint64 n0 = drawn();
        // The players' own workers decode and scale (a paced player takes
        // no pool thread); the network's threads read the streams off TCP:
        // started by the window's thread as it opens the sessions, or by the
        // device's worker, they go under those threads' names.
        const SteadyWindow window = steadyWindow(seconds, true);
        f.wallSeconds = window.wallSeconds;
        f.frames = drawn() - n0;
        f.cpuPerFrame = f.frames ? window.cpuSeconds / double(f.frames) : 0;
        f.parts = cpuParts(window, {"ydDevThread", processThreadName()}).perFrame(double(f.frames));
        f.byThread = byThreadText(window, double(f.frames));
        f.windowSize = windows[0]->videoSurface()->size();

        // A seek of the whole session, five minutes on: each window's first
        // picture of the sought second.
        const int target = 10 * 3600 + 5 * 60;
        QVector<double> sought(kWindows, -1);
        // A window's played time moves only with a picture it draws: it is
        // read as the GUI thread takes the first event after each new one.
        QVector<quint64> seen(kWindows, 0);
        for (int i = 0; i < kWindows; ++i)
            seen[i] = windows[i]->drawnFrames();
        clock.restart();
        const qint64 seekCpu0 = threadCpuNs();
        play.changePlayPos(QTime(10, 5, 0), 0, true);
        f.seekCallMs = clock.nsecsElapsed() / 1e6;
        f.seekCallCpuMs = (threadCpuNs() - seekCpu0) / 1e6;
        int reached = 0;
        benchgui::waitOnEvents(
            [&] {
                for (int i = 0; i < kWindows; ++i) {
                    if (sought[i] >= 0)
                        continue;
                    const quint64 drawnNow = windows[i]->drawnFrames();
                    if (drawnNow == seen[i])
                        continue;
                    seen[i] = drawnNow;
                    const int s = playedSecond(windows[i]);
                    if (s >= target && s <= target + 2) {
                        sought[i] = clock.nsecsElapsed() / 1e6;
                        ++reached;
                    }
                }
                return reached == kWindows;
            },
            int(std::max<qint64>(0, 30000 - clock.elapsed())));
        if (std::count(sought.begin(), sought.end(), -1.0) > 0) {
            std::fprintf(stderr, "bench: not every window reached the sought second\n");
            play.stopAll();
            return f;
        }
        f.seekMedianMs = median(sought);
        f.seekMaxMs = *std::max_element(sought.begin(), sought.end());
        pump(500);
        f.stallMs = probe.maxMs();
        f.stallCpuMs = probe.maxCpuMs();
        play.stopAll();
        f.ok = true;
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

bool makeClip(const QString &path, int seconds)
{
    // The simulator's recording: testsrc, no B-frames, a key frame a second.
    // In MPEG-TS, not as a bare H.264 stream: ffmpeg cannot loop a bare
    // stream (it stops after one pass), and each decoder must decode every
    // frame it is counted for.
    QProcess p;
    p.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25",
                       "-t", QString::number(seconds), "-pix_fmt", "yuv420p", "-c:v", "libx264", "-bf", "0", "-g",
                       "25", "-f", "mpegts", path});
    return p.waitForFinished(300000) && p.exitCode() == 0;
}

// ffmpeg's scale filter for a picture of `source` drawn at `window`, with
// the flags the player's scaler takes for it: fast bilinear for a picture
// shrunk to half or less each way, bilinear otherwise.
QString scaleFilter(const QSize &source, const QSize &window)
{
    const bool shrunk = window.width() * 2 <= source.width() && window.height() * 2 <= source.height();
    return QString("scale=%1:%2:flags=%3").arg(window.width()).arg(window.height()).arg(shrunk ? "fast_bilinear" : "bilinear");
}

// CPU seconds per frame of `processes` single-threaded ffmpeg decoders, each
// decoding `frames` frames (through `outputArgs`, e.g. a scale filter), less
// a batch decoding one frame each (start-up). `inputArgs` go before the
// input (-re: read at the clip's own rate); with `rate`, also the frames a
// second each decoder went through (the full batch's frames less the
// start-up batch's, over its wall time less the start-up batch's) and, in
// `speed`, the slowest decoder's own speed.
double ffmpegPerFrame(const QString &clip, int processes, long frames, const QStringList &outputArgs = {},
                      const QStringList &inputArgs = {}, double *rate = nullptr, double *speed = nullptr)
{
    bool complained = false;
    double slowest = 0;
    auto batch = [&](long n, double *wall) {
        QElapsedTimer clock;
        clock.start();
        const double c0 = cpu(RUSAGE_CHILDREN);
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int i = 0; i < processes; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start("ffmpeg", QStringList{"-nostdin", "-loglevel", "error"} +
                                   (speed ? QStringList{"-progress", "pipe:1"} : QStringList()) + inputArgs +
                                   QStringList{"-threads", "1", "-stream_loop", "-1", "-i", clip, "-frames:v",
                                               QString::number(n)} +
                                   outputArgs + QStringList{"-f", "null", "-"});
            procs.push_back(std::move(p));
        }
        for (auto &p : procs) {
            p->waitForFinished(600000);
            // An error (a loop that failed, a frame that did not decode)
            // means fewer frames decoded than counted: no reference.
            const QByteArray errors = p->readAllStandardError().trimmed();
            if (!errors.isEmpty() || p->exitCode() != 0) {
                std::fprintf(stderr, "reference decoder: %s\n", errors.constData());
                complained = true;
            }
            if (speed && n == frames) {
                const double s = reportedSpeed(p->readAllStandardOutput());
                slowest = slowest > 0 ? std::min(slowest, s) : s;
            }
        }
        *wall = clock.nsecsElapsed() / 1e9;
        return cpu(RUSAGE_CHILDREN) - c0;
    };
    double wallAll = 0, wallStartUp = 0;
    const double all = batch(frames, &wallAll);
    const double startUp = batch(1, &wallStartUp);
    if (complained)
        return -1;
    if (rate)
        *rate = wallAll > wallStartUp ? double(frames - 1) / (wallAll - wallStartUp) : 0;
    if (speed)
        *speed = slowest;
    return (all - startUp) / double((frames - 1) * processes);
}

} // namespace

int main(int argc, char **argv)
{
    SimBenchProgram frame(argc, argv);
    BenchEnv &env = frame.env;
    const double seconds = argc > 1 ? QString(argv[1]).toDouble() : 5.0;

    const Figures f = run(env, seconds);
    if (!f.ok) {
        std::printf("bench_playback_sync: the sixteen windows did not play\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.ts");
    if (!makeClip(clip, 4)) {
        std::printf("ffmpeg could not make the reference clip\n");
        return 1;
    }
    // As many frames per decoder as each window showed, at least 1000: the
    // start-up of sixteen decoders, measured apart and taken off, varies
    // on a loaded machine by as much as 250 frames cost.
    const long perProcess = std::max<long>(1000, long(f.frames / kWindows));
    if (f.windowSize.isEmpty()) {
        std::printf("bench_playback_sync: the windows have no size\n");
        return 1;
    }
    const QString scale = scaleFilter(QSize(1920, 1080), f.windowSize);
    const double ref = ffmpegPerFrame(clip, kWindows, perProcess, {"-filter_threads", "1", "-vf", scale});
    const double decodeOnly = ffmpegPerFrame(clip, kWindows, perProcess);
    // The windows play on the session's clock, 25 pictures a second: the
    // same work read at the clip's own rate (-re).
    double pacedRate = 0, pacedSpeed = 0;
    const double paced =
        ffmpegPerFrame(clip, kWindows, perProcess, {"-filter_threads", "1", "-vf", scale}, {"-re"}, &pacedRate,
                       &pacedSpeed);
    if (ref <= 0 || decodeOnly <= 0 || paced <= 0) {
        std::printf("bench_playback_sync: the reference decoders failed\n");
        return 1;
    }
    std::printf("16 synchronous windows (1920x1080 H.264, windows %dx%d): %llu frames displayed in %.1f s, %.5f CPU "
                "s/frame; ffmpeg -threads 1 -filter_threads 1 -vf %s -f null %.5f CPU s/frame; the whole process's ratio %.2f (no "
                "target of its own); decoding "
                "alone (the reference before), ffmpeg -threads 1 -f null %.5f CPU s/frame, ratio %.2f\n",
                f.windowSize.width(), f.windowSize.height(), static_cast<unsigned long long>(f.frames), seconds,
                f.cpuPerFrame, qPrintable(scale), ref, f.cpuPerFrame / ref, decodeOnly, f.cpuPerFrame / decodeOnly);
    std::printf("  first picture after start: median %.0f ms, worst %.0f ms; after a seek: median %.0f ms, worst "
                "%.0f ms; longest GUI-thread stall while playing and seeking %.1f ms (target < 50, the thread's "
                "own CPU in it %.1f ms), while the sessions open %.1f ms (own CPU %.1f ms); the seek call itself %.1f ms "
                "(own CPU %.1f ms)\n",
                f.startMedianMs, f.startMaxMs, f.seekMedianMs, f.seekMaxMs, f.stallMs, f.stallCpuMs, f.startStallMs,
                f.startStallCpuMs, f.seekCallMs, f.seekCallCpuMs);
    // Beside the lines above, before the summary lines: scripts/bench.sh
    // repeats the trailing lines that name this benchmark.
    std::printf("  paced as the windows play: ffmpeg -re -threads 1 -filter_threads 1 -vf %s -f null %.5f CPU s/frame "
                "(%d at once, %ld frames each at %.2f frames/s by the wall clock, the clip's 25; the slowest "
                "decoder's own speed %.3fx); ratio %.2f (no target); the paced reference costs "
                "%.2fx the flat-out one; ours %.2f frames/s a window over %.2f s\n",
                qPrintable(scale), paced, kWindows, perProcess, pacedRate, pacedSpeed, f.cpuPerFrame / paced,
                paced / ref, f.wallSeconds > 0 ? f.frames / double(kWindows) / f.wallSeconds : 0.0, f.wallSeconds);
    const CpuParts &parts = f.parts;
    std::printf("  where ours went, CPU ms a frame (%s): %s, in all %.4f (by thread name: %s)\n", kPartsMeaning,
                qPrintable(partsText(parts)), parts.all * 1e3, qPrintable(f.byThread));
    // The target holds the work both sides do: the decoding threads against
    // the flat-out reference; the whole process is printed beside it in its
    // parts.
    std::printf("bench_playback_sync: decoding threads' CPU per frame %.4f ms against the flat-out reference ffmpeg "
                "-threads 1 -filter_threads 1 -vf %s -f null doing their work %.4f ms: ratio %.2f (target <= 1.10); "
                "the whole process (no target of its own) %.4f ms, ratio %.2f: %s\n",
                parts.decoding * 1e3, qPrintable(scale), ref * 1e3, parts.decoding / ref, parts.all * 1e3,
                f.cpuPerFrame / ref, qPrintable(partsText(parts)));
    std::printf("bench_playback_sync: CPU s per displayed frame %.5f; reference ffmpeg -threads 1 -filter_threads 1 -vf %s -f null "
                "decoding the same stream and scaling it to the windows %.5f CPU s per frame; the whole process's ratio %.2f "
                "(no target of its own; decoding alone, the reference before: %.5f, ratio %.2f); seek to first picture median %.0f ms, worst %.0f ms; "
                "longest GUI-thread stall %.1f ms, of it %.1f ms the thread's own CPU (%.1f ms, own CPU %.1f ms, "
                "while the sessions open)\n",
                f.cpuPerFrame, qPrintable(scale), ref, f.cpuPerFrame / ref, decodeOnly, f.cpuPerFrame / decodeOnly,
                f.seekMedianMs, f.seekMaxMs, f.stallMs, f.stallCpuMs,
                f.startStallMs, f.startStallCpuMs);
    std::printf("bench_playback_sync: headline, paced: CPU s per displayed frame %.5f; reference ffmpeg -re -threads 1 "
                "-filter_threads 1 -vf %s -f null doing the same work at the clip's own rate (%.2f frames/s a process) "
                "%.5f CPU s per frame; ratio %.2f (no target); the whole process flat out: ratio %.2f (no target of its own)\n",
                f.cpuPerFrame, qPrintable(scale), pacedRate, paced, f.cpuPerFrame / paced, f.cpuPerFrame / ref);
    YdPreviewEnv::install(nullptr);
    DeviceRecordEnv::install(nullptr);
    return 0;
}
