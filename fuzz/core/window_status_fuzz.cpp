// The window-state file lies in the user's folder, where a damaged disk, an
// older program or a hand edit can leave any bytes: reading it must never
// crash, hang or follow a stated array size past what an arrangement holds.
// The live views are restored from what this reads.
#include "window_status.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

const QString &folder()
{
    static QTemporaryDir *dir = [] {
        qInstallMessageHandler(quiet);
        return new QTemporaryDir;
    }();
    static const QString path = dir->path();
    return path;
}

void check(bool ok)
{
    if (!ok)
        abort();
}

template <typename List>
void checkSize(const List &list)
{
    check(int(list.size()) <= kMaxWindowStatusEntries);
}

} // namespace

// Qt keeps its settings and codec registries for the life of the process;
// the suppressions of fuzz/lsan.supp match them only through the full
// unwinder (Qt is built without frame pointers). A leak of ours still stops
// the run.
// A size that cannot be held gets a null pointer, as the system's allocator
// gives it, so that the program's own handling of that case is what runs.
extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0:allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A new name for every input: the settings layer keeps a parsed file
    // while its size and time stamp look unchanged.
    static quint64 run = 0;
    const QString path = QStringLiteral("%1/statusConfig%2.ini").arg(folder()).arg(++run);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const WindowStatusList windows = readWindowStatusFile(path);
    QFile::remove(path);
    checkSize(windows);
    for (const auto &w : windows) {
        check(w != nullptr);
        checkSize(w->views);
        for (const auto &v : w->views) {
            check(v != nullptr);
            checkSize(v->mainViews);
            checkSize(v->emapIds);
            for (const auto &m : v->mainViews) {
                check(m != nullptr);
                checkSize(m->streams);
                for (const auto &c : m->streams)
                    check(c != nullptr);
            }
        }
    }
    return 0;
}
