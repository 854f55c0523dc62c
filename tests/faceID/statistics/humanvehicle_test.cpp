// The human and vehicle tab: the periods and time points of each report
// type (a table), the type pop-up's "all" entry, and the tab against a
// simulated recorder with its web API: the query of the marked channels and
// the chosen types, the counts charted, refusals, broken and late replies,
// and the exports read back by openpyxl and poppler.
#include "statistics_support.h"
#include "preview_fixture.h"

#include "chartitems.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "humanvehiclereport.h"
#include "model_msghelper.h"
#include "statisticsexchange.h"
#include "widget_popup.h"
#include "yd_clock.h"
#include "ydchanneldata.h"
#include "ydcheckdelegates.h"
#include "ydcombobox.h"
#include "yddataanalysis.h"
#include "yddataanalysishumanvehicle.h"
#include "yddatetimeedit.h"
#include "ydequipmentmodel.h"
#include "ydgroupdata.h"
#include "ydintelligentwidget.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"
#include "model_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <qwt_plot.h>
#include <qwt_scale_div.h>

#include <ctime>

using namespace statisticstest;
using yd::test::waitUntil;

namespace {

// ---- periods ----

// The boundaries are the recorder's wall-clock times, counted without
// daylight saving.
QDateTime wall(const QDate &d, const QTime &t) { return QDateTime(d, t, Qt::UTC); }

// Feeds one date per row through periodOf, then checks timePoints, bucketStart and bucketEnd
// against the period that came back. The three must agree with each other, because the boundaries
// sent to the recorder and the bounds written on export describe the same buckets.
TEST(HumanVehicleReport, EachReportTypeCoversItsPeriodBucketByBucket)
{
    struct Case {
        int type;
        QDate date;
        QDateTime start;
        QDateTime end;
        // Only the leading labels are listed; the check below cuts the real list to this length. A
        // quarter has just three, so there the whole list is compared.
        QStringList firstLabels;
        int buckets;
    };
    // The rows aim at the edges: 2028 is a leap year, so its February has 29 buckets against 28 in
    // 2026, and 31 May and 31 December are last days of a month that must still fall back to 1
    // April and 1 October.
    const Case cases[] = {
        {humanvehicle::Day, QDate(2026, 3, 11), wall(QDate(2026, 3, 11), QTime(0, 0)),
         wall(QDate(2026, 3, 11), QTime(23, 59, 59)), {"0", "1"}, 24},
        // A Wednesday: its week runs from Monday 9 March to Sunday 15.
        {humanvehicle::Week, QDate(2026, 3, 11), wall(QDate(2026, 3, 9), QTime(0, 0)),
         wall(QDate(2026, 3, 15), QTime(23, 59, 59)), {"3.9", "3.10"}, 7},
        // A week across the turn of the year.
        {humanvehicle::Week, QDate(2026, 1, 1), wall(QDate(2025, 12, 29), QTime(0, 0)),
         wall(QDate(2026, 1, 4), QTime(23, 59, 59)), {"12.29", "12.30"}, 7},
        {humanvehicle::Month, QDate(2028, 2, 17), wall(QDate(2028, 2, 1), QTime(0, 0)),
         wall(QDate(2028, 2, 29), QTime(23, 59, 59)), {"1", "2"}, 29},
        {humanvehicle::Month, QDate(2026, 2, 17), wall(QDate(2026, 2, 1), QTime(0, 0)),
         wall(QDate(2026, 2, 28), QTime(23, 59, 59)), {"1", "2"}, 28},
        {humanvehicle::Quarter, QDate(2026, 5, 31), wall(QDate(2026, 4, 1), QTime(0, 0)),
         wall(QDate(2026, 6, 30), QTime(23, 59, 59)), {"4", "5", "6"}, 3},
        {humanvehicle::Quarter, QDate(2026, 12, 31), wall(QDate(2026, 10, 1), QTime(0, 0)),
         wall(QDate(2026, 12, 31), QTime(23, 59, 59)), {"10", "11", "12"}, 3},
        {humanvehicle::Year, QDate(2026, 7, 4), wall(QDate(2026, 1, 1), QTime(0, 0)),
         wall(QDate(2026, 12, 31), QTime(23, 59, 59)), {"1", "2"}, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString() + " type " + std::to_string(c.type));
        const humanvehicle::Period p = humanvehicle::periodOf(c.type, c.date);
        EXPECT_EQ(p.start, c.start);
        EXPECT_EQ(p.end, c.end);
        ASSERT_EQ(p.labels.size(), c.buckets);
        EXPECT_EQ(p.labels.mid(0, c.firstLabels.size()), c.firstLabels);
        // N buckets have N + 1 boundaries, the last one the second after
        // the period's end; every bucket ends a second before the next.
        const QStringList points = humanvehicle::timePoints(c.type, p);
        // An ASSERT, since the loop below indexes points[j] and would run past the end of a
        // shorter list.
        ASSERT_EQ(points.size(), c.buckets + 1);
        EXPECT_EQ(points.first(), formatDateTime(c.start, "yyyy-MM-dd hh:mm:ss"));
        EXPECT_EQ(points.last(), formatDateTime(c.end.addSecs(1), "yyyy-MM-dd hh:mm:ss"));
        for (int j = 0; j < c.buckets; ++j) {
            EXPECT_EQ(formatDateTime(humanvehicle::bucketStart(c.type, p.start, j), "yyyy-MM-dd hh:mm:ss"), points[j]);
            // In the last round this asks bucketStart for the index one past the final bucket, so
            // that index has to be accepted. For a day, bucket 23 ends at 23:59:59, and one second
            // more must equal bucketStart of 24, the next midnight.
            EXPECT_EQ(humanvehicle::bucketEnd(c.type, p.start, j).addSecs(1),
                      humanvehicle::bucketStart(c.type, p.start, j + 1));
        }
    }
}

// A workstation in a zone with daylight saving: the days its clocks change
// still have 24 hourly buckets from midnight to the next midnight.
TEST(HumanVehicleReport, DaysWhenTheClocksChangeStillHaveTwentyFourHours)
{
    // The zone belongs to the whole process, so the old value is kept and put back at the end for
    // the tests that run after this one.
    const QByteArray zoneBefore = qgetenv("TZ");
    // A POSIX zone rule: one hour ahead of UTC, with summer time from the last Sunday in March to
    // the last Sunday in October. In 2026 those are 29 March and 25 October, the first two cases.
    // tzset makes the C library take up the new value.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    struct Case {
        const char *name;
        QDate day;
    };
    const Case cases[] = {
        {"clocks go forward", QDate(2026, 3, 29)},
        {"clocks go back", QDate(2026, 10, 25)},
        {"an ordinary day", QDate(2026, 6, 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const humanvehicle::Period p = humanvehicle::periodOf(humanvehicle::Day, c.day);
        const QStringList points = humanvehicle::timePoints(humanvehicle::Day, p);
        // 24 hours plus the closing midnight. Counting in local time would give 23 hours on the
        // March day and 25 on the October day.
        ASSERT_EQ(points.size(), 25);
        // Each hour is padded to two digits, so hour 3 must read "03:00:00". On 29 March the local
        // hour from 02:00 does not exist, yet its point must still be listed as it stands.
        for (int h = 0; h < 24; ++h)
            EXPECT_EQ(points[h].toStdString(),
                      (formatDate(c.day, "yyyy-MM-dd") + QStringLiteral(" %1:00:00").arg(h, 2, 10, QChar('0')))
                          .toStdString());
        EXPECT_EQ(points[24].toStdString(), (formatDate(c.day.addDays(1), "yyyy-MM-dd") + " 00:00:00").toStdString());
        // The workbook's last bucket ends a second before midnight.
        EXPECT_EQ(formatDateTime(humanvehicle::bucketEnd(humanvehicle::Day, p.start, 23), "yyyy-MM-dd hh:mm:ss")
                      .toStdString(),
                  (formatDate(c.day, "yyyy-MM-dd") + " 23:59:59").toStdString());
    }
    // A null value means the variable was not set at all. It is then removed again, because an
    // empty TZ is a setting of its own and not the same as none.
    if (zoneBefore.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zoneBefore);
    tzset();
}

// Eighteen entries with codes 1 to 19 and 10 left out, so a code cannot be worked out from a
// position in the list beyond the ninth entry.
TEST(HumanVehicleReport, TypeTableHasNoCodeTenAndThePartnerGetsTheFirstSix)
{
    const QList<humanvehicle::ObjectType> all = humanvehicle::objectTypes(false);
    const QList<humanvehicle::ObjectType> partner = humanvehicle::objectTypes(true);
    ASSERT_EQ(all.size(), 18);
    ASSERT_EQ(partner.size(), 6);
    QList<qint64> codes;
    for (const auto &t : all)
        codes << t.code;
    EXPECT_FALSE(codes.contains(10));
    EXPECT_EQ(codes.first(), 1);
    EXPECT_EQ(codes.last(), 19);
    // The partner's list must be a prefix of the full one, with equal codes and equal text
    // numbers, so that both variants ask for the same thing under the same name.
    for (int i = 0; i < partner.size(); ++i) {
        EXPECT_EQ(partner[i].code, all[i].code);
        EXPECT_EQ(partner[i].textNumber, all[i].textNumber);
    }
}

TEST(HumanVehicleReport, RepliesReadMissingKeysAsZeroAndBadCountsAsZero)
{
    // Without a "Result" key the reply counts as result 0 with no counts, so it is not reported as
    // a refusal by the recorder.
    const humanvehicle::Reply missing = humanvehicle::readReply(QJsonObject{{"data", QJsonObject{}}});
    EXPECT_EQ(missing.result, 0);
    EXPECT_TRUE(missing.counts.isEmpty());
    // A negative number and a string become 0 but keep their places, so 4, -2, "x", 4294967295
    // reads as 4, 0, 0, 4294967295. Dropping them would move later counts into the wrong bucket.
    // The last value does not fit a signed 32-bit integer, hence qint64.
    const humanvehicle::Reply r = humanvehicle::readReply(
        QJsonObject{{"data", QJsonObject{{"Result", 0}, {"ObjectCount", QJsonArray{4, -2, "x", 4294967295.0}}}}});
    EXPECT_EQ(r.counts, (QVector<qint64>{4, 0, 0, 4294967295LL}));
    EXPECT_EQ(humanvehicle::readReply(QJsonObject{{"data", QJsonObject{{"Result", 3}}}}).result, 3);
}

// ---- the type pop-up ----

TEST(IntelligentWidget, AllEntryDrivesEveryTypeAndFollowsThem)
{
    loadTexts();
    ydIntelligentWidget popup;
    popup.setTypes({"a", "b", "c"});
    QListWidget *list = popup.list();
    // Three types plus the "all" entry in row 0. A type's number is therefore its row: "a" is 1
    // and "c" is 3 in the maps below.
    ASSERT_EQ(list->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list->item(i)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(0)->text(), languageText(227));
    // 49 is 1 + 16 + 32 in Qt's item flags: selectable, user-checkable and enabled. The item is
    // neither editable nor draggable.
    EXPECT_EQ(int(list->item(1)->flags()), 49);
    QMap<QString, qint64> reported;
    int reports = 0;
    QObject::connect(&popup, &ydIntelligentWidget::clickedGroup, [&](QMap<QString, qint64> m) {
        reported = m;
        ++reports;
    });
    // Stands in for a user's click: the box is flipped first, then the slot is called, as it
    // expects to find the new state already on the item. The count is taken after the flip, so
    // only a report made by the slot itself is accepted, and exactly one.
    const auto click = [&](int row) {
        QListWidgetItem *item = list->item(row);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        const int before = reports;
        // A placeholder that no selection produces. An empty map afterwards must have come from
        // the signal and cannot be left over.
        reported = {{"not reported", 0}};
        popup.OnListItemClicked(item);
        EXPECT_EQ(reports, before + 1);
        return reported;
    };
    // Unchecking "all" unchecks every type: an empty selection.
    EXPECT_TRUE(click(0).isEmpty());
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(popup.checkedNumbers().isEmpty());
    // Checking the types one by one checks "all" with the last of them.
    EXPECT_EQ(click(1), (QMap<QString, qint64>{{"a", 1}}));
    EXPECT_EQ(click(3), (QMap<QString, qint64>{{"a", 1}, {"c", 3}}));
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    // Row 2 is the last one missing, so "all" becomes checked without being clicked. It then
    // appears in the reported map as -1, while checkedNumbers leaves it out and returns just 1, 2
    // and 3.
    const QMap<QString, qint64> all = click(2);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(all, (QMap<QString, qint64>{{languageText(227), -1}, {"a", 1}, {"b", 2}, {"c", 3}}));
    EXPECT_EQ(popup.checkedNumbers(), (QList<qint64>{1, 2, 3}));
    // A close hides it instead.
    popup.show();
    popup.close();
    EXPECT_TRUE(popup.isHidden());
}

// ---- against a simulated recorder ----

const char kObjectsPath[] = "/API/AI/ObjectStatistics/Get";

using ObjectsBusy = statisticstest::CountingBusy;

// Puts the real page in front of a simulated recorder. start() has to succeed before the other
// helpers are used, since the page does not exist until then. Tests prepare the recorder's answer
// with setState, setMode or giveCounts, click through check() and search(), and read back what was
// asked with bodies().
class HumanVehicleSim : public previewtest::LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        loadTexts();
        otherFaces["http_api"] = QJsonObject{};
        loginOverWebApi = true;
        // The message helper and the busy indicator are installed as plain pointers to members of
        // this fixture, so TearDown has to take them out before the fixture goes away.
        Model_MsgHelper::setInstance(&toasts);
        statistics::installBusyIndicator(&busy);
        // Replaces the file dialog, which would otherwise block the test. savePath is read when
        // the export asks for it, so a test sets it just before the click; the filter offered is
        // kept for checking.
        statistics::installSaveFileChooser([this](QWidget *, const QString &filter) {
            askedFilter = filter;
            return savePath;
        });
    }
    void TearDown() override
    {
        // The page goes first because it works on the tree and the device, and the installed hooks
        // stay in place until it is gone. The base class is torn down last.
        page.reset();
        deviceList.reset();
        statistics::installSaveFileChooser(nullptr);
        statistics::installBusyIndicator(nullptr);
        Model_MsgHelper::setInstance(nullptr);
        LiveSim::TearDown();
    }
    bool start()
    {
        if (!startDevice(3))
            return false;
        buildTree();
        ydGroupData *group = tree->findGroup(70);
        // The group and the device are made able to do this search before the page is created, so
        // the page meets a logged-in, online recorder from the start.
        group->humanVehicleCapability = 1;
        group->loggedIn = 1;
        group->offline = 0;
        device->m_supportHumanVehicleSearch = true;
        deviceList = std::make_unique<YdEquipmentModel>();
        deviceList->addDevice(device.get(), false);
        page = std::make_unique<ydDataAnalysisHumanVehicle>(tree.get());
        page->resize(1200, 820);
        page->show();
        // Rows in a collapsed branch have no rectangle on screen, and the tests need one to click
        // on.
        page->form().m_pVehicleTree->expandAll();
        // Mouse clicks and grabbed images need a window that is really on screen, so its exposure
        // is part of a successful start.
        return QTest::qWaitForWindowExposed(page.get());
    }
    const ydDataAnalysisHumanVehicle::Form &form() const { return page->form(); }
    QString toast() const
    {
        // A hidden or never created pop-up reads as an empty text. The last message may still be
        // showing, so call hideToast() before an action whose message is to be checked, or an old
        // text can pass for the new one.
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    void hideToast()
    {
        if (toasts.popup())
            toasts.popup()->hide();
    }
    // Ticks the channel's box in the tree with the mouse.
    void check(int ch)
    {
        YdTreeView *view = form().m_pVehicleTree;
        // The view shows the proxy's rows, so the tree's own index must be mapped before the view
        // can say where the row is.
        const QModelIndex idx = page->treeProxy()->mapFromSource(tree->indexOfItem(channel(ch)));
        ASSERT_TRUE(idx.isValid());
        view->expandAll();
        view->scrollTo(idx);
        QStyleOptionViewItem opt;
        // The delegate works out the box's position from a style option, so one is filled with the
        // view's state and the row's rectangle. The click then lands where the box is drawn,
        // whatever the style or indentation.
        opt.initFrom(view);
        opt.rect = view->visualRect(idx);
        auto *delegate = qobject_cast<YdRoleCheckDelegate *>(view->itemDelegate());
        ASSERT_TRUE(delegate);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, delegate->checkRect(opt, idx).center());
        // The click flips the box. Calling check() for a channel that is already ticked would
        // remove the mark and fail here.
        ASSERT_NE(channel(ch)->checkState(YdCheckRole::FaceStatistics), 0);
    }
    bool search()
    {
        // The count is taken before the click so that an earlier search's end is not mistaken for
        // this one's. Waiting for the indicator to hide covers failures as well as data. A search
        // refused before the indicator shows would run into the 10 second limit, so tests of such
        // refusals click the button directly.
        const int hidden = busy.hidden;
        QTest::mouseClick(form().m_BtnVehicleSearch, Qt::LeftButton);
        return waitUntil([&] { return busy.hidden > hidden; }, 10000);
    }
    QList<QJsonObject> bodies()
    {
        QList<QJsonObject> out;
        // The simulator logs every request to its web API, so other paths are filtered out. The
        // body is logged as a string and has to be parsed once more. The log grows until
        // clearRequests(), which tests call before counting queries.
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
            if (v.toObject().value("path").toString() == QLatin1String(kObjectsPath))
                out << QJsonDocument::fromJson(v.toObject().value("body").toString().toUtf8()).object();
        return out;
    }
    void clearRequests() { sim.command("http_api", "clear"); }
    void setState(const QJsonObject &set) { sim.command("http_api", "device", {{"set", set}}); }
    void setMode(const QJsonObject &mode)
    {
        QJsonObject m = mode;
        m["path"] = kObjectsPath;
        sim.command("http_api", "mode", m);
    }
    QVector<qint64> giveCounts(int n, int seed)
    {
        QVector<qint64> counts;
        QJsonArray arr;
        for (int i = 0; i < n; ++i) {
            // Yields varied values from 0 to 22 that are easy to recompute: n = 7 and seed = 4
            // give 1, 5, 9, 13, 17, 21, 2. The first is always 1, so the reply never consists of
            // zeros alone, which the page reports as no data.
            counts << (i * seed + 1) % 23;
            arr.append(double(counts.last()));
        }
        setState({{"os_counts", arr}});
        return counts;
    }

    std::unique_ptr<YdEquipmentModel> deviceList;
    std::unique_ptr<ydDataAnalysisHumanVehicle> page;
    Model_MsgHelper toasts;
    ObjectsBusy busy;
    QString savePath;
    QString askedFilter;
};

TEST_F(HumanVehicleSim, NothingIsAskedWithoutAMarkedDeviceOrAbleRecorder)
{
    ASSERT_TRUE(start());
    clearRequests();
    // No device marked yet: nothing at all.
    QTest::mouseClick(form().m_BtnVehicleSearch, Qt::LeftButton);
    EXPECT_TRUE(toast().isEmpty());
    check(1);
    EXPECT_EQ(page->markedDevice(), device.get());

    // Each obstacle is set alone and undone before the next, so a message can have only one cause:
    // first the port type, then the missing support, and last the missing marks.
    device->m_portType = 2;
    QTest::mouseClick(form().m_BtnVehicleSearch, Qt::LeftButton);
    EXPECT_EQ(toast(), languageText(1500));
    device->m_portType = 0;
    hideToast();
    device->m_supportHumanVehicleSearch = false;
    QTest::mouseClick(form().m_BtnVehicleSearch, Qt::LeftButton);
    EXPECT_EQ(toast(), languageText(1641));
    device->m_supportHumanVehicleSearch = true;
    // A refused search must not record a device as the one searched.
    EXPECT_EQ(page->searchedDevice(), nullptr);

    // The marks cleared (the device stays the marked one): 605.
    hideToast();
    tree->clearFaceStatisticsSelection();
    QTest::mouseClick(form().m_BtnVehicleSearch, Qt::LeftButton);
    EXPECT_EQ(toast(), languageText(605));
    EXPECT_EQ(busy.shown, 0);
    // Gives a request sent by mistake time to reach the simulator before its log is found empty.
    QTest::qWait(100);
    EXPECT_TRUE(bodies().isEmpty());
}

TEST_F(HumanVehicleSim, DailyCountsOfTheMarkedChannelsAreCharted)
{
    ASSERT_TRUE(start());
    EXPECT_TRUE(form().m_pHumanChart->isHidden());
    EXPECT_TRUE(form().m_ExportVehicle->isHidden());
    check(0);
    check(2);
    const QVector<qint64> counts = giveCounts(24, 5);
    clearRequests();
    ASSERT_TRUE(search());
    EXPECT_EQ(busy.shown, 1);
    EXPECT_EQ(busy.lastSeconds, 35);

    ASSERT_EQ(bodies().size(), 1);
    const QJsonObject body = bodies()[0];
    EXPECT_EQ(body.keys(), QStringList{"data"});
    const QJsonObject data = body.value("data").toObject();
    EXPECT_EQ(data.value("Engine").toInt(), 1);
    // The day is read from the page's own date field, so the test does not depend on today's date
    // or on midnight passing during the run.
    const QDate day = form().dateTimeEdit_Vehicle->date();
    const QJsonArray points = data.value("TimePoints").toArray();
    ASSERT_EQ(points.size(), 25);
    EXPECT_EQ(points.first().toString(), formatDate(day, "yyyy-MM-dd") + " 00:00:00");
    EXPECT_EQ(points[13].toString(), formatDate(day, "yyyy-MM-dd") + " 13:00:00");
    EXPECT_EQ(points.last().toString(), formatDate(day.addDays(1), "yyyy-MM-dd") + " 00:00:00");
    // The 0-based numbers of the marked channels.
    EXPECT_EQ(data.value("Chn").toArray(), QJsonArray({0, 2}));
    // All eighteen types at first, in the order of their texts.
    const QJsonArray types = data.value("Type").toArray();
    ASSERT_EQ(types.size(), 18);
    QStringList texts;
    // The query carries codes, but their order follows the translated texts. The codes are turned
    // back into texts here so that the order can be checked in whichever language is loaded.
    for (const QJsonValue &t : types)
        for (const auto &row : humanvehicle::objectTypes(false))
            if (row.code == t.toInt())
                texts << languageText(row.textNumber);
    QStringList sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end());
    EXPECT_EQ(texts, sorted);

    EXPECT_EQ(page->bucketCounts(), counts);
    EXPECT_EQ(page->bucketLabels().size(), 24);
    EXPECT_FALSE(form().m_pHumanChart->isHidden());
    EXPECT_FALSE(form().m_ExportVehicle->isHidden());
    // With seed 5, 24 buckets pass through every value from 0 to 22, so the largest count is 22
    // and the axis must end at the top that chartValueScale gives for it.
    EXPECT_EQ(form().qwtPlot->axisScaleDiv(QwtPlot::yLeft).upperBound(),
              double(chartValueScale(largestValue(counts)).top));
    // Lets the event loop paint the chart before it is grabbed and its bar-coloured pixels are
    // counted.
    QTest::qWait(50);
    const QImage bars = form().qwtPlot->grab().toImage();
    saveShot(page->grab(), "statistics_humanvehicle_bars.png");
    EXPECT_GT(countColour(bars, QColor(0, 155, 255), 2), 200);
}

TEST_F(HumanVehicleSim, ChosenTypesAndPeriodsReachTheQuery)
{
    ASSERT_TRUE(start());
    check(1);
    // "all" off, then two types on: only their codes go.
    ydIntelligentWidget *popup = page->typePopup();
    QTest::mouseClick(form().m_btnVehicleIntelligent, Qt::LeftButton);
    EXPECT_TRUE(popup->isVisible());
    QListWidget *list = popup->list();
    const auto toggle = [&](int row) {
        QListWidgetItem *item = list->item(row);
        const QRect r = list->visualItemRect(item);
        // The check box sits at the row's left end.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 12, r.center().y()));
    };
    // Everything is checked at first, so one click on "all" clears the list. Rows 1 and 3 are then
    // switched on separately.
    toggle(0);
    ASSERT_EQ(list->item(3)->checkState(), Qt::Unchecked);
    toggle(1);
    toggle(3);
    EXPECT_EQ(page->selectedCodes().size(), 2);
    popup->hide();

    struct Case {
        int reportType;
        int points;
    };
    const QDate leap(2028, 2, 10);
    // Report type and number of time points, one more than the buckets: a week 7 + 1, February
    // 2028 29 + 1, a quarter 3 + 1, a year 12 + 1 and a day 24 + 1.
    const Case cases[] = {{1, 8}, {2, 30}, {3, 4}, {4, 13}, {0, 25}};
    form().dateTimeEdit_Vehicle->setDate(leap);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reportType);
        form().comboBox_VehicleType->setCurrentIndex(c.reportType);
        clearRequests();
        ASSERT_TRUE(search());
        ASSERT_EQ(bodies().size(), 1);
        const QJsonObject data = bodies()[0].value("data").toObject();
        EXPECT_EQ(data.value("TimePoints").toArray().size(), c.points);
        EXPECT_EQ(page->bucketLabels().size(), c.points - 1);
        QJsonArray expectTypes;
        // Compared without sorting, so the order of the codes sent must match selectedCodes() too.
        for (qint64 code : page->selectedCodes())
            expectTypes.append(double(code));
        EXPECT_EQ(data.value("Type").toArray(), expectTypes);
        EXPECT_EQ(data.value("Chn").toArray(), QJsonArray({1}));
    }
    // Codes 1 and 3: the types of rows 1 and 3.
    QList<qint64> codes = page->selectedCodes();
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (QList<qint64>{1, 3}));

    // Everything off: an empty "Type" is sent.
    QTest::mouseClick(form().m_btnVehicleIntelligent, Qt::LeftButton);
    // Two types are still on and "all" is off. The first click therefore checks everything, and
    // only the second clears it.
    toggle(0);
    toggle(0);
    EXPECT_TRUE(page->selectedCodes().isEmpty());
    popup->hide();
    clearRequests();
    ASSERT_TRUE(search());
    EXPECT_EQ(bodies()[0].value("data").toObject().value("Type").toArray(), QJsonArray());
}

TEST_F(HumanVehicleSim, RefusalsAndBrokenRepliesEndTheWaitWithTheirText)
{
    ASSERT_TRUE(start());
    check(0);
    ASSERT_TRUE(search());
    struct Case {
        const char *name;
        QJsonObject state;
        QJsonObject mode;
        int text;
    };
    const Case cases[] = {
        {"Result not 0", {{"os_result", 4}}, {}, 1391},
        {"all counts 0", {{"os_counts", QJsonArray{0, 0, 0}}}, {}, 1390},
        {"no counts", {{"os_counts", QJsonArray{}}}, {}, 1390},
        {"empty reply", {{"os_empty", true}}, {}, 1385},
        {"no JSON", {}, {{"mode", "nonjson"}}, 1385},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every round starts from a normal recorder, and only then are the case's own state and
        // mode applied. Otherwise the result 4 of the first case would hide what the later ones
        // test.
        setState({{"os_result", 0}, {"os_counts", QJsonValue::Null}, {"os_empty", false}});
        setState(c.state);
        setMode({{"mode", "auto"}});
        if (!c.mode.isEmpty())
            setMode(c.mode);
        hideToast();
        const int shown = busy.shown, hidden = busy.hidden;
        ASSERT_TRUE(search());
        EXPECT_EQ(busy.shown, shown + 1);
        // Exactly one hide for each show: a broken reply must neither leave the wait standing nor
        // end it twice.
        EXPECT_EQ(busy.hidden, hidden + 1);
        EXPECT_EQ(toast(), languageText(c.text));
        // A search hides the chart until data arrives.
        EXPECT_TRUE(form().m_pHumanChart->isHidden());
        EXPECT_TRUE(form().m_ExportVehicle->isHidden());
    }
    // Counts 3, 0 and 7: an axis of 0 ... 10 in steps of 2.
    setMode({{"mode", "auto"}});
    setState({{"os_result", 0}, {"os_empty", false}, {"os_counts", QJsonArray{3, 0, 7}}});
    ASSERT_TRUE(search());
    const QwtScaleDiv div = form().qwtPlot->axisScaleDiv(QwtPlot::yLeft);
    EXPECT_EQ(div.upperBound(), 10.0);
    // The six major ticks are 0, 2, 4, 6, 8 and 10. Three counts for a day of 24 buckets are
    // enough to draw a chart.
    EXPECT_EQ(div.ticks(QwtScaleDiv::MajorTick).size(), 6);
}

TEST_F(HumanVehicleSim, ASilentRecorderTimesOutAndOtherTabsRepliesAreIgnored)
{
    ASSERT_TRUE(start());
    check(0);
    ASSERT_TRUE(search());
    ASSERT_EQ(page->searchedDevice(), device.get());
    // Replies of the other tabs on the same device signal.
    for (int index : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(index);
        // The device has one reply signal for all tabs, told apart by its first argument. These
        // indexes must not touch this page, so the hide count stays at the 1 left by the search
        // above.
        emit device->sendHttpObjSigConfig(index, QJsonObject(), 2);
    }
    EXPECT_EQ(busy.hidden, 1);

    // From here the program's time stands still until the test moves it, so the timeout can be
    // reached without waiting for it in real time.
    yd::ManualClock clock(QDateTime::currentDateTime());
    yd::ScopedClock scoped(clock);
    hideToast();
    setMode({{"mode", "silence"}});
    clearRequests();
    QTest::mouseClick(form().m_BtnVehicleSearch, Qt::LeftButton);
    // The clock may move only once the request has reached the simulator. The wait for a reply is
    // then surely running.
    ASSERT_TRUE(waitUntil([&] { return !bodies().isEmpty(); }, 5000));
    QTest::qWait(300);
    // After 300 ms of silence the search is still waiting, so it is the clock's advance that ends
    // it.
    EXPECT_EQ(busy.hidden, 1);
    clock.advance(21000);
    ASSERT_TRUE(waitUntil([&] { return busy.hidden == 2; }, 5000));
    EXPECT_EQ(toast(), languageText(1387));
}

TEST_F(HumanVehicleSim, ExportsWriteEveryBucketWithItsBoundsAndTheDevice)
{
    ASSERT_TRUE(start());
    check(0);
    form().comboBox_VehicleType->setCurrentIndex(humanvehicle::Week);
    form().dateTimeEdit_Vehicle->setDate(QDate(2026, 3, 11));
    const QVector<qint64> counts = giveCounts(7, 4);
    ASSERT_TRUE(search());
    // Changing the combo or the type pick afterwards does not change what is
    // exported: the counts are headed with the types they were asked for.
    form().comboBox_VehicleType->setCurrentIndex(humanvehicle::Day);
    {
        ydIntelligentWidget *popup = page->typePopup();
        QTest::mouseClick(form().m_btnVehicleIntelligent, Qt::LeftButton);
        QListWidget *list = popup->list();
        // Row 0 is "all", so this click clears every type. The heading checked below must still
        // name all eighteen.
        const QRect r = list->visualItemRect(list->item(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 12, r.center().y()));
        popup->hide();
        ASSERT_TRUE(page->selectedCodes().isEmpty());
    }

    // The extra dots check that the format is taken from the last suffix and that the name is kept
    // whole.
    savePath = dir.file("objects.week.11.xlsx");
    QTest::mouseClick(form().m_ExportVehicle, Qt::LeftButton);
    EXPECT_EQ(askedFilter, "xlsx File(*.xlsx);;pdf File(*.pdf)");
    EXPECT_EQ(toast(), savePath);
    const QString script = dir.write("read.py",
        "import json, sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "print(json.dumps([[c.value for c in row] for row in ws.iter_rows()]))\n");
    const ToolRun read = runTool("/usr/bin/python3", {script, savePath});
    ASSERT_EQ(read.exitCode, 0);
    const QJsonArray rows = QJsonDocument::fromJson(read.out.toUtf8()).array();
    ASSERT_EQ(rows.size(), 1 + counts.size());
    QStringList typeTexts;
    for (const auto &t : humanvehicle::objectTypes(false))
        typeTexts << languageText(t.textNumber);
    // The heading joins the type texts with "&" in the same sorted order that the query uses.
    std::stable_sort(typeTexts.begin(), typeTexts.end());
    EXPECT_EQ(rows[0].toArray(),
              QJsonArray({languageText(264), languageText(77), typeTexts.join('&'), languageText(480)}));
    for (int j = 0; j < counts.size(); ++j) {
        SCOPED_TRACE(j);
        const QJsonArray row = rows[j + 1].toArray();
        const QDate d = QDate(2026, 3, 9).addDays(j);
        EXPECT_EQ(row[0].toString(), formatDate(d, "yyyy-MM-dd") + " 00:00:00");
        EXPECT_EQ(row[1].toString(), formatDate(d, "yyyy-MM-dd") + " 23:59:59");
        // openpyxl hands back numeric cells as numbers, so this tells a real number from digits
        // stored as text.
        EXPECT_TRUE(row[2].isDouble());
        EXPECT_EQ(qint64(row[2].toDouble()), counts[j]);
        EXPECT_EQ(row[3].toString(), device->m_name);
    }

    // A PDF of the chart replaces an older file of its name.
    savePath = dir.write("objects.report.pdf", "old");
    hideToast();
    QTest::mouseClick(form().m_ExportVehicle, Qt::LeftButton);
    EXPECT_EQ(toast(), savePath);
    // The PDF's content is checked only where poppler's tools are installed. With -singlefile,
    // pdftoppm adds ".png" to the name without a page number, which is the name loaded below.
    if (haveTool("pdfinfo")) {
        EXPECT_TRUE(runTool("pdfinfo", {savePath}).out.contains("(A4)"));
        EXPECT_TRUE(runTool("pdftotext", {"-layout", savePath, "-"}).out.contains(languageText(1378)));
        const QString shot = QDir(screenshotDir()).filePath("statistics_humanvehicle_report");
        runTool("pdftoppm", {"-r", "40", "-png", "-singlefile", savePath, shot});
        EXPECT_GT(countColour(QImage(shot + ".png"), QColor(0, 155, 255), 10), 100);
    }

    // Another suffix writes nothing.
    savePath = dir.file("objects.txt");
    hideToast();
    QTest::mouseClick(form().m_ExportVehicle, Qt::LeftButton);
    EXPECT_EQ(toast(), languageText(470));
    EXPECT_FALSE(QFileInfo::exists(savePath));
}

TEST_F(HumanVehicleSim, FaceAndHumanVehicleButtonsOfThePageClearTheTreesMarks)
{
    ASSERT_TRUE(start());
    // A second page on the same tree as the fixture's own. check() ticks the box in the fixture's
    // page, the buttons are clicked in this one, and the marks they share live in the tree.
    ydDataAnalysis statisticsPage(nullptr, tree.get());
    statisticsPage.show();
    const ydDataAnalysis::Form &f = statisticsPage.form();
    struct Case {
        QPushButton *button;
        bool clears;
    };
    const Case cases[] = {{f.m_pBtnCrossPage, false}, {f.m_pBtnHeatMapPage, false},
                          {f.m_pBtnCarInfoPage, true},  {f.m_pBtnFaceInfoPage, true},
                          // The tab already shown clears them again.
                          {f.m_pBtnFaceInfoPage, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button->toolTip().toStdString());
        // After a button that keeps the marks the channel is still ticked, and another click would
        // untick it.
        if (channel(1)->checkState(YdCheckRole::FaceStatistics) == 0)
            check(1);
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(channel(1)->checkState(YdCheckRole::FaceStatistics) == 0, c.clears);
        EXPECT_EQ(tree->faceStatisticsChannels().isEmpty(), c.clears);
    }
}

TEST_F(HumanVehicleSim, PartnerBuildOffersSixTypesInItsColour)
{
    Model_Settings *settings = Model_Settings::instance();
    ASSERT_TRUE(settings);
    settings->partnerVariant = true;
    const bool started = start();
    // The setting is shared by the whole process, so it is put back before the ASSERT can leave
    // the test. The page has taken its six types and its colour by then, as the checks below run
    // with the setting off.
    settings->partnerVariant = false;
    ASSERT_TRUE(started);
    EXPECT_EQ(page->typePopup()->list()->count(), 7);
    EXPECT_EQ(form().m_btnVehicleIntelligent->text(), languageText(2684));
    check(0);
    giveCounts(24, 3);
    clearRequests();
    ASSERT_TRUE(search());
    QList<qint64> sent;
    for (const QJsonValue &v : bodies()[0].value("data").toObject().value("Type").toArray())
        sent << qint64(v.toDouble());
    // Codes are sent in the order of their texts, which depends on the language, so they are
    // sorted before the comparison.
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (QList<qint64>{1, 2, 3, 4, 5, 6}));
    QTest::qWait(30);
    const QImage bars = form().qwtPlot->grab().toImage();
    EXPECT_GT(countColour(bars, QColor(248, 48, 0), 2), 100);
    // Not one pixel of the standard bar colour may remain beside the partner's.
    EXPECT_EQ(countColour(bars, QColor(0, 155, 255), 2), 0);
}

} // namespace
