// The holiday table model and the holiday page: which holidays a year and a
// day show, the conflict rules, the check marks and the sort, and the page
// driven by events with the holiday dialog, in both calendars.
#include "attendance_holidaysetupwidget.h"
#include "attendance_support.h"
#include "attpages_support.h"
#include "attendancehooks.h"
#include "date_text.h"
#include "model_msghelper.h"
#include "widget_dialogbase.h"
#include "widget_popup.h"
#include "ydattendancewidget.h"
#include "ydholidayaddwidget.h"
#include "ydholidaycalendar.h"
#include "ydholidaysetupmodel.h"
#include "yddatetimeedit.h"
#include "ydlineedit.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace atttest;

namespace {

// Tests holidays in three layers: the page's static rules on plain lists, the table model on its
// own, and the page driven by clicks over a real base database. The rule tests run tables of cases
// built by a small helper whose defaults are a one-time holiday set by date; type 2 is one set by
// weekday. In the page tests a hook stands in for both the holiday form and the delete question.
// The last tests hold the page, its calendar and the calculation's rule table against each other,
// day by day.
YdAttendanceHoliday holiday(const QString &name, const QDate &first, int days, bool yearly = false, int grade = 0,
                            int type = 1)
{
    YdAttendanceHoliday h;
    h.holiday = name;
    h.date = first;
    h.days = days;
    h.annualCycle = yearly;
    h.grade = grade;
    h.holidayType = type;
    return h;
}

// Keeps the order of the list, so comparisons with it check the order of the result as well as its
// content.
QStringList names(const QList<YdAttendanceHoliday> &list)
{
    QStringList out;
    for (const YdAttendanceHoliday &h : list)
        out.append(h.holiday);
    return out;
}

// Column 1 holds the holiday's name. Reading it through the model row by row gives the order the
// table shows, which the sort tests rely on.
QStringList column1(const YdHolidaySetupModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out.append(m.index(r, 1).data().toString());
    return out;
}

using Page = Attendance_HolidaySetupWidget;

TEST(HolidayRules, WhichYearsShowAHoliday)
{
    // The yearly ones show from their first year on, so 2021 is empty and "Yearly" starts in 2022.
    // "Leap" returns only where 29 February exists, in 2028, and a holiday without a date shows in
    // no year.
    const QList<YdAttendanceHoliday> list = {
        holiday("Leap", QDate(2024, 2, 29), 1, true),
        holiday("Once", QDate(2025, 5, 1), 2),
        holiday("Yearly", QDate(2022, 10, 3), 1, true),
        holiday("Undated", QDate(), 1, true),
    };
    struct Case {
        int year;
        QStringList shown;
    } cases[] = {
        {2021, {}},
        {2022, {"Yearly"}},
        {2023, {"Yearly"}},
        {2024, {"Leap", "Yearly"}},
        {2025, {"Once", "Yearly"}},
        {2027, {"Yearly"}},
        {2028, {"Leap", "Yearly"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(Page::holidaysOfYear(list, c.year)), c.shown) << c.year;
}

TEST(HolidayRules, WhichDaysAHolidayCovers)
{
    // "Turn" covers 30 and 31 December and 1 January, "Fixed" only 31 December 2024 and 1 January
    // 2025. "Leap" needs both 28 and 29 February: in 2025 its whole span is dropped, so 28
    // February is no holiday either.
    const QList<YdAttendanceHoliday> list = {
        holiday("Turn", QDate(2024, 12, 30), 3, true),
        holiday("Fixed", QDate(2024, 12, 31), 2),
        holiday("Leap", QDate(2024, 2, 28), 2, true),
    };
    struct Case {
        QDate day;
        QStringList found;
    } cases[] = {
        {QDate(2024, 12, 29), {}},
        {QDate(2024, 12, 30), {"Turn"}},
        {QDate(2025, 1, 1), {"Turn", "Fixed"}}, // both run over into January
        {QDate(2024, 12, 31), {"Turn", "Fixed"}},
        {QDate(2025, 12, 31), {"Turn"}},
        {QDate(2026, 1, 1), {"Turn"}},
        {QDate(2026, 1, 2), {}},
        {QDate(2023, 12, 30), {}},
        {QDate(2024, 2, 29), {"Leap"}},
        {QDate(2025, 2, 28), {}}, // 29 February cannot move to 2025
        {QDate(2028, 2, 29), {"Leap"}},
    };
    // Results come in the order of the list, not by date: "Turn" stands before "Fixed" on both
    // days they share.
    for (const Case &c : cases)
        EXPECT_EQ(names(Page::holidaysOnDate(list, c.day)), c.found) << c.day.toString(Qt::ISODate).toStdString();
}

// A yearly holiday is a holiday on every day of each of its spans: the
// days a December span runs into January count in every year, and the
// holiday shows in the table of each year it has a day in. The span as
// entered counts even when a later year could not hold it; a later span
// comes back only where each of its days, in the year it falls in, exists.
TEST(HolidayRules, AYearlyHolidayOverNewYearKeepsItsJanuaryDays)
{
    const YdAttendanceHoliday turn = holiday("Turn", QDate(2024, 12, 30), 3, true);
    // 20 December 2023 to 29 February 2024, as entered.
    const YdAttendanceHoliday winter = holiday("Winter", QDate(2023, 12, 20), 72, true);
    // The 72 days of "Winter" are 12 in December, 31 in January and 29 in February. "Turn" is
    // false on 1 January 2024 because its first span begins only at the end of that year.
    struct Case {
        YdAttendanceHoliday h;
        QDate day;
        bool holiday;
    } cases[] = {
        {turn, QDate(2024, 12, 29), false}, {turn, QDate(2024, 12, 30), true}, {turn, QDate(2025, 1, 1), true},
        {turn, QDate(2025, 1, 2), false},   {turn, QDate(2025, 12, 31), true}, {turn, QDate(2026, 1, 1), true},
        {turn, QDate(2028, 1, 1), true},    {turn, QDate(2028, 1, 2), false},  {turn, QDate(2024, 1, 1), false},
        {winter, QDate(2023, 12, 19), false}, {winter, QDate(2023, 12, 25), true},
        {winter, QDate(2024, 1, 15), true},   {winter, QDate(2024, 2, 29), true},
        {winter, QDate(2024, 3, 1), false},
        // Its span over 2024/25 would need 29 February 2025: none; the one
        // over 2027/28 holds it.
        {winter, QDate(2024, 12, 25), false}, {winter, QDate(2025, 3, 1), false},
        {winter, QDate(2027, 12, 25), true},  {winter, QDate(2028, 1, 15), true},
        {winter, QDate(2028, 2, 29), true},   {winter, QDate(2028, 3, 1), false},
    };
    for (const Case &c : cases) {
        const std::string day = c.h.holiday.toStdString() + " " + c.day.toString(Qt::ISODate).toStdString();
        // A list of one holiday must give exactly one hit or none, so a day reached by two spans
        // of the same holiday may not count twice.
        EXPECT_EQ(Page::holidaysOnDate({c.h}, c.day).size(), c.holiday ? 1 : 0) << day;
        if (c.holiday) {
            // Asked only for covered days, by the day's own year: "Turn" must be in the table of
            // 2025 for 1 January as well as for 31 December.
            EXPECT_EQ(Page::holidaysOfYear({c.h}, c.day.year()).size(), 1) << day << ": not in its year's table";
        }
    }
}

TEST(HolidayRules, ConflictsBetweenFixedAndYearlyHolidays)
{
    // Yearly holidays meet even when entered in different years: 1 to 10 May from 2024 and 8 to 9
    // May from 2025 share two days. The leap pair is apart in 2025, where the second covers 28
    // February and 1 March, but meets in 2028, when it covers 28 and 29 February. A fixed day in
    // 2020 cannot meet a yearly one that starts in 2021.
    struct Case {
        const char *name;
        YdAttendanceHoliday existing, added;
        bool conflict;
    } cases[] = {
        {"yearly inside yearly", holiday("May", QDate(2024, 5, 1), 10, true), holiday("New", QDate(2025, 5, 8), 2, true), true},
        {"yearly over the start of yearly", holiday("May", QDate(2024, 5, 10), 5, true),
         holiday("New", QDate(2024, 5, 1), 10, true), true},
        {"yearly next to yearly", holiday("May", QDate(2024, 5, 10), 5, true), holiday("New", QDate(2024, 5, 1), 9, true),
         false},
        {"fixed over fixed", holiday("A", QDate(2025, 1, 1), 3), holiday("B", QDate(2025, 1, 3), 1), true},
        {"fixed before fixed", holiday("A", QDate(2025, 1, 1), 3), holiday("B", QDate(2025, 1, 4), 1), false},
        {"fixed in a later year of a yearly", holiday("Y", QDate(2020, 7, 4), 1, true), holiday("F", QDate(2025, 7, 4), 1),
         true},
        {"yearly after an earlier fixed one", holiday("F", QDate(2020, 7, 4), 1), holiday("Y", QDate(2021, 7, 4), 1, true),
         false},
        {"yearly leap days meet in a leap year", holiday("L", QDate(2024, 2, 29), 1, true),
         holiday("M", QDate(2025, 2, 28), 2, true), true},
        {"fixed on the January day of a later yearly span", holiday("Turn", QDate(2024, 12, 30), 3, true),
         holiday("F", QDate(2026, 1, 1), 1), true},
        {"fixed the day after a yearly span", holiday("Turn", QDate(2024, 12, 30), 3, true),
         holiday("F", QDate(2026, 1, 2), 1), false},
        {"yearly over new year meets a yearly first of January", holiday("Jan", QDate(2020, 1, 1), 1, true),
         holiday("Eve", QDate(2023, 12, 31), 2, true), true},
        {"yearly first of January under a yearly span over new year", holiday("Eve", QDate(2023, 12, 31), 2, true),
         holiday("Jan", QDate(2026, 1, 1), 1, true), true},
    };
    for (const Case &c : cases) {
        // The list holds the added holiday too, as the page's list does after an add, so the check
        // has to pass over the holiday itself; the cases without conflict would fail otherwise.
        const QList<YdAttendanceHoliday> list{c.existing, c.added};
        EXPECT_EQ(Page::hasHolidayConflict(c.added, list), c.conflict) << c.name;
    }
}

// The model needs the fixture for the language table and for the settings store, where the choice
// of calendar is kept.
class HolidayModel : public AttendanceDb {};

TEST_F(HolidayModel, SpanTextsInBothCalendars)
{
    YdHolidaySetupModel m;
    // Handed over out of order and with one undated entry, so the rows below are numbered after
    // the sort: 0 is "Bad", 1 "Nowruz", 2 "Turn".
    m.setHolidayList({holiday("Turn", QDate(2024, 12, 30), 3), holiday("Bad", QDate(), 2),
                      holiday("Nowruz", QDate(2023, 3, 21), 4, true, 2, 2)});
    // Earliest first; the undated one sorts before every date.
    EXPECT_EQ(column1(m), QStringList({"Bad", "Nowruz", "Turn"}));
    EXPECT_EQ(m.index(0, 4).data().toString(), QString());
    // The span text gives month and day of the first and the last day, both included: three days
    // from 30 December end on 1 January. The year is left out.
    EXPECT_EQ(m.index(2, 4).data().toString(), "12/30-01/01");
    // Column 3 tells the kind of rule, here type 2 for "Nowruz" and type 1 for "Turn"; column 5
    // below tells yearly from one-time.
    EXPECT_EQ(m.index(1, 3).data().toString(), languageText(1569));
    EXPECT_EQ(m.index(2, 3).data().toString(), languageText(1570));
    EXPECT_EQ(m.index(1, 5).data().toString(), languageText(312));
    EXPECT_EQ(m.index(2, 5).data().toString(), languageText(1731));
    // Under CheckRole column 4 gives the first day as a date instead of a text, so a caller need
    // not parse a text that changes with the calendar.
    EXPECT_EQ(m.index(1, 4).data(YdHolidaySetupModel::CheckRole).toDate(), QDate(2023, 3, 21));
    // The calendar is switched with the list already in the model and nothing is set again, so the
    // next read of the span text has to follow the setting.
    setPersian(true);
    EXPECT_EQ(m.index(1, 4).data().toString(), "01/01-01/04");
    // 21 to 24 March 2023 are 1 to 4 Farvardin 1402.
}

TEST_F(HolidayModel, CheckMarksAndSorting)
{
    YdHolidaySetupModel m;
    // Sorted by date, the rows start as B, C, A. The three differ in days, cycle and type, so that
    // each sort further down gives an order that can be told apart.
    m.setHolidayList({holiday("A", QDate(2025, 3, 1), 5), holiday("B", QDate(2025, 1, 1), 1, true, 0, 2),
                      holiday("C", QDate(2025, 2, 1), 3)});
    // A signal spy can only keep arguments whose type is known to the meta-object system.
    qRegisterMetaType<Qt::CheckState>("Qt::CheckState");
    QSignalSpy state(&m, &YdHolidaySetupModel::changeCheckBox);
    ASSERT_TRUE(state.isValid());
    QSignalSpy enable(&m, &YdHolidaySetupModel::deleteBtnEnableSig);
    const QStringList order = column1(m);
    struct Step {
        int row;
        bool on;
        Qt::CheckState state;
        bool enabled;
    } steps[] = {{0, true, Qt::PartiallyChecked, true}, {1, true, Qt::PartiallyChecked, true}, {2, true, Qt::Checked, true},
                 {0, false, Qt::PartiallyChecked, true}, {1, false, Qt::PartiallyChecked, true}, {2, false, Qt::Unchecked, false}};
    // The header state is partial with one or two of three rows marked, full with three and clear
    // with none, while deleting is enabled as soon as one is marked. takeLast reads the newest
    // signal and removes it, so every step must send both signals afresh.
    for (const Step &s : steps) {
        ASSERT_TRUE(m.setData(m.index(s.row, 0), s.on, YdHolidaySetupModel::CheckRole));
        EXPECT_EQ(state.takeLast().at(0).toInt(), int(s.state)) << s.row;
        EXPECT_EQ(enable.takeLast().at(0).toBool(), s.enabled) << s.row;
    }
    // Marks are taken only in column 0 and only under the model's own CheckRole; the usual
    // Qt::CheckStateRole is refused.
    EXPECT_FALSE(m.setData(m.index(0, 1), true, YdHolidaySetupModel::CheckRole));
    EXPECT_FALSE(m.setData(m.index(0, 0), true, Qt::CheckStateRole));

    // Marks stay with their names across a sort.
    m.setData(m.index(0, 0), true, YdHolidaySetupModel::CheckRole);
    // Row 0 is "B" here. The sorts move it to the last row and back to the first, so a mark kept
    // by row number would end up on another holiday on the way.
    const QString marked = m.index(0, 1).data().toString();
    m.sortByColumnRes(2);
    EXPECT_EQ(column1(m), QStringList({"A", "C", "B"})); // most days first
    // The same column again turns the order round: 5, 3, 1 days become 1, 3, 5.
    m.sortByColumnRes(2);
    EXPECT_EQ(column1(m), QStringList({"B", "C", "A"}));
    EXPECT_EQ(m.checkedHolidayNames(), QStringList({marked}));
    // Setting a list leaves it ascending by date, so the first click on the date column turns it
    // round and puts March before February and January.
    m.sortByColumnRes(4);
    EXPECT_EQ(column1(m), QStringList({"A", "C", "B"})); // latest first after a list was set
    // The mark column, the name column and a number past the sortable ones leave the order as it
    // is.
    for (int ignored : {0, 1, 6}) {
        const QStringList before = column1(m);
        m.sortByColumnRes(ignored);
        EXPECT_EQ(column1(m), before) << ignored;
    }
    m.sortByColumnRes(5);
    EXPECT_EQ(column1(m).last(), "B"); // non-cycling first
    m.sortByColumnRes(3);
    EXPECT_EQ(column1(m).first(), "B"); // weekday rules first
    // A new list starts earliest first and unmarked.
    m.setHolidayList({holiday("A", QDate(2025, 3, 1), 5), holiday("C", QDate(2025, 2, 1), 3)});
    EXPECT_EQ(column1(m), QStringList({"C", "A"}));
    EXPECT_TRUE(m.checkedHolidayNames().isEmpty());
    Q_UNUSED(order);

    YdHolidaySetupModel empty;
    QSignalSpy emptyEnable(&empty, &YdHolidaySetupModel::deleteBtnEnableSig);
    QSignalSpy emptyState(&empty, &YdHolidaySetupModel::changeCheckBox);
    // With no rows, marking all still sends the enable signal with the state that was asked for,
    // but no header state.
    empty.changeSubCheckBox(Qt::Checked);
    ASSERT_EQ(emptyEnable.count(), 1);
    EXPECT_TRUE(emptyEnable.at(0).at(0).toBool());
    EXPECT_EQ(emptyState.count(), 0);
}

// ---- the page ----

class HolidayPage : public AttendanceDb {
protected:
    void SetUp() override
    {
        AttendanceDb::SetUp();
        Model_MsgHelper::setInstance(&toasts);
        // The hook takes the dialog's place. For the holiday form it fills the fields, presses the
        // real OK button and returns the result the form reports; any other content is the delete
        // question and gets the preset answer.
        AttendanceHooks::get().runDialog = [this](QWidget *content, const QString &, QWidget *) {
            // The hook owns the content, and this pointer deletes it on each of the return paths.
            std::unique_ptr<QWidget> owner(content);
            ++dialogs;
            if (auto *add = qobject_cast<ydHolidayAddWidget *>(content)) {
                if (!fill)
                    return -1;
                // Stays -1 unless the form reports a result, so an OK that the form does not
                // accept ends like a cancel.
                int result = -1;
                QObject::connect(add, &Widget_DialogBase::doneRequest, [&](int r, QObject *) { result = r; });
                fill(*add);
                QTest::mouseClick(add->form().m_btnOK, Qt::LeftButton);
                return result;
            }
            return confirmAnswer;
        };
    }
    // The hook captures this fixture and the message helper is its member, so both are unset
    // before the base class closes the database.
    void TearDown() override
    {
        AttendanceHooks::get().runDialog = nullptr;
        Model_MsgHelper::setInstance(nullptr);
        AttendanceDb::TearDown();
    }
    QString toastText() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    Model_MsgHelper toasts;
    // What a test types into the holiday form. Left empty, the form counts as cancelled.
    std::function<void(ydHolidayAddWidget &)> fill;
    // The answer to the delete question: 0 for yes, -1 for no.
    int confirmAnswer = 0;
    int dialogs = 0;
};

TEST_F(HolidayPage, DayPanelListsUpToThreeHolidays)
{
    Page page;
    page.resize(1100, 700);
    page.show();
    // The page opens on the current year, so the day is taken from it; in the middle of the year
    // the offsets below, from 3 days back to 20 ahead, cannot leave that year.
    const QDate day(QDate::currentDate().year(), 6, 10);
    QList<YdAttendanceHoliday> list;
    // Each one starts a day earlier and lasts a day longer than the one before, so all four end on
    // 10 June: H0 is that day alone, H3 runs from 7 to 10 June.
    for (int i = 0; i < 4; ++i)
        list.append(holiday(QStringLiteral("H%1").arg(i), day.addDays(-i), 1 + i, false, i));
    page.setHolidayList(list);
    EXPECT_EQ(page.shownYear(), day.year());
    page.calendar()->setCurrentDate(day);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(page.nameLabel(i)->isVisibleTo(&page)) << i;
        EXPECT_TRUE(page.detailLabel(i)->text().startsWith(QStringLiteral("H%1 ").arg(i))) << i;
    }
    // Three holidays are written out; the fourth label only says that there are more.
    EXPECT_TRUE(page.nameLabel(3)->isVisibleTo(&page));
    EXPECT_EQ(page.nameLabel(3)->text(), "...");
    EXPECT_TRUE(page.hintButton()->isVisibleTo(&page));
    EXPECT_TRUE(page.detailLabel(2)->text().endsWith(languageText(1576)));
    screenshot(page, "attendance_holiday_page");

    // On 8 June only H2 and H3 have begun, so two labels are in use and the third is hidden.
    page.calendar()->setCurrentDate(day.addDays(-2));
    EXPECT_TRUE(page.hintButton()->isVisibleTo(&page)); // exactly two
    EXPECT_FALSE(page.nameLabel(2)->isVisibleTo(&page));
    // On 30 June there is no holiday: the first detail label carries a fixed text instead and the
    // hint button goes.
    page.calendar()->setCurrentDate(day.addDays(20));
    EXPECT_EQ(page.detailLabel(0)->text(), languageText(1574));
    EXPECT_FALSE(page.hintButton()->isVisibleTo(&page));

    // The panel and calendar fold away and come back.
    QTest::mouseClick(page.showButton(), Qt::LeftButton);
    EXPECT_FALSE(page.detailArea()->isVisibleTo(&page));
    QTest::mouseClick(page.showButton(), Qt::LeftButton);
    EXPECT_TRUE(page.detailArea()->isVisibleTo(&page));
}

TEST_F(HolidayPage, AnotherYearSwitchesTheTable)
{
    Page page;
    page.show();
    const int year = QDate::currentDate().year();
    page.setHolidayList({holiday("Old yearly", QDate(year - 3, 8, 1), 1, true), holiday("Next", QDate(year + 1, 3, 5), 2),
                         holiday("Next too", QDate(year + 1, 1, 9), 1)});
    page.calendar()->setCurrentDate(QDate(year + 1, 11, 11));
    EXPECT_EQ(page.shownYear(), year + 1);
    // Rows are sorted by the date as entered, not by the day in the shown year: "Old yearly" from
    // three years ago comes before 9 January although it falls in August.
    EXPECT_EQ(column1(*page.model()), QStringList({"Old yearly", "Next too", "Next"}));
    // The first row's day, moved to the shown year, is picked.
    EXPECT_EQ(page.calendar()->currentDate(), QDate(year + 1, 8, 1));

    // A list of other years only leaves the table empty on this year.
    Page other;
    // The year is changed first, so the list arrives while the page shows a year that none of its
    // holidays touches. With no row to pick, the calendar keeps its day.
    other.calendar()->setCurrentDate(QDate(2040, 4, 4));
    other.setHolidayList({holiday("Far", QDate(2030, 1, 1), 1)});
    EXPECT_EQ(other.shownYear(), 2040);
    EXPECT_EQ(other.model()->rowCount(), 0);
    EXPECT_EQ(other.calendar()->currentDate(), QDate(2040, 4, 4));
    // An empty list is not taken over: the holiday set before stays.
    other.setHolidayList({});
    EXPECT_EQ(other.holidayList().size(), 1);
}

TEST_F(HolidayPage, AddModifyAndDeleteThroughTheDialog)
{
    Page page;
    page.resize(1100, 700);
    page.show();
    const int year = QDate::currentDate().year();
    page.setHolidayList({holiday("Spring", QDate(year + 2, 4, 1), 3)});
    // An overlapping new holiday is added, shown in its year and selected.
    fill = [&](ydHolidayAddWidget &w) {
        // "Spring" covers 1 to 3 April and this one 3 to 4 April, so they share one day. The
        // conflict brings a message but does not stop the add.
        w.form().m_lineName->setText("Overlap");
        w.form().m_editStartTime->setDate(QDate(year + 2, 4, 3));
        w.form().m_sBoxDays->setValue(2);
    };
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(names(page.holidayList()), QStringList({"Spring", "Overlap"}));
    EXPECT_EQ(toastText(), languageText(1592));
    EXPECT_EQ(page.shownYear(), year + 2);
    // The current cell is in the mark column, which has no text, so the name is read from column 1
    // of the same row.
    EXPECT_EQ(page.table()->currentIndex().data().toString(), QString());
    EXPECT_EQ(page.model()->index(page.table()->currentIndex().row(), 1).data().toString(), "Overlap");

    // A cancelled dialog changes nothing.
    fill = nullptr;
    QTest::mouseClick(page.addButton(), Qt::LeftButton);
    EXPECT_EQ(page.holidayList().size(), 2);

    // Modify keeps the place in the list.
    fill = [&](ydHolidayAddWidget &w) {
        w.form().m_lineName->setText("Spring break");
        w.form().m_sBoxDays->setValue(1);
    };
    // The holiday is found by its name, and the changed one takes its place at the front instead
    // of going to the end. It now lasts one day.
    page.modifyHoliday("Spring");
    EXPECT_EQ(names(page.holidayList()), QStringList({"Spring break", "Overlap"}));
    EXPECT_EQ(page.holidayList().first().days, 1);

    // Delete asks first; a "no" keeps both.
    page.model()->changeSubCheckBox(Qt::Checked);
    EXPECT_TRUE(page.deleteButton()->isEnabled());
    confirmAnswer = -1;
    QTest::mouseClick(page.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(page.holidayList().size(), 2);
    confirmAnswer = 0;
    QTest::mouseClick(page.deleteButton(), Qt::LeftButton);
    // Deleting can empty the list, although handing the page an empty list cannot.
    EXPECT_TRUE(page.holidayList().isEmpty());
    EXPECT_EQ(page.model()->rowCount(), 0);
}

// Every change on the holiday page is stored at once: the calculation's rule
// table counts a holiday as soon as it is entered, without the face
// configuration page being closed. Closing stores the list again.
TEST_F(HolidayPage, TheSettingsPageStoresHolidaysAsTheyChange)
{
    const int year = QDate::currentDate().year();
    const QDate day(year, 9, 9);
    const QString stored = formatDate(day, "yyyy-MM-dd");
    // Puts all stored holidays into one text, each as name, date and cycle flag, so one comparison
    // also catches a row too many. With no rows the result is null and the text empty.
    auto storedRows = [&] {
        return scalarBase("SELECT group_concat(Holiday || '/' || Date || '/' || Annual_cycle, ' ') "
                          "FROM TAttendanceHolidaySetting")
            .toString();
    };
    {
        // The page is given the same rule table that the test asks afterwards, so findHoliday
        // shows whether a change reached the table in memory as well as the database.
        ydAttendanceWidget w(nullptr, config.get());
        w.show();
        fill = [&](ydHolidayAddWidget &d) {
            d.form().m_lineName->setText("Founders");
            d.form().m_editStartTime->setDate(day);
            d.form().m_chkLoop->setChecked(true);
        };
        QTest::mouseClick(w.holidayPage()->addButton(), Qt::LeftButton);
        EXPECT_EQ(storedRows(), QStringLiteral("Founders/%1/1").arg(stored)) << "stored when added";
        EXPECT_EQ(config->findHoliday(day).holiday, "Founders") << "counted when added";
        // The apostrophe in the new name has to survive being written to SQL and read back.
        fill = [&](ydHolidayAddWidget &d) { d.form().m_lineName->setText("Founders' day"); };
        w.holidayPage()->modifyHoliday("Founders");
        EXPECT_EQ(storedRows(), QStringLiteral("Founders' day/%1/1").arg(stored)) << "stored when changed";
        EXPECT_EQ(config->findHoliday(day).holiday, "Founders' day");
        // Closing replaces the stored list: the text still holds one holiday, not the same one
        // twice.
        w.saveHolidaysAndLeaveSettings();
        EXPECT_EQ(storedRows(), QStringLiteral("Founders' day/%1/1").arg(stored)) << "closing stores it again";
    }
    // The first page was given a bare pointer to the old table, so it is destroyed with its block
    // before the table is replaced. The new table and page can know the holiday only from the
    // database.
    config = std::make_unique<ydAttendanceConfigTable>();
    {
        ydAttendanceWidget w(nullptr, config.get());
        EXPECT_EQ(names(w.holidayPage()->holidayList()), QStringList({"Founders' day"}));
        w.holidayPage()->model()->changeSubCheckBox(Qt::Checked);
        confirmAnswer = 0;
        w.holidayPage()->deleteHoliday();
        EXPECT_EQ(scalarBase("SELECT COUNT(*) FROM TAttendanceHolidaySetting").toInt(), 0) << "stored when deleted";
        // On a day without a holiday findHoliday returns an entry of type 0, which none of the
        // real ones have here.
        EXPECT_EQ(config->findHoliday(day).holidayType, 0);

        // A write that fails is said, and the page keeps the holiday.
        ASSERT_TRUE(execBase("CREATE TRIGGER fail_holiday BEFORE INSERT ON TAttendanceHolidaySetting "
                             "BEGIN SELECT RAISE(ABORT, 'no'); END"));
        fill = [&](ydHolidayAddWidget &d) {
            d.form().m_lineName->setText("Lost");
            d.form().m_editStartTime->setDate(day);
        };
        QTest::mouseClick(w.holidayPage()->addButton(), Qt::LeftButton);
        EXPECT_EQ(toastText(), languageText(691));
        // After the failed write page and database differ on purpose: the entry stays in view
        // while the table has no row.
        EXPECT_EQ(names(w.holidayPage()->holidayList()), QStringList({"Lost"}));
        EXPECT_EQ(scalarBase("SELECT COUNT(*) FROM TAttendanceHolidaySetting").toInt(), 0);
    }
}

// The days the page and its calendar mark for a holiday are the days the
// attendance calculation treats as holidays, in its first year and later,
// under either calendar.
TEST_F(HolidayPage, TheMarkedDaysAreTheCountedDays)
{
    // A mix of weekday rules, leap days, spans over the new year and around the Persian new year,
    // and one holiday that does not repeat: the cases where three separate reckonings would drift
    // apart first.
    const YdAttendanceHoliday cases[] = {
        holiday("Mother", QDate(2024, 5, 13), 1, true, 0, 2), // the 2nd Monday of May
        holiday("Fifth", QDate(2024, 5, 31), 1, true, 0, 2),  // the 5th Friday of May
        holiday("Leap", QDate(2024, 2, 29), 1, true),
        holiday("Spring", QDate(2024, 3, 20), 4, true),
        holiday("Esfand", QDate(2025, 3, 20), 2, true), // from 30 Esfand 1403
        holiday("Turn", QDate(2024, 12, 30), 3, true),
        holiday("Winter", QDate(2023, 12, 20), 72, true),
        holiday("Once", QDate(2025, 7, 4), 2),
    };
    ydAttendanceConfigTable *table = config.get();
    for (const bool persian : {false, true}) {
        // The calendar is set before the page is made, so the page and its calendar start out in
        // it.
        setPersian(persian);
        Page page;
        for (const YdAttendanceHoliday &h : cases) {
            // The rule table and the page each get the same single holiday, replacing the one
            // before, so every hit in the loop below belongs to this case.
            ASSERT_TRUE(table->setHolidays({h}));
            page.setHolidayList({h});
            int marked = 0;
            // Starts before the earliest entered date, 20 December 2023, and runs to the end of
            // 2028, so days before the first span and both leap years, 2024 and 2028, are covered.
            for (QDate d(2023, 12, 1); d <= QDate(2028, 12, 31); d = d.addDays(1)) {
                // The calendar's mark is the yardstick; the page's own list and the rule table are
                // each compared with it, so a failure tells which of them differs.
                const bool shown = !page.calendar()->inner()->holidayName(d).isEmpty();
                const bool listed = !Page::holidaysOnDate({h}, d).isEmpty();
                const bool counted = !table->findHoliday(d).holiday.isEmpty();
                marked += shown;
                EXPECT_EQ(listed, shown) << h.holiday.toStdString() << " " << d.toString(Qt::ISODate).toStdString()
                                         << " persian " << persian;
                EXPECT_EQ(counted, shown) << h.holiday.toStdString() << " " << d.toString(Qt::ISODate).toStdString()
                                          << " persian " << persian;
            }
            // Three sides that never report a holiday would agree as well, so at least one day
            // must have been marked.
            EXPECT_GT(marked, 0) << h.holiday.toStdString();
        }
    }
}

// In a later year, the table's row of a yearly holiday takes the calendar to
// the holiday's own day of that year.
TEST_F(HolidayPage, ARowShowsItsHolidaysDayOfTheShownYear)
{
    // A weekday rule keeps its place in the month: the fourth Thursday of November is the 28th in
    // 2024, the 27th in 2025 and the 26th in 2026. In the Persian calendar the month counts from
    // Nowruz: 1 Farvardin is 20 March in 2024 but 21 March in the next two years, and its first
    // Saturday moves from 23 to 22 to 21 March.
    struct Case {
        YdAttendanceHoliday h;
        bool persian;
        QDate dayOf2025;
        QDate dayOf2026;
    } cases[] = {
        {holiday("Thanksgiving", QDate(2024, 11, 28), 1, true, 0, 2), false, QDate(2025, 11, 27), QDate(2026, 11, 26)},
        {holiday("Founders", QDate(2024, 9, 9), 1, true), false, QDate(2025, 9, 9), QDate(2026, 9, 9)},
        {holiday("Nowruz", QDate(2024, 3, 20), 4, true), true, QDate(2025, 3, 21), QDate(2026, 3, 21)},
        {holiday("Saturday", QDate(2024, 3, 23), 1, true, 0, 2), true, QDate(2025, 3, 22), QDate(2026, 3, 21)},
    };
    for (const Case &c : cases) {
        setPersian(c.persian);
        Page page;
        page.setHolidayList({c.h});
        for (const QDate &day : {c.dayOf2025, c.dayOf2026}) {
            // 5 January is none of the expected days, so the calendar can only end on the holiday
            // if the page moved it there.
            page.calendarDateChange(QDate(day.year(), 1, 5)); // another year: the table switches
            EXPECT_EQ(page.shownYear(), day.year());
            ASSERT_EQ(page.model()->rowCount(), 1) << c.h.holiday.toStdString();
            EXPECT_EQ(page.calendar()->currentDate(), day) << c.h.holiday.toStdString();
            // The day panel has to follow the move too, or it would still describe 5 January.
            EXPECT_EQ(page.nameLabel(0)->text(), c.h.holiday);
        }
    }
}

} // namespace
