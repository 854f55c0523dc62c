// The JSON page and the parameter-file page against the simulated device:
// JSON texts passed through both ways, asynchronous sets whose outcome
// reaches the device context that started them, and parameter backups
// exported to files and imported from them. Also the Base64 decoder of the
// device web bridge.

#include "netpages_fixture.h"

#include "base64text.h"
#include "cgetsetparam.h"
#include "jsonpage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

using namespace nettest;

namespace {

// The time the JSON page sees, in milliseconds. It is global because the page takes a plain
// function as its clock, and moving it lets a test pass a timeout without waiting for it.
std::atomic<int64_t> g_jsonTestNow{0};
int64_t jsonTestClock() { return g_jsonTestNow.load(); }

// What a device context's asynchronous-result callback heard.
struct Heard {
    // Guards the texts, since a callback can arrive on another thread while the test waits for it.
    std::mutex mu;
    std::vector<std::pair<int, std::string>> texts;
    // Static so that it can be passed as a plain function pointer; the object comes back through
    // the user argument. A null text is kept as an empty one, so the notification still counts.
    static void cb(int message, const char *text, void *user)
    {
        auto *h = static_cast<Heard *>(user);
        std::lock_guard<std::mutex> g(h->mu);
        h->texts.emplace_back(message, text ? text : "");
    }
    size_t count()
    {
        std::lock_guard<std::mutex> g(mu);
        return texts.size();
    }
    // Gives a null value when nothing was heard, so comparisons fail instead of reading past the
    // end.
    Json::Value last()
    {
        std::lock_guard<std::mutex> g(mu);
        return texts.empty() ? Json::Value() : parse(texts.back().second);
    }
};

// The SDK hands out contexts as untyped handles; the callback is set on the class behind the
// handle. The object passed here becomes the callback's user argument.
void listen(void *context, Heard &heard)
{
    static_cast<ydw::wrapper_device_context *>(context)->set_async_result_callback(&Heard::cb, &heard);
}

// Adds to the network fixture a clock the test controls, a temporary folder and an optional second
// device context, which shows what the pages keep for one context and what they share.
class JsonPages : public NetPages {
protected:
    void SetUp() override
    {
        NetPages::SetUp();
        // Every test starts from the same time, whatever an earlier one added to it.
        g_jsonTestNow = 1000000;
        JsonPage::setClock(&jsonTestClock);
    }
    void TearDown() override
    {
        // The second context goes before the base fixture takes down its own part, and the clock
        // is given back last, so the teardown still runs on the test's time.
        if (second)
            sdk_destroy_device_context(0, second);
        second = nullptr;
        NetPages::TearDown();
        JsonPage::setClock(nullptr);
    }
    bool start(const QJsonObject &cfg = {})
    {
        QJsonObject c = cfg;
        // A test that brings no documents gets "ChannelInfo" with a count of 4, the value the
        // first query expects.
        if (!c.contains("json_docs"))
            c["json_docs"] = QJsonObject{{"ChannelInfo", QJsonObject{{"count", 4}}}};
        return startSim(c) && login();
    }
    // A second device context logged in to the same device.
    bool loginSecond()
    {
        // Stored in the member before anything can fail, so the teardown destroys the context even
        // if the login does not succeed.
        second = sdk_create_device_context(0);
        const std::string json = loginJson();
        return second &&
               sdk_start_connection(0, second, json.c_str(), &Recorder::onStatus, &Recorder::onMessage, &Recorder::onReport,
                                    &secondRec) == 0 &&
               yd::test::waitUntil([&] { return secondRec.sawStatus("success"); });
    }
    // A synchronous or asynchronous JSON set on a chosen context; the "Async" key in the text
    // decides which.
    int setOn(void *ctx, const std::string &data)
    {
        return sdk_set_param(0, ctx, header(429, 2000).c_str(), data.c_str());
    }
    QJsonObject snapshot() { return sim.command("sdk", "jsonparams"); }
    // A statistic the simulator has not recorded counts as 0.
    int countOf(const char *stat) { return stats()[stat].toArray().size(); }

    // Null while there is no second context. A test that destroys it itself must reset it, or the
    // teardown would destroy it twice.
    void *second = nullptr;
    Recorder secondRec;
    yd::test::TempDir dir;
};

TEST_F(JsonPages, JsonQueriesAndSetsPassTheTextThroughAsItCame)
{
    ASSERT_TRUE(start());
    // The comment inside the text is the probe: parsing and writing the JSON again would drop it,
    // and the comparison below would fail.
    const std::string data = R"({"message": "ChannelInfo", /* the device reads comments */ "channel": 0})";
    ASSERT_EQ(query(429, 900, data), 0);
    EXPECT_EQ(answer["data"]["count"].asInt(), 4) << answerText;
    EXPECT_EQ(stats()["json_queries"].toArray().last().toString().toStdString(), data) << "sent as it came";
    ASSERT_EQ(query(429, 900, "{}"), 0) << "an empty object is sent too";
    EXPECT_EQ(stats()["json_queries"].toArray().last().toString(), "{}");
    const int asked = countOf("json_queries");
    for (const char *bad : {"", "{\"message\"", "nonsense"})
        EXPECT_EQ(query(429, 900, bad), -1) << bad;
    EXPECT_EQ(countOf("json_queries"), asked) << "nothing was sent for them";
    // With the device silent the query is sent but gets no answer, which is a failure and not an
    // empty success.
    configure({{"json_silent", true}});
    EXPECT_EQ(query(429, 900, R"({"message": "ChannelInfo"})"), -1) << "no reply came";
    configure({{"json_silent", false}});

    Heard heard;
    listen(context, heard);
    ASSERT_EQ(set(429, 2000, R"({"message": "ChannelInfo", "data": {"count": 8}})"), 0);
    ASSERT_EQ(query(429, 900, R"({"message": "ChannelInfo"})"), 0);
    EXPECT_EQ(answer["data"]["count"].asInt(), 8);
    // Read without waiting: a synchronous set has delivered its notification by now, and the query
    // after it has added none.
    ASSERT_EQ(heard.count(), 1u) << "the reply of a set is the device's notification";
    EXPECT_EQ(heard.last()["Page"].asInt(), 429);
    EXPECT_EQ(heard.last()["ParamData"]["result"].asInt(), 0);
    const int sets = countOf("json_sets");
    for (const char *bad : {"null", "{\"data\": ", "[1, 2"})
        EXPECT_EQ(set(429, 2000, bad), -1) << bad;
    EXPECT_EQ(countOf("json_sets"), sets);
    // The text is valid here, so the -1 comes from the device's refusal and not from the check of
    // the text.
    configure({{"json_set_refuse", true}});
    EXPECT_EQ(set(429, 2000, R"({"message": "ChannelInfo", "data": {}})"), -1);
}

TEST_F(JsonPages, AnAsynchronousSetReportsToTheContextThatStartedItAndBlocksOnlyItsDeviceUntilItsReply)
{
    // The delayed reply leaves a window in which the set is pending, and the calls below have to
    // fall into it.
    ASSERT_TRUE(start({{"json_async", QJsonObject{{"delay", 0.3}}}}));
    ASSERT_TRUE(loginSecond());
    Heard first, other;
    listen(context, first);
    listen(second, other);
    ASSERT_EQ(setOn(context, R"({"message": "Led", "Async": true, "data": {"on": 1}})"), 0) << "a started set is done";
    // While it pends, the same device's JSON sets are refused ...
    EXPECT_EQ(setOn(context, R"({"message": "Led", "Async": true, "data": {}})"), -1);
    EXPECT_EQ(setOn(context, R"({"message": "Led", "data": {}})"), -1);
    // ... another device's are not, and its call leaves the page on that context.
    ASSERT_EQ(setOn(second, R"({"message": "Fan", "data": {"on": 0}})"), 0);
    // The second context may already have heard of its own set, so later its count is compared
    // with this one and not with 0.
    const size_t otherBefore = other.count();
    ASSERT_TRUE(yd::test::waitUntil([&] { return first.count() == 1; }));
    const Json::Value n = first.last();
    EXPECT_EQ(n["Page"].asInt(), 429);
    EXPECT_EQ(n["ParamData"]["message"].asString(), "Led");
    // The result inside "data" is also lifted to the top of "ParamData", where a caller finds it
    // without knowing the document.
    EXPECT_EQ(n["ParamData"]["result"], n["ParamData"]["data"]["result"]);
    EXPECT_EQ(n["ParamData"]["result"].asInt(), 0);
    EXPECT_EQ(other.count(), otherBefore) << "the reply went to the context that started the set";
    EXPECT_EQ(first.texts.front().first, 35);
    // Its reply came: the device takes sets again.
    EXPECT_EQ(setOn(context, R"({"message": "Led", "data": {"on": 0}})"), 0);
    EXPECT_EQ(snapshot()["docs"].toObject()["Led"].toObject()["on"].toInt(), 0);
}

TEST_F(JsonPages, ALostReplyBlocksTheDeviceOnlyUntilItsTimeOut)
{
    ASSERT_TRUE(start({{"json_async", QJsonObject{{"never", true}}}}));
    Heard heard;
    listen(context, heard);
    // The number 1 switches "Async" on just as true does; the refusal of the next set shows that
    // this one is pending.
    ASSERT_EQ(set(429, 2000, R"({"Async": 1, "message": "Led"})"), 0);
    EXPECT_EQ(set(429, 2000, R"({"Async": true, "message": "Led"})"), -1);
    // One millisecond short of the limit the device is still blocked, and at exactly the limit it
    // is free. The refused sets do not restart the time, or the last millisecond would not be
    // enough.
    g_jsonTestNow += JsonPage::kPendingTimeoutMs - 1;
    EXPECT_EQ(set(429, 2000, R"({"Async": true, "message": "Led"})"), -1);
    g_jsonTestNow += 1;
    // Timed out: the next set starts, and its reply (now given) is heard.
    configure({{"json_async", QJsonObject{{"delay", 0.05}}}});
    ASSERT_EQ(set(429, 2000, R"({"Async": true, "message": "Led"})"), 0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return heard.count() == 1; }));
    // The lost set and this one; the two refused in between never reached the device.
    EXPECT_EQ(countOf("json_async_sets"), 2);
    EXPECT_EQ(set(429, 2000, R"({"Async": false, "message": "Led"})"), 0);
}

TEST_F(JsonPages, AReplyThatIsNotJsonGivesTheParseErrorNotification)
{
    ASSERT_TRUE(start({{"json_async", QJsonObject{{"delay", 0.05}, {"reply_text", "<html>busy</html>"}}}}));
    Heard heard;
    listen(context, heard);
    // The set was started, so it returns 0; that the reply is unreadable can only be told by the
    // notification.
    ASSERT_EQ(set(429, 2000, R"({"Async": true, "message": "Led"})"), 0);
    ASSERT_TRUE(yd::test::waitUntil([&] { return heard.count() == 1; }));
    EXPECT_EQ(heard.last(), parse(R"({"ParamData": "JsonPage json parse err.", "Page": 429})"));
    // The notification's own shapes.
    EXPECT_EQ(JsonPage::notification("[1]", 3)["ParamData"].asString(), "JsonPage json parse err.");
    // The second argument is the length of the text in bytes, 31 here. The result 3 is lifted out
    // of "data" while "x" stays beside it.
    const Json::Value n = JsonPage::notification(R"({"data": {"result": 3}, "x": 1})", 31);
    EXPECT_EQ(n["ParamData"]["result"].asInt(), 3);
    EXPECT_EQ(n["ParamData"]["x"].asInt(), 1);
    // When "data" is not an object there is no result to lift, and "result" is null.
    EXPECT_TRUE(JsonPage::notification(R"({"data": 5})", 11)["ParamData"]["result"].isNull());
    EXPECT_EQ(JsonPage::notification(nullptr, 0)["Page"].asInt(), 429);
}

TEST_F(JsonPages, AReplyForAContextThatIsGoneGoesNowhere)
{
    ASSERT_TRUE(start({{"json_async", QJsonObject{{"delay", 0.3}}}}));
    ASSERT_TRUE(loginSecond());
    Heard heard, gone;
    listen(context, heard);
    listen(second, gone);
    ASSERT_EQ(setOn(second, R"({"Async": true, "message": "Led"})"), 0);
    // Destroyed while its reply is still on the way, which is the case under test.
    sdk_destroy_device_context(0, second);
    second = nullptr;
    // The first context's own set still works and is heard; the gone one's
    // reply reaches nobody.
    ASSERT_EQ(setOn(context, R"({"Async": true, "message": "Fan"})"), 0);
    // The set on the first context started later with the same delay, so once its reply is heard
    // the reply for the destroyed context has been due as well. Checking for 0 right away would
    // prove nothing.
    ASSERT_TRUE(yd::test::waitUntil([&] { return heard.count() == 1; }));
    EXPECT_EQ(heard.last()["ParamData"]["message"].asString(), "Fan");
    EXPECT_EQ(gone.count(), 0u);
}

TEST_F(JsonPages, BackupExportWritesTheDevicesBlobAndImportRestoresIt)
{
    ASSERT_TRUE(start());
    const QByteArray blob = QByteArray::fromHex(snapshot()["backup_hex"].toString().toLatin1());
    ASSERT_EQ(blob.size(), 4096);
    Json::Value data;
    // For an export "filePath" is the folder and "fileName" the file in it; for an import
    // "filePath" is the whole path.
    data["filePath"] = dir.path().toStdString();
    data["fileName"] = "nvr-backup.bin";
    ASSERT_EQ(query(161121, 900, ydw::write_compact(data)), 0);
    // The answer is this plain word and not JSON.
    EXPECT_EQ(answerText, "suc");
    QFile file(dir.file("nvr-backup.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), blob);
    file.close();
    // Hidden files are listed too, so a leftover under a dotted name would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"nvr-backup.bin"}) << "no temporary left";
    data["fileName"] = "";
    ASSERT_EQ(query(161121, 900, ydw::write_compact(data)), 0);
    // An empty file name falls back to this fixed one.
    EXPECT_TRUE(QFileInfo(dir.file("ipcParamPage")).isFile());

    // The device's blob changes; importing the file restores it.
    const QByteArray other(1000, 'z');
    configure({});
    ASSERT_EQ(set(161121, 2000, QString(R"({"filePath": "%1", "fileName": "x"})").arg(dir.write("other", other)).toStdString()), 0);
    EXPECT_EQ(QByteArray::fromHex(snapshot()["backup_hex"].toString().toLatin1()), other);
    data["filePath"] = dir.file("nvr-backup.bin").toStdString();
    data["fileName"] = "restore.bin";
    ASSERT_EQ(set(161121, 2000, ydw::write_compact(data)), 0);
    EXPECT_EQ(QByteArray::fromHex(snapshot()["backup_hex"].toString().toLatin1()), blob);
    // On an import "fileName" is the name told to the device; it need not match the file on disk,
    // here nvr-backup.bin.
    EXPECT_EQ(snapshot()["backup_name"].toString(), "restore.bin");
    // With no file named, the record the page holds (the last one) is sent,
    // to the device it came from or went to only: never another recorder's
    // parameters, addresses and accounts to this one.
    ASSERT_EQ(set(161121, 2000, R"({"filePath": "", "fileName": ""})"), 0);
    EXPECT_EQ(QByteArray::fromHex(snapshot()["backup_hex"].toString().toLatin1()), blob);
    // Both contexts share one page and its one held record. The record belongs to the first
    // context until the second one exports, and from then on the same call is refused for the
    // first and accepted for the second.
    ASSERT_TRUE(loginSecond());
    const int imports = countOf("backup_imports");
    EXPECT_EQ(sdk_set_param(0, second, header(161121, 2000).c_str(), R"({"filePath": "", "fileName": ""})"), -1);
    EXPECT_EQ(countOf("backup_imports"), imports) << "nothing sent";
    data["filePath"] = dir.path().toStdString();
    data["fileName"] = "second.bin";
    std::vector<char> out(1 << 20, '\0');
    Json::Value req = parse(header(161121, 900));
    // "data" is carried as a text inside the request, not as a nested object.
    req["data"] = ydw::write_compact(data);
    ASSERT_EQ(sdk_query_param(0, second, ydw::write_compact(req).c_str(), out.data(), int(out.size())), 0);
    EXPECT_EQ(sdk_set_param(0, context, header(161121, 2000).c_str(), R"({"filePath": "", "fileName": ""})"), -1)
        << "the held backup is now the second device's";
    EXPECT_EQ(sdk_set_param(0, second, header(161121, 2000).c_str(), R"({"filePath": "", "fileName": ""})"), 0);
    // The largest backup.
    const QByteArray largest(393216, 'L');
    data["filePath"] = dir.write("largest", largest).toStdString();
    ASSERT_EQ(set(161121, 2000, ydw::write_compact(data)), 0);
    EXPECT_EQ(QByteArray::fromHex(snapshot()["backup_hex"].toString().toLatin1()).size(), 393216);
}

TEST_F(JsonPages, BackupFilesOutsideTheirLimitsAreRefusedWithNothingSentOrWritten)
{
    ASSERT_TRUE(start());
    const QString sub = dir.file("chosen");
    ASSERT_TRUE(QDir().mkpath(sub));
    // One reason for refusal per row: one byte too large, empty, a folder, missing, then three
    // names that are not allowed. Those last rows point at good files, so only the name can be at
    // fault.
    const struct {
        const char *name;
        QString path;
    } imports[] = {
        {"big.bin", dir.write("big", QByteArray(393217, 'B'))},
        {"empty.bin", dir.write("empty", QByteArray())},
        {"folder.bin", sub},
        {"missing.bin", dir.file("missing")},
        {"../escape.bin", dir.write("ok1", "abc")},
        {"a/b.bin", dir.write("ok2", "abc")},
        {"0123456789012345678901234567890x", dir.write("ok3", "abc")}, // 32 bytes: no room for its NUL
    };
    for (const auto &i : imports) {
        Json::Value data;
        data["filePath"] = i.path.toStdString();
        data["fileName"] = i.name;
        EXPECT_EQ(set(161121, 2000, ydw::write_compact(data)), -1) << i.name;
    }
    EXPECT_EQ(countOf("backup_imports"), 0);
    // A page that has held no backup yet sends no empty one.
    CGetSetParam fresh;
    fresh.context = context;
    EXPECT_EQ(fresh.set(R"({"filePath": "", "fileName": ""})"), 0);
    EXPECT_EQ(set(161121, 2000, "{\"filePath\": "), -1);
    EXPECT_EQ(countOf("backup_imports"), 0);

    // Names that would leave the folder, then targets that are no usable folder: one that doesn't
    // exist, a plain file and an empty path.
    const struct {
        const char *name;
        QString folder;
    } exports[] = {
        {"../escape.bin", sub}, {"a/b.bin", sub}, {"..", sub}, {"x.bin", dir.file("no-such-folder")},
        {"x.bin", dir.write("plain-file", "x")}, {"x.bin", QString()},
    };
    for (const auto &e : exports) {
        Json::Value data;
        data["filePath"] = e.folder.toStdString();
        data["fileName"] = e.name;
        EXPECT_EQ(query(161121, 900, ydw::write_compact(data)), -1) << e.name << " in " << e.folder.toStdString();
    }
    EXPECT_TRUE(QDir(sub).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // From the chosen folder "../escape.bin" would land here, one level up.
    EXPECT_FALSE(QFileInfo::exists(dir.file("escape.bin")));
    configure({{"backup_fail", true}});
    Json::Value data;
    data["filePath"] = sub.toStdString();
    data["fileName"] = "x.bin";
    EXPECT_EQ(query(161121, 900, ydw::write_compact(data)), -1);
    // A failed export must not leave an empty or partial file under the chosen name.
    EXPECT_FALSE(QFileInfo::exists(sub + "/x.bin"));
    configure({{"backup_fail", false}, {"backup_import_refuse", true}});
    // Exports work again and this one supplies a good file, so the -1 of the import below can only
    // come from the device.
    ASSERT_EQ(query(161121, 900, ydw::write_compact(data)), 0);
    data["filePath"] = (sub + "/x.bin").toStdString();
    EXPECT_EQ(set(161121, 2000, ydw::write_compact(data)), -1) << "the device refused it";
}

TEST(Base64Text, DecodesTheCasesOfTheWebBridge)
{
    // Characters outside the alphabet are skipped, while a NUL ends the text. Leftover bits that
    // fill no byte are dropped: "TQ" is 12 bits and gives one byte, "TWF" is 18 bits and gives
    // two, and a single "T" has 6 and gives none.
    const struct {
        // A string with its own length, because one case has a NUL in the middle that a plain
        // literal would be cut at.
        std::string text;
        int length; // -1: the text's own
        std::string want;
    } cases[] = {
        {"TWFu", -1, "Man"},
        {"TW Fu", -1, "Man"},
        {"TWFu\n", -1, "Man"},
        {"TWFu\r\n\x80\xff", -1, "Man"},
        {"TQ==", -1, "M"},
        {"TWE=", -1, "Ma"},
        {"T=", -1, ""},
        {"TWFuT=", -1, ""},
        {"TWFuTWFu", 4, "Man"},
        {std::string("TW\0Fu", 5), 5, "M"},
        {"", -1, ""},
        {"aGVsbG8gd29ybGQ=", -1, "hello world"},
        {"+/+/", -1, "\xfb\xff\xbf"},
        {"TWF", -1, "Ma"},
        {"TQ", -1, "M"},
    };
    for (const auto &c : cases) {
        // The given length wins over the text's own: with 4 of the 8 characters of "TWFuTWFu" only
        // "Man" comes out.
        const int n = c.length < 0 ? int(c.text.size()) : c.length;
        EXPECT_EQ(base64_decode_text(c.text.data(), n), c.want) << c.text;
    }
    // A null text gives an empty result even when the length claims 4 bytes.
    EXPECT_EQ(base64_decode_text(nullptr, 4), "");
}

} // namespace
