// The speaker tables and caches over the real databases: alarm audio rows
// saved (missing rows inserted, all or nothing), loaded back and asked for
// an alarm's audio; speaker-camera relations written, loaded, kept while the
// speaker is busy on a channel, and dropped with their channel or device.

#include "tree_fixture.h"

#include "ipspeakermanager.h"
#include "texttoaudiofilemanager.h"
#include "ydspeakercaches.h"

#include <QFile>
#include <QSignalSpy>

namespace {

// Two speakers and a camera with three channels, stored as device rows and loaded, with the
// text-to-speech, alarm row, speaker manager and relation objects wired together over them. Tests
// change a cache or its table, then check the other side through SQL or a newly loaded cache.
class SpeakerCaches : public treetest::TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        // The shipped texts (another suite of this program may have put its own).
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
        // Device rows go in before `loadAll`, since `findDevice` and `channelsOfDeviceAll` below
        // look up what that load brought in. The third argument gives the channels: 3 for the
        // camera yields the three asserted further down, 0 for a speaker.
        speakerId = addDeviceRows("Hall speaker", 1, 0, 1000);
        otherSpeakerId = addDeviceRows("Gate speaker", 1, 0, 1000);
        cameraId = addDeviceRows("Cam A", 1, 3, 4);
        loadAll(false);
        speaker = list->findDevice(quint64(speakerId));
        otherSpeaker = list->findDevice(quint64(otherSpeakerId));
        // A fatal assertion here ends `SetUp`, and the test body is then not run, so the tests use
        // both pointers without checking them again.
        ASSERT_TRUE(speaker && otherSpeaker);
        for (ydChannelData *c : tree->channelsOfDeviceAll(quint64(cameraId)))
            channels << c;
        ASSERT_EQ(channels.size(), 3);
        tts = std::make_unique<textToAudioFileManager>(dir.file("AudioFile"), "ENU");
        configs = std::make_unique<ydSpeakerAlarmConfig>();
        // `configs` gets a bare pointer and does not own the text-to-speech object, which
        // therefore has to outlive it.
        configs->setTextToSpeech(tts.get());
        configs->setToastHandler([this](const QString &t) { toasts << t; });
        manager = std::make_unique<IPSpeakerManager>();
        manager->setToastHandler([](const QString &) {});
        relation = std::make_unique<ydSpeakerRelation>();
        // The relation needs the manager to learn which channel a speaker is busy on; without it
        // the busy case in the relations test could not be told apart.
        relation->setSpeakerManager(manager.get());
    }
    void TearDown() override
    {
        // Users go before what they use: the relation holds the manager's pointer and the configs
        // hold that of `tts`. The base class comes last, because the device records and databases
        // are still needed until then.
        relation.reset();
        manager.reset();
        configs.reset();
        tts.reset();
        TreeTest::TearDown();
    }

    // Reads the first column of the first row on the Alarm database's own worker. The lambda
    // writes to a local by reference, so this relies on `sendSql` returning only after the lambda
    // has run. A failed query or an empty result leaves the QVariant invalid, which converts to 0
    // or an empty string.
    QVariant alarmScalar(const QString &sql)
    {
        QVariant v;
        DataBaseWrap::instance("Alarm")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            if (q.exec(sql) && q.next())
                v = q.value(0);
        });
        return v;
    }
    // Runs one statement on the same worker as `alarmScalar`; the result stays false unless the
    // statement succeeded, so callers wrap it in ASSERT_TRUE when later steps depend on it.
    bool alarmExec(const QString &sql)
    {
        bool ok = false;
        DataBaseWrap::instance("Alarm")->sendSql([&](ydDataBase *db) { ok = db->exec(sql); });
        return ok;
    }
    // A fresh cache loaded from the tables, as at the next start.
    template <typename Cache>
    std::unique_ptr<Cache> reloaded()
    {
        auto cache = std::make_unique<Cache>();
        // Entry 0 has to stay the plain single load, because every test that uses `reloaded`
        // depends on it.
        load(*cache, kLoadCases[0]);
        return cache;
    }

    // The loads of a device list in the ways they can meet: each answered
    // before the next is asked, or several asked before any answered.
    struct LoadCase {
        const char *name;
        int loads;
        // When false, the requests pile up and only the final flush in `load` delivers their
        // answers.
        bool answeredInTurn;
    };
    static constexpr LoadCase kLoadCases[] = {
        {"one load", 1, true},
        {"a second load after the first was taken in", 2, true},
        {"two loads asked before either answered", 2, false},
        {"three loads asked together", 3, false},
    };
    // Asks for the rows `c.loads` times and returns once the answers have reached the cache. Two
    // loads answered in turn run as reload, answer, reload, answer, answer; two asked together run
    // as reload, reload, answer.
    template <class Cache> void load(Cache &cache, const LoadCase &c)
    {
        // A load answers with its event; flushing both workers lets it arrive.
        auto answer = [this, &cache] {
            // An empty job queued behind the load's own work: once it has run, the load's query
            // has run too. Both workers are flushed because alarm rows and relations live in
            // different databases.
            DataBaseWrap::instance("Alarm")->sendSql([](ydDataBase *) {});
            flushDatabase();
            // No event loop runs in these tests, so the posted answer is delivered by hand, and
            // only to this cache.
            QCoreApplication::sendPostedEvents(&cache);
        };
        for (int i = 0; i < c.loads; ++i) {
            cache.reload();
            if (c.answeredInTurn)
                answer();
        }
        // For loads asked together this is the only delivery; after loads answered in turn it
        // finds nothing left.
        answer();
    }

    qint64 speakerId = 0, otherSpeakerId = 0, cameraId = 0;
    // Borrowed from the loaded device list; the fixture never deletes them.
    DeviceIteminfo *speaker = nullptr, *otherSpeaker = nullptr;
    QList<ydChannelData *> channels;
    // Declared in order of dependence, so that even without `TearDown` the members would be
    // destroyed from the relation back to `tts`.
    std::unique_ptr<textToAudioFileManager> tts;
    std::unique_ptr<ydSpeakerAlarmConfig> configs;
    std::unique_ptr<IPSpeakerManager> manager;
    std::unique_ptr<ydSpeakerRelation> relation;
    QStringList toasts;
};

TEST_F(SpeakerCaches, ASpeakerWithoutRowsHasTenAndASaveInsertsMissingRowsAndUpdatesTheRest)
{
    // Nothing is stored yet, so these ten rows are defaults made up by the cache: kind -1 for
    // unassigned, an empty path, one play.
    QList<SpeakerAlarmConfig> rows = configs->configsOfSpeaker(speaker);
    ASSERT_EQ(rows.size(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(rows[i].DeviceID, speakerId);
        // Numbers count from 1 while the list counts from 0, so `rows[2]` below is `number = 3` in
        // the SQL.
        EXPECT_EQ(rows[i].number, i + 1);
        EXPECT_EQ(rows[i].AlarmType, -1);
        EXPECT_EQ(rows[i].Type, SpeakerAlarmConfig::File);
        EXPECT_TRUE(rows[i].Path.isEmpty());
        EXPECT_EQ(rows[i].PlayCount, 1);
    }
    EXPECT_TRUE(configs->configsOfSpeaker(nullptr).isEmpty());
    rows[2].AlarmType = 7;
    rows[2].Path = "/sounds/door.wav";
    rows[2].PlayCount = 3;
    ASSERT_TRUE(configs->saveConfigs(speaker, rows));
    // All ten rows are written although only one was changed.
    EXPECT_EQ(alarmScalar("SELECT COUNT(*) FROM TSpeakerAlarmConfig").toInt(), 10);

    // A row lost from the table comes back with the next save; the others update.
    ASSERT_TRUE(alarmExec(QStringLiteral("DELETE FROM TSpeakerAlarmConfig WHERE number = 5")));
    rows[2].PlayCount = 4;
    ASSERT_TRUE(configs->saveConfigs(speaker, rows));
    // Ten again proves nine updates and one insert: inserting everything would give 19 rows,
    // updating alone would leave 9.
    EXPECT_EQ(alarmScalar("SELECT COUNT(*) FROM TSpeakerAlarmConfig").toInt(), 10);
    EXPECT_EQ(alarmScalar("SELECT PlayCount FROM TSpeakerAlarmConfig WHERE number = 3").toInt(), 4);

    auto again = reloaded<ydSpeakerAlarmConfig>();
    QList<SpeakerAlarmConfig> loaded = again->configsOfSpeaker(speaker);
    std::sort(loaded.begin(), loaded.end(), [](const auto &a, const auto &b) { return a.number < b.number; });
    EXPECT_EQ(loaded, rows) << "the rows come back, the lost one at the end of the table";
}

TEST_F(SpeakerCaches, AFailedSaveKeepsNothingAndSaysSo)
{
    QList<SpeakerAlarmConfig> rows = configs->configsOfSpeaker(speaker);
    rows[0].AlarmType = 1;
    rows[0].Path = "/sounds/first.wav";
    // This first save creates the rows, so the next one updates them and the BEFORE UPDATE trigger
    // can fire.
    ASSERT_TRUE(configs->saveConfigs(speaker, rows));
    // The table refuses one row of the next save.
    ASSERT_TRUE(alarmExec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON TSpeakerAlarmConfig WHEN "
                                         "NEW.Path = 'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    QList<SpeakerAlarmConfig> next = rows;
    next[0].Path = "/sounds/second.wav";
    // Row 7 is refused while row 1 carries a valid change, so finding the old path in row 1 shows
    // that the whole save was rolled back.
    next[6].Path = "refused";
    EXPECT_FALSE(configs->saveConfigs(speaker, next));
    EXPECT_EQ(alarmScalar("SELECT Path FROM TSpeakerAlarmConfig WHERE number = 1").toString(), "/sounds/first.wav")
        << "the rows before the refused one are not kept either";
    EXPECT_EQ(configs->configsOfSpeaker(speaker), rows) << "the cache follows the table";
}

TEST_F(SpeakerCaches, AnAlarmKindFindsItsFirstRowAndTextsAreSpoken)
{
    QList<SpeakerAlarmConfig> rows = configs->configsOfSpeaker(speaker);
    auto set = [&](int i, qint64 kind, int type, const QString &path, int count) {
        rows[i].AlarmType = kind;
        rows[i].Type = type;
        rows[i].Path = path;
        rows[i].PlayCount = count;
    };
    set(0, 3, SpeakerAlarmConfig::File, "/sounds/a.wav", 2);
    set(1, 3, SpeakerAlarmConfig::File, "/sounds/b.wav", 5);
    set(2, 5, SpeakerAlarmConfig::Text, "", 1);
    set(3, 6, SpeakerAlarmConfig::File, "", 1);
    set(4, 7, SpeakerAlarmConfig::Text, "Fire in the hall", 4);
    ASSERT_TRUE(configs->saveConfigs(speaker, rows));
    // Kind 3 sits on two rows and the first wins, giving a.wav twice rather than b.wav five times.
    // Kind 5 has an empty text, kind 6 an empty file path and kind 9 no row, so none of them
    // yields audio.
    struct Case {
        qint64 kind;
        bool found;
        QString file;  // empty: the spoken file
        int count;
    } cases[] = {
        {3, true, "/sounds/a.wav", 2},
        {5, false, {}, 0},
        {6, false, {}, 0},
        {9, false, {}, 0},
        {7, true, {}, 4},
    };
    for (const Case &c : cases) {
        QString file;
        int count = 0;
        EXPECT_EQ(configs->alarmAudio(speaker, c.kind, &file, &count), c.found) << c.kind;
        if (!c.found)
            continue;
        EXPECT_EQ(count, c.count) << c.kind;
        // For the text row the expected path comes from the same `tts` object, which must answer
        // the same text with the same file.
        if (!c.file.isEmpty())
            EXPECT_EQ(file, c.file);
        else
            EXPECT_EQ(file, tts->textToFile("Fire in the hall"));
    }
    EXPECT_TRUE(toasts.isEmpty()) << "an empty text is no failure to speak";
    QString file;
    int count = 0;
    // Kind 3 is set for the first speaker only; rows are never borrowed from another speaker.
    EXPECT_FALSE(configs->alarmAudio(otherSpeaker, 3, &file, &count));
}

TEST_F(SpeakerCaches, ASpokenFileGoesWhenNoRowOfAnySpeakerSaysItsText)
{
    QList<SpeakerAlarmConfig> a = configs->configsOfSpeaker(speaker), b = configs->configsOfSpeaker(otherSpeaker);
    a[0].Type = b[0].Type = SpeakerAlarmConfig::Text;
    a[0].Path = b[0].Path = "Leave the building";
    a[0].AlarmType = b[0].AlarmType = 2;
    ASSERT_TRUE(configs->saveConfigs(speaker, a));
    ASSERT_TRUE(configs->saveConfigs(otherSpeaker, b));
    QString file;
    int count = 0;
    ASSERT_TRUE(configs->alarmAudio(speaker, 2, &file, &count));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(configs->isTextInUse("Leave the building"));
    // Both speakers still have rows with an empty path, yet an empty text does not count as in
    // use.
    EXPECT_FALSE(configs->isTextInUse(""));

    a[0].Path = "Stay inside";
    ASSERT_TRUE(configs->saveConfigs(speaker, a));
    // One spoken file serves both speakers. The first save removes one of its two uses and the
    // file stays; the second removes the last use, and the file goes with that save.
    EXPECT_TRUE(QFile::exists(file)) << "the other speaker still says it";
    b[0].Path = "Stay inside";
    ASSERT_TRUE(configs->saveConfigs(otherSpeaker, b));
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(SpeakerCaches, RowsOfSpeakersNoLongerListedGoAtLoad)
{
    // No save comes before this in the test, so the table is created here if it is not there yet.
    ASSERT_TRUE(alarmExec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"TSpeakerAlarmConfig\" (\"ID\" INTEGER NOT NULL "
                                         "PRIMARY KEY AUTOINCREMENT,\"DeviceID\" INTEGER NOT NULL,\"number\" INTEGER "
                                         "NOT NULL,\"AlarmType\" integer NOT NULL,\"Type\" integer NOT NULL,\"Path\" "
                                         "TEXT,\"PlayCount\" integer NOT NULL)")));
    ASSERT_TRUE(alarmExec(QStringLiteral("INSERT INTO TSpeakerAlarmConfig(DeviceID,number,AlarmType,Type,Path,PlayCount) "
                                         "VALUES (%1,1,4,1,'/kept.wav',2), (99999,1,4,1,'/gone.wav',1)")
                              .arg(speakerId)));
    auto loaded = reloaded<ydSpeakerAlarmConfig>();
    // One stored row comes back as one row: the ten defaults stand in only for a speaker that has
    // none.
    ASSERT_EQ(loaded->configsOfSpeaker(speaker).size(), 1);
    EXPECT_EQ(loaded->configsOfSpeaker(speaker)[0].Path, "/kept.wav");
    // The row of device 99999, which is in no device list, is deleted from the table itself, not
    // merely skipped while loading.
    EXPECT_EQ(alarmScalar("SELECT COUNT(*) FROM TSpeakerAlarmConfig").toInt(), 1);
}

TEST_F(SpeakerCaches, EachDeviceListLoadReplacesTheRowsItFound)
{
    QList<SpeakerAlarmConfig> rows = configs->configsOfSpeaker(speaker);
    rows[1].AlarmType = 5;
    rows[1].Path = "/sounds/gate.wav";
    ASSERT_TRUE(configs->saveConfigs(speaker, rows));
    for (const LoadCase &c : kLoadCases) {
        SCOPED_TRACE(c.name);
        ydSpeakerAlarmConfig cache;
        load(cache, c);
        QList<SpeakerAlarmConfig> loaded = cache.configsOfSpeaker(speaker);
        std::sort(loaded.begin(), loaded.end(), [](const auto &a, const auto &b) { return a.number < b.number; });
        // Answers that added to the cache instead of replacing it would show here as 20 or 30
        // rows.
        ASSERT_EQ(loaded.size(), rows.size());
        EXPECT_EQ(loaded, rows);
    }
}

// The relations too: loads asked before the first answered each read their
// own rows, and the last answer leaves every relation in place.
TEST_F(SpeakerCaches, EachLoadOfTheRelationsReadsItsOwnRows)
{
    QString message;
    ASSERT_TRUE(relation->setSpeakerChannels(speaker, {channels[0], channels[1]}, &message));
    for (const LoadCase &c : kLoadCases) {
        SCOPED_TRACE(c.name);
        ydSpeakerRelation cache;
        load(cache, c);
        EXPECT_EQ(cache.channelsOfSpeaker(speaker), (QList<ydChannelData *>{channels[0], channels[1]}));
    }
}

TEST_F(SpeakerCaches, RelationsAreStoredAndFollowTheirChannelsAndDevices)
{
    QString message;
    // Channel 0 is passed twice but kept once, at its first place, which gives two entries in the
    // list and two rows in the table.
    ASSERT_TRUE(relation->setSpeakerChannels(speaker, {channels[0], channels[1], channels[0]}, &message));
    EXPECT_EQ(relation->channelsOfSpeaker(speaker), (QList<ydChannelData *>{channels[0], channels[1]}));
    EXPECT_EQ(relation->speakerForChannel(channels[1]), speaker);
    EXPECT_FALSE(relation->hasSpeaker(channels[2]));
    // Relations are read through `exec`, not `alarmScalar`: they are not in the Alarm database.
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TSpeakerChannel").toInt(), 2);

    auto loaded = reloaded<ydSpeakerRelation>();
    EXPECT_EQ(loaded->channelsOfSpeaker(speaker), (QList<ydChannelData *>{channels[0], channels[1]}));

    // A channel the speaker is busy on stays, named in the message.
    QObject cell;
    QString error;
    ASSERT_TRUE(manager->startTalk(speaker, qint64(channels[1]->id()), &error, &cell));
    // False does not mean that nothing changed: channel 2 is added and channel 0 removed, while
    // busy channel 1 is kept and placed after the requested ones.
    EXPECT_FALSE(relation->setSpeakerChannels(speaker, {channels[2]}, &message));
    EXPECT_TRUE(message.contains("Cam A ch2(Cam A)")) << message.toStdString();
    EXPECT_EQ(relation->channelsOfSpeaker(speaker), (QList<ydChannelData *>{channels[2], channels[1]}));
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TSpeakerChannel WHERE ChannelID = ?", {channels[1]->id()}).toInt(), 1);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TSpeakerChannel WHERE ChannelID = ?", {channels[0]->id()}).toInt(), 0);
    manager->playNextTask(speaker);

    // The database drops the relation with its channel row.
    exec("DELETE FROM TGroupChannel WHERE ID = ?", {channels[2]->id()});
    // Only the channel's own row was deleted above; the relation row went through the database's
    // own rules, with no call to the cache.
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TSpeakerChannel WHERE ChannelID = ?", {channels[2]->id()}).toInt(), 0);

    // The camera device goes: its channels leave every speaker's list.
    QSignalSpy removed(relation.get(), &ydSpeakerRelation::channelsRemoved);
    emit list->delDevForZEZOpReq(qulonglong(cameraId));
    EXPECT_TRUE(relation->channelsOfSpeaker(speaker).isEmpty());
    // The whole device gives one signal, not one for each channel that leaves.
    EXPECT_EQ(removed.size(), 1);
}

} // namespace
