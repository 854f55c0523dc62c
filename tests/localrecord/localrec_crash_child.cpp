// Records 16 channels at once through the player's local recording and the
// record file index, round after round, until it is killed: each round opens
// one file per channel (its index row goes in without times), feeds the live
// players the same clip with the round's times, then closes the files one
// after the other and writes their times. Announces "at frame R I" while the
// frames go in and "saved PATH BEGIN END" (microseconds) once a file's row
// has its times. The local database is made from its template when missing.
// Usage: localrec_crash_child <local database> <record root> <work folder>
#include "databasewrap.h"
#include "media_fixtures.h"
#include "yd_clock.h"
#include "ydlocalrecordfileinfosmng.h"
#include "ydplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
constexpr int kChannels = 16;
constexpr int kFps = 25;
constexpr int kFrames = 50;

// The frames of one round: the clip's access units with the round's times.
std::vector<ydplay_test::Bytes> roundFrames(const std::vector<ydplay_test::AccessUnit> &units, std::uint64_t t0)
{
    std::vector<ydplay_test::Bytes> out;
    std::uint32_t seq = 0;
    for (const auto &u : units) {
        const std::uint64_t t = t0 + std::uint64_t(seq) * 1000000u / kFps;
        out.push_back(ydplay_test::videoFrame(u.key ? 'I' : 'P', 2, seq, t, 320, 240, u.bytes));
        ++seq;
    }
    return out;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    const QString dbPath = QString::fromLocal8Bit(argv[1]);
    const QString root = QString::fromLocal8Bit(argv[2]);
    const QString work = QString::fromLocal8Bit(argv[3]);
    if (!QFileInfo::exists(dbPath)
        && !QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/sqldatabase/Local.db"), dbPath))
        return 3;
    QFile::setPermissions(dbPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("Local"));
    w->setCreateKey(false);
    w->open(dbPath);

    // Busy pictures of high quality, so that a file cut early is already above the size
    // below which a closed file is dropped.
    const QByteArray stream = ydplay_test::ffmpeg(
        {"-f", "lavfi", "-i", "cellauto=s=320x240:rate=25", "-frames:v", QString::number(kFrames), "-c:v", "libx264",
         "-preset", "ultrafast", "-qp", "4", "-bf", "0", "-g", "10", "-pix_fmt", "yuv420p", "-f", "h264"},
        work + QStringLiteral("/clip.h264"));
    const auto units = ydplay_test::splitAnnexB(stream, false);
    if (units.empty())
        return 4;

    // A fixed day: the folder, the day table and the frame times agree
    // whatever today is.
    const QDateTime day0(QDate(2026, 3, 15), QTime(12, 0));
    // Devices and players carry the wall time of the recording as UTC fields.
    const QDateTime frameDay0(day0.date(), day0.time(), Qt::UTC);
    yd::ManualClock clock(day0);
    yd::ScopedClock useClock(clock);
    const QString dayDir = root + QStringLiteral("/20260315");
    QDir().mkpath(dayDir);

    YdPlayInitPlayLib(64, 0, 0);
    YdPlayPort ports[kChannels];
    for (int c = 0; c < kChannels; ++c) {
        ports[c] = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
        YdPlayStartPlay(ports[c]);
    }
    YdLocalRecordFileInfosMng files;
    // Each start goes on after the files of the last one.
    int first = 1;
    while (QFileInfo::exists(dayDir + QStringLiteral("/1_%1.rf").arg(first)))
        ++first;
    for (int round = first;; ++round) {
        const std::uint64_t t0 = std::uint64_t(frameDay0.addSecs(round * 10).toMSecsSinceEpoch()) * 1000u;
        const auto frames = roundFrames(units, t0);
        QString paths[kChannels];
        for (int c = 0; c < kChannels; ++c) {
            paths[c] = dayDir + QStringLiteral("/%1_%2.rf").arg(c + 1).arg(round);
            delete files.addRecordingFile(RecordChannel{quint64(c + 1), 7, 0}, paths[c]);
            const QByteArray name = paths[c].toUtf8();
            YdPlayLocalRecordInfo info{};
            info.file_name = name.constData();
            if (YdPlayStartlocalrecordFileEx(ports[c], &info) != 0)
                return 5;
        }
        for (std::size_t i = 0; i < frames.size(); ++i) {
            for (int c = 0; c < kChannels; ++c)
                while (YdPlayInputNetFrame(ports[c], frames[i].data(), std::uint32_t(frames[i].size())) != 0)
                    usleep(2000); // the player's buffer is full: it takes the frame once it has room
            std::printf("at frame %d %d\n", round, int(i));
            std::fflush(stdout);
        }
        // Let the players take in the last frames before the files close.
        usleep(200000);
        clock.advance(10000);
        for (int c = 0; c < kChannels; ++c) {
            std::uint64_t begin = 0, end = 0;
            if (YdPlayStoplocalrecord(ports[c], &begin, &end) != 0)
                return 6;
            files.finishRecordingFileNowUs(quint64(c + 1), begin, end);
            std::printf("saved %s %llu %llu\n", paths[c].toUtf8().constData(), (unsigned long long)begin,
                        (unsigned long long)end);
            std::fflush(stdout);
        }
    }
}
