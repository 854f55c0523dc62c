#pragma once
// Writes one merged container from a list of source files.
//
// The container is written under a temporary name beside the destination,
// flushed to the disk, read back and checked against what was read from the
// sources, and only then renamed to the destination. A failure at any step
// removes the temporary file and leaves the sources and any existing file at
// the destination untouched.

#include "comv_container.h"

#include <QByteArray>
#include <QFile>

#include <sys/types.h>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>

namespace recjoin {

class ydNewFile : public QObject {
    Q_OBJECT
public:
    explicit ydNewFile(QObject *parent = nullptr);
    ~ydNewFile() override;

    // Called after each chunk copied into the container, with the bytes of
    // source data copied so far by this container.
    using ChunkObserver = std::function<void(quint64 copied)>;
    void setChunkObserver(ChunkObserver observer) { m_observer = std::move(observer); }
    // A flag that, once set, makes the copy stop at the next chunk and fail.
    void setCancelFlag(const std::atomic<bool> *flag) { m_cancel = flag; }

    // True when the container is complete at `dst`, durable and checked.
    bool writeNewFileList(const QStringList &srcFiles, const QString &dst, bool encry);

    // Appends the whole of `src` (exactly `expectedSize` bytes) to the
    // container, setting `kindByContentOut` from its first bytes and
    // `hashOut` over the bytes copied. False when the source cannot be opened
    // or read, ends early or changes while it is copied, or a write falls short.
    bool appendSourceFile(const QString &src, quint64 expectedSize, uint8_t &kindByContentOut, quint64 &hashOut);

    // Why the last writeNewFileList failed (for the log).
    QString lastError() const { return m_error; }

    // Name under which the container is written until it is complete.
    static QString partPath(const QString &dst);
    // Permission bits every source has (the container gets no more).
    static mode_t sourcesMode(const QStringList &srcFiles);

    static constexpr qint64 kCopyChunk = 1024 * 1024;

    // The program is being ended: every copy stops at its next chunk and
    // fails, removing its partial container. Safe to call from a signal
    // handler.
    static void requestShutdown() { s_shutdown.store(true, std::memory_order_relaxed); }
    static bool shutdownRequested() { return s_shutdown.load(std::memory_order_relaxed); }

private:
    bool fail(const QString &why);
    bool checkSources(const QStringList &srcFiles, const QString &dst, QVector<quint64> &sizes);
    bool verifyContainer(const QString &path, const QVector<ComvEntry> &entries, const QVector<quint64> &hashes);
    bool cancelled() const
    {
        return shutdownRequested() || (m_cancel && m_cancel->load(std::memory_order_relaxed));
    }

    static std::atomic<bool> s_shutdown;
    static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

    QFile m_file;          // the container being written
    QByteArray m_header;   // header and entry list, written last
    QByteArray m_buffer;   // copy buffer
    quint64 m_copied = 0;
    ChunkObserver m_observer;
    const std::atomic<bool> *m_cancel = nullptr;
    QString m_error;
};

} // namespace recjoin
