#include "upgradefile.h"

#include <QDebug>
#include <QFileInfo>

#include <cstring>

namespace {
std::shared_ptr<const UpgradeFile> &current()
{
    static std::shared_ptr<const UpgradeFile> file;
    return file;
}
} // namespace

UpgradeFile::~UpgradeFile()
{
    if (m_data)
        m_file.unmap(m_data);
}

std::shared_ptr<const UpgradeFile> UpgradeFile::open(const QString &path)
{
    std::shared_ptr<UpgradeFile> f(new UpgradeFile);
    const QFileInfo info(path);
    f->m_path = path;
    f->m_fileName = info.fileName();
    f->m_size = info.size();
    f->m_file.setFileName(path);
    if (!f->m_file.open(QIODevice::ReadOnly))
        return nullptr;
    // The size of the open file, not of the directory entry read before it:
    // a file replaced in between must not be mapped past its end.
    f->m_size = f->m_file.size();
    if (f->m_size < kHeadBytes)
        return nullptr;
    f->m_data = f->m_file.map(0, f->m_size);
    if (!f->m_data)
        return nullptr;
    for (qint64 i = 0; i < kHeadBytes; ++i)
        f->m_head.append(int(f->m_data[i]));
    qDebug() << "***path:" << path << "size:" << f->m_size << "ptr:" << static_cast<const void *>(f->m_data)
             << "head:" << f->m_head.size() << "bytes";
    return f;
}

UpgradeFileBody::UpgradeFileBody(std::shared_ptr<const UpgradeFile> file, QObject *parent)
    : QIODevice(parent), m_file(std::move(file))
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

UpgradeFileBody::~UpgradeFileBody() { close(); }

qint64 UpgradeFileBody::size() const { return m_file ? m_file->size() : 0; }

bool UpgradeFileBody::seek(qint64 pos)
{
    if (pos < 0 || pos > size())
        return false;
    QIODevice::seek(pos);
    m_at = pos;
    return true;
}

qint64 UpgradeFileBody::readData(char *data, qint64 maxSize)
{
    if (!m_file || !m_file->data())
        return -1;
    const qint64 n = qBound<qint64>(0, size() - m_at, maxSize);
    if (n > 0)
        std::memcpy(data, m_file->data() + m_at, size_t(n));
    m_at += n;
    return n;
}

bool loadUpgradeFile(const QString &path)
{
    current().reset();
    current() = UpgradeFile::open(path);
    return current() != nullptr;
}

void unmap_upgrade_file() { current().reset(); }

void release_upgrade_file() { unmap_upgrade_file(); }

std::shared_ptr<const UpgradeFile> currentUpgradeFile() { return current(); }
