// The plate snapshot search against a simulated recorder: the search by day,
// channels and plate groups, the pages of 28 fetched one snapshot at a time,
// the day steps, and the plates handed back to the plate list.

#include "date_text.h"
#include "library_support.h"
#include "popuplistwidget.h"
#include "selchannelwidget.h"
#include "yddatetimeedit.h"
#include "ydlineedit.h"
#include "ydlpdpicdialog.h"
#include "ydplatesnapgrid.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

using librarytest::LibraryTest;
using librarytest::SimRecorder;

class TestPlateGrid : public YdPlateSnapGrid {
public:
    using YdPlateSnapGrid::YdPlateSnapGrid;
    void setDevice(DeviceIteminfo *d) override { device = d; }
    void addPlatePics(const QList<SnapedObjRecord> &r) override
    {
        records = r;
        checked.clear();
        ++pages;
    }
    QList<SnapedObjRecord> getCheckedPlates() const override
    {
        QList<SnapedObjRecord> out;
        for (int i = 0; i < records.size(); ++i)
            if (checked.contains(i))
                out << records.at(i);
        return out;
    }
    void setAllChecked(bool on) override
    {
        checked.clear();
        for (int i = 0; on && i < records.size(); ++i)
            checked.insert(i);
    }
    int picCount() const override { return records.size(); }
    void check(int i)
    {
        checked.insert(i);
        emit picSelReq(2);
    }
    DeviceIteminfo *device = nullptr;
    QList<SnapedObjRecord> records;
    QSet<int> checked;
    int pages = 0;
};

class PlateSnapSearchTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        savedGrid = YdLpdPicDialog::gridMaker();
        YdLpdPicDialog::gridMaker() = [this](QWidget *parent) {
            grid = new TestPlateGrid(parent);
            return grid;
        };
        SelChannelWidget::setChannelFiller([](QListWidget *list, DeviceIteminfo *, bool) {
            for (int i = 0; i < 4; ++i)
                new QListWidgetItem(QString("Door %1").arg(i + 1), list);
        });
    }
    void TearDown() override
    {
        dialog.reset();
        YdLpdPicDialog::gridMaker() = savedGrid;
        SelChannelWidget::setChannelFiller({});
        LibraryTest::TearDown();
    }
    // Snapshots of today's wall clock (seconds read as UTC), `n` on channel
    // `chn` in group `group`, an hour apart from `firstHour` on, in reverse
    // order of time.
    static QJsonArray snaps(int n, int chn, int group, const QString &prefix, int dayOffset = 0)
    {
        const qint64 midnight = QDateTime(QDate::currentDate().addDays(dayOffset), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        QJsonArray out;
        for (int i = n - 1; i >= 0; --i)
            out << QJsonObject{{"UUId", QString("%1-%2").arg(prefix).arg(i)},
                               {"Chn", chn},
                               {"GrpId", group},
                               {"Plate", QString("%1%2").arg(prefix).arg(i, 3, 10, QChar('0'))},
                               {"StartTime", midnight + 60 + i * 1400},
                               {"EndTime", midnight + 90 + i * 1400},
                               {"ObjectImage", QString(QByteArray("plate").toBase64())}};
        return out;
    }
    void open(SimRecorder *r)
    {
        dialog = std::make_unique<YdLpdPicDialog>(r->device.get());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    bool settle(SimRecorder *r)
    {
        return yd::test::waitUntil([&] { return r->device->m_httpObj->pendingCount() == 0; });
    }
    int byIdCount(SimRecorder *r) { return r->bodies("/API/AI/SnapedObjects/GetById").size(); }

    std::function<YdPlateSnapGrid *(QWidget *)> savedGrid;
    std::unique_ptr<YdLpdPicDialog> dialog;
    TestPlateGrid *grid = nullptr;
};

// 57 snapshots of today on the checked channels give pages of 28, 28 and 1,
// each snapshot fetched by itself and the page shown in time order; other
// days and unchecked channels stay out.
TEST_F(PlateSnapSearchTest, TodaysSnapshotsArePagedBy28)
{
    SimRecorder *r = addRecorder("Recorder A");
    QJsonArray all = snaps(40, 0, 1, "A");
    for (const QJsonValue &v : snaps(17, 1, 2, "B"))
        all << v;
    for (const QJsonValue &v : snaps(5, 3, 1, "C"))
        all << v; // channel 4, unchecked below
    for (const QJsonValue &v : snaps(3, 0, 1, "Y", -1))
        all << v; // yesterday
    r->set({{"ai_plate_snaps", all}});
    open(r);
    dialog->channels()->list()->item(3)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(dialog->button("m_pBtnSearch"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 28; }, 20000));
    ASSERT_TRUE(settle(r));
    EXPECT_EQ(dialog->uuids().size(), 57);
    EXPECT_EQ(dialog->pageLabel()->text(), "/3");
    EXPECT_EQ(byIdCount(r), 28);
    const QJsonObject search = r->bodies("/API/AI/SnapedObjects/SearchPlate").value(0);
    EXPECT_EQ(search.value("Chn").toArray(), QJsonArray({0, 1, 2}));
    EXPECT_EQ(search.value("StartTime").toString(), formatDate(QDate::currentDate(), "yyyy-MM-dd") + " 00:00:00");
    for (int i = 1; i < grid->records.size(); ++i)
        EXPECT_LE(grid->records.at(i - 1).StartTime, grid->records.at(i).StartTime);
    EXPECT_EQ(grid->records.first().ObjectImage, QByteArray("plate"));
    EXPECT_EQ(grid->device, r->device.get());

    QTest::mouseClick(dialog->findChild<QPushButton *>("m_pBtnLast"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 1; }, 20000));
    ASSERT_TRUE(settle(r));
    EXPECT_EQ(byIdCount(r), 29) << "page 3 asks for one snapshot";
    QTest::mouseClick(dialog->findChild<QPushButton *>("m_pBtnNext"), Qt::LeftButton);
    ASSERT_TRUE(settle(r));
    EXPECT_EQ(byIdCount(r), 29) << "next on the last page does nothing";
    QTest::mouseClick(dialog->findChild<QPushButton *>("m_pBtnFirst"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 28; }, 20000));
    ASSERT_TRUE(settle(r));
    // An empty page box and Enter: the last page.
    dialog->pageEdit()->clear();
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 1; }, 20000));
    EXPECT_EQ(dialog->curPage(), 3);
}

// Page buttons pressed before a page's details have all come: the details
// still queued for the page left arrive first and are not shown on the page
// asked for last, which shows exactly its own snapshots once.
TEST_F(PlateSnapSearchTest, DetailsOfAPageLeftEarlyStayOffTheNextPage)
{
    SimRecorder *r = addRecorder("Recorder A");
    r->set({{"ai_plate_snaps", snaps(57, 0, 1, "A")}});
    open(r);
    QTest::mouseClick(dialog->button("m_pBtnSearch"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 28; }, 20000));
    ASSERT_TRUE(settle(r));

    struct Case {
        const char *what;
        QStringList buttons; // pressed one after the other, no reply in between
        int page;
    };
    const Case cases[] = {
        {"last, then first", {"m_pBtnLast", "m_pBtnFirst"}, 1},
        {"next twice", {"m_pBtnNext", "m_pBtnNext"}, 3},
        {"first, then next", {"m_pBtnFirst", "m_pBtnNext"}, 2},
    };
    for (const Case &c : cases) {
        for (const QString &b : c.buttons)
            QTest::mouseClick(dialog->findChild<QPushButton *>(b), Qt::LeftButton);
        ASSERT_TRUE(settle(r)) << c.what;
        QTest::qWait(50);
        EXPECT_EQ(dialog->curPage(), c.page) << c.what;
        EXPECT_EQ(dialog->outstanding(), 0) << c.what;
        const QStringList own = dialog->uuids().mid(28 * (c.page - 1), 28);
        QStringList shown;
        for (const SnapedObjRecord &rec : grid->records)
            shown << rec.UUId;
        std::sort(shown.begin(), shown.end());
        QStringList expected = own;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown.join(",").toStdString(), expected.join(",").toStdString()) << c.what;
    }
}

// The plate groups of the recorder fill the group pop-up; a checked group
// narrows the search. OK hands back the checked snapshots' plates. The
// picker's frame says what it is for.
TEST_F(PlateSnapSearchTest, AGroupNarrowsTheSearchAndOkHandsBackThePlates)
{
    QString frameTitle;
    SimRecorder *r = addRecorder("Recorder A");
    QJsonArray all = snaps(3, 0, 1, "A");
    for (const QJsonValue &v : snaps(2, 1, 2, "B"))
        all << v;
    r->set({{"ai_plate_snaps", all},
            {"ai_plate_groups", QJsonArray{QJsonObject{{"Id", 1}, {"Name", "Staff"}},
                                           QJsonObject{{"Id", 2}, {"Name", "Guests"}}}}});
    LibraryHooks::get().runDialog = [&](QWidget *content, const QString &title, QWidget *) {
        auto *d = qobject_cast<YdLpdPicDialog *>(content);
        if (!d)
            return -1;
        frameTitle = title;
        d->show();
        EXPECT_TRUE(yd::test::waitUntil([&] { return d->groups()->findChildren<QListWidget *>().value(0) &&
                                                     d->groups()->findChildren<QListWidget *>().value(0)->count() == 3; },
                                        10000))
            << "an all row and two groups";
        QListWidget *rows = d->groups()->findChildren<QListWidget *>().value(0);
        for (int i = 0; rows && i < rows->count(); ++i)
            if (rows->item(i)->text() == "Guests")
                rows->item(i)->setCheckState(Qt::Checked);
        QTest::mouseClick(d->button("m_pBtnSearch"), Qt::LeftButton);
        EXPECT_TRUE(yd::test::waitUntil([&] { return grid->records.size() == 2; }, 20000));
        grid->check(1);
        EXPECT_EQ(d->checkAll()->checkState(), Qt::PartiallyChecked);
        int result = 0;
        QObject::connect(d, &Widget_DialogBase::doneRequest, [&result](int res, QObject *) { result = res; });
        QTest::mouseClick(d->button("m_pBtnOk"), Qt::LeftButton);
        return result;
    };
    QStringList plates;
    ASSERT_TRUE(YdLpdPicDialog::pickPlates(r->device.get(), nullptr, plates));
    EXPECT_EQ(plates, QStringList({"B001"}));
    EXPECT_FALSE(languageText(2282).isEmpty());
    EXPECT_EQ(frameTitle.toStdString(), languageText(2282).toStdString()) << "the capture import's picker";
    EXPECT_EQ(r->bodies("/API/AI/SnapedObjects/SearchPlate").value(0).value("AlarmGroup").toArray(), QJsonArray({2}));
    EXPECT_TRUE(yd::test::waitUntil([&] { return r->paths().contains("/API/AI/SnapedObjects/StopSearch"); }, 10000))
        << "a closed picker stops the search";
}

// The search under a bad recorder: a failed or refused step says so and
// shows nothing; a page one of whose snapshots is refused shows the others
// and says that one failed.
TEST_F(PlateSnapSearchTest, ABadRecorderIsSaidAndWhatCameIsShown)
{
    struct Case {
        const char *what;
        const char *path; // the step answered badly
        QJsonObject mode; // its HTTP answer, when not as the recorder's
        QJsonObject state;
        QStringList shown; // the snapshots on the page
    };
    const QJsonObject refused{{"mode", "reply"},
                              {"body", QJsonObject{{"result", "success"},
                                                   {"data", QJsonObject{{"MsgId", "YdLpdPicDialog_ZEZ"},
                                                                        {"Result", -1}}}}}};
    const Case cases[] = {
        {"search HTTP error", "/API/AI/SnapedObjects/SearchPlate", {{"mode", "error"}, {"status", 500}}, {}, {}},
        {"search not JSON", "/API/AI/SnapedObjects/SearchPlate", {{"mode", "nonjson"}}, {}, {}},
        {"search refused", "/API/AI/SnapedObjects/SearchPlate", refused, {}, {}},
        {"ids HTTP error", "/API/AI/SnapedObjects/GetByIndex", {{"mode", "error"}, {"status", 500}}, {}, {}},
        {"ids refused", "/API/AI/SnapedObjects/GetByIndex", refused, {}, {}},
        {"one snapshot refused", "/API/AI/SnapedObjects/GetById", {},
         {{"ai_plate_snap_refused", QJsonArray{"A-1"}}}, {"A-0", "A-2"}},
        {"every snapshot not JSON", "/API/AI/SnapedObjects/GetById", {{"mode", "nonjson"}}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dialog.reset();
        recorders.clear();
        toasts.clear();
        SimRecorder *r = addRecorder("Recorder A");
        QJsonObject state = c.state;
        state.insert("ai_plate_snaps", snaps(3, 0, 1, "A"));
        r->set(state);
        if (!c.mode.isEmpty()) {
            QJsonObject mode = c.mode;
            mode.insert("path", c.path);
            r->sim.command("http_api", "mode", mode);
        }
        open(r);
        ASSERT_TRUE(settle(r));
        grid->pages = 0;
        QTest::mouseClick(dialog->button("m_pBtnSearch"), Qt::LeftButton);
        ASSERT_TRUE(yd::test::waitUntil([&] { return r->paths().contains(c.path); }, 10000));
        EXPECT_TRUE(yd::test::waitUntil([&] { return toasted(1397); }, 20000)) << "an error is shown";
        ASSERT_TRUE(settle(r));
        EXPECT_EQ(dialog->outstanding(), 0);
        QStringList shown;
        for (const SnapedObjRecord &rec : grid->records)
            shown << rec.UUId;
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(grid->pages, c.path == QString("/API/AI/SnapedObjects/GetById") ? 1 : 0)
            << "a page is drawn once all its snapshots were answered";
        for (const Toast &t : toasts)
            EXPECT_FALSE(t.success) << t.text.toStdString();
    }
}

// What is refused before anything goes out, the day steps, and a reply of
// another window of the same recorder.
TEST_F(PlateSnapSearchTest, RefusedSearchesDayStepsAndForeignReplies)
{
    SimRecorder *r = addRecorder("Recorder A");
    r->set({{"ai_plate_snaps", snaps(2, 0, 1, "A")}});
    open(r);
    ASSERT_TRUE(settle(r));
    const QDate today = QDate::currentDate();
    dialog->endEdit()->setDateTime(QDateTime(today.addDays(-1), QTime(12, 0)));
    QTest::mouseClick(dialog->button("m_pBtnSearch"), Qt::LeftButton);
    EXPECT_TRUE(toasted(473));
    dialog->endEdit()->setDateTime(dialog->startEdit()->dateTime());
    for (int i = 0; i < dialog->channels()->list()->count(); ++i)
        dialog->channels()->list()->item(i)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(dialog->button("m_pBtnSearch"), Qt::LeftButton);
    EXPECT_TRUE(toasted(605));
    ASSERT_TRUE(settle(r));
    EXPECT_FALSE(r->paths().contains("/API/AI/SnapedObjects/SearchPlate"));
    dialog->channels()->list()->item(0)->setCheckState(Qt::Checked);
    toasts.clear();
    QTest::mouseClick(dialog->button("m_pBtnSearch"), Qt::LeftButton);
    ASSERT_TRUE(yd::test::waitUntil([&] { return toasted(1114); }, 10000)) << "equal times are searched";

    dialog->startEdit()->setDateTime(QDateTime(today, QTime(0, 0)));
    dialog->endEdit()->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    dialog->dayBox()->setCurrentIndex(dialog->dayBox()->findData(7));
    QTest::mouseClick(dialog->button("m_pBtnDayPre"), Qt::LeftButton);
    EXPECT_EQ(dialog->startEdit()->dateTime(), QDateTime(today.addDays(-7), QTime(0, 0)));
    EXPECT_EQ(dialog->endEdit()->dateTime(), QDateTime(today.addDays(-1), QTime(23, 59, 59)));
    dialog->startEdit()->setDateTime(QDateTime(today, QTime(0, 0)));
    dialog->endEdit()->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    QTest::mouseClick(dialog->button("m_pBtnDayNext"), Qt::LeftButton);
    EXPECT_EQ(dialog->startEdit()->dateTime(), QDateTime(today.addDays(1), QTime(0, 0)));
    EXPECT_EQ(dialog->endEdit()->dateTime(), QDateTime(today.addDays(7), QTime(23, 59, 59)));

    toasts.clear();
    emit r->device->sendHttpObjSigCognition(
        204, QJsonObject{{"data", QJsonObject{{"MsgId", "ydRecognition"}, {"Result", 0},
                                              {"SnapedObjInfo", QJsonArray{QJsonObject{{"UUId", "x"}}}}}}},
        0);
    EXPECT_TRUE(dialog->uuids().isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
    dialog->grab().save(facepagetest::screenshotDir() + "/library_plate_snapshot_search.png");
}

} // namespace
