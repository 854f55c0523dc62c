// An alarm on each road, from the device to the operator: a device object of
// each login type logs in to its stand-in (the maker's SDK face of the
// simulator, the Hikvision and Dahua stand-ins, the simulator's ONVIF face),
// the device raises a motion alarm, the installed alarm handling reads it,
// the distributor hands it to the live list, which writes its alarm-log row
// and tells the speaker and map seams. The row and its log row must be there
// within two seconds of the alarm.
#include "alarm_tablemodel.h"
#include "alarmdownloadrec.h"
#include "alarmenv.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "devicereport.h"
#include "devmsgdistributor.h"
#include "ydalarmeventmodel.h"
#include "ydalarmhandling.h"
#include "ydalarmkinds.h"
#include "ydchannelalarmconfig.h"
#include "ydchanneldata.h"

#include "databasewrap.h"
#include "logenv.h"
#include "ydalarmlogtable.h"
#include "english_texts.h"
#include "ydlog.h"

#include "devevents.h"
#include "devsim_process.h"
#include "dhnetsdk.h"
#include "dhsim.h"
#include "hiksdk.h"
#include "hiksdk_scenario.h"
#include "test_support.h"
#include "yddev.h"
#include "yddevregistry.h"
#include "ydnet.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using yd::test::waitUntil;
using namespace yd_alarm;

namespace {

// The thread sanitizer slows every memory access of ours many times over:
// there the road is still walked and its waits bound a hang, but its time is
// not held to the two seconds a normal build keeps.
#if defined(__SANITIZE_THREAD__)
constexpr bool kRoadTimeChecked = false;
#else
constexpr bool kRoadTimeChecked = true;
#endif

struct RoadCase {
    const char *name;
    int loginType;
};

const RoadCase kRoads[] = {{"Maker", 0}, {"Hikvision", 1}, {"Dahua", 2}, {"Onvif", 3}};
const char *const kDahuaIp = "10.20.30.43";
constexpr quint64 kKey = 900141;

class RoadLogin : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::Type(DevEventType::LoginResult))
            return QObject::event(e);
        const QJsonObject o = QJsonDocument::fromJson(static_cast<QDevDataEvent *>(e)->payload()).object();
        loggedIn |= o.value("status").toString() == QLatin1String("success");
        return true;
    }
    bool loggedIn = false;
};

// The alarm log as the program writes it, every row named channel 500.
class RoadLogEnv : public AlarmEnv {
public:
    AlarmLogStatement alarmLogStatement(int kind, const ydChannelData *, const QDateTime &time, int state) override
    {
        LogChannel channel;
        channel.id = 500;
        channel.groupId = 50;
        channel.deviceId = 5;
        const LogStatement s = YdLog::instance()->buildAlarmLog(kind, channel, time, state);
        return {s.sql, s.values};
    }
};

class AlarmOnRoad : public ::testing::TestWithParam<RoadCase> {
protected:
    static void SetUpTestSuite() { YdNetStandInSetRetryInterval(50); }

    void SetUp() override
    {
        const QString db = dir.file(QStringLiteral("Alarm.db"));
        ASSERT_TRUE(QFile::copy(yd::test::binDir() + QStringLiteral("/sqldatabase/Alarm.db"), db));
        QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        alarmDb = DataBaseWrap::instance(QStringLiteral("Alarm"));
        alarmDb->setCreateKey(false);
        alarmDb->open(db);
        AlarmEnv::install(&logEnv);
        installAlarmHandling();
        YdAlarmHandling::instance()->startWorker();

        record.m_id = 5;
        record.m_connStatus = 1;
        record.m_name = QStringLiteral("gate");
        channel.row.ID = 500;
        channel.row.DeviceID = 5;
        channel.row.Name = QStringLiteral("drive");
        config.fillDefaults();
        wireList();
    }

    void TearDown() override
    {
        if (dev) {
            devBase *b = dev;
            yd_dev_destroy(&b);
        }
        YdAlarmHandling::instance()->postUnregisterDevice(kKey);
        installAlarmHandling(false);
        hiksdk::reset();
        sim.stop();
        AlarmEnv::install(nullptr);
        DataBaseWrap::release(QStringLiteral("Alarm"));
    }

    // The program's road from a report to the live list: the device record
    // reads the report's starts and ends, the distributor batches them and
    // the list makes the rows and hands back their log statements.
    void wireList()
    {
        DistributorHooks &dh = distributor.hooks();
        dh.deliver = [this](quint64 id, int type, const QJsonObject &json) {
            if (id != kKey || type != 0)
                return false;
            const devreport::AlarmList alarms = devreport::readAlarmList(json, 4);
            for (const devreport::AlarmAction &a : alarms.actions)
                if (a.what == devreport::AlarmAction::Report)
                    distributor.pushAlarm(&record, a.kind, a.channel, a.value, alarms.time);
            return true;
        };
        // The road's two ends are timed as they happen, on the GUI thread:
        // not when the test's polling, itself waiting for the processor on a
        // loaded machine, comes to see them.
        dh.addAlarm = [this](DeviceIteminfo *device, const AlarmCacheEntry &entry) {
            const AlarmLogStatement s = list.addAlarm(device, entry);
            if (entry.kind == int(KindMotion) && entry.state == 1 && sinceAlarm.isValid() && listedMs < 0)
                listedMs = sinceAlarm.elapsed();
            return s;
        };
        dh.writeLog = [this](const QList<AlarmLogStatement> &statements) {
            QList<LogStatement> out;
            for (const AlarmLogStatement &s : statements)
                out.append({s.sql, s.values});
            YdAlarmLogTable::postAlarmDbJob(out);
            if (!out.isEmpty() && listedMs >= 0 && loggedMs < 0)
                loggedMs = sinceAlarm.elapsed();
        };
        AlarmListHooks &lh = list.hooks();
        lh.channelsForAlarm = [this](DeviceIteminfo *, int index) {
            return index >= 0 && index < 4 ? QList<ydChannelData *>{&channel} : QList<ydChannelData *>{};
        };
        lh.linkageOf = [this](ydChannelData *) { return &config; };
        lh.isArmedNow = [](const YdChannelAlarmConfig *, int) { return true; };
        lh.speakerAlarm = [this](ydChannelData *c, int kind) { speakerCalls.push_back({c, kind}); };
        lh.onMap = [this](ydChannelData *c) { return c == &channel; };
    }

    void startDevice(int loginType)
    {
        QByteArray json;
        switch (loginType) {
        case 0: {
            const quint16 port =
                sim.startFace("sdk", {{"channels", 4}, {"device_info", QJsonObject{{"ChannelNum", 4}}}});
            ASSERT_NE(port, 0);
            json = QStringLiteral(R"({"ip or id": "127.0.0.1", "port": %1, "user": "admin", "password": "admin"})")
                       .arg(port)
                       .toUtf8();
            break;
        }
        case 1: {
            hiksdk::reset();
            hik.password = "12345";
            hik.ip_count = 4;
            hiksdk::add_device(hik);
            json = R"({"ip or id": "127.0.0.1", "media port": 8000, "user": "admin", "password": "12345"})";
            break;
        }
        case 2: {
            const QJsonObject device{{"ip", kDahuaIp},      {"port", 37777},
                                     {"user", "admin"},      {"password", "pw-1234"},
                                     {"channels", 4},        {"device type", 20},
                                     {"camera states", QJsonArray{2, 2, 2, 2}}};
            ASSERT_TRUE(dhsim_load(QJsonDocument(QJsonObject{{"devices", QJsonArray{device}}})
                                       .toJson(QJsonDocument::Compact)
                                       .constData()));
            json = QStringLiteral(R"({"ip or id": "%1", "media port": 37777, "user": "admin", "password": "pw-1234"})")
                       .arg(kDahuaIp)
                       .toUtf8();
            break;
        }
        default:
            // The camera pushes its events to the subscription's consumer;
            // a pull point is only asked at the adapter's event period.
            ASSERT_TRUE(sim.start({"onvif"}, {{"onvif", QJsonObject{{"video_sources", 2}, {"pull_point", false}}}}));
            json = QStringLiteral(R"({"ip or id": "127.0.0.1", "media port": %1, "user": "admin", "password": "admin"})")
                       .arg(sim.port("onvif"))
                       .toUtf8();
            break;
        }
        dev = yd_dev_create(loginType);
        ASSERT_NE(dev, nullptr);
        ydLoginParam p;
        p.receiver = &login;
        p.json = json;
        p.deviceKey = kKey;
        ASSERT_EQ(dev->login(p), 0);
        ASSERT_TRUE(waitUntil([&] { return login.loggedIn; }, 20000)) << "the device logs in";
        if (loginType == 3) {
            ASSERT_TRUE(waitUntil([&] { return sim.command("onvif", "events").value("consumer").isString(); }, 20000))
                << "the adapter subscribes to the camera's events";
        }
    }

    // The device raises a motion alarm on its second channel (the ONVIF
    // face's motion event has no channel: its first source).
    void raiseMotion(int loginType)
    {
        switch (loginType) {
        case 0:
            ASSERT_EQ(sim.command("sdk", "alarm", {{"code", 191}, {"channel", 1}, {"state", 1}}).value("sent").toInt(),
                      1);
            break;
        case 1: {
            std::vector<uint8_t> motion(kHikAlarmV30Size, 0);
            const uint32_t type = 3;
            std::memcpy(motion.data(), &type, 4);
            motion[168 + hik.first_digital] = 1; // the recorder's second IP channel
            hiksdk::send_message(hik.address, hik.port, HIK_MSG_ALARM_V30, motion);
            break;
        }
        case 2: {
            const uint8_t inputs[2] = {0, 1};
            dhsim_raise_event(kDahuaIp, DH_MOTION_ALARM_EX, inputs, 2);
            break;
        }
        default: {
            const QJsonArray events{QJsonObject{{"topic", "tns1:VideoSource/MotionAlarm"},
                                                {"utc", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
                                                {"value", "true"}}};
            sim.command("onvif", "notify", {{"messages", events}});
            break;
        }
        }
    }

    int motionLogRows()
    {
        int rows = -1;
        alarmDb->sendSql({}); // flushes the batched rows
        alarmDb->sendSql([&](ydDataBase *d) {
            QSqlQuery q(d->database());
            if (q.exec("SELECT count(*) FROM TAlarmLog WHERE GroupChannelID = 500 AND LogType = 3") && q.next())
                rows = q.value(0).toInt();
        });
        return rows;
    }

    // What the log page says of each motion row of the channel, oldest first.
    QStringList motionDescriptions()
    {
        QStringList out;
        alarmDb->sendSql({});
        alarmDb->sendSql([&](ydDataBase *d) {
            QSqlQuery q(d->database());
            if (q.exec("SELECT Content FROM TAlarmLog WHERE GroupChannelID = 500 AND LogType = 3 ORDER BY ID"))
                while (q.next())
                    out << YdAlarmLogTable::contentText(quint32(q.value(0).toUInt()));
        });
        return out;
    }

    yd::test::TempDir dir;
    DataBaseWrap *alarmDb = nullptr;
    RoadLogEnv logEnv;
    yd::test::DevSimProcess sim;
    hiksdk::device hik;
    RoadLogin login;
    ydDev *dev = nullptr;
    DeviceIteminfo record{false};
    ydChannelData channel;
    YdChannelAlarmConfig config{500, true};
    DevMsgDistributor distributor;
    alarm_tablemodel list;
    std::vector<std::pair<ydChannelData *, int>> speakerCalls;
    // From the moment the device has sent its alarm; when the list made its
    // row and when its log row went to the database, -1 before.
    QElapsedTimer sinceAlarm;
    qint64 listedMs = -1, loggedMs = -1;
};

TEST_P(AlarmOnRoad, AMotionAlarmIsListedAndLoggedWithinTwoSeconds)
{
    const RoadCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startDevice(c.loginType));
    QSignalSpy onMap(&list, &alarm_tablemodel::sendAlarmInfoForEmap);
    ASSERT_EQ(motionLogRows(), 0);
    // The road begins when the device has sent the alarm: the simulator's
    // answer to the command that raised it (nothing of the road on this
    // thread runs while the command waits) is the simulator's time, not the
    // program's.
    ASSERT_NO_FATAL_FAILURE(raiseMotion(c.loginType));
    sinceAlarm.start();
    const auto listed = [&] {
        for (const alarm_modelitem *row : list.rows())
            if (row->kind == int(KindMotion) && row->state == 1)
                return true;
        return false;
    };
    // The Dahua login thread starts listening for alarms just after it
    // reported the success: its alarm is raised again until one is listed.
    QElapsedTimer sinceRaised;
    sinceRaised.start();
    ASSERT_TRUE(waitUntil(
        [&] {
            if (listed())
                return list.eventModel()->rowCount() >= 1;
            if (c.loginType == 2 && sinceRaised.elapsed() >= 50) {
                raiseMotion(c.loginType);
                sinceRaised.start();
            }
            return false;
        },
        10000))
        << "rows " << list.rows().size();
    // The log row is there (asked now and then: each look is two jobs on
    // the database's thread, which the road's own write waits behind).
    ASSERT_TRUE(yd::test::waitUntilAsking([&] { return motionLogRows() >= 1; }, 50, 10000)) << "the alarm's log row";
    ASSERT_GE(listedMs, 0);
    ASSERT_GE(loggedMs, 0);
    const qint64 ms = std::max(listedMs, loggedMs);
    if (kRoadTimeChecked) {
        EXPECT_LE(ms, 2000) << c.name << ": listed after " << listedMs << " ms, logged after " << loggedMs << " ms";
    }
    // The log tells the alarm's beginning from its end: the maker's
    // recorder ends its alarm too.
    {
        yd::test::EnglishTexts english;
        // (The camera's event service may tell the beginning twice.)
        const QStringList began = motionDescriptions();
        ASSERT_FALSE(began.isEmpty());
        for (const QString &row : began)
            EXPECT_EQ(row, "Motion detection started");
        if (c.loginType == 0) {
            ASSERT_EQ(
                sim.command("sdk", "alarm", {{"code", 191}, {"channel", 1}, {"state", 0}}).value("sent").toInt(), 1);
            ASSERT_TRUE(waitUntil([&] { return motionLogRows() >= 2; }, 10000)) << "the end's log row";
            EXPECT_EQ(motionDescriptions(), (QStringList{"Motion detection started", "Motion detection ended"}));
        }
    }
    ASSERT_FALSE(speakerCalls.empty()) << "the speaker seam hears the start";
    EXPECT_EQ(speakerCalls.front().first, &channel);
    EXPECT_EQ(speakerCalls.front().second, int(KindMotion));
    EXPECT_GE(onMap.count(), 1) << "the map seam hears of the channel on its map";
}

// The alarm-period download of a channel the device records itself, on the
// maker's road: the task searches the device's day, downloads the period by
// time and indexes the file, which ffprobe reads back with the period's
// length; a download whose link dies midway ends as a failure and is never
// indexed.
class AlarmPeriodSim : public ::testing::Test {
protected:
    static void SetUpTestSuite() { YdNetStandInSetRetryInterval(50); }

    void TearDown() override
    {
        rec.reset();
        if (dev) {
            devBase *b = dev;
            yd_dev_destroy(&b);
        }
        sim.stop();
    }

    bool startRecorder(const QJsonObject &extra)
    {
        QJsonObject cfg{{"channels", 2},
                        {"device_info", QJsonObject{{"ChannelNum", 2}}},
                        {"records", QJsonArray{QJsonObject{{"channel", 1},
                                                           {"begin", "2026-12-01 10:00:00"},
                                                           {"end", "2026-12-01 10:10:00"},
                                                           {"type", 2}}}}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            cfg[it.key()] = it.value();
        const quint16 port = sim.startFace("sdk", cfg);
        if (!port)
            return false;
        dev = yd_dev_create(0);
        ydLoginParam p;
        p.receiver = &login;
        p.json = QStringLiteral(R"({"ip or id": "127.0.0.1", "port": %1, "user": "admin", "password": "admin"})")
                     .arg(port)
                     .toUtf8();
        p.deviceKey = kKey + 1;
        if (dev->login(p) != 0 || !waitUntil([&] { return login.loggedIn; }, 20000))
            return false;
        channel.row.ID = 501;
        channel.row.DeviceID = 5;
        channel.row.NO = 1;
        rec = std::make_unique<alarmDownloadRec>();
        AlarmDownloadHooks &h = rec->hooks();
        h.hasDeviceObject = [this](ydChannelData *) { return dev != nullptr; };
        h.loggedIn = [this](ydChannelData *) { return login.loggedIn; };
        h.httpApi = [](ydChannelData *) { return false; };
        h.newRecordDetail = [](ydChannelData *) { return false; };
        h.searchRecordByDay = [this](ydChannelData *, const QByteArray &json, QObject *receiver, void *user) {
            return dev->searchRecordByDay({receiver, user, json});
        };
        h.stopRecordSearch = [this](ydChannelData *, void *handle) { dev->stopRecordSearch(handle); };
        h.downloadByTime = [this](ydChannelData *, const QByteArray &json, QObject *receiver, void *user) {
            return dev->downloadByTime({receiver, user, json});
        };
        h.stopDownload = [this](ydChannelData *, void *handle) { dev->stopDownload(handle); };
        h.recordFilePath = [this](const QDateTime &t, ydChannelData *) {
            // One file per download: a later case must not find an earlier one's.
            return dir.file(QStringLiteral("alarm-%1-%2.ts").arg(formatDateTime(t, "hhmmss")).arg(++downloads));
        };
        h.maxRecordFileSizeMb = [] { return 512; };
        h.recordDownloaded = [this](ydChannelData *, const QString &path, const QDateTime &, qint64, int kind) {
            indexed << QStringLiteral("%1 %2").arg(QFileInfo(path).fileName()).arg(kind);
        };
        return true;
    }

    // Codec of the first video stream and the file's length, as ffprobe reads them.
    static std::pair<QString, double> probe(const QString &path)
    {
        QProcess p;
        p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name:format=duration",
                            "-of", "json", path});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return {QString(), -1};
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        return {o.value("streams").toArray().first().toObject().value("codec_name").toString(),
                o.value("format").toObject().value("duration").toString().toDouble()};
    }

    yd::test::TempDir dir;
    yd::test::DevSimProcess sim;
    RoadLogin login;
    ydDev *dev = nullptr;
    ydChannelData channel;
    std::unique_ptr<alarmDownloadRec> rec;
    QStringList indexed;
    int downloads = 0;
};

TEST_F(AlarmPeriodSim, TheDownloadedPeriodPlaysAndADownloadThatDiesIsNotIndexed)
{
    // A download that does not finish (the link dies, the device refuses it,
    // or its device logs out while it runs) is told as failed where told,
    // gets no index row and leaves no part file.
    struct Case {
        const char *name;
        QJsonObject device;
        bool logsOut;
        bool whole;
    };
    const Case cases[] = {
        {"whole", {}, false, true},
        {"dies midway", {{"download_die", true}}, false, false},
        {"refused by the device", {{"download_code", 292}}, false, false},
        {"held, then its device logs out", {{"download_hold", true}}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startRecorder(c.device));
        QSignalSpy done(rec.get(), &alarmDownloadRec::downloadFileSig);
        const QDateTime begin(QDate(2026, 12, 1), QTime(10, 2, 0));
        ASSERT_TRUE(rec->addTask(&channel, begin, begin.addSecs(6), nullptr));
        if (c.logsOut) {
            const auto current = [&] { return dir.file(QStringLiteral("alarm-100200-%1.ts").arg(downloads)); };
            ASSERT_TRUE(waitUntil([&] { return downloads > 0 && QFileInfo(current()).size() > 0; }, 30000))
                << "the download has begun";
            rec->removeDevice([](ydChannelData *) { return true; });
            EXPECT_EQ(rec->queuedTasks(), 0);
            EXPECT_TRUE(done.isEmpty());
            EXPECT_TRUE(indexed.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(current())) << "no part file is left behind";
        } else {
            ASSERT_TRUE(waitUntil([&] { return done.count() == 1; }, 30000)) << "the task ends";
            const QString path = done.first().at(0).toString();
            const bool success = done.first().at(1).toBool();
            EXPECT_EQ(rec->queuedTasks(), 0);
            if (!c.whole) {
                EXPECT_FALSE(success);
                EXPECT_TRUE(indexed.isEmpty()) << indexed.join(", ").toStdString();
                EXPECT_FALSE(QFileInfo::exists(path)) << "no part file is left behind: " << path.toStdString();
            } else {
                EXPECT_TRUE(success);
                EXPECT_EQ(indexed, QStringList{QFileInfo(path).fileName() + " 0"});
                const auto [codec, seconds] = probe(path);
                EXPECT_EQ(codec, "h264") << path.toStdString();
                EXPECT_NEAR(seconds, 6.0, 1.0) << path.toStdString();
            }
        }
        TearDown();
        indexed.clear();
        login.loggedIn = false;
        dev = nullptr;
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, AlarmOnRoad, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<RoadCase> &i) { return std::string(i.param.name); });

} // namespace
