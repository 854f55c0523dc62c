// The poller of the merge channel, driven poll by poll in this process while
// the test plays the starter through the same shared memory.
#include "container_check.h"
#include "merge_client.h"
#include "mergeprogress.h"
#include "shared_block.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSharedMemory>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>
#include <future>
#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

using namespace recjoin;
using namespace recjoin::test;

namespace {

// Builds the JSON a starter sends. The field names and the "progress" receiver have to match what
// the poller reads, or the request is dropped without a reply. The compact form saves room in the
// block.
QByteArray request(const QVector<MergeJobSpec> &jobs)
{
    QJsonArray data;
    for (const MergeJobSpec &j : jobs)
        data.append(QJsonObject{{"srcFiles", QJsonArray::fromStringList(j.srcFiles)}, {"dstFile", j.dstFile}, {"encry", j.encry}});
    return QJsonDocument(QJsonObject{{"recv", "progress"}, {"mergeData", data}}).toJson(QJsonDocument::Compact);
}

// Each test gets its own key suffix, pair of blocks and directory, so tests running side by side
// do not see each other's messages. The tests call pollOnce themselves, which lets them check the
// reply block after each single step.
class MergeChannel : public ::testing::Test {
protected:
    MergeChannel() : suffix(uniqueKeySuffix()), client(suffix) {}

    void SetUp() override { ASSERT_TRUE(client.attach()); }

    std::unique_ptr<mergeProgress> makePoller(int maxJobs = 4)
    {
        MergeChannelOptions o;
        // The suffix is appended to the default keys, as MergeClient does with its own copy of
        // them, so both ends open the same blocks.
        o.replyKey += suffix;
        o.requestKey += suffix;
        o.maxRunningJobs = maxJobs;
        return std::make_unique<mergeProgress>(o);
    }

    // Runs the event loop until the poller has no job left.
    static bool jobsDone(mergeProgress &p)
    {
        // Pending replies are not counted: after this returns, results may still wait for later
        // polls to hand them over.
        return yd::test::waitUntil([&] { return p.runningJobs() == 0 && p.waitingJobs() == 0; });
    }

    static QJsonObject dataOf(const QJsonObject &reply) { return reply.value("mergeData").toObject(); }

    // Must stay declared before client: members are initialised in declaration order, and client
    // is built from suffix.
    QString suffix;
    MergeClient client;
    yd::test::TempDir dir;
};

} // namespace

// The poller may write only into an empty reply block. The second poll therefore leaves the first
// heartbeat alone, and a finished job's result stays queued, counted by pendingReplies, until the
// starter has taken what is there.
TEST_F(MergeChannel, HeartbeatOnlyIntoAnEmptyBlockAndResultsWaitForIt)
{
    auto poller = makePoller();
    poller->pollOnce();
    EXPECT_EQ(client.takeReply(), heartbeatMessage());
    poller->pollOnce();
    EXPECT_EQ(client.peekReply(), heartbeatMessage());

    // The starter does not take the heartbeat: a finished result waits.
    const QString a = dir.write("a.rf", "aaaa");
    ASSERT_TRUE(client.writeRequest(request({{{a}, dir.file("out.comv"), false}})));
    // Reading requests does not depend on the reply block: the request is taken although the old
    // heartbeat still lies there.
    poller->pollOnce();
    EXPECT_TRUE(client.peekRequest().isEmpty());
    ASSERT_TRUE(jobsDone(*poller));
    for (int i = 0; i < 3; ++i)
        poller->pollOnce();
    EXPECT_EQ(client.peekReply(), heartbeatMessage());
    EXPECT_EQ(poller->pendingReplies(), 1);

    EXPECT_EQ(client.takeReply(), heartbeatMessage());
    poller->pollOnce();
    const QJsonObject r = QJsonDocument::fromJson(client.takeReply()).object();
    EXPECT_EQ(r.value("type").toString(), "mergeResult");
    EXPECT_EQ(dataOf(r).value("result").toInt(), kResultMerged);
    EXPECT_EQ(poller->pendingReplies(), 0);
}

// Bad requests are taken out of the block and ignored. The texts are, in turn, no JSON, a wrong
// receiver, no receiver, mergeData that is not a list, jobs lacking sources or a destination, and
// a block without a zero byte. The heartbeat after the poll shows that no error reply was queued,
// since a result would come before it.
TEST_F(MergeChannel, DroppedRequestsLeaveAnEmptyBlockAndNoReply)
{
    auto poller = makePoller();
    const QString a = dir.write("a.rf", "aaaa");
    const QByteArray texts[] = {
        "garbage",
        "{\"recv\":\"ZEZ\",\"mergeData\":[{\"srcFiles\":[\"" + a.toUtf8() + "\"],\"dstFile\":\"" + dir.file("o").toUtf8() + "\"}]}",
        "{\"mergeData\":[{\"srcFiles\":[\"" + a.toUtf8() + "\"],\"dstFile\":\"" + dir.file("o").toUtf8() + "\"}]}",
        "{\"recv\":\"progress\",\"mergeData\":\"none\"}",
        "{\"recv\":\"progress\",\"mergeData\":[{\"srcFiles\":[],\"dstFile\":\"x\"},{\"srcFiles\":[\"" + a.toUtf8() + "\"]}]}",
        QByteArray(4096, '{'), // fills the block without a zero byte
    };
    for (const QByteArray &t : texts) {
        // writeRequest would refuse the last text, which at 4096 bytes leaves no room for a
        // closing zero.
        client.writeRawRequest(t);
        client.takeReply();
        poller->pollOnce();
        EXPECT_TRUE(client.peekRequest().isEmpty()) << t.left(60).constData();
        EXPECT_EQ(poller->runningJobs() + poller->waitingJobs() + poller->pendingReplies(), 0) << t.left(60).constData();
        EXPECT_EQ(client.takeReply(), heartbeatMessage());
    }
    EXPECT_EQ(readAll(a), "aaaa");
}

TEST_F(MergeChannel, ThreeJobsGiveThreeResultsBackToBack)
{
    auto poller = makePoller();
    QVector<MergeJobSpec> jobs;
    for (int i = 0; i < 3; ++i)
        jobs.append({{dir.write(QString("s%1.rf").arg(i), QByteArray(10 + i, char('0' + i)))}, dir.file(QString("o%1.comv").arg(i)), false});
    ASSERT_TRUE(client.writeRequest(request(jobs)));
    poller->pollOnce();
    client.takeReply();
    EXPECT_EQ(poller->runningJobs(), 3);
    ASSERT_TRUE(jobsDone(*poller));

    QStringList dsts;
    for (int i = 0; i < 3; ++i) {
        poller->pollOnce();
        const QJsonObject r = QJsonDocument::fromJson(client.takeReply()).object();
        EXPECT_EQ(r.value("type").toString(), "mergeResult") << "no heartbeat while results are pending";
        EXPECT_EQ(dataOf(r).value("result").toInt(), kResultMerged);
        dsts.append(dataOf(r).value("dstFile").toString());
    }
    // Jobs may finish in any order, so the destinations are sorted before they are compared.
    dsts.sort();
    EXPECT_EQ(dsts, (QStringList{dir.file("o0.comv"), dir.file("o1.comv"), dir.file("o2.comv")}));
    poller->pollOnce();
    EXPECT_EQ(client.takeReply(), heartbeatMessage());
}

// Two jobs conflict when they share a destination or a source, or when one writes what the other
// reads. Spelling does not matter: "/./out.comv" meets "out.comv" in the same directory. The
// refusal still repeats the destination as the request spelled it, so the starter can match it.
TEST_F(MergeChannel, JobsOnFilesInUseAreRefused)
{
    const QString a = dir.write("a.rf", QByteArray(1 << 20, 'a'));
    const QString b = dir.write("b.rf", "bbbb");
    const QString cfile = dir.write("c.rf", "cccc");
    const QString out = dir.file("out.comv");
    struct Case {
        const char *what;
        MergeJobSpec second;
    } cases[] = {
        {"same destination", {{b}, out, false}},
        {"same destination spelled otherwise", {{b}, dir.path() + "/./out.comv", false}},
        {"destination is the first job's source", {{b}, a, false}},
        {"source is the first job's destination", {{out}, dir.file("other.comv"), false}},
        {"source is the first job's source", {{a, cfile}, dir.file("other.comv"), false}},
    };
    for (const Case &c : cases) {
        auto poller = makePoller();
        ASSERT_TRUE(client.writeRequest(request({{{a}, out, false}, c.second})));
        poller->pollOnce();
        client.takeReply();
        ASSERT_TRUE(jobsDone(*poller)) << c.what;
        // The reply of the first poll was dropped above, so both results have to come from the
        // polls made here.
        const QVector<QJsonObject> results = client.collectResults(2, [&] { poller->pollOnce(); });
        ASSERT_EQ(results.size(), 2) << c.what;
        // The refusal is known at once, so it is told first.
        EXPECT_EQ(dataOf(results[0]).value("dstFile").toString(), c.second.dstFile) << c.what;
        EXPECT_EQ(dataOf(results[0]).value("result").toInt(), kResultFailed) << c.what;
        EXPECT_EQ(dataOf(results[1]).value("dstFile").toString(), out) << c.what;
        EXPECT_EQ(dataOf(results[1]).value("result").toInt(), kResultMerged) << c.what;
        // A refusal covers the whole job: in the last case only a.rf is in use, but c.rf has to
        // stay untouched and other.comv must not appear.
        EXPECT_EQ(readAll(b), "bbbb") << c.what;
        EXPECT_EQ(readAll(cfile), "cccc") << c.what;
        EXPECT_FALSE(QFileInfo::exists(dir.file("other.comv"))) << c.what;
        // Put the first source back for the next case.
        QFile::remove(out);
        dir.write("a.rf", QByteArray(1 << 20, 'a'));
    }
}

// With a limit of 2, five jobs split into 2 running and 3 waiting right after the poll that reads
// them. Waiting jobs start as places come free, and all five still give a result.
TEST_F(MergeChannel, RunningJobsAreBounded)
{
    auto poller = makePoller(2);
    QVector<MergeJobSpec> jobs;
    for (int i = 0; i < 5; ++i)
        jobs.append({{dir.write(QString("s%1.rf").arg(i), QByteArray(3 << 20, char('a' + i)))}, dir.file(QString("o%1.comv").arg(i)), false});
    ASSERT_TRUE(client.writeRequest(request(jobs)));
    poller->pollOnce();
    EXPECT_EQ(poller->runningJobs(), 2);
    EXPECT_EQ(poller->waitingJobs(), 3);
    int most = 0;
    const QVector<QJsonObject> results = client.collectResults(5, [&] {
        most = qMax(most, poller->runningJobs());
        poller->pollOnce();
    });
    ASSERT_EQ(results.size(), 5);
    EXPECT_LE(most, 2);
    for (const QJsonObject &r : results)
        EXPECT_EQ(dataOf(r).value("result").toInt(), kResultMerged);
    // One source gives a header of 12 + 24 = 36 bytes in front of its 3 MiB, 3145764 bytes in all.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(readAll(dir.file(QString("o%1.comv").arg(i))).size(), 12 + 24 + (3 << 20));
}

TEST_F(MergeChannel, JobWhoseReplyWouldNotFitIsRefusedWithAShortReply)
{
    // A source whose path is long enough that the request fits a block but
    // the result reply, with its larger frame, would not.
    QString path = dir.path();
    // The length is spread over 200-character directories because a single name is limited to 255
    // bytes on the usual Linux file systems.
    while (path.size() < 3000)
        path += "/" + QString(200, 'd');
    QDir().mkpath(path);
    const QString src = path + "/a.rf";
    {
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    QString dst = dir.path() + "/";
    MergeJobSpec job{{src}, dst, false};
    // Each step adds one byte, so the request ends within five bytes of the limit, where it still
    // fits but the larger result reply no longer does.
    while (request({job}).size() < kMaxMessage - 5) {
        dst += "o";
        job.dstFile = dst;
    }
    ASSERT_LE(request({job}).size(), kMaxMessage);
    ASSERT_GT(resultMessage(job, kResultFailed).size(), kMaxMessage);

    auto poller = makePoller();
    ASSERT_TRUE(client.writeRequest(request({job})));
    poller->pollOnce();
    client.takeReply();
    // The job is refused before it is started or queued, which is why the source can be expected
    // unchanged at the end.
    EXPECT_EQ(poller->runningJobs() + poller->waitingJobs(), 0);
    QVector<QByteArray> raw;
    const QVector<QJsonObject> results = client.collectResults(1, [&] { poller->pollOnce(); }, nullptr, &raw);
    ASSERT_EQ(results.size(), 1);
    QJsonParseError err;
    // A reply cut to the block size would fail to parse; the short one has to be whole JSON and
    // still name the destination in full.
    QJsonDocument::fromJson(raw.last(), &err);
    EXPECT_EQ(err.error, QJsonParseError::NoError);
    EXPECT_EQ(dataOf(results[0]).value("dstFile").toString(), dst);
    EXPECT_EQ(dataOf(results[0]).value("result").toInt(), kResultFailed);
    EXPECT_EQ(readAll(src), "kept");
}

// Checks the limit from both ends: SharedBlock writes and the separately written client reads. The
// longest text leaves just the last byte of the block for its zero, so the client has to get back
// exactly kMaxMessage bytes.
TEST_F(MergeChannel, BlockTakesAMessageOfExactlyItsSizeLessOne)
{
    SharedBlock block(QStringLiteral("ZEZ_MergeRecordFiles_ZEZ") + suffix);
    ASSERT_TRUE(block.ensureAttached());
    const QByteArray longest(kMaxMessage, 'x');
    EXPECT_FALSE(block.writeIfEmpty(longest + "y")) << "one byte more cannot keep its zero byte";
    EXPECT_TRUE(client.peekReply().isEmpty());
    EXPECT_TRUE(block.writeIfEmpty(longest));
    EXPECT_EQ(client.peekReply(), longest);
    EXPECT_FALSE(block.writeIfEmpty("{}")) << "a block that holds a message is not written";
    EXPECT_EQ(client.takeReply(), longest);
    EXPECT_TRUE(block.writeIfEmpty("{}"));
    EXPECT_EQ(client.takeReply(), QByteArray("{}"));
}

// Another local user can create the channel's segment first under Qt's
// predictable key file. Planted here by changing the owner or the mode of a
// segment this process made; the channel's own side must then refuse it.
TEST(MergeChannelOwnership, SegmentOfAnotherUserOrOpenToOthersIsRefused)
{
    // Owner and mode are varied one at a time, on the block and on its lock, because one of the
    // two can be open while the other is private. Of these cases only 0600 under our own user is
    // accepted; read access for the group, 0640, is already too much.
    struct Case {
        const char *name;
        bool semaphore; // plant on the block's lock instead of the block
        uid_t owner;    // 0: keep ours
        unsigned short mode;
        bool accepted;
    } cases[] = {
        {"private", false, 0, 0600, true},
        {"open to everyone", false, 0, 0666, false},
        {"open to the group", false, 0, 0640, false},
        {"another user's", false, 65534, 0600, false},
        {"lock open to everyone", true, 0, 0666, false},
        {"another user's lock", true, 65534, 0600, false},
    };
    for (const Case &c : cases) {
        if (c.owner && ::geteuid() != 0)
            continue; // only root can hand a segment to another user

        const QString key = QStringLiteral("ZEZ_MergeRecordFiles_ZEZ") + uniqueKeySuffix();
        QSharedMemory planted(key);
        ASSERT_TRUE(planted.create(kBlockSize)) << c.name;
        if (c.semaphore) {
            // Qt names the lock's key file like the block's, with its own prefix.
            QString semFile = planted.nativeKey();
            semFile.replace("qipc_sharedmemory_", "qipc_systemsem_");
            // With no create flag and a count of 0 this only looks up an existing semaphore; -1
            // means that none belongs to the key file named above.
            const int id = ::semget(::ftok(QFile::encodeName(semFile).constData(), 'Q'), 0, 0);
            ASSERT_NE(id, -1) << c.name;
            semid_ds ds{};
            // The current state is read first because IPC_SET writes owner, group and mode
            // together.
            ASSERT_EQ(::semctl(id, 0, IPC_STAT, &ds), 0);
            ds.sem_perm.mode = c.mode;
            if (c.owner)
                ds.sem_perm.uid = c.owner;
            ASSERT_EQ(::semctl(id, 0, IPC_SET, &ds), 0) << c.name;
        } else {
            const int id = ::shmget(::ftok(QFile::encodeName(planted.nativeKey()).constData(), 'Q'), 0, 0);
            ASSERT_NE(id, -1) << c.name;
            shmid_ds ds{};
            ASSERT_EQ(::shmctl(id, IPC_STAT, &ds), 0);
            ds.shm_perm.mode = c.mode;
            if (c.owner)
                ds.shm_perm.uid = c.owner;
            ASSERT_EQ(::shmctl(id, IPC_SET, &ds), 0) << c.name;
        }
        // Makes the block read as empty, so that a message already in it cannot be the reason why
        // writeIfEmpty fails.
        static_cast<char *>(planted.data())[0] = 0;

        SharedBlock block(key);
        EXPECT_EQ(block.ensureAttached(), c.accepted) << c.name;
        EXPECT_EQ(block.isAttached(), c.accepted) << c.name;
        EXPECT_EQ(block.writeIfEmpty("{}"), c.accepted) << c.name;
    }
}

// A lock planted by another user (open to everyone) and held down by them
// must be refused before the channel waits on it: attaching through it used
// to block the tool for good, before any ownership check could run.
TEST(MergeChannelOwnership, HeldLockOpenToOthersIsRefusedWithoutWaitingOnIt)
{
    const QString key = QStringLiteral("ZEZ_MergeRecordFiles_Progress") + uniqueKeySuffix();
    QSharedMemory planted(key);
    ASSERT_TRUE(planted.create(kBlockSize));
    QString semFile = planted.nativeKey();
    semFile.replace("qipc_sharedmemory_", "qipc_systemsem_");
    const int id = ::semget(::ftok(QFile::encodeName(semFile).constData(), 'Q'), 0, 0);
    ASSERT_NE(id, -1);
    semid_ds ds{};
    ASSERT_EQ(::semctl(id, 0, IPC_STAT, &ds), 0);
    ds.sem_perm.mode = 0666;
    ASSERT_EQ(::semctl(id, 0, IPC_SET, &ds), 0);
    ASSERT_EQ(::semctl(id, 0, SETVAL, 0), 0); // held: nobody can lock it

    SharedBlock block(key);
    // Runs in its own thread, since a call that waits on the lock would otherwise hang the test;
    // the 5 seconds turn such a wait into a failure.
    auto attached = std::async(std::launch::async, [&block] { return block.ensureAttached(); });
    const bool finished = attached.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Let go of the lock (a waiting attach, and the planted block's own
    // detach, need it), so the test can end either way.
    ::semctl(id, 0, SETVAL, 1);
    // finished keeps the answer from before the lock was released. get() blocks until the thread
    // is done, so it has to come after that release.
    EXPECT_TRUE(finished) << "the channel waited on a lock it does not own";
    EXPECT_FALSE(attached.get());
    EXPECT_FALSE(block.isAttached());
}
