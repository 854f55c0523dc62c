#include "mergeprogress.h"

#include "mergefilethread.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace recjoin {

namespace {

// One spelling per file, so that two jobs naming the same file differently
// are still seen to collide.
QString pathKey(const QString &path)
{
    const QFileInfo info(path);
    QString key = info.canonicalFilePath();
    if (key.isEmpty()) {
        const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
        key = QDir::cleanPath((dir.isEmpty() ? info.absolutePath() : dir) + QLatin1Char('/') + info.fileName());
    }
#ifdef Q_OS_WIN
    key = key.toLower();
#endif
    return key;
}

} // namespace

mergeProgress::mergeProgress(const MergeChannelOptions &options, QObject *parent)
    : QObject(parent), m_options(options), m_timer(this), m_reply(options.replyKey), m_request(options.requestKey)
{
    if (m_options.maxRunningJobs < 1)
        m_options.maxRunningJobs = 1;
    m_reply.ensureAttached();
    m_request.ensureAttached();
    m_timer.setInterval(m_options.pollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &mergeProgress::timeOutSlot);
}

mergeProgress::~mergeProgress()
{
    m_timer.stop();
    // A job stopped here removes its partial container; its sources stay.
    for (mergeFileThread *job : qAsConst(m_running))
        job->requestCancel();
    for (mergeFileThread *job : qAsConst(m_running)) {
        job->wait();
        delete job;
    }
    qDeleteAll(m_waiting);
    m_reply.detach();
    m_request.detach();
}

void mergeProgress::timeOutSlot()
{
    pollOnce();
}

void mergeProgress::pollOnce()
{
    // A block that could not be had at start is tried again; one that still
    // cannot be had is left alone.
    if (m_reply.ensureAttached()) {
        const QByteArray message = m_pending.isEmpty() ? heartbeatMessage() : m_pending.first();
        if (m_reply.writeIfEmpty(message) && !m_pending.isEmpty())
            m_pending.removeFirst();
    }
    if (m_request.ensureAttached()) {
        const QByteArray text = m_request.take();
        if (!text.isEmpty())
            parseRequest(text);
    }
}

void mergeProgress::refuse(const MergeJobSpec &job, const QString &why)
{
    qWarning() << "merge into" << job.dstFile << "refused:" << why;
    const QByteArray reply = fittingResultMessage(job, kResultFailed);
    if (!reply.isEmpty())
        m_pending.append(reply);
}

QStringList mergeProgress::pathKeysOf(const MergeJobSpec &job) const
{
    QStringList keys;
    for (const QString &src : job.srcFiles)
        if (!src.isEmpty())
            keys.append(pathKey(src));
    keys.append(pathKey(job.dstFile));
    keys.append(pathKey(ydNewFile::partPath(job.dstFile)));
    return keys;
}

void mergeProgress::parseRequest(const QByteArray &text)
{
    QVector<MergeJobSpec> jobs;
    if (!parseMergeRequest(text, jobs)) {
        qWarning() << "merge request dropped:" << text.left(200);
        return;
    }
    for (const MergeJobSpec &spec : qAsConst(jobs)) {
        // Its result must be told whole: a reply cut at the block size would
        // be invalid JSON.
        if (resultMessage(spec, kResultFailed).size() > kMaxMessage) {
            refuse(spec, QStringLiteral("its result reply would not fit the reply block"));
            continue;
        }
        // Two jobs on one file would overwrite or remove each other's work.
        const QStringList keys = pathKeysOf(spec);
        bool busy = false;
        for (auto it = m_busyPaths.cbegin(); it != m_busyPaths.cend() && !busy; ++it)
            for (const QString &k : keys)
                if (it.value().contains(k)) {
                    busy = true;
                    break;
                }
        if (busy) {
            refuse(spec, QStringLiteral("another job is using one of its files"));
            continue;
        }
        auto *job = new mergeFileThread();
        job->setJob(spec.encry, spec.srcFiles, spec.dstFile);
        job->setChunkObserver(m_options.chunkObserver);
        connect(job, &QThread::finished, this, &mergeProgress::mergeFinished);
        m_busyPaths.insert(job, keys);
        m_waiting.append(job);
    }
    startWaitingJobs();
}

void mergeProgress::startWaitingJobs()
{
    while (!m_waiting.isEmpty() && m_running.size() < m_options.maxRunningJobs) {
        mergeFileThread *job = m_waiting.takeFirst();
        m_running.append(job);
        job->start(QThread::InheritPriority);
    }
}

void mergeProgress::mergeFinished()
{
    auto *job = qobject_cast<mergeFileThread *>(sender());
    if (!job || !m_running.contains(job))
        return;
    job->wait(); // finished is emitted just before the thread really ends
    MergeJobSpec spec{job->srcFiles(), job->dstFile(), job->encry()};
    m_pending.append(resultMessage(spec, job->result()));
    m_running.removeOne(job);
    m_busyPaths.remove(job);
    job->deleteLater();
    startWaitingJobs();
}

} // namespace recjoin
