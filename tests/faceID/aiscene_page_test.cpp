// The AI scene window without a recorder on the wire: which recorders it
// lists and how a click finds them again, the scene and tab switching, the
// marks, the hand-over of the current device to the crowd-control pages and
// its removal, the routing of replies that the window reads itself, and the
// pure helpers of the exchange (today's statistics body, channel types,
// free image names).
#include "aiscene_page_support.h"

#include "deviceiteminfo.h"
#include "scenetabbutton.h"
#include "ydaisceneattendance.h"
#include "ydaisceneface.h"
#include "ydequipmentmodel.h"
#include "ydscenegroupchannel.h"
#include "ydscenesearch.h"
#include "ydscenesetup.h"
#include "ydaiscenescreen.h"
#include "ydscenepreview.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QAbstractButton>
#include <QScrollBar>
#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QDir>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace scenepagetest;

namespace {


// ---- today's statistics ----

TEST(AISceneExchange, TodayStatisticsBodyAsksForTheChannelsAndGroupsOfEveryEntry)
{
    struct Case {
        const char *name;
        const char *reply;
        const char *channels;
        const char *groups;
        const char *channelTypes;
        const char *groupTypes;
    } cases[] = {
        {"two entries",
         R"({"result":"success","data":{"CCScenarioRTInfo":[
             {"Channels":[{"ChnId":0,"ObjType":1},{"ChnId":1,"ObjType":1}],"Groups":[{"GroupId":1,"ObjType":1}]},
             {"Channels":[{"ChnId":2,"ObjType":2}],"Groups":[{"GroupId":2,"ObjType":2}]}]}})",
         "[0,1,2]", "[1,2]", "[1,1,2]", "[1,2]"},
        {"empty objects are skipped, missing numbers are 0",
         R"({"data":{"CCScenarioRTInfo":[{"Channels":[{},{"ObjType":3}],"Groups":[{}]}]}})", "[0]", "[]", "[3]", "[]"},
        {"a reply without entries asks with nothing", R"({"data":{}})", "[]", "[]", "[]", "[]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject body = ydAIScene::todayStatisticsBody(json(c.reply), "2026-12-19");
        ASSERT_TRUE(body.contains("data"));
        EXPECT_FALSE(body.contains("version"));
        const QJsonObject data = body.value("data").toObject();
        EXPECT_EQ(data.value("Channels").toArray(), QJsonDocument::fromJson(c.channels).array());
        EXPECT_EQ(data.value("Groups").toArray(), QJsonDocument::fromJson(c.groups).array());
        EXPECT_EQ(data.value("ChnObjType").toArray(), QJsonDocument::fromJson(c.channelTypes).array());
        EXPECT_EQ(data.value("GrpObjType").toArray(), QJsonDocument::fromJson(c.groupTypes).array());
        EXPECT_EQ(data.value("ReportType").toString(), "Day");
        EXPECT_EQ(data.value("Date").toString(), "2026-12-19");
    }
}

TEST(AISceneExchange, NoTodayStatisticsForAnEmptyNullOrFailedReply)
{
    // A poll that failed on its way reaches the window as the client's own
    // reply, without "data".
    for (const char *reply : {"{}", R"({"result":"success","data":null})",
                              R"({"result":"failed","reason":"busy","data":{"CCScenarioRTInfo":[]}})",
                              R"({"htt_status":200})",
                              R"({"htt_status":0,"currentIndex":89,"error":"timeout"})"}) {
        SCOPED_TRACE(reply);
        EXPECT_TRUE(ydAIScene::todayStatisticsBody(json(reply), "2026-12-19").isEmpty());
    }
}

TEST(AISceneExchange, ChannelTypesSkipChannelsThatReportAReason)
{
    const QMap<int, QString> types = ydAIScene::channelTypesOf(json(R"({"data":{"channel_info":{
        "CH1":{"type":"Entrance"},
        "IP_CH2":{"reason":"offline","type":"Exit"},
        "IP_CH12":{"type":"Exit"},
        "CH0":{"type":"bad"},
        "CHx":{"type":"bad"}}}})"));
    const QMap<int, QString> expected{{0, "Entrance"}, {11, "Exit"}};
    EXPECT_EQ(types, expected);
}

TEST(AISceneExchange, ChannelTypesOfAHybridRecorderKeepItsAnalogAndIpChannelsApart)
{
    // Four analog channels, then four IP channels keyed from IP_CH1.
    DeviceIteminfo hybrid(false);
    hybrid.m_devType = 6;
    hybrid.m_channelNum = 8;
    hybrid.m_analogNum = 4;
    const QMap<int, QString> types = ydAIScene::channelTypesOf(json(R"({"data":{"channel_info":{
        "CH1":{"type":"Entrance"},
        "IP_CH1":{"type":"Exit"},
        "IP_CH2":{"reason":"offline","type":"Exit"},
        "IP_CH4":{"type":"Hall"},
        "CH0":{"type":"bad"}}}})"), &hybrid);
    const QMap<int, QString> expected{{0, "Entrance"}, {4, "Exit"}, {7, "Hall"}};
    EXPECT_EQ(types, expected);
}

TEST(AISceneExchange, FreeImageNamePutsTheNumberBeforeTheLastDot)
{
    struct Case {
        const char *name;
        QList<QString> taken;
        const char *expected;
    } cases[] = {
        {"a.jpg", {}, "a.jpg"},
        {"a.jpg", {"a.jpg"}, "a(2).jpg"},
        {"a.jpg", {"a.jpg", "a(2).jpg"}, "a(3).jpg"},
        {"logo", {"logo"}, "logo(2)"},
        {"my.logo.png", {"my.logo.png"}, "my.logo(2).png"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ydAIScene::freeImageName(c.name, c.taken), c.expected) << c.name;
}

// ---- the window ----

struct FakeDevice {
    qint64 id;
    const char *name;
    bool crowdControl;
    int portType;     // 0 http, 1 https, 2 reached over the SDK only
    int connStatus;   // 1 online
    bool loggedIn;
};

class AIScenePageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { aiscenetest::loadTexts(); }
    void SetUp() override
    {
        m_list = std::make_unique<YdEquipmentModel>();
        Model_MsgHelper::setInstance(&toasts);
        ydAIScene::installBusyIndicator(&busy);
    }
    void TearDown() override
    {
        page.reset();
        ydAIScene::installBusyIndicator(nullptr);
        Model_MsgHelper::setInstance(nullptr);
        const QList<DeviceIteminfo *> devices = m_list->allDevices();
        m_list.reset();
        qDeleteAll(devices);
    }
    DeviceIteminfo *add(const FakeDevice &f)
    {
        auto *d = new DeviceIteminfo(false);
        d->m_id = f.id;
        d->m_name = QString::fromLatin1(f.name);
        d->m_supportCcScenario = f.crowdControl;
        d->m_portType = f.portType;
        d->m_connStatus = f.connStatus;
        d->m_loggedIn = f.loggedIn;
        d->m_onlineState = f.loggedIn ? 0 : 2;
        m_list->addDevice(d, false);
        return d;
    }
    void makePage()
    {
        page = std::make_unique<ydAIScene>();
        page->resize(1200, 800);
    }
    const ydAIScene::Form &form() const { return page->form(); }
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < form().m_pListGroup->count(); ++i)
            names << form().m_pListGroup->item(i)->text();
        return names;
    }
    QListWidgetItem *entry(const QString &name) const
    {
        for (int i = 0; i < form().m_pListGroup->count(); ++i)
            if (form().m_pListGroup->item(i)->text() == name)
                return form().m_pListGroup->item(i);
        return nullptr;
    }
    void click(const QString &name)
    {
        QListWidgetItem *item = entry(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        QListWidget *list = form().m_pListGroup;
        const QRect r = list->visualItemRect(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    void clickTab(SceneTabButton *tab)
    {
        QTest::mousePress(tab, Qt::LeftButton, {}, tab->rect().center());
        QTest::mouseRelease(tab, Qt::LeftButton, {}, tab->rect().center());
    }
    // A real-time reply as the recorder sends it, fed to the window.
    void feedRealTime()
    {
        page->recHttpResp(ydAIScene::RealTimeGet, json(R"({"result":"success","data":{"CCScenarioRTInfo":[
            {"Channels":[{"ChnId":0,"ObjType":1,"EnterCnt":4,"ExitCnt":1,"StayCnt":3,"AvailableCnt":9}],
             "Groups":[{"GroupId":5,"ObjType":1,"EnterCnt":4}]}]}})"), 0);
    }

    // The current recorder's channel types, and the group types its setup
    // page hands on.
    void feedTypes()
    {
        page->recHttpResp(ydAIScene::ChannelTypes, json(R"({"data":{"channel_info":{"CH1":{"type":"Entrance"}}}})"), 0);
        emit form().m_pSetupScene->setgroupType({{1, QStringLiteral("Hall")}});
        ASSERT_FALSE(form().m_pGroupChanelScene->m_channelTypeMap.isEmpty());
        ASSERT_FALSE(form().m_pGroupChanelScene->m_groupTypeMap.isEmpty());
    }

    std::unique_ptr<YdEquipmentModel> m_list;
    std::unique_ptr<ydAIScene> page;
    Model_MsgHelper toasts;
    CountingBusy busy;
};

TEST_F(AIScenePageTest, ListsCrowdControlRecordersOnTheirWebApiInIdOrder)
{
    add({30, "c-offline", true, 0, 2, false});
    add({10, "a-http", true, 0, 1, true});
    add({20, "b-https", true, 1, 1, true});
    add({40, "sdk-only", true, 2, 1, true});
    add({5, "no-cc", false, 0, 1, true});
    makePage();
    // Built with every qualifying recorder, online or not.
    EXPECT_EQ(listed(), QStringList({"a-http", "b-https", "c-offline"}));
    EXPECT_EQ(entry("a-http")->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(entry("a-http")->sizeHint().height(), 30);
    // The first status change keeps only the online ones.
    emit m_list->devConnectStatusChange(10);
    EXPECT_EQ(listed(), QStringList({"a-http", "b-https"}));
}

TEST_F(AIScenePageTest, NoQualifyingRecorderLeavesTheListEmptyAndThePagesWithoutDevice)
{
    add({1, "plain", false, 0, 1, true});
    makePage();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(page->currentDevice(), nullptr);
    EXPECT_EQ(form().m_pGroupChanelScene->curDevice(), nullptr);
    EXPECT_FALSE(page->pollTimer()->isActive());
}

TEST_F(AIScenePageTest, IdsThatShareTheirLowWordStillFindTheirOwnDevice)
{
    const qint64 low = 77;
    DeviceIteminfo *first = add({low, "first", true, 0, 1, true});
    DeviceIteminfo *second = add({(qint64(1) << 32) + low, "second", true, 0, 1, true});
    makePage();
    click("second");
    EXPECT_EQ(page->currentDevice(), second);
    EXPECT_EQ(form().m_pGroupChanelScene->curDevice(), second);
    click("first");
    EXPECT_EQ(page->currentDevice(), first);
    EXPECT_EQ(form().m_pSearchScene->curDevice(), first);
}

TEST_F(AIScenePageTest, ClickOnALoggedInRecorderHandsItToEveryPageAndStartsThePoll)
{
    DeviceIteminfo *d = add({1, "rec", true, 0, 1, true});
    makePage();
    click("rec");
    EXPECT_EQ(page->currentDevice(), d);
    EXPECT_EQ(form().m_pGroupChanelScene->curDevice(), d);
    EXPECT_EQ(form().m_pSearchScene->curDevice(), d);
    EXPECT_EQ(form().m_pSetupScene->curDevice(), d);
    EXPECT_TRUE(page->pollTimer()->isActive());
    EXPECT_EQ(page->pollTimer()->interval(), 5000);
    // The replies of the device reach the window through the device's signal.
    emit d->sendHttpObjSigAISceneCC(ydAIScene::RealTimeGet,
                                    json(R"({"result":"success","data":{"CCScenarioRTInfo":[{"Channels":[{"ChnId":3,"EnterCnt":2}]}]}})"), 0);
    EXPECT_EQ(form().m_pGroupChanelScene->channelCounts().value(3).value("EnterCnt").toInt(), 2);
    EXPECT_EQ(form().m_pSearchScene->channelIds(), QList<int>{3});
}

TEST_F(AIScenePageTest, ChoosingARecorderThatIsNotLoggedInClearsThePreviousRecordersData)
{
    add({1, "rec", true, 0, 1, true});
    DeviceIteminfo *out = add({2, "out", true, 0, 2, false});
    makePage();
    click("rec");
    feedRealTime();
    feedTypes();
    ASSERT_FALSE(form().m_pGroupChanelScene->channelCounts().isEmpty());
    click("out");
    // The channel and group types were the former recorder's as well.
    EXPECT_TRUE(form().m_pGroupChanelScene->m_channelTypeMap.isEmpty());
    EXPECT_TRUE(form().m_pGroupChanelScene->m_groupTypeMap.isEmpty());
    EXPECT_EQ(page->currentDevice(), out);
    EXPECT_FALSE(page->pollTimer()->isActive());
    EXPECT_EQ(form().m_pGroupChanelScene->curDevice(), nullptr);
    EXPECT_TRUE(form().m_pGroupChanelScene->channelCounts().isEmpty());
    EXPECT_TRUE(form().m_pSearchScene->channelIds().isEmpty());
    EXPECT_EQ(form().m_pSetupScene->curDevice(), nullptr);
    // No connection to the recorder that is not logged in: its replies go nowhere.
    emit out->sendHttpObjSigAISceneCC(ydAIScene::RealTimeGet,
                                      json(R"({"data":{"CCScenarioRTInfo":[{"Channels":[{"ChnId":1}]}]}})"), 0);
    EXPECT_TRUE(form().m_pGroupChanelScene->channelCounts().isEmpty());
    EXPECT_TRUE(toastOf(toasts).isEmpty());
}

TEST_F(AIScenePageTest, RepliesOfTheFormerDeviceNoLongerReachThePages)
{
    DeviceIteminfo *a = add({1, "a", true, 0, 1, true});
    add({2, "b", true, 0, 1, true});
    makePage();
    click("a");
    click("b");
    emit a->sendHttpObjSigAISceneCC(ydAIScene::RealTimeGet,
                                    json(R"({"data":{"CCScenarioRTInfo":[{"Channels":[{"ChnId":1}]}]}})"), 0);
    EXPECT_TRUE(form().m_pGroupChanelScene->channelCounts().isEmpty());
}

TEST_F(AIScenePageTest, RemovalOfTheCurrentRecorderStopsThePollAndClearsThePages)
{
    DeviceIteminfo *d = add({1, "rec", true, 0, 1, true});
    add({2, "other", true, 0, 1, true});
    makePage();
    click("rec");
    feedRealTime();
    emit m_list->delDevForZEZOpReq(2);
    EXPECT_EQ(page->currentDevice(), d);
    EXPECT_TRUE(page->pollTimer()->isActive());
    feedTypes();
    emit m_list->delDevForZEZOpReq(1);
    EXPECT_TRUE(form().m_pGroupChanelScene->m_channelTypeMap.isEmpty());
    EXPECT_TRUE(form().m_pGroupChanelScene->m_groupTypeMap.isEmpty());
    EXPECT_EQ(page->currentDevice(), nullptr);
    EXPECT_FALSE(page->pollTimer()->isActive());
    EXPECT_EQ(form().m_pGroupChanelScene->curDevice(), nullptr);
    EXPECT_TRUE(form().m_pGroupChanelScene->channelCounts().isEmpty());
    EXPECT_EQ(form().m_pSearchScene->curDevice(), nullptr);
    EXPECT_EQ(form().m_pSetupScene->curDevice(), nullptr);
    EXPECT_EQ(listed().size(), 2);
}

TEST_F(AIScenePageTest, ScenesSwitchTheOuterPageAndMakeEachBoardOnce)
{
    makePage();
    EXPECT_EQ(form().m_pBtnCCScene->text(), languageText(1377));
    EXPECT_TRUE(form().m_pBtnCCScene->styleSheet().endsWith(".QPushButton{color: #FF5B9BF0}"));
    struct Step {
        QPushButton *button;
        int page;
    } steps[] = {{form().m_pBtnFaceScene, 1}, {form().m_pBtnFaceAttendance, 2}, {form().m_pBtnFaceScene, 1},
                 {form().m_pBtnFaceAttendance, 2}, {form().m_pBtnCCScene, 0}};
    ydAISceneFace *firstFace = nullptr;
    ydAISceneAttendance *firstAttendance = nullptr;
    for (const Step &s : steps) {
        QTest::mouseClick(s.button, Qt::LeftButton);
        EXPECT_EQ(form().stackedWidget_2->currentIndex(), s.page);
        for (QPushButton *b : {form().m_pBtnCCScene, form().m_pBtnFaceScene, form().m_pBtnFaceAttendance})
            EXPECT_EQ(b->styleSheet().endsWith(".QPushButton{color: #FF5B9BF0}"), b == s.button);
        if (!firstFace)
            firstFace = page->faceBoard();
        if (!firstAttendance)
            firstAttendance = page->attendanceBoard();
    }
    EXPECT_EQ(page->faceBoard(), firstFace);
    EXPECT_EQ(page->attendanceBoard(), firstAttendance);
    ASSERT_NE(firstFace, nullptr);
    ASSERT_NE(firstAttendance, nullptr);
    EXPECT_EQ(page->findChildren<ydAISceneAttendance *>().size(), 1);
    EXPECT_EQ(page->findChildren<ydAISceneFace *>().size(), 1);
    EXPECT_EQ(firstFace->parentWidget(), form().m_pAIFaceScene->parentWidget());
    EXPECT_EQ(firstAttendance->parentWidget(), form().m_pAttnedanceScene->parentWidget());
}

TEST_F(AIScenePageTest, TabsSwitchTheInnerPageTheViewAndTheMarks)
{
    makePage();
    ydSceneGroupChannel *live = form().m_pGroupChanelScene;
    struct Step {
        SceneTabButton *tab;
        int inner;
        int displayMode;
    } steps[] = {{form().m_pBtnGroup, 0, 1}, {form().m_pBtnSearch, 1, 1}, {form().m_pBtnSetup, 2, 1},
                 {form().m_pBtnChannel, 0, 0}};
    EXPECT_TRUE(form().m_pBtnChannel->isSelected());
    for (const Step &s : steps) {
        live->setTileOverlaysVisible(true);
        clickTab(s.tab);
        EXPECT_EQ(form().stackedWidget->currentIndex(), s.inner);
        EXPECT_EQ(live->displayMode(), s.displayMode);
        // Only the live page keeps its marks.
        EXPECT_EQ(live->tileOverlaysVisible(), s.inner == 0);
        for (SceneTabButton *b : {form().m_pBtnChannel, form().m_pBtnGroup, form().m_pBtnSearch, form().m_pBtnSetup})
            EXPECT_EQ(b->isSelected(), b == s.tab);
    }
    // The cross-counting button turns the marks on only over the live page.
    QTest::mouseClick(form().m_pBtnCCScene, Qt::LeftButton);
    EXPECT_TRUE(live->tileOverlaysVisible());
    clickTab(form().m_pBtnSearch);
    QTest::mouseClick(form().m_pBtnCCScene, Qt::LeftButton);
    EXPECT_FALSE(live->tileOverlaysVisible());
    // The live page asks for the setup tab.
    emit live->toSetupWidget();
    EXPECT_EQ(form().stackedWidget->currentIndex(), 2);
}

TEST_F(AIScenePageTest, WindowEventsMoveTheLivePageAndSwitchOffItsMarks)
{
    makePage();
    ydSceneGroupChannel *live = form().m_pGroupChanelScene;
    page->show();
    const int moves = live->windowMoves();
    page->move(page->pos() + QPoint(30, 20));
    QCoreApplication::processEvents();
    EXPECT_GT(live->windowMoves(), moves);
    for (const auto &c : {std::make_pair(50, true), std::make_pair(49, false)}) {
        live->setTileOverlaysVisible(true);
        // The window's layout keeps it wider than that; the event is what
        // the window system sends when it shrinks the window anyway.
        QResizeEvent event(QSize(c.first, 400), page->size());
        QCoreApplication::sendEvent(page.get(), &event);
        EXPECT_EQ(live->tileOverlaysVisible(), c.second) << c.first;
    }
    live->setTileOverlaysVisible(true);
    int closed = 0;
    QObject::connect(page.get(), &ydAIScene::closewidget, [&closed] { ++closed; });
    QTest::mouseClick(form().m_pBtnCloseW, Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(live->tileOverlaysVisible());
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(page->windowFlags() & Qt::FramelessWindowHint);
}

// Maximised on the small offscreen screen, the window system's size (the
// screen's) reaches the window after its layout set the minimum, and nothing
// changes the minimum afterwards: the order a slow machine sees. The scene
// buttons and the live page's texts still get the width of their text.
TEST_F(AIScenePageTest, MaximisedOnAScreenSmallerThanTheWindowItsButtonsAndTextsKeepTheirWidth)
{
    makePage();
    page->showMaximized();
    const QSize screen = page->screen()->availableGeometry().size();
    ASSERT_LT(screen.width(), form().stackedWidget_2->minimumSizeHint().width()) << "needs a screen narrower than the scene";
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->windowHandle()->geometry().size() == screen; }, 5000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_GE(page->width(), page->minimumWidth());
    EXPECT_GE(page->height(), page->minimumHeight());
    const ydAIScene::Form &f = form();
    const struct {
        QWidget *widget;
        const char *name;
    } shown[] = {
        {f.m_pBtnCCScene, "cross counting"},
        {f.m_pBtnFaceScene, "human/vehicle"},
        {f.m_pBtnFaceAttendance, "attendance"},
        {f.m_pGroupChanelScene->findChild<QLabel *>(QStringLiteral("m_pLabPage")), "page count"},
        {f.m_pGroupChanelScene->findChild<QLabel *>(QStringLiteral("m_pLabPlease")), "welcome"},
    };
    for (const auto &c : shown) {
        ASSERT_NE(c.widget, nullptr) << c.name;
        EXPECT_GE(c.widget->width(), c.widget->minimumSizeHint().width()) << c.name;
    }
}

// On a screen narrower than the live page the scene scrolls; the counts
// over the tiles are windows of their own, placed over the tiles' pictures,
// and keep their place over the pictures as the scene scrolls beneath them.
TEST_F(AIScenePageTest, TheCountsOverTheLiveTilesFollowAScrollOfTheScene)
{
    makePage();
    page->showMaximized();
    const QSize screen = page->screen()->availableGeometry().size();
    ASSERT_TRUE(yd::test::waitUntil([&] { return page->windowHandle()->geometry().size() == screen; }, 5000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QScrollBar *bar = form().sceneScroll->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 40) << "needs a screen narrower than the live page";
    ydSceneGroupChannel *live = form().m_pGroupChanelScene;
    const QVector<ydScenePreview *> &tiles = live->form().m_ChannelScreen->tiles();
    ASSERT_FALSE(tiles.isEmpty());
    const int moves = live->windowMoves();
    bar->setValue(40);
    QCoreApplication::processEvents();
    EXPECT_GT(live->windowMoves(), moves);
    for (ydScenePreview *tile : tiles) {
        const QPoint picture = tile->mapToGlobal(tile->pictureFrame()->pos());
        EXPECT_EQ(tile->countersOverlay()->geometry().left(), picture.x() + 2);
        EXPECT_EQ(tile->countersOverlay()->geometry().bottom() + 1, picture.y() + tile->pictureFrame()->height());
    }
}

// Whether all of `w` is in sight in its window, or comes into sight by
// scrolling: every ancestor up to the window holds the whole of it, and where
// it lies in the content of a scroll area, that area's scroll bars reach all
// of the content and its viewport has room for the whole of `w`. `why` names
// the ancestor that cuts it.
bool wholeOrScrollsIntoSight(QWidget *w, std::string *why)
{
    QWidget *window = w->window();
    const auto place = [window](QWidget *p) {
        return QRect(p == window ? QPoint(0, 0) : p->mapTo(window, QPoint(0, 0)), p->size());
    };
    QRect r = place(w);
    const QSize size = w->size();
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget());
        if (area && area->viewport() == p) {
            const QSize seen = p->size();
            auto *scroll = qobject_cast<QScrollArea *>(area);
            QWidget *content = scroll ? scroll->widget() : nullptr;
            const bool reached = !content ||
                                 (area->horizontalScrollBar()->maximum() >= content->width() - seen.width() &&
                                  area->verticalScrollBar()->maximum() >= content->height() - seen.height());
            if (!reached || size.width() > seen.width() || size.height() > seen.height()) {
                *why = std::string("the scrolled ") + area->metaObject()->className();
                return false;
            }
            // Scrolled into sight, it takes a place in the viewport.
            r = place(p);
            continue;
        }
        if (!place(p).contains(r)) {
            *why = std::string(p->metaObject()->className()) + " " + p->objectName().toStdString();
            return false;
        }
        if (p == window)
            break;
    }
    return true;
}

// Maximised on a 1366x768 desk screen whose task bar leaves 1366x728, the
// window fits the screen in every scene and tab, and every button and text
// of the window is whole in sight, or comes into sight by scrolling the
// scene. Screenshots of each go to <build>/screenshots.
TEST_F(AIScenePageTest, OnADeskScreenTheWindowFitsAndEveryButtonAndTextIsWholeOrScrollsIntoSight)
{
    add({7, "Door recorder", true, 0, 1, true});
    makePage();
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // The offscreen screen is 800x600: the window is given the desk screen's
    // free area, as the window system gives it to a maximised window there.
    const QRect desk(0, 0, 1366, 728);
    page->setGeometry(desk);
    const ydAIScene::Form &f = form();
    const QString shots = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(shots);
    const struct {
        QPushButton *scene;
        SceneTabButton *tab;
        const char *name;
    } views[] = {
        {f.m_pBtnCCScene, f.m_pBtnChannel, "live"},   {f.m_pBtnCCScene, f.m_pBtnGroup, "groups"},
        {f.m_pBtnCCScene, f.m_pBtnSearch, "search"},  {f.m_pBtnCCScene, f.m_pBtnSetup, "setup"},
        {f.m_pBtnFaceScene, nullptr, "human_vehicle"}, {f.m_pBtnFaceAttendance, nullptr, "attendance"},
    };
    for (const auto &v : views) {
        SCOPED_TRACE(v.name);
        QTest::mouseClick(v.scene, Qt::LeftButton);
        if (v.tab)
            clickTab(v.tab);
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(page->grab().save(shots + "/aiscene_desk_" + v.name + ".png"));
        EXPECT_TRUE(desk.contains(page->frameGeometry()))
            << page->frameGeometry().width() << "x" << page->frameGeometry().height();
        // The scene on show keeps the room it needs, whether the window or a
        // scroll area gives it.
        EXPECT_GE(f.stackedWidget_2->width(), f.stackedWidget_2->minimumSizeHint().width());
        EXPECT_GE(f.stackedWidget_2->height(), f.stackedWidget_2->minimumSizeHint().height());
        QList<QWidget *> parts;
        for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
            parts << b;
        for (QLabel *l : page->findChildren<QLabel *>())
            if (!l->text().isEmpty())
                parts << l;
        int checked = 0;
        for (QWidget *w : parts) {
            if (w->window() != page.get() || !w->isVisibleTo(page.get()))
                continue;
            std::string why;
            EXPECT_TRUE(wholeOrScrollsIntoSight(w, &why))
                << w->metaObject()->className() << " " << w->objectName().toStdString() << " cut by " << why;
            ++checked;
        }
        EXPECT_GT(checked, 5);
    }
    // The top row's buttons stay whole in the window whatever the scene, and
    // their texts get the width they need.
    for (QPushButton *b : {f.m_pBtnCCScene, f.m_pBtnFaceScene, f.m_pBtnFaceAttendance, f.m_pBtnHide, f.m_pBtnCloseW}) {
        EXPECT_TRUE(QRect(QPoint(0, 0), page->size()).contains(QRect(b->mapTo(page.get(), QPoint(0, 0)), b->size())));
        if (!b->text().isEmpty()) {
            EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString();
        }
    }
}

// The window asks for room for every tab of the cross-counting scene: at
// that size none of them scrolls (the main window opens it so where the
// screen has the room).
TEST_F(AIScenePageTest, AtTheSizeItAsksForNoTabOfTheCrossCountingSceneScrolls)
{
    add({7, "Door recorder", true, 0, 1, true});
    makePage();
    const QSize asked = page->sizeHint();
    page->resize(asked);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    const ydAIScene::Form &f = form();
    for (SceneTabButton *tab : {f.m_pBtnSetup, f.m_pBtnSearch, f.m_pBtnGroup, f.m_pBtnChannel}) {
        SCOPED_TRACE(tab->objectName().toStdString());
        clickTab(tab);
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(page->size(), asked);
        EXPECT_EQ(f.sceneScroll->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(f.sceneScroll->verticalScrollBar()->maximum(), 0);
    }
}

TEST_F(AIScenePageTest, CustomerLooksRecolourTheWindowAndTheChosenScene)
{
    struct Case {
        AISceneLook look;
        QColor background;
        const char *listBorder;
        const char *selected;
    } cases[] = {
        {AISceneLook::Standard, QColor(24, 32, 40), "#9cb7c4", "#FF5B9BF0"},
        {AISceneLook::Graphite, QColor(83, 83, 83), "#424242", "#f36c21"},
        {AISceneLook::Grey, QColor(119, 119, 119), "#9cb7c4", "#932900"},
        {AISceneLook::Violet, QColor(24, 32, 40), "#a587ba", "#FF9604fb"},
        {AISceneLook::Teal, QColor(211, 229, 218), "#9cb7c4", "#FF23a3a4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.look));
        aiscenetest::LookScope scope(c.look);
        makePage();
        EXPECT_EQ(page->palette().color(QPalette::Active, QPalette::Window), c.background);
        EXPECT_EQ(page->palette().color(QPalette::Inactive, QPalette::Window), c.background);
        EXPECT_TRUE(form().m_pListGroup->styleSheet().contains(c.listBorder));
        const QString chosen = QString(".QPushButton{color: %1}").arg(c.selected);
        EXPECT_TRUE(form().m_pBtnCCScene->styleSheet().endsWith(chosen));
        // The same colour marks whichever scene is chosen.
        QTest::mouseClick(form().m_pBtnFaceAttendance, Qt::LeftButton);
        EXPECT_TRUE(form().m_pBtnFaceAttendance->styleSheet().endsWith(chosen));
        EXPECT_TRUE(form().m_pBtnCCScene->styleSheet().endsWith(".QPushButton{color: #FF95A5B9}"));
        page.reset();
    }
}

TEST_F(AIScenePageTest, AFailedReplyHidesBusyAndShowsTheDevicesReason)
{
    add({1, "rec", true, 0, 1, true});
    makePage();
    click("rec");
    struct Case {
        int index;
        const char *reply;
        int res;
        QString toast; // empty: none, and the busy indicator stays
    } cases[] = {
        {ydAIScene::ConfigRange, R"({"reason":"busy now"})", 1, "busy now"},
        // No reason to show: what went wrong on the way.
        {ydAIScene::ConfigGet, "{}", 2, languageText(1387)},
        {ydAIScene::ConfigGet, R"({"htt_status":200,"currentIndex":117})", 1, languageText(226)},
        {ydAIScene::ConfigGet, R"({"result":"failed"})", 0, languageText(226)},
        {ydAIScene::ImageList, R"({"reason":"no json"})", 1, "no json"},
        // The poll and today's figures go to the pages whatever came.
        {ydAIScene::RealTimeGet, "{}", 2, QString()},
        {ydAIScene::TodayStatistics, R"({"reason":"x"})", 1, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.reply) + " " + std::to_string(c.index));
        hideToast(toasts);
        const int hidden = busy.hidden;
        page->recHttpResp(c.index, json(c.reply), c.res);
        EXPECT_EQ(busy.hidden > hidden, !c.toast.isEmpty());
        EXPECT_EQ(toastOf(toasts), c.toast);
    }
    EXPECT_TRUE(form().m_pSetupScene->rangeStore().isEmpty());
}

TEST_F(AIScenePageTest, SaveReplyAndChannelTypesReachThePagesAndTheOperator)
{
    add({1, "rec", true, 0, 1, true});
    makePage();
    click("rec");
    page->recHttpResp(ydAIScene::ConfigSet, json(R"({"result":"success"})"), 0);
    EXPECT_EQ(toastOf(toasts), languageText(222));
    page->recHttpResp(ydAIScene::ConfigSet, json(R"({"result":"failed","reason":"x"})"), 0);
    EXPECT_EQ(toastOf(toasts), languageText(1061));
    ydSceneGroupChannel *live = form().m_pGroupChanelScene;
    live->m_channelTypeMap.insert(7, "stale");
    page->recHttpResp(ydAIScene::ChannelTypes, json(R"({"data":{"channel_info":{"CH2":{"type":"Exit"}}}})"), 0);
    EXPECT_EQ(live->m_channelTypeMap, (QMap<int, QString>{{1, "Exit"}}));
    // The setup page's single updates land in the same map.
    emit form().m_pSetupScene->setchannelType("IP_CH4", "Entrance");
    EXPECT_EQ(live->m_channelTypeMap.value(3), "Entrance");
    emit form().m_pSetupScene->setgroupType({{1, "Hall"}});
    EXPECT_EQ(live->m_groupTypeMap, (QMap<int, QString>{{1, "Hall"}}));
}

TEST_F(AIScenePageTest, ImageQueueEndsAsIfAMissingImageHadBeenRead)
{
    add({1, "rec", true, 0, 1, true});
    makePage();
    click("rec");
    ydSceneGroupChannel *live = form().m_pGroupChanelScene;
    // The live page's signage pane asks: no image widget.
    emit live->togetImage();
    page->recHttpResp(ydAIScene::ImageList, json(R"({"result":"success","data":{"image_list":["a","b","c"]}})"), 0);
    page->recHttpResp(ydAIScene::ImageData, json(R"({"result":"success","data":{"image_name":"a","image_data":"QUFB"}})"), 0);
    page->recHttpResp(ydAIScene::ImageData, json(R"({"result":"success","data":{"image_name":"b","image_data":"QkJC"}})"), 0);
    EXPECT_TRUE(live->advertisingConfig().isEmpty());
    page->recHttpResp(ydAIScene::ImageData, json(R"({"result":"failed","reason":"Image not exist!"})"), 0);
    EXPECT_EQ(live->advertisingConfig(), (QMap<QString, QByteArray>{{"a", "QUFB"}, {"b", "QkJC"}}));
    // Another failure stops the queue without a message.
    hideToast(toasts);
    page->recHttpResp(ydAIScene::ImageList, json(R"({"result":"success","data":{"image_list":["x","y"]}})"), 0);
    const int hidden = busy.hidden;
    page->recHttpResp(ydAIScene::ImageData, json(R"({"result":"failed","reason":"disk error"})"), 0);
    EXPECT_EQ(busy.hidden, hidden + 1);
    EXPECT_TRUE(toastOf(toasts).isEmpty());
}

TEST_F(AIScenePageTest, UploadsStopOnceTheRecorderHoldsSixteenImages)
{
    add({1, "rec", true, 0, 1, true});
    makePage();
    click("rec");
    QWidget widget;
    page->getImageSlot(&widget);
    QJsonArray names;
    for (int i = 0; i < 16; ++i)
        names.append(QString("img%1.jpg").arg(i));
    page->recHttpResp(ydAIScene::ImageList,
                      QJsonObject{{"result", "success"}, {"data", QJsonObject{{"image_list", names}}}}, 0);
    for (const QJsonValue &n : names)
        page->recHttpResp(ydAIScene::ImageData,
                          QJsonObject{{"result", "success"},
                                      {"data", QJsonObject{{"image_name", n}, {"image_data", "QUFB"}}}},
                          0);
    ASSERT_EQ(page->imageMap().size(), 16);
    hideToast(toasts);
    yd::test::TempDir dir;
    QFile f(dir.file("new.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("picture");
    f.close();
    page->addImagesSlot({dir.file("new.jpg")}, &widget);
    EXPECT_EQ(toastOf(toasts), languageText(1298));
    // A file that cannot be opened is named as such.
    page->deleteImageSlot({"img0.jpg"}, &widget);
    page->recHttpResp(ydAIScene::ImageDelete,
                      QJsonObject{{"result", "success"}, {"data", QJsonObject{{"img0.jpg", "Delete success!"}}}}, 0);
    ASSERT_EQ(page->imageMap().size(), 15);
    hideToast(toasts);
    page->addImagesSlot({dir.file("missing.jpg")}, &widget);
    EXPECT_EQ(toastOf(toasts), languageText(2507));
}

TEST_F(AIScenePageTest, RequestsThatNeedAReadyDeviceSayItIsNot)
{
    DeviceIteminfo *d = add({1, "rec", true, 0, 1, true});
    makePage();
    click("rec");
    d->m_connStatus = 2;   // went offline after the click
    QWidget widget;
    const struct {
        const char *name;
        std::function<void()> call;
    } calls[] = {
        {"setup data", [&] { page->getCCSetupData(); }},
        {"image list", [&] { page->getImageSlot(&widget); }},
        {"delete", [&] { page->deleteImageSlot({"a"}, &widget); }},
        {"single image", [&] { page->getSingleImage(); }},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        hideToast(toasts);
        c.call();
        EXPECT_EQ(toastOf(toasts), languageText(1199));
    }
    // The poll says nothing and keeps running.
    hideToast(toasts);
    page->getCCScenario();
    EXPECT_TRUE(toastOf(toasts).isEmpty());
    EXPECT_TRUE(page->pollTimer()->isActive());
    // Null widgets and empty lists do nothing at all.
    page->addImagesSlot({"/nonexistent"}, nullptr);
    page->deleteImageSlot({}, &widget);
    page->deleteImageSlot({"a"}, nullptr);
    EXPECT_TRUE(toastOf(toasts).isEmpty());
}

} // namespace
