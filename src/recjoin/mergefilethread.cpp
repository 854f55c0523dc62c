#include "mergefilethread.h"

#include "merge_messages.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace recjoin {

mergeFileThread::mergeFileThread(QObject *parent) : QThread(parent) {}

void mergeFileThread::setJob(bool encry, const QStringList &srcFiles, const QString &dstFile)
{
    m_encry = encry;
    m_srcFiles = srcFiles;
    m_dstFile = dstFile;
}

void mergeFileThread::run()
{
    for (const QString &src : qAsConst(m_srcFiles)) {
        if (src.isEmpty() || !QFileInfo::exists(src)) {
            m_error = QStringLiteral("source does not exist: %1").arg(src);
            m_result.store(kResultMissingSource);
            return;
        }
    }
    ydNewFile file;
    file.setCancelFlag(&m_cancel);
    file.setChunkObserver(m_observer);
    if (!file.writeNewFileList(m_srcFiles, m_dstFile, m_encry)) {
        // The container was written under another name and is gone; the
        // sources and anything already at the destination are untouched.
        m_error = file.lastError();
        qWarning() << "merge into" << m_dstFile << "failed:" << m_error;
        m_result.store(kResultFailed);
        return;
    }
    m_result.store(kResultMerged);
    // The container is complete, on the disk and checked: the sources can go.
    for (const QString &src : qAsConst(m_srcFiles)) {
        if (!QFile::remove(src) && QFileInfo::exists(src))
            qWarning() << "merged source could not be removed:" << src;
    }
}

} // namespace recjoin
