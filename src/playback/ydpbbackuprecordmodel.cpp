#include "ydpbbackuprecordmodel.h"

#include "widget_popup.h"
#include "sdk_facade.h"

#include "app_utils.h"
#include "date_text.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbackcontrolsenv.h"
#include "playbackdownloadevents.h"
#include "playbackenv.h"
#include "settingreaders.h"
#include "thread_handover.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevparamwrap.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char *const kBackupTimeFormat = "yyyy-MM-dd hh:mm:ss";

// texts: 106 751 264 77 245 2871 760 1010
const int kBackupHeaderTexts[8] = {106, 751, 264, 77, 245, 2871, 760, 1010};

QString backup_sizeText(quint64 size) { return QString::asprintf("%0.2fM", double(size) / 1048576.0); }

QString backup_timeText(const QDateTime &t) { return formatDateTime(t, QLatin1String(kBackupTimeFormat)); }

} // namespace

ydPBBackupRecordModel::ydPBBackupRecordModel(QObject *parent) : QAbstractTableModel(parent)
{
    for (int id : kBackupHeaderTexts)
        m_headers << languageText(id); // texts: 106 751 264 77 245 2871 760 1010
    m_stall.setSingleShot(true);
    m_stall.setInterval(kDefaultStallMs);
    connect(&m_stall, &QTimer::timeout, this, &ydPBBackupRecordModel::onStall);
}

BackupRecordItem::~BackupRecordItem()
{
    if (holdsCopy)
        playbackrecords::RecordCopies::instance()->release(recordCopy);
}

void BackupRecordItem::holdRecordCopy(quint64 number)
{
    if (holdsCopy)
        playbackrecords::RecordCopies::instance()->release(recordCopy);
    recordCopy = number;
    holdsCopy = number != 0 && playbackrecords::RecordCopies::instance()->share(number);
}

ydPBBackupRecordModel::~ydPBBackupRecordModel()
{
    m_stall.stop();
    for (BackupRecordItem *t : qAsConst(m_rows)) {
        if (t->session && (t->device || t->kind == 2))
            stopSession(t);
        if (t->kind != 2 && t->state != DownloadState::Finished)
            playbackdownloads::discardPartialFiles(t->targetPath);
        if (t->kind == 2 && t->state != DownloadState::Finished)
            playbackdownloads::discardPartialFiles(t->targetPath, true);
    }
    m_busy = false;
    qDeleteAll(m_rows);
    m_rows.clear();
    const QList<BackupTaskContext *> contexts = m_contexts.keys();
    qDeleteAll(contexts);
}

void ydPBBackupRecordModel::setStallLimitMs(int ms) { m_stall.setInterval(qMax(1, ms)); }

QString ydPBBackupRecordModel::devTimeTextWithDst(const RecordDetailRsp &rsp, bool end)
{
    QString text = end ? QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", rsp.endYear, rsp.endMonth, rsp.endDay,
                                           rsp.endHour, rsp.endMinute, rsp.endSecond)
                       : QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", rsp.startYear, rsp.startMonth,
                                           rsp.startDay, rsp.startHour, rsp.startMinute, rsp.startSecond);
    const quint8 mark = end ? rsp.reserved2 : rsp.reserved1;
    if (mark == 1 || mark == 2)
        text.insert(11, QStringLiteral("DST%1-").arg(mark));
    return text;
}

qint64 ydPBBackupRecordModel::requestChannelNumber(int sdkType, int channelIndex, const YdDevParamWrap *abilities)
{
    if (sdkType != 1 || !abilities || channelIndex < 0 || channelIndex >= abilities->abilities.size())
        return channelIndex;
    const YdDevParamWrap::ChannelAbility *a = abilities->abilities.at(channelIndex);
    return a ? a->channelNo : channelIndex;
}

// ---- adding ----------------------------------------------------------------------------

DeviceIteminfo *ydPBBackupRecordModel::deviceOf(ydChannelData *channel)
{
    return channel ? YdPlaybackEnv::instance()->deviceOfChannel(channel) : nullptr;
}

bool ydPBBackupRecordModel::admit(BackupRecordItem *task, DeviceIteminfo *device)
{
    if (task->targetPath.isEmpty() || m_byPath.contains(task->targetPath)) {
        delete task;
        return false;
    }
    connect(device, &DeviceIteminfo::DevLogout, this, &ydPBBackupRecordModel::LogoutRes, Qt::UniqueConnection);
    task->deviceId = quint64(device->m_id);
    task->loginType = device->m_loginType;
    task->device = device->connection();
    task->sequence = m_nextSequence++;
    task->maxFileSize = maxRecordFileSizeMb();
    task->sizeText = backup_sizeText(task->size);
    m_rows.append(task);
    m_byDevice.insert(task->deviceId, task);
    m_bySequence.insert(task->sequence, task);
    m_byPath.insert(task->targetPath, task);
    return true;
}

void ydPBBackupRecordModel::addRemotePlaybackBackupByFile(ydChannelData *channel, const RecordFileMap &files,
                                                          session_id, const QString &password)
{
    DeviceIteminfo *device = deviceOf(channel);
    if (!device)
        return;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const recfile_info_t &r = it.value();
        auto *t = new BackupRecordItem;
        t->kind = 0;
        t->targetPath = it.key();
        t->password = password;
        t->index = r.index;
        t->channelNumber = requestChannelNumber(device->sdkType(), channel->channelIndex(), device->paramWrap());
        t->size = r.rsp.recordSize;
        t->unionFlag = r.unionFlag;
        t->descriptor = r.detail;
        t->holdRecordCopy(r.copyNumber);
        t->beginText = devTimeTextWithDst(r.rsp, false);
        t->endText = devTimeTextWithDst(r.rsp, true);
        t->channelName = channel->name();
        admit(t, device);
    }
    startNextRecord(true);
}

void ydPBBackupRecordModel::addRemotePlaybackBackupByTime(const ClipMap &clips, const QString &password)
{
    for (auto it = clips.cbegin(); it != clips.cend(); ++it) {
        const YdDownload_Cut &c = it.value();
        DeviceIteminfo *device = deviceOf(c.channel);
        if (!device || c.segments.isEmpty())
            continue;
        const PlaybackRecordSegment &first = c.segments.first();
        auto *t = new BackupRecordItem;
        t->kind = 1;
        t->targetPath = it.key();
        t->password = password;
        t->index = first.index;
        t->channelNumber = requestChannelNumber(device->sdkType(), c.channel->channelIndex(), device->paramWrap());
        t->streamType = c.streamType;
        t->recordTypeBits = first.recordType;
        t->extendedTypes = first.recordTypeEx;
        t->recordTypeNames = first.recordTypeArr;
        t->size = c.size;
        t->unionFlag = first.unionFlag != 0 ? first.unionFlag : 1;
        t->beginText = backup_timeText(devTimeToDateTime(c.beginTime));
        t->endText = backup_timeText(devTimeToDateTime(c.endTime));
        t->channelName = c.channel->name();
        admit(t, device);
    }
    startNextRecord(true);
}

void ydPBBackupRecordModel::addLocalPlayBackBackupByFile(ydChannelData *channel, const LocalFileMap &files)
{
    DeviceIteminfo *device = deviceOf(channel);
    if (!device)
        return;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const PlaybackLocalFile &f = it.value();
        QFile source(f.filePath);
        if (!source.open(QIODevice::ReadOnly))
            continue;
        auto *t = new BackupRecordItem;
        t->kind = 2;
        t->targetPath = it.key();
        t->sourceFile = f.filePath;
        t->size = quint64(source.size());
        const bool saved = f.SaveStartTime.isValid();
        t->beginText = backup_timeText(saved ? f.SaveStartTime : f.StartTime);
        t->endText = backup_timeText(saved ? f.SaveTime : f.EndTime);
        t->channelName = channel->name();
        admit(t, device);
    }
    startNextRecord(true);
}

void ydPBBackupRecordModel::addClipBackup(const BackupClipMap &clips, const QString &password)
{
    for (auto it = clips.cbegin(); it != clips.cend(); ++it) {
        const BackupChannelRecord &r = it.value();
        DeviceIteminfo *device = deviceOf(r.channel);
        if (!device)
            continue;
        auto *t = new BackupRecordItem;
        t->kind = 1;
        t->targetPath = it.key();
        t->password = password;
        t->index = r.index;
        t->channelNumber = requestChannelNumber(device->sdkType(), r.channel->channelIndex(), device->paramWrap());
        t->streamType = r.streamType;
        t->recordTypeBits = r.recordTypeBits;
        t->extendedTypes = r.extendedTypes;
        t->recordTypeNames = r.recordTypeNames;
        t->size = r.size;
        t->unionFlag = r.unionFlag;
        t->beginText = backup_timeText(r.begin);
        t->endText = backup_timeText(r.end);
        t->channelName = r.channel->name();
        admit(t, device);
    }
    startNextRecord(true);
}

void ydPBBackupRecordModel::addEventPlaybackBackup(const EventRecordMap &records, const QString &password,
                                                   bool remote)
{
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        ydChannelData *channel = it.key();
        DeviceIteminfo *device = deviceOf(channel);
        if (!device)
            continue;
        const recordInfo &r = it.value();
        if (!remote && !QFile(r.localFilePath).open(QIODevice::ReadOnly))
            continue;
        auto *t = new BackupRecordItem;
        t->kind = remote ? 0 : 2;
        t->targetPath = r.targetPath;
        t->size = r.size;
        t->unionFlag = r.unionFlag;
        t->beginText = backup_timeText(r.beginAt());
        t->endText = backup_timeText(r.endAt());
        t->channelNumber = requestChannelNumber(device->sdkType(), int(r.channelNumber), device->paramWrap());
        t->channelName = channel->name();
        if (remote) {
            t->password = password;
            t->index = r.index;
            t->descriptor = r.descriptor;
            t->holdRecordCopy(r.copyNumber);
        } else {
            t->sourceFile = r.localFilePath;
            t->size = quint64(QFileInfo(r.localFilePath).size());
        }
        admit(t, device);
    }
    startNextRecord(true);
}

void ydPBBackupRecordModel::addFaceVideoBackup(DeviceIteminfo *device, const QList<FaceVideoBackupInfo> &records,
                                               const QString &password)
{
    if (!device)
        return;
    for (const FaceVideoBackupInfo &r : records) {
        auto *t = new BackupRecordItem;
        t->kind = 1;
        t->targetPath = r.targetPath;
        t->password = password;
        t->index = quint32(r.index);
        t->channelNumber = r.channelNumber;
        t->streamType = r.streamType;
        t->recordTypeBits = quint32(r.recordTypeBits);
        t->extendedTypes = r.extendedTypes;
        t->size = r.size;
        t->unionFlag = r.unionFlag;
        t->descriptor = r.descriptor;
        t->beginText = backup_timeText(r.begin);
        t->endText = backup_timeText(r.end);
        t->channelName = r.channelName;
        admit(t, device);
    }
    startNextRecord(true);
}

// ---- running ---------------------------------------------------------------------------

void ydPBBackupRecordModel::startNextRecord(bool resetView)
{
    if (resetView) {
        beginResetModel();
        endResetModel();
    }
    if (m_busy)
        return;
    for (BackupRecordItem *t : qAsConst(m_rows)) {
        if (m_busy)
            break;
        if (t->state == DownloadState::Queued)
            startRecord(t);
    }
}

void ydPBBackupRecordModel::startRecord(BackupRecordItem *task)
{
    const auto changed = [this, task] {
        const int row = rowOf(task);
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, 7));
    };
    // A conversion of a local file needs the device's player, not the
    // device: it runs whether the device is logged in or not.
    if (!task->device && task->kind != 2) {
        task->state = DownloadState::NotStarted;
        changed();
        return;
    }
    // A name the device layer would cut is refused whole.
    if (!playbackdownloads::fileNameFits(task->targetPath)) {
        qWarning() << "backup: file name too long for the device layer:" << task->targetPath.toUtf8().size()
                   << "bytes";
        task->state = DownloadState::NotStarted;
        changed();
        return;
    }
    auto *context = new BackupTaskContext{this, task->sequence};
    void *handle = nullptr;
    if (task->kind == 0 || task->kind == 1) {
        playbackdownloads::discardPartialFiles(task->targetPath);
        playbackdownloads::DownloadRequest r;
        r.byTime = task->kind == 1;
        r.index = task->index;
        r.fileName = playbackdownloads::partialName(task->targetPath);
        r.password = task->password;
        r.unionFlag = task->unionFlag;
        r.maxSingleFileMb = task->maxFileSize;
        if (r.byTime) {
            r.channel = task->channelNumber;
            r.beginText = task->beginText;
            r.endText = task->endText;
            r.streamType = task->streamType;
            r.recordType = task->recordTypeBits;
            r.newTypes = task->extendedTypes;
            r.recordTypeArr = task->recordTypeNames;
            r.size = task->size;
        } else {
            // The device layer reads the found record by its number; a
            // record without a detail block names the context instead.
            const bool block = task->unionFlag >= 1 && task->unionFlag <= 3;
            r.rsp = block ? task->recordCopy : quint64(reinterpret_cast<quintptr>(context));
        }
        const QByteArray json = playbackdownloads::requestJson(r);
        qDebug().noquote() << "backup: download request" << playbackdownloads::loggableRequest(json);
        const ydTaskParam param{this, context, json};
        handle = r.byTime ? task->device->downloadByTime(param) : task->device->downloadRecord(param);
    } else if (task->kind == 2) {
        playbackdownloads::discardPartialFiles(task->targetPath, true);
        QJsonObject o{{QStringLiteral("source file"), task->sourceFile},
                      {QStringLiteral("target file"), playbackdownloads::partialName(task->targetPath, true)}};
        handle = sdk_convert_file(task->loginType, QJsonDocument(o).toJson(QJsonDocument::Compact).constData(),
                                  &ydPBBackupRecordModel::convertProgressCallback, context);
    }
    task->session = handle;
    if (handle) {
        m_busy = true;
        m_running = task->sequence;
        task->whole = false;
        task->context = context;
        m_contexts.insert(context, task->sequence);
        m_stallBytes = 0;
        m_stall.start();
    } else {
        m_busy = false;
        delete context;
        task->state = DownloadState::NotStarted;
        changed();
    }
}

void ydPBBackupRecordModel::stopSession(BackupRecordItem *task)
{
    if (task->session && task->kind == 2)
        sdk_release_standalone_instance(task->loginType, task->session);
    else if (task->session && task->device)
        task->device->stopDownload(task->session);
    if (task->session) {
        task->session = nullptr;
        m_busy = false;
        m_running = 0;
        m_stall.stop();
    }
}

void ydPBBackupRecordModel::revCallbackRes(BackupRecordItem *task, int pos, int state, bool reschedule)
{
    if (DownloadState::isEnd(state)) {
        stopSession(task);
        if (state == DownloadState::NotStarted)
            task->device = nullptr;
        if (state != DownloadState::Finished && task->state != DownloadState::Finished)
            playbackdownloads::discardPartialFiles(task->targetPath, task->kind == 2);
        if (state == DownloadState::Finished && !task->targetPath.isEmpty())
            YdPlaybackEnv::instance()->showSavedFile(task->targetPath, true, ToastVideoSaved);
    } else {
        reschedule = false;
    }
    if (pos != -1)
        task->progress = pos;
    const bool keep = task->state == DownloadState::NotStarted ||
                      (task->state == DownloadState::Stopped && state != DownloadState::Queued) ||
                      (state == DownloadState::NotStarted && DownloadState::isEnd(task->state) &&
                       task->state <= DownloadState::StorageError);
    if (!keep)
        task->state = state;
    if (state == DownloadState::Finished && task->state == DownloadState::Finished)
        emit taskFinished(task->targetPath);
    if (reschedule)
        startNextRecord(false);
    const int row = rowOf(task);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, 7));
}

// A report that says the file is complete: believed only with the whole
// file in place under its target name.
void ydPBBackupRecordModel::finishReport(BackupRecordItem *task, bool whole)
{
    if (task->state == DownloadState::Finished) {
        revCallbackRes(task, 100, DownloadState::Finished, true);
        return;
    }
    if (!whole) {
        qWarning() << "backup: the transfer ended before the whole file arrived:" << task->targetPath;
        revCallbackRes(task, -1, DownloadState::UnknownError, true);
        return;
    }
    task->whole = true;
    // The file is complete: the session ends before the name changes.
    stopSession(task);
    if (!playbackdownloads::completeDownloadFile(task->targetPath, task->kind == 2)) {
        qWarning() << "backup: no whole file to keep:" << task->targetPath;
        revCallbackRes(task, -1, DownloadState::UnknownError, true);
        return;
    }
    revCallbackRes(task, 100, DownloadState::Finished, true);
}

void ydPBBackupRecordModel::onStall()
{
    BackupRecordItem *task = m_bySequence.value(m_running);
    if (!task || !task->session)
        return;
    // A transfer whose file grew is alive, however long the device waits
    // with its next percentage; one whose device is gone is not.
    const bool deviceThere = task->device || task->kind == 2;
    const qint64 bytes = playbackdownloads::partialBytes(task->targetPath, task->kind == 2);
    if (deviceThere && bytes > m_stallBytes) {
        m_stallBytes = bytes;
        m_stall.start();
        return;
    }
    qWarning() << "backup: nothing reported or written for" << m_stall.interval()
               << "ms, the task fails:" << task->targetPath;
    revCallbackRes(task, -1, DownloadState::UnknownError, true);
}

void ydPBBackupRecordModel::convertProgressCallback(const char *report, void *user)
{
    auto *context = static_cast<BackupTaskContext *>(user);
    if (!context || !qobject_cast<ydPBBackupRecordModel *>(context->receiver))
        return;
    // From the converter's thread: the report is handed over as the thread
    // sanitizer sees it.
    zez::postEvent(context->receiver, new QDevDataEvent(playbackdownloads::kConvertEvent, report, user));
}

void ydPBBackupRecordModel::customEvent(QEvent *event)
{
    const int kind = int(event->type());
    if (kind != playbackdownloads::kDownloadFileEvent && kind != playbackdownloads::kDownloadTimeEvent &&
        kind != playbackdownloads::kConvertEvent)
        return QAbstractTableModel::customEvent(event);
    auto *e = static_cast<QDevDataEvent *>(event);
    auto *context = static_cast<BackupTaskContext *>(e->user);
    if (!context || !m_contexts.contains(context))
        return;
    BackupRecordItem *task = m_bySequence.value(context->index);
    // Reports of an earlier session of a restarted task are late: dropped.
    if (!task || task->context != context)
        return;
    const bool current = task->session && task->sequence == m_running;
    if (current) {
        m_stallBytes = playbackdownloads::partialBytes(task->targetPath, task->kind == 2);
        m_stall.start();
    }
    const playbackdownloads::DownloadReport r = kind == playbackdownloads::kConvertEvent
                                                    ? playbackdownloads::readConvertReport(e->payload())
                                                    : playbackdownloads::readDownloadReport(e->payload());
    // A report that was on its way when the session ended changes nothing;
    // a finished task only says so again.
    if (!current) {
        if (task->state == DownloadState::Finished && r.kind == playbackdownloads::DownloadReport::Finished)
            finishReport(task, true);
        return;
    }
    if (kind == playbackdownloads::kConvertEvent) {
        if (r.kind == playbackdownloads::DownloadReport::Finished)
            finishReport(task, true);
        else if (r.kind == playbackdownloads::DownloadReport::Failed)
            revCallbackRes(task, -1, r.state, true);
        else
            revCallbackRes(task, r.percent, DownloadState::Running, true);
        return;
    }
    if (r.kind == playbackdownloads::DownloadReport::Dropped)
        return;
    qDebug() << "backup: download status" << r.status << r.percent;
    switch (r.kind) {
    case playbackdownloads::DownloadReport::Progress:
        revCallbackRes(task, r.percent, DownloadState::Running, true);
        break;
    case playbackdownloads::DownloadReport::Finished: {
        // "download ok" and 100 % say the whole file arrived; a closed
        // transfer or an ended network file only after that.
        const bool sayWhole = r.status == QLatin1String("download ok") || r.percent == 100;
        finishReport(task, sayWhole || task->whole || task->progress >= 100);
        break;
    }
    case playbackdownloads::DownloadReport::Failed:
        revCallbackRes(task, -1, r.state, true);
        break;
    case playbackdownloads::DownloadReport::Dropped:
        break;
    }
}

// ---- operator --------------------------------------------------------------------------

void ydPBBackupRecordModel::StopSingleRecord(int nRow)
{
    BackupRecordItem *task = m_rows.value(nRow);
    if (!task || task->state == DownloadState::Finished)
        return;
    revCallbackRes(task, -1, DownloadState::Stopped, true);
}

void ydPBBackupRecordModel::removeTask(BackupRecordItem *task)
{
    m_rows.removeOne(task);
    m_byDevice.remove(task->deviceId, task);
    m_bySequence.remove(task->sequence);
    m_byPath.remove(task->targetPath);
    delete task;
}

void ydPBBackupRecordModel::DeleteSingleRecord(int nRow)
{
    if (BackupRecordItem *task = m_rows.value(nRow)) {
        if (task->state != DownloadState::Finished)
            revCallbackRes(task, -1, DownloadState::Stopped, true);
        removeTask(task);
    }
    beginResetModel();
    endResetModel();
}

void ydPBBackupRecordModel::deleteRecords(bool completed)
{
    const QList<BackupRecordItem *> tasks = m_bySequence.values();
    for (BackupRecordItem *task : tasks) {
        const bool finished = task->state == DownloadState::Finished;
        if (completed && finished) {
            removeTask(task);
        } else if (!completed && !finished) {
            revCallbackRes(task, -1, DownloadState::Stopped, false);
            removeTask(task);
        }
    }
    beginResetModel();
    endResetModel();
}

void ydPBBackupRecordModel::startAllRecords()
{
    for (BackupRecordItem *task : qAsConst(m_rows))
        if (task->state == DownloadState::Stopped)
            task->state = DownloadState::Queued;
    startNextRecord(true);
}

void ydPBBackupRecordModel::stopAllRecords()
{
    const QList<BackupRecordItem *> tasks = m_bySequence.values();
    for (BackupRecordItem *task : tasks)
        if (task->state != DownloadState::Finished)
            revCallbackRes(task, -1, DownloadState::Stopped, false);
}

void ydPBBackupRecordModel::LogoutRes(qulonglong ID, int chid)
{
    if (chid != -1)
        return;
    auto *device = qobject_cast<DeviceIteminfo *>(sender());
    if (!device || !device->connection())
        return;
    // Every task of the device ends before the next waiting one is looked
    // for, so that nothing starts on the device that is going.
    const QList<BackupRecordItem *> tasks = m_byDevice.values(ID);
    for (BackupRecordItem *task : tasks)
        if (task->kind != 2)   // local conversions go on without the device
            revCallbackRes(task, -1, DownloadState::NotStarted, false);
    startNextRecord(false);
}

// ---- table -----------------------------------------------------------------------------

int ydPBBackupRecordModel::rowOf(const BackupRecordItem *task) const
{
    return m_rows.indexOf(const_cast<BackupRecordItem *>(task));
}

int ydPBBackupRecordModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int ydPBBackupRecordModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 8; }

QVariant ydPBBackupRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

Qt::ItemFlags ydPBBackupRecordModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant ydPBBackupRecordModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const BackupRecordItem *t = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0:
            return index.row() + 1;
        case 1:
            return t->channelName;
        case 2:
            return localizedDateText(t->beginText, QLatin1String(kBackupTimeFormat));
        case 3:
            return localizedDateText(t->endText, QLatin1String(kBackupTimeFormat));
        case 4:
            return t->sizeText;
        case 5: {
            if (t->state == DownloadState::Running)
                return QVariant();
            const int text = t->state >= 1 && t->state <= 12 ? playbackdownloads::stateTextId(t->state, false) : 0;
            // texts: 774 776 2938 2600 102 2601 2602 291 2603 269 2872
            return text ? languageText(text) : QString();
        }
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::ForegroundRole:
        if (column == 5) {
            const QColor c = playbackdownloads::stateColour(t->state);
            return c.isValid() ? QVariant(c) : QVariant();
        }
        return QVariant();
    case kProgressRole:
        if (column == 5 && t->state == DownloadState::Running && t->progress > 0)
            return t->progress;
        return QVariant();
    case kStopButtonRole:
        if (column == 6)
            return t->state == DownloadState::Queued || t->state == DownloadState::Running;
        return QVariant();
    case kFileLinkRole:
        if (column == 7 && t->state == DownloadState::Finished && !t->targetPath.isEmpty())
            return t->targetPath;
        return QVariant();
    default:
        return QVariant();
    }
}
