#include "upgradefile.h"

#include <QDebug>
#include <QFileInfo>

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

bool loadUpgradeFile(const QString &path)
{
    current().reset();
    current() = UpgradeFile::open(path);
    return current() != nullptr;
}

void unmap_upgrade_file() { current().reset(); }

void release_upgrade_file() { unmap_upgrade_file(); }

std::shared_ptr<const UpgradeFile> currentUpgradeFile() { return current(); }
