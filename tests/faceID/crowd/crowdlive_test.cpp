// The crowd-control live page and statistics search on their own, fed the
// replies the scene window routes to them: the group map record, the counter
// panel's colour and name rules, the hourly table, late replies, the channel
// list and its eight-channel limit, averages per bucket, bucket labels, the
// shared value scale and the workbook export.
#include "../aiscene_page_support.h"
#include "date_text.h"

#include "chartitems.h"
#include "device_login_mode.h"
#include "ydclientsvgpushbtn.h"
#include "ydvideoscreenlayoutmenu.h"
#include "statisticsexchange.h"
#include "yd_clock.h"
#include "ydhollowpiechart.h"
#include "ydscenegroupchannel.h"
#include "ydscenesearch.h"
#include "ydscenesingleemap.h"
#include "ydxlsxdocument.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydsceneadvertising.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>

using namespace scenepagetest;

namespace {

// Fixture shared by the tests below. It makes its own message helper the global instance, so a
// test can read a toast the page raised with toastOf(toasts) and clear it with hideToast(toasts).
// A fresh fixture object per test means no toast carries over from one test to the next.
class CrowdLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Texts are loaded before a test builds a page, because pages take their labels at
        // construction and the expectations compare them with languageText().
        aiscenetest::loadTexts();
        Model_MsgHelper::setInstance(&toasts);
    }
    void TearDown() override
    {
        // The export tests install choosers that capture test locals by reference. Those locals
        // are gone once the test body returns, so the chooser must not outlive the test. The
        // message helper is unhooked for the same reason: the instance dies with the fixture.
        statistics::installSaveFileChooser(nullptr);
        Model_MsgHelper::setInstance(nullptr);
    }
    Model_MsgHelper toasts;
};

// clear() takes the picture, view, zoom and cameras back to their defaults, while xRatio and
// yRatio keep the 2 set here. Each field is first given a value that differs from its default, so
// a field clear() forgot would show.
TEST_F(CrowdLive, ClearingTheMapRecordResetsTheViewButKeepsTheRatios)
{
    QObject owner;
    ydSceneSingleEmap map;
    map.picture = "abc";
    map.zoomRate = 2.5;
    map.viewX = 10;
    map.viewY = 20;
    map.viewWidth = 100;
    map.viewHeight = 50;
    map.RefWidth = 640;
    map.RefHeight = 360;
    map.xRatio = 2;
    map.yRatio = 2;
    map.pictureChanged = true;
    // The QPointer turns null when the camera object is destroyed. No event loop runs between
    // clear() and the check, so the test requires clear() to delete the cameras at once, although
    // they have another QObject as parent. A deleteLater() would fail here.
    QPointer<ydEditSceneObject> camera = new ydEditSceneObject(&owner);
    map.cameras << camera;
    map.clear();
    EXPECT_TRUE(camera.isNull());
    EXPECT_TRUE(map.cameras.isEmpty());
    EXPECT_TRUE(map.picture.isEmpty());
    EXPECT_FALSE(map.pictureChanged);
    EXPECT_EQ(QRectF(map.viewX, map.viewY, map.viewWidth, map.viewHeight), QRectF(0, 0, 320, 180));
    EXPECT_EQ(map.zoomRate, 1.0);
    EXPECT_EQ(map.RefWidth, 0);
    EXPECT_EQ(map.xRatio, 2);
    EXPECT_EQ(map.yRatio, 2);
}

// Two rules are tested together. Red needs both someone counted in and no place left, so {0, 3,
// ...} is red while {0, 0, ...} stays green. The icon follows the record's kind once someone has
// entered, and the set-up's type for the channel while nobody has.
TEST_F(CrowdLive, PanelColourIconAndPromptFollowTheCounts)
{
    // The counts are given in the order available, entered, exited, staying, kind, zero-based id.
    // Kinds 0 and 1 show a person and 2 a car. In the first case 3 entered and 1 left, so 2 stay,
    // and 5 places are free.
    struct Case {
        const char *name;
        displayNumbar counts;
        const char *type;    // the set-up's name for the channel
        const char *icon;    // expected; null: the one before stays
        bool red;
    } cases[] = {
        {"people with room", {5, 3, 1, 2, 1, 1}, "", "faceID/human_green", false},
        {"vehicles full", {0, 3, 1, 2, 2, 1}, "", "faceID/car_red", true},
        {"motion full", {0, 3, 1, 2, 0, 1}, "", "faceID/human_red", true},
        {"more inside than the place holds", {-3, 3, 1, 2, 1, 1}, "", "faceID/human_red", true},
        {"unknown kind keeps the state", {0, 3, 1, 2, 5, 1}, "", nullptr, false},
        {"nothing entered, vehicle set-up", {4, 0, 0, 0, 0, 1}, "Vehicle", "faceID/car_green", false},
        // Nobody counted in: the all-zero record of a recorder that has not
        // reported yet must not tell the public the place is full.
        {"nothing entered and no room is still green", {0, 0, 0, 0, 0, 1}, "Person", "faceID/human_green", false},
        {"nothing entered, no room, vehicle set-up", {0, 0, 0, 0, 2, 1}, "Vehicle", "faceID/car_green", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ydSceneGroupChannel live;
        // Key 1 is the id that each record in the table carries, so the type set here belongs to
        // the channel being shown.
        live.m_channelTypeMap.insert(1, c.type);
        // The first record gives the panel a known state to keep. The unknown kind 5 comes with no
        // room and 3 entered, which would be red for a known kind, yet the panel must still show
        // the green person from this line.
        live.setnumber(displayNumbar{7, 0, 0, 0, 1, 1});   // green people first
        live.setnumber(c.counts);
        const auto &f = live.form();
        const bool red = c.icon ? c.red : false;
        EXPECT_EQ(f.label->property("iconName").toString(), c.icon ? c.icon : "faceID/human_green");
        EXPECT_EQ(f.m_pLabPlease->text(), languageText(red ? 1516 : 1515));
        EXPECT_EQ(f.m_pIntAvailable->styleSheet(), red ? "font-size: 25px;color:#ff5c5c;" : "font-size: 25px;color:#2eb872;");
        EXPECT_EQ(f.m_pIntAvailable->text(), QString::number(c.counts.AvailableCnt));
        EXPECT_EQ(f.m_pIntEnter->text(), QString::number(c.counts.EnterCnt));
        // The signage screen follows the panel.
        EXPECT_EQ(f.m_pWidAdvertising->form().m_pIntEnter_2->text(), QString::number(c.counts.EnterCnt));
    }
}

TEST_F(CrowdLive, PanelColourSurvivesLeavingAndEnteringFullScreen)
{
    // The style re-applied on each switch takes the same rule as the counts:
    // red only when someone entered and no place is left.
    const struct {
        const char *name;
        displayNumbar counts;
        bool red;
    } cases[] = {
        {"room left", {3, 2, 0, 2, 1, 1}, false},
        {"full after entries", {0, 4, 0, 4, 1, 1}, true},
        {"nothing reported yet", {0, 0, 0, 0, 0, 1}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ydSceneGroupChannel live;
        // Size and visibility matter: the full-screen switch is driven by a real mouse click on
        // the button, which needs a shown window to land on.
        live.resize(1000, 700);
        live.show();
        const auto &f = live.form();
        // The counts are set before the switch and not again afterwards, so the colour seen in
        // full screen and after the return can come only from the style the page re-applies
        // itself.
        live.setnumber(c.counts);
        const QString colour = c.red ? "#ff5c5c" : "#2eb872";
        QTest::mouseClick(f.m_pBtnadvertising, Qt::LeftButton);
        ASSERT_TRUE(live.fullScreen());
        EXPECT_EQ(f.m_pIntAvailable->styleSheet(), "font-size: 100px;color:" + colour + ";");
        // The key goes to the panel and not to the page, since the detached panel is a window of
        // its own and handles Escape there.
        QTest::keyClick(f.m_pWidDisplay, Qt::Key_Escape);
        ASSERT_FALSE(live.fullScreen());
        EXPECT_EQ(f.m_pIntAvailable->styleSheet(), "font-size: 25px;color:" + colour + ";");
        // The caption beside the number carries the same colour but no font size here, so it is
        // checked as a separate style string.
        EXPECT_EQ(f.m_pLabAvailable->styleSheet(), "color:" + colour + ";");
    }
}

TEST_F(CrowdLive, NameLabelOfGroupsAndEmptyRecords)
{
    ydSceneGroupChannel live;
    // Ids count from zero and labels from one: id 4 is shown as "5".
    live.setnumber(displayNumbar{3, 1, 0, 1, 1, 4});
    EXPECT_EQ(live.form().m_pLabCh->text(), languageText(940) + "5");
    // Group1 full (nothing available, id 0) keeps its name; only the
    // record that stands for "nothing reported" leaves the label empty.
    live.setnumber(displayNumbar{0, 1, 0, 1, 1, 0});
    EXPECT_EQ(live.form().m_pLabCh->text(), languageText(940) + "1");
    live.setnumber(displayNumbar{});
    EXPECT_TRUE(live.form().m_pLabCh->text().isEmpty());
    // Names of more than 20 characters become the first 8, three dots and the last 8. The
    // 20-character name is the longest left whole, and the 22-character one becomes 19 characters,
    // with "ij0123" cut from its middle.
    const struct {
        QString name;
        QString shown;
    } names[] = {{QString(21, 'a'), QString(8, 'a') + "..." + QString(8, 'a')},
                 {QString(20, 'b'), QString(20, 'b')},
                 {"abcdefghij0123456789XY", "abcdefgh...456789XY"}};
    for (const auto &n : names)
        EXPECT_EQ(ydSceneGroupChannel::shortenedName(n.name), n.shown);
}

TEST_F(CrowdLive, HourlyTableShowsDashesForMissingHoursAndSpansTheName)
{
    ydSceneGroupChannel live;
    // Mode 1 is the group page, so the hourly reply is read from "Groups" and the first column is
    // headed with the group text. Mode 0 reads "Channels" instead.
    live.setDisplayMode(1);
    // The reply holds three kinds of gap: an empty object in the middle of the hours (hour 1), an
    // array that ends early (hours 3 to 23) and a group with no hours at all. Group 2 comes before
    // group 0 so that the sorting is tested too.
    live.applyHourlyStatistics(json(R"({"result":"success","data":{"Groups":[
        {"GroupId":2,"Num":[{"EnterCnt":4,"ExitCnt":1,"StayCnt":3},{},{"EnterCnt":9,"ExitCnt":2,"StayCnt":7}]},
        {"GroupId":0,"Num":[]}]}})"));
    auto *model = qobject_cast<QStandardItemModel *>(live.form().m_DatatableView->model());
    ASSERT_TRUE(model);
    // 26 columns are the name, the row's caption and 24 hours. Six rows are two groups with three
    // rows each: entered, exited and staying.
    ASSERT_EQ(model->columnCount(), 26);
    ASSERT_EQ(model->rowCount(), 6);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), languageText(940));
    EXPECT_EQ(model->headerData(25, Qt::Horizontal).toString(), "23:00");
    // Ascending ids: group 0 (empty "Num") first, then group 2.
    EXPECT_EQ(model->item(0, 0)->text(), languageText(940) + "1");
    EXPECT_EQ(model->item(3, 0)->text(), languageText(940) + "3");
    // The name is written in the first of a group's three rows and spans them, so row 3 holds the
    // name of the second group for rows 3 to 5.
    EXPECT_EQ(live.form().m_DatatableView->rowSpan(3, 0), 3);
    const struct {
        int row, hour;
        QString text;
    } cells[] = {{0, 0, "-"}, {2, 23, "-"}, {3, 0, "4"}, {4, 0, "1"}, {5, 0, "3"}, {3, 1, "-"}, {5, 2, "7"}, {4, 3, "-"}};
    // Two columns stand before the hours, hence 2 + hour. For group 2, row 5 at hour 2 is its
    // StayCnt of 7, in column 4.
    for (const auto &c : cells)
        EXPECT_EQ(model->item(c.row, 2 + c.hour)->text(), c.text) << c.row << " " << c.hour;
    EXPECT_EQ(model->item(4, 1)->text(), languageText(938));
    // A failed reply changes nothing.
    live.applyHourlyStatistics(json(R"({"result":"failed","data":{"Groups":[]}})"));
    EXPECT_EQ(live.todayGroups().keys(), QList<qint64>({0, 2}));
}

TEST_F(CrowdLive, GroupSelectorFollowsTheGroupsWithMembers)
{
    ydSceneGroupChannel live;
    // Both groups have a "ChnDetail", which is what puts them in the selector. Group 3 has no
    // counts of its own and still gets its entry, named "4" from the zero-based id.
    const QJsonObject listed = json(R"({"data":{"CCScenarioRTInfo":[{"Groups":[
        {"GroupId":0,"EnterCnt":3,"AvailableCnt":5,"ChnDetail":[{"ChnId":1,"EnterCnt":2,"ExitCnt":1}]},
        {"GroupId":3,"ChnDetail":[{"ChnId":2}]}]}]}})");
    live.applyRealtimeReply(listed, true, true);
    QComboBox *groups = live.form().m_pComGroup;
    ASSERT_EQ(groups->count(), 2);
    EXPECT_EQ(groups->itemText(1), languageText(940) + "4");
    // The second group is chosen because index 0 is where a refilled selector would land. Staying
    // at 1 after the same reply shows that the selector was left alone.
    groups->setCurrentIndex(1);
    // The same names again keep the operator's choice.
    live.applyRealtimeReply(listed, true, true);
    EXPECT_EQ(groups->currentIndex(), 1);
    // The counts offered are those of the chosen group's members: group 3 lists channel 2, so 2 is
    // the one key.
    EXPECT_EQ(live.currentGroupCounts().keys(), QList<int>{2});
    // Groups without members empty the selector, once.
    const QJsonObject bare = json(R"({"data":{"CCScenarioRTInfo":[{"Groups":[{"GroupId":0},{"GroupId":3}]}]}})");
    live.applyRealtimeReply(bare, true, true);
    EXPECT_EQ(groups->count(), 0);
    // The bare reply is applied a second time because the selector is already empty then, and an
    // unchanged empty list has to be handled as well as the change to empty.
    live.applyRealtimeReply(bare, true, true);
    EXPECT_EQ(groups->count(), 0);
}

// Each request gets a ticket from noteRequestSent(), and its reply is applied with that ticket.
// Here the second request is answered first with 9, then the first with 4. The late 4 must reach
// neither the stored counts nor the panel.
TEST_F(CrowdLive, AReplyToAnEarlierRequestNeverOverwritesNewerCounts)
{
    ydSceneGroupChannel live;
    const auto reply = [](int enter) {
        return json(QString(R"({"data":{"CCScenarioRTInfo":[{"Channels":[{"ChnId":0,"EnterCnt":%1,"AvailableCnt":1}]}]}})")
                        .arg(enter)
                        .toLatin1());
    };
    const quint64 first = live.noteRequestSent();
    const quint64 second = live.noteRequestSent();
    // Each reply may show its first record on the panel.
    live.setDisplayMode(0);
    live.applyRealtimeReply(reply(9), true, true, second);
    // Setting the mode again lets the next reply put its first record on the panel. Without it the
    // panel could keep 9 merely because it already had a record, and the check would not show that
    // the old reply was dropped.
    live.setDisplayMode(0);
    live.applyRealtimeReply(reply(4), true, true, first);
    EXPECT_EQ(live.channelCounts().value(0).value("EnterCnt").toInt(), 9);
    EXPECT_EQ(live.form().m_pIntEnter->text(), "9");
    // A newer ticket is still accepted after the refused one, so dropping a late reply does not
    // stop the updates.
    const quint64 third = live.noteRequestSent();
    live.setDisplayMode(0);
    live.applyRealtimeReply(reply(12), true, true, third);
    EXPECT_EQ(live.form().m_pIntEnter->text(), "12");
}

TEST_F(CrowdLive, SetUpRowTitlesNameTheChannel)
{
    ydSceneGroupChannel live;
    // The number at the end of a title counts from one, so "CH1" is index 0. With no device set,
    // the "IP_" prefix adds no offset and "IP_CH12" is 11. A title without a number must leave the
    // type map untouched.
    const struct {
        QString title;
        int channel;   // -1: none
    } cases[] = {{languageText(1051) + "3", 2}, {"CH1", 0}, {"IP_CH12", 11}, {"CH", -1}, {"x", -1}};
    for (const auto &c : cases) {
        // The map is emptied for each title so that its keys show just what this one call stored.
        live.m_channelTypeMap.clear();
        live.setChannelObjectType(c.title, "Vehicle");
        EXPECT_EQ(live.m_channelTypeMap.keys(), c.channel < 0 ? QList<int>() : QList<int>{c.channel}) << c.title.toStdString();
    }
}

// On a hybrid recorder the set-up names a channel by the recorder's key:
// its IP channels count on from the analog ones, so "IP_CH1" after four
// analog channels is channel 4, not channel 0 beside "CH1", and the type
// lands where the tiles and the panel of that channel read it.
TEST_F(CrowdLive, SetUpKeysOfAHybridRecorderNameItsChannelsApart)
{
    DeviceIteminfo hybrid(false);
    hybrid.m_devType = 6;
    hybrid.m_channelNum = 8;
    hybrid.m_analogNum = 4;
    ydSceneGroupChannel live;
    // The device is set before the names are resolved, because the offset of the IP names comes
    // from its analog count. With 4 analog channels "IP_CH4" becomes 4 + 4 - 1 = 7, the last of
    // the 8.
    live.setCurDevice(&hybrid);
    const struct {
        QString channel;
        int index;   // -1: none
    } cases[] = {{"CH1", 0}, {"CH4", 3}, {"IP_CH1", 4}, {"IP_CH4", 7}, {"CHx", -1}, {languageText(1051) + "3", 2}};
    for (const auto &c : cases) {
        live.m_channelTypeMap.clear();
        live.setChannelObjectType(c.channel, "Vehicle");
        EXPECT_EQ(live.m_channelTypeMap.keys(), c.index < 0 ? QList<int>() : QList<int>{c.index}) << c.channel.toStdString();
    }
    // The panel of channel 4 (nobody in yet) shows the type given for
    // "IP_CH1", channel 0 keeps its own.
    live.m_channelTypeMap.clear();
    live.setChannelObjectType("IP_CH1", "Vehicle");
    live.setChannelObjectType("CH1", "Person");
    // Nobody is counted in, so the set-up's "Vehicle" for channel 4 decides the icon although the
    // record's own kind is 1, a person. If "IP_CH1" had been stored under 0, this panel would show
    // a person.
    live.setnumber(displayNumbar{5, 0, 0, 0, 1, 4});
    EXPECT_EQ(live.form().label->property("iconName").toString(), "faceID/car_green");
    EXPECT_TRUE(live.form().m_pLabCh->text().contains(live.defaultChannelText(4)));
    live.setnumber(displayNumbar{5, 0, 0, 0, 1, 0});
    EXPECT_EQ(live.form().label->property("iconName").toString(), "faceID/human_green");
    // Channel 0 full keeps its name beside the red "full".
    live.setnumber(displayNumbar{0, 9, 2, 7, 1, 0});
    EXPECT_EQ(live.form().label->property("iconName").toString(), "faceID/human_red");
    EXPECT_TRUE(live.form().m_pLabCh->text().contains(live.defaultChannelText(0))) << live.form().m_pLabCh->text().toStdString();
    // Channels 0 and 4 both carry number 1 in their own numbering, so their default texts have to
    // differ for an operator to tell them apart.
    EXPECT_NE(live.defaultChannelText(0), live.defaultChannelText(4));
    live.setCurDevice(nullptr);
}

TEST_F(CrowdLive, DetachedCounterPanelReturnsOnEscapeOrRightClickAndSwallowsOtherKeys)
{
    ydSceneGroupChannel live;
    live.resize(1000, 700);
    live.show();
    const auto &f = live.form();
    live.setnumber(displayNumbar{6, 2, 0, 2, 1, 1});
    // The cases run in order on one page and build on each other. The first two leave the panel
    // detached for the next, while the Escape case puts it back and so makes the last case detach
    // it again.
    struct Case {
        const char *name;
        std::function<void()> act;
        bool staysDetached;
    } cases[] = {
        {"another key is swallowed", [&] { QTest::keyClick(f.m_pWidDisplay, Qt::Key_A); }, true},
        {"a left click passes", [&] { QTest::mouseClick(f.m_pWidDisplay, Qt::LeftButton); }, true},
        {"escape returns it", [&] { QTest::keyClick(f.m_pWidDisplay, Qt::Key_Escape); }, false},
        {"a right click returns it", [&] { QTest::mouseClick(f.m_pWidDisplay, Qt::RightButton); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clicking is limited to the attached state: while the panel is detached the button is
        // hidden with it, as checked below.
        if (!live.fullScreen())
            QTest::mouseClick(f.m_pBtnadvertising, Qt::LeftButton);
        ASSERT_TRUE(live.fullScreen());
        // No parent widget means the panel is a top-level window of its own. On return it must be
        // both a child of its stacked widget again and the current page there, otherwise the live
        // page would show an empty area.
        EXPECT_EQ(f.m_pWidDisplay->parentWidget(), nullptr);
        EXPECT_EQ(f.m_pLabCh->styleSheet(), "font-size: 80px;");
        EXPECT_EQ(f.m_pIntAvailable->styleSheet(), "font-size: 100px;color:#2eb872;");
        EXPECT_FALSE(f.m_pBtnadvertising->isVisible());
        // One picture is enough, so it is saved in the first case alone, before its key is sent.
        if (c.staysDetached && QString(c.name).startsWith("another")) {
            EXPECT_TRUE(f.m_pWidDisplay->grab().save(aiscenetest::screenshotPath("crowdlive_panel_fullscreen.png")));
        }
        c.act();
        EXPECT_EQ(live.fullScreen(), c.staysDetached);
        if (!c.staysDetached) {
            EXPECT_EQ(f.m_pWidDisplay->parentWidget(), f.stackedWidget_3);
            EXPECT_EQ(f.stackedWidget_3->currentWidget(), f.m_pWidDisplay);
            EXPECT_EQ(f.m_pLabCh->styleSheet(), "font-size: 25px;");
            EXPECT_EQ(f.m_pIntAvailable->styleSheet(), "font-size: 25px;color:#2eb872;");
        }
    }
}

TEST_F(CrowdLive, SignageFullScreenAsksForPicturesAndDropsThemOnLeaving)
{
    ydSceneGroupChannel live;
    live.show();
    const auto &f = live.form();
    QSignalSpy fetch(&live, &ydSceneGroupChannel::togetImage);
    QSignalSpy drop(&live, &ydSceneGroupChannel::toClearAPI);
    // With this configuration the full-screen button detaches the signage screen instead of the
    // counter panel. The interval is given in seconds and held in milliseconds, so 3 becomes 3000.
    live.ImageConfigChangeSlot(true, false, 3);
    EXPECT_EQ(f.m_pWidAdvertising->interval(), 3000);
    // No place is free and 4 have entered, so the state is red, and kind 2 makes it the vehicle
    // form. The record is set before the switch, which shows that the signage keeps up while it is
    // still hidden.
    live.setnumber(displayNumbar{0, 4, 1, 3, 2, 1});
    QTest::mouseClick(f.m_pBtnadvertising, Qt::LeftButton);
    ASSERT_TRUE(live.fullScreen());
    // Pictures are requested once, on entering full screen. They arrive later through
    // setAdvertisingConfig(), which stores them under their file names.
    EXPECT_EQ(fetch.size(), 1);
    EXPECT_EQ(f.m_pWidAdvertising->parentWidget(), nullptr);
    // The signage shows the panel's counts and state.
    EXPECT_EQ(f.m_pWidAdvertising->form().m_pIntEnter_2->text(), "4");
    EXPECT_EQ(f.m_pWidAdvertising->state(), ydSceneAdvertising::State::RedVehicle);
    live.setAdvertisingConfig({{"a.jpg", QByteArray("QUFB")}});
    EXPECT_EQ(f.m_pWidAdvertising->imageMap().keys(), QStringList{"a.jpg"});
    EXPECT_TRUE(f.m_pWidAdvertising->grab().save(aiscenetest::screenshotPath("crowdlive_signage_fullscreen.png")));
    // The signage reports the wish to leave by this signal, and the page does the rest: it emits
    // toClearAPI once, stops the slide timer and shows the counter panel again. A timer left
    // running would go on changing slides nobody sees.
    emit f.m_pWidAdvertising->exitFullScreen();
    EXPECT_FALSE(live.fullScreen());
    EXPECT_EQ(drop.size(), 1);
    EXPECT_FALSE(f.m_pWidAdvertising->slideTimer()->isActive());
    EXPECT_EQ(f.stackedWidget_3->currentWidget(), f.m_pWidDisplay);
}

TEST_F(CrowdLive, ModesMapViewLayoutLimitAndShowInfo)
{
    ydSceneGroupChannel live;
    live.show();
    const auto &f = live.form();
    // The tooltip of the clear button names what it clears, so it has to change with the mode.
    live.setDisplayMode(1);
    EXPECT_EQ(f.m_pBtnClearOne->toolTip(), languageText(2734));
    // The map button without a device only switches the view.
    QTest::mouseClick(f.m_pBtnMap, Qt::LeftButton);
    // Page 0 of the stack is the live view and page 1 the map. The two buttons exclude each other,
    // and the clear-all button is visible with the live view alone.
    EXPECT_EQ(f.stackedWidget->currentIndex(), 1);
    EXPECT_TRUE(f.m_pBtnMap->isChecked());
    EXPECT_FALSE(f.m_pBtnLive->isChecked());
    EXPECT_FALSE(f.m_pBtnClearAll->isVisible());
    QTest::mouseClick(f.m_pBtnLive, Qt::LeftButton);
    EXPECT_EQ(f.stackedWidget->currentIndex(), 0);
    EXPECT_TRUE(f.m_pBtnClearAll->isVisible());
    // A mode outside the known ones is ignored and leaves the current mode 1 in force.
    live.setDisplayMode(7);
    EXPECT_EQ(live.displayMode(), 1);
    live.setDisplayMode(0);
    EXPECT_EQ(f.m_pBtnClearOne->toolTip(), languageText(2732));

    // Device-login mode keeps the layouts of at most 9 windows.
    const int mode = DeviceLoginMode;
    DeviceLoginMode = 1;
    live.showLayoutMenu();
    // The count is taken while the limit applies and compared after the mode is switched off.
    // Showing the menu again is what works the limit out anew.
    const int limited = live.layoutMenu()->visibleLayoutButtons();
    live.layoutMenu()->hide();
    DeviceLoginMode = 0;
    live.showLayoutMenu();
    EXPECT_GT(live.layoutMenu()->visibleLayoutButtons(), limited);
    EXPECT_EQ(live.layoutMenu()->height(), 80);
    live.layoutMenu()->hide();
    DeviceLoginMode = mode;

    // Show-info needs hourly rows of the channel page.
    live.onShowInfoClicked();
    EXPECT_TRUE(live.showInfo());
    live.applyHourlyStatistics(json(R"({"data":{"Channels":[{"ChnId":0,"Num":[]}]}})"));
    live.onShowInfoClicked();
    EXPECT_FALSE(live.showInfo());
}

TEST_F(CrowdLive, GroupMapCamerasTakeTheirChannelsCounts)
{
    ydSceneGroupChannel live;
    ydSceneSingleEmap *map = live.emap();
    // Channel 1 appears in the reply and channel 5 does not. Channel 2 is the reverse case: it has
    // counts but no camera on the map, and must do no harm.
    const int channels[] = {1, 5};
    for (int ch : channels) {
        auto *camera = new ydEditSceneObject(&live);
        camera->chnId = ch;
        // 99 and 98 occur nowhere in the reply, so a camera that still holds them was certainly
        // not written to, neither with counts nor with zeros.
        camera->enterNum = 99;
        camera->exitNum = 98;
        map->cameras << camera;
    }
    // The map redraws on this signal, so new numbers without it would stay invisible. How often it
    // is emitted is left open.
    QSignalSpy updated(map, &ydSceneSingleEmap::updateChannelinfo);
    live.applyRealtimeReply(json(R"({"data":{"CCScenarioRTInfo":[{"Groups":[
        {"GroupId":0,"ChnDetail":[{"ChnId":1,"EnterCnt":7,"ExitCnt":3},{"ChnId":2,"EnterCnt":4,"ExitCnt":4}]}]}]}})"),
                            true, true);
    EXPECT_GE(updated.size(), 1);
    EXPECT_EQ(map->cameras.at(0)->enterNum, 7);
    EXPECT_EQ(map->cameras.at(0)->exitNum, 3);
    // A camera whose channel has no counts keeps what it had.
    EXPECT_EQ(map->cameras.at(1)->enterNum, 99);
    EXPECT_EQ(map->cameras.at(1)->exitNum, 98);
}

TEST_F(CrowdLive, AnotherRecorderStartsFromZeros)
{
    ydSceneGroupChannel live;
    DeviceIteminfo first(false), second(false);
    live.setCurDevice(&first);
    live.applyRealtimeReply(json(R"({"data":{"CCScenarioRTInfo":[{"Channels":[{"ChnId":2,"EnterCnt":5,"AvailableCnt":3}],
        "Groups":[{"GroupId":0,"ChnDetail":[{"ChnId":2}]}]}]}})"), true, true);
    live.applyHourlyStatistics(json(R"({"data":{"Channels":[{"ChnId":2,"Num":[]}]}})"));
    // These two ASSERTs show that the first recorder's figures did arrive. Without them the zeros
    // checked below could be those of a page that was never filled.
    ASSERT_EQ(live.form().m_pIntEnter->text(), "5");
    ASSERT_EQ(live.form().m_pComGroup->count(), 1);
    live.setCurDevice(&second);
    const auto &f = live.form();
    // All four counters go to "0", while the name label becomes empty because no channel has
    // reported for the new recorder. The selector and the hourly table are emptied too, so nothing
    // of the first recorder can be taken for the second's.
    for (QLabel *l : {f.m_pIntAvailable, f.m_pIntEnter, f.m_pIntExit, f.m_pIntStay})
        EXPECT_EQ(l->text(), "0");
    EXPECT_TRUE(f.m_pLabCh->text().isEmpty());
    EXPECT_EQ(f.m_pComGroup->count(), 0);
    EXPECT_TRUE(live.todayChannels().isEmpty());
    EXPECT_EQ(f.m_DatatableView->model()->rowCount(), 0);
    // The device records are declared after the page and so are destroyed before it. Clearing the
    // current device first keeps the page from going through its destructor with a pointer to a
    // dead local.
    live.setCurDevice(nullptr);
}

// qInstallMessageHandler() takes a plain function pointer, which cannot capture, so the messages
// are collected in a global. The test has to clear it before use.
QStringList g_logged;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text) { g_logged << text; }

TEST_F(CrowdLive, TheRepliesLoggedNeverHoldTheDownloadToken)
{
    ydSceneGroupChannel live;
    g_logged.clear();
    QtMessageHandler before = qInstallMessageHandler(keepMessage);
    live.applyRealtimeReply(json(R"({"x-download-token":"s3cr3t-t0ken","data":{"CCScenarioRTInfo":[
        {"Channels":[{"ChnId":0,"EnterCnt":2}]}]}})"), true, true);
    // The previous handler goes back before the first ASSERT, since a failing ASSERT returns from
    // the test and would leave this handler in place for the whole process.
    qInstallMessageHandler(before);
    ASSERT_FALSE(g_logged.isEmpty());
    // The record's key must still be found in the log. That shows the reply was logged at all, so
    // the missing token below is a real result and not just silence.
    EXPECT_TRUE(g_logged.filter("CCScenarioRTInfo").size() >= 1);
    EXPECT_TRUE(g_logged.filter("s3cr3t-t0ken").isEmpty());
}

// ---- the statistics search ----

QListWidgetItem *entry(QListWidget *list, int type)
{
    // List items carry their channel or group id in type(), and the entry for all has kAllEntry
    // there. An id that is not listed gives nullptr, which most callers here dereference directly,
    // so they must ask for ids they know to be listed.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->type() == type)
            return list->item(i);
    return nullptr;
}

void click(ydSceneSearch &search, QListWidget *list, QListWidgetItem *item)
{
    // The list toggles the box before its itemClicked reaches the page.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    // Each list has its own handler in the page, so the list decides which one is called. The
    // handlers are called directly, as no mouse event is sent.
    if (list == search.form().m_pListWidgetChannel)
        search.selectChannelList(item);
    else
        search.selectGroupList(item);
}

// Builds the smallest realtime reply that lists channels: ids without counts. That is all the
// search page needs to fill its channel list.
QJsonObject realtimeWith(const QList<int> &ids)
{
    QJsonArray channels;
    for (int id : ids)
        channels.append(QJsonObject{{"ChnId", id}});
    return QJsonObject{{"data", QJsonObject{{"CCScenarioRTInfo", QJsonArray{QJsonObject{{"Channels", channels}}}}}}};
}

TEST_F(CrowdLive, ChannelListFollowsTheRealtimeIdsAndLimitsTheChecksToEight)
{
    ydSceneSearch search;
    QListWidget *list = search.form().m_pListWidgetChannel;
    EXPECT_EQ(list->count(), 0);
    search.onRealtimeInfo(realtimeWith({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Ten channels and the entry for all make 11.
    ASSERT_EQ(list->count(), 11);
    click(search, list, entry(list, 3));
    // The same ids keep the list and its marks; other ids rebuild it.
    search.onRealtimeInfo(realtimeWith({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(entry(list, 3)->checkState(), Qt::Checked);
    EXPECT_EQ(entry(list, ydSceneSearch::kAllEntry)->checkState(), Qt::PartiallyChecked);

    // The entry for all is partly checked at this point, so the click makes it checked. The page
    // then marks channels until eight are chosen and disables the rest, which is why channel 9 can
    // no longer be ticked.
    click(search, list, entry(list, ydSceneSearch::kAllEntry));
    int checked = 0;
    for (int id = 0; id < 10; ++id)
        checked += entry(list, id)->checkState() == Qt::Checked;
    EXPECT_EQ(checked, 8);
    EXPECT_FALSE(entry(list, 9)->flags() & Qt::ItemIsEnabled);
    // Unchecking one enables the rest again.
    click(search, list, entry(list, 0));
    EXPECT_TRUE(entry(list, 9)->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(entry(list, ydSceneSearch::kAllEntry)->checkState(), Qt::PartiallyChecked);

    // Five other ids rebuild the list without marks, so one click on each checks it. Five stay
    // under the limit, and with every channel marked the entry for all becomes fully checked
    // rather than partly.
    search.onRealtimeInfo(realtimeWith({0, 1, 2, 3, 4}));
    for (int id = 0; id < 5; ++id)
        click(search, list, entry(list, id));
    EXPECT_EQ(entry(list, ydSceneSearch::kAllEntry)->checkState(), Qt::Checked);
    // A failed reply keeps the list.
    search.onRealtimeInfo(json(R"({"result":"failed","data":{"CCScenarioRTInfo":[]}})"));
    EXPECT_EQ(search.channelIds().size(), 5);
    // Another recorder's search never sends these channels.
    DeviceIteminfo other(false);
    search.setCurDevice(&other);
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(search.channelIds().isEmpty());
    search.setCurDevice(nullptr);
}

// A search page at a fixed "now" with channel 0 chosen; shown() runs a
// search of a period and date and shows a reply of one bucket for it.
struct ChannelZeroSearch {
    explicit ChannelZeroSearch(const QDateTime &now) : clock(now)
    {
        // The order counts: setting a device empties the channel list, so the ids must come after
        // it, and the channel can be clicked only once it is listed.
        search.setCurDevice(&device);
        search.onRealtimeInfo(realtimeWith({0}));
        click(search, search.form().m_pListWidgetChannel, entry(search.form().m_pListWidgetChannel, 0));
    }
    ~ChannelZeroSearch() { search.setCurDevice(nullptr); }
    void send(int period, const QDate &date)
    {
        search.form().m_pComDate->setCurrentIndex(period);
        search.form().m_pDateTimeEdit->setDate(date);
        search.onSearchClicked();
    }
    // One channel with one bucket: 5 in, 1 out, 2 staying. With a single bucket the sum and the
    // bucket's value are equal, which keeps expected averages simple.
    static QJsonObject reply()
    {
        return QJsonObject{{"data", QJsonObject{{"Channels", QJsonArray{QJsonObject{
            {"ChnId", 0}, {"Num", QJsonArray{QJsonObject{{"EnterCnt", 5}, {"ExitCnt", 1}, {"StayCnt", 2}}}}}}}}}};
    }
    void shown(int period, const QDate &date)
    {
        send(period, date);
        search.onStatisticsReply(reply());
    }
    // The member order is deliberate. The clock and its scope are built before the search page, so
    // the page sees the fixed time from its constructor on, and being destroyed in reverse order
    // they outlast it. The device likewise outlives the page.
    yd::ManualClock clock;
    yd::ScopedClock scoped{clock};
    DeviceIteminfo device{false};
    ydSceneSearch search;
};

// A period still running is divided by the buckets begun so far, a finished one by its full
// length. bucketCount() gives the full length, for example 7 for the current week, and
// averagePerBucket() cuts it down to 3.
TEST_F(CrowdLive, AveragesDivideByTheBucketsBegun)
{
    ChannelZeroSearch p(QDateTime(QDate(2024, 6, 12), QTime(0, 30)));   // a Wednesday
    // The averages read the date and period of the search shown.
    struct Case {
        int period;
        QDate date;
        double divisor;
    } cases[] = {
        {1, QDate(2024, 6, 12), 3}, {1, QDate(2024, 6, 2), 7},   {0, QDate(2024, 6, 12), 1},
        {0, QDate(2024, 6, 11), 24}, {3, QDate(2024, 6, 1), 6},  {3, QDate(2024, 2, 1), 6},
        {3, QDate(2023, 6, 1), 12},  {2, QDate(2024, 6, 12), 12}, {2, QDate(2024, 6, 30), 12},
        {2, QDate(2024, 2, 5), 29},  {2, QDate(2023, 6, 12), 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.date.toString() + " " + QString::number(c.period)).toStdString());
        p.shown(c.period, c.date);
        EXPECT_EQ(p.search.searchDate(), formatDate(c.date, "yyyy-MM-dd"));
        // For the running week 60 / 3 = 20. A sum of zero gives 0 whatever the divisor.
        EXPECT_DOUBLE_EQ(p.search.averagePerBucket(60, p.search.bucketCount()), 60 / c.divisor);
        EXPECT_EQ(p.search.averagePerBucket(0, p.search.bucketCount()), 0);
    }
}

TEST_F(CrowdLive, APeriodCountsFromTheReplyShown)
{
    ChannelZeroSearch p(QDateTime(QDate(2024, 6, 12), QTime(9, 30)));
    ydSceneSearch &search = p.search;
    // A day of the week before, shown.
    p.shown(0, QDate(2024, 6, 5));
    // A week search the recorder refuses, and one that never comes back:
    // the day's figures keep their date and are averaged over 24 hours.
    p.send(1, QDate(2024, 6, 12));
    // A refusal must not adopt the period of the search it answers. The search sent after it stays
    // open until its reply comes at the end, so date, bucket count and labels go on describing the
    // day shown.
    search.onStatisticsReply(QJsonObject{{"result", "failed"}});
    search.onSearchClicked();
    EXPECT_EQ(search.searchDate(), "2024-06-05");
    EXPECT_EQ(search.bucketCount(), 24);
    search.form().m_pWidEnter->onAverageClicked();
    // The 5 entered are spread over the 24 hours of 5 June. Taking the period from the controls,
    // which already say week, would give a different divisor.
    EXPECT_DOUBLE_EQ(search.form().m_pWidEnter->values().value(0), 5.0 / 24);
    EXPECT_EQ(search.bucketLabels(24).first(), "2024-06-05 0:00");
    // Its reply, when it comes, is the week's.
    search.onStatisticsReply(ChannelZeroSearch::reply());
    EXPECT_EQ(search.searchDate(), "2024-06-12");
    EXPECT_EQ(search.bucketCount(), 7);
}

TEST_F(CrowdLive, SearchRefusalsSendNothing)
{
    ydSceneSearch search;
    // The refusals are tried in the order in which the page meets them: no device, then no channel
    // ticked, then no group ticked on the other tab. Each has its own text.
    search.onSearchClicked();
    EXPECT_EQ(toastOf(toasts), languageText(474));
    DeviceIteminfo device(false);
    search.setCurDevice(&device);
    EXPECT_EQ(search.form().m_pListWidgetGroup->count(), 5);
    // The toast is cleared before each search, so the text read afterwards belongs to that search
    // and not to the one before.
    hideToast(toasts);
    search.onSearchClicked();
    EXPECT_EQ(toastOf(toasts), languageText(605));
    search.form().tabWidget->setCurrentIndex(1);
    hideToast(toasts);
    search.onSearchClicked();
    EXPECT_EQ(toastOf(toasts), languageText(193));
    // No reply was shown, so there is still no date to describe.
    EXPECT_TRUE(search.searchDate().isEmpty());
    search.setCurDevice(nullptr);
}

QJsonArray buckets(const QList<QList<int>> &rows)
{
    QJsonArray out;
    // Each row must hold three numbers, in the order entered, exited, staying, as at() does not
    // accept an index past the end.
    for (const auto &r : rows)
        out.append(QJsonObject{{"EnterCnt", r.at(0)}, {"ExitCnt", r.at(1)}, {"StayCnt", r.at(2)}});
    return out;
}

TEST_F(CrowdLive, AReplyIsReadForTheTabItWasSentFrom)
{
    yd::ManualClock clock(QDateTime(QDate(2024, 6, 12), QTime(10, 0)));
    yd::ScopedClock scoped(clock);
    ydSceneSearch search;
    DeviceIteminfo device(false);
    search.setCurDevice(&device);
    // Tab 1 is the groups' list. The search remembers this tab when it is sent, and the reply is
    // read by that memory rather than by the tab open on arrival.
    search.form().tabWidget->setCurrentIndex(1);
    click(search, search.form().m_pListWidgetGroup, entry(search.form().m_pListWidgetGroup, 2));
    search.form().m_pComDate->setCurrentIndex(1);
    search.form().m_pDateTimeEdit->setDate(QDate(2024, 5, 1));
    search.onSearchClicked();
    // The operator looks at the channels while the answer is on its way.
    search.form().tabWidget->setCurrentIndex(0);
    // Both kinds are in the reply so that reading the wrong one would show: the channel's values
    // are all 1, the group's sums are 10, 3 and 14.
    const QJsonObject reply{{"data", QJsonObject{
        {"Channels", QJsonArray{QJsonObject{{"ChnId", 0}, {"Num", buckets({{1, 1, 1}})}}}},
        {"Groups", QJsonArray{QJsonObject{{"GroupId", 2}, {"Num", buckets({{4, 1, 7}, {6, 2, 7}})}}}}}}};
    search.onStatisticsReply(reply);
    EXPECT_EQ(search.groupSeries().keys(), QList<qint32>{2});
    EXPECT_TRUE(search.channelSeries().isEmpty());
    EXPECT_EQ(search.form().m_pComSelect->itemText(0), languageText(940) + "3");
    EXPECT_EQ(search.form().m_pWidEnter->values().value(2), 10);
    EXPECT_EQ(search.form().m_pWidExit->values().value(2), 3);
    // Inside: the Stay sum over the reply's buckets.
    EXPECT_DOUBLE_EQ(search.form().m_pWidInside->values().value(2), 14.0 / 2);
    EXPECT_EQ(search.enterSeries(), (QList<qint32>{4, 6}));
    // The Enter donut's average view: the sums over the searched week's 7
    // days; the Inside donut has no total view and keeps its averages.
    search.form().m_pWidEnter->onAverageClicked();
    // 10 entered over the 7 days of a week long past, although the reply held two buckets.
    // storedValues() still gives the sum of 10, so the total view can be brought back.
    EXPECT_DOUBLE_EQ(search.form().m_pWidEnter->values().value(2), 10.0 / 7);
    EXPECT_DOUBLE_EQ(search.form().m_pWidEnter->storedValues().value(2), 10);
    // isHidden() is used because the page is never shown in this test, and isVisible() would be
    // false for each widget on it.
    EXPECT_TRUE(search.form().m_pWidInside->form().m_pBtnTotal->isHidden());
    search.form().m_pWidInside->onAverageClicked();
    EXPECT_DOUBLE_EQ(search.form().m_pWidInside->values().value(2), 14.0 / 2);
    search.setCurDevice(nullptr);
}

TEST_F(CrowdLive, AnEmptyStatisticsAnswerKeepsWhatIsShown)
{
    ydSceneSearch search;
    const QJsonObject reply{{"data", QJsonObject{{"Channels", QJsonArray{
        QJsonObject{{"ChnId", 1}, {"Num", buckets({{5, 2, 3}, {4, 1, 3}})}}}}}}};
    search.onStatisticsReply(reply);
    ASSERT_EQ(search.form().m_pComSelect->count(), 1);
    // {} from the recorder, as the web client hands it on.
    for (const QJsonObject &empty : {QJsonObject{}, QJsonObject{{"currentIndex", 91}, {"htt_status", 200}},
                                     QJsonObject{{"currentIndex", 91}, {"htt_status", 200}, {"x-download-token", "t"}}}) {
        search.onStatisticsReply(empty);
        EXPECT_EQ(search.form().m_pComSelect->count(), 1);
        EXPECT_EQ(search.channelSeries().keys(), QList<qint32>{1});
        EXPECT_EQ(search.enterSeries(), (QList<qint32>{5, 4}));
    }
    // A reply of the recorder's own without figures empties them.
    search.onStatisticsReply(QJsonObject{{"currentIndex", 91}, {"result", "success"}});
    EXPECT_EQ(search.form().m_pComSelect->count(), 0);
    EXPECT_TRUE(search.enterSeries().isEmpty());
}

TEST_F(CrowdLive, ARefusedSearchSaysWhyAndKeepsTheFiguresShown)
{
    // A reason in the reply is shown word for word, and without one a general text is used. The
    // last case also carries an empty channel list, which would wipe the figures if the data were
    // read before the result.
    const struct Case {
        const char *name;
        QJsonObject reply;
        QString toast;
    } cases[] = {
        {"with the recorder's reason", QJsonObject{{"result", "failed"}, {"reason", "Statistics busy"}}, "Statistics busy"},
        {"without a reason", QJsonObject{{"currentIndex", 91}, {"result", "failed"}}, languageText(1391)},
        {"with empty figures", QJsonObject{{"result", "failed"}, {"data", QJsonObject{{"Channels", QJsonArray{}}}}},
         languageText(1391)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hideToast(toasts);
        ydSceneSearch search;
        search.onStatisticsReply(QJsonObject{{"data", QJsonObject{{"Channels", QJsonArray{
            QJsonObject{{"ChnId", 1}, {"Num", buckets({{5, 2, 3}, {4, 1, 3}})}}}}}}});
        ASSERT_EQ(search.form().m_pComSelect->count(), 1);
        // The good reply must not raise a toast itself, otherwise the next check could read the
        // wrong one.
        ASSERT_TRUE(toastOf(toasts).isEmpty());
        search.onStatisticsReply(c.reply);
        EXPECT_EQ(toastOf(toasts), c.toast);
        EXPECT_EQ(search.form().m_pComSelect->count(), 1);
        EXPECT_EQ(search.channelSeries().keys(), QList<qint32>{1});
        EXPECT_EQ(search.enterSeries(), (QList<qint32>{5, 4}));
        // The donut still shows the sum of the first reply, 5 + 4 = 9.
        EXPECT_EQ(search.form().m_pWidEnter->values().value(1), 9);
    }
}

TEST_F(CrowdLive, AnalogAndIpChannelsOfOneNumberKeepTheirOwnSlices)
{
    ydSceneSearch search;
    DeviceIteminfo device(false);
    // Two channels, one of them analog: index 0 is the first analog channel and index 1 the first
    // IP channel, so both have number 1 in their own kind. The slices are keyed by index, which
    // keeps 5 and 7 apart. Keys made from the number would merge them.
    device.m_channelNum = 2;
    device.m_analogNum = 1;
    search.setCurDevice(&device);
    const QJsonObject reply{{"data", QJsonObject{{"Channels", QJsonArray{
        QJsonObject{{"ChnId", 0}, {"Num", buckets({{5, 0, 0}})}},
        QJsonObject{{"ChnId", 1}, {"Num", buckets({{7, 0, 0}})}}}}}}};
    search.onStatisticsReply(reply);
    EXPECT_EQ(search.form().m_pWidEnter->values().size(), 2);
    EXPECT_EQ(search.form().m_pWidEnter->values().value(0), 5);
    EXPECT_EQ(search.form().m_pWidEnter->values().value(1), 7);
    search.setCurDevice(nullptr);
}

// The donuts' legends name each channel as the channel list does: on a
// hybrid recorder the IP channels are not the channels of their indices.
TEST_F(CrowdLive, DonutLegendsNameTheChannelsAsTheListDoes)
{
    ydSceneSearch search;
    DeviceIteminfo device(false);
    device.m_channelNum = 3;
    device.m_analogNum = 1;
    search.setCurDevice(&device);
    search.onRealtimeInfo(realtimeWith({0, 1, 2}));
    QStringList listed;
    // Channel ids are zero or more, so the test on type() leaves out the entry for all. The three
    // names collected are what the legends have to repeat.
    for (int i = 0; i < search.form().m_pListWidgetChannel->count(); ++i)
        if (search.form().m_pListWidgetChannel->item(i)->type() >= 0)
            listed << search.form().m_pListWidgetChannel->item(i)->text();
    ASSERT_EQ(listed.size(), 3);
    const QJsonObject reply{{"data", QJsonObject{{"Channels", QJsonArray{
        QJsonObject{{"ChnId", 0}, {"Num", buckets({{5, 1, 2}})}},
        QJsonObject{{"ChnId", 1}, {"Num", buckets({{7, 2, 4}})}},
        QJsonObject{{"ChnId", 2}, {"Num", buckets({{9, 3, 6}})}}}}}}};
    search.onStatisticsReply(reply);
    const struct {
        const char *what;
        ydHollowPieChart *donut;
        QList<int> shown;
    } donuts[] = {{"enter", search.form().m_pWidEnter, {5, 7, 9}},
                  {"exit", search.form().m_pWidExit, {1, 2, 3}},
                  {"inside", search.form().m_pWidInside, {2, 4, 6}}};
    for (const auto &d : donuts) {
        SCOPED_TRACE(d.what);
        // layoutFor() works from a rectangle, so the legend can be read without painting, given
        // enough room for all three lines.
        d.donut->resize(600, 300);
        const auto legend = d.donut->layoutFor(d.donut->rect()).legend;
        ASSERT_EQ(legend.size(), 3);
        // A legend line is the name followed by the value in brackets. The Inside donut shows
        // averages, but with one bucket in each channel these equal the StayCnt values 2, 4 and 6.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(legend.at(i).text, QString("%1(%2)").arg(listed.at(i)).arg(d.shown.at(i)));
    }
    search.setCurDevice(nullptr);
}

TEST_F(CrowdLive, BucketLabelsFollowTheSearchedDate)
{
    ChannelZeroSearch p(QDateTime(QDate(2024, 6, 12), QTime(10, 0)));
    ydSceneSearch &search = p.search;
    p.shown(0, QDate(2024, 2, 14));   // a Wednesday
    // The number of buckets alone chooses the kind of label, as the search shown is a day in every
    // case: 24 gives hours, 7 the week from Monday to Sunday, 12 months, other counts days of the
    // month. With 31 the labels run to "02-31", since the count sets the end and not the calendar.
    const struct {
        int n;
        QString first, last;
    } cases[] = {
        {24, "2024-02-14 0:00", "2024-02-14 23:00"},
        {7, "2024-02-12", "2024-02-18"},
        {12, "2024-01", "2024-12"},
        {31, "2024-02-01", "2024-02-31"},
        {29, "2024-02-01", "2024-02-29"},
    };
    for (const auto &c : cases) {
        const QStringList labels = search.bucketLabels(c.n);
        ASSERT_EQ(labels.size(), c.n);
        EXPECT_EQ(labels.first(), c.first);
        EXPECT_EQ(labels.last(), c.last);
    }
    EXPECT_TRUE(search.bucketLabels(0).isEmpty());
}

TEST_F(CrowdLive, ThreeSeriesShareOneValueScale)
{
    ydSceneSearch search;
    // The largest value of the three series sets the scale for all of them. Here 37 gives a top of
    // 45 in steps of 5, and 101 a top of 140 in steps of 20. With nothing but zeros the axis still
    // runs from 0 to 1, so it never has an empty range.
    struct Case {
        QList<qint32> enter, exit, inside;
        double top, step;
    } cases[] = {
        {{7, 3, 5}, {37, 0, 1}, {2, 2, 2}, 45, 5},
        {{0, 0}, {0, 0}, {0, 0}, 1, 1},
        {{101, 0}, {0, 0}, {4, 0}, 140, 20},
        // Large counts keep the value axis's own scale and their labels
        // (0, 0: whatever that scale gives for the largest count).
        {{1999999999, 5}, {1, 1}, {0, 0}, 0, 0},
    };
    // The case is copied, since the last one has its top and step filled in from chartValueScale()
    // inside the loop.
    for (Case c : cases) {
        if (c.top == 0) {
            const ChartValueScale scale = chartValueScale(1999999999);
            c.top = double(scale.top);
            c.step = double(scale.top / scale.steps);
        }
        search.drawSeries(c.enter, c.exit, c.inside);
        // Bars and lines are two views of the same data, so both plots must have the same value
        // axis, and an x axis that ends at the number of buckets.
        for (QwtPlot *plot : {search.form().qwtPlotBar, search.form().qwtPlotLine}) {
            const QwtScaleDiv &y = plot->axisScaleDiv(QwtPlot::yLeft);
            EXPECT_EQ(y.upperBound(), c.top);
            const QList<double> ticks = y.ticks(QwtScaleDiv::MajorTick);
            ASSERT_GE(ticks.size(), 2);
            EXPECT_EQ(ticks.at(1) - ticks.at(0), c.step);
            EXPECT_EQ(plot->axisScaleDiv(QwtPlot::xBottom).upperBound(), c.enter.size());
        }
        // Position 0 holds the single zero bar outside the shown range.
        ASSERT_EQ(search.barChart()->values.size(), c.enter.size() + 1);
        EXPECT_EQ(search.barChart()->values.first(), QVector<double>{0});
        EXPECT_EQ(search.barChart()->values.at(1),
                  (QVector<double>{double(c.enter.at(0)), double(c.exit.at(0)), double(c.inside.at(0))}));
        // The table lists Enter, Exit, Inside.
        QStandardItemModel *t = search.tableModel();
        ASSERT_EQ(t->rowCount(), c.enter.size());
        EXPECT_EQ(t->item(0, 1)->text(), QString::number(c.enter.at(0)));
        EXPECT_EQ(t->item(0, 2)->text(), QString::number(c.exit.at(0)));
        EXPECT_EQ(t->item(0, 3)->text(), QString::number(c.inside.at(0)));
        EXPECT_EQ(search.curve(1)->dataSize(), size_t(c.exit.size()));
        const auto *labels = static_cast<const DistroScaleDraw *>(search.form().qwtPlotBar->axisScaleDraw(QwtPlot::yLeft));
        // The label must be written in plain digits. The top is converted to qint64 first, because
        // QString::number() on a double keeps six significant digits and would turn a large top
        // into exponent form.
        EXPECT_EQ(labels->textAt(c.top), QString::number(qint64(c.top)));
    }
}

TEST_F(CrowdLive, WorkbookHoldsEnterInsideExitUnderTheirHeadersAndKeepsDots)
{
    yd::test::TempDir dir;
    // The folder name has a dot as well, so a suffix searched for in the whole path, or cut off at
    // the last dot, would give a wrong file name.
    QDir().mkpath(dir.file("data.old"));
    ydSceneSearch search;
    search.drawSeries({3, 8}, {1, 2}, {2, 6});
    // ".xlsx" is added to the chosen name and replaces nothing: "report.2024" becomes
    // "report.2024.xlsx". A name that already ends in it is left as it is.
    struct Case {
        QString chosen, saved;
    } cases[] = {
        {dir.file("data.old/report.2024"), dir.file("data.old/report.2024.xlsx")},
        {dir.file("plain"), dir.file("plain.xlsx")},
        {dir.file("given.xlsx"), dir.file("given.xlsx")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        statistics::installSaveFileChooser([&](QWidget *, const QString &) { return c.chosen; });
        search.onExportClicked();
        YdXlsxDocument doc(c.saved);
        ASSERT_TRUE(doc.isLoaded());
        // The workbook's columns are label, Enter, Inside, Exit, which differs from the table on
        // the page, where Exit comes before Inside. Row 1 holds the headers, so row 3 is the
        // second bucket: 8, 6 and 2.
        const int headers[] = {1233, 1510, 1511, 938};
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(doc.read(1, col + 1).toString(), languageText(headers[col]));
        EXPECT_EQ(doc.read(3, 2).toInt(), 8);
        EXPECT_EQ(doc.read(3, 3).toInt(), 6);
        EXPECT_EQ(doc.read(3, 4).toInt(), 2);
        // Counts are numbers in the workbook, not texts.
        EXPECT_NE(doc.read(3, 2).type(), QVariant::String);
    }
    // A file that cannot be written leaves the old one and says so.
    QFile old(dir.file("given.xlsx"));
    const qint64 size = old.size();
    // The folder does not exist, so the file cannot be created there. The operator is told by a
    // toast.
    statistics::installSaveFileChooser([&](QWidget *, const QString &) { return dir.file("missing/dir/x.xlsx"); });
    hideToast(toasts);
    search.onExportClicked();
    EXPECT_EQ(toastOf(toasts), languageText(470));
    EXPECT_EQ(QFile(dir.file("given.xlsx")).size(), size);
    // With no series the header row alone is written.
    search.drawSeries({}, {}, {});
    statistics::installSaveFileChooser([&](QWidget *, const QString &) { return dir.file("empty"); });
    search.onExportClicked();
    YdXlsxDocument empty(dir.file("empty.xlsx"));
    ASSERT_TRUE(empty.isLoaded());
    EXPECT_EQ(empty.read(1, 2).toString(), languageText(1510));
    // An invalid variant means that the cell does not exist, which is stricter than finding it
    // empty.
    EXPECT_FALSE(empty.read(2, 2).isValid());
}

TEST_F(CrowdLive, ReplacingAWorkbookUnderItsAddedSuffixIsAskedFirst)
{
    // No chooser is installed in this test, so the export opens the real file dialog. Adding the
    // suffix changes which file is meant, and the question about replacing it has to name that
    // final file.
    yd::test::TempDir dir;
    const QString saved = dir.file("report.2024.xlsx");
    ydSceneSearch search;
    search.drawSeries({3, 8}, {1, 2}, {2, 6});
    struct Case {
        const char *name;
        QMessageBox::StandardButton answer;
        bool replaced;
    } cases[] = {
        {"no keeps the old file", QMessageBox::No, false},
        {"yes replaces it", QMessageBox::Yes, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The file object lives in a block of its own, so it is closed and its content written
            // before the export looks at the file.
            QFile old(saved);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("old");
        }
        // The operator types the name without ".xlsx" in the real dialog
        // and answers the question about the file that would be replaced.
        bool typed = false;
        QString asked;
        // onExportClicked() does not return while a dialog is open, so the operator's part is
        // played by a timer that runs inside the dialog's event loop. On each tick it looks at the
        // modal widget in front and acts on what it finds.
        QTimer driver;
        driver.setInterval(20);
        int ticks = 0;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            // Whatever went wrong, the test never waits on a dialog for ever.
            if (++ticks > 250 && modal) {
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
                return;
            }
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                asked = box->text();
                // The click is delayed to the next pass of the event loop, so this handler has
                // returned before the box closes.
                QTimer::singleShot(0, box->button(c.answer), &QAbstractButton::click);
                return;
            }
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return;
            if (typed) {
                // After a "no" the dialog stays up; the operator gives up.
                if (!asked.isEmpty())
                    QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
                return;
            }
            // "fileNameEdit" is the object name of the line edit in Qt's own file dialog. If it is
            // not found, typed stays false and the next tick tries again.
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            if (!name)
                return;
            // The flag is set before the dialog is accepted, so later ticks wait for the question
            // instead of typing the name a second time.
            typed = true;
            dialog->setDirectory(dir.path());
            name->setText("report.2024");
            // Accepting is queued because it can open the question box, which runs an event loop
            // of its own. The handler returns first, and a later tick finds the box and answers
            // it.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        driver.start();
        search.onExportClicked();
        driver.stop();
        EXPECT_TRUE(asked.contains("report.2024.xlsx")) << asked.toStdString();
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // After "no" the three bytes "old" must still be there. After "yes" the content differs,
        // and the read below shows it is a real workbook whose first bucket has 3 entered.
        EXPECT_EQ(file.readAll() != "old", c.replaced);
        file.close();
        if (c.replaced) {
            EXPECT_EQ(YdXlsxDocument(saved).read(2, 2).toInt(), 3);
        }
    }
}

} // namespace
