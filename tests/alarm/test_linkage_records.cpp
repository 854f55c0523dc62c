// Alarm linkage records: the stored forms of kind sets and per-kind lists,
// default records, arming by schedule on the injected clock, the schema
// upgrade (old rows kept, short schedule lists padded, later columns added),
// and loading, saving and deleting through the "Alarm" connection.
#include "ydchannelalarmconfig.h"
#include "ydschedulemodel.h"

#include "alarmenv.h"
#include "databasewrap.h"
#include "dbevents.h"
#include "test_support.h"
#include "alarm_case_clock.h"
#include "yd_clock.h"
#include "ydschedules.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using yd::test::waitUntil;

namespace {

bool isAi(int k)
{
    return (k >= 24 && k <= 35) || (k >= 49 && k <= 57);
}

// What the linkage page shows of a record, as one comparable text.
QString linkageOf(const YdChannelAlarmConfig &r)
{
    QStringList parts;
    for (const AlarmKindSet *k : {&r.TriggerCapture, &r.TriggerRecord, &r.TriggerPopup, &r.TriggerSound, &r.TriggerEmail})
        parts << QString::fromLatin1(k->toBlob().toHex());
    parts << joinIdList(r.ScheduleID) << joinByteList(r.AlarmLevel) << joinByteList(r.Checkbox);
    return parts.join(QLatin1Char('|'));
}

TEST(LinkageRecordForms, KindSetsStoreSixteenLittleEndianBytes)
{
    AlarmKindSet s;
    s.set(0);
    EXPECT_EQ(s.toBlob(), QByteArray::fromHex("01000000000000000000000000000000"));
    AlarmKindSet t;
    t.set(57);
    EXPECT_EQ(t.toBlob(), QByteArray::fromHex("00000000000000020000000000000000"));
    AlarmKindSet u;
    for (int k : {3, 63, 64, 100})
        u.set(k);
    const AlarmKindSet back = AlarmKindSet::fromBlob(u.toBlob());
    EXPECT_EQ(back, u);
    for (int k = 0; k < 128; ++k)
        EXPECT_EQ(back.has(k), k == 3 || k == 63 || k == 64 || k == 100) << k;
    // NULL, short and long blobs.
    EXPECT_TRUE(AlarmKindSet::fromBlob(QByteArray()).isEmpty());
    EXPECT_TRUE(AlarmKindSet::fromBlob(QByteArray::fromHex("01")).has(0));
    EXPECT_EQ(AlarmKindSet::fromBlob(u.toBlob() + "xyz"), u);
    u.set(3, false);
    EXPECT_FALSE(u.has(3));
}

TEST(LinkageRecordForms, PerKindListsPadToFiftyEightEntries)
{
    QStringList thirty;
    for (int i = 0; i < 30; ++i)
        thirty << QString::number(i == 5 ? 7 : 1);
    const QVector<quint64> ids = parseScheduleIds(thirty.join(","));
    ASSERT_EQ(ids.size(), 58);
    EXPECT_EQ(ids[5], 7u);
    EXPECT_EQ(ids[29], 1u);
    for (int k = 30; k < 58; ++k)
        EXPECT_EQ(ids[k], isAi(k) ? 2u : 1u) << k;
    EXPECT_EQ(ids[17], 1u);

    const QVector<quint64> empty = parseScheduleIds(QString());
    EXPECT_EQ(empty[0], 0u) << "an empty text is one empty part";
    EXPECT_EQ(empty[1], 1u);
    EXPECT_EQ(parseScheduleIds("x,3")[0], 0u);
    EXPECT_EQ(joinIdList(parseScheduleIds(joinIdList(ids))), joinIdList(ids));

    const QVector<quint8> levels = parseByteList("3,,2");
    ASSERT_EQ(levels.size(), 58);
    EXPECT_EQ(levels[0], 3);
    EXPECT_EQ(levels[1], 0);
    EXPECT_EQ(levels[2], 2);
    EXPECT_EQ(levels[57], 0);
    EXPECT_EQ(joinByteList({1, 0, 3}), "1,0,3");
}

TEST(LinkageRecordForms, EveryEntryReadsAsQtsOwnConversionReadsIt)
{
    // Plain digits take a quick road; every other form must still read as it
    // always did, overflow and junk as 0, a level past 255 cut to its byte.
    const QStringList entries = {"7",    "007",   "300",        "999999999",  "4294967295",           "4294967296",
                                 " 5",   "5 ",    "+5",         "-5",         "5x",                   "",
                                 "٣", "0x1f", "123456789012345678", "18446744073709551615", "18446744073709551616",
                                 "9999999999", "99999999999999999999"};
    for (const QString &e : entries) {
        const QString text = e + QStringLiteral(",1");
        EXPECT_EQ(parseByteList(text)[0], quint8(e.toUInt())) << e.toStdString();
        EXPECT_EQ(parseByteList(text)[1], 1) << e.toStdString();
        EXPECT_EQ(parseScheduleIds(text)[0], e.toULongLong()) << e.toStdString();
        EXPECT_EQ(parseScheduleIds(text)[1], 1u) << e.toStdString();
    }
}

class LinkageEnv : public AlarmEnv {
public:
    bool emailOnConnectionLost() const override { return email; }
    bool email = false;
};

TEST(LinkageRecordForms, NewRecordsCaptureAiKindsAndSoundWhenTheConnectionIsLost)
{
    LinkageEnv env;
    AlarmEnv::install(&env);
    for (bool email : {false, true}) {
        env.email = email;
        YdChannelAlarmConfig r(42, false);
        EXPECT_EQ(r.ChannelID, 42u);
        EXPECT_FALSE(r.isChannel);
        EXPECT_EQ(r.AIBit, 2047u);
        ASSERT_EQ(r.ScheduleID.size(), 58);
        for (int k = 0; k < 58; ++k) {
            EXPECT_EQ(r.TriggerCapture.has(k), isAi(k)) << k;
            EXPECT_EQ(r.TriggerSound.has(k), k == 17) << k;
            EXPECT_EQ(r.TriggerEmail.has(k), email && k == 17) << k;
            EXPECT_FALSE(r.TriggerRecord.has(k) || r.TriggerPopup.has(k)) << k;
            EXPECT_EQ(r.ScheduleID[k], (isAi(k) || k == 17) ? 2u : 1u) << k;
            EXPECT_EQ(r.AlarmLevel[k], 0);
            EXPECT_EQ(r.Checkbox[k], 1);
        }
    }
    AlarmEnv::install(nullptr);
}

// A site's channels mostly keep the default lists: new records, and records
// read back with those lists, hold one shared copy; a record that changes its
// list changes only its own.
TEST(LinkageRecordForms, RecordsWithTheDefaultListsShareOneCopyUntilOneChangesItsOwn)
{
    YdChannelAlarmConfig a(1, true), b(2, true), device(1, false);
    for (const YdChannelAlarmConfig *r : {&b, &device}) {
        EXPECT_TRUE(r->ScheduleID.isSharedWith(a.ScheduleID));
        EXPECT_TRUE(r->AlarmLevel.isSharedWith(a.AlarmLevel));
        EXPECT_TRUE(r->Checkbox.isSharedWith(a.Checkbox));
    }
    const QVector<quint64> read = parseScheduleIds(joinIdList(a.ScheduleID));
    EXPECT_TRUE(read.isSharedWith(a.ScheduleID));
    EXPECT_TRUE(parseByteList(joinByteList(a.AlarmLevel)).isSharedWith(a.AlarmLevel));
    EXPECT_TRUE(parseByteList(joinByteList(a.Checkbox)).isSharedWith(a.Checkbox));

    a.ScheduleID[3] = 7;
    a.Checkbox[0] = 0;
    EXPECT_EQ(a.ScheduleID[3], 7u);
    EXPECT_EQ(b.ScheduleID[3], 1u);
    EXPECT_EQ(read[3], 1u);
    EXPECT_EQ(b.Checkbox[0], 1);
    EXPECT_FALSE(a.ScheduleID.isSharedWith(b.ScheduleID));
    // A list that differs is read as it is, a copy of its own.
    const QVector<quint64> own = parseScheduleIds(joinIdList(a.ScheduleID));
    EXPECT_EQ(own, a.ScheduleID);
    EXPECT_FALSE(own.isSharedWith(b.ScheduleID));
    EXPECT_EQ(parseByteList(joinByteList(a.Checkbox)), a.Checkbox);
}

TEST(LinkageRecordForms, ArmingFollowsTheScheduleCellOfThePresentHalfHour)
{
    struct Case {
        QDateTime at;
        int cell;
    };
    const Case cases[] = {
        {QDateTime(QDate(2026, 12, 19), QTime(23, 45)), 335}, // Saturday
        {QDateTime(QDate(2026, 12, 20), QTime(0, 10)), 0},    // Sunday
        {QDateTime(QDate(2026, 12, 21), QTime(12, 30)), 73},  // Monday
        {QDateTime(QDate(2026, 12, 21), QTime(12, 29)), 72},
    };
    YdChannelAlarmConfig r;
    r.ScheduleID[0] = 9;
    r.ScheduleID[1] = 2;
    r.ScheduleID[2] = 1;
    r.ScheduleID[3] = 10; // no such template
    for (const auto &c : cases) {
        EXPECT_EQ(scheduleCellOf(c.at), c.cell);
        yd::ManualClock &clock = yd::test::alarmCaseClock(c.at);
        yd::ScopedClock scoped(clock);
        AlarmScheduleRecord only;
        only.ID = 9;
        only.halfHours[size_t(c.cell)] = 1;
        AlarmScheduleRecord others;
        others.ID = 9;
        others.halfHours.fill(1);
        others.halfHours[size_t(c.cell)] = 0;
        EXPECT_TRUE(r.isArmedNow(0, {&only})) << c.cell;
        EXPECT_FALSE(r.isArmedNow(0, {&others})) << c.cell;
        EXPECT_TRUE(r.isArmedNow(1, {})) << "always";
        EXPECT_FALSE(r.isArmedNow(2, {&others})) << "never";
        EXPECT_FALSE(r.isArmedNow(3, {&only})) << "unknown template";
        EXPECT_FALSE(r.isArmedNow(58, {&only}));
    }
}

// ---- the table on the "Alarm" connection ------------------------------------------------------

class LinkageTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        configTableRecreated = false;
        qDeleteAll(channelAlarmConfigMap());
        channelAlarmConfigMap().clear();
        liveBefore = YdChannelAlarmConfig::liveCount();
        DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("Alarm"));
        w->setCreateKey(false);
        w->open(dir.file(QStringLiteral("Alarm.db")));
        cache = std::make_unique<ydChannelAlarm>();
    }
    void TearDown() override
    {
        DataBaseWrap::release(QStringLiteral("Alarm"));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        cache.reset();
        // A load also hands the schedule templates over.
        qDeleteAll(startupScheduleList());
        startupScheduleList().clear();
        qDeleteAll(channelAlarmConfigMap());
        channelAlarmConfigMap().clear();
        configTableRecreated = false;
        // Every record the worker made went to the map or was freed.
        EXPECT_EQ(YdChannelAlarmConfig::liveCount(), liveBefore) << "records nobody freed";
    }
    void exec(const QStringList &sqls)
    {
        ASSERT_TRUE(yddb::alarmDb()->sendSql([&](ydDataBase *db) {
            for (const QString &s : sqls)
                EXPECT_TRUE(db->exec(s)) << s.toStdString();
        }));
    }
    // The rows of a query, each as its columns' values.
    QList<QVariantList> rows(const QString &sql)
    {
        QList<QVariantList> out;
        yddb::alarmDb()->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
            while (q.next()) {
                QVariantList r;
                for (int i = 0; i < q.record().count(); ++i)
                    r << q.value(i);
                out << r;
            }
        });
        return out;
    }
    void upgrade()
    {
        ASSERT_TRUE(yddb::alarmDb()->sendSql([](ydDataBase *db) { YdChannelAlarmConfigTable::upgradeSchema(db); }));
    }
    // Loads every row into the map and waits for the end-of-load event.
    bool load()
    {
        struct Receiver : QObject {
            bool done = false;
            bool event(QEvent *e) override
            {
                if (e->type() == QEvent::Type(1061)) {
                    done = static_cast<QDataBaseEvent *>(e)->status() == 3;
                    return true;
                }
                return QObject::event(e);
            }
        } receiver;
        cache->reload(&receiver);
        return waitUntil([&] { return receiver.done; });
    }
    YdChannelAlarmConfig *record(quint64 id, bool isChannel = true)
    {
        return channelAlarmConfigMap().value(ChannelConfigKey(id, isChannel));
    }

    // Waits until the worker has run every job posted before.
    void drainWorker() { ASSERT_TRUE(yddb::alarmDb()->sendSql([](ydDataBase *) {})); }

    yd::test::TempDir dir;
    std::unique_ptr<ydChannelAlarm> cache;
    int liveBefore = 0;
};

// The channel list walks the device models, which only the GUI thread may
// read: it is asked for there, never inside the load's job.
TEST_F(LinkageTable, AMissingTableIsCreatedAndEveryDeviceGetsDefaultRowsAtTheLoad)
{
    upgrade();
    EXPECT_TRUE(configTableRecreated);
    std::vector<QThread *> listedOn;
    cache->hooks().allChannels = [&listedOn] {
        listedOn.push_back(QThread::currentThread());
        return QList<AlarmChannelRef>{{11, 1}, {12, 1}, {21, 2}};
    };
    ASSERT_TRUE(load());
    EXPECT_EQ(listedOn, std::vector<QThread *>{QCoreApplication::instance()->thread()});
    ASSERT_TRUE(waitUntil([&] { return channelAlarmConfigMap().size() == 5; }));
    for (quint64 c : {11, 12, 21})
        ASSERT_NE(record(c), nullptr) << c;
    for (quint64 d : {1, 2})
        ASSERT_NE(record(d, false), nullptr) << d;
    EXPECT_GT(record(12)->ID, record(11)->ID);
    EXPECT_EQ(rows("SELECT count(*) FROM TChannelAlarmConfig")[0][0].toInt(), 5);
}

TEST_F(LinkageTable, SchemaUpgradeKeepsTheRowsOfAnOldTable)
{
    // A table from before device rows and the later columns.
    exec({"CREATE TABLE TChannelAlarmConfig(ID INTEGER PRIMARY KEY AUTOINCREMENT, ChannelID INTEGER, "
          "TriggerCapture BLOB, TriggerRecord BLOB, TriggerPopup BLOB, TriggerSound BLOB, AlarmType INTEGER, "
          "IntelligentBit BIGINT, AIFDAlarm TEXT, AILPDAlarm TEXT, AIBit BIGINT, ScheduleID TEXT)",
          "INSERT INTO TChannelAlarmConfig(ChannelID, TriggerRecord, AlarmType, AIFDAlarm, AIBit, ScheduleID) "
          "VALUES (31, x'01000000000000000000000000000000', 4, '3-4', 5, '2,7,1')",
          "INSERT INTO TChannelAlarmConfig(ChannelID, TriggerPopup, ScheduleID) VALUES (32, x'02', '1')"});
    upgrade();
    EXPECT_FALSE(configTableRecreated) << "the kept rows are not overwritten by defaults";
    ASSERT_TRUE(load());
    ASSERT_TRUE(waitUntil([&] { return channelAlarmConfigMap().size() == 2; }));
    const YdChannelAlarmConfig *a = record(31);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->TriggerRecord.has(0));
    EXPECT_EQ(a->AlarmType, 4);
    EXPECT_EQ(a->AIFDAlarm, "3-4");
    EXPECT_EQ(a->AIBit, 5u);
    EXPECT_EQ(a->ScheduleID[1], 7u);
    // The short schedule list was padded: AI kinds from entry 3 on are
    // captured at all times, the others never armed.
    for (int k = 3; k < 58; ++k) {
        EXPECT_EQ(a->ScheduleID[k], isAi(k) ? 2u : 1u) << k;
        EXPECT_EQ(a->TriggerCapture.has(k), isAi(k)) << k;
    }
    // The new columns read as nothing: no e-mail, level 0; a kind without a
    // mark is checked, as a new record has it (read as unchecked, every
    // alarm of a kept channel was dropped where the marks are tested).
    EXPECT_TRUE(a->TriggerEmail.isEmpty());
    for (int k = 0; k < 58; ++k) {
        EXPECT_EQ(a->AlarmLevel[k], 0);
        EXPECT_EQ(a->Checkbox[k], 1) << k;
    }
    ASSERT_NE(record(32), nullptr);
    EXPECT_TRUE(record(32)->TriggerPopup.has(1));
    EXPECT_TRUE(rows("SELECT name FROM sqlite_master WHERE name = 'TChannelAlarmConfigOld'").isEmpty());
    // A second upgrade changes nothing.
    upgrade();
    EXPECT_EQ(rows("SELECT count(*) FROM TChannelAlarmConfig")[0][0].toInt(), 2);
}

// The kept rows are channel rows; each device gets its own row once the
// channels are known, as its channels hold it when they agree, else the
// defaults. Without it the device view showed defaults and saved nothing.
TEST_F(LinkageTable, DevicesOfAKeptTableGetTheirRowFromTheirChannels)
{
    exec({"CREATE TABLE TChannelAlarmConfig(ID INTEGER PRIMARY KEY AUTOINCREMENT, ChannelID INTEGER, "
          "TriggerCapture BLOB, TriggerRecord BLOB, TriggerPopup BLOB, TriggerSound BLOB, AlarmType INTEGER, "
          "IntelligentBit BIGINT, AIFDAlarm TEXT, AILPDAlarm TEXT, AIBit BIGINT, ScheduleID TEXT)",
          // device 3: channels that differ; device 4: two alike; device 5: one channel
          "INSERT INTO TChannelAlarmConfig(ChannelID, TriggerRecord, ScheduleID) VALUES (31, x'01', '7')",
          "INSERT INTO TChannelAlarmConfig(ChannelID, TriggerRecord, ScheduleID) VALUES (32, x'02', '7')",
          "INSERT INTO TChannelAlarmConfig(ChannelID, TriggerPopup, ScheduleID) VALUES (41, x'04', '2,7')",
          "INSERT INTO TChannelAlarmConfig(ChannelID, TriggerPopup, ScheduleID) VALUES (42, x'04', '2,7')",
          "INSERT INTO TChannelAlarmConfig(ChannelID, TriggerSound, ScheduleID) VALUES (51, x'08', '1,1,9')"});
    upgrade();
    ASSERT_TRUE(load());
    const QList<AlarmChannelRef> site{{31, 3}, {32, 3}, {41, 4}, {42, 4}, {51, 5}, {61, 6}};
    cache->createMissingConfigs(site);
    ASSERT_TRUE(waitUntil([&] { return channelAlarmConfigMap().size() == 10; }));
    const YdChannelAlarmConfig fresh(0, false);
    struct Case {
        quint64 device;
        quint64 like; // the channel whose linkage the device row holds, 0: the defaults
    } cases[] = {{3, 0}, {4, 41}, {5, 51}, {6, 0}};
    for (const Case &c : cases) {
        const YdChannelAlarmConfig *d = record(c.device, false);
        ASSERT_NE(d, nullptr) << c.device;
        const YdChannelAlarmConfig *like = c.like ? record(c.like) : &fresh;
        ASSERT_NE(like, nullptr) << c.device;
        EXPECT_EQ(linkageOf(*d), linkageOf(*like)) << c.device;
    }
    EXPECT_TRUE(record(4, false)->TriggerPopup.has(2));
    EXPECT_EQ(record(5, false)->ScheduleID[2], 9u);
    // Stored, and only once: the next start finds them.
    EXPECT_EQ(rows("SELECT count(*) FROM TChannelAlarmConfig WHERE isChannel = 0")[0][0].toInt(), 4);
    cache->createMissingConfigs(site);
    drainWorker();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rows("SELECT count(*) FROM TChannelAlarmConfig")[0][0].toInt(), 10);
}

TEST_F(LinkageTable, LaterColumnsAreAddedToATableThatLacksThem)
{
    exec({"CREATE TABLE TChannelAlarmConfig(ID INTEGER PRIMARY KEY AUTOINCREMENT, ChannelID INTEGER, "
          "TriggerCapture BLOB, TriggerRecord BLOB, TriggerPopup BLOB, TriggerSound BLOB, AlarmType INTEGER, "
          "IntelligentBit BIGINT, AIFDAlarm TEXT, AILPDAlarm TEXT, AIBit BIGINT, ScheduleID TEXT, isChannel INTEGER)",
          "INSERT INTO TChannelAlarmConfig(ChannelID, ScheduleID, isChannel) VALUES (5, '" +
              QStringList(QVector<QString>(58, "1").toList()).join(",") + "', 0)"});
    upgrade();
    EXPECT_FALSE(configTableRecreated);
    EXPECT_EQ(rows("SELECT TriggerEmail, AlarmLevel, CheckBox FROM TChannelAlarmConfig").size(), 1);
    ASSERT_TRUE(load());
    ASSERT_TRUE(waitUntil([&] { return record(5, false) != nullptr; }));
    // A full schedule list is left as it is: no capture added.
    EXPECT_TRUE(record(5, false)->TriggerCapture.isEmpty());
}

// A table made at this start gets its default rows with the first load only;
// a later load of the same run keeps what was saved meanwhile.
TEST_F(LinkageTable, ALaterLoadOfANewTableKeepsTheSavedRecordsAndAddsNoRows)
{
    upgrade();
    ASSERT_TRUE(configTableRecreated);
    cache->hooks().allChannels = [] { return QList<AlarmChannelRef>{{11, 1}}; };
    ASSERT_TRUE(load());
    ASSERT_TRUE(waitUntil([&] { return record(11) != nullptr && record(1, false) != nullptr; }));
    record(11)->TriggerEmail.set(0);
    record(11)->modified = true;
    QSignalSpy answer(cache.get(), &ydChannelAlarm::ModifyChnConfigReq);
    cache->saveModified();
    ASSERT_TRUE(waitUntil([&] { return answer.size() == 1; }));
    ASSERT_TRUE(answer[0][0].toBool());

    YdChannelAlarmConfig *held = record(11);
    ASSERT_TRUE(load());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM TChannelAlarmConfig")[0][0].toInt(), 2) << "one channel and one device row";
    ASSERT_NE(record(11), nullptr);
    EXPECT_TRUE(record(11)->TriggerEmail.has(0)) << "the saved record, not a new default";
    // The record pages point at stays; the loaded copies are freed.
    EXPECT_EQ(record(11), held);
    EXPECT_EQ(YdChannelAlarmConfig::liveCount(), liveBefore + channelAlarmConfigMap().size());
}

// A save can bring records the map lacks: their rows are made with the
// operator's values and the map takes them; a key that has a row by then is
// not doubled and the answer says the save did not all go through.
TEST_F(LinkageTable, ASaveStoresRecordsThatHadNoRow)
{
    upgrade();
    cache->createMissingConfigs({{11, 1}});
    ASSERT_TRUE(waitUntil([&] { return channelAlarmConfigMap().size() == 2; }));
    QSignalSpy answer(cache.get(), &ydChannelAlarm::ModifyChnConfigReq);
    const struct {
        quint64 id;
        bool isChannel;
        bool ok;
        int rows; // in the table afterwards
    } cases[] = {{12, true, true, 3}, {2, false, true, 4}, {11, true, false, 4}};
    for (const auto &c : cases) {
        answer.clear();
        auto *fresh = new YdChannelAlarmConfig(c.id, c.isChannel);
        fresh->TriggerPopup.set(5);
        fresh->AlarmLevel[5] = 2;
        cache->saveModified({fresh});
        ASSERT_TRUE(waitUntil([&] { return answer.size() == 1; })) << c.id;
        EXPECT_EQ(answer[0][0].toBool(), c.ok) << c.id;
        EXPECT_EQ(rows("SELECT count(*) FROM TChannelAlarmConfig")[0][0].toInt(), c.rows) << c.id;
        const YdChannelAlarmConfig *r = record(c.id, c.isChannel);
        ASSERT_NE(r, nullptr) << c.id;
        EXPECT_EQ(r->TriggerPopup.has(5), c.ok) << c.id << ": the map's record is the stored one";
        if (c.ok)
            EXPECT_EQ(rows(QStringLiteral("SELECT AlarmLevel FROM TChannelAlarmConfig WHERE ChannelID = %1 AND "
                                          "isChannel = %2")
                               .arg(c.id)
                               .arg(int(c.isChannel)))[0][0]
                          .toString()
                          .section(QLatin1Char(','), 5, 5),
                      "2")
                << c.id;
    }
}

TEST_F(LinkageTable, TheWorkerSavesTheRecordsAsTheyWereWhenTheSaveWasAsked)
{
    upgrade();
    ASSERT_TRUE(cache->table()->insertChannelDefaults({{7, 1}, {8, 1}}));
    ASSERT_TRUE(load());
    ASSERT_TRUE(waitUntil([&] { return channelAlarmConfigMap().size() == 2; }));
    YdChannelAlarmConfig *r = record(7);
    ASSERT_NE(r, nullptr);
    QSignalSpy answer(cache.get(), &ydChannelAlarm::ModifyChnConfigReq);

    // Hold the worker so that the page's next edit lands before the write.
    QSemaphore hold;
    yddb::alarmDb()->postSql([&](ydDataBase *) { hold.acquire(); });
    r->TriggerRecord.set(0);
    r->AlarmLevel[0] = 3;
    r->AIFDAlarm = "1-2";
    r->modified = true;
    cache->saveModified();
    r->AIFDAlarm = "edited after the save";
    r->TriggerRecord.set(0, false);
    hold.release();
    ASSERT_TRUE(waitUntil([&] { return answer.size() == 1; }));
    EXPECT_TRUE(answer[0][0].toBool());
    const auto saved = rows("SELECT AIFDAlarm, TriggerRecord, AlarmLevel FROM TChannelAlarmConfig WHERE ChannelID = 7");
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0][0].toString(), "1-2");
    EXPECT_TRUE(AlarmKindSet::fromBlob(saved[0][1].toByteArray()).has(0));
    EXPECT_TRUE(saved[0][2].toString().startsWith("3,0,"));
    // The answer cleared the flags; the unmodified record was not written.
    EXPECT_TRUE(waitUntil([&] { return !r->modified; }));
    EXPECT_EQ(rows("SELECT AIFDAlarm FROM TChannelAlarmConfig WHERE ChannelID = 8")[0][0].toString(), "");
}

// The worker's answers (records loaded or made, a save's result, deletes)
// are signalled on the GUI thread, where the cache's receivers and the
// records the signals carry are read.
TEST_F(LinkageTable, TheWorkersAnswersAreSignalledOnTheGuiThread)
{
    upgrade();
    ASSERT_TRUE(cache->table()->insertChannelDefaults({{7, 1}, {8, 1}}));
    std::vector<std::pair<const char *, QThread *>> seen;
    const auto note = [&](const char *what) { seen.emplace_back(what, QThread::currentThread()); };
    QObject::connect(cache.get(), &ydChannelAlarm::addChnConfig, cache.get(), [&] { note("added"); },
                     Qt::DirectConnection);
    QObject::connect(cache.get(), &ydChannelAlarm::ModifyChnConfigReq, cache.get(), [&] { note("saved"); },
                     Qt::DirectConnection);
    QObject::connect(cache.get(), &ydChannelAlarm::delChnConfig, cache.get(), [&] { note("deleted"); },
                     Qt::DirectConnection);
    struct Step {
        const char *what;
        std::function<void()> ask;
    };
    const Step steps[] = {
        {"added", [&] { ASSERT_TRUE(load()); }},
        {"added", [&] { cache->createMissingConfigs({{9, 2}}); }},
        {"saved",
         [&] {
             ASSERT_NE(record(7), nullptr);
             record(7)->modified = true;
             cache->saveModified();
         }},
        {"deleted", [&] { cache->table()->deleteConfig(7, true); }},
        {"deleted", [&] { cache->table()->deleteConfigsAsync({8}, true); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        seen.clear();
        ASSERT_NO_FATAL_FAILURE(step.ask());
        ASSERT_TRUE(waitUntil([&] {
            for (const auto &s : seen)
                if (!std::strcmp(s.first, step.what))
                    return true;
            return false;
        }));
        for (const auto &s : seen)
            EXPECT_EQ(s.second, qApp->thread()) << s.first << " on another thread than the GUI thread";
    }
    EXPECT_EQ(record(7), nullptr);
    EXPECT_EQ(record(8), nullptr);
    EXPECT_NE(record(9), nullptr);
}

// The records a job makes are freed when their answer never reaches the
// map: the cache went after the job ran and before the GUI thread took the
// answer, or before the job even ran; and those the map took go with the
// cache.
TEST_F(LinkageTable, RecordsOfAnAnswerForAGoneCacheAreFreed)
{
    upgrade();
    ASSERT_TRUE(cache->table()->insertChannelDefaults({{5, 1}}));
    enum When { BeforeTheAnswer, BeforeTheJob, AfterTheMapTookThem };
    const struct {
        const char *name;
        When when;
    } cases[] = {{"gone before the answer", BeforeTheAnswer},
                 {"gone before the job", BeforeTheJob},
                 {"gone after the map took them", AfterTheMapTookThem}};
    quint64 channel = 7;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cache = std::make_unique<ydChannelAlarm>();
        QSemaphore hold;
        if (c.when == BeforeTheJob)
            yddb::alarmDb()->postSql([&](ydDataBase *) { hold.acquire(); });
        cache->createMissingConfigs({{channel, 1}, {channel + 1, 1}});
        cache->reload(nullptr);
        if (c.when == BeforeTheJob) {
            cache.reset();
            hold.release();
            drainWorker();
        } else {
            drainWorker();
            if (c.when == AfterTheMapTookThem) {
                QCoreApplication::sendPostedEvents();
                ASSERT_NE(record(channel), nullptr);
                ASSERT_NE(record(5), nullptr);
            }
            cache.reset();
        }
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(channelAlarmConfigMap().isEmpty());
        EXPECT_EQ(YdChannelAlarmConfig::liveCount(), liveBefore);
        // The rows were written all the same.
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM TChannelAlarmConfig WHERE ChannelID = %1").arg(channel))[0][0].toInt(), 1);
        channel += 2;
    }
    cache = std::make_unique<ydChannelAlarm>();
}

TEST_F(LinkageTable, DeletedSchedulesAreNeverArmedAndSaved)
{
    upgrade();
    ASSERT_TRUE(cache->table()->insertChannelDefaults({{7, 1}}));
    ASSERT_TRUE(load());
    ASSERT_TRUE(waitUntil([&] { return record(7) != nullptr; }));
    record(7)->ScheduleID[0] = 5;
    record(7)->ScheduleID[1] = 6;
    record(7)->ScheduleID[8] = 5;
    int busy = -1;
    cache->hooks().busy = [&](int s) { busy = s; };
    QSignalSpy answer(cache.get(), &ydChannelAlarm::ModifyChnConfigReq);
    cache->resetSchedules({5});
    EXPECT_EQ(busy, 35);
    EXPECT_EQ(record(7)->ScheduleID[0], 1u);
    EXPECT_EQ(record(7)->ScheduleID[8], 1u);
    EXPECT_EQ(record(7)->ScheduleID[1], 6u);
    ASSERT_TRUE(waitUntil([&] { return answer.size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return busy == 0; })) << "the answer hides the busy indicator";
    const QVector<quint64> stored =
        parseScheduleIds(rows("SELECT ScheduleID FROM TChannelAlarmConfig WHERE ChannelID = 7")[0][0].toString());
    EXPECT_EQ(stored[0], 1u);
    EXPECT_EQ(stored[1], 6u);
}

TEST_F(LinkageTable, DeletesReachTheMapAndMissingRowsAreCreated)
{
    upgrade();
    cache->createMissingConfigs({{7, 1}, {8, 1}, {9, 2}});
    ASSERT_TRUE(waitUntil([&] { return channelAlarmConfigMap().size() == 5; }));
    // Only what is missing is created again.
    cache->createMissingConfigs({{7, 1}, {10, 2}});
    ASSERT_TRUE(waitUntil([&] { return record(10) != nullptr; }));
    EXPECT_EQ(rows("SELECT count(*) FROM TChannelAlarmConfig WHERE isChannel = 1")[0][0].toInt(), 4);
    // A new channel of a device with a row gives that device no second row.
    EXPECT_EQ(rows("SELECT count(*) FROM TChannelAlarmConfig WHERE isChannel = 0 AND ChannelID = 2")[0][0].toInt(), 1);

    QSignalSpy deleted(cache.get(), &ydChannelAlarm::delChnConfig);
    cache->table()->deleteConfigsAsync({7, 99}, true);
    ASSERT_TRUE(waitUntil([&] { return deleted.size() == 1; }));
    EXPECT_EQ(deleted[0][0].value<QList<quint64>>(), (QList<quint64>{7, 99}));
    ASSERT_TRUE(waitUntil([&] { return record(7) == nullptr; }));
    cache->table()->deleteConfig(2, false);
    ASSERT_TRUE(waitUntil([&] { return record(2, false) == nullptr; }));
    EXPECT_NE(record(8), nullptr);
    EXPECT_EQ(rows("SELECT count(*) FROM TChannelAlarmConfig WHERE ChannelID IN (7, 2)")[0][0].toInt(), 0);

    // Channels that record on alarm: channel rows and device rows' channels.
    record(8)->TriggerRecord.set(0);
    record(1, false)->TriggerRecord.set(1);
    cache->hooks().channelsOfDevice = [](quint64 d) { return d == 1 ? QList<quint64>{7, 8, 20} : QList<quint64>{}; };
    EXPECT_EQ(cache->countAlarmRecordChannels(), 3);
}

// A site's channels in one call: some with rows already, one listed twice,
// a device whose channels all had rows but which has none itself. Each
// channel and device ends with exactly one row.
TEST_F(LinkageTable, ASitesChannelsGetOneRowEachWhateverAlreadyExists)
{
    upgrade();
    constexpr quint64 kDevices = 150, kPerDevice = 12;
    QList<AlarmChannelRef> site, existing;
    for (quint64 d = 1; d <= kDevices; ++d)
        for (quint64 c = 0; c < kPerDevice; ++c) {
            const AlarmChannelRef ref{1000 + d * kPerDevice + c, d};
            site.append(ref);
            if (d == 1 || c % 3 == 0)
                existing.append(ref);
        }
    site.append(site[kPerDevice + 1]);   // a channel without a row, twice
    ASSERT_TRUE(cache->table()->insertChannelDefaults(existing));
    cache->createMissingConfigs(site);
    drainWorker();
    const auto counts = rows("SELECT isChannel, count(*), count(DISTINCT ChannelID) FROM TChannelAlarmConfig "
                             "GROUP BY isChannel ORDER BY isChannel");
    ASSERT_EQ(counts.size(), 2);
    EXPECT_EQ(counts[0][1].toULongLong(), kDevices) << "one row a device";
    EXPECT_EQ(counts[0][2].toULongLong(), kDevices);
    EXPECT_EQ(counts[1][1].toULongLong(), kDevices * kPerDevice) << "one row a channel";
    EXPECT_EQ(counts[1][2].toULongLong(), kDevices * kPerDevice);
}

} // namespace
