#pragma once
// A simulated device of the maker's SDK holding parameter records, and the
// calls a page test makes through the SDK facade: query and set by message
// id and type, the golden cases of the simulator's family modules, and what
// the device saw.

#include "device_fixture.h"

#include "parampageregistry.h"
#include "wrapper_context.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>
#include <string>
#include <vector>

namespace paramtest {

class ParamSim : public devtest::SimDevice {
protected:
    void SetUp() override { param_install(); }
    void TearDown() override
    {
        devtest::SimDevice::TearDown();
        ydw::set_param_entries(nullptr, nullptr);
        ydw::set_param_temp_entry(nullptr);
    }

    // Starts the device holding the golden cases `golden` (beside `extra`
    // settings of the sdk face) and logs in.
    bool startPages(const QStringList &golden, const QJsonObject &extra = {})
    {
        QJsonObject cfg = extra;
        cfg["param_golden"] = QJsonArray::fromStringList(golden);
        return startSim(cfg) && login();
    }
    void configure(const QJsonObject &cfg) { sim.command("sdk", "set", QJsonObject{{"config", cfg}}); }

    static std::string header(int message, int type)
    {
        return "{\"message\": " + std::to_string(message) + ", \"type\": " + std::to_string(type) + "}";
    }
    // The result code; the reply in `answerText` and, parsed, `answer`.
    int query(int message, int type)
    {
        std::vector<char> out(kReplyBuffer, '\0');
        const int result = sdk_query_param(0, context, header(message, type).c_str(), out.data(), int(out.size()));
        answerText = result == 0 ? std::string(out.data()) : std::string();
        answer = devtest::parse(answerText);
        return result;
    }
    int set(int message, int type, const std::string &data)
    {
        return sdk_set_param(0, context, header(message, type).c_str(), data.c_str());
    }
    int set(int message, int type, const char *data) { return set(message, type, std::string(data)); }
    int set(int message, int type, const Json::Value &data)
    {
        return set(message, type, ydw::write_compact(data));
    }

    // A golden case of the simulator's family modules.
    QJsonObject goldenCase(const QString &name)
    {
        return sim.command("sdk", "param_case", QJsonObject{{"name", name}})["case"].toObject();
    }
    QJsonArray sets() { return stats()["record_sets"].toArray(); }
    QJsonArray queries() { return stats()["record_queries"].toArray(); }
    // [{"case", "match", "diff"}] of every set of a golden case with "expect".
    QJsonArray goldenChecks() { return stats()["golden_checks"].toArray(); }

    static QByteArray bytesOf(const QJsonValue &hex) { return QByteArray::fromHex(hex.toString().toLatin1()); }
    template <class T>
    static T at(const QByteArray &b, int offset)
    {
        T v{};
        if (offset >= 0 && offset + int(sizeof v) <= b.size())
            std::memcpy(&v, b.constData() + offset, sizeof v);
        return v;
    }

    // A bad device under page `message` (records of `paramType`), read with
    // `read` (a query of its type by default) and set with `setType` and
    // `setData`: a read delivered in part (one record, then a failure) is a
    // failed read and a set after it sends nothing; a read for one device
    // followed by a set for another (the operator moved on) sends nothing to
    // the other, and the device that read still writes (`setResult`).
    void expectPartialAndOtherDevice(int message, int paramType, int readType, int setType, const std::string &setData,
                                     int setResult = 0, const std::function<int()> &read = {})
    {
        SCOPED_TRACE("page " + std::to_string(message));
        const auto readPage = [&] { return read ? read() : query(message, readType); };
        const int before = sets().size();
        configure({{"param_partial", QJsonObject{{QString::number(paramType), 1}}}});
        EXPECT_EQ(readPage(), -1) << "delivered in part: " << answerText.substr(0, 200);
        configure({{"param_partial", QJsonObject()}});
        EXPECT_EQ(set(message, setType, setData), -1) << "the last read was delivered in part";
        EXPECT_EQ(sets().size(), before);

        ASSERT_EQ(readPage(), 0);
        void *first = context;
        rec.clear();
        ASSERT_TRUE(login());
        void *second = context;
        EXPECT_EQ(set(message, setType, setData), -1) << "another device's records";
        EXPECT_EQ(sets().size(), before);
        context = first;
        sdk_destroy_device_context(0, second);
        EXPECT_EQ(set(message, setType, setData), setResult) << "the device that read";
    }

    // The refusal the last set noted: its key, kind ("range", "text",
    // "entries"), the value and what the field takes.
    static void expectRefusal(const char *key, const char *kind, int64_t value, int64_t least, int64_t most)
    {
        const Json::Value why = devtest::parse(ydw::take_set_refusal());
        EXPECT_EQ(why["key"].asString(), key);
        EXPECT_EQ(why["kind"].asString(), kind);
        EXPECT_EQ(why["value"].asInt64(), value);
        EXPECT_EQ(why["min"].asInt64(), least);
        EXPECT_EQ(why["max"].asInt64(), most);
    }

    // The parameter worker's reply buffer.
    static constexpr size_t kReplyBuffer = 4 << 20;
    Json::Value answer;
    std::string answerText;
};

} // namespace paramtest
