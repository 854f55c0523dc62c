// The crowd-control pages as the scene window feeds them: which replies they
// take, the channel keys they read, the poll's group refresh, the setup
// page's reset and models, and the signage widget's file checks.
#include "aiscene_page_support.h"

#include "ydscenegroupchannel.h"
#include "ydsceneimagewidget.h"
#include "ydscenesearch.h"
#include "ydscenesetup.h"
#include "crowdsetuphooks.h"
#include "deviceiteminfo.h"
#include <QPushButton>
#include <QSpinBox>
#include <QCheckBox>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>

using namespace scenepagetest;

namespace {


TEST(SceneCrowdPages, RepliesThatAreEmptyNullOrFailedAreIgnored)
{
    struct Case {
        const char *reply;
        bool usable;
    } cases[] = {
        {"{}", false},
        {R"({"result":"success","data":null})", false},
        {R"({"htt_status":200})", false},
        {R"({"result":"failed","data":{"CCScenarioRTInfo":[{"Channels":[{"ChnId":1}]}]}})", false},
        {R"({"result":"success","data":{"CCScenarioRTInfo":[{"Channels":[{"ChnId":1}]}]}})", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(crowdReplyUsable(json(c.reply)), c.usable);
        ydSceneGroupChannel live;
        ydSceneSearch search;
        live.applyRealtimeReply(json(c.reply), true, true);
        search.onRealtimeInfo(json(c.reply));
        EXPECT_EQ(live.channelCounts().isEmpty(), !c.usable);
        EXPECT_EQ(search.channelIds().isEmpty(), !c.usable);
    }
}

TEST(SceneCrowdPages, ChannelKeysNameTheChannelIndexFromZero)
{
    struct Case {
        const char *key;
        int index;   // -1: no entry
    } cases[] = {{"CH1", 0}, {"IP_CH3", 2}, {"CH16", 15}, {"CH0", -1}, {"CHx", -1}, {"", -1}};
    for (const Case &c : cases) {
        ydSceneGroupChannel live;
        live.setChannelObjectType(c.key, "Entrance");
        EXPECT_EQ(live.m_channelTypeMap.keys(), c.index < 0 ? QList<int>() : QList<int>{c.index}) << c.key;
    }
}

TEST(SceneCrowdPages, APollReplaceTheGroupsWhileAClearReplyAddsToThem)
{
    const QJsonObject first = json(R"({"data":{"CCScenarioRTInfo":[{"Groups":[{"GroupId":1},{"GroupId":2}]}]}})");
    const QJsonObject second = json(R"({"data":{"CCScenarioRTInfo":[{"Groups":[{"GroupId":3}]}]}})");
    for (bool fromPoll : {true, false}) {
        ydSceneGroupChannel live;
        live.setTileOverlaysVisible(true);
        live.applyRealtimeReply(first, true, fromPoll);
        live.applyRealtimeReply(second, true, fromPoll);
        EXPECT_EQ(live.groupCounts().keys(), fromPoll ? QList<qint64>{3} : QList<qint64>({1, 2, 3}));
        EXPECT_TRUE(live.tileOverlaysVisible());
        // A reply while the live page is not shown takes its marks off.
        live.applyRealtimeReply(second, false, fromPoll);
        EXPECT_FALSE(live.tileOverlaysVisible());
    }
}

TEST(SceneCrowdPages, APollKeepsTheGroupsOfEveryEntryOfItsReply)
{
    // A recorder that counts several scenes lists each scene's groups in an
    // entry of its own: the poll's refresh drops the groups of the former
    // reply, not those of the entries before the last.
    const QJsonObject former = json(R"({"data":{"CCScenarioRTInfo":[{"Groups":[{"GroupId":9}]}]}})");
    const QJsonObject twoEntries = json(R"({"data":{"CCScenarioRTInfo":[
        {"Channels":[{"ChnId":0}],"Groups":[{"GroupId":1},{"GroupId":2}]},
        {"Channels":[{"ChnId":2}]},
        {"Channels":[{"ChnId":3}],"Groups":[{"GroupId":4}]}]}})");
    ydSceneGroupChannel live;
    live.applyRealtimeReply(former, true, true);
    live.applyRealtimeReply(twoEntries, true, true);
    EXPECT_EQ(live.groupCounts().keys(), QList<qint64>({1, 2, 4}));
    EXPECT_EQ(live.channelCounts().keys(), QList<int>({0, 2, 3}));
    // A reply whose entries list no group leaves the groups as they were.
    live.applyRealtimeReply(json(R"({"data":{"CCScenarioRTInfo":[{"Channels":[{"ChnId":0}]}]}})"), true, true);
    EXPECT_EQ(live.groupCounts().keys(), QList<qint64>({1, 2, 4}));
}

TEST(SceneCrowdPages, SetupResetClearsModelsOptionsAndActions)
{
    aiscenetest::loadTexts();
    ydSceneSetup setup;
    DeviceIteminfo device(false);
    setup.setCurDevice(&device);
    setup.onRangeReply(json(R"({"data":{"channel_info":{"items":{"CH1":{"items":{}},"CH3":{"items":{}}}},
                                         "group_info":{"items":{"Group4":{"items":{}}}}}})"));
    QSignalSpy config(&setup, &ydSceneSetup::imageConfigChange);
    setup.onConfigReply(json(R"({"data":{"channel_info":{"CH3":{"channel_switch":true,"channel_group":-1}},
                                          "group_info":{"Group4":{"group_switch":true}},
                                          "adSwitch":true,"ad_displayMode":true,"ad_seqTime":9}})"));
    ASSERT_EQ(config.size(), 1);
    EXPECT_EQ(config.at(0), (QList<QVariant>{true, true, 9}));
    setup.buildChannelConfig();
    ASSERT_EQ(setup.channelModel()->rowCount(), 2);
    EXPECT_FALSE(setup.channelModel()->index(0, 1).data(crowdsetup::ValueRole).toBool());
    EXPECT_TRUE(setup.channelModel()->index(1, 1).data(crowdsetup::ValueRole).toBool());
    EXPECT_EQ(setup.groupModel()->rowKey(0), "Group4");
    EXPECT_EQ(setup.spinBox()->value(), 9);
    EXPECT_TRUE(setup.applyButton()->isEnabled());
    setup.resetPage();
    EXPECT_EQ(setup.channelModel()->rowCount(), 0);
    EXPECT_EQ(setup.groupModel()->rowCount(), 0);
    EXPECT_FALSE(setup.advertiseBox()->isChecked());
    EXPECT_EQ(setup.spinBox()->value(), 3);
    for (QPushButton *b : {setup.applyButton(), setup.refreshButton(), setup.imageButton()})
        EXPECT_FALSE(b->isEnabled());
}

TEST(SceneCrowdPages, SignageWidgetOffersOnlyPicturesWithinTheLimits)
{
    aiscenetest::loadTexts();
    Model_MsgHelper toasts;
    Model_MsgHelper::setInstance(&toasts);
    yd::test::TempDir dir;
    auto write = [&](const QString &name, int size) {
        QFile f(dir.file(name));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(size, 'x'));
        return dir.file(name);
    };
    const QString small = write("a.png", 100);
    const QString other = write("b.BMP", 100);
    const QString big = write("d.jpg", int(ydSceneImageWidget::kMaxImageBytes) + 1);
    const QString limit = write("e.jpg", int(ydSceneImageWidget::kMaxImageBytes));
    QStringList chosen;
    crowdsetup::Hooks::get().choosePictures = [&](QWidget *, const QString &, const QStringList &filters) {
        EXPECT_EQ(filters, QStringList({"*.png", "*.jpg", "*.bmp"}));
        return chosen;
    };
    struct Case {
        const char *name;
        int held;
        QStringList chosen;
        QStringList offered;
        int toast;   // -1: none
    } cases[] = {
        {"pictures up to the limit pass", 0, {small, other, limit}, {small, other, limit}, -1},
        {"one too large refuses the whole choice", 0, {big, small}, {}, 1541},
        {"fifteen held: several may still be chosen", 15, {small, other}, {small, other}, -1},
        {"full", 16, {small}, {}, 1298},
        {"cancelled", 0, {}, {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hideToast(toasts);
        ydSceneImageWidget widget;
        QMap<QString, QByteArray> images;
        for (int i = 0; i < c.held; ++i)
            images.insert(QString("img%1.jpg").arg(i), "bm90IGEgcGljdHVyZQ==");
        widget.setPictures(images);
        QSignalSpy offered(&widget, &ydSceneImageWidget::addImages);
        chosen = c.chosen;
        QTest::mouseClick(widget.addButton(), Qt::LeftButton);
        EXPECT_EQ(offered.isEmpty() ? QStringList() : offered.at(0).at(0).toStringList(), c.offered);
        EXPECT_EQ(toastOf(toasts), c.toast < 0 ? QString() : languageText(c.toast));
    }
    crowdsetup::Hooks::get().choosePictures = nullptr;
    Model_MsgHelper::setInstance(nullptr);
}

} // namespace
