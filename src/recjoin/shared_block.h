#pragma once
// One named shared-memory block of the merge channel. It holds at most one
// message: UTF-8 text followed by a zero byte. Every access is made under the
// block's system-wide lock.

#include <QByteArray>
#include <QSharedMemory>
#include <QString>

namespace recjoin {

class SharedBlock {
public:
    explicit SharedBlock(const QString &key);
    ~SharedBlock();

    // Attaches to the block, or creates it (4096 bytes, zero) when no process
    // has it yet. Cheap when already attached. False when neither worked, or
    // when the block or its lock belongs to another user or is open to group
    // or others (refused and logged); a caller must then not touch the block.
    bool ensureAttached();
    bool isAttached() const { return m_mem.isAttached(); }
    QString key() const { return m_mem.key(); }

    // The text of the block (bytes up to the first zero byte).
    QByteArray readText();
    // Writes `text` when the block is empty; false when it was not (or the
    // text does not fit with its zero byte).
    bool writeIfEmpty(const QByteArray &text);
    // Takes the text out of the block and empties it (all bytes zero).
    QByteArray take();

    void detach();

    // Empty when the attached segment and its semaphore belong to this user
    // with no group or other access; else why not.
    QString checkOwnership() const;

private:
    // As checkOwnership; with `segmentMustExist` false, objects that do not
    // exist yet pass (checked before attaching, when nothing may exist).
    QString checkObjects(bool segmentMustExist) const;

    QSharedMemory m_mem;
};

} // namespace recjoin
