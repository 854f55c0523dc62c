/*
 * Keeps the index rows in step with the recording files: a row is inserted when a channel opens a
 * file, and gets its times or is removed when the file is closed. Between the two, m_openFiles
 * holds the entry under the channel's id. The finish variants all end in finish, which writes the
 * times at once or queues them for flushFinishedFiles. The other methods pass day-wide work on to
 * a table object made for the call.
 */
#include "ydlocalrecordfileinfosmng.h"

#include "date_text.h"
#include "deviceiteminfo.h"
#include "localfilenames.h"
#include "ydchanneldata.h"
#include "ydlocalalarmtable.h"
#include "ydrecordfileindex.h"
#include "yd_clock.h"

#include <QFileInfo>

// A null channel gives a default RecordChannel. A channel without a device still carries its own
// id, with the device fields left at their defaults.
RecordChannel recordChannelOf(const ydChannelData *channel)
{
    RecordChannel c;
    if (!channel)
        return c;
    c.channelId = channel->id();
    if (DeviceIteminfo *d = device_of_channel(channel)) {
        c.deviceId = quint64(d->m_id);
        c.loginType = d->m_loginType;
    }
    return c;
}

// Frees the queued entries without writing them, so flushFinishedFiles has to run first if their
// times are to reach the index.
YdLocalRecordFileInfosMng::~YdLocalRecordFileInfosMng() { qDeleteAll(m_pendingUpdates); }

YdLocalRecordFileInfo *YdLocalRecordFileInfosMng::addRecordingFile(const ydChannelData *channel,
                                                                   const QString &filePath)
{
    if (!channel)
        return nullptr;
    return addRecordingFile(recordChannelOf(channel), filePath);
}

// The record is returned even when the insert failed; its id is then 0 and no open entry is made
// for it. This class keeps no pointer to the record, only the table name, row id and path copied
// into the entry.
YdLocalRecordFileInfo *YdLocalRecordFileInfosMng::addRecordingFile(const RecordChannel &channel,
                                                                   const QString &filePath)
{
    auto *r = new YdLocalRecordFileInfo;
    r->channelId = channel.channelId;
    r->groupDevId = channel.deviceId;
    r->factory = channel.loginType;
    r->filePath = filePath;
    r->saveStartTime = yd::Clock::instance().now();
    r->complete = false;
    YdLocalRecordFileInfoTable table;
    table.insertFileRecord(r);
    if (r->id != 0) {
        RecordFileEntry e;
        // Read directly after the insert, since a later insert may create another day's table. The
        // entry needs the name because the file can be closed on a later day than it was opened.
        e.tableName = YdLocalRecordFileInfoTable::lastCreatedTable();
        e.id = qint64(r->id);
        e.filePath = filePath;
        m_openFiles.insert(channel.channelId, e);
    }
    return r;
}

// The pointer leads into m_openFiles, so use it before the next file is added or finished. It is
// null when the channel has no open entry.
const RecordFileEntry *YdLocalRecordFileInfosMng::openFile(quint64 channelId) const
{
    auto it = m_openFiles.constFind(channelId);
    return it == m_openFiles.constEnd() ? nullptr : &it.value();
}

// Does nothing for a channel without an open entry, so finishing the same file twice is harmless.
void YdLocalRecordFileInfosMng::finish(quint64 channelId, const QDateTime &start, const QDateTime &end, bool now)
{
    auto it = m_openFiles.find(channelId);
    if (it == m_openFiles.end())
        return;
    // Copied first, because erasing the entry invalidates the iterator.
    RecordFileEntry e = it.value();
    m_openFiles.erase(it);
    e.startTime = start;
    e.endTime = end;
    e.saveTime = yd::Clock::instance().now();
    const QFileInfo file(e.filePath);
    YdLocalRecordFileInfoTable table;
    // The division drops the remainder: 2047 bytes count as 1 KiB, so a file must reach the next
    // full KiB above the limit to keep its row. A row that goes is deleted at once, even when the
    // caller asked for a queued update.
    if (file.isFile() && file.size() / 1024 > kKeepAboveKiB) {
        if (now)
            table.updateFileTimes(e);
        else
            m_pendingUpdates.append(new RecordFileEntry(e));
    } else {
        // Too small to play, or gone: only the row goes. What is on disk is
        // the operator's and stays as it is.
        table.deleteFileRecord(e);
    }
}

void YdLocalRecordFileInfosMng::finishRecordingFile(const ydChannelData *channel, const QDateTime &start,
                                                    const QDateTime &end)
{
    if (channel)
        finish(channel->id(), start, end, false);
}

void YdLocalRecordFileInfosMng::finishRecordingFile(quint64 channelId, const QDateTime &start, const QDateTime &end)
{
    finish(channelId, start, end, false);
}

// The times are written before this returns, instead of waiting for flushFinishedFiles.
void YdLocalRecordFileInfosMng::finishRecordingFileNow(const ydChannelData *channel, const QDateTime &start,
                                                       const QDateTime &end)
{
    if (channel)
        finish(channel->id(), start, end, true);
}

void YdLocalRecordFileInfosMng::finishRecordingFileNow(quint64 channelId, const QDateTime &start, const QDateTime &end)
{
    finish(channelId, start, end, true);
}

namespace {
// The device layer's microseconds (a device's clock) as the local times the
// index keeps: through the one conversion, which keeps a time of the hour
// the local clock skips valid.
QDateTime fromDeviceUs(quint64 us)
{
    return deviceClockAsLocal(deviceClockFromMicroseconds(us));
}
} // namespace

// The microsecond forms convert both times first and then follow the same path as the QDateTime
// forms.
void YdLocalRecordFileInfosMng::finishRecordingFileUs(const ydChannelData *channel, quint64 start, quint64 end)
{
    if (channel)
        finish(channel->id(), fromDeviceUs(start), fromDeviceUs(end), false);
}

void YdLocalRecordFileInfosMng::finishRecordingFileNowUs(const ydChannelData *channel, quint64 start, quint64 end)
{
    if (channel)
        finish(channel->id(), fromDeviceUs(start), fromDeviceUs(end), true);
}

void YdLocalRecordFileInfosMng::finishRecordingFileUs(quint64 channelId, quint64 start, quint64 end)
{
    finish(channelId, fromDeviceUs(start), fromDeviceUs(end), false);
}

void YdLocalRecordFileInfosMng::finishRecordingFileNowUs(quint64 channelId, quint64 start, quint64 end)
{
    finish(channelId, fromDeviceUs(start), fromDeviceUs(end), true);
}

void YdLocalRecordFileInfosMng::flushFinishedFiles()
{
    if (m_pendingUpdates.isEmpty())
        return;
    // The batch only borrows the entries; the list owns them, so they are freed afterwards and the
    // list emptied, which keeps the destructor from freeing them again.
    YdLocalRecordFileInfoTable().updateFileTimesBatch(m_pendingUpdates);
    qDeleteAll(m_pendingUpdates);
    m_pendingUpdates.clear();
}

bool YdLocalRecordFileInfosMng::deleteFileRecords(const QString &tableName, const QList<qint64> &ids)
{
    return YdLocalRecordFileInfoTable().deleteFileRecords(tableName, ids);
}

bool YdLocalRecordFileInfosMng::dropDayTable(const QString &tableName)
{
    // Takes everything after the first underscore as the day: "name_20240131" gives 31 January
    // 2024. A prefix with an underscore of its own would leave text that is no date.
    const QDate day = parseDate(tableName.section(QLatin1Char('_'), 1), QStringLiteral("yyyyMMdd"));
    YdLocalAlarmTable marks;
    // The day's marks for scheduled recordings are cleared along with its table. The result tells
    // only whether the table was dropped.
    marks.clearDayMarks(day, YdLocalAlarmTable::ScheduledType);
    return YdLocalRecordFileInfoTable().dropTable(tableName);
}

QString YdLocalRecordFileInfosMng::oldestExpiredDay(QList<YdLocalRecordFileInfo *> *out, int keepDays,
                                                    bool *allUnlocked)
{
    return YdLocalRecordFileInfoTable().oldestDayFiles(keepDays, out, allUnlocked);
}

QString YdLocalRecordFileInfosMng::oldestExpiredDayOnDrives(QList<YdLocalRecordFileInfo *> *out, int keepDays,
                                                            const QStringList &roots, bool *allUnlocked)
{
    return YdLocalRecordFileInfoTable().oldestDayFilesOnDrives(keepDays, roots, out, allUnlocked);
}

bool YdLocalRecordFileInfosMng::setLockState(const QDate &day, const QList<qint64> &rowIds, int lock)
{
    return YdLocalRecordFileInfoTable().setLockState(day, rowIds, lock);
}
