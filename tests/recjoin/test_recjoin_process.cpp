// The recjoin program itself, driven through its shared memory as the
// starter drives it: real merges of recordings, a missing source, a full
// disk, and a crash in the middle of a merge.
#include "comv_container.h"
#include "container_check.h"
#include "merge_client.h"
#include "merge_messages.h"
#include "record_probe.h"
#include "record_writer.h"
#include "test_support.h"
#include "ydnewfile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace recjoin;
using namespace recjoin::test;

namespace {

QByteArray requestFor(const QStringList &srcs, const QString &dst, bool encry = false)
{
    const QJsonObject job{{"srcFiles", QJsonArray::fromStringList(srcs)}, {"dstFile", dst}, {"encry", encry}};
    return QJsonDocument(QJsonObject{{"recv", "progress"}, {"mergeData", QJsonArray{job}}}).toJson(QJsonDocument::Compact);
}

// Reads the state letter from the process's stat file, where the program name stands in
// parentheses and may itself contain spaces or a ')'. The last ')' is therefore the anchor: in
// "4711 (recjoin) T 1" it is at 13 and the state two further, at 15. T means stopped by a signal.
// A process that is gone gives false.
bool processStopped(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    const int close = s.lastIndexOf(')');
    return close > 0 && s.size() > close + 2 && s[close + 2] == 'T';
}

// The client and the programs a test starts are given the same key suffix, through which they meet
// in shared memory. The client attaches in SetUp, before the test body starts a program.
class RecjoinProgram : public ::testing::Test {
protected:
    RecjoinProgram() : suffix(uniqueKeySuffix()), client(suffix) {}
    void SetUp() override { ASSERT_TRUE(client.attach()); }

    // Recordings of different shapes, named as the recorder names them.
    QVector<ExpectedSource> makeSources(int n, const QString &sub)
    {
        QVector<ExpectedSource> out;
        // The index sets shape and name: with i = 4 the name is ch0_4.rf and the recording is
        // unfinished, as is each fifth one, so its content kind is comv_unknown while the suffix
        // still says comv_rf. Fewer than five sources contain no unfinished one.
        for (int i = 0; i < n; ++i) {
            ExpectedSource s;
            s.name = dir.file(QString("%1/ch%2_%3.rf").arg(sub).arg(i % 4).arg(i));
            s.bytes = recordFile(videoSequence(10 + i % 7, 5, i % 2 == 0, uint32_t(i)), i % 5 != 4, i % 3 == 0);
            s.kindBySuffix = comv_rf;
            s.kindByContent = i % 5 != 4 ? comv_rf : comv_unknown;
            dir.write(s.name.mid(dir.path().size() + 1), s.bytes);
            out.append(s);
        }
        return out;
    }

    static QStringList namesOf(const QVector<ExpectedSource> &s)
    {
        QStringList n;
        for (const ExpectedSource &e : s)
            n.append(e.name);
        return n;
    }

    // Repeats writeRequest until it succeeds, then waits for one result. With no reply it returns
    // an empty object, so the caller's checks read defaults such as 0 and an empty string.
    QJsonObject mergeOne(const QStringList &srcs, const QString &dst, bool encry = false)
    {
        EXPECT_TRUE(yd::test::waitUntil([&] { return client.writeRequest(requestFor(srcs, dst, encry)); }));
        const QVector<QJsonObject> r = client.collectResults(1, {});
        return r.isEmpty() ? QJsonObject() : r.first().value("mergeData").toObject();
    }

    // The suffix is declared before the client because members are initialised in this order and
    // the client is built from it.
    QString suffix;
    MergeClient client;
    yd::test::TempDir dir;
};

} // namespace

TEST_F(RecjoinProgram, MergesRecordingsAndRemovesTheSources)
{
    RecjoinProcess tool(suffix);
    ASSERT_TRUE(tool.startTool());
    struct Case {
        int sources;
        bool encry;
    } cases[] = {{1, false}, {2, true}, {50, false}};
    for (const Case &c : cases) {
        const QString sub = QString("m%1").arg(c.sources);
        const QVector<ExpectedSource> sources = makeSources(c.sources, sub);
        const QString dst = dir.file(sub + "/merged.comv");
        const QJsonObject r = mergeOne(namesOf(sources), dst, c.encry);
        EXPECT_EQ(r.value("result").toInt(), kResultMerged) << c.sources;
        EXPECT_EQ(r.value("dstFile").toString(), dst);
        EXPECT_EQ(r.value("encry").toBool(), c.encry);
        EXPECT_EQ(r.value("srcFiles").toArray().size(), c.sources);
        const QByteArray container = readAll(dst);
        EXPECT_TRUE(containerMatches(container, sources, c.encry)) << c.sources;
        // Every recording inside the container is still whole.
        quint64 at = 12 + 24 * quint64(c.sources);
        // The contents follow the entry list without gaps: for two sources the first starts at 12
        // + 2 * 24 = 60. The probe must accept unfinished recordings too, although their content
        // kind is comv_unknown.
        for (const ExpectedSource &s : sources) {
            const RecordFileSummary sum = probeRecordFile(container.constData() + at, size_t(s.bytes.size()));
            EXPECT_TRUE(sum.ok) << qPrintable(s.name);
            at += quint64(s.bytes.size());
            EXPECT_FALSE(QFileInfo::exists(s.name)) << qPrintable(s.name);
        }
    }
    // With no job left the program goes back to heartbeats.
    EXPECT_TRUE(yd::test::waitUntil([&] { return client.takeReply() == heartbeatMessage(); }));
    EXPECT_EQ(tool.state(), QProcess::Running);
}

TEST_F(RecjoinProgram, MissingSourceIsReportedAndNothingIsTouched)
{
    RecjoinProcess tool(suffix);
    ASSERT_TRUE(tool.startTool());
    const QVector<ExpectedSource> sources = makeSources(2, "x");
    const QString dst = dir.file("x/merged.comv");
    const QJsonObject r = mergeOne({sources[0].name, dir.file("x/gone.rf"), sources[1].name}, dst);
    EXPECT_EQ(r.value("result").toInt(), kResultMissingSource);
    EXPECT_FALSE(QFileInfo::exists(dst));
    for (const ExpectedSource &s : sources)
        EXPECT_EQ(readAll(s.name), s.bytes);
}

TEST_F(RecjoinProgram, FullDiskFailsTheMergeAndKeepsTheSources)
{
    const QVector<ExpectedSource> sources = makeSources(3, "full");
    qint64 total = 0;
    for (const ExpectedSource &s : sources)
        total += s.bytes.size();
    // The program may not write a file as large as the container.
    RecjoinProcess tool(suffix);
    // The container needs more than total bytes, so a limit of half of that makes a write fail
    // part of the way through the merge.
    tool.setFileSizeLimit(quint64(total / 2));
    ASSERT_TRUE(tool.startTool());
    const QString dst = dir.file("full/merged.comv");
    const QJsonObject r = mergeOne(namesOf(sources), dst);
    EXPECT_EQ(r.value("result").toInt(), kResultFailed);
    EXPECT_FALSE(QFileInfo::exists(dst));
    EXPECT_FALSE(QFileInfo::exists(ydNewFile::partPath(dst)));
    for (const ExpectedSource &s : sources)
        EXPECT_EQ(readAll(s.name), s.bytes);
    EXPECT_EQ(tool.state(), QProcess::Running) << "a failed write ends the job, not the program";
}

TEST_F(RecjoinProgram, KilledInTheMiddleOfAMergeKeepsEverySource)
{
    QVector<ExpectedSource> sources = makeSources(2, "crash");
    ExpectedSource big;
    big.name = dir.file("crash/big.rf");
    big.bytes = QByteArray(int(ydNewFile::kCopyChunk) * 6, 'v');
    big.kindBySuffix = comv_rf;
    big.kindByContent = comv_unknown;
    dir.write("crash/big.rf", big.bytes);
    // The big source goes between two small recordings, so the stop finds one source already
    // copied, one partly copied and one still to come.
    sources.insert(1, big);
    const QString dst = dir.file("crash/merged.comv");

    {
        RecjoinProcess tool(suffix);
        tool.setExtraEnv("RECJOIN_STOP_AFTER_CHUNKS", "3"); // stops itself in the middle of the big source
        ASSERT_TRUE(tool.startTool());
        ASSERT_TRUE(yd::test::waitUntil([&] { return client.writeRequest(requestFor(namesOf(sources), dst)); }));
        // Waiting for the stopped state puts the kill at a known point of the merge, and the part
        // file checked next shows that writing had begun.
        ASSERT_TRUE(yd::test::waitUntil([&] { return processStopped(tool.processId()); }));
        EXPECT_TRUE(QFileInfo::exists(ydNewFile::partPath(dst)));
        tool.killHard();
    }
    EXPECT_FALSE(QFileInfo::exists(dst)) << "no container is taken as complete";
    for (const ExpectedSource &s : sources)
        EXPECT_EQ(readAll(s.name), s.bytes) << qPrintable(s.name);

    // A new run of the same request merges over the leftover.
    client.takeReply();
    // The second program uses the same suffix and client but is not given the stop variable, so it
    // can run to the end.
    RecjoinProcess again(suffix);
    ASSERT_TRUE(again.startTool());
    const QJsonObject r = mergeOne(namesOf(sources), dst);
    EXPECT_EQ(r.value("result").toInt(), kResultMerged);
    EXPECT_TRUE(containerMatches(readAll(dst), sources, false));
    EXPECT_FALSE(QFileInfo::exists(ydNewFile::partPath(dst)));
}

TEST_F(RecjoinProgram, TerminatedProgramRemovesItsPartialContainer)
{
    const QVector<ExpectedSource> sources = makeSources(1, "term");
    const QString big = dir.write("term/big.rf", QByteArray(int(ydNewFile::kCopyChunk) * 4, 'w'));
    const QString dst = dir.file("term/merged.comv");
    RecjoinProcess tool(suffix);
    tool.setExtraEnv("RECJOIN_STOP_AFTER_CHUNKS", "2");
    ASSERT_TRUE(tool.startTool());
    ASSERT_TRUE(yd::test::waitUntil([&] { return client.writeRequest(requestFor({sources[0].name, big}, dst)); }));
    // SIGTERM is sent while the program is stopped and stays pending until SIGCONT wakes it, so
    // the rest of the merge cannot overtake it. In the opposite order the merge might finish
    // first.
    ASSERT_TRUE(yd::test::waitUntil([&] { return processStopped(tool.processId()); }));
    ::kill(pid_t(tool.processId()), SIGTERM);
    ::kill(pid_t(tool.processId()), SIGCONT);
    ASSERT_TRUE(tool.waitForFinished(10000));
    // NormalExit means that the program ended by itself and was not killed outright by the signal,
    // which would have left it no chance to remove its part file.
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(QFileInfo::exists(dst));
    EXPECT_FALSE(QFileInfo::exists(ydNewFile::partPath(dst)));
    EXPECT_EQ(readAll(sources[0].name), sources[0].bytes);
    EXPECT_EQ(QFileInfo(big).size(), qint64(ydNewFile::kCopyChunk) * 4);
}
