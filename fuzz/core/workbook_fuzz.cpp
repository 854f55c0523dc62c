// Workbooks for the device list come from anywhere an operator finds them:
// the reader must take any bytes without crashing, without growing past its
// limits, and whatever it accepts stays within them.
#include "ydxlsxdocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

const QString &path()
{
    static QTemporaryDir *dir = [] {
        qInstallMessageHandler(quiet);
        return new QTemporaryDir;
    }();
    static const QString file = dir->path() + QStringLiteral("/in.xlsx");
    return file;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile f(path());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    YdXlsxDocument doc;
    int last = -1;
    const bool ok = doc.loadFile(path(), [&last](int percent) {
        if (percent < last || percent < 0 || percent > 100)
            std::abort(); // progress only rises, within 0 to 100
        last = percent;
    });
    if (ok != doc.loadError().isEmpty() || ok != doc.isLoaded())
        std::abort();
    int cells = 0;
    for (const QString &name : doc.sheetNames()) {
        if (!doc.selectSheet(name))
            std::abort();
        const YdXlsxDocument::Range r = doc.dimension();
        if (r.rowCount() < 0 || r.columnCount() < 0)
            std::abort();
        cells += r.rowCount() ? 1 : 0;
    }
    if (doc.sheetNames().size() > YdXlsxDocument::kMaxMembers)
        std::abort();
    return cells < 0;
}
