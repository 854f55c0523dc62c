// A 1 GiB recording of the simulated recorder downloaded by file through the
// program's whole road: the day search that finds it, the backup queue's
// task, device object, facade, network SDK stand-in, the file written under
// its partial name and renamed when whole.
//
// Reference: curl fetching the same bytes over plain HTTP from the same
// simulator (its http_files face) in the same run, into the same folder.
// Each side runs twice, alternately, and its better run counts. Figures:
// MiB/s of both, their ratio, and the longest GUI-thread stall (gaps of a
// 1 ms timer) during the program's downloads. The recording is made at run
// time in a temporary folder (an MPEG-TS clip of ffmpeg looped by copying to
// 1 GiB) and removed with the folder.
#include "basicplaybacksearch.h"
#include "bench_gui_meter.h"
#include "bench_sim_wall.h"
#include "devicerecordenv.h"
#include "deviceiteminfo.h"
#include "device_login_mode.h"
#include "devsim_process.h"
#include "httpobj.h"
#include "playbackdownloadevents.h"
#include "playbacktimerows.h"
#include "previewenv.h"
#include "widget_playback_video.h"
#include "ydchanneldata.h"
#include "ydnet.h"
#include "ydpbbackuprecordmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

using namespace benchsim;

constexpr qint64 kRecordingBytes = qint64(1) << 30;
constexpr int kRounds = 2;
const char *const kDay = "2026-12-01";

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

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0, m_max = 0;
};

bool runTool(const QString &program, const QStringList &args, int timeoutMs = 600000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// An MPEG-TS recording of exactly `bytes` bytes: a short ffmpeg clip looped
// by copying past the size, then cut to it (the last packet may be partial,
// as in a recording cut at a file-size limit). 1 GiB is also the largest
// single file of the default settings, so the download stays one file.
bool makeRecording(const QString &dir, const QString &path, qint64 bytes)
{
    const QString clip = dir + "/clip.ts";
    if (!runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=1920x1080:rate=25", "-t", "4", "-pix_fmt", "yuv420p", "-c:v", "libx264",
                            "-preset", "ultrafast", "-bf", "0", "-g", "25", "-f", "mpegts", clip}))
        return false;
    const bool ok = runTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-stream_loop", "-1", "-i", clip, "-c",
                                       "copy", "-fs", QString::number(bytes + (1 << 20)), "-f", "mpegts", path});
    QFile::remove(clip);
    QFile out(path);
    return ok && out.size() >= bytes && out.resize(bytes);
}

// Same length and the same bytes, read in blocks.
bool sameBytes(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd())
        if (fa.read(8 << 20) != fb.read(8 << 20))
            return false;
    return true;
}

struct Side {
    double best = 0; // MiB/s
    bool ok = true;
};

} // namespace

int main(int argc, char **argv)
{
    SimBenchProgram frame(argc, argv);
    BenchEnv &env = frame.env;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::printf("bench_playback_download: no temporary folder\n");
        return 1;
    }
    const QString recording = dir.filePath("recording.ts");
    if (!makeRecording(dir.path(), recording, kRecordingBytes)) {
        std::printf("bench_playback_download: ffmpeg could not make the recording\n");
        return 1;
    }
    const qint64 bytes = QFileInfo(recording).size();
    const double mib = double(bytes) / 1048576.0;

    yd::test::DevSimProcess sim;
    const QJsonArray records{QJsonObject{{"channel", 0}, {"begin", QString("%1 10:00:00").arg(kDay)},
                                         {"end", QString("%1 11:00:00").arg(kDay)}, {"type", 1},
                                         {"size", double(bytes)}}};
    if (!sim.start({"sdk", "http_files"},
                   QJsonObject{{"sdk", QJsonObject{{"channels", 1}, {"records", records}, {"download_file", recording}}},
                               {"http_files", QJsonObject{{"file", recording}}}},
                   60000)) {
        std::printf("bench_playback_download: simulator: %s\n", qPrintable(sim.error()));
        return 1;
    }
    DeviceIteminfo device(true);
    const QList<ydChannelData *> channels = loginSimulatedRecorder(env, device, sim.port("sdk"), 1);
    if (!device.connection()) {
        std::printf("bench_playback_download: the recorder did not log in\n");
        return 1;
    }

    // The record as the basic tab finds it.
    Widget_Playback_Video *current = nullptr;
    PlaybackTimeRows rows;
    Widget_Playback_Video window(nullptr, &current);
    window.setWindowIndex(0);
    window.setTimeCtrl(&rows);
    BasicPlaybackSearch search;
    search.setWindows({&window});
    search.setTimeRows(&rows);
    search.setSelectedDate(QDate::fromString(kDay, Qt::ISODate));
    search.setCurrentMonth(QDate::fromString(kDay, Qt::ISODate));
    search.setChosenChannels({channels.first()});
    benchgui::Awaited searched;
    QObject::connect(&search, &BasicPlaybackSearch::basicStopDialog, [&] { searched.finish(); });
    if (!search.searchRecFilesByDay()) {
        std::printf("bench_playback_download: the day search did not start\n");
        return 1;
    }
    searched.wait(30000);
    if (rows.recordCount(0) != 1) {
        std::printf("bench_playback_download: the day search found %d records\n", rows.recordCount(0));
        return 1;
    }
    const PlaybackRecordSegment found = rows.recordList(0).at(0);

    ydPBBackupRecordModel model;
    model.setStallLimitMs(120000);
    Side program, reference;
    double stallMs = 0;
    const QString port = QString::number(sim.port("http_files"));
    for (int round = 0; round < kRounds; ++round) {
        // The reference: curl over plain HTTP from the simulator.
        const QString fetched = dir.filePath(QString("curl-%1.ts").arg(round));
        QElapsedTimer clock;
        clock.start();
        const bool curlOk =
            runTool("curl", {"-s", "-f", "-o", fetched, QString("http://127.0.0.1:%1/recording").arg(port)});
        const double curlS = clock.nsecsElapsed() / 1e9;
        if (curlOk && sameBytes(recording, fetched))
            reference.best = std::max(reference.best, mib / curlS);
        else
            reference.ok = false;
        QFile::remove(fetched);

        // The program: one by-file task of the backup queue.
        const QString target = dir.filePath(QString("download-%1.ts").arg(round));
        const int row = model.rowCount();
        StallProbe probe;
        // The task's end is taken where the model reports its change of
        // state (or the task's removal).
        benchgui::Awaited ended;
        qint64 endedNs = -1;
        const auto look = [&] {
            const BackupRecordItem *task = model.task(row);
            if (endedNs < 0 && (!task || DownloadState::isEnd(task->state))) {
                endedNs = clock.nsecsElapsed();
                ended.finish();
            }
        };
        QObject context;
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &context, look);
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &context, look);
        clock.restart();
        model.addRemotePlaybackBackupByFile(channels.first(), RecordFileMap{{target, found}}, 0, QString());
        look(); // a task refused at once
        ended.wait(600000);
        const double programS = (endedNs >= 0 ? endedNs : clock.nsecsElapsed()) / 1e9;
        stallMs = std::max(stallMs, probe.maxMs());
        const BackupRecordItem *task = model.task(row);
        if (task && task->state == DownloadState::Finished && sameBytes(recording, target)) {
            program.best = std::max(program.best, mib / programS);
        } else {
            std::fprintf(stderr, "bench: round %d ended in state %d\n", round, task ? task->state : -1);
            program.ok = false;
        }
        QFile::remove(target);
    }

    device.logout(false, false, true, true);
    pump(300);
    for (ydChannelData *ch : channels) {
        env.removeChannel(ch);
        delete ch;
    }
    env.removeDevice(&device);
    sim.stop();
    QFile::remove(recording);
    YdPreviewEnv::install(nullptr);
    DeviceRecordEnv::install(nullptr);

    if (!program.ok || !reference.ok) {
        std::printf("bench_playback_download: %s did not bring the recording's bytes whole\n",
                    program.ok ? "curl" : "the download by file");
        return 1;
    }
    const double ratio = program.best / reference.best;
    std::printf("bench_playback_download: %.0f MiB recording by file through the backup queue %.0f MiB/s; "
                "reference curl over plain HTTP from the simulator %.0f MiB/s; ratio %.2f (target >= 0.8); "
                "longest GUI-thread stall %.1f ms (best of %d runs each)\n",
                mib, program.best, reference.best, ratio, stallMs, kRounds);
    return 0;
}
