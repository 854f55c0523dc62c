// A hybrid recorder (four analog channels, then four IP channels) in the AI
// scene window: the crowd-control set-up and the live page name each
// channel by the recorder's key of its number, so one channel has one name
// on both pages, and what the set-up saves for an IP channel is what the
// live page shows for that channel, not for the analog channel of the same
// number.
#include "crowd_sim_support.h"
#include "crowdsetup_support.h"

#include "scenetabbutton.h"
#include "ydaiscenescreen.h"
#include "ydsceneccountwidget.h"
#include "ydscenechannelmodel.h"
#include "ydscenedelegates.h"
#include "ydscenegroupchannel.h"
#include "ydscenepreview.h"
#include "ydscenesetup.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace crowdsetuptest;
using yd::test::waitUntil;

namespace {

constexpr int kAnalog = 4;
constexpr int kChannels = 8;

// The recorder's own key of channel `chn`: its analog channels CH1 to CH4,
// then its IP channels IP_CH1 to IP_CH4.
QString recorderKey(int chn)
{
    return chn < kAnalog ? QString("CH%1").arg(chn + 1) : QString("IP_CH%1").arg(chn - kAnalog + 1);
}

// Capacities distinct per channel, so that a channel showing another's is
// seen.
int capacityOf(int chn) { return 20 + chn; }

class CrowdHybridSim : public crowdsimtest::CrowdSceneSim {
protected:
    void SetUp() override
    {
        CrowdSceneSim::SetUp();
        // A user who may change AI settings.
        hooks.install();
    }
    void TearDown() override
    {
        crowdsetup::Hooks::get() = crowdsetup::Hooks();
        CrowdSceneSim::TearDown();
    }

    // The recorder logs in over its web API as a DVR with four analog
    // channels of eight; the web API keeps the set-up, rules and counts of
    // all eight under its keys.
    bool start()
    {
        const qint64 dvr = qint64(6) << 40;
        const QJsonObject info{{"result", "success"},
                               {"data", QJsonObject{{"support_cc_scenario", true},
                                                    {"channel_num", kChannels},
                                                    {"analog_channel_num", kAnalog},
                                                    {"dev_type", double(dvr)}}}};
        if (!startDevice(kChannels,
                         QJsonObject{{"kind", "dvr"},
                                     {"device_info", QJsonObject{{"AnalogChNum", kAnalog}}},
                                     {"login_code", 151},
                                     {"device_info_text", QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact))}}))
            return false;
        buildTree();
        deviceList = std::make_unique<YdEquipmentModel>();
        deviceList->addDevice(device.get(), false);

        const QJsonObject defaults = state();
        const QJsonObject channelRange =
            defaults.value("cs_range").toObject().value("channel_info").toObject().value("items").toObject().value("CH1").toObject();
        const QJsonObject groupRange =
            defaults.value("cs_range").toObject().value("group_info").toObject().value("items").toObject().value("Group1").toObject();
        const QJsonObject ruleRange = defaults.value("cs_cross_range").toObject().value("CH1").toObject();
        QJsonObject ranges, values, rules, ruleRanges;
        QJsonArray counts;
        for (int chn = 0; chn < kChannels; ++chn) {
            const QString key = recorderKey(chn);
            ranges.insert(key, channelRange);
            values.insert(key, QJsonObject{{"channel_switch", true},      {"chn_set_enable", true},
                                           {"channel_group", -1},         {"channel_capacity", capacityOf(chn)},
                                           {"chn_buzzer", "0"},           {"chn_latch_time", "10"},
                                           {"chn_alarm_out", QJsonArray{}}});
            // The first IP channel counts vehicles, every other channel people.
            rules.insert(key, ruleEntry(chn == kAnalog ? "Vehicle" : "Person"));
            ruleRanges.insert(key, ruleRange);
            // Nobody entered yet: the panel's icon follows the set-up's type.
            counts.append(QJsonObject{{"ChnId", chn}, {"ObjType", 1}, {"EnterCnt", 0}, {"ExitCnt", 0}});
        }
        setState({{"cs_range", QJsonObject{{"channel_info", QJsonObject{{"items", ranges}}},
                                           {"group_info", QJsonObject{{"items", QJsonObject{{"Group1", groupRange}}}}}}},
                  {"cs_config", QJsonObject{{"adSwitch", false},
                                            {"ad_displayMode", false},
                                            {"ad_seqTime", 5},
                                            {"channel_info", values},
                                            {"group_info", QJsonObject{{"Group1", QJsonObject{{"group_switch", false},
                                                                                              {"group_capacity", 60},
                                                                                              {"start_time", "00:00:00"},
                                                                                              {"end_time", "23:59:59"},
                                                                                              {"alarm_type", "Person"}}}}}}},
                  {"cs_cross", rules},
                  {"cs_cross_range", ruleRanges},
                  {"cc_rt", QJsonArray{QJsonObject{{"Channels", counts}, {"Groups", QJsonArray{}}}}},
                  {"cc_live", true},
                  {"cc_live_step", 0},
                  {"cc_analog_channels", kAnalog}});
        return device->m_supportCcScenario && device->m_httpObj;
    }
    static QJsonObject ruleEntry(const QString &type)
    {
        const QJsonObject line{{"x1", 2000}, {"y1", 5000}, {"x2", 8000}, {"y2", 5000}};
        const QJsonObject area{{"x1", 7250}, {"y1", 5075}, {"x2", 2750}, {"y2", 5075},
                               {"x3", 2750}, {"y3", 4925}, {"x4", 7250}, {"y4", 4925}};
        return QJsonObject{{"switch", true},
                           {"type", type},
                           {"sensitivity", 3},
                           {"start_time", "08:00:00"},
                           {"end_time", "20:00:00"},
                           {"iva_lines", true},
                           {"rule_info", QJsonObject{{"rule_number1", QJsonObject{{"rule_line", line},
                                                                                   {"rule_rect", area},
                                                                                   {"rule_type", "A->B"}}}}}};
    }
    // The window on the recorder, its live page with every tile on one page
    // and today's table of all eight channels.
    void openWindow()
    {
        showPage({1500, 860});
        ASSERT_NO_FATAL_FAILURE(clickDevice());
        stopPollTimer();
        ASSERT_TRUE(waitUntil([&] { return live()->todayChannels().size() == kChannels; }, 15000));
        const auto &f = live()->form();
        for (int layout = 0; layout < 26 && f.m_ChannelScreen->windowsPerPage() < kChannels; ++layout)
            live()->switchScreenLayout(layout);
        ASSERT_GE(f.m_ChannelScreen->windowsPerPage(), kChannels);
    }
    void showSetup()
    {
        QTest::mouseClick(page->form().m_pBtnSetup, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return setup()->channelModel()->rowCount() == kChannels && setup()->applyButton()->isEnabled(); },
                              15000));
    }
    void showLive() { QTest::mouseClick(page->form().m_pBtnChannel, Qt::LeftButton); }
    ydSceneSetup *setup() const { return page->form().m_pSetupScene; }
    QString rowLabel(int row) const { return setup()->channelModel()->index(row, 0).data().toString(); }
    int rowOfKey(const QString &key) const { return setup()->channelModel()->rowOfKey(key); }
    ydScenePreview *tileOf(int chn) const
    {
        for (ydScenePreview *t : live()->form().m_ChannelScreen->tiles())
            if (t->channel() && t->channelNumber() == chn)
                return t;
        return nullptr;
    }
    // Clicks the tile of `chn` and reads the icon the counter panel shows.
    QString panelIconAfterClicking(int chn)
    {
        ydScenePreview *tile = tileOf(chn);
        if (!tile)
            return QString("no tile");
        QTest::mouseClick(tile, Qt::LeftButton);
        return live()->form().label->property("iconName").toString();
    }
    QSpinBox *capacityBox(int row) const
    {
        QTableView *t = setup()->channelTable();
        const QPoint centre = t->visualRect(t->model()->index(row, 2)).center();
        for (QSpinBox *box : t->viewport()->findChildren<QSpinBox *>())
            if (box->geometry().contains(centre))
                return box;
        return nullptr;
    }

    TestHooks hooks;
};

TEST_F(CrowdHybridSim, EachChannelHasOneNameOnTheSetUpAndTheLivePage)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(device->m_analogNum, kAnalog) << "the recorder is not hybrid";
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(showSetup());

    // One row per channel, keyed as the recorder keys it, in channel order.
    QStringList labels;
    for (int row = 0; row < kChannels; ++row) {
        EXPECT_EQ(setup()->channelModel()->rowKey(row).toStdString(), recorderKey(row).toStdString());
        labels << rowLabel(row);
    }
    // An analog and an IP channel of one number are two names.
    for (int chn = 0; chn < kAnalog; ++chn)
        EXPECT_NE(labels.at(chn), labels.at(chn + kAnalog)) << chn;
    EXPECT_TRUE(page->grab().save(screenshotPath("crowd_hybrid_setup.png")));

    showLive();
    const auto &f = live()->form();
    const QAbstractItemModel *today = f.m_DatatableView->model();
    ASSERT_TRUE(today);
    ASSERT_EQ(today->rowCount(), 3 * kChannels);
    for (int chn = 0; chn < kChannels; ++chn) {
        SCOPED_TRACE(recorderKey(chn).toStdString());
        ydScenePreview *tile = tileOf(chn);
        ASSERT_TRUE(tile);
        const std::string label = labels.at(chn).toStdString();
        EXPECT_EQ(tile->channelLabel()->text().toStdString(), label);
        EXPECT_EQ(live()->defaultChannelText(chn).toStdString(), label);
        EXPECT_EQ(today->index(3 * chn, 0).data().toString().toStdString(), label);
        // The counter panel names the clicked tile's channel by the same name.
        QTest::mouseClick(tile, Qt::LeftButton);
        EXPECT_TRUE(f.m_pLabCh->text().endsWith("(" + labels.at(chn) + ")")) << f.m_pLabCh->text().toStdString();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->grab().save(screenshotPath("crowd_hybrid_live.png")));
}

TEST_F(CrowdHybridSim, WhatTheSetUpHoldsForAnIpChannelIsWhatTheLivePageShowsForIt)
{
    ASSERT_TRUE(start());
    ASSERT_EQ(device->m_analogNum, kAnalog) << "the recorder is not hybrid";
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(showSetup());
    // The set-up's reading ends with the rule types of all channels.
    ASSERT_TRUE(waitUntil([&] { return !bodies("/API/AI/Setup/CrossCount/Get").isEmpty() && !live()->m_channelTypeMap.isEmpty(); },
                          10000));

    // The types the recorder reports: the first IP channel counts vehicles,
    // the first analog channel (its number's twin) people.
    showLive();
    for (int chn = 0; chn < kChannels; ++chn)
        EXPECT_EQ(panelIconAfterClicking(chn).toStdString(), chn == kAnalog ? "faceID/car_green" : "faceID/human_green")
            << recorderKey(chn).toStdString();

    // The rule of the second IP channel is edited to vehicles: its editor
    // shows that channel under that channel's name, and the live page takes
    // the type for it alone.
    const int ipTwo = kAnalog + 1;
    QJsonObject rules = state().value("cs_cross").toObject();
    rules.insert(recorderKey(ipTwo), ruleEntry("Vehicle"));
    setState({{"cs_cross", rules}});
    ASSERT_NO_FATAL_FAILURE(showSetup());
    const int row = rowOfKey(recorderKey(ipTwo));
    ASSERT_GE(row, 0);
    QString title, key;
    int editedChannel = -1;
    onNextModal([&](QDialog *d) {
        title = d->windowTitle();
        if (auto *editor = d->findChild<ydSceneCCountWidget *>()) {
            key = editor->channelKey();
            editedChannel = editor->channelIndex();
            EXPECT_TRUE(waitUntil([&] { return editor->form().m_BtnCCsave->isVisible(); }, 10000));
        }
        d->reject();
    });
    QTableView *channels = setup()->channelTable();
    QTest::mouseClick(channels->viewport(), Qt::LeftButton, {},
                      ydSceneDelegateBase::buttonRect(channels->visualRect(channels->model()->index(row, 3))).center());
    EXPECT_EQ(key.toStdString(), recorderKey(ipTwo).toStdString());
    EXPECT_EQ(editedChannel, ipTwo);
    EXPECT_EQ(title.toStdString(), rowLabel(row).toStdString());
    showLive();
    EXPECT_EQ(panelIconAfterClicking(ipTwo).toStdString(), "faceID/car_green");
    EXPECT_EQ(panelIconAfterClicking(ipTwo - kAnalog).toStdString(), "faceID/human_green");

    // A capacity typed into the third IP channel's row is saved under its
    // key, and the live page shows that channel's free places from it.
    const int ipThree = kAnalog + 2;
    ASSERT_NO_FATAL_FAILURE(showSetup());
    const int capacityRow = rowOfKey(recorderKey(ipThree));
    QSpinBox *box = capacityBox(capacityRow);
    ASSERT_TRUE(box);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, "33");
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(box->value(), 33);
    const int setsBefore = state().value("cs_config_sets").toArray().size();
    QTest::mouseClick(setup()->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return state().value("cs_config_sets").toArray().size() == setsBefore + 1; }, 10000));
    const QJsonObject sent = state().value("cs_config_sets").toArray().last().toObject().value("channel_info").toObject();
    EXPECT_EQ(sent.value(recorderKey(ipThree)).toObject().value("channel_capacity").toInt(), 33);
    EXPECT_EQ(sent.value(recorderKey(ipThree - kAnalog)).toObject().value("channel_capacity").toInt(),
              capacityOf(ipThree - kAnalog));

    showLive();
    poll();
    ASSERT_TRUE(tileOf(ipThree) && tileOf(ipThree - kAnalog));
    EXPECT_TRUE(waitUntil([&] { return tileOf(ipThree)->countersOverlay()->number().AvailableCnt == 33; }, 5000));
    EXPECT_EQ(tileOf(ipThree - kAnalog)->countersOverlay()->number().AvailableCnt, capacityOf(ipThree - kAnalog));
    QTest::mouseClick(tileOf(ipThree), Qt::LeftButton);
    EXPECT_EQ(live()->form().m_pIntAvailable->text().toStdString(), "33");
    EXPECT_TRUE(live()->form().m_pLabCh->text().endsWith("(" + rowLabel(capacityRow) + ")"));
}

} // namespace
