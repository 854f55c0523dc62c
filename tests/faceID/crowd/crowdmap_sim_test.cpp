// The group map in the AI scene window against a simulated recorder that
// keeps one site map per group: the map view asks for the current group's
// map and shows its cameras with the polled counts; hotspots dragged with
// mouse events and a new picture are saved with the other channels' places
// and the device's own keys intact and read back; a late map of the group
// shown before is dropped; failed and broken replies leave the window
// disabled; screenshots.
#include "crowd_sim_support.h"
#include "crowdmap_support.h"

#include "language_text.h"
#include "scenetabbutton.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydeditscene_emap_object.h"
#include "ydeditscenegroupemapwidget.h"
#include "ydequipmentmodel.h"
#include "ydscenegroupchannel.h"
#include "ydscenegroupemap.h"
#include "ydscenesingleemap.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace scenepagetest;
using namespace crowdmaptest;
using yd::test::waitUntil;

namespace {

const char kRealTime[] = "/API/AI/Scenario/CC/RealTime/Get";
const char kMapGet[] = "/API/AI/Scenario/CC/MapConfig/Get";
const char kMapSet[] = "/API/AI/Scenario/CC/MapConfig/Set";

class CrowdMapSim : public crowdsimtest::CrowdSceneSim {
protected:
    void SetUp() override
    {
        CrowdSceneSim::SetUp();
        hooks.install();
    }
    void TearDown() override
    {
        CrowdSceneSim::TearDown();
        qDeleteAll(extraChannels);
    }
    bool start()
    {
        if (!startRecorder())
            return false;
        setState({{"cc_live", true}, {"cc_map_on", true}});
        return device->m_supportCcScenario && device->m_httpObj;
    }
    // The scene window on the picked recorder's group page, polled once.
    void makeGroupPage()
    {
        showPage({1400, 800});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        ASSERT_NO_FATAL_FAILURE(clickDevice());
        ASSERT_NO_FATAL_FAILURE(stopPollTimer());
        QMetaObject::invokeMethod(page->form().m_pBtnGroup, "btnClicked");
        ASSERT_EQ(live()->displayMode(), 1);
        poll();
        ASSERT_EQ(f().m_pComGroup->count(), 2);
    }
    const ydSceneGroupChannel::Form &f() const { return live()->form(); }
    ydSceneGroupEmap *map() const { return f().m_GroupEMap; }
    ydEditSceneGroupEmapWidget *editor() const { return map()->form().widget; }
    // Every request of `path` answered (or dropped by the client).
    bool finished(const char *path)
    {
        for (const QJsonObject &r : requests(path))
            if (!r.value("done").toBool() && !r.value("write_failed").toBool())
                return false;
        return true;
    }
    QJsonObject simMap(int group) { return state().value("cc_maps").toObject().value(QString::number(group)).toObject(); }
    QJsonObject simGroup(int group)
    {
        for (const QJsonValue &e : state().value("cc_rt").toArray())
            for (const QJsonValue &g : e.toObject().value("Groups").toArray())
                if (g.toObject().value("GroupId").toInt() == group)
                    return g.toObject();
        return {};
    }
    void chooseGroup(int group) { f().m_pComGroup->setCurrentIndex(f().m_pComGroup->findData(group)); }
    // Opens the map view (from the live view) and waits for the map.
    void openMap()
    {
        QTest::mouseClick(f().m_pBtnLive, Qt::LeftButton);
        const int asked = requests(kMapGet).size();
        QTest::mouseClick(f().m_pBtnMap, Qt::LeftButton);
        ASSERT_EQ(f().stackedWidget->currentWidget(), map());
        ASSERT_TRUE(waitUntil([&] { return requests(kMapGet).size() == asked + 1 && finished(kMapGet); }, 10000));
    }
    bool mapShown() { return waitUntil([&] { return map()->editable(); }, 10000); }
    // The hotspots' counts are those of the simulator's group members.
    void expectHotspotCounts(int group)
    {
        QMap<int, QJsonObject> members;
        for (const QJsonValue &d : simGroup(group).value("ChnDetail").toArray())
            members.insert(d.toObject().value("ChnId").toInt(), d.toObject());
        const QList<ydEditScene_emap_Object *> hotspots = editor()->hotspots();
        ASSERT_EQ(hotspots.size(), members.size());
        for (ydEditScene_emap_Object *h : hotspots) {
            const int ch = h->getEmapObject()->chnId;
            ASSERT_TRUE(members.contains(ch)) << ch;
            EXPECT_EQ(h->enterLabel()->text(), QString::number(members[ch].value("EnterCnt").toInt())) << ch;
            EXPECT_EQ(h->exitLabel()->text(), QString::number(members[ch].value("ExitCnt").toInt())) << ch;
        }
    }
    QImage simPicture(int group)
    {
        return QImage::fromData(QByteArray::fromBase64(simMap(group).value("MapImage").toString().toLatin1()));
    }
    QImage recordPicture() { return QImage::fromData(live()->emap()->picture); }
    QJsonObject lastSet() { return state().value("cc_map_sets").toArray().last().toObject(); }
    int sets() { return state().value("cc_map_sets").toArray().size(); }
    // The map view holds what the simulator serves for `group`: its picture,
    // and hotspots for its members with their counts.
    void expectMapOf(int group)
    {
        SCOPED_TRACE(group);
        ASSERT_TRUE(mapShown());
        EXPECT_EQ(live()->mapGroupId(), group);
        EXPECT_EQ(recordPicture(), simPicture(group).convertToFormat(recordPicture().format()));
        expectHotspotCounts(group);
    }
    // The map view shows nothing and offers nothing to do.
    void expectEmptyMap()
    {
        EXPECT_FALSE(map()->editable());
        for (YdClientSvgPushBtn *b : {map()->form().m_BtnAddEmap, map()->form().m_BtnEditEmap,
                                      map()->form().m_BtnFullScreen})
            EXPECT_FALSE(b->isEnabled());
        EXPECT_TRUE(editor()->hotspots().isEmpty());
        EXPECT_TRUE(live()->emap()->cameras.isEmpty());
        EXPECT_TRUE(live()->emap()->picture.isEmpty());
    }
    // After a poll that rebuilt the group selector while the map view shows:
    // the map of the group now chosen is asked for and shown, or, with no
    // group left, nothing is asked and the view is empty.
    void expectMapOfCurrentGroup(int asked)
    {
        ASSERT_EQ(f().stackedWidget->currentWidget(), map());
        if (f().m_pComGroup->count() == 0) {
            QTest::qWait(300);
            EXPECT_EQ(requests(kMapGet).size(), asked);
            expectEmptyMap();
            return;
        }
        const int group = int(f().m_pComGroup->currentData().toLongLong());
        const QJsonObject body{{"data", QJsonObject{{"GroupId", group}}}};
        ASSERT_TRUE(waitUntil(
            [&] { return requests(kMapGet).size() > asked && bodies(kMapGet).last() == body && finished(kMapGet); },
            10000));
        expectMapOf(group);
    }

    MapHooks hooks;
    QList<ydChannelData *> extraChannels;
};

TEST_F(CrowdMapSim, EachGroupsMapIsLoadedEditedSavedAndReadBack)
{
    ASSERT_TRUE(start());
    makeGroupPage();
    chooseGroup(1);
    const int busyBefore = busy.shown;
    openMap();
    ASSERT_TRUE(mapShown());
    EXPECT_EQ(bodies(kMapGet).last(), json(R"({"data":{"GroupId":1}})"));
    EXPECT_GT(busy.shown, busyBefore);
    EXPECT_GE(busy.hidden, 1);

    // The simulator's picture and cameras, in the 320 x 180 map space.
    const QJsonObject served = simMap(1);
    const double xRatio = served.value("RefWidth").toDouble() / 320;
    const double yRatio = served.value("RefHeight").toDouble() / 180;
    EXPECT_EQ(recordPicture().size(), simPicture(1).size());
    EXPECT_EQ(editor()->picture().size(), simPicture(1).size());
    QMap<int, QPointF> servedPlaces;
    for (const QJsonValue &v : served.value("CamPos").toArray())
        servedPlaces.insert(v.toObject().value("ChnId").toInt(),
                            QPointF(v.toObject().value("XPos").toDouble(), v.toObject().value("YPos").toDouble()));
    for (const ydEditSceneObject *camera : live()->emap()->cameras) {
        EXPECT_DOUBLE_EQ(camera->xPos, servedPlaces.value(camera->chnId).x() / xRatio);
        EXPECT_DOUBLE_EQ(camera->yPos, servedPlaces.value(camera->chnId).y() / yRatio);
    }
    expectHotspotCounts(1);
    // Every poll moves the counts, and the hotspots follow.
    poll();
    expectHotspotCounts(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->grab().save(aiscenetest::screenshotPath("crowdmap_sim_group_map.png")));

    // Edit mode: the first camera is dragged with the mouse, edit mode ends
    // and the places are saved.
    QTest::mouseClick(map()->form().m_BtnEditEmap, Qt::LeftButton);
    ASSERT_TRUE(editor()->m_editable);
    ydEditScene_emap_Object *hotspot = editor()->hotspots().first();
    const QRectF S = editor()->showRect();
    const QPoint target = S.topLeft().toPoint() + QPoint(int(S.width() * 3 / 4), int(S.height() / 5));
    drag(editor(), hotspot->pos() + QPoint(30, 38), target);
    EXPECT_EQ(hotspot->pos(), target - QPoint(20, 20));
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->grab().save(aiscenetest::screenshotPath("crowdmap_sim_editing.png")));
    QTest::mouseClick(map()->form().m_BtnEditEmap, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sets() == 1; }, 10000));
    const QJsonObject saved = lastSet();
    EXPECT_EQ(saved.value("GroupId").toInt(), 1);
    EXPECT_EQ(saved.value("RefWidth"), served.value("RefWidth"));
    EXPECT_FALSE(saved.contains("MapImage_size"));
    EXPECT_FALSE(saved.contains("MapImage_null"));
    const QJsonArray savedPlaces = saved.value("CamPos").toArray();
    const QList<ydEditSceneObject *> cameras = live()->emap()->cameras;
    ASSERT_EQ(savedPlaces.size(), cameras.size() + state().value("cc_map_strays").toArray().size());
    for (int i = 0; i < cameras.size(); ++i) {
        const QJsonObject p = savedPlaces.at(i).toObject();
        EXPECT_EQ(p.value("ChnId").toInt(), cameras.at(i)->chnId);
        EXPECT_DOUBLE_EQ(p.value("XPos").toDouble(), std::trunc(cameras.at(i)->xPos) * xRatio);
        EXPECT_DOUBLE_EQ(p.value("YPos").toDouble(), std::trunc(cameras.at(i)->yPos) * yRatio);
    }
    // The camera outside the group goes back as the device gave it.
    EXPECT_EQ(savedPlaces.last().toObject(), state().value("cc_map_strays").toArray().first().toObject());
    EXPECT_NE(savedPlaces.first().toObject().value("XPos"), QJsonValue(servedPlaces.value(cameras.first()->chnId).x()));

    // A new picture is saved at once and read back with the places.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("floor plan.png");
    const QByteArray bytes = pictureBytes(800, 450, QColor(170, 120, 70));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    hooks.file = file;
    QTest::mouseClick(map()->form().m_BtnAddEmap, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sets() == 2; }, 10000));
    EXPECT_EQ(lastSet().value("MapImage_size").toInt(), bytes.toBase64().size());
    EXPECT_EQ(simPicture(1).size(), QSize(800, 450));
    const QList<QPointF> before = [&] {
        QList<QPointF> out;
        for (const ydEditSceneObject *c : live()->emap()->cameras)
            out << QPointF(std::trunc(c->xPos), std::trunc(c->yPos));
        return out;
    }();
    openMap();
    ASSERT_TRUE(mapShown());
    EXPECT_EQ(recordPicture().size(), QSize(800, 450));
    EXPECT_EQ(editor()->picture().size(), QSize(800, 450));
    ASSERT_EQ(live()->emap()->cameras.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        EXPECT_DOUBLE_EQ(live()->emap()->cameras.at(i)->xPos, before.at(i).x());
        EXPECT_DOUBLE_EQ(live()->emap()->cameras.at(i)->yPos, before.at(i).y());
    }
    EXPECT_FALSE(live()->emap()->pictureChanged);

    // Another group while the map shows: its own map and members.
    chooseGroup(2);
    ASSERT_TRUE(waitUntil([&] { return bodies(kMapGet).last() == json(R"({"data":{"GroupId":2}})") && finished(kMapGet); },
                          10000));
    ASSERT_TRUE(mapShown());
    expectHotspotCounts(2);
    EXPECT_EQ(recordPicture().size(), simPicture(2).size());
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->grab().save(aiscenetest::screenshotPath("crowdmap_sim_other_group.png")));
}

TEST_F(CrowdMapSim, AShownMapFollowsTheGroupListOfEachPoll)
{
    ASSERT_TRUE(start());
    makeGroupPage();
    const QJsonObject both{{"1", QJsonArray{0, 1}}, {"2", QJsonArray{2}}};
    // Groups without members are not listed: the selector is rebuilt with
    // its first group chosen.
    const struct Case {
        const char *name;
        QJsonObject before;
        QJsonObject after;
    } cases[] = {
        {"the group shown loses its members", both, {{"1", QJsonArray{0, 1}}, {"2", QJsonArray{}}}},
        {"a group is listed again ahead of the one shown", {{"1", QJsonArray{}}, {"2", QJsonArray{2}}}, both},
        {"every group loses its members", both, {{"1", QJsonArray{}}, {"2", QJsonArray{}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list of the case is polled in the live view, then group 2's
        // map is opened.
        QTest::mouseClick(f().m_pBtnLive, Qt::LeftButton);
        setState({{"cc_live_members", c.before}});
        poll();
        chooseGroup(2);
        ASSERT_EQ(f().m_pComGroup->currentData().toLongLong(), 2);
        openMap();
        expectMapOf(2);
        setState({{"cc_live_members", c.after}});
        const int asked = requests(kMapGet).size();
        poll();
        expectMapOfCurrentGroup(asked);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(page->grab().save(aiscenetest::screenshotPath("crowdmap_sim_no_group_left.png")));
}

TEST_F(CrowdMapSim, AShownMapIsEmptiedOnARecorderSwitchAndAskedOfTheNewRecorder)
{
    ASSERT_TRUE(start());
    makeGroupPage();
    chooseGroup(2);
    openMap();
    expectMapOf(2);
    QList<ydChannelData *> otherChannels;
    std::unique_ptr<DeviceIteminfo> other = makeSimRecord(env, recEnv, sim.port("sdk"), 4, otherChannels);
    other->login(true, true, QString());
    ASSERT_TRUE(waitUntil([&] { return other->m_connStatus == 1 && other->m_httpObj && other->m_portType != 2; }, 20000));
    // The scene window hears the recorder it hands to its pages.
    QObject::connect(other.get(), &DeviceIteminfo::sendHttpObjSigAISceneCC, page.get(), &ydAIScene::recHttpResp);
    const int asked = requests(kMapGet).size();
    live()->setCurDevice(other.get());
    // Until the new recorder's groups arrive there is no group to map.
    EXPECT_EQ(f().m_pComGroup->count(), 0);
    expectMapOfCurrentGroup(asked);
    poll();
    ASSERT_GT(f().m_pComGroup->count(), 0);
    expectMapOfCurrentGroup(asked);
    live()->setCurDevice(nullptr);
    expectEmptyMap();
    other.reset();
    // The records' environment now knows these channels under the shared
    // device id: they go after the fixture's own device has logged out.
    extraChannels = otherChannels;
}

TEST_F(CrowdMapSim, AMapArrivingAfterTheLastGroupWentIsDropped)
{
    ASSERT_TRUE(start());
    makeGroupPage();
    chooseGroup(2);
    // Group 2's map answers late; meanwhile a poll finds no group left.
    setMode(kMapGet, {{"mode", "auto"}, {"delay", 1.5}});
    QTest::mouseClick(f().m_pBtnMap, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !requests(kMapGet).isEmpty(); }, 5000));
    setState({{"cc_live_members", QJsonObject{{"1", QJsonArray{}}, {"2", QJsonArray{}}}}});
    poll();
    ASSERT_EQ(f().m_pComGroup->count(), 0);
    ASSERT_FALSE(finished(kMapGet));
    ASSERT_TRUE(waitUntil([&] { return finished(kMapGet); }, 10000));
    QTest::qWait(200);
    expectEmptyMap();
    EXPECT_EQ(requests(kMapGet).size(), 1);
}

TEST_F(CrowdMapSim, ALateMapOfTheGroupShownBeforeIsDropped)
{
    ASSERT_TRUE(start());
    makeGroupPage();
    chooseGroup(2);
    openMap();
    ASSERT_TRUE(mapShown());
    // Group 1's map answers late; group 2's, asked after it, at once.
    setMode(kMapGet, {{"mode", "auto"}, {"delay", 1.5}});
    chooseGroup(1);
    ASSERT_TRUE(waitUntil([&] { return bodies(kMapGet).last() == json(R"({"data":{"GroupId":1}})"); }, 5000));
    setMode(kMapGet, {{"mode", "auto"}});
    chooseGroup(2);
    ASSERT_TRUE(waitUntil([&] { return finished(kMapGet); }, 10000));
    ASSERT_TRUE(mapShown());
    QTest::qWait(200);
    EXPECT_EQ(live()->mapGroupId(), 2);
    EXPECT_EQ(recordPicture(), simPicture(2).convertToFormat(recordPicture().format()));
    ASSERT_EQ(live()->emap()->cameras.size(), 1);
    EXPECT_EQ(live()->emap()->cameras.first()->chnId, 2);
    // Group 1's members are not strays of group 2's map.
    EXPECT_EQ(live()->mapExtras().strays.size(), state().value("cc_map_strays").toArray().size());
}

TEST_F(CrowdMapSim, FailedAndBrokenMapRepliesLeaveTheWindowDisabled)
{
    ASSERT_TRUE(start());
    makeGroupPage();
    chooseGroup(1);
    const struct Case {
        const char *name;
        std::function<void()> fault;
        QString toast;
    } cases[] = {
        {"the device refuses", [&] { setState({{"cc_failed", QJsonObject{{kMapGet, "Map storage busy"}}}}); },
         "Map storage busy"},
        {"a reply that is not JSON", [&] { setMode(kMapGet, {{"mode", "nonjson"}}); }, languageText(226)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setState({{"cc_failed", QJsonObject{}}, {"cc_maps", QJsonObject{}}});
        setMode(kMapGet, {{"mode", "auto"}});
        openMap();
        ASSERT_TRUE(mapShown());
        c.fault();
        hideToast(toasts);
        const int hidden = busy.hidden;
        openMap();
        ASSERT_TRUE(waitUntil([&] { return busy.hidden > hidden; }, 5000));
        QTest::qWait(100);
        EXPECT_FALSE(map()->editable());
        EXPECT_FALSE(map()->form().m_BtnEditEmap->isEnabled());
        EXPECT_TRUE(editor()->hotspots().isEmpty());
        EXPECT_EQ(toastOf(toasts), c.toast);
        // Nothing can be saved over the recorder's map.
        live()->SetCCGroupEmap();
        QTest::qWait(100);
        EXPECT_TRUE(requests(kMapSet).isEmpty());
    }
}

// Saving the map tells the operator whether the recorder kept it.
TEST_F(CrowdMapSim, SavingTheMapSaysWhetherItWorked)
{
    ASSERT_TRUE(start());
    makeGroupPage();
    chooseGroup(1);
    openMap();
    ASSERT_TRUE(mapShown());
    const struct Case {
        const char *name;
        std::function<void()> fault;
        QString toast;
    } cases[] = {
        {"saved", [] {}, languageText(222)},
        {"the device refuses", [&] { setState({{"cc_failed", QJsonObject{{kMapSet, "Map storage full"}}}}); },
         "Map storage full"},
        {"a reply that is not JSON", [&] { setMode(kMapSet, {{"mode", "nonjson"}}); }, languageText(226)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setState({{"cc_failed", QJsonObject{}}});
        setMode(kMapSet, {{"mode", "auto"}});
        c.fault();
        hideToast(toasts);
        const int asked = requests(kMapSet).size();
        const int hidden = busy.hidden;
        live()->SetCCGroupEmap();
        ASSERT_TRUE(waitUntil([&] { return requests(kMapSet).size() > asked && finished(kMapSet); }, 10000));
        ASSERT_TRUE(waitUntil([&] { return busy.hidden > hidden; }, 5000));
        // The toast may follow the busy indicator's end by an event.
        EXPECT_TRUE(waitUntil([&] { return toastOf(toasts) == c.toast; }, 5000)) << toastOf(toasts).toStdString();
    }
}

TEST_F(CrowdMapSim, AGroupWithoutAReferenceSizeGetsItsFirstPictureWithItsPlacesKept)
{
    ASSERT_TRUE(start());
    // Maps the recorder makes for a group answer without a reference size.
    setState({{"cc_map_ref", QJsonArray{0, 0}}});
    makeGroupPage();
    chooseGroup(1);
    openMap();
    ASSERT_TRUE(mapShown());
    const QJsonObject served = simMap(1);
    ASSERT_EQ(served.value("RefWidth").toInt(), 0);
    for (YdClientSvgPushBtn *b : {map()->form().m_BtnAddEmap, map()->form().m_BtnEditEmap,
                                  map()->form().m_BtnFullScreen})
        EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(editor()->hotspots().isEmpty());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("first plan.png");
    const QByteArray bytes = pictureBytes(720, 405, QColor(90, 150, 110));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    hooks.file = file;
    QTest::mouseClick(map()->form().m_BtnAddEmap, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sets() == 1; }, 10000));
    const QJsonObject saved = lastSet();
    EXPECT_EQ(saved.value("GroupId").toInt(), 1);
    EXPECT_EQ(saved.value("MapImage_size").toInt(), bytes.toBase64().size());
    // The size and every place go back as the recorder gave them.
    EXPECT_EQ(saved.value("RefWidth"), served.value("RefWidth"));
    EXPECT_EQ(saved.value("RefHeight"), served.value("RefHeight"));
    EXPECT_EQ(saved.value("CamPos"), served.value("CamPos"));
    openMap();
    ASSERT_TRUE(mapShown());
    EXPECT_EQ(recordPicture().size(), QSize(720, 405));
}

TEST_F(CrowdMapSim, WithoutTheRightNoMapIsSaved)
{
    ASSERT_TRUE(start());
    makeGroupPage();
    chooseGroup(1);
    openMap();
    ASSERT_TRUE(mapShown());
    hooks.allowed = false;
    QTest::mouseClick(map()->form().m_BtnEditEmap, Qt::LeftButton);
    EXPECT_FALSE(editor()->m_editable);
    live()->SetCCGroupEmap();
    EXPECT_EQ(toastOf(toasts), languageText(1752));
    QTest::qWait(200);
    EXPECT_TRUE(requests(kMapSet).isEmpty());
}

TEST_F(CrowdMapSim, AMapReadFromTheRecorderPickedBeforeIsNotSavedToTheNextOne)
{
    ASSERT_TRUE(start());
    makeGroupPage();
    chooseGroup(1);
    openMap();
    ASSERT_TRUE(mapShown());
    // A second record logged in to a recorder whose groups have the same
    // ids; the live page is switched to it while the map view stays shown.
    QList<ydChannelData *> otherChannels;
    std::unique_ptr<DeviceIteminfo> other = makeSimRecord(env, recEnv, sim.port("sdk"), 4, otherChannels);
    other->login(true, true, QString());
    ASSERT_TRUE(waitUntil([&] { return other->m_connStatus == 1 && other->m_httpObj && other->m_portType != 2; }, 20000));
    live()->setCurDevice(other.get());
    poll();
    ASSERT_EQ(f().m_pComGroup->currentData().toLongLong(), 1);
    ASSERT_EQ(f().stackedWidget->currentWidget(), map());
    // Ending an edit, or a save asked for directly, would write the first
    // recorder's cameras and picture over the second one's map.
    const int before = requests(kMapSet).size();
    if (map()->editable()) {
        QTest::mouseClick(map()->form().m_BtnEditEmap, Qt::LeftButton);
        QTest::mouseClick(map()->form().m_BtnEditEmap, Qt::LeftButton);
    }
    hideToast(toasts);
    live()->SetCCGroupEmap();
    QTest::qWait(300);
    EXPECT_EQ(requests(kMapSet).size(), before);
    EXPECT_EQ(toastOf(toasts), languageText(3522)) << "the operator hears that nothing was saved";
    live()->setCurDevice(nullptr);
    other.reset();
    // The records' environment now knows these channels under the shared
    // device id: they go after the fixture's own device has logged out.
    extraChannels = otherChannels;
}

} // namespace
