#pragma once
// The round trip of a page against a golden case of the simulator: read the
// defaults and the current values, write the case's patch into the reply,
// set it, and compare what the device received with the case's "expect"
// and what a second read shows with the patched reply.

#include "param_sim.h"

#include <QJsonDocument>

namespace scheduletest {

// A QJson value as jsoncpp's: integral numbers as integers, others as reals.
inline Json::Value toJson(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return Json::Value(v.toBool());
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (d == double(int64_t(d)) && d >= -9.0e15 && d <= 9.0e15)
            return d < 0 ? Json::Value(Json::Int64(d)) : Json::Value(Json::UInt64(d));
        return Json::Value(d);
    }
    case QJsonValue::String:
        return Json::Value(v.toString().toStdString());
    case QJsonValue::Array: {
        Json::Value a(Json::arrayValue);
        for (const QJsonValue &e : v.toArray())
            a.append(toJson(e));
        return a;
    }
    case QJsonValue::Object: {
        Json::Value o(Json::objectValue);
        const QJsonObject obj = v.toObject();
        for (auto it = obj.begin(); it != obj.end(); ++it)
            o[it.key().toStdString()] = toJson(it.value());
        return o;
    }
    default:
        return Json::Value();
    }
}

// The member of `root` a path of keys and indexes names (made when missing).
inline Json::Value &pathIn(Json::Value &root, const QJsonArray &path)
{
    Json::Value *v = &root;
    for (const QJsonValue &step : path)
        v = step.isString() ? &(*v)[step.toString().toStdString()] : &(*v)[Json::ArrayIndex(step.toInt())];
    return *v;
}

class GoldenPages : public paramtest::ParamSim {
protected:
    using ParamSim::set;
    int set(int message, int type, const char *data) { return ParamSim::set(message, type, std::string(data)); }

    // Starts the device with the golden case `name` (and its "device_info").
    QJsonObject startCase(const QString &name, const QJsonObject &extra = {})
    {
        if (!startPages({name}, extra))
            return {};
        const QJsonObject c = goldenCase(name);
        if (c.contains("device_info") && !extra.contains("device_info")) {
            // The login record comes at login: the device starts again with it.
            endRound();
            QJsonObject cfg = extra;
            cfg["device_info"] = c["device_info"];
            if (!startPages({name}, cfg))
                return {};
        }
        return c;
    }

    // The whole round trip of case `name` on page `message`.
    void roundTrip(const QString &name, int message)
    {
        SCOPED_TRACE(name.toStdString());
        const QJsonObject c = startCase(name);
        ASSERT_FALSE(c.isEmpty());

        // Defaults: asked as such unless the page has none and reads the current values.
        ASSERT_EQ(query(message, 1200), 0);
        const bool currentDefaults = c["current_defaults"].toBool();
        EXPECT_EQ(queries().last().toObject()["default"].toBool(), !currentDefaults);
        if (c.contains("default_elements")) {
            const Json::Value &list = answer.isArray() ? answer : answer["AllChData"];
            EXPECT_EQ(int(list.size()), c["default_elements"].toArray().size()) << "the default records";
        }

        ASSERT_EQ(query(message, 1000), 0);
        const Json::Value first = answer;
        Json::Value patched = first;
        for (const QJsonValue &p : c["patch"].toArray())
            pathIn(patched, p.toArray()[0].toArray()) = toJson(p.toArray()[1]);
        const Json::Value data = pathIn(patched, c["data"].toArray());
        ASSERT_EQ(set(message, 2000, data), 0);

        const QJsonArray checks = goldenChecks();
        ASSERT_FALSE(checks.isEmpty()) << "the device compared nothing";
        const QJsonObject check = checks.last().toObject();
        EXPECT_EQ(check["case"].toString(), name);
        EXPECT_TRUE(check["match"].toBool()) << QJsonDocument(check["diff"].toObject()).toJson().toStdString();

        ASSERT_EQ(query(message, 1000), 0);
        Json::Value expected = patched;
        Json::Value firstCopy = first;
        for (const QJsonValue &a : c["again"].toArray()) {
            const QJsonArray path = a.toArray()[0].toArray();
            pathIn(expected, path) = a.toArray()[1].isNull() ? pathIn(firstCopy, path) : toJson(a.toArray()[1]);
        }
        EXPECT_EQ(ydw::write_compact(answer), ydw::write_compact(expected)) << "the second read";
    }

    // Every spoiled form of the case's records gives a result code, and a
    // set after such a read sends records of the page's own size.
    void spoiled(const QString &name, int message, int paramType, const std::string &setData)
    {
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(startCase(name).isEmpty());
        const int recordSize = goldenRecordSize(name);
        for (const char *how : {"short", "size_word", "size_word_over", "counts", "long", "many", "empty"}) {
            SCOPED_TRACE(how);
            configure({{"param_spoil", QJsonObject{{QString::number(paramType), how}}}});
            const int q = query(message, 1000);
            EXPECT_TRUE(q == 0 || q == -1) << q;
            configure({{"param_spoil", QJsonObject{}}});
            const int before = sets().size();
            const int s = set(message, 2000, setData);
            EXPECT_TRUE(s == 0 || s == -1) << s;
            if (s == 0 && recordSize > 0) {
                for (const QJsonValue &r : sets().last().toObject()["records"].toArray()) {
                    EXPECT_EQ(bytesOf(r).size(), recordSize);
                    EXPECT_EQ(at<int32_t>(bytesOf(r), 0), recordSize) << "the size word is the page's own";
                }
            }
            if (q != 0) {
                EXPECT_EQ(sets().size(), before) << "no set after a failed read";
            }
        }
    }

    int goldenRecordSize(const QString &name)
    {
        const QJsonObject c = goldenCase(name);
        const QJsonArray e = c["elements"].toArray();
        return e.isEmpty() ? int(bytesOf(c["head"]).size()) : int(bytesOf(e[0]).size());
    }

    // The answers of refused (2), failed (0) and partly delivered calls, and
    // of a set for a device other than the one read; `refused1000` and
    // `refused1200` are 0 where the page counts 2 as read.
    void refusals(int message, int paramType, int refused1000, int refused1200, const std::string &setData)
    {
        const QJsonArray type{paramType};
        configure({{"param_refuse", type}});
        EXPECT_EQ(query(message, 1000), refused1000);
        EXPECT_EQ(query(message, 1200), refused1200);
        configure({{"param_refuse", QJsonArray{}}});
        ASSERT_EQ(query(message, 1000), 0);
        configure({{"param_refuse", type}});
        EXPECT_EQ(set(message, 2000, setData), -18);
        configure({{"param_refuse", QJsonArray{}}, {"param_fail", type}});
        EXPECT_EQ(query(message, 1000), -1);
        EXPECT_EQ(query(message, 1200), -1);
        configure({{"param_fail", QJsonArray{}}});
        const int before = sets().size();
        EXPECT_EQ(set(message, 2000, setData), -1) << "the last read failed";
        EXPECT_EQ(sets().size(), before);
        expectPartialAndOtherDevice(message, paramType, 1000, 2000, setData);
    }
};

} // namespace scheduletest
