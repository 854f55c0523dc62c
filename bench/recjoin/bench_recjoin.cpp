// Merges 2 GiB of recordings (made here, in the temporary folder, and removed
// afterwards) into one container and compares the rate with `cat` of the
// same files into one file, measured in the same run. The merge also flushes
// the container to the disk and reads it back to check it, which `cat` does
// not; "cat+sync" is shown as a second reference for that.

#include "mergefilethread.h"
#include "merge_messages.h"
#include "ydnewfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr qint64 kTotal = qint64(2) << 30;
constexpr int kSources = 8;
constexpr int kRounds = 3;

bool makeSource(const QString &path, qint64 size, quint64 seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(4 << 20, '\0');
    quint64 x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (qint64 written = 0; written < size; written += block.size()) {
        auto *w = reinterpret_cast<quint64 *>(block.data());
        for (int i = 0; i < block.size() / 8; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w[i] = x;
        }
        if (f.write(block) != block.size())
            return false;
    }
    return true;
}

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

bool run(const QString &script)
{
    return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bench_recjoin-XXXXXX"));
    if (!dir.isValid())
        return 1;
    QStringList sources;
    for (int i = 0; i < kSources; ++i) {
        sources.append(dir.filePath(QStringLiteral("ch%1.rf").arg(i)));
        if (!makeSource(sources.last(), kTotal / kSources, quint64(i))) {
            std::fprintf(stderr, "cannot make the sources in %s\n", qPrintable(dir.path()));
            return 1;
        }
    }
    run(QStringLiteral("sync"));
    const double mb = double(kTotal) / 1e6;

    QString quoted;
    for (const QString &s : sources)
        quoted += QStringLiteral(" '") + s + QLatin1Char('\'');
    const QString catOut = dir.filePath(QStringLiteral("cat.out"));
    const QString merged = dir.filePath(QStringLiteral("merged.comv"));
    const QString catScript = QStringLiteral("cat") + quoted + QStringLiteral(" > '") + catOut + QLatin1Char('\'');
    const QString catSyncScript = catScript + QStringLiteral(" && sync '") + catOut + QLatin1Char('\'');

    // The machine is shared: each figure is the best of a few rounds, the
    // three kinds taking turns, with the disk flushed between them.
    double catSecs = 1e9, catSyncSecs = 1e9, mergeSecs = 1e9;
    bool catOk = true, mergeOk = true;
    QString mergeError;
    QElapsedTimer t;
    for (int round = 0; round < kRounds; ++round) {
        t.start();
        catOk = run(catScript) && catOk;
        catSecs = qMin(catSecs, seconds(t));
        QFile::remove(catOut);
        run(QStringLiteral("sync"));

        t.restart();
        catOk = run(catSyncScript) && catOk;
        catSyncSecs = qMin(catSyncSecs, seconds(t));
        QFile::remove(catOut);
        run(QStringLiteral("sync"));

        // The merge as a job does it; the sources are removed only in the
        // last round, as a finished job removes them.
        if (round + 1 < kRounds) {
            recjoin::ydNewFile file;
            t.restart();
            const bool ok = file.writeNewFileList(sources, merged, false);
            mergeSecs = qMin(mergeSecs, seconds(t));
            if (!ok) {
                mergeOk = false;
                mergeError = file.lastError();
            }
            QFile::remove(merged);
        } else {
            recjoin::mergeFileThread job;
            job.setJob(false, sources, merged);
            t.restart();
            job.start();
            job.wait();
            mergeSecs = qMin(mergeSecs, seconds(t));
            if (job.result() != recjoin::kResultMerged) {
                mergeOk = false;
                mergeError = job.error();
            }
        }
        run(QStringLiteral("sync"));
    }

    std::printf("%d sources, %.0f MB in total, best of %d rounds\n", kSources, mb, kRounds);
    std::printf("  cat            %7.3f s  %8.1f MB/s%s\n", catSecs, mb / catSecs, catOk ? "" : "  (failed)");
    std::printf("  cat+sync       %7.3f s  %8.1f MB/s\n", catSyncSecs, mb / catSyncSecs);
    std::printf("  recjoin merge  %7.3f s  %8.1f MB/s%s\n", mergeSecs, mb / mergeSecs,
                mergeOk ? "" : qPrintable(QStringLiteral("  (failed: %1)").arg(mergeError)));
    std::printf("bench_recjoin: merge %.1f MB/s; reference cat %.1f MB/s, cat+sync %.1f MB/s; ratio merge/cat rate "
                "%.2f, merge/cat+sync rate %.2f%s\n",
                mb / mergeSecs, mb / catSecs, mb / catSyncSecs, catSecs / mergeSecs, catSyncSecs / mergeSecs,
                catOk && mergeOk ? "" : " (FAILED)");
    return catOk && mergeOk ? 0 : 1;
}
