#pragma once
// A simulated recorder holding the golden cases of the system pages
// (tools/devsim/faces/sdk_params_system.py), with the reads the system page
// tests share: queries with a data text or for another device, the records a
// set sent, and golden records with some bytes changed.

#include "param_sim.h"

#include <QJsonArray>
#include <QMap>

#include <cstring>
#include <string>

namespace systempages {

using devtest::parse;

// A JSON value as compact text, so that numbers compare by value whatever
// their JSON kind (7 and 7u differ as values).
inline std::string js(const Json::Value &v) { return ydw::write_compact(v); }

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

class SystemPages : public paramtest::ParamSim {
protected:
    using ParamSim::query;
    using ParamSim::set;

    // Every golden case of the system pages: one per ParamType.
    static QStringList cases()
    {
        return {"system_identity", "system_identity_ext", "system_disks",   "system_maintain",
                "system_id",       "system_protocols",    "system_serial",  "system_users",
                "system_ptz",      "system_general",      "system_ftp_plan", "system_ptz_schedule",
                "system_platform", "system_ftp",          "system_eplatform", "system_gb28181"};
    }
    // Starts the device with every case (`extra` beside them) and logs in.
    bool start(const QJsonObject &extra = {})
    {
        if (!startPages(cases(), extra) || !context)
            return false;
        for (const QString &c : cases())
            m_cases[goldenCase(c)["param_type"].toInt()] = goldenCase(c);
        return m_cases.size() == cases().size();
    }
    // Back to the golden records, after a case changed the device's.
    void resetRecords() { configure({{"param_records", QJsonObject{}}}); }

    // A query with a data text, or for another device context.
    int query(int message, int type, const std::string &data, void *on = nullptr)
    {
        Json::Value r(Json::objectValue);
        r["message"] = message;
        r["type"] = type;
        r["data"] = data;
        std::vector<char> out(kReplyBuffer, '\0');
        const int result = sdk_query_param(0, on ? on : context, ydw::write_compact(r).c_str(), out.data(), int(out.size()));
        answerText = result == 0 ? std::string(out.data()) : std::string();
        answer = parse(answerText);
        return result;
    }
    int set(int message, int type, const char *data) { return ParamSim::set(message, type, std::string(data)); }
    int setOn(void *on, int message, int type, const std::string &data)
    {
        return sdk_set_param(0, on, header(message, type).c_str(), data.c_str());
    }
    // The records of the last set of `paramType`, and beside them its input.
    QJsonArray lastSet(int paramType) { return lastSetOf(paramType)["records"].toArray(); }
    QByteArray lastInput(int paramType) { return bytesOf(lastSetOf(paramType)["input"]); }
    int setCount(int paramType)
    {
        int n = 0;
        for (const QJsonValue &s : sets())
            n += s.toObject()["param_type"].toInt() == paramType;
        return n;
    }
    // Whether every set of a golden case with expected records sent them.
    void expectGoldenMatches(int count)
    {
        const QJsonArray checks = goldenChecks();
        EXPECT_EQ(checks.size(), count);
        for (const QJsonValue &c : checks)
            EXPECT_TRUE(c.toObject()["match"].toBool())
                << QJsonDocument(c.toObject()).toJson(QJsonDocument::Compact).toStdString();
    }

    // The golden case of `paramType`, its head and its elements.
    QJsonObject golden(int paramType) const { return m_cases.value(paramType); }
    Bytes head(int paramType) const { return Bytes(bytesOf(golden(paramType)["head"])); }
    Bytes element(int paramType, int i) const { return Bytes(bytesOf(golden(paramType)["elements"].toArray()[i])); }
    // The case's "change" written over `read`.
    Json::Value changed(int paramType, Json::Value read) const
    {
        const Json::Value change =
            parse(QJsonDocument(golden(paramType)["change"].toObject()).toJson(QJsonDocument::Compact).toStdString());
        for (const std::string &k : change.getMemberNames())
            read[k] = change[k];
        return read;
    }

    // A second device context logged in to the same simulator.
    void *loginOther()
    {
        void *other = sdk_create_device_context(0);
        const std::string json = loginJson();
        if (!other || sdk_start_connection(0, other, json.c_str(), &devtest::Recorder::onStatus,
                                           &devtest::Recorder::onMessage, &devtest::Recorder::onReport,
                                           &m_otherRec) != 0)
            return other;
        yd::test::waitUntil([&] { return m_otherRec.sawStatus("success"); });
        return other;
    }

private:
    QJsonObject lastSetOf(int paramType)
    {
        const QJsonArray all = sets();
        for (int i = all.size() - 1; i >= 0; --i)
            if (all[i].toObject()["param_type"].toInt() == paramType)
                return all[i].toObject();
        return {};
    }
    QMap<int, QJsonObject> m_cases;
    devtest::Recorder m_otherRec;
};

} // namespace systempages
