// Channel records of a logged-in device: new channels become rows of the
// group-channel table on the database thread, and the record continues when
// the rows are stored.
#include "record_fixture.h"

#include "databasewrap.h"
#include "ydchanneldata.h"
#include "ydequipmenttable.h"

#include <QFile>
#include <QSqlQuery>

#include <atomic>

namespace {

using rectest::SimRecordTest;
using yd::test::waitUntil;

class ChannelEnv : public rectest::RecordingEnv {
public:
    QSet<int> existing;
    QList<int> inserted;
    // Counted on the Alarm connection's thread, read by the test's.
    std::atomic<int> alarmJobs{0};
    // As the tree does: the channels below the count are reported; the
    // others stay.
    QSet<int> existingChannelIndexes(qint64, int count) override
    {
        QSet<int> s;
        for (int i : existing)
            if (i < count)
                s << i;
        return s;
    }
    void insertChannel(ydChannelData *c) override { inserted << c->channelIndex(); }
    bool addDefaultAlarmConfigs(ydDataBase *, const QList<YdChannelRecord> &channels) override
    {
        alarmJobs += channels.size();
        return true;
    }
};

class ChannelRowsTest : public SimRecordTest {
protected:
    void SetUp() override
    {
        SimRecordTest::SetUp();
        DeviceRecordEnv::install(&cenv);
        cenv.worker = &worker;
        rectest::openMainDatabases(dir);
    }
    void TearDown() override
    {
        SimRecordTest::TearDown();
        DataBaseWrap::release("base");
        DataBaseWrap::release("Alarm");
    }
    QList<int> storedChannels(qint64 deviceId)
    {
        QList<int> out;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            q.prepare("SELECT NO FROM TGroupChannel WHERE DeviceID = ? ORDER BY NO");
            q.addBindValue(deviceId);
            if (q.exec())
                while (q.next())
                    out << q.value(0).toInt();
        });
        return out;
    }

    yd::test::TempDir dir;
    ChannelEnv cenv;
};

TEST_F(ChannelRowsTest, MissingChannelsBecomeRowsAndTheQueryWaitsForThem)
{
    ASSERT_TRUE(startSim(QJsonObject{{"channels", 4}}));
    cenv.existing = {0, 1};
    DeviceIteminfo d(true);
    setUpRecord(d);
    d.m_channelNum = 2;
    QList<bool> updates;
    QObject::connect(&d, &DeviceIteminfo::updateChannelNumAndDevType, &d,
            [&](DeviceIteminfo *, bool update) { updates << update; });
    d.login(true, true, QString());
    ASSERT_TRUE(waitUntil([&] { return d.m_connStatus == 1; }));
    ASSERT_TRUE(waitUntil([&] { return cenv.inserted.size() == 2; }));
    EXPECT_EQ(cenv.inserted, (QList<int>{2, 3}));
    EXPECT_EQ(storedChannels(d.m_id), (QList<int>{2, 3}));
    EXPECT_EQ(d.m_channelNum, 4u);
    ASSERT_FALSE(updates.isEmpty());
    EXPECT_TRUE(updates.first());
    EXPECT_TRUE(waitUntil([&] { return cenv.alarmJobs == 2; }));
    d.logout(false, false, true, true);
}

TEST_F(ChannelRowsTest, CountsThatDoNotGrowWriteNoRows)
{
    const struct { int stored, reported; unsigned after; } cases[] = {{4, 4, 4}, {8, 4, 4}};
    for (const auto &c : cases) {
        DeviceIteminfo d(false);
        d.m_id = 9;
        d.m_channelNum = uint(c.stored);
        cenv.existing = {0, 1, 2, 3};
        if (c.stored == c.reported)
            EXPECT_TRUE(d.updateChannels(c.reported, 0)) << c.stored;
        else
            EXPECT_TRUE(d.updateChannels(c.reported, d.m_analogNum)) << c.stored;
        EXPECT_EQ(d.m_channelNum, c.after);
        EXPECT_TRUE(d.m_newChannels.isEmpty());
    }
    EXPECT_TRUE(storedChannels(9).isEmpty());
}

TEST_F(ChannelRowsTest, NoChannelCountKeepsTheChannels)
{
    // A device whose information could not be read reports no channels at
    // its login; its channel records, with their names, rights and alarm
    // settings, stay until it reports a real count.
    DeviceIteminfo d(false);
    d.m_id = 9;
    d.m_channelNum = 4;
    cenv.existing = {0, 1, 2, 3};
    EXPECT_TRUE(d.updateChannels(0, 0));
    EXPECT_EQ(cenv.existing, (QSet<int>{0, 1, 2, 3}));
    EXPECT_EQ(d.m_channelNum, 4u);
    EXPECT_TRUE(d.m_newChannels.isEmpty());
    // A real, lower count lowers the count; the channels stay, and come
    // back as they were.
    EXPECT_TRUE(d.updateChannels(2, 0));
    EXPECT_EQ(cenv.existing, (QSet<int>{0, 1, 2, 3}));
    EXPECT_EQ(d.m_channelNum, 2u);
    EXPECT_TRUE(d.updateChannels(4, 0));
    EXPECT_TRUE(d.m_newChannels.isEmpty());
    EXPECT_EQ(d.m_channelNum, 4u);
}

} // namespace
