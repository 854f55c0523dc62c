// A database bundle comes from wherever the operator found the file: its
// header (once opened with the password) names the parts and the pictures
// with their sizes, and the bytes after it are the parts. Whatever the header
// says, an import only ever writes inside the data folder, and only the
// files a bundle may hold.
//
// Input: the header's plain text up to the first newline, then the body.
// The harness seals the header with a fixed password, as an export would,
// and puts sealed keys in front of it so that the parts are reached; then
// the staged parts are applied as the next start does.
#include "databasebundle.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool allowed(const QString &relative)
{
    static const QStringList files = {"base.db", "Alarm.db", "Local.db", "screen.xml"};
    if (files.contains(relative) || relative == QLatin1String("E-Map") || relative == QLatin1String("import.rejected"))
        return true;
    // A refused import is kept whole, in its folder, its files by plain names.
    if (relative.startsWith(QLatin1String("import.rejected/")))
        return !relative.mid(16).contains(QLatin1Char('/'));
    if (relative.startsWith(QLatin1String("E-Map/")))
        return !relative.mid(6).contains(QLatin1Char('/'));
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // In memory where the system has it: an import writes and syncs every
    // part, and a disk makes that the cost of every input.
    static QTemporaryDir root(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/fuzz_bundle_XXXXXX")
                                                                         : QDir::tempPath() + QStringLiteral("/fuzz_bundle_XXXXXX"));
    static const QByteArray key(32, 'k');
    if (!root.isValid())
        std::abort();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const int nl = bytes.indexOf('\n');
    static const QByteArray keys = "keys:" + dbbundle::sealKeys(key, QStringLiteral("pw"), 10000).toBase64() + ' ';
    const QByteArray header = keys + (nl < 0 ? bytes : bytes.left(nl));
    const QByteArray body = nl < 0 ? QByteArray() : bytes.mid(nl + 1);

    const QString folder = root.filePath(QStringLiteral("data"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString path = root.filePath(QStringLiteral("in.bin"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        f.write(dbbundle::headerLine(header, QStringLiteral("pw"), 10000) + '\n' + body);
    }
    dbbundle::importBundle(path, QStringLiteral("pw"), folder, key);
    dbbundle::applyPendingImport(folder, key);

    // Nothing beside the data folder and the input, nothing unexpected in it.
    const QStringList top = QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : top)
        if (name != QLatin1String("data") && name != QLatin1String("in.bin"))
            std::abort();
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(folder).relativeFilePath(it.next());
        if (!allowed(relative))
            std::abort();
    }
    return 0;
}
