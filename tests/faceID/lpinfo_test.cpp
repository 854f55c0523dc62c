// The plate record: its request and reply JSON, the voice-prompt defaults
// and the alarm channel bytes.
#include "lpinfo.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

QString compact(const QJsonValue &v)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
}

// One record with a distinct value in every field.
LPInfo fullRecord()
{
    LPInfo r;
    r.Id = QStringLiteral("AB123C");
    r.PlateColor = 3;
    r.CarBrand = QStringLiteral("brand");
    r.CarType = QStringLiteral("van");
    r.Owner = QStringLiteral("owner");
    r.Sex = 1;
    r.IdCode = QStringLiteral("ID-77");
    r.Phone = QStringLiteral("555 0100");
    r.Domicile = QStringLiteral("home town");
    r.Job = QStringLiteral("driver");
    r.Remark = QStringLiteral("remark");
    r.EnableChnAlarm = QJsonArray{5, 0, 128};
    r.VoicePromptsChn = QJsonArray{0, 255};
    r.VoicePromptsSel = QJsonArray{1, 2, 0, 0};
    r.VoicePromptsTm = QJsonArray{QJsonObject{{"StartHour", 1}}};
    return r;
}

struct FieldCase {
    const char *key;
    std::function<QJsonValue(const LPInfo &)> get;
};

const std::vector<FieldCase> &fieldCases()
{
    static const std::vector<FieldCase> cases = {
        {"Id", [](const LPInfo &r) { return QJsonValue(r.Id); }},
        {"PlateColor", [](const LPInfo &r) { return QJsonValue(r.PlateColor); }},
        {"CarBrand", [](const LPInfo &r) { return QJsonValue(r.CarBrand); }},
        {"CarType", [](const LPInfo &r) { return QJsonValue(r.CarType); }},
        {"Owner", [](const LPInfo &r) { return QJsonValue(r.Owner); }},
        {"Sex", [](const LPInfo &r) { return QJsonValue(r.Sex); }},
        {"IdCode", [](const LPInfo &r) { return QJsonValue(r.IdCode); }},
        {"Phone", [](const LPInfo &r) { return QJsonValue(r.Phone); }},
        {"Domicile", [](const LPInfo &r) { return QJsonValue(r.Domicile); }},
        {"Job", [](const LPInfo &r) { return QJsonValue(r.Job); }},
        {"Remark", [](const LPInfo &r) { return QJsonValue(r.Remark); }},
        {"EnableChnAlarm", [](const LPInfo &r) { return QJsonValue(r.EnableChnAlarm); }},
        {"VoicePromptsChn", [](const LPInfo &r) { return QJsonValue(r.VoicePromptsChn); }},
        {"VoicePromptsSel", [](const LPInfo &r) { return QJsonValue(r.VoicePromptsSel); }},
        {"VoicePromptsTm", [](const LPInfo &r) { return QJsonValue(r.VoicePromptsTm); }},
    };
    return cases;
}

TEST(LPInfoJson, EveryFieldGoesOutUnderItsKeyAndComesBack)
{
    const LPInfo r = fullRecord();
    const QJsonObject o = lpInfoToJson(r, 42);
    const LPInfo back = lpInfoFromJson(o);
    for (const FieldCase &c : fieldCases()) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(compact(o.value(QLatin1String(c.key))), compact(c.get(r)));
        EXPECT_EQ(compact(c.get(back)), compact(c.get(r)));
    }
    EXPECT_EQ(o.value("GrpId").toDouble(), 42.0);
    EXPECT_EQ(o.value("Enablechannelarray").toArray(), r.EnableChnAlarm);
}

TEST(LPInfoJson, GroupIdKeepsSixtyFourBits)
{
    const qint64 big = (qint64(1) << 40) + 7;
    EXPECT_EQ(qint64(lpInfoToJson(LPInfo(), big).value("GrpId").toDouble()), big);
}

TEST(LPInfoJson, MissingOrMistypedValuesReadAsEmpty)
{
    const QJsonObject wrong{{"Id", 5},          {"PlateColor", "3"}, {"CarBrand", QJsonArray{}},
                            {"Sex", true},      {"Phone", 12},       {"EnableChnAlarm", "1"},
                            {"VoicePromptsTm", QJsonObject{}},       {"PlateColor", 1e12}};
    for (const QJsonObject &o : {QJsonObject(), wrong}) {
        const LPInfo r = lpInfoFromJson(o);
        for (const FieldCase &c : fieldCases()) {
            SCOPED_TRACE(c.key);
            const QJsonValue v = c.get(r);
            if (v.isString())
                EXPECT_TRUE(v.toString().isEmpty());
            else if (v.isArray())
                EXPECT_TRUE(v.toArray().isEmpty());
            else
                EXPECT_EQ(v.toInt(-1), 0);
        }
        EXPECT_EQ(r.device, nullptr);
    }
}

TEST(LPInfoVoicePrompts, DefaultsOnlyForAPlateWithoutPeriods)
{
    struct Case {
        const char *name;
        QJsonArray sel, chn, tm;
        bool filled;
        QJsonArray wantSel;
    };
    const QJsonArray onePeriod{QJsonObject{{"StartHour", 8}, {"EndHour", 9}}};
    const std::vector<Case> cases = {
        {"nothing set", {}, {}, {}, true, {1, 0, 0, 0}},
        {"output chosen, no periods", {0, 4, 0, 0}, {}, {}, true, {0, 4, 0, 0}},
        {"stale channels without periods", {}, {3, 3}, {}, true, {1, 0, 0, 0}},
        {"has periods", {0, 4, 0, 0}, {0}, onePeriod, false, {0, 4, 0, 0}},
        {"has periods but no output", {}, {0}, onePeriod, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LPInfo r;
        r.VoicePromptsSel = c.sel;
        r.VoicePromptsChn = c.chn;
        r.VoicePromptsTm = c.tm;
        EXPECT_EQ(fillDefaultVoicePrompts(r), c.filled);
        EXPECT_EQ(r.VoicePromptsSel, c.wantSel);
        if (!c.filled) {
            EXPECT_EQ(r.VoicePromptsTm, c.tm);
            EXPECT_EQ(r.VoicePromptsChn, c.chn);
            continue;
        }
        ASSERT_EQ(r.VoicePromptsTm.size(), 12);
        ASSERT_EQ(r.VoicePromptsChn.size(), 12);
        for (int i = 0; i < 12; ++i) {
            const QJsonObject p = r.VoicePromptsTm.at(i).toObject();
            EXPECT_EQ(p.value("StartHour").toInt(-1), 0);
            EXPECT_EQ(p.value("StartMinute").toInt(-1), 0);
            EXPECT_EQ(p.value("StartSecond").toInt(-1), 0);
            EXPECT_EQ(p.value("EndHour").toInt(), 23);
            EXPECT_EQ(p.value("EndMinute").toInt(), 59);
            EXPECT_EQ(p.value("EndSecond").toInt(), 59);
            EXPECT_EQ(r.VoicePromptsChn.at(i).toInt(), 255);
        }
    }
}

TEST(LPInfoAlarmChannels, BitsNameChannelsEightPerElement)
{
    struct Case {
        QJsonArray bytes;
        QList<int> channels;
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{1}, {0}},
        {{0x81}, {0, 7}},
        {{0, 2}, {9}},
        {{255}, {0, 1, 2, 3, 4, 5, 6, 7}},
        // Values that are no byte carry no channel.
        {{"1", -1, 256, 1.5, 4}, {34}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(compact(c.bytes).toStdString());
        EXPECT_EQ(alarmChannelsOf(c.bytes), c.channels);
    }
}

TEST(LPInfoAlarmChannels, ChoiceMergesIntoTheArrayOrFollowsTheGroup)
{
    struct Case {
        const char *name;
        QJsonArray current;
        QByteArray chosen;
        int channels;
        QJsonArray group;
        QJsonArray want;
    };
    const std::vector<Case> cases = {
        {"twelve channels fill elements 0 and 1", {}, QByteArray("\x05\x08", 2), 12, {}, {5, 8}},
        {"fewer bytes chosen count as 0", {}, QByteArray("\x03", 1), 12, {}, {3, 0}},
        {"elements beyond the device's bytes stay", {9, 9, 7}, QByteArray("\x01", 1), 8, {}, {1, 9, 7}},
        {"the group's own choice empties the array", {}, QByteArray("\x05\x08", 2), 12, {5, 8}, {}},
        {"the group's longer array still matches", {}, QByteArray("\x05", 1), 4, {5, 1}, {}},
        {"an element the group lacks differs", {}, QByteArray("\x05\x00", 2), 12, {5}, {5, 0}},
        {"another choice than the group's is kept", {}, QByteArray("\x04", 1), 4, {5}, {4}},
        {"the top bit of a byte reads unsigned", {}, QByteArray("\x80", 1), 8, {}, {128}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mergeAlarmChannelChoice(c.current, c.chosen, c.channels, c.group), c.want);
    }
}

} // namespace
