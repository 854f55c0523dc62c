// The repeat-visitor search against two simulated recorders, one over HTTP
// and one over the SDK tunnel: visitors found with the right counts at a
// threshold, merged when the library matches two groups to one person,
// sorted and paged; the chain's faults end the search with a message; two
// pages on one recorder never take each other's replies; closing a page
// that searched stops the recorder's search.

#include "repeat_support.h"

#include "alarmgrpwidget.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydlineedit.h"
#include "ydwaitingdialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

#include <algorithm>

namespace {

using repeattest::RepeatTest;
using repeattest::visitor;

// What the fixture's visitors should give at a threshold: the occurrence
// counts of every visitor seen at least `threshold` times, library faces
// merged (one person per added face), most seen first.
QList<int> expectedCounts(const QJsonArray &visitors, int threshold)
{
    QMap<int, int> byFace;
    QList<int> counts;
    for (const QJsonValue &v : visitors) {
        const int face = v.toObject().value("FaceId").toInt();
        const int n = v.toObject().value("snaps").toArray().size();
        if (face == -1)
            counts << n;
        else
            byFace[face] += n;
    }
    counts << byFace.values();
    QList<int> out;
    for (int n : counts)
        if (n >= threshold)
            out << n;
    std::sort(out.begin(), out.end(), std::greater<int>());
    return out;
}

QList<int> countsOf(const QList<RepeatVisitorInfo> &shown)
{
    QList<int> out;
    for (const RepeatVisitorInfo &v : shown)
        out << v.occurrences();
    return out;
}

struct Device {
    const char *name;
    bool tunnel;
};

// Chooses the face groups named, and only them, in the group popup as the
// operator does; the popup hands its choice over as it closes.
void chooseGroups(YdRepeatVisitors &page, const QStringList &names)
{
    page.OnBtnGroupClick();
    QListWidget *list = page.m_pGroupWidget->list();
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(names.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
    page.m_pGroupWidget->hide();
}

class RepeatSearchTest : public RepeatTest, public ::testing::WithParamInterface<Device> {
protected:
    DeviceIteminfo *target() { return GetParam().tunnel ? gate : hall; }
    // The page shown, on the target's first channel and the snapshot day,
    // listing visitors seen at least twice.
    void openOnTheDay(YdRepeatVisitors &page)
    {
        page.resize(1200, 800);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        mark(target(), 0);
        day(page);
        page.m_pLineOccurrences->setText("2");
    }
};

// Strangers of 1, 2, 3 and 5 snapshots, a library person of 4, and two
// groups of 2 and 3 snapshots that the library knows as one person (added
// face 8): at threshold 2 and 3 the page lists what the recorder holds.
TEST_P(RepeatSearchTest, VisitorsAreFoundCountedMergedAndSorted)
{
    DeviceIteminfo *d = target();
    const QJsonArray visitors{visitor(0, 1), visitor(1, 2), visitor(2, 3), visitor(3, 5),
                              visitor(4, 4, 7), visitor(5, 2, 8), visitor(6, 3, 8, 1)};
    setState(d, {{"repeat_visitors", visitors},
                 {"repeat_faces", QJsonArray{QJsonObject{{"Id", 7}, {"GrpId", 1}, {"Name", "Ann"}},
                                             QJsonObject{{"Id", 8}, {"GrpId", 1}, {"Name", "Bob"}}}}});
    YdRepeatVisitors page;
    page.resize(1200, 800);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    mark(d, 0);
    mark(d, 1);
    ASSERT_EQ(page.selectedDevice(), d);
    day(page);
    page.m_pLineOccurrences->setText("2");
    QTest::mouseClick(page.m_pBtnSearch, Qt::LeftButton);
    ASSERT_TRUE(done(page)) << "the search ends";
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join("; ").toStdString();
    EXPECT_EQ(countsOf(page.shownVisitors()), expectedCounts(visitors, 2));
    EXPECT_EQ(page.visitors().size(), 6) << "the two groups of one person became one visitor";

    // The merged visitor keeps the smaller key's first snapshot, times in UTC.
    const RepeatVisitorInfo bob = page.visitors().value("v005-s000");
    EXPECT_EQ(bob.occurrences(), 5);
    EXPECT_FALSE(bob.isStranger);
    EXPECT_EQ(bob.addedFaceInfo.value("Name").toString(), "Bob");
    EXPECT_EQ(bob.startTime, QDateTime::fromSecsSinceEpoch(repeattest::at(9, 0) + 35, Qt::UTC));
    EXPECT_FALSE(page.visitors().contains("v006-s000"));
    for (const RepeatVisitorInfo &v : page.shownVisitors())
        EXPECT_FALSE(v.snapInfo.value("FaceImage").toString().isEmpty()) << "every shown visitor has its picture";
    EXPECT_TRUE(page.m_pDevname->isVisible());
    EXPECT_TRUE(page.m_pBtnSearch->isEnabled()) << "controls back on";

    // The search asked the channels marked and the page's similarity.
    const QList<QJsonObject> searches = bodies(d, "/API/AI/SnapedFaces/Search", "Repeat_searchSnapedFaces_ZEZ");
    ASSERT_EQ(searches.size(), 1);
    const QJsonObject s = searches.first().value("data").toObject();
    EXPECT_EQ(s.value("Chn").toArray(), (QJsonArray{0, 1}));
    EXPECT_EQ(s.value("Similarity"), QJsonValue(50));
    EXPECT_EQ(s.value("StartTime").toString(), "2026-12-03 00:00:00");
    const QList<QJsonObject> passes = bodies(d, "/API/AI/FilterSnapedFaces/Get", "Repeat_FilterSnapedFaces_ZEZ");
    EXPECT_EQ(passes.size(), 7) << "one grouping pass per group the recorder made";
    for (const QJsonObject &p : passes)
        EXPECT_EQ(p.value("version"), QJsonValue(1));

    // A higher threshold re-pages without asking for snapshots again.
    const int searchesBefore = bodies(d, "/API/AI/SnapedFeaturesId/Get", "Repeat_GetSnapedFeaturesId_ZEZ").size();
    page.m_pLineOccurrences->setText("3");
    ASSERT_TRUE(done(page));
    EXPECT_EQ(countsOf(page.shownVisitors()), expectedCounts(visitors, 3));
    EXPECT_EQ(bodies(d, "/API/AI/SnapedFeaturesId/Get", "Repeat_GetSnapedFeaturesId_ZEZ").size(), searchesBefore);

    // Fewest first.
    page.m_pComboBox->setCurrentIndex(2);
    ASSERT_TRUE(done(page));
    QList<int> ascending = expectedCounts(visitors, 3);
    std::reverse(ascending.begin(), ascending.end());
    EXPECT_EQ(countsOf(page.shownVisitors()), ascending);

    // A threshold above every visitor empties the page, and its grid.
    QList<QList<RepeatVisitorInfo>> emitted;
    QObject::connect(&page, &YdRepeatVisitors::visitorsShown,
                     [&](const QList<RepeatVisitorInfo> &v) { emitted << v; });
    page.m_pLineOccurrences->setText("9");
    EXPECT_TRUE(page.shownVisitors().isEmpty());
    ASSERT_FALSE(emitted.isEmpty());
    EXPECT_TRUE(emitted.last().isEmpty());
    EXPECT_EQ(page.m_pLabPage->text(), "/1");
    page.m_pLineOccurrences->setText("3");
    ASSERT_TRUE(done(page));

    if (!GetParam().tunnel) {
        page.m_pDeviceTree->expandAll();
        EXPECT_TRUE(page.grab().save(facepagetest::screenshotDir() + "/repeat_visitors_page.png"));
    }
}

// The recorder must list the grouped snapshot in its own group and count
// at least one; a reply that does neither ends the search with a message
// instead of going round for ever. No snapshot at all ends it too.
TEST_P(RepeatSearchTest, ABrokenGroupingOrNoSnapshotEndsWithAMessage)
{
    DeviceIteminfo *d = target();
    struct Case {
        const char *fault;
        int toast;
        bool withVisitors;
    } cases[] = {{"nofilter", 1168, true}, {"zero", 1168, true}, {"ftids", 1168, true}, {"", 1201, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        setState(d, {{"repeat_visitors", c.withVisitors ? QJsonArray{visitor(0, 3), visitor(1, 2)} : QJsonArray()},
                     {"repeat_fault", c.fault}});
        toasts.clear();
        YdRepeatVisitors page;
        mark(d, 0);
        day(page);
        const int hidden = busyHidden;
        page.OnSearchClick();
        ASSERT_TRUE(done(page));
        EXPECT_TRUE(toasted(c.toast)) << toasts.join("; ").toStdString();
        EXPECT_TRUE(page.shownVisitors().isEmpty());
        EXPECT_GT(busyHidden, hidden) << "the busy indicator is closed";
        EXPECT_TRUE(page.m_pBtnSearch->isEnabled());
    }
}

// The recorder's face groups are known from its login on, but none is chosen
// until the operator ticks one: a search lists every visitor, strangers
// included, and sends the minimum interval and the similarity.
TEST_P(RepeatSearchTest, WithoutAChosenGroupEveryVisitorIsListed)
{
    DeviceIteminfo *d = target();
    const QJsonArray visitors{visitor(0, 3), visitor(1, 2, 11)};
    setState(d, {{"repeat_visitors", visitors},
                 {"repeat_faces", QJsonArray{QJsonObject{{"Id", 11}, {"GrpId", 5}, {"Name", "Cy"}}}}});
    d->m_faceGroups = {{5, QJsonObject{{"Id", 5}, {"Name", "Staff"}}}};
    YdRepeatVisitors page;
    mark(d, 0);
    EXPECT_TRUE(page.groupIds().isEmpty());
    EXPECT_TRUE(page.m_pLineSimilarity->isEnabled());
    day(page);
    page.m_pLineInterval->setText("30");
    page.m_pLineSimilarity->setText("80");
    page.OnSearchClick();
    ASSERT_TRUE(done(page));
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join("; ").toStdString();
    QStringList shown;
    for (const RepeatVisitorInfo &v : page.shownVisitors())
        shown << (v.isStranger ? QString("stranger") : v.addedFaceInfo.value("Name").toString()) +
                     QString::number(v.occurrences());
    EXPECT_EQ(shown, (QStringList{"stranger3", "Cy2"}));
    const QList<QJsonObject> searches = bodies(d, "/API/AI/SnapedFaces/Search", "Repeat_searchSnapedFaces_ZEZ");
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches.first().value("data").toObject().value("Similarity"), QJsonValue(80));
    const QList<QJsonObject> passes = bodies(d, "/API/AI/FilterSnapedFaces/Get", "Repeat_FilterSnapedFaces_ZEZ");
    ASSERT_FALSE(passes.isEmpty());
    for (const QJsonObject &p : passes)
        EXPECT_EQ(p.value("data").toObject().value("MinInterval"), QJsonValue(30));
}

// A face-group filter: over HTTP the search names the groups and sends no
// similarity; over the tunnel it names the groups' added faces. Either way
// the visitors are the library persons seen in the range.
TEST_P(RepeatSearchTest, AGroupFilterListsTheGroupsPersons)
{
    DeviceIteminfo *d = target();
    const QJsonArray visitors{visitor(0, 3), visitor(1, 2, 11), visitor(2, 4, 12), visitor(3, 5, 13)};
    setState(d, {{"repeat_visitors", visitors},
                 {"repeat_faces", QJsonArray{QJsonObject{{"Id", 11}, {"GrpId", 5}, {"Name", "Cy"}},
                                             QJsonObject{{"Id", 12}, {"GrpId", 5}, {"Name", "Di"}},
                                             QJsonObject{{"Id", 13}, {"GrpId", 6}, {"Name", "Ed"}}}}});
    d->m_faceGroups = {{5, QJsonObject{{"Id", 5}, {"Name", "Staff"}}}};
    YdRepeatVisitors page;
    mark(d, 0);
    chooseGroups(page, {"Staff"});
    EXPECT_EQ(page.groupIds(), (QList<qint64>{5}));
    day(page);
    page.OnSearchClick();
    ASSERT_TRUE(done(page));
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join("; ").toStdString();
    QStringList names;
    for (const RepeatVisitorInfo &v : page.shownVisitors())
        names << v.addedFaceInfo.value("Name").toString() + QString::number(v.occurrences());
    EXPECT_EQ(names, (QStringList{"Di4", "Cy2"}));
    const QList<QJsonObject> s = bodies(d, "/API/AI/SnapedFaces/Search", "Repeat_searchSnapedFacesGrp_ZEZ");
    ASSERT_EQ(s.size(), 1);
    const QJsonObject data = s.first().value("data").toObject();
    if (GetParam().tunnel) {
        EXPECT_EQ(data.value("FaceInfo").toArray(), (QJsonArray{QJsonObject{{"Id", 11}}, QJsonObject{{"Id", 12}}}));
        EXPECT_EQ(data.value("count"), QJsonValue(2));
        EXPECT_TRUE(data.contains("Similarity"));
    } else {
        EXPECT_EQ(data.value("AlarmGroup").toArray(), (QJsonArray{5}));
        EXPECT_FALSE(data.contains("Similarity"));
    }
}

// A recorder may send fewer snapshots per page than asked: the next page
// starts after what came and asks for the rest, until the search's count has
// come, in the plain search (feature ids) and in the group search (matched
// snapshots by index) alike.
TEST_P(RepeatSearchTest, ShortPagesAreFollowedUntilTheCountHasCome)
{
    DeviceIteminfo *d = target();
    // 12 snapshots, 9 of them of the Staff group's persons.
    const QJsonArray visitors{visitor(0, 3), visitor(1, 4, 11), visitor(2, 5, 12)};
    setState(d, {{"repeat_visitors", visitors},
                 {"repeat_faces", QJsonArray{QJsonObject{{"Id", 11}, {"GrpId", 5}, {"Name", "Cy"}},
                                             QJsonObject{{"Id", 12}, {"GrpId", 5}, {"Name", "Di"}}}},
                 {"repeat_page_cap", 5}});
    d->m_faceGroups = {{5, QJsonObject{{"Id", 5}, {"Name", "Staff"}}}};
    struct Case {
        const char *what;
        QStringList groups;
        const char *path;
        const char *msgId;
        QList<QPair<int, int>> pages; // StartIndex, Count
        QList<int> counts;
    } cases[] = {
        {"plain", {}, "/API/AI/SnapedFeaturesId/Get", "Repeat_GetSnapedFeaturesId_ZEZ", {{0, 12}, {5, 7}, {10, 2}},
         {5, 4, 3}},
        {"groups", {"Staff"}, "/API/AI/SnapedFaces/GetByIndex", "Repeat_GetSnapedFaces_ZEZ", {{0, 9}, {5, 4}}, {5, 4}},
    };
    YdRepeatVisitors page;
    ASSERT_NO_FATAL_FAILURE(openOnTheDay(page));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        chooseGroups(page, c.groups);
        ASSERT_EQ(page.groupIds().isEmpty(), c.groups.isEmpty());
        const int before = bodies(d, c.path, c.msgId).size();
        toasts.clear();
        page.OnSearchClick();
        ASSERT_TRUE(done(page));
        EXPECT_TRUE(toasts.isEmpty()) << toasts.join("; ").toStdString();
        QList<QPair<int, int>> asked;
        const QList<QJsonObject> sent = bodies(d, c.path, c.msgId);
        for (int i = before; i < sent.size(); ++i) {
            const QJsonObject data = sent.at(i).value("data").toObject();
            asked << qMakePair(data.value("StartIndex").toInt(), data.value("Count").toInt());
        }
        EXPECT_EQ(asked, c.pages);
        EXPECT_EQ(countsOf(page.shownVisitors()), c.counts);
    }
}

// Face ids are 64-bit: two library persons whose ids lie beyond an int
// stay two visitors, each with its own snapshots and name.
TEST_P(RepeatSearchTest, AGroupFilterKeepsPersonsWhoseFaceIdsLieBeyondAnInt)
{
    DeviceIteminfo *d = target();
    const qint64 first = (qint64(1) << 32) + 1, second = (qint64(1) << 32) + 2;
    auto person = [](int v, int times, qint64 face) {
        QJsonObject o = visitor(v, times);
        o["FaceId"] = face;
        return o;
    };
    setState(d, {{"repeat_visitors", QJsonArray{visitor(0, 3), person(1, 2, first), person(2, 4, second)}},
                 {"repeat_faces", QJsonArray{QJsonObject{{"Id", first}, {"GrpId", 5}, {"Name", "Cy"}},
                                             QJsonObject{{"Id", second}, {"GrpId", 5}, {"Name", "Di"}}}}});
    d->m_faceGroups = {{5, QJsonObject{{"Id", 5}, {"Name", "Staff"}}}};
    YdRepeatVisitors page;
    mark(d, 0);
    chooseGroups(page, {"Staff"});
    day(page);
    page.OnSearchClick();
    ASSERT_TRUE(done(page));
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join("; ").toStdString();
    QStringList names;
    QList<qint64> ids;
    for (const RepeatVisitorInfo &v : page.shownVisitors()) {
        names << v.addedFaceInfo.value("Name").toString() + QString::number(v.occurrences());
        ids << v.matchedFaceId;
    }
    EXPECT_EQ(names, (QStringList{"Di4", "Cy2"}));
    EXPECT_EQ(ids, (QList<qint64>{second, first}));
}

// The busy indicator is modal and handles the replies inside its own loop:
// a search, or a visitor's snapshots for the detail grid, is one wait that
// ends when the result is shown, however many requests the chain sends on
// the way (one per picture over HTTP), and not by its time limit.
TEST_P(RepeatSearchTest, TheBusyIndicatorEndsWithTheResult)
{
    DeviceIteminfo *d = target();
    setState(d, {{"repeat_visitors", QJsonArray{visitor(0, 2), visitor(1, 3), visitor(2, 4), visitor(3, 5)}}});
    ydWaitingDialog waiting;
    int waits = 0;
    RepeatVisitorsHooks::get().showBusy = [&](QWidget *anchor, int seconds) {
        ++waits;
        waiting.showWaiting(anchor, seconds);
    };
    RepeatVisitorsHooks::get().hideBusy = [&] { waiting.hideWaiting(); };
    YdRepeatVisitors page;
    ASSERT_NO_FATAL_FAILURE(openOnTheDay(page));
    int details = 0;
    QObject::connect(&page, &YdRepeatVisitors::detailShown, [&](const QList<QJsonObject> &r) {
        if (!r.isEmpty())
            ++details;
    });

    // What the recorder's hub reported failed: its own message goes to the
    // program's toasts, not the page's, and a failure ends the search empty.
    QStringList failed;
    QObject::connect(d->m_faceOperate, &FaceOperateObj::Req_Failed, &page,
                     [&](int index) { failed << QString::number(index); });

    // Each action returns once its wait is over.
    QElapsedTimer clock;
    clock.start();
    page.OnSearchClick();
    EXPECT_LT(clock.elapsed(), 20000) << "the search's wait outlived its result";
    EXPECT_FALSE(page.searching());
    // An empty result names the way the search ended.
    ASSERT_EQ(page.shownVisitors().size(), 4)
        << "toasts: " << toasts.join("; ").toStdString() << "; failed requests: " << failed.join(", ").toStdString()
        << "; busy waits: " << waits << "; after " << clock.elapsed() << " ms";
    EXPECT_EQ(waiting.pendingWaits(), 0);
    EXPECT_GT(waits, 0);

    clock.restart();
    page.onVisitorDoubleClick(page.shownVisitors().first().uuid);
    EXPECT_LT(clock.elapsed(), 20000) << "the snapshots' wait outlived the detail page";
    EXPECT_EQ(details, 1);
    EXPECT_EQ(waiting.pendingWaits(), 0);
}

INSTANTIATE_TEST_SUITE_P(Recorders, RepeatSearchTest,
                         ::testing::Values(Device{"Http", false}, Device{"Tunnel", true}),
                         [](const ::testing::TestParamInfo<Device> &i) { return std::string(i.param.name); });

// 45 visitors on a page of 40: two pages; the second shows five, asks their
// pictures one by one and then the library faces of those five only.
TEST_F(RepeatTest, TheSecondPageAsksOnlyItsOwnPicturesAndFaces)
{
    QJsonArray visitors;
    for (int v = 0; v < 45; ++v)
        visitors << visitor(v, 2 + v % 3, v % 2 ? 100 + v : -1);
    setState(hall, {{"repeat_visitors", visitors}});
    YdRepeatVisitors page;
    page.resize(930, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    mark(hall, 0);
    day(page);
    page.OnSearchClick();
    ASSERT_TRUE(done(page));
    EXPECT_EQ(page.pageSize(), 40);
    EXPECT_EQ(page.m_pLabPage->text(), "/2");
    EXPECT_EQ(page.shownVisitors().size(), 40);
    EXPECT_FALSE(page.m_pBtnPrev->isEnabled());
    const int picsBefore = bodies(hall, "/API/AI/SnapedFaces/GetById", "Repeat_GetSnapedFacesByIdWithImage_ZEZ").size();
    QTest::mouseClick(page.m_pBtnNext, Qt::LeftButton);
    ASSERT_TRUE(done(page));
    const QList<RepeatVisitorInfo> shown = page.shownVisitors();
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(page.m_pLinePage->text(), "2");
    EXPECT_FALSE(page.m_pBtnNext->isEnabled());
    const QList<QJsonObject> pics = bodies(hall, "/API/AI/SnapedFaces/GetById", "Repeat_GetSnapedFacesByIdWithImage_ZEZ");
    ASSERT_EQ(pics.size() - picsBefore, 5);
    for (int i = picsBefore; i < pics.size(); ++i)
        EXPECT_EQ(pics.at(i).value("data").toObject().value("UUIds").toArray().size(), 1);
    QJsonArray matched;
    for (const RepeatVisitorInfo &v : shown)
        if (v.matchedFaceId != -1)
            matched << v.matchedFaceId;
    const QList<QJsonObject> faces = bodies(hall, "/API/AI/AddedFaces/GetById", "Repeat_GetAddedFacesById_ZEZ");
    ASSERT_FALSE(faces.isEmpty());
    EXPECT_EQ(faces.last().value("data").toObject().value("FacesId").toArray(), matched);

    // Return on a page beyond the count is refused.
    page.m_pLinePage->setText("3");
    QTest::keyClick(&page, Qt::Key_Return);
    EXPECT_TRUE(toasted(192));
}

// Two pages on one recorder: the one that did not ask takes nothing, and
// the one that asked is not disturbed by the other's search.
TEST_F(RepeatTest, TwoPagesOnOneRecorderNeverTakeEachOthersReplies)
{
    const QJsonArray visitors{visitor(0, 3), visitor(1, 2), visitor(2, 4)};
    setState(hall, {{"repeat_visitors", visitors}});
    YdRepeatVisitors first, second;
    mark(hall, 0);
    ASSERT_EQ(second.selectedDevice(), hall) << "both pages follow the tree's device";
    day(first);
    day(second);
    first.OnSearchClick();
    ASSERT_TRUE(done(first));
    EXPECT_TRUE(second.visitors().isEmpty()) << "a page that did not search keeps nothing";
    const QList<int> firstCounts = countsOf(first.shownVisitors());
    setState(hall, {{"repeat_visitors", QJsonArray{visitor(0, 6)}}});
    second.OnSearchClick();
    ASSERT_TRUE(done(second));
    EXPECT_EQ(countsOf(second.shownVisitors()), QList<int>{6});
    EXPECT_EQ(countsOf(first.shownVisitors()), firstCounts) << "the first page's result stands";
    EXPECT_EQ(first.visitors().size(), 3);
}

// A failed request ends the search; the replies still on their way are
// dropped, and a later search starts clean.
TEST_F(RepeatTest, AFailedRequestEndsTheSearchAndItsLateRepliesAreDropped)
{
    setState(hall, {{"repeat_visitors", QJsonArray{visitor(0, 3), visitor(1, 2)}},
                    {"ai_result", QJsonObject{{"/API/AI/MatchAddedFaces/Get", 5}}}});
    YdRepeatVisitors page;
    mark(hall, 0);
    day(page);
    page.OnSearchClick();
    ASSERT_TRUE(yd::test::waitUntil([&] { return !page.searching(); }, 20000));
    EXPECT_TRUE(page.shownVisitors().isEmpty());
    EXPECT_TRUE(page.m_pBtnSearch->isEnabled());
    QTest::qWait(200);
    EXPECT_TRUE(page.shownVisitors().isEmpty()) << "nothing arrives after the failure";
    setState(hall, {{"ai_result", QJsonObject()}});
    page.OnSearchClick();
    ASSERT_TRUE(done(page));
    EXPECT_EQ(countsOf(page.shownVisitors()), (QList<int>{3, 2}));
}

// Closing a page that searched stops that recorder's search once; a page
// that never searched stops nothing.
TEST_F(RepeatTest, ClosingAPageStopsTheSearchedRecordersSearch)
{
    setState(hall, {{"repeat_visitors", QJsonArray{visitor(0, 2)}}});
    setState(gate, {{"repeat_visitors", QJsonArray{visitor(0, 2)}}});
    for (DeviceIteminfo *d : {hall, gate}) {
        SCOPED_TRACE(d->m_name.toStdString());
        {
            YdRepeatVisitors idle;
            mark(d, 0);
        }
        QTest::qWait(200);
        EXPECT_EQ(deviceState(d).value("repeat_stops").toInt(), 0);
        {
            YdRepeatVisitors page;
            mark(d, 0);
            day(page);
            page.OnSearchClick();
            ASSERT_TRUE(done(page));
        }
        EXPECT_TRUE(yd::test::waitUntil([&] { return deviceState(d).value("repeat_stops").toInt() == 1; }, 5000));
    }
}

} // namespace
