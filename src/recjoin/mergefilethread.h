#pragma once
// One merge job on its own thread: checks the sources, writes the container
// and, only once it is complete, removes the sources.

#include "ydnewfile.h"

#include <QStringList>
#include <QThread>
#include <atomic>

namespace recjoin {

class mergeFileThread : public QThread {
    Q_OBJECT
public:
    explicit mergeFileThread(QObject *parent = nullptr);

    void setJob(bool encry, const QStringList &srcFiles, const QString &dstFile);
    void setChunkObserver(ydNewFile::ChunkObserver observer) { m_observer = std::move(observer); }
    // Asks a running job to stop at its next chunk; it then ends with result
    // 2 and removes what it had written.
    void requestCancel() { m_cancel.store(true); }

    bool encry() const { return m_encry; }
    const QStringList &srcFiles() const { return m_srcFiles; }
    const QString &dstFile() const { return m_dstFile; }
    // 0 until the job ends, then 1, 2 or 3. Read it after `finished`.
    int result() const { return m_result.load(); }
    QString error() const { return m_error; }

protected:
    void run() override;

private:
    bool m_encry = false;
    QStringList m_srcFiles;
    QString m_dstFile;
    std::atomic<int> m_result{0};
    std::atomic<bool> m_cancel{false};
    ydNewFile::ChunkObserver m_observer;
    QString m_error;
};

} // namespace recjoin
