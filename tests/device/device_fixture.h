#pragma once
// A simulated device of the maker's SDK and a caller that collects what the
// facade reports, for the device tests.

#include "devsim_process.h"
#include "test_support.h"

#include "sdk_facade.h"
#include "ydnet.h"

#include <QJsonArray>
#include <QProcess>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace devtest {

inline Json::Value parse(const std::string &text)
{
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string err;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    r->parse(text.data(), text.data() + text.size(), &v, &err);
    return v;
}

// Collects callbacks from SDK threads.
struct Recorder {
    std::mutex mu;
    std::vector<std::string> statuses;                          // status JSON texts
    std::vector<std::pair<std::string, std::string>> messages;  // (name, text)
    std::vector<std::pair<int, std::string>> reports;           // raw reports
    std::vector<std::string> results;                           // search results ("" for the end)

    static void onStatus(const char *json, void *user)
    {
        auto *r = static_cast<Recorder *>(user);
        std::lock_guard<std::mutex> g(r->mu);
        r->statuses.push_back(json ? json : "");
    }
    static void onMessage(const char *name, const char *json, void *user)
    {
        auto *r = static_cast<Recorder *>(user);
        std::lock_guard<std::mutex> g(r->mu);
        r->messages.emplace_back(name, json ? json : "");
    }
    static void onReport(int kind, const char *data, unsigned length, void *user)
    {
        auto *r = static_cast<Recorder *>(user);
        std::lock_guard<std::mutex> g(r->mu);
        r->reports.emplace_back(kind, std::string(data ? data : "", data ? length : 0));
    }
    static void onResult(const char *text, void *user)
    {
        auto *r = static_cast<Recorder *>(user);
        std::lock_guard<std::mutex> g(r->mu);
        r->results.push_back(text ? text : "");
    }

    // The "status" texts seen so far.
    std::vector<std::string> statusTexts()
    {
        std::lock_guard<std::mutex> g(mu);
        std::vector<std::string> out;
        for (const auto &s : statuses)
            out.push_back(parse(s)["status"].asString());
        return out;
    }
    bool sawStatus(const std::string &text)
    {
        for (const auto &s : statusTexts())
            if (s == text)
                return true;
        return false;
    }
    size_t countStatus(const std::string &text)
    {
        size_t n = 0;
        for (const auto &s : statusTexts())
            n += s == text;
        return n;
    }
    std::vector<std::string> messagesNamed(const std::string &name)
    {
        std::lock_guard<std::mutex> g(mu);
        std::vector<std::string> out;
        for (const auto &m : messages)
            if (m.first == name)
                out.push_back(m.second);
        return out;
    }
    bool searchEnded()
    {
        std::lock_guard<std::mutex> g(mu);
        return !results.empty() && results.back().empty();
    }
    void clear()
    {
        std::lock_guard<std::mutex> g(mu);
        statuses.clear();
        messages.clear();
        reports.clear();
        results.clear();
    }
};

// A session's caller: the states it receives, and how many reached it after
// the test marked it `stopped` (right after the stop returned). `Self` is the
// caller type handed to the session as `user`.
template <class Self>
struct StatusCaller {
    Recorder rec;
    std::atomic<bool> stopped{false};
    std::atomic<int> late{0};
    static void onStatus(const char *json, void *user)
    {
        auto *c = static_cast<Self *>(user);
        if (c->stopped)
            c->late++;
        Recorder::onStatus(json, &c->rec);
    }
    // The status texts so far, parsed, in order.
    std::vector<Json::Value> reports()
    {
        std::lock_guard<std::mutex> g(rec.mu);
        std::vector<Json::Value> out;
        for (const auto &s : rec.statuses)
            out.push_back(parse(s));
        return out;
    }
};

// Progress of a file conversion; `user` of its callback. `released` is set
// by the test right after the release returned; `late` counts what came after.
struct ConversionProgress {
    std::mutex mu;
    std::vector<int> values;
    std::atomic<bool> released{false};
    std::atomic<int> late{0};
    static void cb(const char *json, void *user)
    {
        auto *p = static_cast<ConversionProgress *>(user);
        if (p->released)
            p->late++;
        const Json::Value v = parse(json ? json : "");
        std::lock_guard<std::mutex> g(p->mu);
        p->values.push_back(v["progress"].asInt());
    }
    // The last progress, -2 before the first.
    int last()
    {
        std::lock_guard<std::mutex> g(mu);
        return values.empty() ? -2 : values.back();
    }
};

// One simulated device and one device context logged in to it.
class SimDevice : public ::testing::Test {
protected:
    static void SetUpTestSuite() { YdNetStandInSetRetryInterval(50); }

    // Starts the simulator with the SDK face and `config`.
    bool startSim(const QJsonObject &config = {})
    {
        m_config = config;
        port = sim.startFace("sdk", config);
        return port != 0;
    }

    // A device whose channel 0 recorded 2026-12-01 10:00:00 to 10:10:00 and
    // that sends at most 6 s of a download; `extra` adds to its settings.
    bool startRecordedSim(const QJsonObject &extra = {})
    {
        const QJsonObject record{{"channel", 0}, {"begin", "2026-12-01 10:00:00"}, {"end", "2026-12-01 10:10:00"},
                                 {"type", 1}};
        QJsonObject cfg{{"records", QJsonArray{record}}, {"download_max_seconds", 6}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            cfg[it.key()] = it.value();
        return startSim(cfg);
    }

    // Starts the simulator again on the same port, as a device that reboots.
    bool restartSim()
    {
        QJsonObject cfg = m_config;
        cfg["port"] = int(port);
        return sim.start({"sdk"}, QJsonObject{{"sdk", cfg}});
    }

    std::string loginJson(const std::string &password = "admin", const std::string &extra = "") const
    {
        return "{\"ip or id\": \"127.0.0.1\", \"port\": " + std::to_string(port) +
               ", \"user\": \"admin\", \"password\": \"" + password + "\"" + extra + "}";
    }

    // Creates a context and starts its connection; waits for "success".
    bool login(int loginType = 0, const std::string &password = "admin", bool waitSuccess = true)
    {
        context = sdk_create_device_context(loginType);
        if (!context)
            return false;
        const std::string json = loginJson(password);
        if (sdk_start_connection(loginType, context, json.c_str(), &Recorder::onStatus, &Recorder::onMessage,
                                 &Recorder::onReport, &rec) != 0)
            return false;
        return !waitSuccess || yd::test::waitUntil([&] { return rec.sawStatus("success"); });
    }

    QJsonObject stats() { return sim.command("sdk", "stats"); }

    // Ends one round of a test that starts a device per case: the context
    // goes, the simulator stops and the recorded callbacks are forgotten.
    void endRound()
    {
        sdk_destroy_device_context(0, context);
        context = nullptr;
        sim.stop();
        rec.clear();
    }

    void TearDown() override
    {
        if (context)
            sdk_destroy_device_context(0, context);
        context = nullptr;
        sim.stop();
    }

    yd::test::DevSimProcess sim;
    quint16 port = 0;
    void *context = nullptr;
    Recorder rec;

private:
    QJsonObject m_config;
};

// "codec,width,height" of the first video stream ffprobe finds; empty when it
// cannot read the file.
inline QString probeVideo(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name,width,height",
                        "-of", "csv=p=0", path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).value(0).trimmed();
}

} // namespace devtest
