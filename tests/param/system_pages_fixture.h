#pragma once
// A simulated recorder holding the golden records of one page family
// (tools/devsim/faces/sdk_params_<family>.py), a device context logged in to
// it, and the reads of what the pages answer and send.

#include "device_fixture.h"

#include "parampageregistry.h"
#include "wrapper_context.h"

#include <QJsonArray>
#include <QProcess>

#include <cstring>
#include <string>

namespace systempages {

using namespace devtest;

// The golden records of `family` as the sdk face's "param_records".
inline QJsonObject goldenRecords(const QString &family, const QString &call = QStringLiteral("records()"))
{
    QProcess p;
    const QString script = QStringLiteral("import json, sys; sys.path.insert(0, sys.argv[1]); "
                                          "from faces import sdk_params_%1 as m; print(json.dumps(m.%2))")
                               .arg(family, call);
    p.start(QStringLiteral("/usr/bin/python3"), {"-c", script, yd::test::sourceDir() + "/tools/devsim"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

inline QByteArray bytesOf(const QJsonValue &hex) { return QByteArray::fromHex(hex.toString().toLatin1()); }
inline QString hexOf(const QByteArray &b) { return QString::fromLatin1(b.toHex()); }

// A record's bytes with some of them changed, for the expected bytes of a set.
struct Bytes {
    QByteArray b;
    Bytes() = default;
    explicit Bytes(QByteArray bytes) : b(std::move(bytes)) {}
    Bytes &u8(int off, uint8_t v) { b[off] = char(v); return *this; }
    Bytes &u16(int off, uint16_t v) { std::memcpy(b.data() + off, &v, 2); return *this; }
    Bytes &u32(int off, uint32_t v) { std::memcpy(b.data() + off, &v, 4); return *this; }
    Bytes &text(int off, int width, const QByteArray &t)
    {
        std::memset(b.data() + off, 0, size_t(width));
        std::memcpy(b.data() + off, t.constData(), size_t(std::min(width, int(t.size()))));
        return *this;
    }
    uint8_t at(int off) const { return uint8_t(b[off]); }
    uint32_t word(int off) const
    {
        uint32_t v;
        std::memcpy(&v, b.constData() + off, 4);
        return v;
    }
};

class SystemPages : public SimDevice {
protected:
    void SetUp() override { param_install(); }
    void TearDown() override
    {
        SimDevice::TearDown();
        ydw::set_param_entries(nullptr, nullptr);
    }

    // Starts the device with the golden records of `family` and logs in;
    // `extra` adds to the face's config (device_info, param_fail, ...).
    bool start(const QString &family, const QJsonObject &extra = {})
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

    static std::string header(int message, int type)
    {
        return "{\"message\": " + std::to_string(message) + ", \"type\": " + std::to_string(type) + "}";
    }
    // The result code; the answer (parsed) in `answer`, its text in `text`.
    int query(int message, int type, const std::string &data = std::string(), void *on = nullptr)
    {
        Json::Value r(Json::objectValue);
        r["message"] = message;
        r["type"] = type;
        if (!data.empty())
            r["data"] = data;
        const std::string req = compact(r);
        std::string out(1 << 20, '\0');
        const int result = sdk_query_param(0, on ? on : context, req.c_str(), out.data(), int(out.size()));
        text = out.c_str();
        answer = parse(text);
        return result;
    }
    int set(int message, int type, const std::string &data, void *on = nullptr)
    {
        return sdk_set_param(0, on ? on : context, header(message, type).c_str(), data.c_str());
    }
    static std::string compact(const Json::Value &v)
    {
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        return Json::writeString(b, v);
    }

    QJsonArray sets() { return stats()["record_sets"].toArray(); }
    QJsonArray queries() { return stats()["record_queries"].toArray(); }
    // The records of the last set of `paramType`, empty when none was sent.
    QJsonArray lastSet(int paramType)
    {
        const QJsonArray all = sets();
        for (int i = all.size() - 1; i >= 0; --i)
            if (all[i].toObject()["param_type"].toInt() == paramType)
                return all[i].toObject()["records"].toArray();
        return {};
    }
    int setCount(int paramType)
    {
        int n = 0;
        for (const QJsonValue &s : sets())
            n += s.toObject()["param_type"].toInt() == paramType;
        return n;
    }
    void configure(const QJsonObject &cfg) { sim.command("sdk", "set", QJsonObject{{"config", cfg}}); }

    // The golden head or element `i` of `paramType`.
    Bytes head(int paramType) const { return Bytes(bytesOf(golden[QString::number(paramType)].toObject()["head"])); }
    Bytes element(int paramType, int i) const
    {
        return Bytes(bytesOf(golden[QString::number(paramType)].toObject()["elements"].toArray()[i]));
    }

    QJsonObject golden;
    Json::Value answer;
    std::string text;
};

} // namespace systempages
