// The upgrade job of one device: which transport it keeps, what it reports
// itself, and the SDK transport's messages as the job receives them.
#include "upgrade_fixture.h"

#include "batchupgrade.h"
#include "ydhttpsupgrade.h"
#include "ydhttpupgrade.h"
#include "ydprivateupgrade.h"

#include <QCoreApplication>

namespace {

using namespace upgradetest;

UpgradeTask taskOf(int protocol, int id = 5)
{
    UpgradeTask t;
    t.id = id;
    t.protocol = protocol;
    return t;
}

TEST(BatchJob, KeepsTheTransportWhileTheProtocolStaysAndReplacesItWhenItChanges)
{
    batchUpgrade job;
    EXPECT_EQ(job.upgrader(), nullptr);
    job.setChunkSize(2048); // no raw transport yet: nothing to size
    job.setTask(taskOf(UpgradeTask::RawHttp));
    auto *raw = qobject_cast<YdHttpUpgrade *>(job.upgrader());
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->chunkSize(), 8192);
    job.setChunkSize(2048);
    EXPECT_EQ(raw->chunkSize(), 2048);

    UpgradeTask again = taskOf(UpgradeTask::RawHttp, 6);
    again.host = "10.0.0.9";
    job.setTask(again);
    EXPECT_EQ(job.upgrader(), raw) << "same protocol: same transport";
    EXPECT_EQ(raw->task().host, "10.0.0.9");
    EXPECT_EQ(raw->task().id, 6);

    QPointer<UpgradeBase> old(raw);
    job.setTask(taskOf(UpgradeTask::Https));
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(qobject_cast<YdHttpsUpgrade *>(job.upgrader()));
    job.setChunkSize(4096); // only the raw transport has chunks
    job.setTask(taskOf(UpgradeTask::DeviceSdk));
    EXPECT_TRUE(qobject_cast<YdPrivateUpgrade *>(job.upgrader()));
}

TEST(BatchJob, AnUnknownProtocolIsReportedAndLeavesNoTransport)
{
    batchUpgrade job;
    StatusLog log(&job);
    job.setTask(taskOf(UpgradeTask::RawHttp));
    job.setTask(taskOf(3, 8));
    EXPECT_EQ(log.codes, QList<int>({UpgradeProtocolError}));
    EXPECT_EQ(log.ids, QList<int>({8}));
    EXPECT_EQ(job.upgrader(), nullptr);
    job.start();
    job.stop();
    EXPECT_EQ(log.codes.size(), 1);
}

TEST(SdkTransport, MessagesOfTheSdkThreadArriveAsProgressAndStatus)
{
    YdPrivateUpgrade sdk;
    sdk.setTask(taskOf(UpgradeTask::DeviceSdk, 12));
    StatusLog log(&sdk);
    unsigned char running[16] = {0}, done[16] = {0};
    running[9] = 55;
    done[8] = 1;
    done[9] = 100;
    YdPrivateUpgrade::onSdkMessage(394, 37, &sdk);
    YdPrivateUpgrade::onSdkMessage(402, int64_t(reinterpret_cast<intptr_t>(running)), &sdk);
    YdPrivateUpgrade::onSdkMessage(402, int64_t(reinterpret_cast<intptr_t>(done)), &sdk); // a camera is done
    YdPrivateUpgrade::onSdkMessage(764, 0, &sdk);
    YdPrivateUpgrade::onSdkMessage(400, 0, &sdk);
    YdPrivateUpgrade::onSdkMessage(391, 0, nullptr); // no transport: nothing
    EXPECT_TRUE(log.codes.isEmpty() && log.progress.isEmpty()) << "delivered on the transport's thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(log.progress, QList<int>({37, 55}));
    EXPECT_EQ(log.codes, QList<int>({UpgradeWritingFlash, UpgradeWriteFailed}));
    EXPECT_EQ(log.ids, QList<int>({12, 12}));

    // A message queued before a stop belongs to the run that was stopped.
    YdPrivateUpgrade::onSdkMessage(391, 0, &sdk);
    sdk.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(log.codes.size(), 2);
}

TEST(SdkTransport, WithoutFileOrLoginTheRunEndsAtOnce)
{
    yd::test::TempDir dir;
    YdPrivateUpgrade sdk;
    sdk.setTask(taskOf(UpgradeTask::DeviceSdk));
    StatusLog log(&sdk);
    release_upgrade_file();
    sdk.start();
    ASSERT_TRUE(loadUpgradeFile(dir.write("fw.bin", firmwareBytes(4096))));
    sdk.start(); // no device context: not logged in
    EXPECT_EQ(log.codes, QList<int>({UpgradeFileError, UpgradeTransferFailed}));
    EXPECT_FALSE(sdk.running());
    release_upgrade_file();
}

class BatchJobSim : public UpgradeSimTest {};

TEST_F(BatchJobSim, TheJobPassesItsTransportsRunOnUnchanged)
{
    ASSERT_TRUE(startSim());
    loadFirmware(50000);
    batchUpgrade job;
    StatusLog log(&job);
    UpgradeTask t = task(UpgradeTask::RawHttp);
    job.setTask(t);
    job.setChunkSize(4096);
    job.start();
    ASSERT_TRUE(log.waitForEnd());
    EXPECT_EQ(log.codes, QList<int>({UpgradeAccepted}));
    EXPECT_EQ(log.ids, QList<int>({t.id}));
    EXPECT_EQ(log.progress.last(), 100);
    EXPECT_GT(log.progress.size(), 5) << "small chunks give many steps";
}

} // namespace
