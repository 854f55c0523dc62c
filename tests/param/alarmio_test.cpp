// The I/O and exception alarm pages against the simulated device: the golden
// records of each layout read, changed, written and read again; the output
// counts, the record order of the exception alarms, the defaults, what a set
// refuses before anything is sent, and the road through the parameter worker.

#include "param_sim.h"

#include "alarmabnormity.h"
#include "devevents.h"
#include "yddevwrap.h"

#include <set>

using namespace paramtest;

namespace {

class AlarmIoPages : public ParamSim {
protected:
    int setCount() { return sets().size(); }
};

// One case of a layout: the page, the golden case, the change the case's
// "expect" describes, and what the second read shows of it.
struct AlarmIoGolden {
    const char *name;
    int message;
    const char *kind; // the simulated device's kind
    std::function<void(Json::Value &)> change;
    std::function<void(const Json::Value &)> reread;
};

TEST_F(AlarmIoPages, EachLayoutReadsChangesWritesAndReadsBack)
{
    const AlarmIoGolden cases[] = {
        {"alarm_io", 518, "nvr",
         [](Json::Value &a) {
             a[1]["IoAlarmSet"] = 1;
             a[1]["RecordChannel"] = 4294967295.0;
             a[1]["AlarmOutManager"] = devtest::parse("[9, 8, 7]");
             a[1]["RecordChannel_EX"] = devtest::parse("[1, 2, 3, 4, 5, 6, 7, 8]");
             a[1].removeMember("Snapshot");
         },
         [](const Json::Value &a) {
             EXPECT_EQ(a[1]["RecordChannel"].asUInt(), 4294967295u);
             EXPECT_EQ(a[1]["AlarmOutManager"], devtest::parse("[9, 8, 7]"));
             EXPECT_EQ(a[1]["ch"].asInt(), 1);
         }},
        {"alarm_io_ipc", 518, "ipc",
         [](Json::Value &a) {
             a[1]["IoAlarmSet"] = 1;
             a[1]["RecordChannel"] = 4294967295u;
             a[1]["AlarmOutManager"] = devtest::parse("[9, 8, 7]");
             a[1]["RecordChannel_EX"] = devtest::parse("[1, 2, 3, 4, 5, 6, 7, 8]");
             a[1].removeMember("Snapshot");
         },
         [](const Json::Value &a) { EXPECT_EQ(a[1]["IoAlarmSet"].asUInt(), 1u); }},
        {"alarm_new_io", 808, "nvr",
         [](Json::Value &a) {
             ASSERT_EQ(a.size(), 6u) << "three objects per record";
             a[3]["Record"] = 1;
             a[3]["LinkagePtzMode"][5] = 2;
             a[4]["AlarmOutManager"][2][31] = 1;
         },
         [](const Json::Value &a) {
             EXPECT_EQ(a[3]["Record"].asUInt(), 1u);
             EXPECT_EQ(a[4]["AlarmOutManager"][2][31].asUInt(), 1u);
             EXPECT_FALSE(a[0].isMember("ch"));
         }},
        {"io_alarm_manage", 818, "nvr",
         [](Json::Value &o) {
             o["DispatchedFlag"] = 1;
             o["ChangeDispatched"][0] = 1;
             o["SensorName"][3] = std::string(70, 'x');
         },
         [](const Json::Value &o) {
             EXPECT_EQ(o["SensorName"][3].asString(), std::string(64, 'x')) << "a name is cut to its 64 bytes";
             EXPECT_EQ(o["SensorName"][4].asString(), "Sensor 4");
         }},
        {"alarm_abnormity", 517, "nvr",
         [](Json::Value &a) {
             ASSERT_EQ(a.size(), 6u);
             a[0]["Enable"] = 1;
             a[2]["AlarmOut"] = 1;
             a[2]["AlarmOutManager"] = devtest::parse(R"([{"item": 4}, {"item": 5}, {"item": 6}])");
         },
         [](const Json::Value &a) {
             EXPECT_EQ(a[0]["Enable"].asUInt(), 1u);
             EXPECT_EQ(a[0]["ch"].asInt(), 0);
             EXPECT_EQ(a[2]["AlarmOutManager"][2]["item"].asUInt(), 6u);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startPages({c.name}, QJsonObject{{"kind", c.kind}, {"device_info", QJsonObject{{"AlarmOutNum", 3}}}}));
        ASSERT_EQ(query(c.message, 1000), 0);
        Json::Value data = answer;
        c.change(data);
        ASSERT_EQ(set(c.message, 2000, data), 0);
        const QJsonArray checks = goldenChecks();
        ASSERT_EQ(checks.size(), 1);
        EXPECT_TRUE(checks[0].toObject()["match"].toBool())
            << QJsonDocument(checks[0].toObject()).toJson().toStdString();
        ASSERT_EQ(query(c.message, 1000), 0);
        c.reread(answer);
        const int type = goldenCase(c.name)["param_type"].toInt();
        for (const auto &q : queries())
            EXPECT_EQ(q.toObject()["param_type"].toInt(), type);
        EXPECT_EQ(sets().last().toObject()["param_type"].toInt(), type);
        endRound();
    }
}

TEST_F(AlarmIoPages, SetsAfterOneReadEachWriteIntoWhatTheLastLeft)
{
    ASSERT_TRUE(startPages({"alarm_io_two_sets"}, QJsonObject{{"device_info", QJsonObject{{"AlarmOutNum", 0}}}}));
    ASSERT_EQ(query(518, 1000), 0);
    Json::Value data = answer;
    data[0]["ShowMessage"] = 1;
    ASSERT_EQ(set(518, 2000, data), 0);
    data[0]["SendEmail"] = 1;
    ASSERT_EQ(set(518, 2000, data), 0);
    const QJsonArray checks = goldenChecks();
    ASSERT_EQ(checks.size(), 2);
    for (const auto &c : checks)
        EXPECT_TRUE(c.toObject()["match"].toBool()) << QJsonDocument(c.toObject()).toJson().toStdString();
}

TEST_F(AlarmIoPages, DefaultsComeFromTheDefaultQueryWithItsCode)
{
    ASSERT_TRUE(startPages({"alarm_io", "alarm_abnormity", "io_alarm_manage"}));
    ASSERT_EQ(query(518, 1200), 0);
    EXPECT_EQ(answer.size(), 2u) << "the device's default records";
    QJsonObject q = queries().last().toObject();
    EXPECT_TRUE(q["default"].toBool());
    EXPECT_EQ(q["code"].toInt(), 217);
    ASSERT_EQ(query(517, 1200), 0);
    q = queries().last().toObject();
    EXPECT_EQ(q["form"].toString(), "array");
    EXPECT_EQ(q["code"].toInt(), 217);
    EXPECT_EQ(answer[1]["Enable"].asUInt(), uint8_t((8 * 7 + 41 + 3) & 0xFF)) << "default record 1";
    ASSERT_EQ(query(818, 1200), 0);
    EXPECT_FALSE(queries().last().toObject()["default"].toBool()) << "the sensor names have no defaults";
    EXPECT_EQ(queries().last().toObject()["form"].toString(), "buffer");

    // A default query the device answers 2 still counts as read; a current one is refused.
    configure({{"param_default_result", QJsonObject{{"518", 2}}}});
    EXPECT_EQ(query(518, 1200), 0);
    configure({{"param_refuse", QJsonArray{518, 817}}});
    EXPECT_EQ(query(518, 1000), -18);
    configure({{"param_refuse", QJsonArray{818, 517}}});
    EXPECT_EQ(query(818, 1000), 0) << "the buffer form takes 2 for success";
    configure({{"param_refuse", QJsonArray{}}, {"param_fail", QJsonArray{518, 517, 818, 808}}});
    for (int message : {518, 517, 818, 808})
        EXPECT_EQ(query(message, 1000), -1) << message;
}

TEST_F(AlarmIoPages, TheDevicesSetResultsBecomeTheEntriesCodes)
{
    ASSERT_TRUE(startPages({"alarm_io", "alarm_new_io", "io_alarm_manage", "alarm_abnormity"}));
    const struct {
        int message;
        int type;
        const char *data;
    } pages[] = {{518, 518, "[]"}, {808, 808, "[]"}, {818, 818, "{}"}, {517, 517, "[]"}};
    for (const auto &p : pages) {
        ASSERT_EQ(query(p.message, 1000), 0) << p.message;
        configure({{"param_refuse", QJsonArray{p.type}}});
        EXPECT_EQ(set(p.message, 2000, p.data), -18) << p.message << ": the device refused for lack of rights";
        configure({{"param_refuse", QJsonArray{}}, {"param_fail", QJsonArray{p.type}}});
        EXPECT_EQ(set(p.message, 2000, p.data), -1) << p.message;
        configure({{"param_fail", QJsonArray{}}});
        EXPECT_EQ(set(p.message, 2000, p.data), 0) << p.message;
    }
}

TEST_F(AlarmIoPages, OutputSelectionsFollowTheDevicesOutputCount)
{
    const struct {
        int outputs;
        bool rendered;
        int written; // selections a set writes
        int result;
    } cases[] = {{0, false, 0, 0}, {1, false, 0, 0}, {3, true, 3, 0}, {16, true, 16, 0}, {17, true, 0, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.outputs);
        ASSERT_TRUE(startPages({"alarm_io", "alarm_abnormity"},
                               QJsonObject{{"device_info", QJsonObject{{"AlarmOutNum", c.outputs}}}}));
        ASSERT_EQ(query(518, 1000), 0);
        EXPECT_EQ(answer[0].isMember("AlarmOutManager"), c.rendered);
        if (c.rendered) {
            EXPECT_EQ(int(answer[0]["AlarmOutManager"].size()), std::min(c.outputs, 16));
        }
        const QByteArray before = bytesOf(goldenCase("alarm_io")["elements"].toArray()[0]);
        const int sent = setCount();
        EXPECT_EQ(set(518, 2000, "[{}]"), c.result);
        if (c.result == 0) {
            const QByteArray after = bytesOf(sets().last().toObject()["records"].toArray()[0]);
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(after[20 + k], k < c.written ? '\0' : before[20 + k]) << "selection " << k;
        } else {
            EXPECT_EQ(setCount(), sent) << "nothing is sent for more outputs than the record holds";
        }
        ASSERT_EQ(query(517, 1000), 0);
        EXPECT_EQ(answer[0].isMember("AlarmOutManager"), c.outputs > 1);
        EXPECT_EQ(set(517, 2000, "[{}]"), c.result);
        endRound();
    }
}

TEST_F(AlarmIoPages, ASetThatCannotBeWrittenWholeSendsNothing)
{
    ASSERT_TRUE(startPages({"alarm_io", "alarm_new_io", "io_alarm_manage", "alarm_abnormity"}));
    const struct {
        int message;
        const char *data;
        const char *why;
    } cases[] = {
        {518, "null", "the text null"},
        {518, "[{", "not JSON"},
        {518, R"({"IoAlarmSet": 1})", "an object where an array is expected"},
        {518, "5", "a number as root"},
        {518, R"([{"IoAlarmSet": "on"}])", "a text where a number is expected"},
        {518, R"([{"RecordChannel": [1]}])", "an array where a number is expected"},
        {518, R"([{"RecordChannel_EX": 7}])", "a number where an array is expected"},
        {518, "[{}, {}, {}, {}]", "more elements than records read"},
        {518, R"([{}, {"IoAlarmSet": 1e12}])", "a real beyond the conversion, in a later element"},
        {808, "[{}, {}, {}, {}, {}, {}, {}]", "more than three objects per record"},
        {808, R"([{"AlarmOutManager": [[], 5]}])", "a grid row that is not an array"},
        {818, "[]", "an array where an object is expected"},
        {818, R"({"SensorName": [5]})", "a number where a name is expected"},
        {517, "[{}, {}, {}, {}, {}, {}, {}]", "more than six exception alarms"},
        {517, R"([{"AlarmOutManagerEx": [["x"]]}])", "a text in a grid"},
    };
    for (int message : {518, 808, 818, 517})
        ASSERT_EQ(query(message, 1000), 0) << message;
    const int sent = setCount();
    for (const auto &c : cases)
        EXPECT_EQ(set(c.message, 2000, c.data), -1) << c.why;
    EXPECT_EQ(setCount(), sent) << "none of them reached the device";
    // The cache was not changed by the refused writes: an empty array sends it as read.
    ASSERT_EQ(set(518, 2000, "[]"), 0);
    EXPECT_EQ(sets().last().toObject()["records"].toArray(), goldenCase("alarm_io")["elements"].toArray());
    EXPECT_EQ(set(518, 1, "[]"), -1) << "a per-index set the page does not answer";
    EXPECT_EQ(set(518, 800, "[]"), -1);
}

TEST_F(AlarmIoPages, SetsWriteOnlyWhatTheDeviceDeliveredForThatDevice)
{
    // Partial delivery: the records that came before the failure are not a read.
    ASSERT_TRUE(startPages({"alarm_io", "alarm_new_io"}, QJsonObject{{"param_partial", QJsonObject{{"518", 1}}}}));
    EXPECT_EQ(query(518, 1000), -1);
    const int sent = setCount();
    EXPECT_EQ(set(518, 2000, "[{}]"), -1);
    // No records at all: the new layout has no unit to write and sends nothing.
    configure({{"param_records", QJsonObject{{"808", QJsonObject{{"elements", QJsonArray{}}}}}}});
    ASSERT_EQ(query(808, 1000), 0);
    EXPECT_EQ(answerText, "[]\n");
    EXPECT_EQ(set(808, 2000, "[]"), -1);
    EXPECT_EQ(set(808, 2000, "[{}]"), -1);
    EXPECT_EQ(setCount(), sent);

    // Another device's read in between: its records are never sent to the first.
    void *first = context;
    rec.clear();
    ASSERT_TRUE(login());
    void *second = context;
    configure({{"param_partial", QJsonObject{}}});
    context = first;
    ASSERT_EQ(query(518, 1000), 0);
    context = second;
    ASSERT_EQ(query(518, 1000), 0);
    context = first;
    EXPECT_EQ(set(518, 2000, "[]"), -1);
    EXPECT_EQ(setCount(), sent);
    context = second;
    EXPECT_EQ(set(518, 2000, "[]"), 0);
    context = first;
    sdk_destroy_device_context(0, second);
}

TEST_F(AlarmIoPages, SpoiledRecordsGiveAnAnswerOrAnErrorNeverACrash)
{
    const int messages[] = {518, 808, 818, 517};
    const int types[] = {518, 808, 818, 517};
    for (const char *how : {"short", "size_word", "size_word_over", "counts", "long", "many", "empty"}) {
        SCOPED_TRACE(how);
        QJsonObject spoil;
        for (int t : types)
            spoil[QString::number(t)] = how;
        ASSERT_TRUE(startPages({"alarm_io", "alarm_new_io", "io_alarm_manage", "alarm_abnormity"},
                               QJsonObject{{"param_spoil", spoil}, {"device_info", QJsonObject{{"AlarmOutNum", 255}}}}));
        for (int message : messages) {
            const int result = query(message, 1000);
            EXPECT_TRUE(result == 0 || result == -1) << message;
            if (result != 0)
                continue;
            EXPECT_LE(answer.size(), 3u * 256u) << "no more records than a device has channels";
            // Sent back as read: whatever the device put in the size words,
            // each record goes out at its own size.
            const int sent = set(message, 2000, message == 818 ? "{}" : "[]");
            if (sent == 0) {
                for (const auto &r : sets().last().toObject()["records"].toArray())
                    EXPECT_EQ(at<int32_t>(bytesOf(r), 0), bytesOf(r).size()) << message;
            }
        }
        endRound();
    }
}

TEST_F(AlarmIoPages, ReadsOfTwoDevicesOnTwoThreadsLeaveOneSetThatMayWrite)
{
    // The device answers slowly and two callers on their own threads read
    // the page for two devices at the same time. The page serves them one
    // after the other, so its records are those of the read that came last:
    // that device's set goes out, the other's fails without sending.
    ASSERT_TRUE(startPages({"alarm_io"}, QJsonObject{{"param_delay_ms", QJsonObject{{"518", 200}}}}));
    void *devices[2] = {context, nullptr};
    rec.clear();
    ASSERT_TRUE(login());
    devices[1] = context;
    int reads[2] = {1, 1};
    std::vector<std::thread> callers;
    for (int i = 0; i < 2; ++i)
        callers.emplace_back([&, i] {
            std::vector<char> out(1 << 16);
            reads[i] = sdk_query_param(0, devices[i], header(518, 1000).c_str(), out.data(), int(out.size()));
        });
    for (auto &t : callers)
        t.join();
    EXPECT_EQ(reads[0], 0);
    EXPECT_EQ(reads[1], 0);
    const int sent = setCount();
    int results[2];
    for (int i = 0; i < 2; ++i)
        results[i] = sdk_set_param(0, devices[i], header(518, 2000).c_str(), "[]");
    EXPECT_EQ((std::multiset<int>{results[0], results[1]}), (std::multiset<int>{0, -1}));
    EXPECT_EQ(setCount(), sent + 1) << "only the device whose records the page holds is written";
    context = devices[0];
    sdk_destroy_device_context(0, devices[1]);
}

} // namespace

// ---- through the parameter worker ----------------------------------------------------

namespace {

// Keeps the parameter events it gets on the test's thread.
class AlarmIoReceiver : public QObject {
public:
    struct Got {
        int type;
        qint32 messageId;
        qint32 result;
        QByteArray text;
    };
    std::vector<Got> got;
    bool event(QEvent *e) override
    {
        if (e->type() >= QEvent::Type(1027) && e->type() <= QEvent::Type(1029)) {
            auto *r = static_cast<QDevDataEvent *>(e);
            got.push_back({int(e->type()), r->msgId, r->result, r->payload()});
            return true;
        }
        return QObject::event(e);
    }
};

TEST_F(AlarmIoPages, TheParameterWorkerReadsWritesAndSearchesThroughThePages)
{
    const uint32_t key = 0x01020304;
    QByteArray camera(408, '\0');
    camera[4] = 9;
    ASSERT_TRUE(startPages({"alarm_io"},
                           QJsonObject{{"device_info", QJsonObject{{"UserKey", double(key)}, {"AlarmOutNum", 3}}},
                                       {"temp_records", QJsonObject{{"310", QJsonObject{{"records", QJsonArray{QString::fromLatin1(camera.toHex())}},
                                                                                         {"user_key", double(key)}}}}}}));
    ydDevWrap *wrap = ydDevWrap::instance();
    ASSERT_NE(wrap, nullptr);
    AlarmIoReceiver receiver;
    wrap->queryParam(0, context, 518, QString::fromStdString(header(518, 1000)), &receiver);
    ASSERT_TRUE(yd::test::waitUntil([&] { return receiver.got.size() == 1; }));
    EXPECT_EQ(receiver.got[0].type, 1027);
    EXPECT_EQ(receiver.got[0].result, 0);
    Json::Value read = devtest::parse(receiver.got[0].text.toStdString());
    ASSERT_EQ(read.size(), 3u);
    read[1]["IoAlarmSet"] = 1;
    read[1]["RecordChannel"] = 4294967295.0;
    read[1]["AlarmOutManager"] = devtest::parse("[9, 8, 7]");
    read[1]["RecordChannel_EX"] = devtest::parse("[1, 2, 3, 4, 5, 6, 7, 8]");
    read[1].removeMember("Snapshot");
    wrap->setParam(0, context, 518, QString::fromStdString(header(518, 2000)),
                   QString::fromStdString(Json::FastWriter().write(read)), &receiver);
    ASSERT_TRUE(yd::test::waitUntil([&] { return receiver.got.size() == 2; }));
    EXPECT_EQ(receiver.got[1].type, 1028);
    EXPECT_EQ(receiver.got[1].result, 0);
    ASSERT_EQ(goldenChecks().size(), 1);
    EXPECT_TRUE(goldenChecks()[0].toObject()["match"].toBool());

    // The temporary query: the cameras the recorder finds, as bytes in the caller's buffer.
    std::vector<char> found(1024, '\0');
    uint32_t input = key;
    wrap->queryTempParam(context, 310, 0, found.data(), int(found.size()), 530, &receiver, &input, 4);
    ASSERT_TRUE(yd::test::waitUntil([&] { return receiver.got.size() == 3; }));
    EXPECT_EQ(receiver.got[2].type, 1029);
    EXPECT_EQ(receiver.got[2].messageId, 530);
    EXPECT_EQ(receiver.got[2].result, 0);
    EXPECT_EQ(found[4], 9);
    wrap->removeReceiver(&receiver);
    wrap->removeContext(context);
}

} // namespace
