// One merge job, run in this process: the container it writes and what it
// does with the sources when it succeeds, fails or is refused.
#include "comv_container.h"
#include "container_check.h"
#include "mergefilethread.h"
#include "merge_messages.h"
#include "record_writer.h"
#include "ydnewfile.h"
#include "test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace recjoin;
using namespace recjoin::test;

namespace {

// Google Test builds a new fixture for each test, so listing() shows just what that test and its
// jobs put into the folder.
class MergeJob : public ::testing::Test {
protected:
    QString put(const QString &name, const QByteArray &bytes) { return dir.write(name, bytes); }

    // Starts the job on its thread and waits at most 20 seconds; a timeout is recorded as a test
    // failure. Pass jobOut when the test needs the job object itself, to read error() afterwards
    // or to call requestCancel() from the observer.
    int runJob(const QStringList &srcs, const QString &dst, bool encry = false,
               ydNewFile::ChunkObserver observer = {}, mergeFileThread *jobOut = nullptr)
    {
        mergeFileThread local;
        mergeFileThread &job = jobOut ? *jobOut : local;
        job.setJob(encry, srcs, dst);
        job.setChunkObserver(std::move(observer));
        job.start();
        EXPECT_TRUE(job.wait(20000));
        return job.result();
    }

    // The files of the folder, to show that a refused job left nothing.
    QStringList listing() const { return QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name); }

    yd::test::TempDir dir;
};

} // namespace

TEST_F(MergeJob, TwoSourcesOfHundredAndFiftyBytes)
{
    const QString a = put("a.rf", QByteArray(100, 'a'));
    const QString b = put("b.rf", QByteArray(50, 'b'));
    const QString dst = dir.file("out.comv");
    ASSERT_EQ(runJob({a, b}, dst), kResultMerged);
    const QByteArray c = readAll(dst);
    // 12 bytes of header, two entries of 24 bytes and 150 bytes of content: 12 + 48 + 150 = 210.
    ASSERT_EQ(c.size(), 210);
    EXPECT_EQ(qFromLittleEndian<quint16>(c.constData() + 4), 2);
    EXPECT_EQ(qFromLittleEndian<quint16>(c.constData() + 6), 48);
    // The entries start at byte 12 and at 12 + 24 = 36, and each holds at its byte 16 the 64-bit
    // position of its content. The first content follows the entry list at 60, the second comes
    // 100 bytes later at 160.
    EXPECT_EQ(qFromLittleEndian<quint64>(c.constData() + 12 + 16), 60u);
    EXPECT_EQ(qFromLittleEndian<quint64>(c.constData() + 36 + 16), 160u);
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_EQ(listing(), QStringList{"out.comv"});
}

TEST_F(MergeJob, EntriesDescribeEachSource)
{
    const QByteArray finished = recordFile(videoSequence(40, 10, true, 11));
    const QByteArray unfinished = recordFile(videoSequence(40, 10, false, 12), false);
    // A source carries two expected kinds, one from its name and one from its bytes, and they may
    // disagree: "a.MP4" with IMKH content is comv_unknown by suffix, because the capitals do not
    // match, but comv_mp4 by content. The merge succeeds all the same.
    struct Case {
        const char *what;
        QVector<ExpectedSource> sources;
        bool encry;
    } cases[] = {
        {"finished recording", {{"c0/a.rf", finished, comv_rf, comv_rf}}, false},
        {"unfinished recording named rf", {{"c1/a.rf", unfinished, comv_rf, comv_unknown}}, false},
        {"empty source between two",
         {{"c2/a.rf", finished, comv_rf, comv_rf}, {"c2/e.rf", {}, comv_rf, comv_unknown}, {"c2/b.avi", "DHAVxx", comv_avi, comv_avi}},
         false},
        {"capital MP4 suffix, IMKH content", {{"c3/a.MP4", "IMKHdata", comv_unknown, comv_mp4}}, false},
        {"IMKH content under another suffix", {{"c4/a.dat", "IMKHdata", comv_unknown, comv_mp4}}, false},
        {"encryption flag on every entry",
         {{"c5/a.rf", finished, comv_rf, comv_rf}, {"c5/b.mp4", "IMKH1234", comv_mp4, comv_mp4}}, true},
        {"source over one copy chunk",
         {{"c6/big.rf", QByteArray(int(ydNewFile::kCopyChunk) * 2 + 12345, 'z'), comv_rf, comv_unknown},
          {"c6/small.avi", "x", comv_avi, comv_unknown}},
         false},
    };
    for (const Case &c : cases) {
        QStringList srcs;
        QVector<ExpectedSource> expected;
        for (const ExpectedSource &s : c.sources) {
            srcs.append(put(s.name, s.bytes));
            expected.append(s);
        }
        const QString dst = dir.file(QString::fromLatin1(c.what).replace(' ', '_') + ".comv");
        ASSERT_EQ(runJob(srcs, dst, c.encry), kResultMerged) << c.what;
        EXPECT_TRUE(containerMatches(readAll(dst), expected, c.encry)) << c.what;
        for (const QString &s : srcs)
            EXPECT_FALSE(QFileInfo::exists(s)) << c.what << " source removed after the merge";
        EXPECT_FALSE(QFileInfo::exists(ydNewFile::partPath(dst))) << c.what;
    }
}

TEST_F(MergeJob, MissingThirdSourceWritesNothing)
{
    const QString a = put("a.rf", "first");
    const QString b = put("b.rf", "second");
    const QString dst = dir.file("out.comv");
    EXPECT_EQ(runJob({a, b, dir.file("gone.rf")}, dst), kResultMissingSource);
    EXPECT_EQ(readAll(a), "first");
    EXPECT_EQ(readAll(b), "second");
    EXPECT_EQ(listing(), (QStringList{"a.rf", "b.rf"}));
    // An empty path counts as a missing source, not as a general failure. parseMergeRequest yields
    // such a path for a number in the source list.
    EXPECT_EQ(runJob({a, ""}, dst), kResultMissingSource);
}

TEST_F(MergeJob, RefusedJobsTouchNothing)
{
    // Each case gets its own folder with one kept source "keep.rf" and an
    // older file at "old.comv".
    struct Case {
        const char *what;
        // The callbacks may create what the case needs, such as a link or a big file. They run
        // before the folder is listed, so these extras belong to the "before" picture and only
        // changes made by the job count.
        std::function<QStringList(const QString &folder)> sources;
        // In the case spelled otherwise no folder x exists, so the system could not follow the
        // path as written; it leads to keep.rf only once the dots are resolved as text.
        std::function<QString(const QString &folder)> destination;
    } cases[] = {
        {"destination is a source",
         [](const QString &f) { return QStringList{f + "/keep.rf"}; }, [](const QString &f) { return f + "/keep.rf"; }},
        {"destination is a source spelled otherwise",
         [](const QString &f) { return QStringList{f + "/keep.rf"}; }, [](const QString &f) { return f + "/./x/../keep.rf"; }},
        {"destination is a hard link to a source",
         [](const QString &f) {
             ::link(QFile::encodeName(f + "/keep.rf").constData(), QFile::encodeName(f + "/link.comv").constData());
             // Both names belong to one inode, so comparing paths, even cleaned ones, cannot tell
             // that destination and source are the same file.
             return QStringList{f + "/keep.rf"};
         },
         [](const QString &f) { return f + "/link.comv"; }},
        {"source is a folder",
         [](const QString &f) {
             QDir().mkpath(f + "/sub.rf");
             return QStringList{f + "/keep.rf", f + "/sub.rf"};
         },
         [](const QString &f) { return f + "/old.comv"; }},
        {"source of 4 GiB",
         [](const QString &f) {
             QFile big(f + "/big.rf");
             big.open(QIODevice::WriteOnly);
             // This is 4294967296 bytes, one more than an unsigned 32-bit number holds. The cast
             // comes before the shift because 4 << 30 does not fit an int.
             big.resize(qint64(4) << 30); // sparse: no 4 GiB written
             return QStringList{f + "/keep.rf", f + "/big.rf"};
         },
         [](const QString &f) { return f + "/old.comv"; }},
        {"more sources than the entry list holds",
         [](const QString &f) {
             QStringList s;
             // The <= makes the list one longer than kComvMaxSources. Repeating a file that exists
             // keeps the missing-source result out of the picture.
             for (int i = 0; i <= kComvMaxSources; ++i)
                 s.append(f + "/keep.rf");
             return s;
         },
         [](const QString &f) { return f + "/old.comv"; }},
        {"destination is a folder",
         [](const QString &f) {
             QDir().mkpath(f + "/dstdir");
             return QStringList{f + "/keep.rf"};
         },
         [](const QString &f) { return f + "/dstdir"; }},
        {"destination folder missing",
         [](const QString &f) { return QStringList{f + "/keep.rf"}; }, [](const QString &f) { return f + "/no/such/out.comv"; }},
    };
    int i = 0;
    for (const Case &c : cases) {
        const QString folder = dir.file(QString::number(i++));
        put(folder.mid(dir.path().size() + 1) + "/keep.rf", "precious");
        put(folder.mid(dir.path().size() + 1) + "/old.comv", "older container");
        const QStringList srcs = c.sources(folder);
        const QString dst = c.destination(folder);
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        mergeFileThread job;
        EXPECT_EQ(runJob(srcs, dst, false, {}, &job), kResultFailed) << c.what;
        EXPECT_FALSE(job.error().isEmpty()) << c.what;
        EXPECT_EQ(readAll(folder + "/keep.rf"), "precious") << c.what;
        EXPECT_EQ(readAll(folder + "/old.comv"), "older container") << c.what;
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), before) << c.what;
    }
}

TEST_F(MergeJob, ExistingDestinationIsReplacedOnlyByACompleteContainer)
{
    const QString dst = put("out.comv", "older container");
    const QString a = put("a.rf", "aaaa");
    // The first run must leave both the old container and a.rf alone; the second run merges the
    // same a.rf, which would be missing had the first removed it.
    EXPECT_EQ(runJob({a, dir.file("gone.rf")}, dst), kResultMissingSource);
    EXPECT_EQ(readAll(dst), "older container");
    EXPECT_EQ(runJob({a}, dst), kResultMerged);
    EXPECT_TRUE(containerMatches(readAll(dst), {{"a.rf", "aaaa", comv_rf, comv_unknown}}, false));
}

TEST_F(MergeJob, SourceChangedDuringTheCopyFailsTheJobAndKeepsIt)
{
    // Three chunks leave data to copy after the observer has made the change, so the change falls
    // inside the copy of this source.
    const QByteArray body(int(ydNewFile::kCopyChunk) * 3, 'r');
    struct Case {
        const char *what;
        std::function<void(const QString &)> change;
    } cases[] = {
        {"grows", [](const QString &p) {
             QFile f(p);
             f.open(QIODevice::Append);
             f.write("more frames");
         }},
        {"shrinks", [](const QString &p) {
             QFile f(p);
             // ReadWrite keeps the content on opening; WriteOnly alone would truncate the file and
             // change what the case tests.
             f.open(QIODevice::ReadWrite);
             f.resize(10);
         }},
        {"is rewritten in place", [](const QString &p) {
             QFile f(p);
             f.open(QIODevice::ReadWrite);
             // Replaces the last byte, an 'r', so the size stays the same and a comparison of
             // sizes alone would miss the change.
             f.seek(f.size() - 1);
             f.write("x");
         }},
    };
    for (const Case &c : cases) {
        // This source comes before the changed one and must survive all the same: no source may be
        // removed until the whole job has succeeded.
        const QString first = put(QString("%1/first.rf").arg(c.what), "first");
        const QString src = put(QString("%1/live.rf").arg(c.what), body);
        const QString dst = dir.file(QString("%1/out.comv").arg(c.what));
        {
            // A recording last written a minute ago, so that a change now
            // moves its time stamp even on a coarse file-system clock.
            QFile f(src);
            f.open(QIODevice::ReadWrite);
            f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime);
        }
        bool changed = false;
        const int result = runJob({first, src}, dst, false, [&](quint64 copied) {
            // The flag limits the change to one time, since the observer may be called again for
            // later chunks.
            if (!changed && copied > quint64(ydNewFile::kCopyChunk)) {
                changed = true;
                c.change(src);
            }
        });
        EXPECT_EQ(result, kResultFailed) << c.what;
        EXPECT_TRUE(QFileInfo::exists(src)) << c.what;
        EXPECT_EQ(readAll(first), "first") << c.what;
        EXPECT_FALSE(QFileInfo::exists(dst)) << c.what;
        EXPECT_FALSE(QFileInfo::exists(ydNewFile::partPath(dst))) << c.what;
    }
}

TEST_F(MergeJob, SourcesAreOpenedReadOnly)
{
    const QString src = put("a.rf", QByteArray(int(ydNewFile::kCopyChunk) * 2, 's'));
    // The links in /proc/self/fd show resolved paths, so the source path must be canonical too, or
    // a symbolic link in the temporary folder's path would make the comparison fail.
    const QByteArray target = QFile::encodeName(QFileInfo(src).canonicalFilePath());
    int seen = 0, writable = 0;
    // The job is a thread of this process and shares its descriptors, so the observer can inspect
    // them in the middle of the copy, while the source is open.
    ASSERT_EQ(runJob({src}, dir.file("out.comv"), false, [&](quint64) {
        // Look at the flags of every descriptor this process has on the source.
        for (const QString &fd : QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char link[4096];
            const QByteArray p = QFile::encodeName("/proc/self/fd/" + fd);
            // readlink adds no terminating zero, hence the explicit length below. A descriptor
            // closed since the listing gives a negative n and is skipped.
            const ssize_t n = ::readlink(p.constData(), link, sizeof link);
            if (n <= 0 || QByteArray(link, int(n)) != target)
                continue;
            ++seen;
            QFile info("/proc/self/fdinfo/" + fd);
            info.open(QIODevice::ReadOnly);
            // The flags are printed in octal and O_ACCMODE keeps the access mode: 0100000 gives 0,
            // which is O_RDONLY, while 0100002 gives 2, read and write, and is counted. mid(6)
            // skips the six characters of "flags:".
            for (const QByteArray &line : info.readAll().split('\n'))
                if (line.startsWith("flags:") && (line.mid(6).trimmed().toInt(nullptr, 8) & O_ACCMODE) != O_RDONLY)
                    ++writable;
        }
    }), kResultMerged);
    // Without a match the count of writable descriptors would be 0 as well, so the test has to
    // show first that the source was found.
    EXPECT_GT(seen, 0);
    EXPECT_EQ(writable, 0);
}

TEST_F(MergeJob, CancelledJobRemovesItsPartialContainer)
{
    const QString a = put("a.rf", QByteArray(int(ydNewFile::kCopyChunk) * 4, 'c'));
    const QString dst = dir.file("out.comv");
    mergeFileThread job;
    // The job lives outside runJob so that the observer can reach it. Cancellation is asked for at
    // the first call, with chunks still to copy.
    const int result = runJob({a}, dst, false, [&](quint64) { job.requestCancel(); }, &job);
    EXPECT_EQ(result, kResultFailed);
    EXPECT_TRUE(QFileInfo::exists(a));
    EXPECT_EQ(listing(), QStringList{"a.rf"});
}

TEST_F(MergeJob, PlantedPartFileLinkIsRefusedAndItsTargetUntouched)
{
    const QString a = put("a.rf", QByteArray(100, 'a'));
    const QString victim = put("victim.txt", "operator's file");
    const QString dst = dir.file("out.comv");
    // The part path already exists as a symbolic link. Opening it in the ordinary way would follow
    // the link and write container bytes into victim.txt; the job has to fail instead.
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(ydNewFile::partPath(dst)).constData()), 0);
    EXPECT_EQ(runJob({a}, dst), kResultFailed);
    EXPECT_EQ(readAll(victim), QByteArray("operator's file"));
    EXPECT_TRUE(QFileInfo::exists(a)) << "the source is kept";
    EXPECT_FALSE(QFileInfo::exists(dst));
}

TEST_F(MergeJob, StalePartFileOfAnInterruptedMergeIsReplaced)
{
    const QString a = put("a.rf", QByteArray(100, 'a'));
    const QString dst = dir.file("out.comv");
    // The leftover is longer than the new container of 12 + 24 + 100 = 136 bytes, so old bytes
    // surviving at the end would show in the size.
    put("out.comv.recjoin-part", QByteArray(5000, 'x'));
    ASSERT_EQ(runJob({a}, dst), kResultMerged);
    EXPECT_EQ(readAll(dst).size(), 100 + 12 + 24);
}

TEST_F(MergeJob, ContainerGetsTheMostRestrictiveModeOfItsSources)
{
    // The expected mode is the bitwise AND of the two, so a bit survives only if both sources have
    // it: 0640 and 0604 share just 0600, which is stricter than either.
    struct Case {
        mode_t a, b, expected;
    } cases[] = {{0600, 0644, 0600}, {0644, 0644, 0644}, {0640, 0604, 0600}, {0666, 0666, 0666}};
    // With a umask of 022 a file created as 0666 would lose its write bits for group and others,
    // so the mask is cleared while the cases run.
    const mode_t oldMask = ::umask(0);
    for (const Case &c : cases) {
        const QString a = put("a.rf", QByteArray(10, 'a'));
        const QString b = put("b.rf", QByteArray(10, 'b'));
        ASSERT_EQ(::chmod(QFile::encodeName(a).constData(), c.a), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(b).constData(), c.b), 0);
        const QString dst = dir.file("out.comv");
        ASSERT_EQ(runJob({a, b}, dst), kResultMerged);
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(dst).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.expected) << std::oct << c.a << " " << c.b;
        QFile::remove(dst);
    }
    ::umask(oldMask);
}
