#include "webwritefile.h"

#include "preview_fixture.h"
#include "test_support.h"

#include "deviceiteminfo.h"
#include "devicerecordenv.h"
#include "parampageregistry.h"
#include "yd_clock.h"
#include "yddev.h"
#include "yddevregistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <map>

namespace {

Json::Value parseJson(const std::string &text)
{
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string err;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    r->parse(text.data(), text.data() + text.size(), &v, &err);
    return v;
}

// Collects what the transfer reports to the page.
struct Results : QObject {
    std::vector<std::pair<int, Json::Value>> got;
    explicit Results(webWriteFile &w)
    {
        QObject::connect(&w, &webWriteFile::sendResultSig, this,
                         [this](int id, Json::Value v) { got.emplace_back(id, v); });
    }
    bool ended(int id) const
    {
        for (const auto &r : got)
            if (r.first == id && (r.second.isMember("Failed") || r.second.isMember("Status")))
                return true;
        return false;
    }
    Json::Value last() const { return got.empty() ? Json::Value() : got.back().second; }
};

std::string answer(const QByteArray &blob, bool base64)
{
    Json::Value v;
    v["data"]["result"] = "success";
    if (base64) {
        v["data"]["InfoType"] = "base64";
        v["data"]["Param"][0]["Info"] = blob.toBase64().toStdString();
    } else {
        Json::Value info(Json::arrayValue);
        for (char c : blob)
            info.append(int(quint8(c)));
        v["data"]["Param"][0]["Info"] = info;
    }
    Json::StreamWriterBuilder b;
    return Json::writeString(b, v);
}

Json::Value exportRequest(const QString &folder, std::vector<int> channels, std::vector<std::string> names)
{
    Json::Value r;
    r["data"]["filePath"] = folder.toStdString();
    for (int c : channels)
        r["data"]["Channel"].append(c);
    for (const auto &n : names)
        r["data"]["fileName"].append(n);
    return r;
}

TEST(WebWriteFile, ExportWritesOneFilePerAnsweringChannel)
{
    yd::test::TempDir dir;
    const QByteArray blob7("\x00\x01\xff\x80 raw", 9);
    std::map<int, std::string> replies{{7, answer(blob7, false)}, {9, answer("b64 blob", true)},
                                       {10, R"({"data": {"result": "error"}})"},
                                       {11, answer(QByteArray(webWriteFile::kMaxBlob + 1, 'x'), false)},
                                       {12, R"({"data": {"result": "success", "InfoType": "hex", "Param": [{"Info": "00"}]}})"}};
    std::vector<std::string> asked;
    struct Case {
        std::vector<int> channels;
        QString folder;
        std::vector<int> success, failed;
    } cases[] = {
        {{7, 8}, dir.path(), {7}, {8}},             // 8 does not answer
        {{7, 8}, dir.path() + "/", {7}, {8}},       // no second slash
        {{9, 10, 11, 12}, dir.path(), {9}, {10, 11, 12}},
        {{7, 8}, "", {}, {8}},                      // nowhere to write: 7 in neither list
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        webWriteFile w;
        Results results(w);
        w.setExportQuery([&](void *, const char *request, char *reply, int size) {
            const Json::Value req = parseJson(request);
            asked.push_back(req["data"].asString());
            const Json::Value inner = parseJson(req["data"].asString());
            const auto it = replies.find(inner["data"]["Channel"][0].asInt());
            if (it == replies.end() || int(it->second.size()) >= size)
                return -1;
            std::memcpy(reply, it->second.c_str(), it->second.size() + 1);
            return 0;
        });
        std::vector<std::string> names;
        for (int ch : c.channels)
            names.push_back("IPC_CH" + std::to_string(ch) + ".bin");
        asked.clear();
        w.startExport(exportRequest(c.folder, c.channels, names), 140, 429, nullptr);
        ASSERT_TRUE(yd::test::waitUntil([&] { return results.ended(140); }));
        const Json::Value end = results.last();
        std::vector<int> success, failed;
        for (const auto &v : end["Success"])
            success.push_back(v.asInt());
        for (const auto &v : end["Failed"])
            failed.push_back(v.asInt());
        EXPECT_EQ(success, c.success);
        EXPECT_EQ(failed, c.failed);
        // One progress message per written file, before the end.
        EXPECT_EQ(results.got.size(), c.success.size() + 1);
        if (!c.success.empty()) {
            EXPECT_EQ(results.got.front().second["Exporting"][0].asInt(), c.success.front());
        }
        // The first query of a transfer is the asynchronous one.
        ASSERT_EQ(asked.size(), c.channels.size());
        EXPECT_TRUE(parseJson(asked[0])["Async"].asBool());
        EXPECT_EQ(parseJson(asked[0])["msgType"].asString(), "getIpcParam");
        if (asked.size() > 1) {
            EXPECT_FALSE(parseJson(asked[1])["Async"].asBool());
        }
    }
    QFile f7(dir.file("IPC_CH7.bin"));
    ASSERT_TRUE(f7.open(QIODevice::ReadOnly));
    EXPECT_EQ(f7.readAll(), blob7);
    QFile f9(dir.file("IPC_CH9.bin"));
    ASSERT_TRUE(f9.open(QIODevice::ReadOnly));
    EXPECT_EQ(f9.readAll(), QByteArray("b64 blob").toBase64());
    EXPECT_FALSE(QFile::exists(dir.file("/IPC_CH8.bin")));
}

TEST(WebWriteFile, ExportNamesStayInsideTheFolder)
{
    yd::test::TempDir dir;
    yd::test::TempDir outside;
    webWriteFile w;
    Results results(w);
    w.setExportQuery([&](void *, const char *, char *reply, int) {
        const std::string a = answer("blob", false);
        std::memcpy(reply, a.c_str(), a.size() + 1);
        return 0;
    });
    const std::string escape = "../" + QFileInfo(outside.path()).fileName().toStdString() + "/x.bin";
    w.startExport(exportRequest(dir.path(), {0, 1, 2}, {escape, "/tmp/abs.bin", "ok.bin"}), 140, 429, nullptr);
    ASSERT_TRUE(yd::test::waitUntil([&] { return results.ended(140); }));
    EXPECT_EQ(results.last()["Success"].size(), 1u);
    EXPECT_EQ(results.last()["Failed"].size(), 2u);
    EXPECT_TRUE(QFile::exists(dir.file("ok.bin")));
    EXPECT_FALSE(QFile::exists(outside.file("x.bin")));
}

class WebImport : public previewtest::LiveSim {};


Json::Value importRequest(const QString &path, std::vector<int> channels)
{
    Json::Value r;
    r["data"]["filePath"] = path.toStdString();
    r["data"]["fileName"] = QFileInfo(path).fileName().toStdString();
    for (int c : channels)
        r["data"]["ChArr"].append(c);
    return r;
}

// A device whose answers the test holds back: each query waits until the
// test lets it through, so a second transfer can be asked while the first
// one runs.
struct HeldDevice {
    std::mutex mu;
    std::condition_variable cv;
    int asked = 0;
    int allowed = 0;
    std::vector<int> channels; // in the order asked
    webWriteFile::Query query()
    {
        return [this](void *, const char *request, char *reply, int) {
            const int ch = parseJson(parseJson(request)["data"].asString())["data"]["Channel"][0].asInt();
            std::unique_lock<std::mutex> lock(mu);
            channels.push_back(ch);
            ++asked;
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return allowed >= asked; });
            const std::string a = answer("blob of " + QByteArray::number(ch), false);
            std::memcpy(reply, a.c_str(), a.size() + 1);
            return 0;
        };
    }
    int askedNow()
    {
        std::lock_guard<std::mutex> lock(mu);
        return asked;
    }
    void allow(int n)
    {
        std::lock_guard<std::mutex> lock(mu);
        allowed = n;
        cv.notify_all();
    }
};

TEST(WebWriteFile, ASecondExportAskedWhileOneRunsWaitsAndKeepsItsOwnRequest)
{
    yd::test::TempDir first, second;
    webWriteFile w;
    Results results(w);
    HeldDevice device;
    w.setExportQuery(device.query());
    w.startExport(exportRequest(first.path(), {1, 2}, {"one.bin", "two.bin"}), 140, 429, nullptr);
    ASSERT_TRUE(yd::test::waitUntil([&] { return device.askedNow() == 1; }));
    EXPECT_TRUE(w.busy());
    // The page asks again while the worker is inside the first transfer.
    w.startExport(exportRequest(second.path(), {5}, {"five.bin"}), 140, 429, nullptr);
    device.allow(3);
    ASSERT_TRUE(yd::test::waitUntil([&] { return results.got.size() == 5; })) << results.got.size();
    EXPECT_FALSE(w.busy());
    // Both transfers, one after the other, each with what it was asked.
    EXPECT_EQ(device.channels, (std::vector<int>{1, 2, 5}));
    const char *expected[] = {R"({"Exporting":[1]})", R"({"Exporting":[2]})", R"({"Failed":[],"Success":[1,2]})",
                              R"({"Exporting":[5]})", R"({"Failed":[],"Success":[5]})"};
    for (size_t i = 0; i < results.got.size(); ++i) {
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        EXPECT_EQ(results.got[i].first, 140);
        EXPECT_EQ(Json::writeString(b, results.got[i].second), expected[i]) << i;
    }
    const auto read = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    EXPECT_EQ(read(first.file("one.bin")), "blob of 1");
    EXPECT_EQ(read(first.file("two.bin")), "blob of 2");
    EXPECT_EQ(read(second.file("five.bin")), "blob of 5");
}

TEST(WebWriteFile, TransfersBeyondTheWaitingLimitAreRefusedWithTheirFailedResult)
{
    yd::test::TempDir dir;
    webWriteFile w;
    Results results(w);
    HeldDevice device;
    w.setExportQuery(device.query());
    w.startExport(exportRequest(dir.path(), {0}, {"run.bin"}), 140, 429, nullptr);
    ASSERT_TRUE(yd::test::waitUntil([&] { return device.askedNow() == 1; }));
    for (int i = 1; i <= webWriteFile::kMaxWaiting; ++i)
        w.startExport(exportRequest(dir.path(), {i}, {"wait" + std::to_string(i) + ".bin"}), 140, 429, nullptr);
    w.startExport(exportRequest(dir.path(), {40, 41}, {"a.bin", "b.bin"}), 140, 429, nullptr);
    w.startImport(importRequest(dir.file("run.bin"), {7, 8}), 141, 429, nullptr);
    // The two refused ones are told at once, while the first still runs.
    ASSERT_EQ(results.got.size(), 2u);
    EXPECT_EQ(results.got[0].second["Failed"], parseJson("[40, 41]"));
    EXPECT_EQ(results.got[0].second["Success"], parseJson("[]"));
    EXPECT_EQ(results.got[1].first, 141);
    EXPECT_EQ(results.got[1].second["Status"], parseJson("[-1, -1]"));
    device.allow(1 + webWriteFile::kMaxWaiting);
    ASSERT_TRUE(yd::test::waitUntil([&] { return !w.busy(); }));
    EXPECT_EQ(device.channels.size(), size_t(1 + webWriteFile::kMaxWaiting));
    EXPECT_FALSE(QFile::exists(dir.file("a.bin")));
}

// A device object that does nothing: only its address tells transfers apart.
struct IdleDevice : ydDev {
    IdleDevice() : ydDev(0) {}
};

TEST(WebWriteFile, ADeviceThatLogsOutEndsItsOwnTransfersOnly)
{
    yd::test::TempDir dir;
    webWriteFile w;
    Results results(w);
    HeldDevice held;
    w.setExportQuery(held.query());
    IdleDevice gone, other;
    w.startExport(exportRequest(dir.path(), {1, 2, 3}, {"one.bin", "two.bin", "three.bin"}), 140, 429, nullptr, &gone);
    ASSERT_TRUE(yd::test::waitUntil([&] { return held.askedNow() == 1; }));
    w.startImport(importRequest(dir.write("a.bin", "abc"), {4, 5}), 141, 429, &gone);
    w.startExport(exportRequest(dir.path(), {7}, {"seven.bin"}), 140, 429, nullptr, &other);
    w.dropDevice(&gone);
    // The import that waited for it is told at once; the export in hand
    // ends with the channel it was at, and asks no more of the device.
    ASSERT_EQ(results.got.size(), 1u);
    EXPECT_EQ(results.got[0].first, 141);
    EXPECT_EQ(results.got[0].second["Status"], parseJson("[-1, -1]"));
    held.allow(10);
    ASSERT_TRUE(yd::test::waitUntil([&] { return results.got.size() == 5; })) << results.got.size();
    const char *expected[] = {R"({"Exporting":[1]})", R"({"Failed":[2,3],"Success":[1]})", R"({"Exporting":[7]})",
                              R"({"Failed":[],"Success":[7]})"};
    for (size_t i = 1; i < results.got.size(); ++i) {
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        EXPECT_EQ(results.got[i].first, 140);
        EXPECT_EQ(Json::writeString(b, results.got[i].second), expected[i - 1]) << i;
    }
    EXPECT_EQ(held.channels, (std::vector<int>{1, 7}));
    EXPECT_FALSE(w.busy());
}

TEST(WebWriteFile, AFailedAnswerLeavesTheEarlierFileAsItWas)
{
    yd::test::TempDir dir;
    struct Case {
        const char *what;
        std::string reply;
    } cases[] = {
        {"refused", R"({"data": {"result": "error"}})"},
        {"unknown form", R"({"data": {"result": "success", "InfoType": "hex", "Param": [{"Info": "00"}]}})"},
        {"too big", answer(QByteArray(webWriteFile::kMaxBlob, 'x'), true)},
        {"not a number", R"({"data": {"result": "success", "Param": [{"Info": [1, "two"]}]}})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.write("IPC_CH3.bin", "earlier export");
        webWriteFile w;
        Results results(w);
        w.setExportQuery([&](void *, const char *, char *reply, int size) {
            if (int(c.reply.size()) >= size)
                return -1;
            std::memcpy(reply, c.reply.c_str(), c.reply.size() + 1);
            return 0;
        });
        w.startExport(exportRequest(dir.path(), {3}, {"IPC_CH3.bin"}), 140, 429, nullptr);
        ASSERT_TRUE(yd::test::waitUntil([&] { return results.ended(140); }));
        EXPECT_EQ(results.last()["Failed"], parseJson("[3]"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toStdString(), "earlier export");
        // Nothing half-written is left beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"IPC_CH3.bin"});
    }
}

// A device object whose answer comes before its start returns the handle:
// it answers at once and hands the handle back only after the page has had
// the result.
struct EarlyAnswerDevice : ydDev {
    EarlyAnswerDevice() : ydDev(0) {}
    quint32 startQueryParamJson(async_param_record &record) override
    {
        const char reply[] = R"({"result": "ok", "data": {"result": "success", "Status": [0]}})";
        record.callback(reply, unsigned(std::strlen(reply)), record.user);
        std::unique_lock<std::mutex> lock(mu);
        cv.wait_for(lock, std::chrono::seconds(5), [&] { return delivered; });
        return kHandle;
    }
    int stopQueryParamJson(quint32 request) override
    {
        std::lock_guard<std::mutex> lock(mu);
        stopped.push_back(request);
        return 0;
    }
    void deliver()
    {
        std::lock_guard<std::mutex> lock(mu);
        delivered = true;
        cv.notify_all();
    }
    std::vector<quint32> stoppedNow()
    {
        std::lock_guard<std::mutex> lock(mu);
        return stopped;
    }
    static constexpr quint32 kHandle = 77;
    std::mutex mu;
    std::condition_variable cv;
    bool delivered = false;
    std::vector<quint32> stopped;
};

TEST(WebWriteFile, AnImportAnsweredBeforeItsStartReturnedIsStillStopped)
{
    yd::test::TempDir dir;
    EarlyAnswerDevice device;
    webWriteFile w;
    Results results(w);
    QObject::connect(&w, &webWriteFile::sendResultSig, [&](int, Json::Value) { device.deliver(); });
    w.startImport(importRequest(dir.write("a.bin", "abc"), {4}), 141, 429, &device);
    ASSERT_TRUE(yd::test::waitUntil([&] { return results.ended(141); }));
    EXPECT_EQ(results.last()["Status"], parseJson("[0]"));
    EXPECT_TRUE(yd::test::waitUntil([&] { return !device.stoppedNow().empty(); }));
    EXPECT_EQ(device.stoppedNow(), std::vector<quint32>{EarlyAnswerDevice::kHandle});
}

TEST_F(WebImport, FileReachesTheDeviceAsSignedBytes)
{
    ASSERT_TRUE(startDevice(4));
    const QByteArray blob("\xff\x00\x7f\x80param", 9);
    const QString file = dir.write("IPC_CH1.bin", blob);
    struct Case {
        QString path;
        bool refuse;
        bool reachesDevice;
        std::vector<int> status;
    } cases[] = {
        {file, false, true, {0, 0}},
        {file, true, true, {-1, -1}},                          // the device answers "failed"
        {"", false, false, {-1, -1}},                          // no path: all failed at once
        {dir.file("missing.bin"), false, false, {-1, -1}},     // unreadable
        {dir.write("big.bin", QByteArray(webWriteFile::kMaxBlob + 1, 'x')), false, false, {-1, -1}},
    };
    int sets = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"ipc_set_refuse", c.refuse}}}});
        webWriteFile w;
        Results results(w);
        w.startImport(importRequest(c.path, {1, 2}), 141, 429, device->connection());
        ASSERT_TRUE(yd::test::waitUntil([&] { return results.ended(141); }, 15000));
        std::vector<int> status;
        const Json::Value end = results.last();
        for (const auto &v : end["Status"])
            status.push_back(v.asInt());
        EXPECT_EQ(status, c.status);
        const QJsonArray got = sim.command("sdk", "stats")["ipc_sets"].toArray();
        sets += c.reachesDevice;
        ASSERT_EQ(got.size(), sets);
        if (c.reachesDevice) {
            EXPECT_EQ(got.last().toObject()["hex"].toString(), QString::fromLatin1(blob.toHex()));
            EXPECT_EQ(got.last().toObject()["channels"].toArray(), (QJsonArray{1, 2}));
        }
    }
}

// The device logs out while it still owes the answer to an import: its
// device object is destroyed, and nothing of the transfer may touch it
// afterwards, not even when the transfer object goes; the import still ends,
// at its time-out, as failed.
TEST_F(WebImport, ADeviceObjectDestroyedWhileAnImportWaitsIsNotUsedAfterwards)
{
    ASSERT_TRUE(startDevice(4));
    yd::ManualClock clock;
    yd::ScopedClock useClock(clock);
    sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"ipc_set_silent", true}}}});
    auto w = std::make_unique<webWriteFile>();
    Results results(*w);
    ydDev *const gone = device->connection();
    w->startImport(importRequest(dir.write("a.bin", "abc"), {1}), 141, 429, gone);
    ASSERT_TRUE(yd::test::waitUntil([&] { return sim.command("sdk", "stats")["ipc_sets"].toArray().size() == 1; }));
    device->logout(false, false, true, true);
    // The device worker destroys the object; a job posted behind that runs
    // once it has gone.
    auto destroyed = std::make_shared<std::atomic<bool>>(false);
    DeviceRecordEnv::instance()->postDeviceWork([destroyed] { *destroyed = true; });
    ASSERT_TRUE(yd::test::waitUntil([&] { return destroyed->load(); }));
    EXPECT_FALSE(yd_dev_is_registered(gone));
    EXPECT_TRUE(w->busy());
    clock.advance(webWriteFile::kReplyTimeoutMs);
    ASSERT_TRUE(yd::test::waitUntil([&] { return results.ended(141); }));
    EXPECT_EQ(results.last()["Status"], parseJson("[-1]"));
    EXPECT_FALSE(w->busy());
    w.reset();
}

// The device answers an import too late, or never: the page gets the
// all-failed status once the wait is over, the next transfer runs, and the
// late answer ends nothing else.
TEST_F(WebImport, AnImportNotAnsweredInTimeEndsAsFailedAndItsLateAnswerGoesNowhere)
{
    const QByteArray a("\x01" "first", 6), b("\x02" "second", 7);
    struct Case {
        const char *what;
        QJsonObject config;
    } cases[] = {
        {"late", {{"ipc_set_delay_ms", 1500}}},
        {"never", {{"ipc_set_silent", true}}},
    };
    ASSERT_TRUE(startDevice(4));
    yd::ManualClock clock;
    yd::ScopedClock useClock(clock);
    int sets = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sim.command("sdk", "set", QJsonObject{{"config", c.config}});
        webWriteFile w;
        Results results(w);
        w.startImport(importRequest(dir.write("a.bin", a), {1}), 141, 429, device->connection());
        ASSERT_TRUE(yd::test::waitUntil(
            [&] { return sim.command("sdk", "stats")["ipc_sets"].toArray().size() == sets + 1; }));
        clock.advance(webWriteFile::kReplyTimeoutMs);
        ASSERT_TRUE(yd::test::waitUntil([&] { return results.ended(141); }));
        ASSERT_EQ(results.got.size(), 1u);
        EXPECT_EQ(results.got[0].second["Status"], parseJson("[-1]"));
        EXPECT_FALSE(w.busy());
        // The next one is answered (late, but in time): with its own answer.
        sim.command("sdk", "set",
                    QJsonObject{{"config", QJsonObject{{"ipc_set_silent", false}, {"ipc_set_delay_ms", 1500}}}});
        w.startImport(importRequest(dir.write("b.bin", b), {2, 3}), 141, 429, device->connection());
        ASSERT_TRUE(yd::test::waitUntil([&] { return results.got.size() >= 2; }, 15000));
        EXPECT_EQ(results.got[1].second["Status"], parseJson("[0, 0]"));
        // Its answer came after the first one's would have: that one went nowhere.
        EXPECT_EQ(results.got.size(), 2u);
        sets += 2;
        sim.command("sdk", "set", QJsonObject{{"config", QJsonObject{{"ipc_set_silent", false}, {"ipc_set_delay_ms", 0}}}});
    }
    const QJsonArray got = sim.command("sdk", "stats")["ipc_sets"].toArray();
    ASSERT_EQ(got.size(), sets);
    EXPECT_EQ(got.last().toObject()["hex"].toString(), QString::fromLatin1(b.toHex()));
}

TEST_F(WebImport, ASecondImportAskedWhileOneRunsWaitsForTheFirstsAnswer)
{
    ASSERT_TRUE(startDevice(4));
    const QByteArray a("\x01first", 6), b("\xfe" "second", 7);
    webWriteFile w;
    Results results(w);
    // Asked back to back: the second must not replace what the first sends.
    w.startImport(importRequest(dir.write("a.bin", a), {1}), 141, 429, device->connection());
    w.startImport(importRequest(dir.write("b.bin", b), {2, 3}), 141, 429, device->connection());
    ASSERT_TRUE(yd::test::waitUntil([&] { return results.got.size() == 2; }, 15000));
    EXPECT_EQ(results.got[0].second["Status"], parseJson("[0]"));
    EXPECT_EQ(results.got[1].second["Status"], parseJson("[0, 0]"));
    const QJsonArray sets = sim.command("sdk", "stats")["ipc_sets"].toArray();
    ASSERT_EQ(sets.size(), 2);
    const auto channels = [&](int i) {
        return QJsonDocument(sets[i].toObject()["channels"].toArray()).toJson(QJsonDocument::Compact).toStdString();
    };
    const auto hex = [&](int i) { return sets[i].toObject()["hex"].toString().toStdString(); };
    EXPECT_EQ(channels(0), "[1]");
    EXPECT_EQ(hex(0), a.toHex().toStdString());
    EXPECT_EQ(channels(1), "[2,3]");
    EXPECT_EQ(hex(1), b.toHex().toStdString());
}

TEST_F(WebImport, ExportedFilesEqualTheDevicesBlobsAndImportBack)
{
    param_install();
    const QByteArray blob1("\x10\x00\xff\x81" "cam1", 8), blob2(70000, '\x42');
    ASSERT_TRUE(startDevice(4, QJsonObject{{"ipc_blobs", QJsonObject{{"1", QString(blob1.toHex())},
                                                                     {"2", QString(blob2.toHex())}}}}));
    void *const session = device->connection()->context();
    const auto exportTo = [&](const QString &folder, std::vector<int> channels) {
        webWriteFile w;
        Results results(w);
        std::vector<std::string> names;
        for (int c : channels)
            names.push_back("IPC_CH" + std::to_string(c) + ".bin");
        w.startExport(exportRequest(folder, channels, names), 140, 429, session);
        EXPECT_TRUE(yd::test::waitUntil([&] { return results.ended(140); }, 30000));
        return results.last();
    };
    const Json::Value end = exportTo(dir.path(), {1, 2, 3});
    EXPECT_EQ(end["Success"].size(), 2u);
    ASSERT_EQ(end["Failed"].size(), 1u);
    EXPECT_EQ(end["Failed"][0].asInt(), 3);
    const auto read = [&](const QString &name) {
        QFile f(dir.file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(read("IPC_CH1.bin"), blob1);
    EXPECT_EQ(read("IPC_CH2.bin"), blob2);
    // Channel 1's file into channel 3, which then exports the same bytes.
    {
        webWriteFile w;
        Results results(w);
        w.startImport(importRequest(dir.file("IPC_CH1.bin"), {3}), 141, 429, device->connection());
        ASSERT_TRUE(yd::test::waitUntil([&] { return results.ended(141); }, 15000));
        EXPECT_EQ(results.last()["Status"][0].asInt(), 0);
    }
    yd::test::TempDir again;
    EXPECT_EQ(exportTo(again.path(), {3})["Success"].size(), 1u);
    QFile f(again.file("IPC_CH3.bin"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), blob1);
}

} // namespace
