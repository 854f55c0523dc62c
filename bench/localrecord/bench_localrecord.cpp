// Local recording of 64 simulated channels of 4 Mbit/s H.264 (1280x720 at
// 25 frames a second), through the road the scheduled recorder takes: the
// device record, its device object, a windowless live session per channel
// and the player's recording into a file.
//
// Figures, all measured in the same run on the same disk:
//   - CPU seconds of this process per MB written over a steady window,
//     against 64 `ffmpeg -re -c copy` processes writing the same clip to the
//     same disk for the same time (children rusage; a one-second batch is
//     subtracted so that their start-up does not count);
//   - the recording's write rate against a plain `dd` of as many bytes to
//     that disk (the share of the disk's rate the recording takes).
//
// Arguments: [seconds of the steady window, default 20] [file kind: mp4
// (default), avi or rf].
#include "bench_sim_wall.h"
#include "devicerecordenv.h"
#include "deviceiteminfo.h"
#include "device_login_mode.h"
#include "devsim_process.h"
#include "httpobj.h"
#include "yddev.h"
#include "ydchanneldata.h"
#include "ydnet.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace benchsim;

constexpr int kChannels = 64;
constexpr int kKbits = 4096;
constexpr const char *kSize = "1280x720";

qint64 bytesUnder(const QString &dir)
{
    qint64 n = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        n += it.fileInfo().size();
    }
    return n;
}

// The simulator's clip, made the same way (constant bit rate, a key frame
// each second, no B frames), at `path` and as `path`.mp4.
bool makeClip(const QString &path)
{
    const QString rate = QString("%1k").arg(kKbits);
    QProcess p;
    p.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       QString("testsrc=size=%1:rate=25").arg(kSize), "-t", "2", "-pix_fmt", "yuv420p", "-c:v",
                       "libx264", "-bf", "0", "-g", "25", "-b:v", rate, "-minrate", rate, "-maxrate", rate,
                       "-bufsize", rate, "-x264-params", "nal-hrd=cbr", "-f", "h264", path});
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    // The same stream in an MP4 for ffmpeg's own reads: a raw stream cannot
    // be looped.
    QProcess mux;
    mux.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "h264", "-framerate", "25", "-i", path, "-c",
                         "copy", path + ".mp4"});
    return mux.waitForFinished(60000) && mux.exitStatus() == QProcess::NormalExit && mux.exitCode() == 0;
}

struct Recorded {
    bool ok = false;
    double cpu = 0;     // CPU seconds over the window
    double seconds = 0; // wall seconds of the window
    qint64 bytes = 0;   // written over the window
    int sessions = 0;
};

Recorded recordChannels(BenchEnv &env, const QString &dir, const QString &kind, double seconds)
{
    Recorded r;
    yd::test::DevSimProcess sim;
    if (!sim.start({"sdk"},
                   QJsonObject{{"sdk", QJsonObject{{"channels", kChannels}, {"size", kSize}, {"fps", 25},
                                                   {"bitrate", kKbits}, {"seconds", 2},
                                                   {"max_streams", kChannels + 4}}}},
                   300000)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.error()));
        return r;
    }
    DeviceIteminfo device(true);
    const QList<ydChannelData *> channels = loginSimulatedRecorder(env, device, sim.port("sdk"), kChannels);
    ydDev *dev = device.connection();
    QObject receiver;
    std::vector<void *> sessions;
    if (dev) {
        for (ydChannelData *ch : channels) {
            // What the recorder asks for: the main stream, no window.
            ydSessionParam p;
            p.receiver = &receiver;
            p.user = ch;
            p.json = QJsonDocument(QJsonObject{{"channel", int(ch->row.NO)}, {"stream type", "main stream"},
                                               {"auto connect", true}})
                         .toJson(QJsonDocument::Compact);
            void *s = dev->openPreview(p);
            if (!s)
                continue;
            const QString file = QString("%1/%2_%3.%4").arg(dir).arg(ch->row.ID).arg(ch->row.Name, kind);
            const QByteArray json = QJsonDocument(QJsonObject{{"file name", file}, {"max single file size", 2048}})
                                        .toJson();
            if (dev->startLocalRecord(s, json) == 0)
                sessions.push_back(s);
            else
                dev->closePreview(s);
        }
    }
    r.sessions = int(sessions.size());
    std::fprintf(stderr, "bench: %d of %d channels recording\n", r.sessions, kChannels);
    if (r.sessions == kChannels) {
        pump(3000); // every stream flowing
        const qint64 b0 = bytesUnder(dir);
        const double c0 = cpu(RUSAGE_SELF);
        QElapsedTimer window;
        window.start();
        pump(int(seconds * 1000));
        r.cpu = cpu(RUSAGE_SELF) - c0;
        r.seconds = window.nsecsElapsed() / 1e9;
        r.bytes = bytesUnder(dir) - b0;
        r.ok = r.bytes > 0;
    }
    for (void *s : sessions) {
        dev->stopLocalRecord(s);
        dev->closePreview(s);
    }
    device.logout(false, false, true, true);
    pump(300);
    for (ydChannelData *ch : channels) {
        env.removeChannel(ch);
        delete ch;
    }
    env.removeDevice(&device);
    sim.stop();
    return r;
}

// `processes` ffmpeg copies of the clip, each `seconds` long at its own pace;
// the children's CPU seconds and the bytes they wrote.
std::pair<double, qint64> ffmpegCopies(const QString &clip, const QString &dir, const QString &kind, int processes,
                                       double seconds)
{
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const double c0 = cpu(RUSAGE_CHILDREN);
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < processes; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-re", "-stream_loop", "-1", "-i", clip + ".mp4",
                            "-t", QString::number(seconds), "-c", "copy",
                            QString("%1/ref_%2.%3").arg(dir).arg(i).arg(kind == "rf" ? "mp4" : kind)});
        procs.push_back(std::move(p));
    }
    for (auto &p : procs)
        p->waitForFinished(int(seconds * 1000) + 120000);
    procs.clear();
    const double used = cpu(RUSAGE_CHILDREN) - c0;
    const qint64 bytes = bytesUnder(dir);
    QDir(dir).removeRecursively();
    return {used, bytes};
}

// A plain dd of `mb` MB onto the disk of `dir`: MB per second.
double ddRate(const QString &dir, int mb)
{
    const QString file = dir + "/dd.bin";
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start("dd", {"if=/dev/zero", "of=" + file, "bs=1M", QString("count=%1").arg(mb)});
    const bool ok = p.waitForFinished(600000) && p.exitCode() == 0;
    const double s = t.nsecsElapsed() / 1e9;
    QFile::remove(file);
    return ok && s > 0 ? mb / s : 0;
}

} // namespace

int main(int argc, char **argv)
{
    SimBenchProgram frame(argc, argv);
    BenchEnv &env = frame.env;
    const double seconds = argc > 1 ? std::max(2.0, QString(argv[1]).toDouble()) : 20.0;
    const QString kind = argc > 2 ? QString(argv[2]) : QString("mp4");

    // The disk: the one the benchmark program lies on (not a memory folder).
    QTemporaryDir disk(QCoreApplication::applicationDirPath() + "/localrecord-XXXXXX");
    const QString clip = disk.filePath("clip.h264");
    if (!disk.isValid() || !makeClip(clip)) {
        std::printf("bench_localrecord: ffmpeg could not make the reference clip\n");
        return 1;
    }
    const QString ours = disk.filePath("ours");
    QDir().mkpath(ours);
    const Recorded r = recordChannels(env, ours, kind, seconds);
    if (!r.ok) {
        std::printf("bench_localrecord: %d of %d channels recorded; no figures\n", r.sessions, kChannels);
        return 1;
    }
    QDir(ours).removeRecursively();
    const double mb = r.bytes / 1e6;
    const double cpuPerMb = r.cpu / mb;
    const double rate = mb / r.seconds;
    const double mbitPerChannel = r.bytes * 8.0 / r.seconds / kChannels / 1e6;

    const QString theirs = disk.filePath("ffmpeg");
    const auto full = ffmpegCopies(clip, theirs, kind, kChannels, seconds);
    const auto one = ffmpegCopies(clip, theirs, kind, kChannels, 1.0);
    const double refMb = (full.second - one.second) / 1e6;
    const double refCpuPerMb = refMb > 0 ? (full.first - one.first) / refMb : 0;
    const double dd = ddRate(disk.path(), std::max(1, int(mb)));

    std::printf("recording: %d channels at %.2f Mbit/s each into .%s files: %.1f MB in %.1f s, %.2f CPU s "
                "(%.4f CPU s/MB), %.1f MB/s\n",
                kChannels, mbitPerChannel, qPrintable(kind), mb, r.seconds, r.cpu, cpuPerMb, rate);
    std::printf("ffmpeg -re -c copy, %d processes: %.1f MB and %.2f CPU s beyond a 1 s batch (%.4f CPU s/MB)\n",
                kChannels, refMb, full.first - one.first, refCpuPerMb);
    std::printf("dd of %d MB to the same disk: %.1f MB/s\n", std::max(1, int(mb)), dd);
    std::printf("bench_localrecord: 64 channels x %.2f Mbit/s to .%s: %.4f CPU s/MB, ffmpeg -re -c copy %.4f CPU s/MB, "
                "ratio %.2f (target <= 1.0); write rate %.1f MB/s, dd %.1f MB/s, ratio %.3f\n",
                mbitPerChannel, qPrintable(kind), cpuPerMb, refCpuPerMb, refCpuPerMb > 0 ? cpuPerMb / refCpuPerMb : 0,
                rate, dd, dd > 0 ? rate / dd : 0);
    YdPreviewEnv::install(nullptr);
    DeviceRecordEnv::install(nullptr);
    return 0;
}
