#pragma once
// A device of the maker's SDK on the simulator, holding the golden records
// of one page family (tools/devsim/faces/sdk_params_<family>.py), and the
// calls through which the network, service, filter and cloud page tests
// read, set and compare records.

#include "device_fixture.h"

#include "parampageregistry.h"
#include "wrapper_context.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nettest {

using namespace devtest;

// The golden records of a family as the simulator's "param_records".
inline QJsonObject goldenRecords(const QString &family)
{
    QProcess p;
    const QString script = QStringLiteral("import json, sys; sys.path.insert(0, sys.argv[1]); "
                                          "import importlib; m = importlib.import_module('faces.sdk_params_' + sys.argv[2]); "
                                          "print(json.dumps(m.RECORDS))");
    p.start("/usr/bin/python3", {"-c", script, yd::test::sourceDir() + "/tools/devsim", family});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

inline Json::Value jsonOf(const char *text) { return parse(text); }

inline QByteArray bytesOf(const QJsonValue &hex) { return QByteArray::fromHex(hex.toString().toLatin1()); }

inline uint32_t word(const QByteArray &b, int off)
{
    uint32_t v = 0;
    if (off >= 0 && off + 4 <= b.size())
        std::memcpy(&v, b.constData() + off, 4);
    return v;
}

// Bytes a set should have changed in a record: offset and the new bytes.
struct Patch {
    int offset;
    QByteArray bytes;
};
inline Patch u8At(int off, uint8_t v) { return {off, QByteArray(1, char(v))}; }
inline Patch u16At(int off, uint16_t v) { return {off, QByteArray(reinterpret_cast<const char *>(&v), 2)}; }
inline Patch u32At(int off, uint32_t v) { return {off, QByteArray(reinterpret_cast<const char *>(&v), 4)}; }
// A text field as a write leaves it: cleared, then at most `width` bytes.
inline Patch textAt(int off, int width, const QByteArray &t)
{
    QByteArray f = t.left(width);
    f.append(QByteArray(width - f.size(), '\0'));
    return {off, f};
}
inline Patch bytesAt(int off, const QByteArray &b) { return {off, b}; }
inline QByteArray patched(QByteArray b, const std::vector<Patch> &patches)
{
    for (const Patch &p : patches)
        b.replace(p.offset, p.bytes.size(), p.bytes);
    return b;
}

// The offsets where two records differ, for a failure message.
inline std::string differences(const QByteArray &a, const QByteArray &b)
{
    std::string out;
    if (a.size() != b.size())
        out += "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + "; ";
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            out += std::to_string(i) + " ";
    return out;
}

class NetPages : public SimDevice {
protected:
    void SetUp() override { param_install(); }
    void TearDown() override
    {
        SimDevice::TearDown();
        ydw::set_param_entries(nullptr, nullptr);
    }
    // Starts a device holding the golden records of `family` (and `extra`
    // config) and logs in.
    bool startFamily(const QString &family, const QJsonObject &extra = {})
    {
        golden = goldenRecords(family);
        if (golden.isEmpty()) {
            ADD_FAILURE() << "no golden records of " << family.toStdString();
            return false;
        }
        QJsonObject cfg{{"param_records", golden}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            cfg[it.key()] = it.value();
        return startSim(cfg) && login();
    }
    QByteArray goldenHead(int paramType, bool defaults = false) const
    {
        return bytesOf(golden[QString::number(paramType)].toObject()[defaults ? "default_head" : "head"]);
    }
    static std::string header(int message, int type)
    {
        return "{\"message\": " + std::to_string(message) + ", \"type\": " + std::to_string(type) + "}";
    }
    // The result code, with the reply parsed into `answer`.
    int query(int message, int type, const std::string &data = std::string())
    {
        std::vector<char> out(1 << 20, '\0');
        std::string req = header(message, type);
        if (!data.empty()) {
            Json::Value r = parse(req);
            r["data"] = data;
            req = ydw::write_compact(r);
        }
        const int result = sdk_query_param(0, context, req.c_str(), out.data(), int(out.size()));
        answerText = out.data();
        answer = parse(answerText);
        return result;
    }
    int set(int message, int type, const std::string &data)
    {
        return sdk_set_param(0, context, header(message, type).c_str(), data.c_str());
    }
    QJsonArray sets() { return stats()["record_sets"].toArray(); }
    QJsonArray queries() { return stats()["record_queries"].toArray(); }
    // The records of the last set of `paramType`, empty when none was sent.
    std::vector<QByteArray> sentRecords(int paramType)
    {
        const QJsonArray all = sets();
        for (int i = all.size() - 1; i >= 0; --i) {
            const QJsonObject s = all[i].toObject();
            if (s["param_type"].toInt() != paramType)
                continue;
            std::vector<QByteArray> out;
            for (const QJsonValue &r : s["records"].toArray())
                out.push_back(bytesOf(r));
            return out;
        }
        return {};
    }
    QByteArray sent(int paramType)
    {
        const auto r = sentRecords(paramType);
        return r.empty() ? QByteArray() : r.front();
    }
    int setsOf(int paramType)
    {
        int n = 0;
        for (const QJsonValue &s : sets())
            n += s.toObject()["param_type"].toInt() == paramType;
        return n;
    }
    void configure(const QJsonObject &cfg) { sim.command("sdk", "set", QJsonObject{{"config", cfg}}); }

    // Page `message` (records of `paramType`) under a read delivered in part
    // (one record, then a failure): a failed read, after which a set sends
    // nothing; and a read for one device followed by a set for another (the
    // operator moved on): nothing reaches the other, the first still writes.
    void expectPartialAndOtherDevice(int message, int paramType, const std::string &setData)
    {
        SCOPED_TRACE("page " + std::to_string(message));
        const int before = sets().size();
        configure({{"param_partial", QJsonObject{{QString::number(paramType), 1}}}});
        EXPECT_EQ(query(message, 1000), -1) << "delivered in part: " << answerText.substr(0, 200);
        configure({{"param_partial", QJsonObject()}});
        EXPECT_EQ(set(message, 2000, setData), -1) << "the last read was delivered in part";
        EXPECT_EQ(sets().size(), before);

        ASSERT_EQ(query(message, 1000), 0);
        void *first = context;
        rec.clear();
        ASSERT_TRUE(login());
        void *second = context;
        EXPECT_EQ(set(message, 2000, setData), -1) << "another device's records";
        EXPECT_EQ(sets().size(), before);
        context = first;
        sdk_destroy_device_context(0, second);
        EXPECT_EQ(set(message, 2000, setData), 0) << "the device that read";
    }

    QJsonObject golden;
    Json::Value answer;
    std::string answerText;
};

} // namespace nettest
