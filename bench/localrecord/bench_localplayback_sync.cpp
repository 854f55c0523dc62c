// Sixteen local playback cells of the local playback page playing sixteen
// local MP4 recordings (1920x1080 H.264, 25 fps) as one synchronous group,
// through the whole road: page, cells, local sessions, the player's group
// clock, decoding and drawing into the cells.
//
// Figures: CPU seconds per displayed frame (getrusage of this process over a
// steady window, frames counted by the cells' per-frame draw callbacks)
// against `ffmpeg -threads 1 -vf scale=W:H:flags=... -f null` decoding the
// same sixteen files and scaling them to the cells' size with the scaler
// flags the player uses for it, as the cells draw them, in the same run
// (children rusage, start-up subtracted), the figure of decoding alone (the
// reference before) beside it, and the same scaled work read at the files'
// own rate (`ffmpeg -re`, its rate checked from its wall time), which the
// headline holds the cells against: they play on the group's clock, and a
// decoder that sleeps between pictures pays more per picture than one that
// runs flat out; how far apart the cells'
// played seconds are at the end of the window and after a seek of the
// group; the longest GUI-thread stall (gaps of a 1 ms timer) while playing.
#include "bench_ffmpeg_speed.h"
#include "bench_gui_meter.h"
#include "deviceiteminfo.h"
#include "date_text.h"
#include "model_settings.h"
#include "playbackenv.h"
#include "playbacksurface.h"
#include "widget_localplayback.h"
#include "widget_localplayback_timectrl.h"
#include "widget_localplayback_video.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydlocalrecordfileinfo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kCells = 16;
constexpr int kClipSeconds = 60;
// The seek goes this far into the recordings, past where steady play ends.
constexpr int kSeekSecond = 48;
const QDateTime kStart(QDate(2026, 12, 1), QTime(10, 0, 0));

double cpu(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// Runs the event loop for `ms`, waiting for events as the program does (a
// loop of processEvents calls would spin and count its own CPU).
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Gaps between ticks of a 1 ms timer on the GUI thread.
class StallProbe {
public:
    StallProbe()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last && now - m_last > m_max)
                m_max = now - m_last;
            m_last = now;
        });
        m_timer.start(1);
    }
    double maxMs() const { return m_max / 1e6; }
    void reset() { m_max = m_last = 0; }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0, m_max = 0;
};

// The program's playback environment, as far as the page asks it here:
// every channel may be played, each channel's device is a logged-out record
// of the maker's SDK.
class BenchPlaybackEnv : public YdPlaybackEnv {
public:
    BenchPlaybackEnv() { install(this); }
    ~BenchPlaybackEnv() override { install(nullptr); }
    DeviceIteminfo *deviceOfChannel(const ydChannelData *ch) override { return devices.value(ch); }
    bool may(PlaybackRight, const ydChannelData *ch) override { return ch != nullptr; }
    void showMessage(const QString &text, bool) override { std::fprintf(stderr, "toast: %s\n", qPrintable(text)); }
    void showLongMessage(const QString &text) override { std::fprintf(stderr, "toast: %s\n", qPrintable(text)); }
    bool buildOption(PlaybackBuildOption) override { return false; }
    bool deviceLoginMode() override { return false; }
    int runDialog(QDialog *) override { return -1; }
    QMap<const ydChannelData *, DeviceIteminfo *> devices;
};

bool makeClip(const QString &path)
{
    // A key frame a second, no B-frames, and the start time in the file's
    // creation time (the recorded wall-clock fields, as UTC): as the
    // recorder writes them.
    QProcess p;
    p.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=25",
                       "-t", QString::number(kClipSeconds), "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset",
                       "veryfast", "-bf", "0", "-g", "25", "-metadata",
                       "creation_time=" + formatDateTime(kStart, "yyyy-MM-ddThh:mm:ss.000000Z"), path});
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// ffmpeg's scale filter for a picture of `source` drawn at `cell`, with the
// flags the player's scaler takes for it: fast bilinear for a picture shrunk
// to half or less each way, bilinear otherwise.
QString scaleFilter(const QSize &source, const QSize &cell)
{
    const bool shrunk = cell.width() * 2 <= source.width() && cell.height() * 2 <= source.height();
    return QString("scale=%1:%2:flags=%3").arg(cell.width()).arg(cell.height()).arg(shrunk ? "fast_bilinear" : "bilinear");
}

// CPU seconds per frame of one single-threaded ffmpeg decoder per file, each
// decoding `frames` frames (looping its file; through `outputArgs`, e.g. a
// scale filter), less a batch decoding one frame each (start-up); -1 when a
// decoder reported an error. `inputArgs` go before the input (-re: read at
// the file's own rate); with `rate`, also the frames a second each decoder
// went through (the full batch's frames less the start-up batch's, over its
// wall time less the start-up batch's) and, in `speed`, the slowest
// decoder's own speed.
double ffmpegPerFrame(const QStringList &files, long frames, const QStringList &outputArgs = {},
                      const QStringList &inputArgs = {}, double *rate = nullptr, double *speed = nullptr)
{
    bool complained = false;
    double slowest = 0;
    auto batch = [&](long n, double *wall) {
        QElapsedTimer clock;
        clock.start();
        const double c0 = cpu(RUSAGE_CHILDREN);
        std::vector<std::unique_ptr<QProcess>> procs;
        for (const QString &f : files) {
            auto p = std::make_unique<QProcess>();
            p->start("ffmpeg", QStringList{"-nostdin", "-loglevel", "error"} +
                                   (speed ? QStringList{"-progress", "pipe:1"} : QStringList()) + inputArgs +
                                   QStringList{"-threads", "1", "-stream_loop", "-1", "-i", f, "-frames:v",
                                               QString::number(n)} +
                                   outputArgs + QStringList{"-f", "null", "-"});
            procs.push_back(std::move(p));
        }
        for (auto &p : procs) {
            p->waitForFinished(600000);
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
    return (all - startUp) / double((frames - 1) * files.size());
}

// The second of the day a cell has played to, or -1.
int playedSecond(Widget_LocalPlayback_Video *c)
{
    c->onPlayTimeTick();
    const QDateTime t = parseDateTime(c->playedTimeText(), "yyyy-MM-dd hh:mm:ss");
    return t.isValid() ? t.time().msecsSinceStartOfDay() / 1000 : -1;
}

// Seconds between the earliest and the latest played second of the cells;
// -1 while a cell has none.
int spread(const QList<Widget_LocalPlayback_Video *> &cells)
{
    int lo = 1 << 30, hi = -1;
    for (Widget_LocalPlayback_Video *c : cells) {
        const int s = playedSecond(c);
        if (s < 0)
            return -1;
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    return hi - lo;
}

struct Figures {
    bool ok = false;
    double cpuPerFrame = 0;
    quint64 frames = 0;
    int spreadPlaying = -1, spreadAfterSeek = -1;
    double seekMs = 0;
    double stallMs = 0;
    double wallSeconds = 0;   // the measured window as it ran
    QSize cellSize;           // the surface each cell's player draws into
};

Figures run(const QStringList &files, double seconds)
{
    Figures f;
    BenchPlaybackEnv env;
    std::vector<std::unique_ptr<DeviceIteminfo>> devices;
    std::vector<std::unique_ptr<ydChannelData>> channels;
    Widget_LocalPlayback page;
    page.resize(1920, 1080);
    page.show();
    pump(300);
    page.setScreenLayout(10);   // sixteen cells
    for (int i = 0; i < kCells; ++i) {
        auto *device = new DeviceIteminfo(false);
        device->m_id = 500 + i;
        device->m_name = QStringLiteral("NVR-%1").arg(i);
        auto *ch = new ydChannelData;
        ch->row.ID = quint64(100 + i);
        ch->row.Name = QStringLiteral("Cam%1").arg(i);
        ch->row.DeviceID = quint64(device->m_id);
        env.devices.insert(ch, device);
        devices.emplace_back(device);
        channels.emplace_back(ch);

        auto *r = new YdLocalRecordFileInfo;
        r->filePath = files[i];
        r->channelId = ch->row.ID;
        r->saveStartTime = r->startTime = kStart;
        r->saveTime = r->endTime = kStart.addSecs(kClipSeconds);
        r->complete = true;
        r->recordType = 41;
        Widget_LocalPlayback_Video *cell = page.cellByIndex(i);
        cell->setChannel(ch);
        cell->setSearchRange(QDateTime(kStart.date(), QTime(0, 0)), QDateTime(kStart.date(), QTime(23, 59, 59)));
        cell->addFoundFiles({r});
        benchgui::Awaited placed;
        QMetaObject::Connection conn =
            QObject::connect(cell, &Widget_LocalPlayback_Video::repairFileFinish, [&placed] { placed.finish(); });
        cell->resetTimeCtrlBarRespone();
        placed.wait(30000);
        QObject::disconnect(conn);
        if (!cell->hasFiles()) {
            std::fprintf(stderr, "bench: cell %d holds no file\n", i);
            return f;
        }
    }
    page.updateControlButtons(true);
    page.toggleSyncMode();
    if (!page.syncMode()) {
        std::fprintf(stderr, "bench: synchronous mode did not switch on\n");
        return f;
    }
    QList<Widget_LocalPlayback_Video *> cells;
    for (int i = 0; i < kCells; ++i)
        cells << page.cellByIndex(i);
    page.button(QStringLiteral("m_pBtnPlay"))->click();
    if (!page.syncGroup()) {
        std::fprintf(stderr, "bench: the synchronous group did not start\n");
        return f;
    }
    // Every cell shows its first pictures, then play settles. The cells'
    // played times move only with pictures drawn: they are looked at as the
    // GUI thread takes the first event after new ones.
    quint64 seen = Widget_LocalPlayback_Video::drawCallbacksReached();
    benchgui::waitOnEvents(
        [&] {
            const quint64 drawn = Widget_LocalPlayback_Video::drawCallbacksReached();
            if (drawn == seen)
                return false;
            seen = drawn;
            return spread(cells) >= 0;
        },
        60000);
    if (spread(cells) < 0) {
        std::fprintf(stderr, "bench: not every cell played\n");
        return f;
    }
    pump(2000);

    // Steady play, measured without the stall probe's 1 ms timer.
    const quint64 n0 = Widget_LocalPlayback_Video::drawCallbacksReached();
    const double c0 = cpu(RUSAGE_SELF);
    QElapsedTimer window;
    window.start();
    pump(int(seconds * 1000));
    const double used = cpu(RUSAGE_SELF) - c0;
    f.wallSeconds = window.nsecsElapsed() / 1e9;
    f.frames = Widget_LocalPlayback_Video::drawCallbacksReached() - n0;
    f.cpuPerFrame = f.frames ? used / double(f.frames) : 0;
    f.cellSize = cells.value(0) ? cells.value(0)->renderWidget()->size() : QSize();
    {
        StallProbe probe;
        pump(2000);
        f.stallMs = probe.maxMs();
    }
    page.onSyncTimer();
    f.spreadPlaying = spread(cells);

    // A seek of the group from the time line, further into the recordings:
    // the time until every cell plays the sought second.
    const int target = kStart.time().msecsSinceStartOfDay() / 1000 + kSeekSecond;
    QElapsedTimer seek;
    seen = Widget_LocalPlayback_Video::drawCallbacksReached();
    seek.start();
    page.changePlayPos(kStart.time().addSecs(kSeekSecond), 0);
    qint64 allNs = -1;
    // Looked at as the GUI thread takes the first event after pictures were
    // drawn (the played times move with them only); the time is taken there.
    const bool all = benchgui::waitOnEvents(
        [&] {
            const quint64 drawn = Widget_LocalPlayback_Video::drawCallbacksReached();
            if (drawn == seen)
                return false;
            seen = drawn;
            // The group's tick hands its clock to the cells, as its timer does.
            page.onSyncTimer();
            for (Widget_LocalPlayback_Video *c : qAsConst(cells)) {
                const int s = playedSecond(c);
                if (s < target || s > target + 3)
                    return false;
            }
            allNs = seek.nsecsElapsed();
            return true;
        },
        30000);
    f.seekMs = allNs >= 0 ? allNs / 1e6 : seek.elapsed();
    page.onSyncTimer();
    f.spreadAfterSeek = all ? spread(cells) : -1;
    page.button(QStringLiteral("m_pBtnStop"))->click();
    pump(300);
    page.stopAndClearCells(true);
    f.ok = f.frames > 0;
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType t, const QMessageLogContext &, const QString &m) {
        if (t >= QtCriticalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(m));
    });
    QTemporaryDir dir;
    // The user settings of a profile of the benchmark's own.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("config"));
    qputenv("HOME", dir.path().toLocal8Bit());
    Model_Settings::setOrganizationName("zezbench");
    Model_Settings::setApplicationName("vmsclient");
    Model_Settings::instance();
    // Steady play ends well before the second the seek goes to.
    const double seconds = std::min(30.0, argc > 1 ? QString(argv[1]).toDouble() : 10.0);

    const QString clip = dir.filePath("clip.mp4");
    if (!makeClip(clip)) {
        std::printf("bench_localplayback_sync: ffmpeg could not make the recording\n");
        return 1;
    }
    QStringList files;
    for (int i = 0; i < kCells; ++i) {
        const QString f = dir.filePath(QStringLiteral("20261201/%1_Cam%1_20261201100000.mp4").arg(100 + i));
        QDir().mkpath(QFileInfo(f).path());
        if (!QFile::copy(clip, f)) {
            std::printf("bench_localplayback_sync: could not copy the recording\n");
            return 1;
        }
        files << f;
    }

    const Figures f = run(files, seconds);
    if (!f.ok) {
        std::printf("bench_localplayback_sync: the sixteen cells did not play\n");
        return 1;
    }
    // As many frames per decoder as each cell showed, at least 1000, so
    // that the start-up taken off is small beside what is measured.
    const long perProcess = std::max<long>(1000, long(f.frames / kCells));
    if (f.cellSize.isEmpty()) {
        std::printf("bench_localplayback_sync: the cells have no size\n");
        return 1;
    }
    const QString scale = scaleFilter(QSize(1920, 1080), f.cellSize);
    const double ref = ffmpegPerFrame(files, perProcess, {"-filter_threads", "1", "-vf", scale});
    const double decodeOnly = ffmpegPerFrame(files, perProcess);
    // The cells play on the group's clock, 25 pictures a second: the same
    // work read at the files' own rate (-re).
    double pacedRate = 0, pacedSpeed = 0;
    const double paced =
        ffmpegPerFrame(files, perProcess, {"-filter_threads", "1", "-vf", scale}, {"-re"}, &pacedRate, &pacedSpeed);
    if (ref <= 0 || decodeOnly <= 0 || paced <= 0) {
        std::printf("bench_localplayback_sync: the reference decoders failed\n");
        return 1;
    }
    std::printf("  16 synchronous local cells (1920x1080 H.264 MP4): %llu frames displayed in %.2f s (%.0f of the "
                "%d a second the recordings hold); played seconds %d apart while playing, %d apart %.0f ms after a "
                "seek; longest GUI-thread stall %.1f ms\n",
                static_cast<unsigned long long>(f.frames), f.wallSeconds, f.frames / f.wallSeconds, kCells * 25,
                f.spreadPlaying, f.spreadAfterSeek, f.seekMs, f.stallMs);
    // Beside the lines above, before the summary lines: scripts/bench.sh
    // repeats the trailing lines that name this benchmark.
    std::printf("  paced as the cells play: ffmpeg -re -threads 1 -filter_threads 1 -vf %s -f null %.5f CPU s/frame (%d "
                "at once, %ld frames each at %.2f frames/s by the wall clock, the files' 25; the slowest "
                "decoder's own speed %.3fx); ratio %.2f; the paced reference costs %.2fx "
                "the flat-out one; ours %.2f frames/s a cell over %.2f s\n",
                qPrintable(scale), paced, kCells, perProcess, pacedRate, pacedSpeed, f.cpuPerFrame / paced,
                paced / ref, f.frames / double(kCells) / f.wallSeconds, f.wallSeconds);
    std::printf("bench_localplayback_sync: CPU s per displayed frame %.5f; reference ffmpeg -threads 1 -filter_threads 1 -vf %s -f null "
                "decoding the same 16 files and scaling them to the cells %.5f CPU s per frame; ratio %.2f (target <= "
                "1.25); decoding alone (the reference before), ffmpeg -threads 1 -f null %.5f, ratio %.2f; %llu "
                "frames in %.1f s\n",
                f.cpuPerFrame, qPrintable(scale), ref, f.cpuPerFrame / ref, decodeOnly, f.cpuPerFrame / decodeOnly,
                static_cast<unsigned long long>(f.frames), f.wallSeconds);
    std::printf("bench_localplayback_sync: headline, paced: CPU s per displayed frame %.5f; reference ffmpeg -re "
                "-threads 1 -filter_threads 1 -vf %s -f null doing the same work at the files' own rate (%.2f frames/s "
                "a process) %.5f CPU s per frame; ratio %.2f (target <= 1.10); the issue's reference, flat out: ratio "
                "%.2f\n",
                f.cpuPerFrame, qPrintable(scale), pacedRate, paced, f.cpuPerFrame / paced, f.cpuPerFrame / ref);
    return 0;
}
