// What the operator does with the rows of the Event tab: play one in a
// modal one-window playback, back rows up through the event backup window
// (the page queues the copies it hands over), lock or unlock them on the
// device (its web API) or in the local indexes, and delete local files.
#include "date_text.h"
#include "widget_event_playback.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "eventrecordrows.h"
#include "filemanagementwork.h"
#include "httpobj.h"
#include "language_text.h"
#include "playbackenv.h"
#include "playbacklocalfile.h"
#include "widget_dialogbase.h"
#include "widget_playback_fisheye.h"
#include "widget_playback_searchconfig.h"
#include "ydchanneldata.h"
#include "ydeventplaybackmodel.h"
#include "ydlocalrecordfileinfo.h"
#include "ydlocalrecordfileinfosmng.h"
#include "ydlocalrecordfileinfotable.h"
#include "ydtreemodel.h"

#include <QJsonArray>
#include <QPointer>

namespace {

constexpr int kEvaToastOffline = 1720, kEvaToastNoBackupRight = 2426, kEvaToastNothingChecked = 1712,
              kEvaToastLockDone = 2502, kEvaToastLockFailed = 2500, kEvaToastLockPartly = 2501,
              kEvaToastDeleted = 615, kEvaToastNoRight = 180;
constexpr int kEvaTitleBackup = 73, kEvaAskDelete = 23, kEvaTitleDelete = 590;
constexpr int kEvaPlaySearchSeconds = 600;
// The one-window playback's mode for an event: download button, 30 s jumps,
// the found records clipped to the play window.
constexpr qint64 kEvaEventPlayMode = 2;
// The local types whose lock lives in the record-file index, and those kept nowhere.
constexpr quint64 kEvaIndexType = 41, kEvaUnstoredType = 40;

const QString kEvaLockPath = QStringLiteral("/API/Playback/SearchRecord/Set");

// The one frame that shows a played record, for the whole program.
QPointer<Dialog_Base> &ev_playFrame()
{
    static QPointer<Dialog_Base> frame;
    return frame;
}

bool ev_samePending(const recordInfo &a, const recordInfo &b)
{
    return a.diskEventId() == b.diskEventId() && a.recordId() == b.recordId() && a.localFilePath == b.localFilePath;
}

} // namespace

void Widget_Event_Playback::playSearchWindow(const QDateTime &begin, const QDateTime &end, QDateTime &from,
                                             QDateTime &to)
{
    from = begin.addSecs(-kEvaPlaySearchSeconds);
    if (from.date() != begin.date())
        from = QDateTime(begin.date(), QTime(0, 0, 0));
    to = end.addSecs(kEvaPlaySearchSeconds);
    if (to.date() != end.date())
        to = QDateTime(end.date(), QTime(23, 59, 59));
}

ydChannelData *Widget_Event_Playback::channelOfIndex(quint64 deviceKey, int index) const
{
    if (m_loginMode) {
        const QList<ydChannelData *> channels = YdPlaybackEnv::instance()->loginDeviceChannels();
        for (ydChannelData *c : channels)
            if (c->channelIndex() == index)
                return c;
        return nullptr;
    }
    if (!m_tree)
        return nullptr;
    QList<ydChannelData *> found;
    m_tree->channelsOfDevice(deviceKey, found, index, 2);
    return found.isEmpty() ? nullptr : found.first();
}

ydChannelData *Widget_Event_Playback::channelOfRecord(const recordInfo &r) const
{
    return channelOfIndex(r.deviceKey, int(r.channelNumber));
}

bool Widget_Event_Playback::mayBackUp(ydChannelData *channel)
{
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    if (env->may(PlaybackRight::Playback, channel) && env->may(PlaybackRight::Download, channel))
        return true;
    env->showMessage(languageText(kEvaToastNoBackupRight).arg(channel->name()), false);
    return false;
}

void Widget_Event_Playback::OperateRes(int Row, int Col)
{
    // This client's own recordings play and back up from its disk, whatever
    // the camera's state.
    if (m_remote && m_device && !m_device->isOnline()) {
        toast(kEvaToastOffline);
        return;
    }
    if (Row < 0 || Row >= m_model->rowCount())
        return;
    const recordInfo record = recordOf(m_model->record(Row));
    ydChannelData *channel = channelOfRecord(record);
    if (!channel)
        return;
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    if (Col == YdEventPlayBackModel::PlayColumn) {
        // Playing needs the right of the source it plays from.
        if (!env->may(m_remote ? PlaybackRight::Playback : PlaybackRight::LocalPlayback, channel)) {
            toast(kEvaToastNoRight);
            return;
        }
        // A new one-window playback in event mode per play; it shows itself
        // through openFisheyeVideo once it reports that something plays.
        auto *player = new Widget_Playback_Fisheye(this, kEvaEventPlayMode);
        player->hide();
        connect(player, &Widget_Playback_Fisheye::getRecSuccess, this, &Widget_Event_Playback::openFisheyeVideo,
                Qt::QueuedConnection);
        connect(player, &Widget_Playback_Fisheye::sendDownloadSig, this, [this, Row] { OperateRes(Row, 9); });
        const YdLocalRecordFileInfo *file = m_pathToInfo.value(record.localFilePath);
        const QDateTime begin = record.beginAt(), end = record.endAt();
        QDateTime from, to;
        playSearchWindow(begin, end, from, to);
        player->setPlayMode(kEvaEventPlayMode);
        player->setTimeRange(begin, end);
        player->stopPlayback();
        player->hideSidePanel();
        player->setRemote(m_remote);
        player->setFixedSize(1280, 768);
        const bool mainStream = streamType() == QLatin1String("main stream");
        if (m_remote) {
            player->searchRecFile(channel, 0, from, to, mainStream ? 1 : 2);
        } else {
            PlaybackLocalFile local;
            if (file) {
                local.filePath = file->filePath;
                local.channelId = qint64(file->channelId);
                local.groupDevId = qint64(file->groupDevId);
                local.StartTime = file->startTime;
                local.EndTime = file->endTime;
                local.SaveStartTime = file->saveStartTime.isValid() ? file->saveStartTime : file->startTime;
                local.SaveTime = file->saveTime.isValid() ? file->saveTime : file->endTime;
                local.recordType = int(record.recordType);
                local.factory = file->factory;
            }
            player->playEventRecord(channel, record, begin, end, file ? &local : nullptr);
        }
        return;
    }
    if (Col == YdEventPlayBackModel::BackupColumn) {
        if (!mayBackUp(channel))
            return;
        runBackupDialog({channel}, {record});
        return;
    }
    if (Col == YdEventPlayBackModel::LockColumn)
        lockRecords({record}, !record.locked());
}

void Widget_Event_Playback::openFisheyeVideo(bool b)
{
    auto *player = qobject_cast<Widget_Playback_Fisheye *>(sender());
    if (!b) {
        // The window said why itself.
        if (player)
            player->deleteLater();
        return;
    }
    if (!player)
        return;
    player->seekTo(QTime());
    auto *frame = new Dialog_Base(player, player->channelName(), this);
    ev_playFrame() = frame;
    frame->setWindowModality(Qt::WindowModal);
    frame->activateWindow();
    frame->raise();
    YdPlaybackEnv::instance()->runDialog(frame);
    if (Dialog_Base *held = ev_playFrame()) {
        held->setParent(nullptr);
        delete held;
    }
    ev_playFrame() = nullptr;
}

void Widget_Event_Playback::saveRecords()
{
    if (m_remote && m_device && !m_device->isOnline()) {
        toast(kEvaToastOffline);
        return;
    }
    QList<recordInfo> records;
    QList<ydChannelData *> channels;
    for (const EventPlaybackRecord &row : m_model->checkedRecords()) {
        const recordInfo r = recordOf(row);
        if (ydChannelData *c = channelOfRecord(r)) {
            records << r;
            channels << c;
        }
    }
    if (channels.isEmpty()) {
        toast(kEvaToastNothingChecked);
        return;
    }
    for (ydChannelData *c : qAsConst(channels))
        if (!mayBackUp(c))
            return;
    runBackupDialog(channels, records);
}

void Widget_Event_Playback::runBackupDialog(const QList<ydChannelData *> &channels, const QList<recordInfo> &records)
{
    auto *content = new YdEventDownloadWidget;
    content->remote = m_remote;
    content->setRecords(channels, records);
    Dialog_Base frame(content, languageText(kEvaTitleBackup), this);
    frame.activateWindow();
    frame.raise();
    QPointer<Widget_Event_Playback> self(this);
    const int result = YdPlaybackEnv::instance()->runDialog(&frame);
    if (!self || result != 1)
        return;
    const EventRecordMap chosen = content->result();
    // The private format is the one a device backup encrypts with a file password.
    emit SendBackupRecordSig(chosen, m_remote, m_remote && content->isPrivateFormat());
}

void Widget_Event_Playback::MulChoiceLock(bool block)
{
    if (m_remote && m_device && !m_device->isOnline()) {
        toast(kEvaToastOffline);
        return;
    }
    QList<recordInfo> records;
    for (const EventPlaybackRecord &row : m_model->checkedRecords())
        records << recordOf(row);
    if (records.isEmpty()) {
        toast(kEvaToastNothingChecked);
        return;
    }
    lockRecords(records, block);
}

void Widget_Event_Playback::lockRecords(const QList<recordInfo> &records, bool lock)
{
    // A lock keeps a recording from being overwritten: it is changed only on
    // channels whose recordings the operator may play back from that source.
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    for (const recordInfo &r : records) {
        ydChannelData *c = channelOfRecord(r);
        if (!c || !env->may(m_remote ? PlaybackRight::Playback : PlaybackRight::LocalPlayback, c)) {
            toast(kEvaToastNoRight);
            return;
        }
    }
    m_pendingRecords = records;
    if (records.isEmpty())
        return;
    m_pendingLock = lock;
    if (m_remote) {
        if (!m_device)
            return;
        httpObj *http = m_device->httpClient();
        if (!http) {
            toast(kEvaToastLockFailed);
            return;
        }
        disconnect(m_device, &DeviceIteminfo::sendSetEventLockState, this, &Widget_Event_Playback::SetLockState);
        connect(m_device, &DeviceIteminfo::sendSetEventLockState, this, &Widget_Event_Playback::SetLockState,
                Qt::UniqueConnection);
        QJsonArray list;
        for (const recordInfo &r : qAsConst(m_pendingRecords))
            list.append(QJsonObject{{QStringLiteral("disk_event_id"), r.diskEventId()},
                                    {QStringLiteral("record_id"), r.recordId()},
                                    {QStringLiteral("lock"), lock}});
        const QJsonObject body{{QStringLiteral("version"), QStringLiteral("1.0")},
                               {QStringLiteral("data"), QJsonObject{{QStringLiteral("record"), list}}}};
        // A request that cannot be sent gets no reply: the operator hears of it now.
        if (!http->postJson(kEvaLockPath, body, kLockIndex, lockTimeoutSeconds(), -1))
            toast(kEvaToastLockFailed);
        return;
    }
    // Row numbers are those of the dated table the row was read from: each
    // day's ids go to that day's table.
    QList<recordInfo> index, unstored, alarm;
    QMap<QDate, QList<qint64>> indexIds, alarmIds;
    for (const recordInfo &r : qAsConst(m_pendingRecords)) {
        const QDate day = m_pathToTableDay.value(r.localFilePath, m_searchDate);
        if (r.recordTypeFull == kEvaIndexType) {
            index << r;
            indexIds[day] << qint64(r.fileRowId);
        } else if (r.recordTypeFull == kEvaUnstoredType) {
            unstored << r;
        } else {
            alarm << r;
            alarmIds[day] << qint64(r.fileRowId);
        }
    }
    bool r41 = true, ra = true;
    for (auto it = indexIds.cbegin(); it != indexIds.cend(); ++it)
        r41 = YdLocalRecordFileInfosMng().setLockState(it.key(), it.value(), lock ? 1 : 0) && r41;
    for (auto it = alarmIds.cbegin(); it != alarmIds.cend(); ++it)
        ra = YdLocalAlarmRecordFileInfoTable().setFilesLock(it.key(), it.value(), lock) && ra;
    // The manual recordings' table keeps no lock: such a row cannot be
    // locked, and showing it locked would promise a protection it lacks.
    const bool stored = !index.isEmpty() || !alarm.isEmpty();
    if (!stored || (!ra && (!r41 || index.isEmpty()))) {
        toast(kEvaToastLockFailed);
        return;
    }
    if (r41)
        applyLocalLockState(index, lock);
    if (ra)
        applyLocalLockState(alarm, lock);
    if (r41 && ra && unstored.isEmpty())
        YdPlaybackEnv::instance()->showMessage(languageText(kEvaToastLockDone), true);
    else
        toast(kEvaToastLockPartly);
}

void Widget_Event_Playback::applyLock(const recordInfo &match, bool lock, bool byPath)
{
    if (byPath)
        m_model->setLockStateByKey(match.localFilePath, lock);
    else
        m_model->setLockState(match.recordId(), match.diskEventId(), lock);
    for (recordInfo &r : m_results)
        if (ev_samePending(r, match)) {
            r.setLocked(lock);
            break;
        }
}

void Widget_Event_Playback::applyLocalLockState(const QList<recordInfo> &records, bool lock)
{
    for (const recordInfo &r : records)
        applyLock(r, lock, true);
}

void Widget_Event_Playback::SetLockState(int index, QJsonObject obj, int res)
{
    Q_UNUSED(index);
    // A reply that did not arrive whole, or that the device did not accept,
    // changes nothing; the operator who pressed Lock is told it failed.
    bool good = false;
    const QList<eventrows::LockChange> changes = eventrows::lockReplyChanges(obj, res, &good);
    if (!good) {
        toast(kEvaToastLockFailed);
        return;
    }
    for (const eventrows::LockChange &c : changes)
        for (const recordInfo &r : qAsConst(m_pendingRecords))
            if (r.recordId() == c.recordId && r.diskEventId() == c.diskEventId)
                applyLock(r, m_pendingLock, false);
    if (!changes.isEmpty())
        YdPlaybackEnv::instance()->showMessage(languageText(kEvaToastLockDone), true);
    else
        toast(kEvaToastLockFailed);
}

void Widget_Event_Playback::deleteRecords()
{
    if (m_remote)
        return;
    m_pendingRecords.clear();
    QStringList paths;
    QList<EventPlaybackRecord> rows;
    m_model->checkedKeyedRecords(paths, rows);
    // A file is deleted only where the operator may still see its channel's recordings.
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    QStringList allowed;
    bool refused = false;
    for (int i = 0; i < rows.size(); ++i) {
        const recordInfo r = recordOf(rows.at(i));
        ydChannelData *c = channelOfRecord(r);
        if (!c || !env->may(PlaybackRight::LocalPlayback, c)) {
            refused = true;
            continue;
        }
        allowed << paths.at(i);
        m_pendingRecords << r;
    }
    if (allowed.isEmpty()) {
        toast(refused ? kEvaToastNoRight : kEvaToastNothingChecked);
        return;
    }
    auto *box = new Widget_ConfirmBox(languageText(kEvaAskDelete));
    Dialog_Base frame(box, languageText(kEvaTitleDelete), this);
    frame.activateWindow();
    QPointer<Widget_Event_Playback> self(this);
    const int result = env->runDialog(&frame);
    if (!self || result != 0)
        return;
    m_fileWork->removeFiles(allowed, true);
    emit EventStartDialog();
}

void Widget_Event_Playback::removeFinishedRsp(const QStringList &removed)
{
    // Only what the worker reports as gone leaves the list: a file it
    // refused (outside the picture and video folders) or could not delete stays.
    int gone = 0;
    for (const recordInfo &p : qAsConst(m_pendingRecords)) {
        if (!removed.contains(p.localFilePath))
            continue;
        for (int i = 0; i < m_results.size(); ++i)
            if (ev_samePending(m_results.at(i), p)) {
                m_results.removeAt(i);
                ++gone;
                break;
            }
    }
    m_pendingRecords.clear();
    m_page = 1;
    showPage(1);
    if (gone > 0)
        YdPlaybackEnv::instance()->showMessage(languageText(kEvaToastDeleted), true);
    emit EventStopDialog();
}
