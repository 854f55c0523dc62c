// The set-up page's Set body against the configuration it read: whatever
// the page does not edit - keys beside the five it knows, channels and
// groups it shows no row for, keys inside an entry - goes back as read,
// and nothing of an earlier recorder's reply lingers.
#include "crowdsetup_support.h"

#include "deviceiteminfo.h"
#include "ydscenechannelmodel.h"
#include "ydscenesetup.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSpinBox>

using namespace crowdsetuptest;

namespace {

QJsonObject rangeReply(const QStringList &channels, const QStringList &groups)
{
    auto section = [](const QStringList &keys, const char *param) {
        QJsonObject items;
        for (const QString &k : keys)
            items.insert(k, QJsonObject{{"items", QJsonObject{{param, QJsonObject{{"type", "bool"}}}}}});
        return QJsonObject{{"items", items}};
    };
    return {{"result", "success"},
            {"data", QJsonObject{{"channel_info", section(channels, "channel_switch")},
                                 {"group_info", section(groups, "group_switch")}}}};
}

QJsonObject configReply(const QJsonObject &extra)
{
    QJsonObject data{{"adSwitch", true},
                     {"ad_displayMode", false},
                     {"ad_seqTime", 7},
                     {"channel_info",
                      QJsonObject{{"CH1", QJsonObject{{"channel_switch", true}, {"chn_note", "a"}}},
                                  {"IP_CH2", QJsonObject{{"channel_switch", false}, {"chn_note", "b"}}}}},
                     {"group_info",
                      QJsonObject{{"Group1", QJsonObject{{"group_switch", true},
                                                         {"alarm_type", "Vehicle"},
                                                         {"grp_note", "c"}}}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        data.insert(it.key(), it.value());
    return {{"result", "success"}, {"data", data}};
}

} // namespace

TEST(CrowdSetupRoundTrip, SetHandsBackEveryKeyAndEntryAsRead)
{
    loadTexts();
    const struct {
        const char *what;
        QJsonObject extra;     // top-level keys of "data" the page does not know
        QStringList rangeKeys; // channels the range offers (rows shown)
    } cases[] = {
        {"nothing unknown", {}, {"CH1", "IP_CH2"}},
        {"a plain and a nested unknown key",
         {{"cc_mode", "door"}, {"cc_extra", QJsonObject{{"level", 3}, {"list", QJsonArray{1, 2}}}}},
         {"CH1", "IP_CH2"}},
        {"an unknown key and a channel without a row", {{"cc_mode", "hall"}}, {"CH1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DeviceIteminfo device(false);
        ydSceneSetup page;
        page.setCurDevice(&device);
        const QJsonObject reply = configReply(c.extra);
        page.onRangeReply(rangeReply(c.rangeKeys, {"Group1"}));
        page.onConfigReply(reply);
        page.buildChannelConfig();
        ASSERT_EQ(page.channelModel()->rowCount(), c.rangeKeys.size());

        // Untouched, the body is the "data" that came in.
        const QJsonObject sent = page.buildSetBody().value("data").toObject();
        EXPECT_EQ(sent, reply.value("data").toObject())
            << QJsonDocument(sent).toJson(QJsonDocument::Compact).toStdString();

        // An edit of a known key changes that key alone.
        page.spinBox()->setValue(9);
        page.advertiseBox()->setChecked(false);
        page.configChangeSlot();
        ASSERT_EQ(page.dwellTime(), 9);
        QJsonObject expected = reply.value("data").toObject();
        expected.insert("ad_seqTime", 9);
        expected.insert("adSwitch", false);
        EXPECT_EQ(page.buildSetBody().value("data").toObject(), expected);
    }
}

TEST(CrowdSetupRoundTrip, KeysOfAnEarlierReplyDoNotLinger)
{
    loadTexts();
    const struct {
        const char *what;
        bool reset; // the page is reset (another recorder) before the second reply
    } cases[] = {{"a second reply", false}, {"a reset and a second reply", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ydSceneSetup page;
        page.onRangeReply(rangeReply({"CH1", "IP_CH2"}, {"Group1"}));
        page.onConfigReply(configReply({{"cc_old", "first"}}));
        if (c.reset) {
            page.resetPage();
            page.onRangeReply(rangeReply({"CH1", "IP_CH2"}, {"Group1"}));
        }
        page.onConfigReply(configReply({{"cc_new", "second"}}));
        page.buildChannelConfig();
        const QJsonObject sent = page.buildSetBody().value("data").toObject();
        EXPECT_FALSE(sent.contains("cc_old"));
        EXPECT_EQ(sent.value("cc_new").toString(), "second");
    }
}
