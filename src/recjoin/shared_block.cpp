#include "shared_block.h"

#include "merge_messages.h"

#include <QDebug>
#include <QFile>
#include <cstring>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

namespace recjoin {

namespace {

QByteArray textOf(const char *data, int size)
{
    const void *zero = std::memchr(data, 0, size_t(size));
    return QByteArray(data, zero ? int(static_cast<const char *>(zero) - data) : size);
}

// Qt keeps System V segments and semaphores under keys made from files in
// the shared temporary folder, with predictable names: another local user
// can create them first. Only objects of our own user, with no group or
// other access, are ours.
bool ownedAndPrivate(const ipc_perm &perm, QString *why)
{
    const uid_t me = ::geteuid();
    if (perm.uid != me || perm.cuid != me) {
        *why = QStringLiteral("owned by user %1 (created by %2), not %3").arg(perm.uid).arg(perm.cuid).arg(me);
        return false;
    }
    if (perm.mode & 077) {
        *why = QStringLiteral("mode %1 gives group or other access").arg(perm.mode & 0777, 3, 8, QLatin1Char('0'));
        return false;
    }
    return true;
}

key_t ipcKey(const QString &keyFile)
{
    return ::ftok(QFile::encodeName(keyFile).constData(), 'Q');
}

} // namespace

QString SharedBlock::checkOwnership() const
{
    return checkObjects(true);
}

QString SharedBlock::checkObjects(bool segmentMustExist) const
{
    // The segment, by the key file QSharedMemory uses for it.
    const QString segmentFile = m_mem.nativeKey();
    const key_t segmentKey = ipcKey(segmentFile);
    const int shmId = segmentKey == -1 ? -1 : ::shmget(segmentKey, 0, 0);
    shmid_ds shm{};
    QString why;
    if (shmId == -1) {
        if (segmentMustExist)
            return QStringLiteral("cannot inspect the segment of %1").arg(segmentFile);
    } else if (::shmctl(shmId, IPC_STAT, &shm) != 0) {
        return QStringLiteral("cannot inspect the segment of %1").arg(segmentFile);
    } else if (!ownedAndPrivate(shm.shm_perm, &why)) {
        return QStringLiteral("segment: ") + why;
    }
    // Its lock: a semaphore whose key file has the same name with the
    // semaphore prefix.
    QString semaphoreFile = segmentFile;
    semaphoreFile.replace(QStringLiteral("qipc_sharedmemory_"), QStringLiteral("qipc_systemsem_"));
    const key_t semaphoreKey = ipcKey(semaphoreFile);
    const int semId = semaphoreKey == -1 ? -1 : ::semget(semaphoreKey, 0, 0);
    if (semId != -1) {
        semid_ds sem{};
        if (::semctl(semId, 0, IPC_STAT, &sem) != 0)
            return QStringLiteral("cannot inspect the semaphore of %1").arg(semaphoreFile);
        if (!ownedAndPrivate(sem.sem_perm, &why))
            return QStringLiteral("semaphore: ") + why;
    }
    return {};
}

SharedBlock::SharedBlock(const QString &key) : m_mem(key) {}

SharedBlock::~SharedBlock()
{
    detach();
}

bool SharedBlock::ensureAttached()
{
    if (m_mem.isAttached())
        return true;
    // Attaching and creating both take the block's lock first: a lock that
    // someone else made and holds would keep us waiting for good, so what
    // already exists under the key is checked before Qt touches it.
    const QString planted = checkObjects(false);
    if (!planted.isEmpty()) {
        qWarning() << "shared block" << m_mem.key() << "refused:" << planted;
        return false;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_mem.attach(QSharedMemory::ReadWrite) || m_mem.create(kBlockSize, QSharedMemory::ReadWrite)) {
            const QString foreign = checkOwnership();
            if (!foreign.isEmpty()) {
                qWarning() << "shared block" << m_mem.key() << "refused:" << foreign;
                m_mem.detach();
                return false;
            }
            if (m_mem.size() >= kBlockSize)
                return true;
            qWarning() << "shared block" << m_mem.key() << "is only" << m_mem.size() << "bytes";
            m_mem.detach();
            return false;
        }
        // The other side created it between our attach and our create.
        if (m_mem.error() != QSharedMemory::AlreadyExists)
            break;
    }
    qWarning() << "cannot attach or create shared block" << m_mem.key() << m_mem.errorString();
    return false;
}

QByteArray SharedBlock::readText()
{
    if (!m_mem.isAttached() || !m_mem.lock())
        return {};
    const QByteArray t = textOf(static_cast<const char *>(m_mem.constData()), kBlockSize);
    m_mem.unlock();
    return t;
}

bool SharedBlock::writeIfEmpty(const QByteArray &text)
{
    if (text.size() > kMaxMessage || !m_mem.isAttached() || !m_mem.lock())
        return false;
    char *d = static_cast<char *>(m_mem.data());
    const bool empty = d[0] == 0;
    if (empty) {
        std::memset(d, 0, kBlockSize);
        std::memcpy(d, text.constData(), size_t(text.size()));
    }
    m_mem.unlock();
    return empty;
}

QByteArray SharedBlock::take()
{
    if (!m_mem.isAttached() || !m_mem.lock())
        return {};
    char *d = static_cast<char *>(m_mem.data());
    const QByteArray t = textOf(d, kBlockSize);
    if (!t.isEmpty())
        std::memset(d, 0, kBlockSize);
    m_mem.unlock();
    return t;
}

void SharedBlock::detach()
{
    if (m_mem.isAttached())
        m_mem.detach();
}

} // namespace recjoin
