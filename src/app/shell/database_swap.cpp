/*
 * Checks a restored database file and then puts it in the place of the main one by renaming. At a
 * restart the main window releases its databases first, then calls the check, then the swap. It
 * does not pass the check's result on: a file that fails is moved out of the way under another
 * name, so the swap finds nothing to do. The two functions share no state but the files in the
 * folder.
 */
#include "database_swap.h"

#include "sqlcipherdriver.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace yd::shell {

SwapResult swapRestoredDatabase(const QString &folder, const FileRename &renameFn, const FileRemove &removeFn)
{
    // An empty function object selects the real QFile operation.
    const FileRename rename = renameFn ? renameFn : [](const QString &a, const QString &b) { return QFile::rename(a, b); };
    const FileRemove remove = removeFn ? removeFn : [](const QString &p) { return QFile::remove(p); };
    const QDir dir(folder);
    const QString base = dir.filePath(QStringLiteral("base.db"));
    const QString oldBase = dir.filePath(QStringLiteral("oldbase.db"));
    const QString newBase = dir.filePath(QStringLiteral("newbase.db"));
    qDebug() << "path :" << folder;
    if (!QFileInfo::exists(newBase))
        return SwapResult::NothingToSwap;
    // QFile::rename does not overwrite an existing file, so an earlier oldbase.db must go before
    // base.db can take its name.
    if (QFileInfo::exists(oldBase) && !remove(oldBase)) {
        qWarning() << "database swap: cannot remove" << oldBase << "- the restored database stays aside";
        return SwapResult::Refused;
    }
    // Remembered because a folder without base.db has nothing to move aside, and nothing to put
    // back if the next rename fails.
    const bool hadBase = QFileInfo::exists(base);
    if (hadBase && !rename(base, oldBase)) {
        qWarning() << "database swap: cannot move" << base << "aside";
        return SwapResult::Refused;
    }
    if (!rename(newBase, base)) {
        qWarning() << "database swap: cannot move" << newBase << "into place";
        if (hadBase && !rename(oldBase, base))
            qCritical() << "database swap: cannot put" << oldBase << "back as" << base;
        return SwapResult::Refused;
    }
    return SwapResult::Swapped;
}

bool checkRestoredDatabase(const QString &folder, const QByteArray &key)
{
    const QDir dir(folder);
    const QString newBase = dir.filePath(QStringLiteral("newbase.db"));
    if (!QFileInfo::exists(newBase))
        return false;
    QString why;
    if (SqlCipherDriver::checkEncryptedFile(newBase, key, &why))
        return true;
    const QString rejected = dir.filePath(QStringLiteral("newbase.rejected.db"));
    QFile::remove(rejected);
    // When the file cannot be set aside it is deleted, since a newbase.db left here would be
    // picked up by the swap that follows.
    if (!QFile::rename(newBase, rejected))
        QFile::remove(newBase);
    qWarning() << "database swap: the restored database was refused (" << why << "); base.db stays, the file is"
               << rejected;
    return false;
}

} // namespace yd::shell
