#pragma once
// The poller of the merge channel: every poll it hands at most one message
// (the oldest pending result, else a heartbeat) to the starter through the
// reply block, and takes at most one request from the request block.

#include "merge_messages.h"
#include "shared_block.h"
#include "ydnewfile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QHash>
#include <QTimer>

namespace recjoin {

class mergeFileThread;

struct MergeChannelOptions {
    QString replyKey = QStringLiteral("ZEZ_MergeRecordFiles_ZEZ");
    QString requestKey = QStringLiteral("ZEZ_MergeRecordFiles_Progress");
    int pollIntervalMs = 5000;
    // Jobs that copy at the same time; further jobs wait their turn.
    int maxRunningJobs = 4;
    ydNewFile::ChunkObserver chunkObserver;
};

class mergeProgress : public QObject {
    Q_OBJECT
public:
    explicit mergeProgress(const MergeChannelOptions &options = {}, QObject *parent = nullptr);
    ~mergeProgress() override;

    void start() { m_timer.start(); }
    // One poll, as the timer runs it.
    void pollOnce();
    void parseRequest(const QByteArray &text);

    int runningJobs() const { return m_running.size(); }
    int waitingJobs() const { return m_waiting.size(); }
    int pendingReplies() const { return m_pending.size(); }
    // Jobs started or waiting, and replies not yet handed over.
    bool idle() const { return m_running.isEmpty() && m_waiting.isEmpty() && m_pending.isEmpty(); }

private slots:
    void timeOutSlot();
    void mergeFinished();

private:
    void refuse(const MergeJobSpec &job, const QString &why);
    void startWaitingJobs();
    QStringList pathKeysOf(const MergeJobSpec &job) const;

    MergeChannelOptions m_options;
    QTimer m_timer;
    SharedBlock m_reply;
    SharedBlock m_request;
    QList<mergeFileThread *> m_running;
    QList<mergeFileThread *> m_waiting;
    QList<QByteArray> m_pending;
    // Paths (sources and destinations) named by running or waiting jobs.
    QHash<mergeFileThread *, QStringList> m_busyPaths;
};

} // namespace recjoin
