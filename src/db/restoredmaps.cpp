/*
 * Rewrites the picture paths of a restored base database so that they lead into this
 * installation's map folder. repointedPath decides for a single path from its text alone, without
 * touching the disk. repointPictures first collects the needed moves in memory and then applies
 * them in one transaction, so a failed update leaves the table as it was.
 */
#include "restoredmaps.h"

#include "sqlcipherdriver.h"

#include <QDir>
#include <QList>
#include <QPair>

#include <sqlcipher/sqlite3.h>

namespace restoredmaps {

QString repointedPath(const QString &stored, const QString &mapFolder, const QSet<QString> &pictures)
{
    // For example 'C:\app\E-Map\hall.png' is read as 'C:/app/E-Map/hall.png', its folder name is
    // 'E-Map', and the result is 'hall.png' inside mapFolder. The folder's case is ignored, the
    // file name's is not.
    QString path = stored;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return {};
    const QString name = path.mid(slash + 1);
    const QString folder = path.left(slash);
    const QString folderName = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
    if (folderName.compare(QLatin1String("E-Map"), Qt::CaseInsensitive) != 0 || !pictures.contains(name))
        return {};
    const QString target = QDir(mapFolder).filePath(name);
    // A path that already fits counts as no change.
    return target == stored ? QString() : target;
}

bool repointPictures(const QString &baseDb, const QByteArray &key, const QString &mapFolder,
                     const QSet<QString> &pictures, int *changed, QString *error)
{
    if (changed)
        *changed = 0;
    sqlite3 *db = SqlCipherDriver::openEncryptedFile(baseDb, key, error);
    if (!db)
        return false;
    auto fail = [&](const char *what) {
        if (error)
            *error = QLatin1String(what) + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db));
        // The message is taken before this, since the ROLLBACK would replace it; outside a
        // transaction the ROLLBACK fails and that is ignored.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return false;
    };
    QList<QPair<qint64, QString>> moves;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT ID, Path FROM TEmap", -1, &st, nullptr) != SQLITE_OK) {
        // A base database of a version without maps has nothing to point.
        if (QByteArray(sqlite3_errmsg(db)).startsWith("no such table")) {
            sqlite3_close(db);
            return true;
        }
        return fail("reading the maps");
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
        const QString stored = text ? QString::fromUtf8(text) : QString();
        const QString target = repointedPath(stored, mapFolder, pictures);
        if (!target.isEmpty())
            moves << qMakePair(qint64(sqlite3_column_int64(st, 0)), target);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return fail("reading the maps");
    if (moves.isEmpty()) {
        sqlite3_close(db);
        return true;
    }
    // Takes the write lock at once, so a busy database fails before any row is updated.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("updating the maps");
    if (sqlite3_prepare_v2(db, "UPDATE TEmap SET Path = ?1 WHERE ID = ?2", -1, &st, nullptr) != SQLITE_OK)
        return fail("updating the maps");
    for (const auto &m : qAsConst(moves)) {
        const QByteArray path = m.second.toUtf8();
        sqlite3_reset(st);
        // SQLite copies the text, because path is gone at the end of this turn.
        sqlite3_bind_text(st, 1, path.constData(), path.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, m.first);
        if (sqlite3_step(st) != SQLITE_DONE) {
            sqlite3_finalize(st);
            return fail("updating the maps");
        }
    }
    sqlite3_finalize(st);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail("updating the maps");
    sqlite3_close(db);
    // Written only after the commit; on a failure it stays 0.
    if (changed)
        *changed = moves.size();
    return true;
}

} // namespace restoredmaps
