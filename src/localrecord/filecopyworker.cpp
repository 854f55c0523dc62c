/*
 * Does the page's disk work, one queued job per wake-up of runPosted, and answers each removal,
 * copy or search with a single completion signal. Failures are counted or listed rather than
 * ending the job, so one bad file does not stop the rest.
 */
#include "filecopyworker.h"

#include "filemanagementwork.h"
#include "localfilenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Deletion reaches only regular files inside the picture or video folders:
// a link, a folder or a path that leads outside (".." or a linked folder) is
// refused, whatever the list says.
bool removable(const QString &path, const QStringList &canonicalRoots)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    // The added slash keeps siblings out: root "/u/pics" accepts "/u/pics/a.jpg" but not
    // "/u/pics2/a.jpg".
    for (const QString &root : canonicalRoots)
        if (canonical.startsWith(root + QLatin1Char('/')))
            return true;
    return false;
}

// True when the path is gone afterwards.
bool removeOne(const QString &path, const QStringList &roots)
{
    // exists() follows links and is false for a dangling one; the second test keeps such a link
    // from counting as gone.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
        return true;
    return removable(path, roots) && QFile::remove(path);
}

} // namespace

FileCopyWorker::FileCopyWorker(QObject *parent)
    : QObject(parent)
{
}

void FileCopyWorker::doRemove(const QStringList &files, bool withCover, const QStringList &allowedRoots)
{
    QStringList roots;
    for (const QString &r : allowedRoots) {
        const QString c = QFileInfo(r).canonicalFilePath();
        // A missing folder has an empty canonical path, and an empty root would match every
        // absolute path once the slash is added.
        if (!c.isEmpty() && c != QLatin1String("/"))
            roots << c;
    }
    QStringList removed, failed;
    for (const QString &file : files) {
        bool ok = removeOne(file, roots);
        if (ok && withCover) {
            // The file is reported as removed only when its cover is gone too. A repeated request
            // still works, as a missing file passes.
            const QString cover = coverPicturePath(file, false);
            ok = removeOne(cover, roots);
        }
        (ok ? removed : failed) << file;
    }
    emit removeWorkFinished(removed, failed);
}

void FileCopyWorker::runPosted()
{
    std::function<void()> job;
    if (m_jobs.take(job) && job)
        job();
}

void FileCopyWorker::doCopy(const QString &from, const QString &to)
{
    emit workFinished(QFile::copy(from, to) ? 0 : 1);
}

void FileCopyWorker::doCopFileToDir(const QStringList &from, const QString &to)
{
    const QString folder = to.left(to.lastIndexOf(QLatin1Char('/')));
    const QString name = QFileInfo(to).fileName();
    // The stem ends at the first dot and the extension starts after the last: "/v/a.b.mp4" gives
    // "/v/a_1.mp4". FileManagementWork::saveAs builds its result text by the same rule, so change
    // both together.
    const QString stem = name.left(name.indexOf(QLatin1Char('.')));
    const QString ext = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    int failures = 0;
    for (int i = 0; i < from.size(); ++i) {
        const QString target = QStringLiteral("%1/%2_%3.%4").arg(folder, stem, QString::number(i + 1), ext);
        if (!QFile::copy(from.at(i), target))
            ++failures;
    }
    emit workFinished(failures);
}

void FileCopyWorker::doSearchFile(const YdFileSearch &request, const QString &pictureRoot, const QString &videoRoot)
{
    const YdFileSearch copy = request;
    emit searchFinished(searchLocalFiles(copy, pictureRoot, videoRoot));
}
