// The face statistics tab: periods and buckets in one time spec, the paging
// of the tally and the workbook's rows (tables and a small fixture), and the
// tab against a simulated recorder: 25000 records fetched in pages of 10000,
// each counted once per bucket and group, bars, pie and legend, refusals,
// and the exports read back by openpyxl and poppler.
#include "date_text.h"
#include "statistics_support.h"
#include "preview_fixture.h"

#include "alarmgrpwidget.h"
#include "chartitems.h"
#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "facestatisticsreport.h"
#include "model_msghelper.h"
#include "statisticsexchange.h"
#include "widget_popup.h"
#include "ydchanneldata.h"
#include "ydcheckdelegates.h"
#include "ydcombobox.h"
#include "yddataanalysisface.h"
#include "yddatetimeedit.h"
#include "ydequipmentmodel.h"
#include "ydgroupdata.h"
#include "ydhollowpiechart.h"
#include "ydpieproportionitem.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <qwt_plot.h>

using namespace statisticstest;
using yd::test::waitUntil;
namespace fs = facestatistics;

namespace {

// Fixed to UTC so that the expected seconds do not depend on the zone of the machine that runs the
// tests.
QDateTime utcAt(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC);
}

// A period ends at 23:59:59 of its last day, not at the following midnight. Hour labels count from
// 0, those of days and months from 1, and the December rows check that the end stays within the
// year.
TEST(FaceStatisticsReport, PeriodsAndTheirLabels)
{
    struct Case {
        int type;
        QDate date;
        QDateTime start;
        QDateTime end;
        QStringList labels; // first ones, or all when short
        int count;
    };
    const Case cases[] = {
        {fs::Day, QDate(2024, 3, 5), utcAt(2024, 3, 5), utcAt(2024, 3, 5, 23, 59, 59), {"0", "1"}, 24},
        // Sunday 7 January 2024: its week is 1 to 7 January.
        {fs::Week, QDate(2024, 1, 7), utcAt(2024, 1, 1), utcAt(2024, 1, 7, 23, 59, 59),
         {"1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7"}, 7},
        {fs::Month, QDate(2024, 12, 9), utcAt(2024, 12, 1), utcAt(2024, 12, 31, 23, 59, 59), {"1", "2"}, 31},
        {fs::Quarter, QDate(2024, 11, 20), utcAt(2024, 10, 1), utcAt(2024, 12, 31, 23, 59, 59),
         {"10", "11", "12"}, 3},
        {fs::Year, QDate(2024, 6, 1), utcAt(2024, 1, 1), utcAt(2024, 12, 31, 23, 59, 59), {"1", "2"}, 12},
        // An unknown type is a day.
        {9, QDate(2024, 6, 1), utcAt(2024, 6, 1), utcAt(2024, 6, 1, 23, 59, 59), {"0"}, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const fs::Period p = fs::fillTimeRange(c.type, c.date);
        EXPECT_EQ(p.start, c.start);
        EXPECT_EQ(p.end, c.end);
        ASSERT_EQ(p.labels.size(), c.count);
        // Only as many labels as the row lists are compared: the month row gives "1" and "2" and
        // leaves the other 29 to the count above.
        EXPECT_EQ(p.labels.mid(0, c.labels.size()), c.labels);
    }
}

// bucketOf is given no period start, so the bucket follows from the time itself: 29 February is
// day 29 and gives 28, November is the second month of its quarter and gives 1. An unknown type
// gives 24, one past the last hour, although fillTimeRange treats such a type as a day.
TEST(FaceStatisticsReport, RecordsFallIntoTheBucketsOfTheirUtcTime)
{
    struct Case {
        int type;
        QDateTime at;
        int bucket;
    };
    const Case cases[] = {
        {fs::Day, utcAt(2024, 3, 5, 23, 30), 23},
        {fs::Day, utcAt(2024, 3, 5, 0, 0), 0},
        {fs::Week, utcAt(2024, 1, 1, 12), 0},
        {fs::Week, utcAt(2024, 1, 7, 23, 59, 59), 6},
        {fs::Month, utcAt(2024, 2, 29, 1), 28},
        {fs::Quarter, utcAt(2024, 11, 20), 1},
        {fs::Year, utcAt(2024, 12, 31, 23), 11},
        {7, utcAt(2024, 12, 31, 23), 24},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fs::bucketOf(c.type, quint32(c.at.toSecsSinceEpoch())), c.bucket)
            << c.type << " " << c.at.toString(Qt::ISODate).toStdString();
    // The range and the buckets agree: the range's first and last second
    // fall into the first and last bucket whatever the workstation's zone.
    for (int type = 0; type < 5; ++type) {
        // 20 November lies inside each of the five periods rather than on an edge. For the month,
        // 1 November 00:00:00 has to give 0 and 30 November 23:59:59 has to give 29, the last of
        // 30 labels.
        const fs::Period p = fs::fillTimeRange(type, QDate(2024, 11, 20));
        EXPECT_EQ(fs::bucketOf(type, quint32(p.start.toSecsSinceEpoch())), 0) << type;
        EXPECT_EQ(fs::bucketOf(type, quint32(p.end.toSecsSinceEpoch())), p.labels.size() - 1) << type;
    }
}

TEST(FaceStatisticsReport, PagesOfTenThousandUpToTheTotal)
{
    struct Case {
        int total;
        QList<QPair<int, int>> pages;
    };
    const Case cases[] = {
        {25000, {{0, 10000}, {10000, 10000}, {20000, 10000}, {25000, 5000}}},
        {10000, {{0, 10000}, {10000, 10000}}},
        {5000, {{0, 5000}, {5000, 5000}}},
        {1, {{0, 1}, {1, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.total);
        fs::Tally tally;
        // start() returns the first page and nextPage() overwrites p with the following one until
        // it returns false. No page is handed to the tally here, so the sequence comes from the
        // total alone and not from what was received.
        fs::Page p = tally.start(c.total, 24, {});
        QList<QPair<int, int>> asked{{p.startIndex, p.count}};
        while (tally.nextPage(p))
            asked.append({p.startIndex, p.count});
        EXPECT_EQ(asked, c.pages);
    }
    fs::Tally none;
    // A total of zero gives a page with a count of 0, so there is nothing to fetch.
    EXPECT_EQ(none.start(0, 24, {}).count, 0);
}

TEST(FaceStatisticsReport, TallyAndWorkbookOfADayWithThreeGroups)
{
    fs::Tally tally;
    // addPage() is given no report type, so the tally has to know it beforehand to place a record
    // in an hour rather than in a day or a month.
    tally.setReportType(fs::Day);
    const QDateTime start = utcAt(2024, 3, 5);
    // The group ids handed in begin at zero, which is why group 4 shows up below with a count of 0
    // although no record names it.
    tally.start(5, 24, {1, 2, 4});
    // The time lies 59 seconds into the hour h. JSON numbers are doubles, and these hold whole
    // seconds of this size exactly.
    const auto rec = [&](int h, int g) {
        return QJsonObject{{"Time", double(start.addSecs(h * 3600 + 59).toSecsSinceEpoch())}, {"Group", g}};
    };
    // One record of another day is out of this period's buckets only when
    // its hour says so: the recorder filtered the range already.
    tally.addPage(QJsonArray{rec(0, 1), rec(0, 2), rec(7, 2), rec(23, 9), rec(7, 2)}, 5);
    EXPECT_EQ(tally.received(), 5);
    EXPECT_EQ(tally.bucketCounts()[0], 2);
    EXPECT_EQ(tally.bucketCounts()[7], 2);
    EXPECT_EQ(tally.bucketCounts()[23], 1);
    // An unknown group enters the counts.
    EXPECT_EQ(tally.groupCounts(), (QMap<int, qint64>{{1, 1}, {2, 3}, {4, 0}, {9, 1}}));

    const QList<QVariantList> rows =
        fs::workbookRows(fs::Day, start, tally, {{1, "staff"}, {2, "guests"}, {4, "Stranger"}}, "S", "E", "T");
    // A header, 24 hours, an empty row and the totals make 27. The hour h stands in row h + 1, so
    // 07:00 is rows[8].
    ASSERT_EQ(rows.size(), 27);
    // Two time columns, one column per named group, an empty one, then the total: with three
    // groups the total lands in column 6.
    EXPECT_EQ(rows[0], (QVariantList{"S", "E", "staff", "guests", "Stranger", QVariant(), "T"}));
    EXPECT_EQ(rows[8][0].toString(), "2024-03-05 07:00:00");
    EXPECT_EQ(rows[8][1].toString(), "2024-03-05 07:59:59");
    EXPECT_EQ(rows[8][3].toLongLong(), 2);
    EXPECT_EQ(rows[8][6].toLongLong(), 2);
    EXPECT_TRUE(rows[25].isEmpty());
    EXPECT_EQ(rows[26][0].toString(), "T");
    // Totals by group id from column 3, then the received count one column
    // after an empty one.
    EXPECT_EQ(rows[26].mid(2, 4), (QVariantList{1LL, 3LL, 0LL, 1LL}));
    EXPECT_FALSE(rows[26][6].isValid());
    EXPECT_EQ(rows[26][7].toInt(), 5);
}

// ---- against a simulated recorder ----

using FaceBusy = statisticstest::CountingBusy;

// Runs the tab against the base class's simulated recorder. Toasts, the busy indicator and the
// file chooser are replaced by members of the fixture, so a test can read what the user would be
// told and no dialog waits for input.
class FaceStatsSim : public previewtest::LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        loadTexts();
        // These two describe the recorder to be simulated and are set here so that they are in
        // place before start() launches it.
        otherFaces["http_api"] = QJsonObject{};
        loginOverWebApi = true;
        Model_MsgHelper::setInstance(&toasts);
        statistics::installBusyIndicator(&busy);
        // The lambda reads savePath at the moment of the click, so a test sets the path first and
        // then presses the export button.
        statistics::installSaveFileChooser([this](QWidget *, const QString &) { return savePath; });
    }
    void TearDown() override
    {
        // The page and the device list hold pointers to the tree and the device, which belong to
        // the base fixture, so they go first and LiveSim::TearDown() comes last. The hooks are
        // cleared in between because they point to members of this object.
        page.reset();
        deviceList.reset();
        statistics::installSaveFileChooser(nullptr);
        statistics::installBusyIndicator(nullptr);
        Model_MsgHelper::setInstance(nullptr);
        LiveSim::TearDown();
    }
    // Returns a bool instead of asserting, so that the test itself stops through
    // ASSERT_TRUE(start()); an ASSERT inside a helper would leave only the helper.
    bool start()
    {
        if (!startDevice(3))
            return false;
        buildTree();
        ydGroupData *group = tree->findGroup(70);
        // The login state, the face support and the groups are written in by hand before the page
        // is built, so no test depends on when the recorder reports them. The ids 1, 2 and 4 leave
        // a gap, which tells an id from a row number.
        group->faceCapability = 1;
        group->loggedIn = 1;
        group->offline = 0;
        device->m_supportFaceConfig = true;
        device->m_faceGroups = {{1, QJsonObject{{"Id", 1}, {"Name", "staff"}}},
                                {2, QJsonObject{{"Id", 2}, {"Name", "guests"}}},
                                {4, QJsonObject{{"Id", 4}, {"Name", "Stranger"}}}};
        deviceList = std::make_unique<YdEquipmentModel>();
        deviceList->addDevice(device.get(), false);
        page = std::make_unique<ydDataAnalysisFace>(tree.get());
        page->resize(1200, 820);
        page->show();
        page->form().m_pFaceTree->expandAll();
        return QTest::qWaitForWindowExposed(page.get());
    }
    const ydDataAnalysisFace::Form &form() const { return page->form(); }
    // A hidden pop-up counts as no message, so after hideToast() a text found here was shown since
    // then.
    QString toast() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    void hideToast()
    {
        if (toasts.popup())
            toasts.popup()->hide();
    }
    // Marks a channel with a real mouse click on its check box. The view shows the proxy, so the
    // tree's index is mapped first; then the row is expanded and scrolled into sight, as a row out
    // of view has no usable rectangle.
    void check(int ch)
    {
        YdTreeView *view = form().m_pFaceTree;
        const QModelIndex idx = page->treeProxy()->mapFromSource(tree->indexOfItem(channel(ch)));
        ASSERT_TRUE(idx.isValid());
        view->expandAll();
        view->scrollTo(idx);
        QStyleOptionViewItem opt;
        // The delegate works out the box from a style option, so one is built with the view's
        // state and the row's rectangle, as for painting.
        opt.initFrom(view);
        opt.rect = view->visualRect(idx);
        auto *delegate = qobject_cast<YdRoleCheckDelegate *>(view->itemDelegate());
        ASSERT_TRUE(delegate);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, delegate->checkRect(opt, idx).center());
        // Stops here if the click missed the box; otherwise a later search would fail for a reason
        // far from its cause.
        ASSERT_NE(channel(ch)->checkState(YdCheckRole::FaceStatistics), 0);
    }
    // Clicks search and waits until the busy indicator has been hidden once more. The count is
    // taken before the click, so an end reached during the click is not missed. A refused search
    // ends the same way, so true means finished, not successful.
    bool search()
    {
        const int hidden = busy.hidden;
        QTest::mouseClick(form().m_FaceSearch, Qt::LeftButton);
        return waitUntil([&] { return busy.hidden > hidden; }, 20000);
    }
    // Returns the "data" objects of the requests the simulator logged for one path, in the order
    // of its log. A body that does not parse still yields an entry, an empty object, so the size
    // remains the number of requests.
    QList<QJsonObject> asked(const QString &path)
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
            if (v.toObject().value("path").toString() == path)
                out << QJsonDocument::fromJson(v.toObject().value("body").toString().toUtf8())
                           .object()
                           .value("data")
                           .toObject();
        return out;
    }
    // The log keeps growing over a test, so it is emptied before a step whose requests are to be
    // counted.
    void clearRequests() { sim.command("http_api", "clear"); }
    void setState(const QJsonObject &set) { sim.command("http_api", "device", {{"set", set}}); }

    // Members are destroyed in reverse order, so toasts and busy would be gone before the page.
    // This is why TearDown() resets the page explicitly.
    std::unique_ptr<YdEquipmentModel> deviceList;
    std::unique_ptr<ydDataAnalysisFace> page;
    Model_MsgHelper toasts;
    FaceBusy busy;
    QString savePath;
};

TEST_F(FaceStatsSim, TwentyFiveThousandRecordsArePagedAndCountedOnce)
{
    ASSERT_TRUE(start());
    check(0);
    check(2);
    EXPECT_EQ(page->currentDevice(), device.get());
    // Nobody has opened the group pop-up yet: without a choice all of the device's groups are
    // taken, in the order of their ids.
    EXPECT_EQ(page->groupIds(), (QList<qint64>{1, 2, 4}));
    const QDate day(2024, 3, 5);
    form().dateTimeEdit_Face->setDate(day);
    // 25000 records over the day, every 3 seconds from 01:00 UTC, groups in
    // turn 1, 2, 4; 20 more of group 1 the next day that must not count.
    const qint64 from = utcAt(2024, 3, 5, 1).toSecsSinceEpoch();
    // 25000 steps of 3 seconds cover 75000 seconds, so the last record falls at 21:49:57. The
    // hours 1 to 20 hold 1200 records each and hour 21 the remaining 1000.
    setState({{"fs_generate", QJsonObject{{"count", 25000}, {"start", double(from)}, {"step", 3},
                                          {"groups", QJsonArray{1, 2, 4}}}},
              {"fs_records", [&] {
                   QJsonArray extra;
                   // These lie at 01:00:00 to 01:00:19 of the next day. Counted by their hour they
                   // would raise bucket 1 from 1200 to 1220, and the received count to 25020.
                   for (int i = 0; i < 20; ++i)
                       extra.append(QJsonObject{{"Time", double(from + 86400 + i)}, {"Group", 1}});
                   return extra;
               }()}});
    clearRequests();
    ASSERT_TRUE(search());
    // Shown once for the whole search, not again for each page.
    EXPECT_EQ(busy.shown, 1);
    EXPECT_EQ(busy.lastSeconds, 35);

    const QList<QJsonObject> searches = asked("/API/AI/FaceStatistics/Search");
    // One search request carries the range, the channels and the groups; the pages are then
    // fetched with requests that name a start index and a count.
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches[0].value("StartTime").toString(), "2024-03-05 00:00:00");
    EXPECT_EQ(searches[0].value("EndTime").toString(), "2024-03-05 23:59:59");
    EXPECT_EQ(searches[0].value("Chn").toArray(), QJsonArray({0, 2}));
    EXPECT_EQ(searches[0].value("Group").toArray(), QJsonArray({1, 2, 4}));
    EXPECT_EQ(searches[0].value("Engine").toInt(), 1);
    QList<QPair<int, int>> pages;
    for (const QJsonObject &p : asked("/API/AI/FaceStatistics/Get"))
        pages.append({p.value("StartIndex").toInt(), p.value("Count").toInt()});
    // The same sequence that the tally gives for a total of 25000 in the paging test above, now as
    // the recorder received it.
    EXPECT_EQ(pages, (QList<QPair<int, int>>{{0, 10000}, {10000, 10000}, {20000, 10000}, {25000, 5000}}));

    // Each record once, in the hour of its UTC time and in its group.
    QVector<qint64> hours(24, 0);
    QMap<int, qint64> groups{{1, 0}, {2, 0}, {4, 0}};
    // The expectation is worked out anew from the generator's rule and not read from the tally.
    // Group 1 gets 8334 records, one more than groups 2 and 4, because 25000 leaves a remainder of
    // 1 when divided by 3.
    for (int i = 0; i < 25000; ++i) {
        // Unix time has its day boundaries at midnight UTC, so the remainder by 86400 is the
        // second of the day.
        ++hours[int(((from + 3 * i) % 86400) / 3600)];
        ++groups[QList<int>{1, 2, 4}[i % 3]];
    }
    EXPECT_EQ(page->tally().received(), 25000);
    EXPECT_EQ(page->tally().bucketCounts(), hours);
    EXPECT_EQ(page->tally().groupCounts(), groups);
    // The axis has to end at the top value chosen for the fullest bucket, here 1200, and not at
    // the total.
    EXPECT_EQ(form().qwtPlot->axisScaleDiv(QwtPlot::yLeft).upperBound(),
              double(chartValueScale(largestValue(hours)).top));

    // Bars, pie and one legend row per group.
    EXPECT_FALSE(form().m_pFaceChart->isHidden());
    EXPECT_FALSE(form().m_pFacePieChart->isHidden());
    EXPECT_FALSE(form().m_ExportFace->isHidden());
    ASSERT_EQ(form().m_pieListWidget->count(), 3);
    // Row 1 is the second group by id, "guests". Its share is 8333 of 25000, and shareText takes
    // it as a fraction, not as a percentage.
    auto *row = qobject_cast<YdPieProportionItem *>(
        form().m_pieListWidget->itemWidget(form().m_pieListWidget->item(1)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->form().labGroupName->text(), "guests");
    EXPECT_EQ(row->form().labCount->text(), QString::number(groups[2]));
    EXPECT_EQ(row->form().labPercentage->text(), YdPieProportionItem::shareText(double(groups[2]) / 25000));
    EXPECT_EQ(form().m_pFacePieChart->values().value(1), double(groups[2]));
    QTest::qWait(50);
    saveShot(page->grab(), "statistics_face.png");
    // Each bar is split by the legend's groups, in the legend's colours: the
    // three a third of every bar here.
    const QImage plot = form().qwtPlot->grab().toImage();
    // Colours go by legend row, not by group id: group 4 is the third row and uses index 2.
    QList<int> parts;
    for (int g = 0; g < 3; ++g)
        parts << countColour(plot, page->colours().at(g), 2);
    for (int g = 0; g < 3; ++g) {
        EXPECT_GT(parts[g], 200) << g;
        // The groups take turns, so their areas are nearly equal; a fifth of the first one's
        // pixels is left for edges and rounding.
        EXPECT_LT(qAbs(parts[g] - parts[0]), parts[0] / 5) << g;
    }
    EXPECT_EQ(countColour(plot, QColor(0, 155, 255), 2), 0) << "a bar colour no legend row has";

    // A workbook of 3 groups: header, 24 hours, an empty row, totals in 27.
    savePath = dir.file("faces.day.5.xlsx");
    QTest::mouseClick(form().m_ExportFace, Qt::LeftButton);
    // Read directly after the click without waiting: the export is done, and its message shown, by
    // the time the click returns.
    EXPECT_EQ(toast(), savePath);
    // openpyxl reads the workbook back, so the check does not rest on the code that wrote it.
    // Empty cells come out as null, which the isNull() checks below rely on.
    const QString script = dir.write("read.py",
        "import json, sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "print(json.dumps([[c.value for c in row] for row in ws.iter_rows(min_row=1, max_row=27, max_col=8)]))\n");
    const ToolRun read = runTool("/usr/bin/python3", {script, savePath});
    ASSERT_EQ(read.exitCode, 0);
    const QJsonArray rows = QJsonDocument::fromJson(read.out.toUtf8()).array();
    // The script asks for a fixed window of 27 rows, so this shows that it ran and its output
    // parsed; what the sheet holds is checked cell by cell.
    ASSERT_EQ(rows.size(), 27);
    const QJsonArray head = rows[0].toArray();
    EXPECT_EQ(head[2].toString(), "staff");
    EXPECT_EQ(head[4].toString(), "Stranger");
    EXPECT_TRUE(head[5].isNull());
    EXPECT_EQ(head[6].toString(), languageText(3117));
    // rows[0] is the header and rows[1] midnight, so the first hour with records is rows[2].
    EXPECT_EQ(rows[2].toArray()[0].toString(), "2024-03-05 01:00:00");
    // The count has to be stored as a number, not as text, or a spreadsheet could not add it up.
    EXPECT_TRUE(rows[2].toArray()[6].isDouble());
    EXPECT_EQ(qint64(rows[2].toArray()[6].toDouble()), hours[1]);
    EXPECT_TRUE(rows[25].toArray()[0].isNull());
    const QJsonArray totals = rows[26].toArray();
    EXPECT_EQ(totals[0].toString(), languageText(3117));
    EXPECT_EQ(qint64(totals[3].toDouble()), groups[2]);
    // The received count one column after the empty one behind the groups.
    EXPECT_TRUE(totals[5].isNull());
    // No unknown group this time: three totals in columns 2 to 4, the empty cell in 5 and the
    // received count in 6, below the header's total.
    EXPECT_EQ(totals[6].toInt(), 25000);

    // The file already exists with other content, so the export has to replace it. The same button
    // now writes a PDF, which follows from the name alone.
    savePath = dir.write("faces.report.pdf", "old");
    hideToast();
    QTest::mouseClick(form().m_ExportFace, Qt::LeftButton);
    EXPECT_EQ(toast(), savePath);
    // The poppler tools are optional and the report's content is looked at only where they exist,
    // whereas python3 with openpyxl is required above.
    if (haveTool("pdfinfo")) {
        EXPECT_TRUE(runTool("pdfinfo", {savePath}).out.contains("(A4)"));
        const QString text = runTool("pdftotext", {"-layout", savePath, "-"}).out;
        EXPECT_TRUE(text.contains(languageText(918)));
        const QString shot = QDir(screenshotDir()).filePath("statistics_face_report");
        // With -singlefile pdftoppm adds no page number, so the picture is found under the given
        // name plus ".png". At 40 dots per inch an A4 page is only about 331 by 468 pixels, hence
        // the low threshold below.
        runTool("pdftoppm", {"-r", "40", "-png", "-singlefile", savePath, shot});
        const QImage report(shot + ".png");
        // The bars', the pie's and the legend's colours.
        for (int g = 0; g < 3; ++g)
            EXPECT_GT(countColour(report, page->colours().at(g), 10), 50) << g;
    }
}

TEST_F(FaceStatsSim, EveryReportTypeCountsItsPeriodFromFirstToLastSecond)
{
    ASSERT_TRUE(start());
    check(1);
    // A Wednesday in November: its week, month, quarter and year.
    const QDate day(2024, 11, 20);
    form().dateTimeEdit_Face->setDate(day);
    struct Case {
        int type;
        QDateTime first;
        QDateTime last;
        int buckets;
    };
    const Case cases[] = {
        {fs::Day, utcAt(2024, 11, 20), utcAt(2024, 11, 20, 23, 59, 59), 24},
        {fs::Week, utcAt(2024, 11, 18), utcAt(2024, 11, 24, 23, 59, 59), 7},
        {fs::Month, utcAt(2024, 11, 1), utcAt(2024, 11, 30, 23, 59, 59), 30},
        {fs::Quarter, utcAt(2024, 10, 1), utcAt(2024, 12, 31, 23, 59, 59), 3},
        {fs::Year, utcAt(2024, 1, 1), utcAt(2024, 12, 31, 23, 59, 59), 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // The period's first and last second, and a second on each side
        // that the recorder leaves out.
        QJsonArray records;
        // For the day these are 00:00:00 and 23:59:59 of 20 November, then 23:59:59 of the 19th
        // and 00:00:00 of the 21st. A range one second too short or too long at one end would
        // change the received count from 2 to 1 or 3.
        for (const QDateTime &t : {c.first, c.last, c.first.addSecs(-1), c.last.addSecs(1)})
            records.append(QJsonObject{{"Time", double(t.toSecsSinceEpoch())}, {"Group", 2}});
        setState({{"fs_records", records}});
        // The row of the combo box is the report type itself, so the order of its entries has to
        // match the enum.
        form().comboBox_FaceType->setCurrentIndex(c.type);
        clearRequests();
        ASSERT_TRUE(search());
        const QList<QJsonObject> searches = asked("/API/AI/FaceStatistics/Search");
        ASSERT_EQ(searches.size(), 1);
        // The request carries plain text without a zone; it has to show the UTC clock, the one by
        // which the buckets are cut.
        EXPECT_EQ(searches[0].value("StartTime").toString(), formatDateTime(c.first, "yyyy-MM-dd hh:mm:ss"));
        EXPECT_EQ(searches[0].value("EndTime").toString(), formatDateTime(c.last, "yyyy-MM-dd hh:mm:ss"));
        // Asserted rather than expected, because first() and last() below must not be called on an
        // empty list.
        ASSERT_EQ(page->timeLabels().size(), c.buckets);
        ASSERT_EQ(page->tally().bucketCounts().size(), c.buckets);
        EXPECT_EQ(page->tally().received(), 2);
        // Each in its own bucket: the first and the last.
        EXPECT_EQ(page->tally().bucketCounts().first(), 1);
        EXPECT_EQ(page->tally().bucketCounts().last(), 1);
        EXPECT_EQ(page->tally().groupCounts().value(2), 2);
        EXPECT_FALSE(form().m_pFaceChart->isHidden());
        // The buckets sit at whole numbers from 0, so the axis ends at the last index: 23 for a
        // day, 2 for a quarter.
        EXPECT_EQ(form().qwtPlot->axisScaleDiv(QwtPlot::xBottom).upperBound(), double(c.buckets - 1));
        QTest::qWait(30);
        // The bars of group 2, the second of the legend, in its colour.
        EXPECT_GT(countColour(form().qwtPlot->grab().toImage(), page->colours().at(1), 2), 100);
    }
}

TEST_F(FaceStatsSim, GroupChoiceByNameAndRefusals)
{
    ASSERT_TRUE(start());
    // No device yet: the group button asks for one.
    QTest::mouseClick(form().m_btnGroup, Qt::LeftButton);
    EXPECT_EQ(toast(), languageText(621));
    check(1);
    // Two groups of one name are chosen together.
    device->m_faceGroups.insert(7, QJsonObject{{"Id", 7}, {"Name", "guests"}});
    QTest::mouseClick(form().m_btnGroup, Qt::LeftButton);
    AlarmGrpWidget *popup = page->groupPopup();
    ASSERT_TRUE(popup->isVisible());
    QList<QListWidgetItem *> items;
    for (int r = 0; r < popup->list()->count(); ++r) {
        QListWidgetItem *item = popup->list()->item(r);
        item->setCheckState(item->text() == "guests" ? Qt::Checked : Qt::Unchecked);
        items << item;
    }
    // All items are handed over, checked or not, and the check state decides. The same items are
    // used again at the end, then all unchecked, to reach the state with no group chosen.
    page->getFaceGroupId(items);
    EXPECT_EQ(page->groupIds(), (QList<qint64>{2, 7}));
    popup->hide();

    struct Case {
        const char *name;
        QJsonObject state;
        int text;
    };
    // The three rows end the search at successive stages: the search request, the fetching of a
    // page, and an answer without records. Each has its own message.
    const Case cases[] = {
        {"search refused", {{"fs_search_result", 3}}, 1388},
        {"page refused", {{"fs_get_result", 2}, {"fs_records", QJsonArray{QJsonObject{{"Time", double(utcAt(2024, 3, 5, 4).toSecsSinceEpoch())}, {"Group", 2}}}}}, 1389},
        {"nothing found", {{"fs_records", QJsonArray{}}}, 1390},
    };
    form().dateTimeEdit_Face->setDate(QDate(2024, 3, 5));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both results are set back before the row's own state is applied; otherwise the refusal
        // of the first row would still be in force and the later rows would stop at 1388 too.
        setState({{"fs_search_result", 0}, {"fs_get_result", 0}});
        setState(c.state);
        hideToast();
        const int shown = busy.shown;
        ASSERT_TRUE(search());
        // The indicator did come up for this search, so search() returned because this run ended.
        EXPECT_EQ(busy.shown, shown + 1);
        EXPECT_EQ(toast(), languageText(c.text));
        EXPECT_TRUE(form().m_pFaceChart->isHidden());
        EXPECT_TRUE(form().m_ExportFace->isHidden());
    }
    // No group chosen: 1390 before anything is sent.
    for (QListWidgetItem *item : items)
        item->setCheckState(Qt::Unchecked);
    page->getFaceGroupId(items);
    hideToast();
    clearRequests();
    // A plain click instead of search(): nothing is sent, so there is no end of a search to wait
    // for.
    QTest::mouseClick(form().m_FaceSearch, Qt::LeftButton);
    EXPECT_EQ(toast(), languageText(1390));
    // Still no group is chosen, yet the message changes from 1390 to 1640: the device's face
    // support is looked at before the group choice.
    device->m_supportFaceConfig = false;
    QTest::mouseClick(form().m_FaceSearch, Qt::LeftButton);
    EXPECT_EQ(toast(), languageText(1640));
    // Gives a request sent by mistake time to reach the simulator before its log is read. The log
    // was emptied before the first of the two clicks, so it covers both.
    QTest::qWait(100);
    EXPECT_TRUE(asked("/API/AI/FaceStatistics/Search").isEmpty());
}

// A recorder whose answers come as no JSON, at once or after it answered
// the first of several pages: the failure is told, the busy indicator
// comes down, and no part of the count is shown as if it were whole.
TEST_F(FaceStatsSim, AnswersThatAreNoJsonEndTheSearchWithoutAChart)
{
    ASSERT_TRUE(start());
    check(0);
    const QDate day(2024, 3, 5);
    form().dateTimeEdit_Face->setDate(day);
    const qint64 from = utcAt(2024, 3, 5, 1).toSecsSinceEpoch();
    struct Case {
        const char *name;
        const char *path;
        int pagesFirst; // pages answered before the recorder fails
    };
    const Case cases[] = {
        {"search no JSON", "/API/AI/FaceStatistics/Search", 0},
        {"first page no JSON", "/API/AI/FaceStatistics/Get", 0},
        {"second page no JSON", "/API/AI/FaceStatistics/Get", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row left its path answering without JSON, so both paths are set back before
        // the next one.
        for (const char *path : {"/API/AI/FaceStatistics/Search", "/API/AI/FaceStatistics/Get"})
            sim.command("http_api", "mode", {{"path", path}, {"mode", "auto"}});
        // 15000 records: two pages.
        setState({{"fs_records", QJsonArray{}},
                  {"fs_generate", QJsonObject{{"count", 15000}, {"start", double(from)}, {"step", 3},
                                              {"groups", QJsonArray{1, 2, 4}}}}});
        clearRequests();
        hideToast();
        const int hidden = busy.hidden;
        // To fail at the first answer the mode is set before the click. To fail at the second, the
        // first answer is delayed by 0.3 seconds, which leaves time to switch the mode once the
        // first request is in the log.
        if (c.pagesFirst == 0) {
            sim.command("http_api", "mode", {{"path", c.path}, {"mode", "nonjson"}});
        } else {
            sim.command("http_api", "mode", {{"path", c.path}, {"mode", "auto"}, {"delay", 0.3}});
        }
        // search() is not used because the mode has to be changed between the click and the end of
        // the search.
        QTest::mouseClick(form().m_FaceSearch, Qt::LeftButton);
        if (c.pagesFirst > 0) {
            ASSERT_TRUE(waitUntil([&] { return asked(c.path).size() >= c.pagesFirst; }, 20000));
            sim.command("http_api", "mode", {{"path", c.path}, {"mode", "nonjson"}});
        }
        ASSERT_TRUE(waitUntil([&] { return busy.hidden > hidden; }, 20000));
        // The message is the same at whichever stage the unreadable answer arrives.
        EXPECT_EQ(toast(), languageText(1385));
        if (c.pagesFirst > 0) {
            EXPECT_EQ(asked(c.path).size(), c.pagesFirst + 1) << "nothing is asked after the failure";
        }
        EXPECT_TRUE(form().m_pFaceChart->isHidden());
        EXPECT_TRUE(form().m_ExportFace->isHidden());
        // In the last row the first page was already counted; the legend has to stay hidden too,
        // or that part would look like the result.
        EXPECT_TRUE(form().m_pieListWidget->isHidden());
    }
    for (const char *path : {"/API/AI/FaceStatistics/Search", "/API/AI/FaceStatistics/Get"})
        sim.command("http_api", "mode", {{"path", path}, {"mode", "auto"}});
}

TEST_F(FaceStatsSim, APageNobodyAskedForIsNotCountedAndOtherTabsRepliesAreIgnored)
{
    ASSERT_TRUE(start());
    check(0);
    form().dateTimeEdit_Face->setDate(QDate(2024, 3, 5));
    setState({{"fs_records", QJsonArray{QJsonObject{{"Time", double(utcAt(2024, 3, 5, 4).toSecsSinceEpoch())},
                                                    {"Group", 1}}}}});
    ASSERT_TRUE(search());
    ASSERT_EQ(page->tally().received(), 1);
    const int hidden = busy.hidden;
    // The signal is sent by the very device the tab listens to, so only the index can tell the tab
    // that these replies are meant for others.
    for (int index : {1, 2, 3, 4, 7})
        emit device->sendHttpObjSigConfig(index, QJsonObject(), 2);
    EXPECT_EQ(busy.hidden, hidden);
    // A second search calls off what the first still had out; its result
    // is its own.
    setState({{"fs_records", QJsonArray{QJsonObject{{"Time", double(utcAt(2024, 3, 5, 6).toSecsSinceEpoch())},
                                                    {"Group", 2}},
                                        QJsonObject{{"Time", double(utcAt(2024, 3, 5, 6).toSecsSinceEpoch())},
                                                    {"Group", 2}}}}});
    // This click starts a search and does not wait; search() below clicks again at once. Were both
    // counted, received() would be 4. Bucket 4 at zero shows that the record of the earlier search
    // is gone as well.
    QTest::mouseClick(form().m_FaceSearch, Qt::LeftButton);
    ASSERT_TRUE(search());
    EXPECT_EQ(page->tally().received(), 2);
    EXPECT_EQ(page->tally().bucketCounts()[6], 2);
    EXPECT_EQ(page->tally().bucketCounts()[4], 0);
}

TEST_F(FaceStatsSim, ARemovedDeviceIsForgottenWithItsMarkedChannels)
{
    ASSERT_TRUE(start());
    check(0);
    form().dateTimeEdit_Face->setDate(QDate(2024, 3, 5));
    setState({{"fs_records", QJsonArray{QJsonObject{{"Time", double(utcAt(2024, 3, 5, 4).toSecsSinceEpoch())},
                                                    {"Group", 1}}}}});
    ASSERT_TRUE(search());
    // Makes sure there is a chart and a marked channel to lose; without this the checks after the
    // removal could pass on a tab that never had either.
    ASSERT_FALSE(form().m_pFaceChart->isHidden());
    ASSERT_FALSE(tree->faceStatisticsChannels().isEmpty());
    // Another device's removal changes nothing.
    emit tree->delDevByIDSig(quint64(device->m_id) + 1);
    EXPECT_EQ(page->searchDevice(), device.get());
    emit tree->delDevByIDSig(quint64(device->m_id));
    EXPECT_EQ(page->currentDevice(), nullptr);
    EXPECT_EQ(page->searchDevice(), nullptr);
    EXPECT_TRUE(form().m_pFaceChart->isHidden());
    EXPECT_TRUE(tree->faceStatisticsChannels().isEmpty());
    // Its replies no longer reach the tab.
    const int hidden = busy.hidden;
    // The device object still lives in the fixture and can send. The index is the one the tab uses
    // for its own searches, so an unchanged count means that the tab no longer listens to this
    // device.
    emit device->sendHttpObjSigConfig(facestatistics::kSearchIndex, QJsonObject(), 2);
    EXPECT_EQ(busy.hidden, hidden);
}

TEST_F(FaceStatsSim, UnknownGroupsAreAskedForAndTheHubsAnswerChoosesThemAll)
{
    ASSERT_TRUE(start());
    // Declared before the tab, so it outlives the tab that was given its address.
    FaceOperateObj hub;
    ydDataAnalysisFace tab(tree.get(), &hub);
    // The click goes to the fixture's page, yet the second tab has to follow: the two share the
    // tree, and the choice reaches the tab through it.
    check(0);
    ASSERT_EQ(tab.currentDevice(), device.get());
    device->m_faceGroups.clear();
    clearRequests();
    // Groups not known yet: they are asked for, the pop-up stays closed.
    QTest::mouseClick(tab.form().m_btnGroup, Qt::LeftButton);
    EXPECT_FALSE(tab.groupPopup()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !asked("/API/AI/FDGroup/Get").isEmpty(); }, 5000));
    EXPECT_EQ(asked("/API/AI/FDGroup/Get")[0].value("MsgId").toString(), "FDGroup_getInitGroupConfig_ZEZ");

    // Another device's announcement changes nothing; an empty answer says so.
    emit hub.updateAlarmGrpReq(qulonglong(device->m_id) + 1);
    EXPECT_TRUE(toast().isEmpty());
    // The device has no groups at this point, so the awaited announcement ends in a message. It
    // also uses up the wait, which is why the button is pressed again before groups are announced.
    emit hub.updateAlarmGrpReq(qulonglong(device->m_id));
    EXPECT_EQ(toast(), languageText(1186));
    // The hub stored groups and announces them: all are chosen.
    QTest::mouseClick(tab.form().m_btnGroup, Qt::LeftButton);
    // Stored before the signal is sent: the announcement names only the device, and the tab reads
    // the groups from the device itself.
    device->m_faceGroups = {{3, QJsonObject{{"Id", 3}, {"Name", "staff"}}},
                            {8, QJsonObject{{"Id", 8}, {"Name", "visitors"}}}};
    emit hub.updateAlarmGrpReq(qulonglong(device->m_id));
    EXPECT_EQ(tab.groupIds(), (QList<qint64>{3, 8}));
    EXPECT_EQ(tab.groupPopup()->statusLabel()->text(), languageText(1236));
    // Answered once: the connection is gone.
    device->m_faceGroups.clear();
    hideToast();
    emit hub.updateAlarmGrpReq(qulonglong(device->m_id));
    EXPECT_TRUE(toast().isEmpty());
    EXPECT_EQ(tab.groupIds(), (QList<qint64>{3, 8}));

    // Known groups: the pop-up opens with the chosen ones checked.
    device->m_faceGroups = {{3, QJsonObject{{"Id", 3}, {"Name", "staff"}}},
                            {8, QJsonObject{{"Id", 8}, {"Name", "visitors"}}}};
    tab.show();
    QTest::mouseClick(tab.form().m_btnGroup, Qt::LeftButton);
    ASSERT_TRUE(tab.groupPopup()->isVisible());
    // Read from the pop-up's own list, not from groupIds(): the choice made by the announcement
    // has to show as check marks when the pop-up opens later.
    QList<qint64> ids;
    tab.groupPopup()->selectedGroupIds(ids);
    EXPECT_EQ(ids, (QList<qint64>{3, 8}));
    QTest::qWait(30);
    saveShot(tab.groupPopup()->grab(), "statistics_face_groups.png");
    tab.groupPopup()->hide();
}

} // namespace
