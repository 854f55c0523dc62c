#pragma once
// The worker of the local file page: searches, deletions and copies run here,
// on the thread its owner (FileManagementWork) moves it to. Every job reports
// its failures with its completion, so the page never shows success for a
// job that did not complete.

#include "thread_handover.h"
#include "ydfilesearch.h"

#include <QObject>
#include <QStringList>

#include <functional>

class FileCopyWorker : public QObject {
    Q_OBJECT
public:
    explicit FileCopyWorker(QObject *parent = nullptr);

    // Any thread: queues a job for the worker's thread; `ask` wakes it (it
    // runs under the list's lock, so wake-ups keep the jobs' order). What
    // the job carries reaches the worker through that lock, which the
    // thread sanitizer sees, not through Qt's copy of a signal's arguments.
    void postJob(std::function<void()> job, const std::function<void()> &ask) { m_jobs.post(std::move(job), ask); }

public slots:
    // On the worker's thread: runs the oldest queued job.
    void runPosted();

    // Removes each listed file (with its ".png" companion when withCover),
    // only when it is a regular file, not a link, whose canonical path lies
    // inside one of the canonical allowed roots. A file that is already gone
    // counts as removed.
    void doRemove(const QStringList &files, bool withCover, const QStringList &allowedRoots);
    // Copies one file; an existing target is never overwritten.
    void doCopy(const QString &from, const QString &to);
    // Copies the i-th source (from 1) to "<folder>/<stem>_<i>.<extension>" of `to`.
    void doCopFileToDir(const QStringList &from, const QString &to);
    void doSearchFile(const YdFileSearch &request, const QString &pictureRoot, const QString &videoRoot);

signals:
    void workFinished(int failures);
    void removeWorkFinished(const QStringList &removed, const QStringList &failed);
    void searchFinished(const QStringList &files);
    void searchMonthFinished();

private:
    zez::JobMailbox<std::function<void()>> m_jobs;
};
