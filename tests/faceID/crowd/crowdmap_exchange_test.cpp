// The group map configuration between the recorder and the live page: the
// arithmetic between the recorder's RefWidth x RefHeight space and the
// 320 x 180 map space, which cameras become hotspots, what a save hands
// back (other channels, unknown keys, the picture only when it changed),
// refused replies; and the map window's buttons, rights and full screen
// on the live page, fed the replies the scene window routes to it.
#include "../aiscene_page_support.h"

#include "ydfiledialog.h"
#include "crowdmap_support.h"

#include "crowdmapexchange.h"
#include "language_text.h"
#include "widget_popup.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydeditscene_emap_object.h"
#include "ydeditscenegroupemapwidget.h"
#include "ydscenegroupchannel.h"
#include "ydscenegroupemap.h"
#include "ydscenesingleemap.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace crowdmaptest;
using scenepagetest::json;

namespace {

// The map is keyed by channel, and GroupId of each entry holds the channel number as well.
// QMap::insert replaces, so of two tuples with one channel the later one counts.
QMap<int, displayNumbar> countsOf(std::initializer_list<std::tuple<int, int, int>> channels)
{
    QMap<int, displayNumbar> out;
    for (const auto &[ch, enter, exit] : channels) {
        displayNumbar n;
        n.GroupId = ch;
        n.EnterCnt = enter;
        n.ExitCnt = exit;
        out.insert(ch, n);
    }
    return out;
}

// The picture is put in as base64 text, so a reader that decodes it gets the plain bytes back. The
// reply carries no GroupId, and the page below takes it for whichever group it asked about.
QJsonObject mapReply(int refWidth, int refHeight, const QJsonArray &places, const QByteArray &picture = "PIC")
{
    return QJsonObject{{"result", "success"},
                       {"data", QJsonObject{{"RefWidth", refWidth},
                                            {"RefHeight", refHeight},
                                            {"MapImage", QString::fromLatin1(picture.toBase64())},
                                            {"CamPos", places}}}};
}

// The coordinates are doubles so that a case can place a camera on a fraction of a recorder unit.
QJsonObject place(int ch, double x, double y) { return QJsonObject{{"ChnId", ch}, {"XPos", x}, {"YPos", y}}; }

// Each case sends one place through readReply, with counts for channels 0 and 2 standing for the
// group's members. What comes out is either one camera in the record or one stray in the extras.
TEST(CrowdMapExchange, RepliesAreReadIntoTheMapSpace)
{
    aiscenetest::loadTexts();
    const QString word = languageText(1051);
    const struct Case {
        const char *name;
        int refWidth, refHeight;
        QJsonObject place;
        bool camera;
        // In map units, and left empty where no camera is expected, since the loop goes on to the
        // next case before it is compared.
        QPointF at;
    } cases[] = {
        {"the centre of 1920 x 1080", 1920, 1080, place(0, 960, 540), true, {160, 90}},
        {"the origin", 1920, 1080, place(0, 0, 0), true, {0, 0}},
        {"640 x 360: half of the map", 640, 360, place(2, 320, 90), true, {160, 45}},
        {"an uneven ratio keeps fractions", 1000, 500, place(2, 21.875, 10), true, {7, 3.6}},
        {"a channel outside the group", 1920, 1080, place(5, 960, 540), false, {}},
        {"an entry without a channel", 1920, 1080, QJsonObject{{"XPos", 1}, {"YPos", 2}}, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QObject parent;
        ydSceneSingleEmap record;
        crowdmap::MapExtras extras;
        // The recorder's size over the map's size gives one ratio per axis, and places are divided
        // by it. For 1920 x 1080 both are 6, so 960, 540 becomes 160, 90. For 1000 x 500 they are
        // 3.125 and 2.777..., so 21.875, 10 becomes 7, 3.6.
        const auto read = crowdmap::readReply(mapReply(c.refWidth, c.refHeight, {c.place}),
                                              countsOf({{0, 12, 5}, {2, 4, 1}}), word, record, &parent, extras);
        ASSERT_EQ(read, crowdmap::Reading::Used);
        EXPECT_DOUBLE_EQ(record.RefWidth, c.refWidth);
        EXPECT_DOUBLE_EQ(record.xRatio, c.refWidth / 320.0);
        EXPECT_DOUBLE_EQ(record.yRatio, c.refHeight / 180.0);
        EXPECT_EQ(record.picture, QByteArray("PIC"));
        // A place lands in exactly one of the two lists, so none is lost to a later save. The
        // entry without ChnId matters here: a missing number reads as 0 by default, and channel 0
        // does have counts, yet it must not turn into that camera.
        ASSERT_EQ(record.cameras.size(), c.camera ? 1 : 0);
        EXPECT_EQ(extras.strays.size(), c.camera ? 0 : 1);
        if (!c.camera)
            continue;
        const ydEditSceneObject *camera = record.cameras.first();
        // The record's list holds plain pointers. The cameras belong to the QObject handed to
        // readReply, which therefore has to live as long as the list is used. Other tests pass the
        // record itself for this.
        EXPECT_EQ(camera->parent(), &parent);
        EXPECT_DOUBLE_EQ(camera->xPos, c.at.x());
        EXPECT_DOUBLE_EQ(camera->yPos, c.at.y());
        const int ch = c.place.value("ChnId").toInt();
        EXPECT_EQ(camera->chnId, ch);
        // Channels count from 0 on the wire but from 1 on screen, so channel 0 is named with the
        // number 1.
        EXPECT_EQ(camera->chnName, word + QString::number(ch + 1));
        EXPECT_EQ(camera->enterNum, ch == 0 ? 12 : 4);
        EXPECT_EQ(camera->exitNum, ch == 0 ? 5 : 1);
    }
}

// The record and the extras start with marked values, so any write by a refused read would show up
// in the checks after it.
TEST(CrowdMapExchange, RepliesThatCannotBeUsedChangeNothing)
{
    // The first row has a usable size, so it is the result that refuses it. The rows after it are
    // refused for want of a data object. A missing result alone is no failure, as the replies of
    // the next test show.
    const struct Case {
        const char *name;
        QJsonObject reply;
        crowdmap::Reading expected;
    } cases[] = {
        {"failed with a reason", json(R"({"result":"failed","reason":"busy","data":{"RefWidth":640,"RefHeight":360}})"),
         crowdmap::Reading::Failed},
        {"data null", json(R"({"result":"success","data":null})"), crowdmap::Reading::Failed},
        {"no data", json(R"({"result":"success"})"), crowdmap::Reading::Failed},
        {"empty", QJsonObject(), crowdmap::Reading::Failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ydSceneSingleEmap record;
        record.xRatio = 9;
        record.picture = "old";
        crowdmap::MapExtras extras;
        extras.strays.append(QJsonObject{{"ChnId", 3}});
        EXPECT_EQ(crowdmap::readReply(c.reply, countsOf({{0, 1, 1}}), "A", record, &record, extras), c.expected);
        EXPECT_TRUE(record.cameras.isEmpty());
        EXPECT_EQ(record.picture, QByteArray("old"));
        EXPECT_EQ(record.xRatio, 9);
        EXPECT_EQ(extras.strays.size(), 1);
    }
}

TEST(CrowdMapExchange, AMapWithoutAReferenceSizeKeepsItsPictureAndHandsBackItsPlaces)
{
    // A group that never had a map may come without a usable size: its
    // picture is the map (a first one must be addable), while no camera
    // place can be converted, so every place goes back untouched.
    const struct Case {
        const char *name;
        QJsonObject reply;
    } cases[] = {
        {"zero width",
         json(R"({"data":{"RefWidth":0,"RefHeight":360,"MapImage":"UElD","CamPos":[{"ChnId":0,"XPos":1,"YPos":1}]}})")},
        {"both zero, nothing else", json(R"({"data":{"RefWidth":0,"RefHeight":0,"MapImage":"","CamPos":[]}})")},
        {"negative height",
         json(R"({"data":{"RefWidth":640,"RefHeight":-1,"MapImage":"UElD","CamPos":[{"ChnId":1,"XPos":9,"YPos":4}]}})")},
        {"no size at all", json(R"({"data":{"CamPos":[{"ChnId":0,"XPos":3,"YPos":3}]}})")},
        {"a size that is text", json(R"({"data":{"RefWidth":"640","RefHeight":"360","MapImage":"UElD"}})")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject data = c.reply.value("data").toObject();
        ydSceneSingleEmap record;
        record.xRatio = 9;
        record.yRatio = 7;
        crowdmap::MapExtras extras;
        // Unlike a refused reply, this reading replaces the strays left from before. With no
        // CamPos in the reply the list must end up empty.
        extras.strays.append(QJsonObject{{"ChnId", 3}});
        // Channels 0 and 1 both have counts here, so the places in these replies become strays
        // because of the size and not because they are outside the group.
        EXPECT_EQ(crowdmap::readReply(c.reply, countsOf({{0, 1, 1}, {1, 2, 2}}), "A", record, &record, extras),
                  crowdmap::Reading::NoReferenceSize);
        EXPECT_TRUE(record.cameras.isEmpty());
        EXPECT_EQ(record.picture, QByteArray::fromBase64(data.value("MapImage").toString().toLatin1()));
        // No ratio of 0 (or below) to divide by later.
        EXPECT_EQ(record.xRatio, 9);
        EXPECT_EQ(record.yRatio, 7);
        EXPECT_EQ(extras.strays, data.value("CamPos").toArray());

        // A first picture is saved with the size and places as they came.
        record.picture = QByteArray("FIRST").toBase64();
        // After a read the record holds the decoded picture bytes, while a newly chosen picture is
        // held as base64 text. saveBody sends that text as it stands, so whoever sets a new
        // picture has to encode it and raise this flag.
        record.pictureChanged = true;
        const QJsonObject sent = crowdmap::saveBody(record, 2, extras).value("data").toObject();
        EXPECT_EQ(sent.value("GroupId").toInt(), 2);
        EXPECT_EQ(sent.value("MapImage").toString(), QString::fromLatin1(record.picture));
        EXPECT_EQ(sent.value("CamPos").toArray(), data.value("CamPos").toArray());
        // The raw JSON values are compared, not numbers read from them. A size that came as text
        // has to go back as text, and a key that was absent has to stay absent.
        for (const char *key : {"RefWidth", "RefHeight"})
            EXPECT_EQ(sent.value(key), data.value(key)) << key;
    }
}

// The places in the reply run 0, 7, 1 and channel 7 has no counts. The save therefore starts from
// two cameras and one stray, with a ratio of 6 on both axes.
TEST(CrowdMapExchange, ASaveHandsBackWhatWasReadWithTheNewPlaces)
{
    const QJsonObject reply = json(R"({"result":"success","data":{"GroupId":3,"RefWidth":1920,"RefHeight":1080,
        "MapImage":"UElD","MapName":"Hall","CamPos":[
          {"ChnId":0,"XPos":960,"YPos":540,"Icon":"dome"},
          {"ChnId":7,"XPos":100,"YPos":200,"Label":"door"},
          {"ChnId":1,"XPos":1280,"YPos":60}]}})");
    const struct Case {
        const char *name;
        std::function<void(ydSceneSingleEmap &)> change;
        // An untouched camera can still shift, because whole map units are sent: 1280 / 6 is
        // 213.33, which is cut to 213 and goes out as 213 x 6 = 1278. The 60 divides evenly and
        // comes back as 60.
        QList<QPointF> sent;   // XPos, YPos of channels 0 and 1
        // Looking up an absent key in a QJsonObject gives Undefined, which differs from Null. One
        // comparison can so tell "not sent" from "sent as null".
        QJsonValue picture;    // undefined: no "MapImage" key
    } cases[] = {
        {"unchanged", [](ydSceneSingleEmap &) {}, {{960, 540}, {1278, 60}}, QJsonValue::Undefined},
        {"dragged: truncated before scaling",
         [](ydSceneSingleEmap &r) {
             // The fraction is cut off before the ratio is applied: 160.7 becomes 160 and is sent
             // as 960, and 12.99 becomes 12 and is sent as 72. Scaling first would give 964.2 and
             // 77.94.
             r.cameras[0]->xPos = 160.7;
             r.cameras[0]->yPos = 12.99;
         },
         {{960, 72}, {1278, 60}},
         QJsonValue::Undefined},
        {"a new picture goes as its base64 text",
         [](ydSceneSingleEmap &r) {
             r.picture = QByteArray("NEWPIC").toBase64();
             r.pictureChanged = true;
         },
         {{960, 540}, {1278, 60}},
         QString::fromLatin1(QByteArray("NEWPIC").toBase64())},
        {"an emptied picture goes as null",
         [](ydSceneSingleEmap &r) {
             // An empty picture with the flag raised means that the picture is to be removed. It
             // needs its own value in the save, since leaving the key out means that the picture
             // did not change.
             r.picture.clear();
             r.pictureChanged = true;
         },
         {{960, 540}, {1278, 60}},
         QJsonValue::Null},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ydSceneSingleEmap record;
        crowdmap::MapExtras extras;
        ASSERT_EQ(crowdmap::readReply(reply, countsOf({{0, 1, 1}, {1, 2, 2}}), "A", record, &record, extras),
                  crowdmap::Reading::Used);
        c.change(record);
        const QJsonObject body = crowdmap::saveBody(record, 3, extras);
        EXPECT_FALSE(body.contains("version"));
        const QJsonObject data = body.value("data").toObject();
        EXPECT_EQ(data.value("GroupId").toInt(), 3);
        EXPECT_EQ(data.value("RefWidth").toInt(), 1920);
        EXPECT_EQ(data.value("RefHeight").toInt(), 1080);
        EXPECT_EQ(data.value("MapName").toString(), "Hall");
        EXPECT_EQ(data.value("MapImage"), c.picture);
        const QJsonArray places = data.value("CamPos").toArray();
        // No place may be dropped from a save, so the count equals that of the reply although only
        // two channels became cameras.
        ASSERT_EQ(places.size(), 3);
        // The cameras of the record in order, then the one without counts
        // exactly as read.
        for (int i = 0; i < 2; ++i) {
            // The index serves as the expected channel too, because the two cameras are channels 0
            // and 1 in that order.
            const QJsonObject p = places.at(i).toObject();
            EXPECT_EQ(p.value("ChnId").toInt(), i);
            EXPECT_DOUBLE_EQ(p.value("XPos").toDouble(), c.sent.at(i).x());
            EXPECT_DOUBLE_EQ(p.value("YPos").toDouble(), c.sent.at(i).y());
        }
        // Only the coordinates of a camera are written anew. Keys of its entry that the map does
        // not use have to come through from the entry as read.
        EXPECT_EQ(places.at(0).toObject().value("Icon").toString(), "dome");
        // Channel 7 was second in the reply and is third in the save, so the comparison takes
        // index 1 of what was read.
        EXPECT_EQ(places.at(2).toObject(), reply.value("data").toObject().value("CamPos").toArray().at(1).toObject());
    }
}

TEST(CrowdMapExchange, PlacesOfAnUnevenRatioSurviveASaveAndAReadBack)
{
    // 1000 / 320 is not whole: a saved place may be a fraction, which the
    // next read keeps instead of throwing the camera to the corner.
    ydSceneSingleEmap record;
    crowdmap::MapExtras extras;
    ASSERT_EQ(crowdmap::readReply(mapReply(1000, 500, {place(0, 0, 0)}), countsOf({{0, 0, 0}}), "A", record, &record,
                                  extras),
              crowdmap::Reading::Used);
    // With a ratio of 3.125 the 7 is saved as 21.875. A reader that took whole numbers only would
    // see 21 and put the camera at 6.72, which the next save would cut to 6.
    record.cameras[0]->xPos = 7;
    record.cameras[0]->yPos = 101;
    const QJsonObject saved = crowdmap::saveBody(record, 1, extras).value("data").toObject();
    ydSceneSingleEmap again;
    crowdmap::MapExtras moreExtras;
    // The picture did not change, so the saved data has no MapImage. Read back as a reply it is
    // still usable, since the size and the places are enough.
    ASSERT_EQ(crowdmap::readReply(QJsonObject{{"data", saved}}, countsOf({{0, 0, 0}}), "A", again, &again, moreExtras),
              crowdmap::Reading::Used);
    ASSERT_EQ(again.cameras.size(), 1);
    EXPECT_DOUBLE_EQ(again.cameras[0]->xPos, 7);
    EXPECT_DOUBLE_EQ(again.cameras[0]->yPos, 101);
}

// The size 704 x 576 gives ratios of 2.2 and 3.2. The place 33, 576 is unit 15, 180 of the map and
// has to be sent as 33, 576 again, not as 30.8 for the x of unit 14.
TEST(CrowdMapExchange, AnUntouchedPlaceIsSentBackAsItWasRead)
{
    // 704 / 320 = 2.2: 33 / 2.2 lands a rounding step below 15 in doubles,
    // and truncating that would move the camera on every save.
    const struct Case {
        const char *name;
        int refWidth, refHeight;
        double x, y;
    } cases[] = {
        {"704 x 576, whole units a step below", 704, 576, 33, 576},
        {"704 x 576, further along", 704, 576, 220, 288},
        {"704 x 576, fractions of a unit", 704, 576, 34, 577},
        {"1920 x 1080, the centre", 1920, 1080, 960, 540},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ydSceneSingleEmap record;
        crowdmap::MapExtras extras;
        ASSERT_EQ(crowdmap::readReply(mapReply(c.refWidth, c.refHeight, {place(0, c.x, c.y)}), countsOf({{0, 0, 0}}),
                                      "A", record, &record, extras),
                  crowdmap::Reading::Used);
        const double xRatio = c.refWidth / 320.0;
        const double yRatio = c.refHeight / 180.0;
        // What the map space holds of the place, in whole units of it.
        const double wantX = std::floor(c.x / xRatio + 1e-6) * xRatio;
        // The small addend lifts a quotient that fell just short of a whole number back over it
        // before the floor, while real fractions are still cut. For 577 the quotient is 180.3125,
        // so unit 180 goes out as 576.
        const double wantY = std::floor(c.y / yRatio + 1e-6) * yRatio;
        const QJsonObject sent =
            crowdmap::saveBody(record, 1, extras).value("data").toObject().value("CamPos").toArray().at(0).toObject();
        // Multiplying back by 2.2 may leave a rounding error in the last digits, so the values are
        // compared within a tolerance.
        EXPECT_NEAR(sent.value("XPos").toDouble(), wantX, 1e-9);
        EXPECT_NEAR(sent.value("YPos").toDouble(), wantY, 1e-9);
    }
}

// ---- the map window on the live page ----

class CrowdMapWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        aiscenetest::loadTexts();
        // The page's messages go to the fixture's own helper, where toast() can read them. It is
        // set before the page is built, so messages shown while the page starts up are caught too.
        Model_MsgHelper::setInstance(&toasts);
        hooks.install();
        live = std::make_unique<ydSceneGroupChannel>();
        live->resize(1200, 700);
        live->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(live.get()));
        live->setDisplayMode(1);
        // Group 1 with channels 0 and 1, as the realtime poll gives it.
        live->applyRealtimeReply(json(R"({"data":{"CCScenarioRTInfo":[{"Groups":[{"GroupId":1,"EnterCnt":9,
            "ChnDetail":[{"ChnId":0,"EnterCnt":7,"ExitCnt":3},{"ChnId":1,"EnterCnt":2,"ExitCnt":1}]}]}]}})"),
                                 true, true);
        // With a single entry in the selector, group 1 is the current one, which the map replies
        // of the tests below depend on.
        ASSERT_EQ(live->form().m_pComGroup->count(), 1);
        QTest::mouseClick(live->form().m_pBtnMap, Qt::LeftButton);
        ASSERT_EQ(live->form().stackedWidget->currentWidget(), map());
    }
    void TearDown() override
    {
        // The page goes first, while the message helper it may still use is in place. The helper
        // is a member of the fixture, so the global pointer to it must be cleared before the
        // fixture ends.
        live.reset();
        Model_MsgHelper::setInstance(nullptr);
    }
    // Taken from the form and not from the stacked widget, so it also finds the window in full
    // screen, when it is no longer one of the stack's pages.
    ydSceneGroupEmap *map() const { return live->form().m_GroupEMap; }
    const ydSceneGroupEmap::Form &mapForm() const { return map()->form(); }
    void load()
    {
        // The request comes first because it empties the record and the strays. Of the three
        // places that follow, channels 0 and 1 are in the group and become hotspots, while channel
        // 9 is set aside.
        live->getCCGroupEmap();
        live->applyMapConfig(mapReply(1920, 1080, {place(0, 960, 540), place(1, 480, 270), place(9, 5, 5)},
                                      pictureBytes(640, 360, QColor(90, 140, 90))));
        ASSERT_TRUE(map()->editable());
    }
    QString toast() const { return scenepagetest::toastOf(toasts); }

    Model_MsgHelper toasts;
    MapHooks hooks;
    // Declared after the helper and the hooks, so even without TearDown it would be destroyed
    // before them.
    std::unique_ptr<ydSceneGroupChannel> live;
};

TEST_F(CrowdMapWindow, TheButtonsWorkOnlyOnceTheGroupsMapHasArrived)
{
    for (YdClientSvgPushBtn *b : {mapForm().m_BtnAddEmap, mapForm().m_BtnEditEmap, mapForm().m_BtnFullScreen}) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_FALSE(b->toolTip().isEmpty());
        EXPECT_FALSE(b->icon().isNull());
    }
    // Before the configuration: Escape does nothing, clicks do nothing.
    hooks.file = "/nonexistent.png";
    QTest::keyClick(map(), Qt::Key_Escape);
    EXPECT_FALSE(map()->isFullScreenShown());
    mapForm().m_BtnAddEmap->click();
    mapForm().m_BtnEditEmap->click();
    // The hook counts how often the file chooser was opened. A path was ready for it, so a count
    // of 0 shows that the click never got as far as choosing.
    EXPECT_EQ(hooks.choices, 0);
    EXPECT_FALSE(mapForm().widget->m_editable);

    load();
    for (YdClientSvgPushBtn *b : {mapForm().m_BtnAddEmap, mapForm().m_BtnEditEmap, mapForm().m_BtnFullScreen})
        EXPECT_TRUE(b->isEnabled());
    // The two cameras of the group are hotspots with the group's counts;
    // channel 9 is not in the group.
    const QList<ydEditScene_emap_Object *> hotspots = mapForm().widget->hotspots();
    ASSERT_EQ(hotspots.size(), 2);
    EXPECT_EQ(hotspots.at(0)->enterLabel()->text(), "7");
    EXPECT_EQ(hotspots.at(1)->exitLabel()->text(), "1");
    EXPECT_EQ(live->mapExtras().strays.size(), 1);
    // The configuration kept for the next save leaves the picture out, as the record already holds
    // it.
    EXPECT_FALSE(live->mapConfig().contains("MapImage"));
    // The next poll's counts reach the hotspots.
    live->applyRealtimeReply(json(R"({"data":{"CCScenarioRTInfo":[{"Groups":[{"GroupId":1,
        "ChnDetail":[{"ChnId":0,"EnterCnt":8,"ExitCnt":3},{"ChnId":1,"EnterCnt":2,"ExitCnt":2}]}]}]}})"),
                             true, true);
    // These are the pointers fetched before the poll. The new counts are written into the existing
    // hotspots, which are not rebuilt.
    EXPECT_EQ(hotspots.at(0)->enterLabel()->text(), "8");
    EXPECT_EQ(hotspots.at(1)->exitLabel()->text(), "2");
    QCoreApplication::processEvents();
    EXPECT_TRUE(live->grab().save(aiscenetest::screenshotPath("crowdmap_window.png")));

    // The next request empties the record and disables the window again.
    live->getCCGroupEmap();
    // Between a request and its reply nothing may be edited or saved, as the record is empty and a
    // save would send that emptiness as the map.
    EXPECT_FALSE(map()->editable());
    EXPECT_FALSE(mapForm().m_BtnAddEmap->isEnabled());
    EXPECT_TRUE(mapForm().widget->hotspots().isEmpty());
    EXPECT_TRUE(live->mapExtras().strays.isEmpty());
}

TEST_F(CrowdMapWindow, RefusedRepliesLeaveTheWindowDisabled)
{
    const struct Case {
        const char *name;
        QJsonObject reply;
        QString toast;
    } cases[] = {
        {"failed", json(R"({"result":"failed","reason":"Map storage busy","data":{"RefWidth":640,"RefHeight":360}})"),
         "Map storage busy"},
        {"no data", json(R"({"result":"success"})"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The toast of the case before has to go, otherwise the empty text expected for the reply
        // without data would be compared with an old message.
        scenepagetest::hideToast(toasts);
        live->getCCGroupEmap();
        live->applyMapConfig(c.reply);
        EXPECT_FALSE(map()->editable());
        EXPECT_FALSE(mapForm().m_BtnEditEmap->isEnabled());
        EXPECT_TRUE(live->emap()->cameras.isEmpty());
        EXPECT_TRUE(live->emap()->picture.isEmpty());
        EXPECT_EQ(toast(), c.toast);
        // A save that the window could not ask for is refused here too.
        live->SetCCGroupEmap();
    }
    // A map of another group (late, after the group changed) is dropped.
    live->getCCGroupEmap();
    // Apart from its group number this reply is one the page would take, so the number 4 is the
    // reason it is dropped.
    QJsonObject other = mapReply(1920, 1080, {place(0, 960, 540)});
    QJsonObject data = other.value("data").toObject();
    data.insert("GroupId", 4);
    // value() returned a copy, so the changed object has to be put back into the reply.
    other.insert("data", data);
    live->applyMapConfig(other);
    EXPECT_FALSE(map()->editable());
    EXPECT_TRUE(live->emap()->cameras.isEmpty());
}

TEST_F(CrowdMapWindow, AMapWithoutAReferenceSizeStillTakesAFirstPicture)
{
    // One side of zero is as unusable as two. In the second row channel 0 belongs to the group,
    // yet it stays a stray because its place cannot be converted.
    const struct Case {
        const char *name;
        QJsonObject reply;
    } cases[] = {
        {"both zero, no picture", json(R"({"data":{"RefWidth":0,"RefHeight":0,"MapImage":"","CamPos":[]}})")},
        {"zero width with a camera of the group", mapReply(0, 1080, {place(0, 1, 1)})},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("first.png");
    const QByteArray bytes = pictureBytes(400, 300, QColor(60, 90, 150));
    {
        // The inner block closes the file, so its bytes are on disk before the click makes the
        // page read them.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    hooks.file = file;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy saves(map(), &ydSceneGroupEmap::SendSetEmapSig);
        // This also drops the picture that the case before added, so each case really starts
        // without one.
        live->getCCGroupEmap();
        live->applyMapConfig(c.reply);
        EXPECT_TRUE(map()->editable());
        for (YdClientSvgPushBtn *b : {mapForm().m_BtnAddEmap, mapForm().m_BtnEditEmap, mapForm().m_BtnFullScreen})
            EXPECT_TRUE(b->isEnabled());
        // No place can be converted: no hotspot, the places kept aside.
        EXPECT_TRUE(mapForm().widget->hotspots().isEmpty());
        EXPECT_TRUE(live->emap()->cameras.isEmpty());
        EXPECT_EQ(live->mapExtras().strays, c.reply.value("data").toObject().value("CamPos").toArray());
        QTest::mouseClick(mapForm().m_BtnAddEmap, Qt::LeftButton);
        EXPECT_EQ(saves.size(), 1);
        // The record takes the file's own bytes as base64 text, not a picture encoded again, so
        // the comparison can be exact.
        EXPECT_EQ(live->emap()->picture, bytes.toBase64());
        EXPECT_EQ(mapForm().widget->picture().size(), QSize(400, 300));
    }
}

TEST_F(CrowdMapWindow, EditingAndAddingAPictureNeedTheRightAndStartInTheLastFolder)
{
    load();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("plan.png");
    const QByteArray bytes = pictureBytes(800, 450, QColor(150, 90, 60));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    hooks.file = file;
    QSignalSpy saves(map(), &ydSceneGroupEmap::SendSetEmapSig);

    // Without the right: neither the chooser nor edit mode.
    hooks.allowed = false;
    QTest::mouseClick(mapForm().m_BtnAddEmap, Qt::LeftButton);
    EXPECT_EQ(hooks.choices, 0);
    EXPECT_EQ(toast(), languageText(1752));
    QTest::mouseClick(mapForm().m_BtnEditEmap, Qt::LeftButton);
    EXPECT_FALSE(mapForm().widget->m_editable);
    // A click checks a checkable button before its handler runs. A refusal has to uncheck it
    // again, or the button would show an edit mode that is not on.
    EXPECT_FALSE(mapForm().m_BtnEditEmap->isChecked());
    EXPECT_TRUE(saves.isEmpty());

    hooks.allowed = true;
    // The function returns a reference to the remembered folder, so the test can set it. The
    // chooser has to start there, and a successful choice has to move it to the folder of the
    // chosen file.
    lastUsedFolder() = "/start/here";
    QTest::mouseClick(mapForm().m_BtnAddEmap, Qt::LeftButton);
    EXPECT_EQ(hooks.startFolder, "/start/here");
    EXPECT_EQ(hooks.filter, "*.png *.jpg *.bmp ");
    EXPECT_EQ(lastUsedFolder(), QFileInfo(file).absolutePath());
    EXPECT_EQ(saves.size(), 1);
    EXPECT_EQ(live->emap()->picture, bytes.toBase64());
    EXPECT_TRUE(live->emap()->pictureChanged);
    EXPECT_EQ(mapForm().widget->picture().size(), QSize(800, 450));

    // A cancelled choice and a file that cannot be read change nothing.
    for (const QString &f : {QString(), dir.filePath("missing.png")}) {
        // An empty path stands for a cancelled dialog. Neither it nor the missing file may replace
        // the picture added above or cause another save.
        hooks.file = f;
        QTest::mouseClick(mapForm().m_BtnAddEmap, Qt::LeftButton);
        EXPECT_EQ(saves.size(), 1);
        EXPECT_EQ(live->emap()->picture, bytes.toBase64());
    }

    // Edit mode on, then off: the places are saved.
    QTest::mouseClick(mapForm().m_BtnEditEmap, Qt::LeftButton);
    EXPECT_TRUE(mapForm().widget->m_editable);
    EXPECT_TRUE(mapForm().m_BtnEditEmap->isChecked());
    // Entering edit mode saves nothing. The signal comes on leaving it, so a whole round of
    // dragging costs one save.
    EXPECT_EQ(saves.size(), 1);
    QTest::mouseClick(mapForm().m_BtnEditEmap, Qt::LeftButton);
    EXPECT_FALSE(mapForm().widget->m_editable);
    EXPECT_FALSE(mapForm().m_BtnEditEmap->isChecked());
    EXPECT_EQ(saves.size(), 2);
}

// The picture file was read whole: one of gigabytes cost as much memory on
// the GUI thread, one past 2 GiB read as nothing and went to the recorder
// as an empty map picture. A file past what the recorder takes is refused
// before it is read, and says so.
TEST_F(CrowdMapWindow, APictureFilePastWhatTheRecorderTakesIsRefusedUnread)
{
    load();
    hooks.allowed = true;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray bytes = pictureBytes(400, 300, QColor(60, 90, 150));
    const QByteArray before = live->emap()->picture;
    QSignalSpy saves(map(), &ydSceneGroupEmap::SendSetEmapSig);
    const struct {
        const char *what;
        // 64 bits are needed: 2200 << 20 is 2306867200, more than the 2147483647 an int can hold,
        // which is why the 2200 is widened before the shift.
        qint64 size;
    } cases[] = {
        {"one byte past the bound", ydSceneGroupEmap::kMaxPictureBytes + 1},
        {"past 2 GiB", qint64(2200) << 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath("big.png");
        {
            QFile f(file);
            // Both cases use the same file name, so the content of the first has to be cut away
            // before the second is written.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The file begins with a real picture, so its size is the only ground for refusing it.
            f.write(bytes);
            // The rest a hole, as truncate -s makes it.
            ASSERT_TRUE(f.resize(c.size));
        }
        hooks.file = file;
        QTest::mouseClick(mapForm().m_BtnAddEmap, Qt::LeftButton);
        EXPECT_TRUE(saves.isEmpty());
        EXPECT_EQ(live->emap()->picture, before);
        EXPECT_EQ(toast(), languageText(1541));
    }
    // At the bound the picture is taken.
    const QString file = dir.filePath("plan.png");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    hooks.file = file;
    QTest::mouseClick(mapForm().m_BtnAddEmap, Qt::LeftButton);
    EXPECT_EQ(saves.size(), 1);
    EXPECT_EQ(live->emap()->picture, bytes.toBase64());
}

TEST_F(CrowdMapWindow, EscapeTogglesFullScreenOnceTheMapHasArrived)
{
    load();
    QTest::keyClick(map(), Qt::Key_Escape);
    ASSERT_TRUE(map()->isFullScreenShown());
    // Full screen takes the window out of the stack and makes it a top-level window without a
    // parent. The page it came from is hidden meanwhile.
    EXPECT_TRUE(map()->isWindow());
    EXPECT_EQ(map()->parentWidget(), nullptr);
    EXPECT_FALSE(live->isVisible());
    EXPECT_TRUE(map()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(map()->grab().save(aiscenetest::screenshotPath("crowdmap_full_screen.png")));
    // Other keys pass on.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // The event is sent by hand so that its flag can be read afterwards. A key event starts out
    // accepted, so finding it not accepted shows that the window passed it on.
    QApplication::sendEvent(map(), &other);
    EXPECT_FALSE(other.isAccepted());

    QTest::keyClick(map(), Qt::Key_Escape);
    EXPECT_FALSE(map()->isFullScreenShown());
    // Coming back takes two steps: the window has to be a child of the stack again, and also its
    // current page, since the stack shows another page once this one is taken out.
    EXPECT_EQ(map()->parentWidget(), live->form().stackedWidget);
    EXPECT_EQ(live->form().stackedWidget->currentWidget(), map());
    EXPECT_TRUE(live->isVisible());
    EXPECT_TRUE(map()->isVisible());
    // And the button does the same.
    QTest::mouseClick(mapForm().m_BtnFullScreen, Qt::LeftButton);
    EXPECT_TRUE(map()->isFullScreenShown());
    QTest::mouseClick(mapForm().m_BtnFullScreen, Qt::LeftButton);
    EXPECT_FALSE(map()->isFullScreenShown());
}

TEST_F(CrowdMapWindow, AFullScreenMapGoesWithItsPage)
{
    load();
    // A QPointer turns null when its object is destroyed, so it can be asked after the page is
    // gone, where a plain pointer would dangle.
    QPointer<ydSceneGroupEmap> window = map();
    QTest::keyClick(map(), Qt::Key_Escape);
    ASSERT_TRUE(window->isFullScreenShown());
    // In full screen the map has no parent, so Qt's deletion of children does not reach it. The
    // page has to delete it itself, or a full screen window would stay behind with no page.
    live.reset();
    EXPECT_TRUE(window.isNull());
}

} // namespace
