#pragma once
// Swapping in a main database that was restored while the program ran
// ("newbase.db" beside "base.db"), at the program's restart. The previous
// main database is kept as "oldbase.db".

#include <QString>

#include <functional>

namespace yd::shell {

enum class SwapResult {
    NothingToSwap,   // no newbase.db
    Swapped,         // base.db is the restored file, oldbase.db the previous one
    Refused,         // a step failed; base.db is the file it was before
};

// `folder` holds the databases. Every rename is checked; whatever fails,
// base.db is never left missing.
// `rename` and `remove` are the file operations (tests make them fail).
using FileRename = std::function<bool(const QString &from, const QString &to)>;
using FileRemove = std::function<bool(const QString &path)>;
SwapResult swapRestoredDatabase(const QString &folder, const FileRename &rename = {}, const FileRemove &remove = {});

// A restored main database must open with the installation's `key` and pass
// the integrity check before it may replace base.db; one that does not is
// moved aside as "newbase.rejected.db" (replacing an earlier rejected one),
// so base.db stays. True when there is a restored database and it passed.
bool checkRestoredDatabase(const QString &folder, const QByteArray &key);

} // namespace yd::shell
