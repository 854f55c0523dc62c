// Merges 2 GiB of recordings (made here, in the temporary folder, and removed
// afterwards) into one container and compares the rate with a reference that
// does the same work per byte, measured in the same run: every source read in
// chunks of the merge's size, hashed with the merge's content hash and
// appended to one file, the file flushed to the disk (fsync), then read back
// through the page cache as the merge reads it and hashed again, each hash
// compared. The headline ratio is against that reference. `cat` and
// "cat+sync" (which neither hash nor read back) are still shown beside it.

#include "content_hash.h"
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
#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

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

// User and system seconds of this process so far, all threads.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool run(const QString &script)
{
    return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}) == 0;
}

bool writeAll(int fd, const char *p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Reads up to `n` bytes (fewer only at the end of the file); -1 on a fault.
ssize_t readFull(int fd, char *p, size_t n)
{
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += size_t(r);
    }
    return ssize_t(got);
}

// The reference doing the merge's work per byte with plain system calls:
// each source read in chunks of the merge's size, hashed and appended to
// `out`, fsync, then `out` read back the same way (through the page cache)
// and hashed per source, each hash compared with the one taken on the way in.
bool sameWork(const QStringList &sources, const QString &out)
{
    std::vector<char> buf(static_cast<size_t>(recjoin::ydNewFile::kCopyChunk));
    const int fd = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::vector<quint64> sizes, hashes;
    bool ok = true;
    for (const QString &src : sources) {
        const int in = ::open(QFile::encodeName(src).constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0) {
            ok = false;
            break;
        }
        recjoin::ContentHash hash;
        quint64 size = 0;
        ssize_t got;
        while ((got = readFull(in, buf.data(), buf.size())) > 0) {
            hash.update(buf.data(), size_t(got));
            if (!writeAll(fd, buf.data(), size_t(got))) {
                ok = false;
                break;
            }
            size += quint64(got);
        }
        ok = ok && got == 0;
        ::close(in);
        sizes.push_back(size);
        hashes.push_back(hash.finish());
        if (!ok)
            break;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        return false;
    const int back = ::open(QFile::encodeName(out).constData(), O_RDONLY | O_CLOEXEC);
    if (back < 0)
        return false;
    for (size_t i = 0; i < sizes.size() && ok; ++i) {
        recjoin::ContentHash hash;
        quint64 remaining = sizes[i];
        while (remaining > 0) {
            const ssize_t got = readFull(back, buf.data(), size_t(qMin<quint64>(remaining, buf.size())));
            if (got <= 0) {
                ok = false;
                break;
            }
            hash.update(buf.data(), size_t(got));
            remaining -= quint64(got);
        }
        ok = ok && hash.finish() == hashes[i];
    }
    ::close(back);
    return ok;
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
    // kinds taking turns, with the disk flushed between them.
    double catSecs = 1e9, catSyncSecs = 1e9, sameSecs = 1e9, mergeSecs = 1e9;
    double sameCpu = 1e9, mergeCpu = 1e9; // this process's CPU seconds, least of the rounds
    bool catOk = true, sameOk = true, mergeOk = true;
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

        auto sameRound = [&] {
            const double c0 = cpuSeconds();
            t.restart();
            sameOk = sameWork(sources, catOut) && sameOk;
            sameSecs = qMin(sameSecs, seconds(t));
            sameCpu = qMin(sameCpu, cpuSeconds() - c0);
            QFile::remove(catOut);
            run(QStringLiteral("sync"));
        };
        // The merge as a job does it; the sources are removed only in the
        // last round, as a finished job removes them.
        auto mergeRound = [&] {
            const double c0 = cpuSeconds();
            if (round + 1 < kRounds) {
                recjoin::ydNewFile file;
                t.restart();
                const bool ok = file.writeNewFileList(sources, merged, false);
                mergeSecs = qMin(mergeSecs, seconds(t));
                if (!ok) {
                    mergeOk = false;
                    mergeError = file.lastError();
                }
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
            mergeCpu = qMin(mergeCpu, cpuSeconds() - c0);
            QFile::remove(merged);
            run(QStringLiteral("sync"));
        };
        // Whichever of the two runs first after cat+sync has been seen to
        // run slower here, so they take that place in turn; the last round
        // ends with the merge, which removes the sources.
        if (round % 2 == 1 && round + 1 < kRounds) {
            mergeRound();
            sameRound();
        } else {
            sameRound();
            mergeRound();
        }
    }

    std::printf("%d sources, %.0f MB in total, best of %d rounds\n", kSources, mb, kRounds);
    std::printf("  cat            %7.3f s  %8.1f MB/s%s\n", catSecs, mb / catSecs, catOk ? "" : "  (failed)");
    std::printf("  cat+sync       %7.3f s  %8.1f MB/s\n", catSyncSecs, mb / catSyncSecs);
    std::printf("  same work      %7.3f s  %8.1f MB/s  CPU %.3f s%s  (copy + hash, fsync, read back + hash)\n",
                sameSecs, mb / sameSecs, sameCpu, sameOk ? "" : "  (failed)");
    std::printf("  recjoin merge  %7.3f s  %8.1f MB/s  CPU %.3f s%s\n", mergeSecs, mb / mergeSecs, mergeCpu,
                mergeOk ? "" : qPrintable(QStringLiteral("  (failed: %1)").arg(mergeError)));
    const bool ok = catOk && sameOk && mergeOk;
    std::printf("bench_recjoin: merge %.1f MB/s; reference same work (copy + hash, fsync, read back + hash) %.1f MB/s; "
                "ratio merge/same-work rate %.2f, CPU merge/same-work %.2f; also cat %.1f MB/s, cat+sync %.1f MB/s: "
                "ratio merge/cat rate %.2f, merge/cat+sync rate %.2f%s\n",
                mb / mergeSecs, mb / sameSecs, sameSecs / mergeSecs, mergeCpu / sameCpu, mb / catSecs,
                mb / catSyncSecs, catSecs / mergeSecs, catSyncSecs / mergeSecs, ok ? "" : " (FAILED)");
    return ok ? 0 : 1;
}
