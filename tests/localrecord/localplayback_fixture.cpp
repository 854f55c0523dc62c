/*
 * Builds what a local playback test needs: real record files, index rows that describe them, and
 * channels tied to devices. SetUp installs the recording environment, and addChannel then enters
 * each channel in it, so that playback code can ask for the channel's device. Clips are encoded
 * once per process and copied into each test's own folder.
 */
#include "localplayback_fixture.h"

#include "deviceiteminfo.h"
#include "media_fixtures.h"
#include "record_file.h"
#include "ydchanneldata.h"
#include "ydlocalrecordfileinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lptest {

// A null channel is logged with id 0, and the remote flag is left out of the line.
void RecordingEnv::logPlayback(const ydChannelData *ch, bool, bool start)
{
    logs << QStringLiteral("%1 %2").arg(start ? "start" : "stop").arg(ch ? ch->row.ID : 0);
}

QString makeRecording(const QString &path, const QDateTime &start, int seconds)
{
    if (!ydplay_test::haveFfmpeg())
        return QString();
    // The clock fields are kept and only relabelled as UTC, so 10:00 stays 10:00 in the frame
    // times whatever the machine's zone.
    const QDateTime utc(start.date(), start.time(), Qt::UTC);
    QDir().mkpath(QFileInfo(path).path());
    // One frame more than 25 per second: 20 seconds give 501 frames, whose first and last lie
    // exactly 20 seconds apart.
    const auto frames = ydplay_test::videoClip(2, seconds * 25 + 1, 25, 25, 160, 120,
                                               quint64(utc.toMSecsSinceEpoch()) * 1000, QFileInfo(path).path());
    ydplay::RecordWriter w;
    if (!w.create(path.toStdString()))
        return QString();
    for (const auto &f : frames)
        w.write(f.data(), f.size());
    return w.close() ? path : QString();
}

void LocalPlaybackTest::SetUp()
{
    LocalRecordTest::SetUp();
    env.reset(new RecordingEnv);
}

void LocalPlaybackTest::TearDown()
{
    // The environment goes first, as its map holds plain pointers to the channels and devices
    // freed next.
    env.reset();
    channels.clear();
    devices.clear();
    LocalRecordTest::TearDown();
}

// Each call makes a device of its own: n = 1 gives channel 101 on device 501. The fixture owns
// both.
ydChannelData *LocalPlaybackTest::addChannel(int n, int loginType)
{
    auto *device = new DeviceIteminfo(false);
    device->m_id = 500 + n;
    device->m_name = QStringLiteral("NVR-%1").arg(n);
    device->m_loginType = loginType;
    auto *ch = new ydChannelData;
    ch->row.ID = quint64(100 + n);
    ch->row.Name = QStringLiteral("Cam%1").arg(n);
    ch->row.DeviceID = quint64(device->m_id);
    ch->row.NO = 0;
    env->devices.insert(ch, device);
    devices.emplace_back(device);
    channels.emplace_back(ch);
    return ch;
}

// The caller owns the returned row.
YdLocalRecordFileInfo *LocalPlaybackTest::row(const QString &path, const QDateTime &start, int seconds,
                                              quint64 channelId, bool valid, int recordType)
{
    auto *r = new YdLocalRecordFileInfo;
    r->filePath = path;
    r->channelId = channelId;
    r->saveStartTime = start;
    r->startTime = start;
    r->endTime = start.addSecs(seconds);
    r->saveTime = r->endTime;
    r->complete = valid;
    r->recordType = recordType;
    return r;
}

// Gives an empty list if a file can't be made or copied.
QStringList LocalPlaybackTest::recordings(int count)
{
    static yd::test::TempDir shared;
    static QStringList made;
    // Only the missing clips are made: after a call for two, a call for three encodes just the one
    // starting at 10:02.
    while (made.size() < count) {
        const int i = made.size();
        const QString path = makeRecording(shared.file(QStringLiteral("rec%1.rf").arg(i)),
                                           dayTime(10, i, 0), 20);
        if (path.isEmpty())
            return {};
        made << path;
    }
    QStringList copies;
    for (int i = 0; i < count; ++i) {
        const QString copy = dir.file(QStringLiteral("rec/20240315/cam_%1.rf").arg(i));
        QDir().mkpath(QFileInfo(copy).path());
        if (!QFile::exists(copy) && !QFile::copy(made.at(i), copy))
            return {};
        copies << copy;
    }
    return copies;
}

} // namespace lptest
