// The file copy worker on its own: numbered copies and their names, copies
// that must not overwrite, and removal with the recordings' cover pictures.

#include "filecopyworker.h"
#include "localrecord_fixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

using lrtest::LocalRecordTest;

namespace {

// Writes source files under the fixture's temporary folder and reads copies back, so the tests
// compare bytes and not just existence.
class FileCopyWorkerTest : public LocalRecordTest {
protected:
    // Makes missing parent folders and returns the full path. The file is closed on return, so a
    // worker reads complete bytes.
    QString make(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.file(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A missing file and an empty one both read as empty, which is why the sources here are given
    // some bytes.
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(FileCopyWorkerTest, NumberedCopiesTakeTheFirstNamePartAndTheLastExtension)
{
    struct Case {
        const char *to;
        QStringList expected;
    };
    // The name goes up to the first dot and the extension starts after the last: "a.b.mp4" gives
    // "a" and "mp4", so "a_1.mp4". Without a dot the whole name serves as both, hence
    // "clip_1.clip".
    const Case cases[] = {
        {"out1/clip.mp4", {"out1/clip_1.mp4", "out1/clip_2.mp4", "out1/clip_3.mp4"}},
        {"out2/a.b.mp4", {"out2/a_1.mp4", "out2/a_2.mp4", "out2/a_3.mp4"}},
        {"out3/clip", {"out3/clip_1.clip", "out3/clip_2.clip", "out3/clip_3.clip"}},
    };
    // Each source has different bytes, so copies numbered in the wrong order would fail the
    // comparison.
    const QStringList sources{make("src/one.rf", "1"), make("src/two.rf", "22"), make("src/three.rf", "333")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to);
        const QString to = dir.file(QString::fromLatin1(c.to));
        QDir().mkpath(QFileInfo(to).absolutePath());
        FileCopyWorker worker;
        QSignalSpy done(&worker, &FileCopyWorker::workFinished);
        // Called directly on the test's thread, so the signal is already recorded when the call
        // returns.
        worker.doCopFileToDir(sources, to);
        ASSERT_EQ(done.count(), 1);
        // The signal's first argument is the number of failed copies.
        EXPECT_EQ(done.at(0).at(0).toInt(), 0);
        for (int i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(contents(dir.file(c.expected.at(i))), contents(sources.at(i))) << c.expected.at(i).toStdString();
    }
}

TEST_F(FileCopyWorkerTest, AnExistingTargetKeepsItsContentTheOthersAreCopiedAndTheFailureCounted)
{
    const QStringList sources{make("src/one.rf", "new1"), make("src/two.rf", "new2")};
    // This is the name the first numbered copy would take.
    const QString kept = make("out/clip_1.mp4", "old");
    FileCopyWorker worker;
    QSignalSpy done(&worker, &FileCopyWorker::workFinished);
    worker.doCopFileToDir(sources, dir.file("out/clip.mp4"));
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.at(0).at(0).toInt(), 1);
    EXPECT_EQ(contents(kept), QByteArray("old"));
    // The failed first copy keeps its number: the second source still becomes clip_2.
    EXPECT_EQ(contents(dir.file("out/clip_2.mp4")), QByteArray("new2"));

    // Nothing to copy still ends once, without failure.
    worker.doCopFileToDir({}, dir.file("out/none.mp4"));
    ASSERT_EQ(done.count(), 2);
    EXPECT_EQ(done.at(1).at(0).toInt(), 0);
    // A single copy onto an existing file fails and says so.
    worker.doCopy(sources.at(0), kept);
    // The spy collects across calls, so each later call is checked at the next index.
    ASSERT_EQ(done.count(), 3);
    EXPECT_EQ(done.at(2).at(0).toInt(), 1);
    EXPECT_EQ(contents(kept), QByteArray("old"));
    worker.doCopy(sources.at(0), dir.file("out/single.rf"));
    EXPECT_EQ(done.at(3).at(0).toInt(), 0);
    EXPECT_EQ(contents(dir.file("out/single.rf")), QByteArray("new1"));
}

TEST_F(FileCopyWorkerTest, RemovingARecordingTakesItsCoverAndSkipsFilesAlreadyGone)
{
    const QString rec = make("vid/x/rec.rf", "rec");
    const QString cover = make("vid/x/rec.png", "png");
    const QString other = make("vid/x/other.rf", "rec");
    FileCopyWorker worker;
    QSignalSpy done(&worker, &FileCopyWorker::removeWorkFinished);
    worker.doRemove({rec, dir.file("vid/x/missing.rf"), other}, true, {dir.file("vid")});
    ASSERT_EQ(done.count(), 1);
    EXPECT_FALSE(QFile::exists(rec));
    EXPECT_FALSE(QFile::exists(cover));
    EXPECT_FALSE(QFile::exists(other));
    // The path that never existed is reported among the removed ones, and the second list, for
    // failures, stays empty.
    EXPECT_EQ(done.at(0).at(0).toStringList().size(), 3);
    EXPECT_TRUE(done.at(0).at(1).toStringList().isEmpty());
}
