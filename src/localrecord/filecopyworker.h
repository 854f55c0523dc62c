#pragma once
// The worker of the local file page: searches, deletions and copies run here,
// on the thread its owner (FileManagementWork) moves it to. Every job reports
// its failures with its completion, so the page never shows success for a
// job that did not complete.

#include "ydfilesearch.h"

#include <QObject>
#include <QStringList>

class FileCopyWorker : public QObject {
    Q_OBJECT
public:
    explicit FileCopyWorker(QObject *parent = nullptr);

public slots:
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
};
