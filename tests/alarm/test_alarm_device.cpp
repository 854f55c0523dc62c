// The alarm road from a simulated device: the simulator sends binary alarm
// messages in both layouts and HTTP alarm pushes, the device layer hands them
// to the installed alarm handling, and the reports reach the GUI thread.
#include "alarm_case_clock.h"
#include "date_text.h"
#include "ydalarmhandling.h"
#include "ydalarmkinds.h"
#include "devmsgdistributor.h"
#include "alarm_tablemodel.h"
#include "ydalarmeventmodel.h"
#include "ydchannelalarmconfig.h"
#include "ydchanneldata.h"
#include "ydalarmlinkmodel.h"
#include "deviceiteminfo.h"
#include "devicereport.h"
#include "mailsettingsstore.h"
#include "loopback_mail_store.h"
#include "smtp_server_process.h"
#include "ydemailmanager.h"
#include "ydsmtpclient.h"

#include "alarmenv.h"
#include "databasewrap.h"
#include "dbevents.h"
#include "ydschedulemodel.h"
#include "logenv.h"
#include "ydalarmlogtable.h"
#include "ydlog.h"

#include "devevents.h"
#include "devsim_process.h"
#include "test_support.h"
#include "yd_clock.h"
#include "yddev.h"
#include "yddevregistry.h"
#include "ydnet.h"
#include "ydplay.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using yd::test::waitUntil;
using namespace yd_alarm;

namespace {

// The device record's stand-in: it only notes a successful login.
class LoginSink : public QObject {
public:
    // Reads the login result's JSON payload. Only the status "success" sets the flag, so a refused
    // login leaves it false and loginTo() runs into its timeout. The event counts as handled
    // either way; other events go on to QObject.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::Type(DevEventType::LoginResult)) {
            const QJsonObject o = QJsonDocument::fromJson(static_cast<QDevDataEvent *>(e)->payload()).object();
            if (o.value("status").toString() == QLatin1String("success"))
                loggedIn = true;
            return true;
        }
        return QObject::event(e);
    }
    bool loggedIn = false;
};

// Fixture for one simulated device on one handling instance. loginTo() brings the device up,
// alarm() makes the simulator send, and the connection made in SetUp() sorts what comes back into
// `entries` (report type 0, one element per alarm entry) and `others` (other types, kept whole).
class AlarmFromDevice : public ::testing::Test {
protected:
    // A setting of the network layer, not of one device, so it is made once per suite and before a
    // test logs in.
    static void SetUpTestSuite() { YdNetStandInSetRetryInterval(50); }

    // Channel 500 (number 1, sub stream) records on motion through the
    // device object of this test: the list's hooks for an alarm recording,
    // all but where the file goes.
    void wireRecordingChannel(alarm_tablemodel &list, ydChannelData &channel, YdChannelAlarmConfig &config)
    {
        // The id 500 is also the key under which the linkage tests store this channel's record, so
        // the two must stay equal.
        channel.row.ID = 500;
        channel.row.NO = 1;
        channel.row.StreamType = 1;
        config.fillDefaults();
        config.TriggerRecord.set(KindMotion);
        // The hooks hold `channel`, `config` and `list` by reference, so the caller's objects must
        // live as long as the list can call them. A test may replace single hooks afterwards; the
        // linkage tests do so with linkageOf and isArmedNow.
        AlarmListHooks &lh = list.hooks();
    // Ignores the channel index: whatever channel an alarm names, this one channel gets it.
    lh.channelsForAlarm = [&](DeviceIteminfo *, int) { return QList<ydChannelData *>{&channel}; };
    lh.linkageOf = [&](ydChannelData *) { return &config; };
    lh.isArmedNow = [](const YdChannelAlarmConfig *, int) { return true; };
    // Reads `dev` when it is called, not when it is wired, so a test may wire the list before
    // loginTo() has created the device.
    lh.hasDeviceObject = [&](ydChannelData *) { return dev != nullptr; };
    lh.openAlarmStream = [&](ydChannelData *, const QByteArray &json) {
        ydSessionParam p;
        // What the preview has to tell goes to the list itself, as the list is the one that asked
        // for the stream.
        p.receiver = &list;
        p.json = json;
        return dev->openPreview(p);
    };
    lh.startLocalRecord = [&](ydChannelData *, void *h, const QByteArray &json) { return dev->startLocalRecord(h, json); };
    // The recording hangs on the preview's handle, so it is stopped first, while the handle is
    // still open.
    lh.closeAlarmStream = [&](ydChannelData *, void *h) {
        dev->stopLocalRecord(h);
        dev->closePreview(h);
    };
    }

    // The handling is installed and its worker is running before a test creates its device, so the
    // first message after the login already finds its receiver.
    void SetUp() override
    {
        installAlarmHandling();
        h = YdAlarmHandling::instance();
        h->startWorker();
        // guiReceiver is the context object: a report emitted on the worker thread is queued to
        // the thread guiReceiver lives in, and the lambda can fill the vectors without a lock. The
        // handling is a shared instance, hence the check of the device key.
        conn = QObject::connect(h, &YdAlarmHandling::processFinished, &guiReceiver, [this](quint64 dev, int type, QJsonObject j) {
            if (dev != key)
                return;
            // Adds 1 for a report that arrives on another thread than the application's; tests
            // expect the sum to stay 0.
            offGuiThread += QThread::currentThread() != qApp->thread();
            // Type 0 is flattened: a report whose "alarm list" holds two objects adds two elements
            // to `entries`, in list order. Tests therefore count entries, not reports.
            if (type == 0)
                for (const QJsonValue &v : j.value("alarm list").toArray())
                    entries.push_back(v.toObject());
            else
                others.emplace_back(type, j);
        });
    }
    // Takes things down against the flow of data: the device first, so that it sends nothing more,
    // then the connection and the key in the handling, then the handling, and the simulator last.
    void TearDown() override
    {
        // Null when loginTo() failed before creating a device, or when a derived fixture's
        // logout() has already destroyed it.
        if (dev) {
            // yd_dev_destroy() takes the address of a devBase pointer, and the address of a ydDev
            // pointer does not convert to that, so a copy of the base type is passed.
            devBase *b = dev;
            yd_dev_destroy(&b);
        }
        // Does nothing if the test has already cut this connection itself.
        QObject::disconnect(conn);
        h->postUnregisterDevice(key);
        installAlarmHandling(false);
        sim.stop();
    }

    // Starts the simulator's "sdk" face with `config`, creates the device and waits for the
    // success event at `sink`. Call it once per test: it overwrites `dev` without destroying an
    // earlier object. When no port comes back it returns false with `dev` still null.
    bool loginTo(const QJsonObject &config)
    {
        const quint16 port = sim.startFace("sdk", config);
        if (!port)
            return false;
        dev = yd_dev_create(0);
        ydLoginParam p;
        p.receiver = &sink;
        // Only the port varies; it is whatever the simulator reports for this start, so no fixed
        // port is needed.
        p.json = QStringLiteral("{\"ip or id\": \"127.0.0.1\", \"port\": %1, \"user\": \"admin\", \"password\": \"admin\"}")
                     .arg(port)
                     .toUtf8();
        // Ties the login to the reports: processFinished carries this key back, and SetUp() and
        // the deliver hooks filter by it.
        p.deviceKey = key;
        // The return value only says that the login was accepted; its outcome comes later as an
        // event. EXPECT is used because ASSERT can't return from a function with a bool result.
        EXPECT_EQ(dev->login(p), 0);
        return waitUntil([&] { return sink.loggedIn; });
    }
    // Sends one alarm message through the simulator and returns its answer. The tests check "sent"
    // in it, so that a message that was not sent fails at once and not as a timeout later.
    QJsonObject alarm(const QJsonObject &args) { return sim.command("sdk", "alarm", args); }

    // Waits until `n` entries have arrived and a little more could not.
    bool waitEntries(size_t n) { return waitUntil([&] { return entries.size() >= n; }); }

    static constexpr quint64 key = 900001;
    yd::test::DevSimProcess sim;
    LoginSink sink;
    // Owned by the fixture: created in loginTo(), destroyed in TearDown() or by a derived
    // fixture's logout(). Null means that there is no device object, and hooks test for that.
    ydDev *dev = nullptr;
    YdAlarmHandling *h = nullptr;
    // Reports reach the test on the GUI thread, as they reach the distributor.
    QObject guiReceiver;
    QMetaObject::Connection conn;
    // Alarm entries in order of arrival. Several tests compare the whole vector, so order and
    // surplus entries count too.
    std::vector<QJsonObject> entries;
    std::vector<std::pair<int, QJsonObject>> others;
    int offGuiThread = 0;
};

// One message to send: the code and, for code 251, the flags that decide its kind. The other codes
// go out with flags 0.
struct WireCase {
    int code;
    unsigned flags;
};

// Every message code, and code 251 with each flag that chooses a kind and
// one that chooses none.
std::vector<WireCase> wireCases()
{
    std::vector<WireCase> out;
    int n = 0;
    const int *codes = sdkAlarmCodes(&n);
    // Code 251 is left out here because its kind depends on the flags; it is added below once for
    // each flag.
    for (int i = 0; i < n; ++i)
        if (codes[i] != 251)
            out.push_back({codes[i], 0});
    for (unsigned f : {0x8u, 0x20u, 0x40u, 0x80u, 0x100u, 0x200u, 0x400u, 0x800u, 0x10u})
        out.push_back({251, f});
    return out;
}

// Sends a start and an end for each case and builds the expected entries from the same kind and
// key tables the program uses. It therefore checks the way through the device layer and the order,
// not the tables themselves.
TEST_F(AlarmFromDevice, SingleChannelMessagesOfEveryCodeReachTheGuiThreadAsStartsAndEnds)
{
    ASSERT_TRUE(loginTo({{"channels", 4}, {"device_info", QJsonObject{{"ChannelNum", 4}}}}));
    std::vector<QJsonObject> expected;
    for (const auto &c : wireCases()) {
        for (int state : {1, 0})
            ASSERT_EQ(alarm({{"code", c.code}, {"channel", 2}, {"state", state}, {"flags", int(c.flags)}})
                          .value("sent").toInt(), 1);
        // A negative kind means the message is no alarm. It has been sent all the same, and since
        // nothing is added to `expected`, an entry made from it would break the comparison at the
        // end.
        const int kind = sdkAlarmKind(c.code, c.flags);
        if (kind < 0)
            continue;
        const QString k = QString::fromLatin1(alarmKindJsonKey(kind));
        expected.push_back({{"channel", 2}, {k, 1}});
        expected.push_back({{"channel", 2}, {k, 0}});
    }
    // The wait ends at "at least" this many entries, so it alone would not notice a surplus one.
    ASSERT_TRUE(waitEntries(expected.size())) << entries.size() << " of " << expected.size() << ", short "
                                              << h->shortMessageCount();
    // Nothing more comes: the last message was processed with the others.
    ASSERT_EQ(alarm({{"code", 191}, {"channel", 3}, {"state", 1}}).value("sent").toInt(), 1);
    // The message on channel 3 serves as an end mark: a surplus entry from the earlier messages
    // would stand before it and make the vectors differ.
    ASSERT_TRUE(waitEntries(expected.size() + 1));
    expected.push_back({{"channel", 3}, {"motion", 1}});
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(offGuiThread, 0);
}

TEST_F(AlarmFromDevice, MaskMessagesAndShortMessagesFromADeviceWithAlarmChannelMasks)
{
    // Bit 2 of byte 247 of the device information: the device sends masks.
    ASSERT_TRUE(loginTo({{"channels", 40},
                         {"device_info", QJsonObject{{"ChannelNum", 40}, {"u8", QJsonObject{{"247", 4}}}}}}));
    // The counter belongs to the shared handling and may hold counts from earlier tests, so only
    // the difference is checked.
    const quint64 shortBefore = h->shortMessageCount();
    // A message cut to the single-channel size is short for this device.
    ASSERT_EQ(alarm({{"code", 192}, {"form", "mask"}, {"states", QJsonObject{{"1", 1}}}, {"size", 28}})
                  .value("sent").toInt(), 1);
    // With 40 channels the valid indexes are 0 to 39. Channels 0 and 35 start; 39 has state 0 and
    // never started, so it gives no end; 40 lies outside and is dropped. Two entries remain.
    ASSERT_EQ(alarm({{"code", 192}, {"form", "mask"}, {"states", QJsonObject{{"0", 1}, {"35", 1}, {"39", 0}, {"40", 1}}}})
                  .value("sent").toInt(), 1);
    // The flags 0x48 are 0x40 and 0x08 together, yet one message gives one kind: a single "lcd"
    // entry is expected for channel 35.
    ASSERT_EQ(alarm({{"code", 251}, {"form", "mask"}, {"flags", 0x48}, {"states", QJsonObject{{"35", 1}}}})
                  .value("sent").toInt(), 1);
    ASSERT_TRUE(waitEntries(3));
    EXPECT_EQ(entries, (std::vector<QJsonObject>{{{"channel", 0}, {"io", 1}},
                                                 {{"channel", 35}, {"io", 1}},
                                                 {{"channel", 35}, {"lcd", 1}}}));
    // The short message was sent before the three entries waited for, so it has been dealt with by
    // now. It is counted once and adds no entry.
    EXPECT_EQ(h->shortMessageCount() - shortBefore, 1u);
}

TEST_F(AlarmFromDevice, HttpAlarmPushesReachTheGuiThreadWithTheirChannelStatus)
{
    ASSERT_TRUE(loginTo({{"channels", 2}, {"device_info", QJsonObject{{"ChannelNum", 2}}}}));
    int channels = 0, analog = 0;
    // The counts and the device type come from the logged-in device, so the name in the push is
    // built from the same values the device layer works with. A name written out here could miss
    // its channel.
    ASSERT_TRUE(dev->getChannelCounts(&channels, &analog));
    const QString name = alarmChannelName(1, channels, analog, 0, dev->getDeviceType());
    // One channel with three facts: a plain boolean alarm, an alarm named by its int_subtype, and
    // a connection status. The first two belong in the alarm entry, the third in a report of its
    // own.
    const QJsonObject push{
        {"result", "success"},
        {"data", QJsonObject{{"alarm_list",
                              QJsonArray{QJsonObject{{"channel_alarm",
                                                      QJsonArray{QJsonObject{{"channel", name},
                                                                             {"motion_alarm", true},
                                                                             {"alarm_state", QJsonArray{QJsonObject{{"int_subtype", "fireDetect"}}}},
                                                                             {"camera_connect_status",
                                                                              QJsonObject{{"connect_status", "Online"}}}}}}}}}}}};
    ASSERT_EQ(sim.command("sdk", "http_alarm", {{"json", push}}).value("sent").toInt(), 1);
    ASSERT_TRUE(waitEntries(1));
    // The status comes as a separate report, so having the alarm entry does not mean that it is
    // there too.
    ASSERT_TRUE(waitUntil([&] { return !others.empty(); }));
    // Both alarms of the channel share one entry, with one key for each kind.
    EXPECT_EQ(entries[0], (QJsonObject{{"channel", 1}, {"motion", 1}, {"fireDetect", 1}}));
    EXPECT_EQ(others[0].first, 1);
    // The position in the array is the channel index. Channel 0 does not occur in the push and
    // stays at -1, which means unknown and not offline; channel 1 is "Online" and gets 1.
    EXPECT_EQ(others[0].second,
              (QJsonObject{{"channel status", QJsonArray{QJsonObject{{"online", -1}}, QJsonObject{{"online", 1}}}}}));
    EXPECT_EQ(offGuiThread, 0);
}

TEST_F(AlarmFromDevice, ABurstOfMessagesLosesNoStartOrEnd)
{
    ASSERT_TRUE(loginTo({{"channels", 4}, {"device_info", QJsonObject{{"ChannelNum", 4}}}}));
    QJsonArray messages;
    // Eight messages: a start and an end for channel 0, then for channel 1, and so on. Sent 50
    // times they make 400.
    for (int ch = 0; ch < 4; ++ch)
        for (int state : {1, 0})
            messages.append(QJsonObject{{"code", 192}, {"channel", ch}, {"state", state}});
    const int repeat = 50;
    ASSERT_EQ(sim.command("sdk", "alarm_burst", {{"messages", messages}, {"repeat", repeat}}).value("sent").toInt(),
              repeat * 8);
    ASSERT_TRUE(waitEntries(size_t(repeat * 8))) << entries.size();
    // Each channel alternates start and end, in the order sent.
    int state[4] = {0, 0, 0, 0};
    // The expected value is always the opposite of the channel's last one, beginning with 1. If an
    // end were lost, two starts would follow each other: state is 1, 0 is expected, 1 arrives.
    for (const QJsonObject &e : entries) {
        const int ch = e.value("channel").toInt();
        // Guards the index into `state` below; it has to stop the test, not just note a failure.
        ASSERT_TRUE(ch >= 0 && ch < 4);
        EXPECT_EQ(e.value("io").toInt(), 1 - state[ch]);
        state[ch] = e.value("io").toInt();
    }
    // The wait above accepts more than 400 entries; this line rules out extra ones.
    EXPECT_EQ(entries.size(), size_t(repeat * 8));
}

// The alarm log as the program writes it: rows named by the test, their
// statements built by the log writer.
class LogRowEnv : public AlarmEnv {
public:
    // The channel pointer is left alone on purpose: the test passes a made-up address, and reading
    // through it would crash. The ids are fixed instead, and 500 is the one the test's query looks
    // for.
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

// Follows one start and one end from the simulator through handling, distributor, list item and
// log writer into the database file. It builds list items without a list, because only their log
// statements matter here.
TEST_F(AlarmFromDevice, AnAlarmFromTheSimulatorEndsAsAlarmLogRows)
{
    yd::test::TempDir dir;
    // Works on a copy, so the rows of this test do not land in the database beside the program.
    const QString db = dir.file(QStringLiteral("Alarm.db"));
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + QStringLiteral("/sqldatabase/Alarm.db"), db));
    // QFile::copy() takes over the permissions of the source; a read-only source would give a copy
    // that takes no rows.
    QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap *alarmDb = DataBaseWrap::instance(QStringLiteral("Alarm"));
    alarmDb->setCreateKey(false);
    alarmDb->open(db);
    LogRowEnv env;
    AlarmEnv::install(&env);

    // The device record's part: each report's starts and ends become entries.
    DevMsgDistributor distributor;
    // Made-up addresses that serve only as identities. They may be passed on and compared but not
    // dereferenced, here or in code that these hooks reach.
    auto *record = reinterpret_cast<DeviceIteminfo *>(quintptr(0x5000));
    auto *channel = reinterpret_cast<ydChannelData *>(quintptr(0x6000));
    DistributorHooks &hooks = distributor.hooks();
    // Takes only alarm reports (type 0) of this test's device and answers false to the rest.
    hooks.deliver = [&](quint64 id, int type, const QJsonObject &json) {
        if (id != key || type != 0)
            return false;
        // The time stands once in the report, so all of its entries share it.
        const QDateTime time = parseDateTime(json.value("alarm time").toString(), "yyyy-MM-dd hh:mm:ss");
        for (const QJsonValue &v : json.value("alarm list").toArray()) {
            const QJsonObject e = v.toObject();
            // Besides "channel", each key of an entry is an alarm kind and its value the state. An
            // entry like {"channel": 1, "motion": 1, "fireDetect": 1} would become two pushes,
            // both for channel 1.
            for (auto it = e.begin(); it != e.end(); ++it)
                if (it.key() != QLatin1String("channel"))
                    distributor.pushAlarm(record, alarmKindForJsonKey(it.key()), e.value("channel").toInt(),
                                          it.value().toInt(), time);
        }
        return true;
    };
    int listed = 0;
    // Takes the place of the list: a temporary item is built for the entry, and its log statement,
    // made through LogRowEnv, goes back to the distributor.
    hooks.addAlarm = [&](DeviceIteminfo *device, const AlarmCacheEntry &entry) {
        ++listed;
        return alarm_modelitem(device, entry, channel).logStatement;
    };
    // The distributor's statements and the log writer's are separate types with the same two
    // parts, so they are copied over one by one before they are posted.
    hooks.writeLog = [](const QList<AlarmLogStatement> &statements) {
        QList<LogStatement> out;
        for (const AlarmLogStatement &s : statements)
            out.append({s.sql, s.values});
        YdAlarmLogTable::postAlarmDbJob(out);
    };

    ASSERT_TRUE(loginTo({{"channels", 4}, {"device_info", QJsonObject{{"ChannelNum", 4}}}}));
    for (int state : {1, 0})
        ASSERT_EQ(alarm({{"code", 191}, {"channel", 1}, {"state", state}}).value("sent").toInt(), 1);
    // The fixture's own connection still works beside the distributor. This wait shows that the
    // reports arrived, the next one that the distributor passed them on.
    ASSERT_TRUE(waitEntries(2));
    ASSERT_TRUE(waitUntil([&] { return listed == 2; })) << "the batch timer hands them to the list";
    // Stays -1 until a query succeeds, so a failure message tells a failing query from an empty
    // table.
    int rows = -1;
    ASSERT_TRUE(waitUntil([&] {
        alarmDb->sendSql({}); // flushes the batched rows
        // `rows` is read right after this call, so the test relies on sendSql() having run the job
        // before it returns.
        alarmDb->sendSql([&](ydDataBase *d) {
            QSqlQuery q(d->database());
            if (q.exec("SELECT count(*) FROM TAlarmLog WHERE GroupChannelID = 500 AND LogType = 3") && q.next())
                rows = q.value(0).toInt();
        });
        return rows == 2;
    })) << rows;
    // `env` is a local object: it has to be taken out before the function ends, or later items
    // would ask a dead environment.
    AlarmEnv::install(nullptr);
    DataBaseWrap::release(QStringLiteral("Alarm"));
}

// Uses the real list, so an alarm must lead to a row, an event and a picture fetched from the
// simulator. The channel counts as armed, and capture is ticked for each linked kind.
TEST_F(AlarmFromDevice, AnAlarmFromTheSimulatorBecomesAListRowWithTheDeviceSnapshot)
{
    yd::test::TempDir dir;
    DevMsgDistributor distributor;
    alarm_tablemodel list;
    auto *record = reinterpret_cast<DeviceIteminfo *>(quintptr(0x5000));
    ydChannelData channel;
    channel.row.ID = 500;
    channel.row.DeviceID = 5;
    channel.row.NO = 1;
    YdChannelAlarmConfig config(500, true);
    config.fillDefaults();
    for (int kind = 0; kind < kLinkedKinds; ++kind)
        config.TriggerCapture.set(kind);

    DistributorHooks &hooks = distributor.hooks();
    hooks.deliver = [&](quint64 id, int type, const QJsonObject &json) {
        if (id != key || type != 0)
            return false;
        const QDateTime time = parseDateTime(json.value("alarm time").toString(), "yyyy-MM-dd hh:mm:ss");
        for (const QJsonValue &v : json.value("alarm list").toArray()) {
            const QJsonObject e = v.toObject();
            for (auto it = e.begin(); it != e.end(); ++it)
                if (it.key() != QLatin1String("channel"))
                    distributor.pushAlarm(record, alarmKindForJsonKey(it.key()), e.value("channel").toInt(),
                                          it.value().toInt(), time);
        }
        return true;
    };
    hooks.addAlarm = [&](DeviceIteminfo *device, const AlarmCacheEntry &entry) { return list.addAlarm(device, entry); };

    AlarmListHooks &lh = list.hooks();
    // Only the index that belongs to the channel finds it, so an alarm delivered with a wrong
    // index would leave the list without a row for it.
    lh.channelsForAlarm = [&](DeviceIteminfo *, int index) {
        return index == channel.channelIndex() ? QList<ydChannelData *>{&channel} : QList<ydChannelData *>{};
    };
    lh.linkageOf = [&](ydChannelData *) { return &config; };
    lh.isArmedNow = [](const YdChannelAlarmConfig *, int) { return true; };
    lh.capturePath = [&](const QDateTime &, ydChannelData *, int kind) {
        return dir.file(QStringLiteral("snap-%1.jpg").arg(kind));
    };
    lh.deviceObjectOf = [&](ydChannelData *) -> devBase * { return dev; };
    // The snapshot goes to the real device object; without one the result is -1.
    lh.captureFromDevice = [](devBase *d, const AlarmCaptureRequest &, const QByteArray &json) {
        return d ? d->captureFromDevice(json) : -1;
    };

    ASSERT_TRUE(loginTo({{"channels", 4}, {"device_info", QJsonObject{{"ChannelNum", 4}}}}));
    ASSERT_EQ(alarm({{"code", 191}, {"channel", 1}, {"state", 1}}).value("sent").toInt(), 1);
    QString path;
    // The row appears first, the picture file and the event row may follow later, so all three are
    // polled together. The check for an empty list must come first, since first() needs an
    // element.
    ASSERT_TRUE(waitUntil([&] {
        if (list.rows().isEmpty())
            return false;
        path = list.rows().first()->capturePath;
        return !path.isEmpty() && QFile::exists(path) && list.eventModel()->rowCount() == 1;
    })) << "rows " << list.rows().size();
    EXPECT_EQ(list.rows().first()->state, 1);
    EXPECT_TRUE(list.rows().first()->captureLinked);
    // A null image means that the file can't be decoded, so this checks the content and not just
    // that a file exists.
    EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
}

// Puts the alarm straight into the list and takes only the pictures from the simulator. What is
// tested is the recording's start, its exact end and the closing of the file.
TEST_F(AlarmFromDevice, AnAlarmRecordsTheChannelThroughTheDeviceUntilItsTimeIsUp)
{
    // Time in the list moves only through advance(), and the guard puts the clock in for the
    // length of this test.
    yd::ManualClock &clock = yd::test::alarmCaseClock();
    yd::ScopedClock clockGuard(clock);
    yd::test::TempDir dir;
    alarm_tablemodel list;
    auto *record = reinterpret_cast<DeviceIteminfo *>(quintptr(0x5000));
    ydChannelData channel;
    YdChannelAlarmConfig config(500, true);
    wireRecordingChannel(list, channel, config);
    AlarmListHooks &lh = list.hooks();
    lh.recordPath = [&](const QDateTime &, ydChannelData *) { return dir.file(QStringLiteral("alarm.mp4")); };
    int begun = 0, ended = 0;
    lh.beginAlarmRecord = [&](ydChannelData *, DeviceIteminfo *, const QString &, int, const QDateTime &) { ++begun; };
    lh.endAlarmRecord = [&](ydChannelData *) { ++ended; };

    ASSERT_TRUE(loginTo({{"channels", 4}, {"size", "160x120"}, {"device_info", QJsonObject{{"ChannelNum", 4}}}}));
    AlarmCacheEntry e;
    e.kind = KindMotion;
    e.channel = 1;
    e.state = 1;
    e.time = clock.now();
    list.addAlarm(record, e);
    // Checked without waiting: the recording has to start within addAlarm().
    ASSERT_TRUE(list.isRecording(&channel));
    EXPECT_EQ(begun, 1);
    const QString path = dir.file(QStringLiteral("alarm.mp4"));
    EXPECT_EQ(list.rows().first()->recordPath, path);
    // Pictures reach the file while the injected clock stands still.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(path).size() > 4096; }, 20000)) << QFileInfo(path).size();
    // Tests the limit from both sides: one millisecond before kRecordMs the recording still runs,
    // and with the next one it ends. For 30005 ms that means 30004 and 30005.
    clock.advance(alarm_tablemodel::kRecordMs - 1);
    list.checkTimers();
    EXPECT_TRUE(list.isRecording(&channel));
    clock.advance(1);
    list.checkTimers();
    EXPECT_FALSE(list.isRecording(&channel));
    EXPECT_EQ(ended, 1);
    // If the file were still being written, 300 ms of pictures would make it grow.
    const qint64 size = QFileInfo(path).size();
    QThread::msleep(300);
    EXPECT_EQ(QFileInfo(path).size(), size) << "the file is closed with the stream";
}

// The operator's road: the configuration page's linkage table ticks e-mail
// and recording on motion for a device, with the always-armed schedule, and
// saves; the simulator's motion alarm then goes through the distributor to
// the live list, which reads the saved record: its mail reaches a real SMTP
// server through the mail manager, and its recording of the device's channel
// runs through the device object until its 30005 ms are up on the injected
// clock.
TEST_F(AlarmFromDevice, ALinkageTickedInTheTableMailsAndRecordsTheSimulatorsAlarm)
{
    yd::ManualClock &clock = yd::test::alarmCaseClock();
    yd::ScopedClock clockGuard(clock);
    yd::test::TempDir dir;
    yd::test::SmtpServer server;
    ASSERT_TRUE(server.start(QStringLiteral("plain")));

    // A real record instead of a made-up address, because the linkage table gets it through its
    // hooks and works with its id, state and name.
    DeviceIteminfo record(false);
    record.m_id = 5;
    record.m_connStatus = 1;
    record.m_name = QStringLiteral("gate");
    alarm_tablemodel list;
    ydChannelData channel;
    // Needed only to satisfy wireRecordingChannel(); the linkageOf hook set further down reads the
    // stored records instead.
    YdChannelAlarmConfig unused(500, true);
    wireRecordingChannel(list, channel, unused);
    channel.row.DeviceID = 5;
    channel.row.Name = QStringLiteral("drive");
    // The stored linkage records of the device and its channel, as loaded.
    struct Stored {
        Stored()
        {
            // One record for device 5 and one for its channel 500. The flag is part of the key, so
            // a device and a channel with the same number would not collide.
            for (auto [id, isChannel] : {std::pair<quint64, bool>{5, false}, {500, true}}) {
                auto *r = new YdChannelAlarmConfig(id, isChannel);
                r->fillDefaults();
                channelAlarmConfigMap().insert(ChannelConfigKey(id, isChannel), r);
            }
        }
        // The map holds plain pointers and outlives the test, so the records are deleted and the
        // map is emptied; otherwise the next test would find them.
        ~Stored()
        {
            qDeleteAll(channelAlarmConfigMap());
            channelAlarmConfigMap().clear();
        }
    } stored;

    // Gives the table one device with one channel, and motion as the kind that its ticks apply to.
    AlarmLinkHooks mh;
    mh.currentAlarmKind = [] { return int(KindMotion); };
    mh.devices = [&] { return QList<DeviceIteminfo *>{&record}; };
    mh.findDevice = [&](quint64 id) { return id == 5 ? &record : nullptr; };
    mh.channelsOfDevice = [](quint64 id) { return id == 5 ? QList<quint64>{500} : QList<quint64>{}; };
    int saves = 0;
    mh.saveModified = [&] { ++saves; };
    ydAlarmLinkModel table(mh);
    ASSERT_EQ(table.rowCount(), 1);
    table.setData(table.index(0, ydAlarmLinkModel::ColEmail), true, Qt::EditRole);
    table.setData(table.index(0, ydAlarmLinkModel::ColRecord), true, Qt::EditRole);
    table.setData(table.index(0, ydAlarmLinkModel::ColSchedule), QVariant::fromValue<quint64>(kScheduleAlways),
                  Qt::EditRole);
    // The pointer is used again after the save, so the test also relies on the save changing this
    // record in place and not replacing it.
    YdChannelAlarmConfig *saved = channelAlarmConfigMap().value(ChannelConfigKey(500, true));
    EXPECT_FALSE(saved->TriggerEmail.has(KindMotion)) << "only the save writes the record";
    table.SaveAlarmConfig();
    EXPECT_EQ(saves, 1);
    // The ticks were made in the row of device 5, but this is the record of channel 500: saving a
    // device row also writes to its channels.
    ASSERT_TRUE(saved->TriggerEmail.has(KindMotion));

    YdEMailManager mail(new yd::test::LoopbackMailStore(server.port));
    // The mail client is not there at once; the test waits for it before an alarm can hand over a
    // mail.
    ASSERT_TRUE(waitUntil([&] { return mail.currentClient() != nullptr; }));

    AlarmListHooks &lh = list.hooks();
    lh.linkageOf = [](ydChannelData *c) { return channelAlarmConfigMap().value(ChannelConfigKey(c->id(), true)); };
    lh.isArmedNow = nullptr; // the record's own schedule
    lh.recordPath = [&](const QDateTime &, ydChannelData *) { return dir.file(QStringLiteral("alarm.mp4")); };
    lh.sendMail = [&](const QString &subject, const QString &body) {
        if (!mail.isSwitchOn())
            return false;
        mail.addMail(subject, body, QString(), QByteArray());
        return true;
    };

    // Declared after the list, so it is destroyed first and its addAlarm hook can't reach a list
    // that is gone.
    DevMsgDistributor distributor;
    DistributorHooks &dh = distributor.hooks();
    dh.deliver = [&](quint64 id, int type, const QJsonObject &json) {
        if (id != key || type != 0)
            return false;
        // Here the program's own reader takes the report apart. The 4 matches the channel count
        // given to loginTo(), and only the Report actions are passed on.
        const devreport::AlarmList alarms = devreport::readAlarmList(json, 4);
        for (const devreport::AlarmAction &a : alarms.actions)
            if (a.what == devreport::AlarmAction::Report)
                distributor.pushAlarm(&record, a.kind, a.channel, a.value, alarms.time);
        return true;
    };
    dh.addAlarm = [&](DeviceIteminfo *device, const AlarmCacheEntry &entry) { return list.addAlarm(device, entry); };
    // From here on `entries` and `others` stay empty, so waitEntries() is of no use in the rest of
    // this test.
    QObject::disconnect(conn); // the distributor takes the reports

    ASSERT_TRUE(loginTo({{"channels", 4}, {"size", "160x120"}, {"device_info", QJsonObject{{"ChannelNum", 4}}}}));
    ASSERT_EQ(alarm({{"code", 191}, {"channel", 1}, {"state", 1}}).value("sent").toInt(), 1);
    ASSERT_TRUE(waitUntil([&] { return list.isRecording(&channel); }, 20000)) << "rows " << list.rows().size();
    ASSERT_FALSE(list.rows().isEmpty());
    const alarm_modelitem *row = list.rows().first();
    EXPECT_EQ(row->kind, int(KindMotion));
    const QString path = dir.file(QStringLiteral("alarm.mp4"));
    EXPECT_EQ(row->recordPath, path);

    ASSERT_TRUE(waitUntil([&] { return !server.messages().isEmpty(); }, 20000));
    const QString data = server.messages().first().value("data").toString();
    // The body travels as base64, so the expected text is encoded the same way and looked for in
    // the raw message data.
    EXPECT_TRUE(data.contains(QString::fromLatin1(alarm_tablemodel::mailBody(row).toUtf8().toBase64())))
        << data.toStdString();

    ASSERT_TRUE(waitUntil([&] { return QFileInfo(path).size() > 4096; }, 20000)) << QFileInfo(path).size();
    clock.advance(alarm_tablemodel::kRecordMs);
    list.checkTimers();
    EXPECT_FALSE(list.isRecording(&channel));
}

// Loads the stored linkage records into the program's map through `cache`
// and waits for the end of the load.
bool loadLinkage(ydChannelAlarm &cache)
{
    struct Receiver : QObject {
        bool done = false;
        bool event(QEvent *e) override
        {
            // Only status 3 ends the wait. After an event with another status `done` is false, and
            // the caller gets false when the time is up.
            if (e->type() == QEvent::Type(1061)) {
                done = static_cast<QDataBaseEvent *>(e)->status() == 3;
                return true;
            }
            return QObject::event(e);
        }
    } receiver;
    cache.reload(&receiver);
    return waitUntil([&] { return receiver.done; });
}

// The whole linkage road: the device's row and then the channel's row are
// edited in the linkage table and saved through the cache into the "Alarm"
// database; after a restart (a new
// cache, the map empty) the records come back from the database, and the
// simulator's next alarm of the edited kind mails and records as they say.
TEST_F(AlarmFromDevice, ALinkageSavedAndReloadedFromTheDatabaseIsObeyedByTheNextAlarm)
{
    yd::ManualClock &clock = yd::test::alarmCaseClock();
    yd::ScopedClock clockGuard(clock);
    yd::test::TempDir dir;
    yd::test::SmtpServer server;
    ASSERT_TRUE(server.start(QStringLiteral("plain")));
    DataBaseWrap *alarmDb = DataBaseWrap::instance(QStringLiteral("Alarm"));
    alarmDb->setCreateKey(false);
    // A new, empty file, unlike the copied database of the log test, so the schema has to be built
    // before the first load.
    alarmDb->open(dir.file(QStringLiteral("Alarm.db")));
    ASSERT_TRUE(alarmDb->sendSql([](ydDataBase *db) { YdChannelAlarmConfigTable::upgradeSchema(db); }));
    // Resets the global state this test touches: the record map, the schedule list, the named
    // database and the flag for a new table. It is declared after `dir`, so the database is
    // released before its directory goes.
    struct Cleanup {
        ~Cleanup()
        {
            qDeleteAll(channelAlarmConfigMap());
            channelAlarmConfigMap().clear();
            qDeleteAll(startupScheduleList());
            startupScheduleList().clear();
            DataBaseWrap::release(QStringLiteral("Alarm"));
            configTableRecreated = false;
        }
    } cleanup;

    DeviceIteminfo record(false);
    record.m_id = 5;
    record.m_connStatus = 1;
    record.m_name = QStringLiteral("gate");
    alarm_tablemodel list;
    ydChannelData channel;
    YdChannelAlarmConfig unused(500, true);
    wireRecordingChannel(list, channel, unused);
    channel.row.DeviceID = 5;
    channel.row.Name = QStringLiteral("drive");

    {
        // The block is the first run of the program: at its end the cache and the table are gone,
        // and only the database keeps the edit.
        ydChannelAlarm cache;
        // One channel: id 500, belonging to device 5.
        cache.hooks().allChannels = [] { return QList<AlarmChannelRef>{{500, 5}}; };
        cache.hooks().channelsOfDevice = [](quint64 id) { return id == 5 ? QList<quint64>{500} : QList<quint64>{}; };
        ASSERT_TRUE(loadLinkage(cache));
        ASSERT_TRUE(waitUntil([] { return channelAlarmConfigMap().contains(ChannelConfigKey(500, true)); }))
            << "the first load gives the channel its default record";
        YdChannelAlarmConfig *before = channelAlarmConfigMap().value(ChannelConfigKey(500, true));
        ASSERT_FALSE(before->TriggerEmail.has(KindMotion));

        AlarmLinkHooks mh;
        mh.currentAlarmKind = [] { return int(KindMotion); };
        mh.devices = [&] { return QList<DeviceIteminfo *>{&record}; };
        mh.findDevice = [&](quint64 id) { return id == 5 ? &record : nullptr; };
        mh.channelsOfDevice = [](quint64 id) { return id == 5 ? QList<quint64>{500} : QList<quint64>{}; };
        // In contrast to the test above, the save goes through the cache into the database, and
        // the answer comes later as a signal.
        mh.saveModified = [&] { cache.saveModified(); };
        mh.deviceOfChannel = [&](ydChannelData *c) { return c == &channel ? &record : nullptr; };
        ydAlarmLinkModel table(mh);
        ASSERT_EQ(table.rowCount(), 1);
        table.setData(table.index(0, ydAlarmLinkModel::ColEmail), true, Qt::EditRole);
        table.setData(table.index(0, ydAlarmLinkModel::ColRecord), true, Qt::EditRole);
        table.setData(table.index(0, ydAlarmLinkModel::ColSchedule), QVariant::fromValue<quint64>(kScheduleAlways),
                      Qt::EditRole);
        // Set up before the save, so the answer can't come before somebody listens.
        QSignalSpy answer(&cache, &ydChannelAlarm::ModifyChnConfigReq);
        table.SaveAlarmConfig();
        ASSERT_TRUE(waitUntil([&] { return answer.size() == 1; }));
        ASSERT_TRUE(answer[0][0].toBool()) << "the database took the records";
        // Then the channel's own row: its capture, on top of the device's edit.
        table.updateDevChannel({&channel});
        // The table has changed from device rows to channel rows; row 0 is now channel 500, so the
        // next tick concerns that channel alone.
        ASSERT_TRUE(table.channelMode());
        ASSERT_EQ(table.rowCount(), 1);
        table.setData(table.index(0, ydAlarmLinkModel::ColCapture), true, Qt::EditRole);
        table.SaveAlarmConfig();
        // The spy keeps counting, so the second answer makes the size 2 and stands at index 1.
        ASSERT_TRUE(waitUntil([&] { return answer.size() == 2; }));
        ASSERT_TRUE(answer[1][0].toBool());
    }
    // The restart: nothing of the edit is left in memory, and the table is
    // no longer new.
    qDeleteAll(channelAlarmConfigMap());
    // With the map empty, a record found after the next load can only come from that load.
    channelAlarmConfigMap().clear();
    configTableRecreated = false;
    ydChannelAlarm reloaded;
    reloaded.hooks().allChannels = [] { return QList<AlarmChannelRef>{{500, 5}}; };
    ASSERT_TRUE(loadLinkage(reloaded));
    YdChannelAlarmConfig *stored = channelAlarmConfigMap().value(ChannelConfigKey(500, true));
    // Stops the test here if the record is missing, since the lines below read through the
    // pointer.
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->TriggerEmail.has(KindMotion));
    EXPECT_TRUE(stored->TriggerRecord.has(KindMotion));
    EXPECT_TRUE(stored->TriggerCapture.has(KindMotion)) << "the channel row's own edit";
    YdChannelAlarmConfig *deviceRow = channelAlarmConfigMap().value(ChannelConfigKey(5, false));
    ASSERT_NE(deviceRow, nullptr);
    EXPECT_TRUE(deviceRow->TriggerEmail.has(KindMotion));
    // The device's ticks go down to the channel, but the channel's capture must not go up to the
    // device.
    EXPECT_FALSE(deviceRow->TriggerCapture.has(KindMotion)) << "the channel's edit stays with the channel";
    EXPECT_FALSE(stored->TriggerEmail.has(KindIo)) << "only the edited kind";

    YdEMailManager mail(new yd::test::LoopbackMailStore(server.port));
    ASSERT_TRUE(waitUntil([&] { return mail.currentClient() != nullptr; }));
    AlarmListHooks &lh = list.hooks();
    lh.linkageOf = [](ydChannelData *c) { return channelAlarmConfigMap().value(ChannelConfigKey(c->id(), true)); };
    lh.isArmedNow = nullptr; // the record's own schedule
    lh.recordPath = [&](const QDateTime &, ydChannelData *) { return dir.file(QStringLiteral("alarm.mp4")); };
    lh.sendMail = [&](const QString &subject, const QString &body) {
        mail.addMail(subject, body, QString(), QByteArray());
        return true;
    };
    DevMsgDistributor distributor;
    DistributorHooks &dh = distributor.hooks();
    dh.deliver = [&](quint64 id, int type, const QJsonObject &json) {
        if (id != key || type != 0)
            return false;
        const devreport::AlarmList alarms = devreport::readAlarmList(json, 4);
        for (const devreport::AlarmAction &a : alarms.actions)
            if (a.what == devreport::AlarmAction::Report)
                distributor.pushAlarm(&record, a.kind, a.channel, a.value, alarms.time);
        return true;
    };
    dh.addAlarm = [&](DeviceIteminfo *device, const AlarmCacheEntry &entry) { return list.addAlarm(device, entry); };
    QObject::disconnect(conn);

    ASSERT_TRUE(loginTo({{"channels", 4}, {"size", "160x120"}, {"device_info", QJsonObject{{"ChannelNum", 4}}}}));
    ASSERT_EQ(alarm({{"code", 191}, {"channel", 1}, {"state", 1}}).value("sent").toInt(), 1);
    ASSERT_TRUE(waitUntil([&] { return list.isRecording(&channel); }, 20000)) << "rows " << list.rows().size();
    ASSERT_TRUE(waitUntil([&] { return !server.messages().isEmpty(); }, 20000));
    const alarm_modelitem *row = list.rows().first();
    EXPECT_EQ(row->kind, int(KindMotion));
    const QString data = server.messages().first().value("data").toString();
    EXPECT_TRUE(data.contains(QString::fromLatin1(alarm_tablemodel::mailBody(row).toUtf8().toBase64())));
    // Jumps over the whole recording time at once; the exact limit is tested in the recording test
    // above.
    clock.advance(alarm_tablemodel::kRecordMs);
    list.checkTimers();
    EXPECT_FALSE(list.isRecording(&channel));
}

// The length ffprobe reads from a local record file made into MP4 by the
// player's converter, or a negative number when there is none.
double recordedSeconds(const QString &record, const QString &mp4)
{
    // The progress callback gets no captures, so it can reach only a static. It is atomic in case
    // the converter calls from a thread of its own.
    static std::atomic<int> progress{0};
    // Clears the end value of an earlier call; a leftover 100 would end the wait before the
    // conversion has run.
    progress = 0;
    const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_FILE);
    if (!port)
        return -1;
    const int started = YdPlayConvertFileStart(port, record.toUtf8().constData(), mp4.toUtf8().constData(), nullptr,
                                               [](int value, void *) {
                                                   progress = value;
                                                   return 0;
                                               });
    // Progress 100 means done and -1 failed; both end the wait, and the second check tells them
    // apart. If the start failed, nothing is waited for.
    const bool converted = started == 0 && waitUntil([] { return progress == 100 || progress == -1; }, 30000) &&
                           progress == 100;
    // Runs on success and failure alike, before the early return, so that the port is given back.
    YdPlayConvertFileStop(port);
    YdPlayDestroyPlayInstance(port);
    if (!converted)
        return -1;
    const QString path = mp4;
    QProcess p;
    // These options make ffprobe print the bare number of seconds, for example "30.005000",
    // without a key or section name. A missing ffprobe shows as a failed waitForFinished() and
    // gives -1.
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return -1;
    // Output that is no number leaves `ok` false and becomes -1, which the caller's lower limit
    // rejects.
    bool ok = false;
    const double secs = p.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? secs : -1;
}

// On the real clock: the pictures reach the file while the recording runs, so
// only a real run shows the recorded length.
TEST_F(AlarmFromDevice, TheAlarmRecordingLastsItsThirtySecondsInTheFile)
{
    yd::test::TempDir dir;
    alarm_tablemodel list;
    auto *record = reinterpret_cast<DeviceIteminfo *>(quintptr(0x5000));
    ydChannelData channel;
    YdChannelAlarmConfig config(500, true);
    wireRecordingChannel(list, channel, config);
    AlarmListHooks &lh = list.hooks();
    const QString path = dir.file(QStringLiteral("alarm.mp4"));
    lh.recordPath = [&](const QDateTime &, ydChannelData *) { return path; };

    ASSERT_TRUE(loginTo({{"channels", 4}, {"size", "160x120"}, {"device_info", QJsonObject{{"ChannelNum", 4}}}}));
    AlarmCacheEntry e;
    e.kind = KindMotion;
    e.channel = 1;
    e.state = 1;
    e.time = QDateTime::currentDateTime();
    // Started before the alarm, so the measured time can't come out shorter than the recording.
    QElapsedTimer wall;
    wall.start();
    list.addAlarm(record, e);
    ASSERT_TRUE(list.isRecording(&channel));
    // Waits well past the 30005 ms, so a recording that ends late fails at the limits below with
    // its measured time and not here.
    ASSERT_TRUE(waitUntil([&] { return !list.isRecording(&channel); }, 45000));
    const qint64 ranMs = wall.elapsed();
    EXPECT_GE(ranMs, alarm_tablemodel::kRecordMs);
    EXPECT_LT(ranMs, alarm_tablemodel::kRecordMs + 2000) << "ended by the list's own timer";
    // The file's length depends on the pictures that arrived, so it gets 1.5 seconds of tolerance
    // around 30 on each side.
    const double secs = recordedSeconds(path, dir.file(QStringLiteral("alarm-converted.mp4")));
    EXPECT_GT(secs, 28.5) << path.toStdString();
    EXPECT_LT(secs, 31.5) << path.toStdString();
}

// The list's snapshot jobs against a logout: the device object goes on the
// device worker thread and the GUI thread does not wait for snapshots, so a
// job keeps the object's pointer past its destruction.
class SnapshotAgainstLogout : public AlarmFromDevice {
protected:
    void SetUp() override
    {
        AlarmFromDevice::SetUp();
        for (int i = 0; i < 2; ++i) {
            channels[i].row.ID = 600 + i;
            channels[i].row.DeviceID = 6;
            channels[i].row.NO = i + 1;
        }
        config.fillDefaults();
        config.TriggerCapture.set(KindMotion);
        AlarmListHooks &lh = list.hooks();
        // Here the alarm's index picks the channel directly: 0 is the one without a device object,
        // 1 the one with it.
        lh.channelsForAlarm = [this](DeviceIteminfo *, int index) {
            return index >= 0 && index < 2 ? QList<ydChannelData *>{&channels[index]} : QList<ydChannelData *>{};
        };
        lh.linkageOf = [this](ydChannelData *) { return &config; };
        lh.isArmedNow = [](const YdChannelAlarmConfig *, int) { return true; };
        lh.capturePath = [this](const QDateTime &, ydChannelData *c, int) {
            return dir.file(QStringLiteral("snap-%1.jpg").arg(c->id()));
        };
        // The first channel has no device object: its job holds the worker.
        lh.deviceObjectOf = [this](ydChannelData *c) -> devBase * { return c == &channels[0] ? nullptr : dev; };
        // Runs on the list's worker. Each branch sets its flag before it blocks, so a test that
        // sees the flag knows that the worker is inside this job.
        lh.captureFromDevice = [this](devBase *d, const AlarmCaptureRequest &, const QByteArray &json) {
            if (!d) {
                holding = true;
                hold.acquire();
                return -1;
            }
            ++deviceCalls;
            inDevice = true;
            held.acquire(); // released by the test
            const int result = d->captureFromDevice(json);
            inDevice = false;
            return result;
        };
    }
    // Frees any job still blocked, with permits to spare, and then waits for the worker. Without
    // the permits a failed test would hang here. The base class destroys the device last, when no
    // job can use it.
    void TearDown() override
    {
        hold.release(8);
        held.release(8);
        list.waitForWorker();
        AlarmFromDevice::TearDown();
    }
    void alarmOn(int index)
    {
        AlarmCacheEntry e;
        e.kind = KindMotion;
        e.channel = index;
        e.state = 1;
        e.time = QDateTime::currentDateTime();
        list.addAlarm(record, e);
    }
    // Clears `dev` before the destruction, so the hooks hand out no pointer to an object that is
    // going and TearDown() does not destroy it a second time.
    void logout()
    {
        devBase *b = dev;
        dev = nullptr;
        yd_dev_destroy(&b);
    }

    yd::test::TempDir dir;
    alarm_tablemodel list;
    DeviceIteminfo *record = reinterpret_cast<DeviceIteminfo *>(quintptr(0x6000));
    ydChannelData channels[2];
    YdChannelAlarmConfig config{600, true};
    // Both start at 0, so the first acquire() blocks until the test releases.
    QSemaphore hold, held;
    // Written on the worker and read by the test's thread, hence atomic.
    std::atomic<bool> holding{false}, inDevice{false};
    std::atomic<int> deviceCalls{0};
};

TEST_F(SnapshotAgainstLogout, AJobQueuedBeforeTheLogoutNeverReachesTheDestroyedObject)
{
    ASSERT_TRUE(loginTo({{"channels", 4}, {"device_info", QJsonObject{{"ChannelNum", 4}}}}));
    QSignalSpy done(&list, &alarm_tablemodel::captureDone);
    alarmOn(0);
    ASSERT_TRUE(waitUntil([&] { return holding.load(); }));
    alarmOn(1); // queued behind the held job, with the device object
    // The held job is already running and not counted; the one waiting job is that of channel 1.
    ASSERT_EQ(list.waitingCaptureJobs(), 1);
    logout();
    held.release(); // a wrong call would go on into the freed object
    hold.release();
    // A job dropped because of the logout must still report its end, so two signals are expected.
    ASSERT_TRUE(waitUntil([&] { return done.size() == 2; }));
    // The hook's device branch was not entered at all: the list itself has to drop the job once
    // its object is gone.
    EXPECT_EQ(deviceCalls.load(), 0);
    for (const QList<QVariant> &args : done)
        EXPECT_TRUE(args.at(1).toString().isEmpty()) << "the snapshot without a device object has no file";
}

TEST_F(SnapshotAgainstLogout, ALogoutWaitsForTheRunningSnapshotOfItsObject)
{
    ASSERT_TRUE(loginTo({{"channels", 4}, {"device_info", QJsonObject{{"ChannelNum", 4}}}}));
    QSignalSpy done(&list, &alarm_tablemodel::captureDone);
    alarmOn(1);
    ASSERT_TRUE(waitUntil([&] { return inDevice.load(); }));
    std::atomic<bool> destroyed{false};
    // The logout gets its own thread because it has to block until the snapshot ends, and the
    // permit for that comes from this thread further down. Called here directly, it would wait
    // forever.
    std::thread devThread([&] {
        logout();
        destroyed = true;
    });
    // Gives a logout that does not wait enough time to finish and be caught by the next check.
    QThread::msleep(300);
    EXPECT_FALSE(destroyed.load()) << "the object went while its snapshot was running";
    // Lets the snapshot go on to the device, which must still exist; only then can the logout
    // finish and join() return.
    held.release();
    devThread.join();
    EXPECT_TRUE(destroyed.load());
    ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }));
    const QString path = done.first().at(1).toString();
    EXPECT_FALSE(path.isEmpty());
    EXPECT_FALSE(QImage(path).isNull()) << "the picture was written before the object went";
}

} // namespace
