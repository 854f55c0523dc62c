// What the page asks from a shown result, against the simulated recorders:
// a clicked visitor's snapshots fill the playback table only once all are
// in; a double click opens the visitor's detail grid page by page with
// pictures; the snapshot with background opens the face item for the
// library; the calendars mark the recorder's record days, each page only
// from its own queries; video backup takes the chosen snapshots.

#include "repeat_support.h"
#include "test_clock.h"
#include "yd_clock.h"

#include "repeatpicgrid.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydlineedit.h"
#include "ydrepeatvisitorstablemodel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

using repeattest::RepeatTest;
using repeattest::visitor;

class RepeatSnapsTest : public RepeatTest {
protected:
    void SetUp() override
    {
        RepeatTest::SetUp();
        RepeatVisitorsHooks::get().openPlayback = [this](DeviceIteminfo *d, const QVariant &uuid, QWidget *) {
            played << uuid;
            playedOn = d;
            playedRows = YdRepeatVisitorsTableModel::instance()->rowCount();
        };
        RepeatVisitorsHooks::get().openVideoBackup = [this](const QList<QJsonObject> &r, DeviceIteminfo *, QWidget *) {
            backedUp = r;
        };
        RepeatVisitorsHooks::get().openPictureExport = [this](const QList<QJsonObject> &r, DeviceIteminfo *d,
                                                              const QList<QVariant> &ids, QWidget *) {
            exported = r;
            exportedIds = ids;
            exportedFrom = d;
        };
        RepeatVisitorsHooks::get().openFaceItem = [this](DeviceIteminfo *, const QJsonObject &s, bool known, QWidget *) {
            faceItem = s;
            faceItemKnown = known;
            return 0;
        };
    }
    // A finished search of `d` whose visitors are `visitors`.
    void search(YdRepeatVisitors &page, DeviceIteminfo *d, const QJsonArray &visitors, const QJsonArray &faces = {})
    {
        setState(d, {{"repeat_visitors", visitors}, {"repeat_faces", faces}});
        mark(d, 0);
        day(page);
        page.OnSearchClick();
        ASSERT_TRUE(done(page));
        ASSERT_FALSE(page.visitors().isEmpty());
    }
    // Every request of `path` the web recorder of `d` got has been answered,
    // and the record has taken every answer: nothing of it is on its way.
    bool allAnswered(DeviceIteminfo *d, const QString &path)
    {
        return yd::test::waitUntil([&] {
            for (const QJsonValue &v : simOf(d).command("http_api", "requests").value("requests").toArray()) {
                const QJsonObject r = v.toObject();
                if (r.value("path").toString() == path && !r.value("done").toBool() && !r.value("write_failed").toBool())
                    return false;
            }
            return d->httpClient()->pendingCount() == 0;
        }, 20000);
    }
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QList<QVariant> played;
    DeviceIteminfo *playedOn = nullptr;
    int playedRows = -1;
    QList<QJsonObject> backedUp;
    QJsonObject faceItem;
    bool faceItemKnown = false;
    QList<QJsonObject> exported;
    QList<QVariant> exportedIds;
    DeviceIteminfo *exportedFrom = nullptr;
};

// 60 snapshots of one visitor on an HTTP recorder: 60 requests one after
// the other through the device's queue, and only the last reply fills the
// table and opens the playback; over the tunnel one request does it all.
// Two snapshots taken in the same second are both kept.
TEST_F(RepeatSnapsTest, AClickedVisitorsSnapshotsFillThePlaybackTableOnceAllAreIn)
{
    for (DeviceIteminfo *d : {hall, gate}) {
        SCOPED_TRACE(d->m_name.toStdString());
        played.clear();
        QJsonObject many = visitor(1, 60);
        QJsonArray snaps = many.value("snaps").toArray();
        QJsonObject twin = snaps.at(5).toObject();
        twin["StartTime"] = snaps.at(4).toObject().value("StartTime");
        snaps[5] = twin;
        many["snaps"] = snaps;
        YdRepeatVisitors page;
        search(page, d, QJsonArray{visitor(0, 2), many});
        const int before = bodies(d, "/API/AI/SnapedFaces/GetById", "Repeat_GetInfoByTableClick_ZEZ").size();
        page.onVisitorPlay("v001-s000");
        ASSERT_TRUE(yd::test::waitUntil([&] { return !played.isEmpty(); }, 20000));
        const QList<QJsonObject> asked = bodies(d, "/API/AI/SnapedFaces/GetById", "Repeat_GetInfoByTableClick_ZEZ");
        EXPECT_EQ(asked.size() - before, d == gate ? 1 : 60);
        EXPECT_EQ(playedRows, 60) << "the table was full when the playback opened";
        EXPECT_EQ(playedOn, d);
        EXPECT_FALSE(played.first().isValid()) << "the first row plays";
        EXPECT_EQ(page.clickedSnaps().size(), 60);
        EXPECT_EQ(page.clickedSnaps().count(snaps.at(4).toObject().value("StartTime").toInt()), 2);
        const QList<qint64> times = page.clickedSnaps().keys();
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    }
}

// A double click opens the detail grid: the visitor's snapshots paged by
// the page size, with their pictures; the back button returns to the list
// with its page numbers.
TEST_F(RepeatSnapsTest, ADoubleClickPagesTheVisitorsSnapshotsWithPictures)
{
    YdRepeatVisitors page;
    page.resize(930, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    search(page, hall, QJsonArray{visitor(0, 45), visitor(1, 2)});
    QList<QList<QJsonObject>> shown;
    QObject::connect(&page, &YdRepeatVisitors::detailShown, [&](const QList<QJsonObject> &r) {
        if (!r.isEmpty())
            shown << r;
    });
    page.onVisitorDoubleClick("v000-s000");
    ASSERT_TRUE(yd::test::waitUntil([&] { return !shown.isEmpty(); }, 20000));
    EXPECT_TRUE(page.inDetail());
    EXPECT_EQ(page.m_PicWidget->currentIndex(), 1);
    EXPECT_TRUE(page.m_pBtnExit->isVisible());
    EXPECT_EQ(page.m_pLabPage->text(), "/2");
    ASSERT_EQ(shown.last().size(), page.pageSize());
    for (const QJsonObject &o : shown.last())
        EXPECT_FALSE(o.value("FaceImage").toString().isEmpty());
    QTest::mouseClick(page.m_pBtnNext, Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return shown.size() == 2; }, 20000));
    EXPECT_EQ(shown.last().size(), 45 - page.pageSize());

    // Select-all across pages: the picture backup exports every snapshot of
    // the visitor by id through the device, the video backup the shown
    // page's. Unchecking one shown picture leaves the box partly checked.
    QTest::mouseClick(page.m_pCheckAll, Qt::LeftButton);
    QTest::mouseClick(page.m_pBtnBackup, Qt::LeftButton);
    EXPECT_EQ(exportedIds.size(), 45);
    EXPECT_EQ(exportedFrom, hall);
    QTest::mouseClick(page.m_BtnVideoBackUp, Qt::LeftButton);
    EXPECT_EQ(backedUp.size(), 45 - page.pageSize());
    page.selPicObj(0, shown.last().first());
    EXPECT_EQ(page.m_pCheckAll->checkState(), Qt::PartiallyChecked);
    QTest::mouseClick(page.m_pBtnBackup, Qt::LeftButton);
    EXPECT_EQ(exportedIds.size(), 44);
    QTest::mouseClick(page.m_pCheckAll, Qt::LeftButton);
    QTest::mouseClick(page.m_pCheckAll, Qt::LeftButton);
    ASSERT_EQ(page.m_pCheckAll->checkState(), Qt::Unchecked);

    // Without select-all, only the pictures checked on the shown page.
    page.selPicObj(2, shown.last().at(1));
    exportedIds.clear();
    QTest::mouseClick(page.m_pBtnBackup, Qt::LeftButton);
    EXPECT_TRUE(exportedIds.isEmpty());
    ASSERT_EQ(exported.size(), 1);
    EXPECT_EQ(exported.first().value("UUId"), shown.last().at(1).value("UUId"));
    page.selPicObj(0, shown.last().at(1));
    backedUp.clear();
    QTest::mouseClick(page.m_BtnVideoBackUp, Qt::LeftButton);
    EXPECT_TRUE(backedUp.isEmpty());
    EXPECT_TRUE(toasted(1122)) << "nothing chosen";

    page.m_pBtnExit->click();
    EXPECT_FALSE(page.inDetail());
    EXPECT_EQ(page.m_PicWidget->currentIndex(), 0);
    EXPECT_EQ(page.m_pLabPage->text(), "/1");
    EXPECT_FALSE(page.m_BtnVideoBackUp->isVisible());
}

// While the detail grid is up the threshold and sort fields stay off: the
// pictures' arrival, paging and the grid's own playback leave them so, as a
// threshold typed there would rebuild the visitor list behind the grid. The
// back button gives them back.
TEST_F(RepeatSnapsTest, TheDetailGridKeepsThresholdAndSortOff)
{
    for (DeviceIteminfo *d : {hall, gate}) {
        SCOPED_TRACE(d->m_name.toStdString());
        YdRepeatVisitors page;
        page.resize(930, 700);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        search(page, d, QJsonArray{visitor(0, 45), visitor(1, 2)});
        int pages = 0;
        QObject::connect(&page, &YdRepeatVisitors::detailShown, [&](const QList<QJsonObject> &r) {
            if (!r.isEmpty())
                ++pages;
        });
        const auto fieldsOff = [&](const char *when) {
            SCOPED_TRACE(when);
            EXPECT_FALSE(page.m_pLineOccurrences->isEnabled());
            EXPECT_FALSE(page.m_pComboBox->isEnabled());
        };
        page.onVisitorDoubleClick("v000-s000");
        ASSERT_TRUE(yd::test::waitUntil([&] { return pages == 1; }, 20000));
        fieldsOff("first page of snapshots shown");
        QTest::mouseClick(page.m_pBtnNext, Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return pages == 2; }, 20000));
        fieldsOff("second page shown");
        emit page.m_pDetail->FaceIdShowPlaybackSig(QVariant("v000-s030"));
        ASSERT_EQ(played.size(), 1);
        fieldsOff("the grid's playback closed");

        page.m_pBtnExit->click();
        EXPECT_TRUE(page.m_pLineOccurrences->isEnabled());
        EXPECT_TRUE(page.m_pComboBox->isEnabled());
        played.clear();
    }
}

// A failed snapshot request ends the click it served: the next visitor
// clicked is served, and its table holds that visitor's snapshots only (the
// failed click's requests still queued on the device are not sent).
TEST_F(RepeatSnapsTest, AFailedClickLeavesTheVisitorsClickable)
{
    for (DeviceIteminfo *d : {hall, gate}) {
        SCOPED_TRACE(d->m_name.toStdString());
        YdRepeatVisitors page;
        search(page, d, QJsonArray{visitor(0, 5), visitor(1, 3)});
        setState(d, {{"ai_result", QJsonObject{{"/API/AI/SnapedFaces/GetById", 5}}}});
        const int sent = tunnel.sent.size();
        page.onVisitorPlay("v000-s000");
        // The refusal has come and been taken.
        if (d == gate) {
            ASSERT_TRUE(yd::test::waitUntil(
                [&] { return tunnel.sent.size() > sent && tunnel.delivered == tunnel.sent.size(); }, 20000));
        } else {
            ASSERT_TRUE(allAnswered(d, "/API/AI/SnapedFaces/GetById"));
        }
        settle();
        EXPECT_TRUE(played.isEmpty()) << "a failed click opens no playback";
        setState(d, {{"ai_result", QJsonObject()}});
        // The next click's answers come after the failed one's: once it is
        // served, a playback of the failed click would have opened first.
        page.onVisitorPlay("v001-s000");
        ASSERT_TRUE(yd::test::waitUntil([&] { return !played.isEmpty(); }, 20000)) << "the next click is served";
        EXPECT_EQ(played.size(), 1) << "a failed click opens no playback";
        EXPECT_EQ(playedRows, 3);
        for (const QJsonObject &o : page.clickedSnaps())
            EXPECT_TRUE(o.value("UUId").toString().startsWith("v001-")) << o.value("UUId").toString().toStdString();
        played.clear();
    }
}

// A snapshot the recorder no longer holds (overwritten or deleted since
// the search) comes back as an empty list: the click still ends with what
// did arrive, and the next click is served.
TEST_F(RepeatSnapsTest, ASnapshotTheRecorderNoLongerHoldsEndsTheClickWithTheRest)
{
    const struct {
        const char *what;
        bool detail;
    } cases[] = {{"playback", false}, {"detail grid", true}};
    for (DeviceIteminfo *d : {hall, gate}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(d->m_name.toStdString() + " " + c.what);
            played.clear();
            YdRepeatVisitors page;
            page.resize(930, 700);
            search(page, d, QJsonArray{visitor(0, 3), visitor(1, 2)});
            QJsonObject shrunk = visitor(0, 3);
            QJsonArray kept = shrunk.value("snaps").toArray();
            kept.removeAt(1);
            shrunk["snaps"] = kept;
            setState(d, {{"repeat_visitors", QJsonArray{shrunk, visitor(1, 2)}}});
            QList<QList<QJsonObject>> shown;
            QObject::connect(&page, &YdRepeatVisitors::detailShown, [&](const QList<QJsonObject> &r) {
                if (!r.isEmpty())
                    shown << r;
            });
            if (c.detail) {
                page.onVisitorDoubleClick("v000-s000");
                ASSERT_TRUE(yd::test::waitUntil([&] { return !shown.isEmpty(); }, 20000));
                EXPECT_EQ(shown.last().size(), 2);
            } else {
                page.onVisitorPlay("v000-s000");
                ASSERT_TRUE(yd::test::waitUntil([&] { return !played.isEmpty(); }, 20000));
                EXPECT_EQ(playedRows, 2);
            }
            EXPECT_EQ(page.clickedSnaps().size(), 2);
            page.m_pBtnExit->click();
            played.clear();
            page.onVisitorPlay("v001-s000");
            ASSERT_TRUE(yd::test::waitUntil([&] { return !played.isEmpty(); }, 20000)) << "the next click is served";
            EXPECT_EQ(playedRows, 2);
        }
    }
}

// The snapshots of a clicked visitor come late, after the operator has
// searched another recorder: they open no playback and fill nothing, and
// the new result's visitors are served.
TEST_F(RepeatSnapsTest, LateSnapshotsOfARecorderLeftBehindLandNowhere)
{
    YdRepeatVisitors page;
    search(page, hall, QJsonArray{visitor(0, 3), visitor(1, 2)});
    // Hall's answers are held until the operator has searched the other
    // recorder.
    sim.command("http_api", "mode", {{"path", "/API/AI/SnapedFaces/GetById"}, {"mode", "auto"}, {"gate", "left"}});
    const int asked = bodies(hall, "/API/AI/SnapedFaces/GetById", "Repeat_GetInfoByTableClick_ZEZ").size();
    page.onVisitorPlay("v000-s000");
    ASSERT_TRUE(yd::test::waitUntil(
        [&] { return bodies(hall, "/API/AI/SnapedFaces/GetById", "Repeat_GetInfoByTableClick_ZEZ").size() > asked; },
        5000));
    mark(hall, 0, 0);
    search(page, gate, QJsonArray{visitor(5, 2)});
    sim.command("http_api", "open_gate", {{"gate", "left"}});
    ASSERT_TRUE(allAnswered(hall, "/API/AI/SnapedFaces/GetById")) << "Hall's late snapshots came";
    settle();
    EXPECT_TRUE(played.isEmpty()) << "no playback of the recorder left behind";
    for (const QJsonObject &o : page.clickedSnaps())
        EXPECT_FALSE(o.value("UUId").toString().startsWith("v000-")) << o.value("UUId").toString().toStdString();
    sim.command("http_api", "mode", {{"path", "/API/AI/SnapedFaces/GetById"}, {"mode", "auto"}});
    page.onVisitorPlay("v005-s000");
    ASSERT_TRUE(yd::test::waitUntil([&] { return !played.isEmpty(); }, 20000)) << "the new result is served";
    EXPECT_EQ(playedOn, gate);
    EXPECT_EQ(playedRows, 2);
}

// The snapshot with background of a library person carries the person's
// "Id" and "GrpId" and the repeat-visitor mark; a stranger's carries no id.
TEST_F(RepeatSnapsTest, TheBackgroundSnapshotOpensTheFaceItem)
{
    YdRepeatVisitors page;
    search(page, gate, QJsonArray{visitor(0, 3, 21), visitor(1, 2)},
           QJsonArray{QJsonObject{{"Id", 21}, {"GrpId", 6}, {"Name", "Fay"}}});
    for (const char *key : {"v000-s000", "v001-s000"}) {
        SCOPED_TRACE(key);
        faceItem = QJsonObject();
        page.OnOpenInfoPageReq(QString(key));
        ASSERT_TRUE(yd::test::waitUntil([&] { return !faceItem.isEmpty(); }, 10000));
        const bool person = QString(key) == "v000-s000";
        EXPECT_EQ(faceItemKnown, person);
        EXPECT_EQ(faceItem.value("bRepeator"), QJsonValue(true));
        EXPECT_EQ(faceItem.value("UUId").toString(), key);
        EXPECT_EQ(faceItem.contains("GrpId"), person);
        if (person) {
            EXPECT_EQ(faceItem.value("Id").toInt(), 21);
        }
        EXPECT_FALSE(faceItem.value("FaceImage").toString().isEmpty());
    }
    faceItem = QJsonObject();
    const int sent = tunnel.sent.size();
    page.OnOpenInfoPageReq(QString("nobody"));
    EXPECT_TRUE(faceItem.isEmpty()) << "an unknown visitor asks nothing";
    // A known visitor's item follows: once it is open, anything the
    // unknown one had asked would have been sent before it.
    page.OnOpenInfoPageReq(QString("v001-s000"));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !faceItem.isEmpty(); }, 10000));
    EXPECT_EQ(faceItem.value("UUId").toString(), "v001-s000");
    EXPECT_EQ(tunnel.sent.size(), sent + 1) << "an unknown visitor asks nothing";
}

// A month answer of the device the operator has just left marks nothing:
// the calendars show the record days of the chosen device only.
TEST_F(RepeatSnapsTest, AMonthAnswerOfTheDeviceLeftBehindMarksNothing)
{
    setState(hall, {{"repeat_record_days", QJsonArray{"2026-12-03", "2026-12-17"}}});
    YdRepeatVisitors page;
    mark(hall, 0);
    emit page.m_pDateEnd->monthChanged(QDate(2026, 12, 1));
    ASSERT_EQ(page.pendingMonthQueries(), 1);
    mark(gate, 0); // before Hall has answered
    ASSERT_EQ(page.selectedDevice(), gate);
    ASSERT_TRUE(allAnswered(hall, "/API/Playback/SearchMonth/Get"));
    settle();
    ASSERT_EQ(bodies(hall, "/API/Playback/SearchMonth/Get").size(), 1) << "Hall was asked and has answered";
    EXPECT_FALSE(page.m_pDateEnd->calendar()->hasMarkedDays());
    EXPECT_EQ(page.pendingMonthQueries(), 0) << "nothing is kept for the device left behind";
}

// A page that closes before its month reply came, while another page listens
// to the same recorder: the page that stays still gets its own reply, and the
// record of the page that went is freed whoever hears it (under the leak
// checker a record left behind shows, and one freed twice). The replies are
// held by the recorder until the page has gone, and come good or failing.
TEST_F(RepeatSnapsTest, AMonthRecordIsItsAskersWhateverOtherPagesListen)
{
    yd::ScopedClock december{yd::test::clockOn(QDate(2026, 12, 10))};
    setState(hall, {{"repeat_record_days", QJsonArray{"2026-12-03", "2026-12-17"}}});
    const char kMonth[] = "/API/Playback/SearchMonth/Get";
    struct Case {
        const char *name;
        const char *mode;
        bool marks; // the page that stays marks its days
    } cases[] = {
        {"reply good", "auto", true},
        {"reply fails", "nonjson", false},
    };
    for (const Case &c : cases) {
        YdRepeatVisitors stays;
        auto leaves = std::make_unique<YdRepeatVisitors>();
        mark(hall, 0);
        ASSERT_EQ(stays.selectedDevice(), hall) << c.name;
        ASSERT_EQ(leaves->selectedDevice(), hall) << c.name;
        const int before = bodies(hall, kMonth).size();
        sim.command("http_api", "mode", {{"path", kMonth}, {"mode", c.mode}, {"gate", "month"}});
        emit stays.m_pDateEnd->monthChanged(QDate(2026, 12, 1));
        emit leaves->m_pDateEnd->monthChanged(QDate(2026, 12, 1));
        ASSERT_TRUE(yd::test::waitUntil([&] { return bodies(hall, kMonth).size() == before + 2; }, 10000)) << c.name;
        leaves.reset();
        EXPECT_TRUE(hall->httpClient()->hasPendingRequest(YdRepeatVisitors::kMonthIndex))
            << c.name << ": the other page's query is not the closing page's to drop";
        sim.command("http_api", "open_gate", {{"gate", "month"}});
        ASSERT_TRUE(yd::test::waitUntil([&] { return stays.pendingMonthQueries() == 0; }, 10000))
            << c.name << ": the page that stays takes its own reply";
        ASSERT_TRUE(yd::test::waitUntil([&] { return !hall->httpClient()->hasPendingRequest(YdRepeatVisitors::kMonthIndex); },
                                        10000))
            << c.name;
        settle();
        YdCalendar *end = stays.m_pDateEnd->calendar();
        const QSignalBlocker quietEdit(stays.m_pDateEnd), quietCalendar(end);
        for (const QDate &day : {QDate(2026, 12, 3), QDate(2026, 12, 17), QDate(2026, 12, 4)}) {
            end->setSelectedDate(day);
            EXPECT_EQ(end->isSelectedDayMarked(), c.marks && day != QDate(2026, 12, 4))
                << c.name << " " << day.toString(Qt::ISODate).toStdString();
        }
        tree->clearRepeatVisitorsSelection();
    }
    sim.command("http_api", "mode", {{"path", kMonth}, {"mode", "auto"}});
}

// A query the client dropped leaves its record's address with the page that
// asked, and the allocator may give that address to the next record at once:
// another page's. Its reply then carries an address the first page still
// holds; the first page takes nothing (it freed that record, and the other
// page freed it again), and the other page marks its days.
TEST_F(RepeatSnapsTest, AnotherPagesRecordAtAnAddressTheClientFreedIsNotTaken)
{
    yd::ScopedClock december{yd::test::clockOn(QDate(2026, 12, 10))};
    setState(hall, {{"repeat_record_days", QJsonArray{"2026-12-03", "2026-12-17"}}});
    const char kMonth[] = "/API/Playback/SearchMonth/Get";
    YdRepeatVisitors first, second;
    mark(hall, 0);
    sim.command("http_api", "mode", {{"path", kMonth}, {"mode", "auto"}, {"gate", "month"}});
    // The second page listens to the recorder before the first page's
    // record goes: it has asked once, and that query was dropped too.
    emit second.m_pDateEnd->monthChanged(QDate(2026, 12, 1));
    emit first.m_pDateEnd->monthChanged(QDate(2026, 12, 1));
    hall->httpClient()->abortRequests(YdRepeatVisitors::kMonthIndex);
    emit second.m_pDateEnd->monthChanged(QDate(2026, 12, 1));
    ASSERT_TRUE(hall->httpClient()->hasPendingRequest(YdRepeatVisitors::kMonthIndex));
    sim.command("http_api", "open_gate", {{"gate", "month"}});
    ASSERT_TRUE(yd::test::waitUntil([&] { return !hall->httpClient()->hasPendingRequest(YdRepeatVisitors::kMonthIndex); },
                                    10000));
    settle();
    YdCalendar *end = second.m_pDateEnd->calendar();
    const QSignalBlocker quietEdit(second.m_pDateEnd), quietCalendar(end);
    end->setSelectedDate(QDate(2026, 12, 3));
    EXPECT_TRUE(end->isSelectedDayMarked()) << "the second page's reply was taken from it";
    EXPECT_FALSE(first.m_pDateEnd->calendar()->hasMarkedDays()) << "the first page took the second page's reply";
    sim.command("http_api", "mode", {{"path", kMonth}, {"mode", "auto"}});
}

// A calendar's month change marks that calendar's record days; in Persian
// the month before is asked too. A second page on the same device takes
// none of the first page's replies, and nothing is asked without a channel.
TEST_F(RepeatSnapsTest, CalendarsMarkTheRecordDaysOfTheirOwnQueries)
{
    // The marks asked for are of December 2026, and a calendar shows the
    // month of the clock's today.
    yd::ScopedClock december{yd::test::clockOn(QDate(2026, 12, 10))};
    setState(hall, {{"repeat_record_days", QJsonArray{"2026-11-30", "2026-12-03", "2026-12-17"}}});
    for (bool persian : {false, true}) {
        SCOPED_TRACE(persian ? "Persian" : "English");
        RepeatVisitorsHooks::get().language = [persian] { return persian ? 0x200000 : 1; };
        YdRepeatVisitors page, other;
        emit page.m_pDateEnd->monthChanged(QDate(2026, 12, 1));
        settle();
        EXPECT_EQ(page.pendingMonthQueries(), 0) << "no channel: nothing asked";
        mark(hall, 0);
        const int before = bodies(hall, "/API/Playback/SearchMonth/Get").size();
        emit page.m_pDateEnd->monthChanged(QDate(2026, 12, 1));
        ASSERT_TRUE(yd::test::waitUntil([&] { return page.pendingMonthQueries() == 0; }, 10000));
        // In Persian the month before is asked once the month is answered.
        ASSERT_TRUE(yd::test::waitUntil([&] {
            return bodies(hall, "/API/Playback/SearchMonth/Get").size() - before >= (persian ? 2 : 1);
        }, 10000));
        ASSERT_TRUE(allAnswered(hall, "/API/Playback/SearchMonth/Get"));
        settle();
        EXPECT_EQ(page.pendingMonthQueries(), 0);
        const QList<QJsonObject> asked = bodies(hall, "/API/Playback/SearchMonth/Get");
        ASSERT_EQ(asked.size() - before, persian ? 2 : 1);
        EXPECT_EQ(asked.at(before).value("data").toObject().value("search_type").toString(), "Repeat");
        EXPECT_EQ(asked.at(before).value("version").toString(), "1.0");
        YdCalendar *end = page.m_pDateEnd->calendar();
        // Looking at another month would ask for that month's marks.
        const QSignalBlocker quietEdit(page.m_pDateEnd), quietCalendar(end);
        if (persian) {
            EXPECT_EQ(asked.at(before + 1).value("data").toObject().value("start_date").toString(), "11/01/2026")
                << "the month before";
        }
        for (const QDate &day : {QDate(2026, 12, 3), QDate(2026, 12, 17), QDate(2026, 12, 4)}) {
            end->setSelectedDate(day);
            const bool expected = day != QDate(2026, 12, 4);
            EXPECT_EQ(end->isSelectedDayMarked(), expected) << day.toString(Qt::ISODate).toStdString();
        }
        EXPECT_FALSE(page.m_pDateStart->calendar()->hasMarkedDays()) << "only the calendar that asked";
        EXPECT_FALSE(other.m_pDateEnd->calendar()->hasMarkedDays()) << "the other page took nothing";
        tree->clearRepeatVisitorsSelection();
    }
}

} // namespace
