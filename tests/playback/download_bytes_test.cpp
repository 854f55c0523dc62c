// A found record downloaded by file through the backup queue arrives with
// the device's bytes unchanged, in one file under its target name, however
// the device cuts it into messages.

#include "playback_fixture.h"

#include "basicplaybacksearch.h"
#include "playbackdownloadevents.h"
#include "ydpbbackuprecordmodel.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>

using namespace playbacktest;
using yd::test::waitUntil;

namespace {

class DeviceBytesSim : public PlaybackSim {};

TEST_F(DeviceBytesSim, ADownloadByFileKeepsEveryByteOfTheDevicesFile)
{
    // Bytes of no pattern, so that a lost, doubled or moved block shows.
    QByteArray bytes(3 * 1048576 + 777, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (char &c : bytes)
        c = char(gen.generate() & 0xff);
    const QString source = dir.file("device-recording.ts");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    const QJsonArray records{QJsonObject{{"channel", 0}, {"begin", "2026-12-01 10:00:00"},
                                         {"end", "2026-12-01 10:10:00"}, {"type", 1}, {"size", bytes.size()}}};
    ASSERT_TRUE(startDevice(1, QJsonObject{{"records", records}, {"download_file", source}}));
    pbEnv.deviceFor[channel(0)] = device.get();

    OneWindowDaySearch day(channel(0), QDate(2026, 12, 1));
    ASSERT_TRUE(day.run());
    PlaybackTimeRows &rows = day.rows;
    ASSERT_EQ(rows.recordCount(0), 1);

    // Messages of the device's own size, and of a size no block divides.
    const int chunks[] = {4 << 20, 65536 + 188};
    ydPBBackupRecordModel model;
    int row = 0;
    for (int chunk : chunks) {
        SCOPED_TRACE(chunk);
        sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"download_file_chunk", chunk}}}});
        const QString target = dir.file(QString("copy-%1.ts").arg(chunk));
        model.addRemotePlaybackBackupByFile(channel(0), RecordFileMap{{target, rows.recordList(0).at(0)}}, 0,
                                            QString());
        ASSERT_TRUE(waitUntil([&] { return model.task(row) && DownloadState::isEnd(model.task(row)->state); }, 60000));
        EXPECT_EQ(model.task(row)->state, DownloadState::Finished);
        QFile copy(target);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copy.readAll() == bytes) << "the file holds the device's bytes, in order";
        ++row;
    }
    // Nothing else was left beside the copies: no partial or split files.
    QStringList names = QDir(dir.path()).entryList({"copy-*"}, QDir::Files);
    names.sort();
    EXPECT_EQ(names, (QStringList{"copy-4194304.ts", "copy-65724.ts"}));
}

} // namespace
