// The record and calculation exports and the statistics report of the
// attendance data page, after real searches against a simulated recorder,
// read back from the saved workbooks.
#include "attdata_support.h"
#include "date_text.h"
#include "ydequipmentheadview.h"
#include "ydfiledialog.h"

#include "ydattendancecalculationmodel.h"
#include "ydattendancedataanalysis.h"
#include "ydattendancedatamodel.h"
#include "ydpersondata.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

using namespace attdatatest;

namespace {

using S = YdAttendanceStatus::Code;

// Row and column count from 1, as in a spreadsheet. Numbers come back as text, so 20.0 reads "20"
// and the tests can compare strings. QString::number keeps six significant digits here.
QString cell(const QJsonArray &rows, int row, int column)
{
    // QJsonArray::at gives an undefined value outside the array, so a missing row or cell reads as
    // an empty string, just like an empty one. The tests therefore check the row count before they
    // trust an empty or missing text.
    const QJsonValue v = rows.at(row - 1).toArray().at(column - 1);
    if (v.isDouble())
        return QString::number(v.toDouble());
    return v.toString();
}

// Holds a shown page over five seeded persons. Each test searches a tab, ticks rows, clicks a
// button and reads the workbook back from the path put in saveTo.
class AttDataExport : public AttDataSim {
protected:
    void SetUp() override
    {
        AttDataSim::SetUp();
        // Central European time with summer time, set before the page exists so that everything
        // the page formats runs in this zone.
        zone = std::make_unique<atttest::ScopedTimeZone>("CET-1CEST,M3.5.0,M10.5.0/3");
        // Friday: on time, late, late and early; Saturday: a rest-day shift.
        seed({{101, kFriday, {"08:00", "17:40"}},
              {102, kFriday, {"09:05", "17:40"}},
              {103, kFriday, {"09:05", "17:20"}},
              {104, kSaturday, {"10:00", "15:00"}},
              {105, kFriday, {"08:00", "17:40"}}});
        page = std::make_unique<ydAttendanceDataAnalysis>(nullptr, persons.get(), config.get());
        page->show();
    }
    void TearDown() override
    {
        // The page was given plain pointers to the base fixture's persons and config, so it has to
        // go before the base is torn down.
        page.reset();
        zone.reset();
        AttDataSim::TearDown();
    }
    // The header's box ticks every row of the tab, as the operator does.
    static void tickAll(YdAttendanceRecordOrCalculation &tab)
    {
        // A click toggles the box: the first call ticks every row, a second one clears them again,
        // which the report test uses. The click goes to the viewport because that is where a
        // header view receives its mouse events.
        YdEquipmentHeadView *header = tab.header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->checkBoxRect().center());
    }
    YdAttendanceRecordOrCalculation &records() { return *page->recordPage(); }
    YdAttendanceRecordOrCalculation &calc() { return *page->calculationPage(); }
    // Declared before the page, so that even without TearDown the page would be destroyed first
    // and the zone after it.
    std::unique_ptr<atttest::ScopedTimeZone> zone;
    std::unique_ptr<ydAttendanceDataAnalysis> page;
};

TEST_F(AttDataExport, NoRowsNoDialog)
{
    for (YdAttendanceRecordOrCalculation *tab : {&records(), &calc()}) {
        // Cleared for each tab, otherwise the first tab's message would satisfy the check for the
        // second.
        toasts.clear();
        QTest::mouseClick(tab->exportButton(), Qt::LeftButton);
        EXPECT_TRUE(toasted(1712));
    }
    EXPECT_EQ(choices, 0);
}

// Export writes the ticked rows, in table order; rows shown but none
// ticked are refused with the text that asks for a tick, before any dialog.
TEST_F(AttDataExport, OnlyTheTickedRowsAreWritten)
{
    page->OnAttendanceDataCalculationClick();
    ASSERT_TRUE(search(calc(), kFriday, kSaturday));
    ASSERT_TRUE(search(records(), kFriday, kSaturday));
    struct Case {
        YdAttendanceRecordOrCalculation *tab;
        QList<int> ticked; // in the order they are ticked
    } cases[] = {
        {&records(), {}},
        {&calc(), {}},
        {&records(), {3, 0}},
        {&calc(), {5, 1, 2}},
    };
    int n = 0;
    for (const Case &c : cases) {
        QAbstractItemModel *m = c.tab->table()->model();
        // The highest row ticked below is index 5, so at least six rows are needed.
        ASSERT_GT(m->rowCount(), 5);
        // Puts the header back to unchecked, so that a case starts without ticks from an earlier
        // one on the same tab.
        c.tab->header()->checkStateChange(0);
        // The lists are not in ascending order: with {3, 0}, an export in the order of ticking
        // would write row 3 first and fail.
        for (int r : c.ticked)
            m->setData(m->index(r, 0), Qt::Checked, Qt::CheckStateRole);
        toasts.clear();
        // The counter runs on over all cases, so a refused export is recognised by its not having
        // moved.
        const int dialogs = choices;
        // Each case has its own file name, so a workbook of an earlier case cannot pass for this
        // one's.
        saveTo = dir.filePath(QStringLiteral("ticked%1").arg(++n));
        QTest::mouseClick(c.tab->exportButton(), Qt::LeftButton);
        if (c.ticked.isEmpty()) {
            EXPECT_TRUE(toasted(1712)) << n;
            EXPECT_EQ(choices, dialogs) << n;
            EXPECT_FALSE(QFile::exists(saveTo + ".xlsx")) << n;
            continue;
        }
        QList<int> inOrder = c.ticked;
        std::sort(inOrder.begin(), inOrder.end());
        const QJsonArray rows = workbookRows(saveTo + ".xlsx");
        // One line more than the ticked rows, for the headers.
        ASSERT_EQ(rows.size(), inOrder.size() + 1) << n;
        for (int i = 0; i < inOrder.size(); ++i) {
            // Rows are numbered by their place in the workbook, not in the table. For {5, 1, 2}
            // the sorted rows are 1, 2, 5: table row 5 lands on sheet row 4 with the number 3.
            EXPECT_EQ(cell(rows, i + 2, 1), QString::number(i + 1)) << n;
            EXPECT_EQ(cell(rows, i + 2, 2), m->index(inOrder[i], 2).data().toString()) << n;
            EXPECT_EQ(cell(rows, i + 2, 3), m->index(inOrder[i], 3).data().toString()) << n;
        }
    }
}

TEST_F(AttDataExport, TheRecordExportReadsBack)
{
    // The filter matches parts of names, so Person 10 to 19 pass it too, but they have no seeded
    // punches. Only Person 1's two remain.
    ASSERT_TRUE(search(records(), kFriday, kSaturday, "Person 1"));
    const YdAttendanceDataModel *m = records().recordModel();
    ASSERT_EQ(m->rowCount(), 2);
    const QString folder = dir.filePath("exports.2026");
    QDir().mkpath(folder);
    // Both the folder and the file name contain a dot. Only the file name may be cut there:
    // records.2026-10 becomes records.xlsx, while exports.2026 stays whole.
    saveTo = folder + "/records.2026-10";
    // Emptied first, so that the folder found afterwards can only come from this export.
    lastUsedFolder().clear();
    tickAll(records());
    QTest::mouseClick(records().exportButton(), Qt::LeftButton);
    const QString path = folder + "/records.xlsx";
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(toasts.last().text, path);
    EXPECT_TRUE(toasts.last().success);
    EXPECT_EQ(toasts.last().kind, 3);
    EXPECT_EQ(lastUsedFolder(), folder);

    const QJsonArray rows = workbookRows(path);
    ASSERT_EQ(rows.size(), 3);
    const int headers[] = {154, 717, 1681, 1682};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(cell(rows, 1, c + 1), languageText(headers[c]));
    EXPECT_EQ(cell(rows, 2, 1), "1");
    EXPECT_EQ(cell(rows, 2, 2), "Person 1");
    EXPECT_EQ(cell(rows, 2, 3), "2026-10-23 08:00:00");
    EXPECT_EQ(cell(rows, 2, 4), "2026-10-23 08:01:00");
    EXPECT_EQ(cell(rows, 3, 1), "2");
    EXPECT_EQ(cell(rows, 3, 3), "2026-10-23 17:40:00");
}

TEST_F(AttDataExport, TheCalculationExportAndTheReportReadBack)
{
    page->OnAttendanceDataCalculationClick();
    ASSERT_TRUE(search(calc(), kFriday, kSaturday));
    const auto &rowsShown = calc().calculationModel()->rows();
    // One row per person and day, whether or not there were punches: 20 persons over two days give
    // 40.
    ASSERT_EQ(rowsShown.size(), kPersons * 2);

    // A marker that no export would produce; the calculation export has to leave it as it is.
    lastUsedFolder() = "/nowhere/before";
    saveTo = dir.filePath("calc");
    tickAll(calc());
    QTest::mouseClick(calc().exportButton(), Qt::LeftButton);
    const QString calcPath = dir.filePath("calc.xlsx");
    ASSERT_TRUE(QFile::exists(calcPath));
    // Only the record export and the report remember their folder.
    EXPECT_EQ(lastUsedFolder(), "/nowhere/before");
    const QJsonArray rows = workbookRows(calcPath);
    ASSERT_EQ(rows.size(), rowsShown.size() + 1);
    const int headers[] = {154, 717, 1233, 1636, 1609, 1610, 1611, 1613, 1614, 1615, 2762};
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(cell(rows, 1, c + 1), languageText(headers[c])) << c;
    // Every row is ticked, so the workbook follows the table: table row i is on sheet row i + 2,
    // below the headers.
    for (int i = 0; i < rowsShown.size(); ++i) {
        const YdAttendanceCalculationObj *r = rowsShown.at(i);
        const int row = i + 2;
        EXPECT_EQ(cell(rows, row, 1), QString::number(i + 1));
        EXPECT_EQ(cell(rows, row, 2), r->name);
        EXPECT_EQ(cell(rows, row, 3), formatDate(r->date, "yyyy-MM-dd"));
        EXPECT_EQ(cell(rows, row, 4), languageText(r->isWorkday ? 2242 : 2243));
        // The result reads as the table shows it.
        EXPECT_EQ(cell(rows, row, 5),
                  calc().calculationModel()->index(i, YdAttendanceCalculationModel::StatusColumn).data().toString());
        // Without this, two empty texts would count as equal and a missing result would go
        // unnoticed.
        EXPECT_FALSE(cell(rows, row, 5).isEmpty());
        EXPECT_EQ(cell(rows, row, 8),
                  calc().calculationModel()->index(i, YdAttendanceCalculationModel::MakeUpTypeColumn).data().toString());
        EXPECT_EQ(cell(rows, row, 6), formatTime(r->signInTime, "hh:mm:ss"));
        EXPECT_EQ(cell(rows, row, 7), formatTime(r->signOutTime, "hh:mm:ss"));
        EXPECT_EQ(cell(rows, row, 9), languageText(r->madeUp ? 312 : 1731));
        // Read directly instead of through cell(), which would turn a number into text and hide
        // whether the hours were stored as a number. Index 9 is the tenth column.
        const QJsonValue hours = rows.at(row - 1).toArray().at(9);
        EXPECT_TRUE(hours.isDouble());
        EXPECT_NEAR(hours.toDouble(), r->hours, 1e-4);
    }

    // The report: one line per date, rows counted (not persons), all of them
    // whichever are ticked: none, or only the first.
    tickAll(calc()); // the second click unticks every row
    ASSERT_TRUE(calc().calculationModel()->checkedRows().isEmpty());
    for (const bool tickFirst : {false, true}) {
        if (tickFirst)
            calc().calculationModel()->setData(calc().calculationModel()->index(0, 0), Qt::Checked,
                                               Qt::CheckStateRole);
        ASSERT_EQ(calc().calculationModel()->checkedRows().size(), tickFirst ? 1 : 0);
        saveTo = dir.filePath("report.2026");
        // Both passes save under the same name, so the first pass's report must not be there to be
        // read in the second.
        QFile::remove(dir.filePath("report.xlsx"));
        QTest::mouseClick(calc().reportButton(), Qt::LeftButton);
        const QString reportPath = dir.filePath("report.xlsx");
        ASSERT_TRUE(QFile::exists(reportPath));
        EXPECT_EQ(lastUsedFolder(), QFileInfo(reportPath).absolutePath());
        const QJsonArray report = workbookRows(reportPath);
        // Title, date range, headers and one line for each of the two days.
        ASSERT_EQ(report.size(), 5) << tickFirst;
        EXPECT_EQ(cell(report, 1, 5), "Gate recorder Attendance statistics report");
        EXPECT_EQ(cell(report, 2, 5), "2026-10-23 - 2026-10-24");
        const int reportHeaders[] = {1233, 1535, 1726, 1727, 1226, 1227, 1728, 1615, 1729};
        for (int c = 0; c < 9; ++c) {
            EXPECT_EQ(cell(report, 3, c + 1), languageText(reportHeaders[c])) << c;
            // An unknown text would be empty on both sides of the comparison above and still
            // match.
            EXPECT_FALSE(languageText(reportHeaders[c]).isEmpty()) << c;
        }
        // Friday: three present (one late, one late and early), 17 absent;
        // Saturday: a rest day with one person working overtime hours.
        struct Line {
            const char *date;
            // The counts fill columns 2 to 9. On Friday persons 101, 102, 103 and 105 have
            // punches, so 4 of the 20 rows are present and 16 absent; 102 and 103 are late, and
            // 103 also leaves early. On Saturday only 104 has punches, which gives the 1 in column
            // 4 and the 1 in column 8.
            QStringList counts;
        } lines[] = {
            {"2026-10-23", {"20", "20", "4", "2", "1", "16", "0", "0"}},
            {"2026-10-24", {"20", "0", "1", "0", "0", "0", "1", "0"}},
        };
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(cell(report, 4 + i, 1), lines[i].date);
            for (int c = 0; c < 8; ++c)
                EXPECT_EQ(cell(report, 4 + i, c + 2), lines[i].counts.at(c))
                    << lines[i].date << " column " << c + 2 << " ticked first " << tickFirst;
        }
    }
}

TEST_F(AttDataExport, AFailedSaveIsShownAndACancelDoesNothing)
{
    ASSERT_TRUE(search(records(), kFriday, kFriday));
    // The folders in this path are never created, so the file cannot be written.
    saveTo = dir.filePath("missing/folder/records");
    tickAll(records());
    toasts.clear();
    QTest::mouseClick(records().exportButton(), Qt::LeftButton);
    EXPECT_TRUE(toasted(691));
    for (const auto &t : toasts)
        EXPECT_FALSE(t.success);

    // An empty path stands for a cancelled dialog. The rows are still ticked from before, so the
    // click gets past the check for ticks, whose refusal would show a message.
    saveTo.clear();
    toasts.clear();
    QTest::mouseClick(records().exportButton(), Qt::LeftButton);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(AttDataExport, AReportWithoutRowsHasItsFrame)
{
    // No search is made, so the table is empty. Unlike the export, the report is still written,
    // with title, range and headers only.
    page->OnAttendanceDataCalculationClick();
    saveTo = dir.filePath("empty");
    QTest::mouseClick(calc().reportButton(), Qt::LeftButton);
    const QJsonArray report = workbookRows(dir.filePath("empty.xlsx"));
    ASSERT_EQ(report.size(), 3);
    // With no dates to show, only the separator of the range is left.
    EXPECT_EQ(cell(report, 2, 5), " - ");
    EXPECT_EQ(cell(report, 3, 1), languageText(1233));
}

TEST_F(AttDataExport, PersianWorkbooksUseThePersianCalendar)
{
    // The page already exists at this point, so the calendar has to be looked up when dates are
    // formatted, not when the page is built.
    setPersian(true);
    ASSERT_TRUE(search(records(), kFriday, kFriday, "Person 1"));
    saveTo = dir.filePath("fa");
    tickAll(records());
    QTest::mouseClick(records().exportButton(), Qt::LeftButton);
    const QJsonArray rows = workbookRows(dir.filePath("fa.xlsx"));
    ASSERT_EQ(rows.size(), 3);
    // 23 October 2026 is 1 Aban 1405, the first day of the eighth month.
    EXPECT_EQ(cell(rows, 2, 3), "1405-08-01 08:00:00");

    page->OnAttendanceDataCalculationClick();
    ASSERT_TRUE(search(calc(), kFriday, kFriday));
    saveTo = dir.filePath("fa_calc");
    tickAll(calc());
    QTest::mouseClick(calc().exportButton(), Qt::LeftButton);
    const QJsonArray calcRows = workbookRows(dir.filePath("fa_calc.xlsx"));
    ASSERT_GT(calcRows.size(), 1);
    EXPECT_EQ(cell(calcRows, 2, 3), "1405-08-01");
    // The times of day are not converted.
    EXPECT_EQ(cell(calcRows, 2, 6), "08:00:00");
}

// The name is cut at its first dot, so r.tar.gz becomes r.xlsx, and table.xlsx does not get a
// second extension. Dots in the folders do not count. The function is static and needs no page.
TEST(AttDataWorkbookPath, OnlyTheFileNameIsCut)
{
    struct Case {
        const char *chosen;
        const char *saved;
    } cases[] = {
        {"/tmp/out.dir/report.2024", "/tmp/out.dir/report.xlsx"},
        {"/tmp/out/report", "/tmp/out/report.xlsx"},
        {"/tmp/out/r.tar.gz", "/tmp/out/r.xlsx"},
        {"/tmp/out/table.xlsx", "/tmp/out/table.xlsx"},
        {"report", "report.xlsx"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(YdAttendanceRecordOrCalculation::workbookPath(c.chosen), QString(c.saved)) << c.chosen;
}

} // namespace
