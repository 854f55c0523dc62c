/*
 * Works through a queue of alarm periods by asking the device layer, through injected hooks, first
 * for matching recordings and then for a download by time. A task passes from addTask to
 * onTimeOut, startSearch, onSearchResult, startDownload, onDownloadReport and endDownload, and
 * whatever ends it goes through removeTask, which stops its handles and deletes it. Three maps
 * keyed by the task pointer hold the state: m_taskIds lists the live tasks, m_wrapMap holds search
 * handles and m_downloadSessions holds download handles. A task keeps its search entry while it
 * downloads, so a new batch starts only once the searches and downloads of the last one are gone.
 */
#include "alarmdownloadrec.h"

#include "alarm_modelitem.h"
#include "date_text.h"
#include "devevents.h"
#include "json_document.h"
#include "yd_clock.h"
#include "ydchanneldata.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Calling an empty std::function throws, so a hook that was not installed yields the default value
// of its result instead: false, 0, a null handle or an empty string. With no hooks at all,
// hasDeviceObject gives false and startSearch refuses the task.
template <class F, class... A> auto dlHook(const F &f, A &&...a) -> decltype(f(std::forward<A>(a)...))
{
    using R = decltype(f(std::forward<A>(a)...));
    if (!f)
        return R();
    return f(std::forward<A>(a)...);
}

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// The value does not fit a 32-bit int, so it is kept and written to the JSON as a 64-bit number.
constexpr qint64 kAllRecordTypes = 4294967295LL;

alarmDownloadRec *g_instance = nullptr;
bool g_downloadsDestroyed = false;

// The device layer carries this token back in its events. It is the id and not the address, since
// a late event could otherwise point at a deleted task. Ids start at 1, so a null token matches no
// task.
void *tokenOf(const AlarmRecTask *t) { return reinterpret_cast<void *>(quintptr(t->id)); }

} // namespace

// Returns null once destroyInstance has run, so that a late caller during shutdown does not create
// a second queue. Callers must be ready for that.
alarmDownloadRec *alarmDownloadRec::instance()
{
    if (!g_instance && !g_downloadsDestroyed)
        g_instance = new alarmDownloadRec;
    return g_instance;
}

void alarmDownloadRec::destroyInstance()
{
    delete g_instance;
    g_instance = nullptr;
    g_downloadsDestroyed = true;
}

alarmDownloadRec::alarmDownloadRec(QObject *parent)
    : QObject(parent)
    , m_timer(this)
    , m_idleTimer(this)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &alarmDownloadRec::onTimeOut);
    m_idleTimer.setInterval(kBatchPauseMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &alarmDownloadRec::checkIdleTasks);
}

// The tasks go while the hooks are still members, because removeTask needs them to stop running
// searches and downloads.
alarmDownloadRec::~alarmDownloadRec()
{
    removeAllTasks();
    if (g_instance == this)
        g_instance = nullptr;
}

qint64 alarmDownloadRec::nowMs() const { return yd::Clock::instance().monotonicMs(); }

// The pointers stay owned by this object and are valid only until their task ends. They come in
// map order, which is by address and not by age.
QList<AlarmRecTask *> alarmDownloadRec::tasks() const
{
    QList<AlarmRecTask *> out;
    for (const auto &t : m_taskIds)
        out.append(t.first);
    return out;
}

// True means that the period was accepted, not that its search started: onTimeOut runs at once,
// and a task the device layer refuses is already deleted when this returns. A period whose begin
// equals its end is accepted.
bool alarmDownloadRec::addTask(ydChannelData *channel, const QDateTime &begin, const QDateTime &end,
                               alarm_modelitem *row)
{
    // An alarm whose start was never seen has no period to fetch.
    if (!channel || !begin.isValid() || !end.isValid() || end < begin)
        return false;
    auto *task = new AlarmRecTask;
    task->id = ++m_nextTaskId;
    task->channel = channel;
    task->beginTime = begin;
    task->endTime = end;
    task->row = row;
    // The kind is copied because the row may be deleted before the download ends, and
    // recordDownloaded still needs it.
    task->kind = row ? row->kind : 0;
    m_taskIds[task] = task->id;
    onTimeOut();
    return true;
}

void alarmDownloadRec::removeChannel(ydChannelData *channel)
{
    removeDevice([channel](ydChannelData *c) { return c == channel; });
}

void alarmDownloadRec::removeDevice(const std::function<bool(ydChannelData *)> &ofDevice)
{
    // The matches are collected first, because removeTask erases from the map being walked.
    QList<AlarmRecTask *> gone;
    for (const auto &t : m_taskIds)
        if (t.first->channel && ofDevice(t.first->channel))
            gone.append(t.first);
    for (AlarmRecTask *t : gone)
        removeTask(t);
}

void alarmDownloadRec::removeAllTasks()
{
    while (!m_taskIds.empty())
        removeTask(m_taskIds.begin()->first);
    // Stopped after the loop, since removeTask can start the batch timer again while tasks are
    // left.
    m_timer.stop();
    m_idleTimer.stop();
}

// Starts the next batch when no search entry is left, and otherwise arms the timer to look again
// later. The loop repeats only when a whole batch failed to start: with six tasks whose devices
// are gone, the first pass removes four, the second removes two, and the empty queue ends it. If
// just one of the four starts, the others wait for the next batch.
void alarmDownloadRec::onTimeOut()
{
    for (;;) {
        if (m_taskIds.empty())
            return;
        if (!m_wrapMap.empty()) {
            if (!m_timer.isActive())
                m_timer.start(kBatchPauseMs);
            return;
        }
        // The oldest tasks first (ids grow with each task).
        std::map<int, AlarmRecTask *> byId;
        // m_taskIds is ordered by pointer address, so it is turned round to run by id. The copy
        // also lets removeTask erase from m_taskIds during the loop below.
        for (const auto &t : m_taskIds)
            byId[t.second] = t.first;
        int started = 0;
        for (const auto &t : byId) {
            if (started++ == kBatch)
                break;
            if (!startSearch(t.second))
                removeTask(t.second);
        }
        if (!m_wrapMap.empty())
            return;
    }
}

QByteArray alarmDownloadRec::searchRequest(const AlarmRecTask &task, int channelNumber, bool httpApi, bool newDetail)
{
    QJsonObject o;
    // The detour through quint32 keeps the number from being written as negative: -1 becomes
    // 4294967295.
    o.insert(QStringLiteral("channel"), qint64(quint32(channelNumber)));
    o.insert(QStringLiteral("record type"), kAllRecordTypes);
    o.insert(QStringLiteral("record type ex"), QJsonArray{kAllRecordTypes});
    o.insert(QStringLiteral("stream type"), QStringLiteral("main stream"));
    o.insert(QStringLiteral("begin time"), formatDateTime(task.beginTime, kTimeFormat));
    o.insert(QStringLiteral("end time"), formatDateTime(task.endTime, kTimeFormat));
    if (httpApi) {
        o.insert(QStringLiteral("fusion type"), 1);
        o.insert(QStringLiteral("record type arr"), QJsonArray{QStringLiteral("all")});
    }
    if (newDetail)
        o.insert(QStringLiteral("detail info"), true);
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray alarmDownloadRec::downloadRequest(const AlarmRecTask &task, int channelNumber, qint64 session, int maxSizeMb)
{
    QJsonObject o;
    o.insert(QStringLiteral("max single file size"), maxSizeMb);
    o.insert(QStringLiteral("file name"), task.filePath);
    o.insert(QStringLiteral("end time"), formatDateTime(task.endTime, kTimeFormat));
    o.insert(QStringLiteral("begin time"), formatDateTime(task.beginTime, kTimeFormat));
    o.insert(QStringLiteral("streamtype"), 0);
    o.insert(QStringLiteral("type"), -1);
    o.insert(QStringLiteral("New type"), QJsonArray{-1});
    o.insert(QStringLiteral("channel"), channelNumber);
    o.insert(QStringLiteral("index"), task.index);
    o.insert(QStringLiteral("sessionid"), session);
    o.insert(QStringLiteral("union flag"), task.unionFlag);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Returns false without touching the maps when the search cannot start; the caller then removes
// the task. Only a non-null handle enters m_wrapMap, which is what holds back the next batch.
bool alarmDownloadRec::startSearch(AlarmRecTask *task)
{
    ydChannelData *c = task->channel;
    if (!c || !dlHook(m_hooks.hasDeviceObject, c))
        return false;
    const QByteArray json =
        searchRequest(*task, c->channelIndex(), dlHook(m_hooks.httpApi, c), dlHook(m_hooks.newRecordDetail, c));
    qInfo().noquote() << "search start alarmDownloadRec:" << QString::fromUtf8(json).trimmed();
    void *handle = dlHook(m_hooks.searchRecordByDay, c, json, this, tokenOf(task));
    if (!handle)
        return false;
    m_wrapMap[task] = handle;
    task->lastActivityMs = nowMs();
    if (!m_idleTimer.isActive())
        m_idleTimer.start();
    return true;
}

// Runs after the search has delivered its last row. The search handle goes into the request as the
// session number and stays in m_wrapMap, so the search is stopped only when removeTask ends the
// task. On false the caller removes the task.
bool alarmDownloadRec::startDownload(AlarmRecTask *task, void *session)
{
    ydChannelData *c = task->channel;
    if (!c || !dlHook(m_hooks.loggedIn, c) || !dlHook(m_hooks.hasDeviceObject, c))
        return false;
    task->filePath = dlHook(m_hooks.recordFilePath, task->beginTime, c);
    // Has to be read before the download is requested, because afterwards the file may exist
    // through the download itself. A file that was already there is never deleted by dropPartFile.
    task->ownsFile = !task->filePath.isEmpty() && !QFileInfo::exists(task->filePath);
    const QByteArray json = downloadRequest(*task, c->channelIndex(), qint64(quintptr(session)),
                                            dlHook(m_hooks.maxRecordFileSizeMb));
    void *handle = dlHook(m_hooks.downloadByTime, c, json, this, tokenOf(task));
    qInfo().noquote() << "download by time id:" << handle << "params:" << QString::fromUtf8(json);
    if (!handle)
        return false;
    m_downloadSessions[task] = handle;
    task->downloadStart = yd::Clock::instance().now();
    task->lastActivityMs = nowMs();
    return true;
}

void alarmDownloadRec::customEvent(QEvent *event)
{
    const int type = int(event->type());
    if (type != kSearchEvent && type != kDownloadEvent)
        return;
    auto *e = static_cast<QDevDataEvent *>(event);
    // Done before the task lookup, so that rows for a removed task release their copy too.
    if (type == kSearchEvent)
        releaseRowCopy(e->payload());
    // The event names its task by id: a task removed meanwhile is not found.
    const int id = int(quintptr(e->user));
    AlarmRecTask *task = nullptr;
    for (const auto &t : m_taskIds)
        if (t.second == id)
            task = t.first;
    if (!task)
        return;
    if (type == kSearchEvent) {
        // Search events that arrive once the download runs are ignored, so a second end marker
        // cannot start a second download.
        if (m_wrapMap.count(task) && !m_downloadSessions.count(task))
            onSearchResult(task, e->payload());
    } else if (m_downloadSessions.count(task)) {
        onDownloadReport(task, e->payload());
    }
}

void alarmDownloadRec::releaseRowCopy(const QByteArray &json)
{
    // Every row of a day search, also one of a task gone, holds a copy
    // until its receiver lets it go.
    const QJsonObject row = yd::json::parse(json).object();
    const quint64 number = row.value(QLatin1String("rsp")).toVariant().toULongLong();
    if (number != 0)
        dlHook(m_hooks.releaseRecordCopy, number);
}

// Takes one result row per call and remembers the first recording that overlaps the period. The
// download waits for the empty object that closes the results; without an overlap the task ends
// there.
void alarmDownloadRec::onSearchResult(AlarmRecTask *task, const QByteArray &json)
{
    task->lastActivityMs = nowMs();
    const QJsonObject item = yd::json::parse(json).object();
    if (item.isEmpty()) {
        // The end of the results.
        if (!task->hasVideo || !startDownload(task, m_wrapMap[task]))
            removeTask(task);
        return;
    }
    task->firstResult = false;
    const QString time = item.value(QLatin1String("time")).toString();
    // The text holds two 19-character times with three characters between them: begin at 0 to 18,
    // end at 22 to 40, so 41 characters are the least that can be read.
    if (time.size() < 41)
        return;
    const QDateTime begin = parseDateTime(time.left(19), kTimeFormat);
    const QDateTime end = parseDateTime(time.mid(22, 19), kTimeFormat);
    if (!begin.isValid() || !end.isValid())
        return;
    // Both comparisons are strict, so touching counts as overlap: a period ending at 10:00:30
    // matches a recording that begins at 10:00:30.
    const bool overlaps = !(task->endTime < begin) && !(end < task->beginTime);
    if (!overlaps || task->hasVideo)
        return;
    // Index and union flag of the same result: the first that overlaps.
    task->hasVideo = true;
    task->index = item.value(QLatin1String("index")).toInt();
    task->unionFlag = item.value(QLatin1String("union flag")).toInt();
}

// Any report counts as a sign of life, but only a listed status ends the task. For example,
// reports of 40 and then 100 followed by "file net end" give a success, while 40 followed by
// "download close" gives a failure.
void alarmDownloadRec::onDownloadReport(AlarmRecTask *task, const QByteArray &json)
{
    task->lastActivityMs = nowMs();
    const QJsonObject o = yd::json::parse(json).object();
    const QString status = o.value(QLatin1String("status")).toString();
    static const QStringList failures = {
        QStringLiteral("hdd format"),   QStringLiteral("device playback"), QStringLiteral("not enough bandwidth"),
        QStringLiteral("no authority"), QStringLiteral("modify hdd"),       QStringLiteral("no file"),
        QStringLiteral("unknown error")};
    static const QStringList ends = {QStringLiteral("download close"), QStringLiteral("file net end"),
                                     QStringLiteral("download ok")};
    // A position past 100 is how a broken transfer reports itself, never
    // progress: only figures up to 100 count towards a whole file.
    const QJsonValue percent = o.value(QLatin1String("percent"));
    if (percent.isDouble() && percent.toInt() <= 100)
        task->percent = qMax(task->percent, percent.toInt());
    if (failures.contains(status))
        endDownload(task, false);
    else if (ends.contains(status))
        // A link that drops midway also ends as a closed transfer: only the
        // device's own "download ok" or the whole 100 % make a file worth
        // indexing.
        endDownload(task, status == QLatin1String("download ok") || task->percent >= 100);
}

// Finishes a download in a fixed order: stop it, drop or index the file, tell the row and the
// listeners, then delete the task. The session entry must be erased before removeTask, which would
// otherwise treat the download as aborted and delete the finished file.
void alarmDownloadRec::endDownload(AlarmRecTask *task, bool success)
{
    const QString path = task->filePath;
    if (auto it = m_downloadSessions.find(task); it != m_downloadSessions.end()) {
        if (task->channel && dlHook(m_hooks.hasDeviceObject, task->channel.data()))
            dlHook(m_hooks.stopDownload, task->channel.data(), it->second);
        m_downloadSessions.erase(it);
    }
    // Only a finished file is indexed: a failed download leaves no row, no
    // day mark and no part file that nothing would ever list or clean.
    if (!success)
        dropPartFile(task);
    // Without a fileSeconds hook the length must be -1 for unknown; dlHook would give 0 here,
    // which reads as a real length.
    if (success && task->channel)
        dlHook(m_hooks.recordDownloaded, task->channel.data(), path, task->beginTime,
               m_hooks.fileSeconds ? m_hooks.fileSeconds(task->channel.data(), path) : qint64(-1), task->kind);
    if (task->row)
        task->row->setRecordResult(path, success);
    emit downloadFileSig(path, success);
    removeTask(task);
}

// Deletes the task, so no caller may use the pointer afterwards. Leaving m_taskIds first means
// customEvent no longer finds it.
void alarmDownloadRec::removeTask(AlarmRecTask *task)
{
    m_taskIds.erase(task);
    ydChannelData *c = task->channel;
    if (auto it = m_downloadSessions.find(task); it != m_downloadSessions.end()) {
        // Removed while downloading (channel deleted, device logged out,
        // program end): the download stops and its file is not indexed.
        if (c && dlHook(m_hooks.hasDeviceObject, c))
            dlHook(m_hooks.stopDownload, c, it->second);
        m_downloadSessions.erase(it);
        dropPartFile(task);
    }
    if (auto it = m_wrapMap.find(task); it != m_wrapMap.end()) {
        if (c && dlHook(m_hooks.hasDeviceObject, c))
            dlHook(m_hooks.stopRecordSearch, c, it->second);
        m_wrapMap.erase(it);
    }
    delete task;
    qInfo() << "removeWrap info:" << "m_WrapMap.count():" << m_wrapMap.size();
    // The last entry of a batch has gone, so there is nothing left to watch for silence, and
    // waiting tasks get their turn after the pause.
    if (m_wrapMap.empty()) {
        m_idleTimer.stop();
        if (!m_timer.isActive() && !m_taskIds.empty())
            m_timer.start(kBatchPauseMs);
    }
}

void alarmDownloadRec::dropPartFile(AlarmRecTask *task)
{
    // The download has stopped (its writer is closed once the stop returned).
    if (!task->ownsFile || task->filePath.isEmpty() || !QFileInfo::exists(task->filePath))
        return;
    if (!QFile::remove(task->filePath))
        qWarning() << "alarmDownloadRec: cannot remove the unfinished download" << task->filePath;
    task->ownsFile = false;
}

// Runs every 5 s while searches are open, so a task silent for 120 s ends within about 125 s.
// Downloading tasks are covered too, as they keep their m_wrapMap entry.
void alarmDownloadRec::checkIdleTasks()
{
    const qint64 now = nowMs();
    QList<AlarmRecTask *> quiet;
    for (const auto &t : m_wrapMap)
        if (now - t.first->lastActivityMs >= kTaskIdleMs)
            quiet.append(t.first);
    for (AlarmRecTask *t : quiet) {
        // Ending one task calls hooks and emits a signal, whose receivers may remove others on
        // this list. The check compares only the pointer and does not read a task that may be
        // deleted.
        if (!queued(t))
            continue;
        if (m_downloadSessions.count(t))
            endDownload(t, false);
        else
            removeTask(t);
    }
}
