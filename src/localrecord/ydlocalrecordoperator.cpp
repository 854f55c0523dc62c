#include "ydlocalrecordoperator.h"

#include "date_text.h"
#include "devevents.h"
#include "json_document.h"
#include "language_text.h"
#include "localfilenames.h"
#include "localrecordenv.h"
#include "localrecoperatmodel.h"
#include "repairrecfile.h"
#include "localrecordschedulemodelmng.h"
#include "model_settings.h"
#include "outside_text.h"
#include "yd_clock.h"
#include "yddiskworkthread.h"
#include "ydchanneldata.h"
#include "ydlocaldiskmng.h"
#include "ydlocalrecdiskmodel.h"
#include "ydlocalrecordfileinfosmng.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

namespace recoperator_impl {

constexpr int kRecordDiskFullText = 1019;
constexpr int kMaxFileSizeMb = 2048;
// Longest channel id and name part of a record file name, in UTF-8 bytes:
// with the time and extension it stays below the 255 a file name may hold.
constexpr int kMaxNameStemBytes = 160;

QDateTime nowLocal() { return yd::Clock::instance().now(); }

RecordChannel recordChannel(const ydChannelData *channel, int loginType)
{
    RecordChannel c;
    c.channelId = channel->id();
    c.deviceId = quint64(channel->deviceId());
    c.loginType = loginType;
    return c;
}

// The times of the device layer: the local fields as microseconds since 1970.
quint64 toUs(const QDateTime &t) { return quint64(toUtcMicroseconds(t)); }

} // namespace recoperator_impl
using namespace recoperator_impl;

YdLocalRecordOperator *YdLocalRecordOperator::instance()
{
    static YdLocalRecordOperator *op =
        new YdLocalRecordOperator(LocalRecOperatModel::instance(), LocalRecShowModel::instance(), nullptr, nullptr);
    return op;
}

YdLocalRecordOperator::YdLocalRecordOperator(LocalRecOperatModel *model, LocalRecShowModel *show,
                                             localrecordscheduleModelMng *schedules, YdLocalRecordFileInfosMng *files,
                                             QObject *parent)
    : QObject(parent), m_model(model), m_show(show), m_schedules(schedules), m_files(files),
      m_maxFileSizeMb(kMaxFileSizeMb)
{
    if (!m_files)
        m_files = m_ownFiles = new YdLocalRecordFileInfosMng(this);
    if (m_model)
        m_model->setOperator(this);
    connect(this, &YdLocalRecordOperator::SigMsgDiskFull, this, &YdLocalRecordOperator::showDiskFull);
}

YdLocalRecordOperator::~YdLocalRecordOperator()
{
    if (m_worker)
        m_worker->exitThread();
}

void YdLocalRecordOperator::showDiskFull() { LocalRecordEnv::instance()->toast(languageText(kRecordDiskFullText)); }

void YdLocalRecordOperator::startScheduler(ydLocalDiskMng *disks, ydLocalRecDiskModel *diskModel)
{
    if (!m_worker) {
        m_diskModel = diskModel;
        m_worker = new ydDiskWorkThreadWrap(this);
        if (!disks)
            disks = ydLocalDiskMng::instance();
        connect(disks, &ydLocalDiskMng::diskPathChange, m_worker, [this](QString path) { onDiskPathChange(path); });
    }
    if (m_worker->isRunning())
        return;
    m_worker->startWork(
        kIntervalMs,
        [this] {
            std::lock_guard<std::recursive_mutex> lock(m_model->recordLock());
            checkChannels();
        },
        true);
}

int YdLocalRecordOperator::isInSchedule(quint64 strategyId) const
{
    if (!m_schedules)
        return -1;
    const std::shared_ptr<const StrategySnapshot> snap = m_schedules->snapshot();
    const StrategySchedule *s = snap ? localrecordscheduleModelMng::find(*snap, strategyId) : nullptr;
    if (!s || s->recordType != 0)
        return -1;
    return s->recordsAt(nowLocal()) ? 0 : -1;
}

void YdLocalRecordOperator::checkChannels()
{
    LocalRecordEnv *env = LocalRecordEnv::instance();
    const QMap<quint64, ydChannelData *> rows = m_model->rowMap();
    for (ydChannelData *channel : rows) {
        if (!channel)
            continue;
        const LocalRecordDeviceState dev = env->deviceOf(channel);
        if (!dev.found)
            continue;
        if (dev.relayMode) {
            emit localRecordStatusChanegeReq(channel->id(), LocalRecStatus::RelayMode);
            continue;
        }
        if (dev.productGroup) {
            emit localRecordStatusChanegeReq(channel->id(), LocalRecStatus::ProductGroup);
            continue;
        }
        const LocalRecordMarks marks = localRecordMarksOf(channel);
        if (marks.isStart) {
            if (isInSchedule(marks.strategyId) != 0) {
                stopRecordFile(channel, LocalRecStatus::OutsideSchedule, true, false);
                m_sessions.remove(channel);
                emit localRecordStatusChanegeReq(channel->id(), LocalRecStatus::OutsideSchedule);
            } else if (dev.hasObject && dev.videoState != 2) {
                if (dev.channelState == 2) {
                    if (m_sessions.value(channel))
                        startRecordFile(channel);
                    else
                        openRecordSession(channel);
                } else {
                    emit localRecordStatusChanegeReq(channel->id(), LocalRecStatus::Offline);
                }
            }
        }
        switchFileIfDue(channel);
    }
}

void YdLocalRecordOperator::openRecordSession(ydChannelData *channel)
{
    LocalRecordEnv *env = LocalRecordEnv::instance();
    const LocalRecordMarks marks = localRecordMarksOf(channel);
    const std::shared_ptr<const StrategySnapshot> snap = m_schedules ? m_schedules->snapshot() : nullptr;
    const StrategySchedule *s = snap ? localrecordscheduleModelMng::find(*snap, marks.strategyId) : nullptr;
    // The strategy went between the schedule check and now: the stream to
    // ask for is unknown, so the channel waits for the next run.
    if (!s)
        return;
    const LocalRecordDeviceState dev = env->deviceOf(channel);
    QJsonObject o;
    o.insert(QStringLiteral("channel"), channel->channelIndex());
    o.insert(QStringLiteral("stream type"), s->streamType != 0 ? QStringLiteral("sub stream")
                                                                : QStringLiteral("main stream"));
    o.insert(QStringLiteral("auto connect"), dev.autoReconnect);
    void *session = env->openSession(channel, this, channel, QJsonDocument(o).toJson(QJsonDocument::Compact));
    if (!session) {
        emit localRecordStatusChanegeReq(channel->id(), LocalRecStatus::SessionRefused);
        return;
    }
    m_sessions.insert(channel, session);
    startRecordFile(channel);
}

QString YdLocalRecordOperator::makeRecordFileName(const ydChannelData *channel, int loginType, const QDateTime &start,
                                                  const QString &root)
{
    if (root.isEmpty() || !channel)
        return QString();
    Model_Settings *settings = Model_Settings::instance();
    const int type = settings ? settingIntValue(settings->fileRecordType) : 0;
    if (type < 0 || type > 2)
        return QString();
    QString path = root;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += formatDateTime(start, QStringLiteral("yyyyMMdd"));
    if (!QDir().mkpath(path))
        return QString();
    path += QLatin1Char('/');
    // A device can name a channel at any length and with any characters: the
    // name becomes a field the filesystem takes whole (a NUL left in would cut
    // the name, and every file of the day would be written over the last).
    const QString name = boundedUtf8(QString::number(channel->id()) + QLatin1Char('_') + fileNameField(channel->name()),
                                     kMaxNameStemBytes);
    path += name + QLatin1Char('_') + formatDateTime(start, QStringLiteral("yyyyMMddhhmmss"));
    if (loginType == 2)
        path += QStringLiteral("_dh");
    else if (loginType == 1)
        path += QStringLiteral("_hik");
    return path + recordFileExtension(type);
}

void YdLocalRecordOperator::startRecordFile(ydChannelData *channel)
{
    void *session = m_sessions.value(channel);
    if (!session || m_openFiles.contains(channel))
        return;
    LocalRecordEnv *env = LocalRecordEnv::instance();
    const LocalRecordDeviceState dev = env->deviceOf(channel);
    const QDateTime now = nowLocal();
    QString name = makeRecordFileName(channel, dev.loginType, now, m_model->recordRootPath());
    if (name.isEmpty()) {
        emit localRecordStatusChanegeReq(channel->id(), LocalRecStatus::NoFileName);
        return;
    }
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QJsonObject o;
    o.insert(QStringLiteral("file name"), name);
    o.insert(QStringLiteral("max single file size"), m_maxFileSizeMb);
    const int result = env->startRecord(channel, session, QJsonDocument(o).toJson());
    if (result == 0) {
        channel->row.HasRecord = true;
        env->storeChannel(channel);
        emit localRecordStatusChanegeReq(channel->id(), LocalRecStatus::Recording);
        delete m_files->addRecordingFile(recordChannel(channel, dev.loginType), name);
        env->beginRecordMark(now.date(), channel->id(), kRecordMarkKind);
        m_openFiles.insert(channel, RecordingFile{now, name});
    } else {
        // The session stays and the start is tried again next run; the
        // operator sees why nothing records meanwhile.
        emit localRecordStatusChanegeReq(channel->id(), LocalRecStatus::NoFileName);
    }
    m_startResults.insert(channel, result);
}

bool YdLocalRecordOperator::vendorFileEndTime(int loginType, const QString &path, const QDateTime &start,
                                              QDateTime *end)
{
    QByteArray json;
    if (LocalRecordEnv::instance()->fileInfo(loginType, path, &json) != 0)
        return false;
    QJsonParseError err;
    const QJsonDocument doc = yd::json::parse(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonValue v = doc.object().value(QStringLiteral("end time millisecond"));
    if (!v.isDouble())
        return false;
    // The vendor readers put the length in seconds there; a length beyond
    // a day is no file this recorder wrote.
    const double seconds = v.toDouble();
    if (seconds < 0 || seconds > 86400.0 * 2)
        return false;
    *end = start.addSecs(qint64(seconds));
    return true;
}

QStringList YdLocalRecordOperator::recordingParts(const QString &path)
{
    return repairRecFile::recordingParts(path);
}

void YdLocalRecordOperator::finishRow(ydChannelData *channel, int loginType, const RecordingFile &file, quint64 begin,
                                      quint64 end, bool batch)
{
    if (loginType == 1 || loginType == 2) {
        QDateTime vendorEnd;
        if (!vendorFileEndTime(loginType, file.filePath, file.startTime, &vendorEnd))
            return;
        if (batch)
            m_files->finishRecordingFile(channel, file.startTime, vendorEnd);
        else
            m_files->finishRecordingFileNow(channel, file.startTime, vendorEnd);
        return;
    }
    // A device object that no longer knew the session reports success
    // without times: the file's own start and the stop stand in for them.
    if (begin == 0 || end == 0 || end < begin) {
        begin = toUs(file.startTime);
        end = toUs(nowLocal());
    }
    const QStringList parts = recordingParts(file.filePath);
    if (parts.isEmpty()) {
        if (batch)
            m_files->finishRecordingFileUs(channel, begin, end);
        else
            m_files->finishRecordingFileNowUs(channel, begin, end);
        return;
    }
    // The recording went on in numbered parts once a file was full: every
    // part gets a row of its own with the times read from the part itself,
    // so that the searches list and play all of them. The first begins
    // where the recording began and the last ends where it ended.
    const auto local = [](quint64 us) { return deviceClockAsLocal(deviceClockFromMicroseconds(us)); };
    const QDateTime recordingEnd = local(end);
    const auto finish = [&](const QDateTime &from, const QDateTime &to) {
        if (batch)
            m_files->finishRecordingFile(channel->id(), from, to);
        else
            m_files->finishRecordingFileNow(channel->id(), from, to);
    };
    QDateTime fileBegin, fileEnd;
    QDateTime previousEnd = repairRecFile::readFileTimes(file.filePath, &fileBegin, &fileEnd) ? fileEnd : local(begin);
    finish(local(begin), previousEnd);
    for (int i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        QDateTime from = previousEnd, to = last ? recordingEnd : previousEnd;
        if (repairRecFile::readFileTimes(parts.at(i), &fileBegin, &fileEnd)) {
            from = fileBegin;
            to = last ? qMax(fileEnd, recordingEnd) : fileEnd;
        }
        delete m_files->addRecordingFile(recordChannel(channel, loginType), parts.at(i));
        finish(from, to);
        previousEnd = to;
    }
}

void YdLocalRecordOperator::stopRecordFile(ydChannelData *channel, int status, bool quiet, bool batch)
{
    LocalRecordEnv *env = LocalRecordEnv::instance();
    void *session = m_sessions.value(channel);
    const int lastResult = m_startResults.value(channel, -255);
    const bool hasFile = m_openFiles.contains(channel);
    const RecordingFile file = m_openFiles.value(channel);
    const LocalRecordDeviceState dev = env->deviceOf(channel);
    if (session && lastResult == 0 && dev.found && dev.hasObject) {
        quint64 begin = 0, end = 0;
        const int r = env->stopRecord(channel, session, &begin, &end);
        if (r == 0) {
            if (hasFile)
                finishRow(channel, dev.loginType, file, begin, end, batch);
            env->endRecordMark(channel->id(), kRecordMarkKind);
        }
        if (!quiet)
            emit localRecordStatusChanegeReq(channel->id(), status);
    }
    m_startResults.remove(channel);
    m_openFiles.remove(channel);
    if (session && dev.hasObject)
        env->closeSession(channel, session);
}

void YdLocalRecordOperator::switchFileIfDue(ydChannelData *channel)
{
    void *session = m_sessions.value(channel);
    if (!session || !m_openFiles.contains(channel) || !m_schedules)
        return;
    const RecordingFile file = m_openFiles.value(channel);
    const QDateTime now = nowLocal();
    if (now.date() == file.startTime.date()) {
        const std::shared_ptr<const StrategySnapshot> snap = m_schedules->snapshot();
        const StrategySchedule *s =
            snap ? localrecordscheduleModelMng::find(*snap, localRecordMarksOf(channel).strategyId) : nullptr;
        const qint64 minutes = file.startTime.secsTo(now) / 60;
        if (!s || minutes < s->switchFileTime)
            return;
    }
    LocalRecordEnv *env = LocalRecordEnv::instance();
    quint64 begin = 0, end = 0;
    if (env->stopRecord(channel, session, &begin, &end) != 0)
        return;
    finishRow(channel, env->deviceOf(channel).loginType, file, begin, end, false);
    env->endRecordMark(channel->id(), kRecordMarkKind);
    m_startResults.remove(channel);
    m_openFiles.remove(channel);
    startRecordFile(channel);
}

void YdLocalRecordOperator::addChannel(ydChannelData *channel, int status)
{
    if (!channel)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_model->recordLock());
        if (!m_model->hasStatus(channel->id()))
            emit localRecordStatusChanegeReq(channel->id(), status);
    }
    emit InsertChannelInfo(channel);
}

void YdLocalRecordOperator::removeChannel(ydChannelData *channel)
{
    if (!channel)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_model->recordLock());
        stopRecordFile(channel, LocalRecStatus::Stopped, true, false);
        m_sessions.remove(channel);
        m_model->removeChannel(channel);
    }
    if (m_show)
        m_show->removeChannel(channel);
}

void YdLocalRecordOperator::dropSession(ydChannelData *channel) { m_sessions.remove(channel); }

bool YdLocalRecordOperator::isRecording() { return recordingCount() > 0; }

int YdLocalRecordOperator::recordingCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_model->recordLock());
    LocalRecordEnv *env = LocalRecordEnv::instance();
    int n = 0;
    for (auto it = m_openFiles.constBegin(); it != m_openFiles.constEnd(); ++it)
        if (env->deviceOf(it.key()).channelState == 2)
            ++n;
    return n;
}

bool YdLocalRecordOperator::hasSession(ydChannelData *channel)
{
    std::lock_guard<std::recursive_mutex> lock(m_model->recordLock());
    return m_sessions.value(channel) != nullptr;
}

QString YdLocalRecordOperator::openFilePath(ydChannelData *channel)
{
    std::lock_guard<std::recursive_mutex> lock(m_model->recordLock());
    return m_openFiles.value(channel).filePath;
}

void YdLocalRecordOperator::customEvent(QEvent *event)
{
    if (int(event->type()) != DevEventType::PreviewStatus)
        return;
    auto *e = dynamic_cast<QDevDataEvent *>(event);
    if (!e || !e->user)
        return;
    const QJsonDocument doc = yd::json::parse(e->payload());
    if (!doc.isObject() || doc.object().isEmpty())
        return;
    const QString status = doc.object().value(QStringLiteral("status")).toString();
    qDebug() << "recode status:" << status;
    // The device's refusals of the stream: the file is open but nothing
    // arrives, so the row must not go on saying that the channel records.
    static const QStringList refusals{QStringLiteral("open stream failed"), QStringLiteral("max preivew number"),
                                      QStringLiteral("no authority"), QStringLiteral("not enough bandwidth"),
                                      QStringLiteral("preview active failed")};
    const bool arrived = status == QLatin1String("network frame arrieved");
    if (!arrived && !refusals.contains(status))
        return;
    auto *channel = static_cast<ydChannelData *>(e->user);
    std::lock_guard<std::recursive_mutex> lock(m_model->recordLock());
    // The user pointer is only trusted while the channel is one of ours: a
    // late answer for a channel stopped meanwhile lands nowhere.
    if (m_openFiles.contains(channel))
        emit localRecordStatusChanegeReq(channel->id(), arrived ? LocalRecStatus::Recording
                                                                : LocalRecStatus::SessionRefused);
}

void YdLocalRecordOperator::recvDevLogout() { deviceLoggedOut(sender()); }

void YdLocalRecordOperator::deviceLoggedOut(const void *device)
{
    if (!device)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_model->recordLock());
    LocalRecordEnv *env = LocalRecordEnv::instance();
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (it.value() && env->deviceOf(it.key()).device == device) {
            stopRecordFile(it.key(), LocalRecStatus::Offline, false, false);
            it = m_sessions.erase(it);
        } else {
            ++it;
        }
    }
}

void YdLocalRecordOperator::onDiskPathChange(QString path)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_model->recordLock());
        const int code = path.isEmpty() ? LocalRecStatus::NoPath : LocalRecStatus::Stopped;
        const QList<ydChannelData *> channels = m_sessions.keys();
        for (ydChannelData *channel : channels) {
            stopRecordFile(channel, code, false, true);
            setLocalRecordStarted(channel, false);
        }
        m_sessions.clear();
        m_files->flushFinishedFiles();
        if (path.isEmpty()) {
            emit SigMsgDiskFull();
            return;
        }
        m_model->setRecordRootPath(path);
        checkChannels();
    }
    if (m_diskModel) {
        QMutexLocker diskLock(&diskListMutex);
        m_diskModel->syncCurrentDiskFlags();
        m_diskModel->refreshView();
    }
}
