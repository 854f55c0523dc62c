#pragma once
// The round every analytics page's golden case makes against the simulated
// device: read the current values and the defaults and compare them with the
// case's "reads", change what was read as the case's "change" says, write it
// back, have the device compare the records it received with the case's
// "expect", and read again to see the change.

#include "param_sim.h"

#include <QJsonDocument>

#include <cmath>

namespace analyticstest {

// A row of a family's table: the golden case, the page's message id, and
// the device it is read from.
struct GoldenRow {
    const char *name;
    int message;
    bool defaultsReadCurrent; // 1200 asks for the current values
    QJsonObject device;       // settings of the sdk face beside the case
};

inline Json::Value toJson(const QJsonValue &v)
{
    const QByteArray text = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return devtest::parse(text.toStdString())[0];
}

// Equal JSON, numbers by value whatever their kind (an unsigned 3 is a 3).
inline bool sameJson(const Json::Value &a, const Json::Value &b)
{
    if (a.isNumeric() && b.isNumeric() && !a.isBool() && !b.isBool())
        return a.asDouble() == b.asDouble();
    if (a.type() != b.type())
        return false;
    if (a.isArray()) {
        if (a.size() != b.size())
            return false;
        for (Json::ArrayIndex i = 0; i < a.size(); ++i)
            if (!sameJson(a[i], b[i]))
                return false;
        return true;
    }
    if (a.isObject()) {
        if (a.getMemberNames() != b.getMemberNames())
            return false;
        for (const std::string &k : a.getMemberNames())
            if (!sameJson(a[k], b[k]))
                return false;
        return true;
    }
    return a == b;
}

class AnalyticsGolden : public paramtest::ParamSim {
protected:
    using ParamSim::set;
    int set(int message, int type, const char *data) { return ParamSim::set(message, type, std::string(data)); }

    // What element/key/index of `reply` holds; null when it is absent.
    static Json::Value valueOf(const Json::Value &reply, const QJsonObject &at)
    {
        const Json::Value &element = reply[Json::ArrayIndex(at["element"].toInt())];
        const std::string key = at["key"].toString().toStdString();
        if (!element.isMember(key))
            return Json::Value();
        const Json::Value &v = element[key];
        return at.contains("index") ? v[Json::ArrayIndex(at["index"].toInt())] : v;
    }

    // Every entry of `reads` is what `reply` shows.
    static void expectReads(const Json::Value &reply, const QJsonArray &reads, const char *what)
    {
        for (const QJsonValue &r : reads) {
            const QJsonObject at = r.toObject();
            const Json::Value want = toJson(at["value"]);
            const Json::Value got = valueOf(reply, at);
            EXPECT_TRUE(sameJson(got, want)) << what << " element " << at["element"].toInt() << " \""
                                             << at["key"].toString().toStdString() << "\": got " << ydw::write_compact(got)
                                             << ", want " << ydw::write_compact(want);
        }
    }

    // `reply` with the case's edits applied.
    static Json::Value changed(Json::Value reply, const QJsonArray &change)
    {
        for (const QJsonValue &c : change) {
            const QJsonObject e = c.toObject();
            Json::Value &element = reply[Json::ArrayIndex(e["element"].toInt())];
            const std::string key = e["key"].toString().toStdString();
            if (e["remove"].toBool())
                element.removeMember(key);
            else if (e.contains("index"))
                element[key][Json::ArrayIndex(e["index"].toInt())] = toJson(e["value"]);
            else
                element[key] = toJson(e["value"]);
        }
        return reply;
    }

    // What a read after the set must show of the edits: the written values
    // (or their "reads_as"), arrays cut short showing as their first entries.
    void expectChangeRead(const Json::Value &reply, const QJsonArray &change)
    {
        for (const QJsonValue &c : change) {
            const QJsonObject e = c.toObject();
            if (e["remove"].toBool() || e["ignored"].toBool())
                continue;
            Json::Value got = valueOf(reply, e);
            const Json::Value want = toJson(e.contains("reads_as") ? e["reads_as"] : e["value"]);
            if (!e.contains("index") && want.isArray() && got.isArray() && got.size() > want.size())
                got.resize(want.size());
            EXPECT_TRUE(sameJson(got, want)) << "read after the set, element " << e["element"].toInt() << " \""
                                             << e["key"].toString().toStdString() << "\": got " << ydw::write_compact(got)
                                             << ", want " << ydw::write_compact(want);
        }
    }

    // One round of `row`: reads, change, set, golden check, read again.
    void runRound(const GoldenRow &row)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(startPages({row.name}, row.device));
        const QJsonObject golden = goldenCase(row.name);
        ASSERT_FALSE(golden.isEmpty());
        const int paramType = golden["param_type"].toInt();
        const Json::ArrayIndex records = Json::ArrayIndex(golden["elements"].toArray().size());

        ASSERT_EQ(query(row.message, 1000), 0);
        ASSERT_TRUE(answer.isArray());
        EXPECT_EQ(answer.size(), records);
        expectReads(answer, golden["reads"].toArray(), "current");

        ASSERT_EQ(query(row.message, 1200), 0);
        expectReads(answer, golden["default_reads"].toArray(), "defaults");
        const QJsonObject asked = queries().last().toObject();
        EXPECT_EQ(asked["param_type"].toInt(), paramType);
        EXPECT_EQ(asked["default"].toBool(), !row.defaultsReadCurrent);
        if (!row.defaultsReadCurrent) {
            EXPECT_EQ(asked["code"].toInt(), 217);
        }

        ASSERT_EQ(query(row.message, 1000), 0);
        const Json::Value data = changed(answer, golden["change"].toArray());
        const int result = set(row.message, 2000, data);
        if (!golden.contains("expect")) {
            EXPECT_EQ(result, -1) << "a page that writes nothing";
            EXPECT_TRUE(sets().isEmpty());
            return;
        }
        ASSERT_EQ(result, 0);
        ASSERT_EQ(sets().size(), 1);
        EXPECT_EQ(sets()[0].toObject()["param_type"].toInt(), paramType);
        const QJsonArray checks = goldenChecks();
        ASSERT_EQ(checks.size(), 1);
        EXPECT_TRUE(checks[0].toObject()["match"].toBool())
            << QJsonDocument(checks[0].toObject()).toJson(QJsonDocument::Compact).toStdString();

        ASSERT_EQ(query(row.message, 1000), 0);
        EXPECT_EQ(answer.size(), records);
        expectChangeRead(answer, golden["change"].toArray());
    }

    // A page by its message id and the ParamType its records travel under.
    struct PageType {
        int message;
        int paramType;
        bool writes = true; // false: a read-only page, whose sets always fail
    };

    // For each of `pages`: refusals give -18, failures and partial reads -1,
    // and a set for another device than the one read -1 (a default read
    // that is refused counts as read, unless the page reads the current
    // values for it); spoiled records give -1 ("size_word", "empty") or at
    // most a read of bounded JSON, and nothing spoiled is ever sent back.
    void expectRefusalsAndSpoils(const std::vector<PageType> &pages, bool defaultsReadCurrent = false)
    {
        for (const PageType &p : pages) {
            const int page = p.message;
            SCOPED_TRACE(page);
            const QJsonArray type{p.paramType};
            configure({{"param_refuse", QJsonArray{}}, {"param_fail", QJsonArray{}}});
            ASSERT_EQ(query(page, 1000), 0);
            configure({{"param_refuse", type}});
            if (p.writes) {
                EXPECT_EQ(set(page, 2000, "[]"), -18) << "the device refused the set";
            }
            EXPECT_EQ(query(page, 1000), -18);
            EXPECT_EQ(query(page, 1200), defaultsReadCurrent ? -18 : 0);
            configure({{"param_refuse", QJsonArray{}}, {"param_fail", type}});
            EXPECT_EQ(query(page, 1000), -1);
            EXPECT_EQ(query(page, 1200), -1);
            EXPECT_EQ(set(page, 2000, "[]"), -1) << "no read to write into";
            configure({{"param_fail", QJsonArray{}}});
            expectPartialAndOtherDevice(page, p.paramType, 1000, 2000, "[]", p.writes ? 0 : -1);
        }
        configure({{"param_fail", QJsonArray{}}});
        const int sent = sets().size();
        const struct {
            const char *how;
            bool refused; // else any answer but a crash
        } spoils[] = {{"size_word", true}, {"size_word_over", true}, {"empty", true}, {"short", false},
                      {"long", false},     {"counts", false}, {"many", false}};
        for (const PageType &p : pages)
            for (const auto &s : spoils) {
                const int page = p.message;
                SCOPED_TRACE(std::to_string(page) + " " + s.how);
                configure({{"param_spoil", QJsonObject{{QString::number(p.paramType), s.how}}}});
                const int result = query(page, 1000);
                if (s.refused) {
                    EXPECT_EQ(result, -1);
                    EXPECT_EQ(set(page, 2000, "[]"), -1);
                } else {
                    EXPECT_TRUE(result == 0 || result == -1) << result;
                    if (result == 0) {
                        EXPECT_TRUE(answer.isArray() && answer.size() <= 256);
                    }
                }
            }
        configure({{"param_spoil", QJsonObject{}}});
        EXPECT_EQ(sets().size(), sent) << "no spoiled read was sent back";
    }

    struct ArraySize {
        const char *key;
        Json::ArrayIndex size;
        Json::ArrayIndex rowSize; // 0: not an array of arrays
    };
    // Every element of the last reply holds each array full, whatever the
    // records hold.
    void expectFullArrays(const std::vector<ArraySize> &sizes)
    {
        ASSERT_TRUE(answer.isArray() && answer.size() > 0);
        for (const Json::Value &element : answer)
            for (const ArraySize &a : sizes) {
                const Json::Value &v = element[a.key];
                ASSERT_TRUE(v.isArray()) << a.key;
                EXPECT_EQ(v.size(), a.size) << a.key;
                if (a.rowSize) {
                    for (const Json::Value &row : v)
                        EXPECT_EQ(row.size(), a.rowSize) << a.key;
                }
            }
    }

    // Operation types `pages` do not answer fail, even right after a read,
    // and send nothing.
    void expectUnansweredTypes(const std::vector<PageType> &pages)
    {
        configure({{"param_refuse", QJsonArray{}}, {"param_fail", QJsonArray{}}, {"param_spoil", QJsonObject{}}});
        const int sent = sets().size();
        for (const PageType &p : pages) {
            SCOPED_TRACE(p.message);
            for (int type : {1100, 1300, 0, 254, 300, p.message == 706 ? 999 : 900}) {
                ASSERT_EQ(query(p.message, 1000), 0);
                EXPECT_EQ(query(p.message, type), -1) << "query type " << type;
            }
            for (int type : {800, 801, 0, 1, 254, 255, -1}) {
                ASSERT_EQ(query(p.message, 1000), 0);
                EXPECT_EQ(set(p.message, type, "[]"), -1) << "set type " << type;
            }
        }
        EXPECT_EQ(sets().size(), sent);
    }
};

} // namespace analyticstest
