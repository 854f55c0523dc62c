#include "shared_block.h"

#include "merge_messages.h"

#include <QDebug>
#include <cstring>

namespace recjoin {

namespace {

QByteArray textOf(const char *data, int size)
{
    const void *zero = std::memchr(data, 0, size_t(size));
    return QByteArray(data, zero ? int(static_cast<const char *>(zero) - data) : size);
}

} // namespace

SharedBlock::SharedBlock(const QString &key) : m_mem(key) {}

SharedBlock::~SharedBlock()
{
    detach();
}

bool SharedBlock::ensureAttached()
{
    if (m_mem.isAttached())
        return true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_mem.attach(QSharedMemory::ReadWrite) || m_mem.create(kBlockSize, QSharedMemory::ReadWrite)) {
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
