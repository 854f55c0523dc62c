// Date-time edit with its calendar popup, the calendar wrapper and the period
// edit.
#include "date_text.h"
#include "test_env.h"

#include "persiandate.h"
#include "settingreaders.h"
#include "yd_clock.h"
#include "ydbasecalendar.h"
#include "yddatetimeedit.h"
#include "ydpersiancalendar.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

// Runs the edit on a hand-driven clock, so the guard against reopening right after a close is
// tested by exact steps instead of real waiting. Members are destroyed in reverse order: the
// scoped clock goes before the clock it refers to, and the environment goes last.
class DateTimeEditTest : public ::testing::Test {
protected:
    // Opens the pop-up as the operator does, well after the last close.
    void open(YdDateTimeEdit &edit)
    {
        // The guard ends somewhere above 200 and at or below 350 on this clock, as the icon test
        // below shows, so a step of 1000 is clear of it whatever a test did before.
        clock.advance(1000);
        edit.dropDownAction()->trigger();
    }
    TestWidgetsEnv env;
    yd::ManualClock clock;
    yd::ScopedClock scoped{clock};
};

TEST_F(DateTimeEditTest, OpeningReportsTheStoredMomentAndTheShownMonth)
{
    YdDateTimeEdit edit;
    const QDateTime stored(QDate(2024, 9, 10), QTime(8, 15, 30));
    edit.setDateTime(stored);
    EXPECT_EQ(edit.text(), QStringLiteral("2024-09-10 08:15:30"));
    // The spies are attached after setDateTime(), so they count what opening reports and not the
    // change made by the setter.
    QSignalSpy changes(&edit, &YdDateTimeEdit::dateChangeEvent);
    QSignalSpy months(&edit, &YdDateTimeEdit::monthChanged);
    open(edit);
    EXPECT_TRUE(edit.popup()->isVisible());
    // Opening may report the moment more than once, so just the last report is compared. The month
    // must be reported exactly once.
    ASSERT_GE(changes.count(), 1);
    EXPECT_EQ(changes.last().at(0).toDateTime(), stored);
    ASSERT_EQ(months.count(), 1);
    // The month is reported as its first day: a stored 10 September gives 1 September.
    EXPECT_EQ(months.at(0).at(0).toDate(), QDate(2024, 9, 1));
    edit.popup()->hide();
}

TEST_F(DateTimeEditTest, IconClickRightAfterClosingDoesNotReopen)
{
    YdDateTimeEdit edit;
    open(edit);
    ASSERT_TRUE(edit.popup()->isVisible());
    edit.popup()->hide(); // the click outside, on the icon
    // 200 after the close the icon click is still taken as part of the click that closed the
    // calendar, and is swallowed.
    clock.advance(200);
    edit.dropDownAction()->trigger();
    EXPECT_FALSE(edit.popup()->isVisible());
    // This makes 200 + 150 = 350 since the close. The refused click at 200 must not restart the
    // guard, or just 150 would have passed and this click would be refused too.
    clock.advance(150);
    edit.dropDownAction()->trigger();
    EXPECT_TRUE(edit.popup()->isVisible());
    edit.popup()->hide();
}

// Typing into the field changes nothing: its tip says the moment is chosen
// in the calendar, and a click on the field opens it as the icon does.
TEST_F(DateTimeEditTest, AClickOnTheFieldOpensTheCalendarWhichTypingDoesNot)
{
    YdDateTimeEdit edit;
    const QDateTime stored(QDate(2024, 9, 10), QTime(8, 15, 30));
    edit.setDateTime(stored);
    edit.resize(edit.sizeHint());
    edit.show();
    const QString shown = edit.text();
    // Attached after the value is set, so the count of 0 below means that typing reported nothing
    // at all.
    QSignalSpy changed(&edit, &YdDateTimeEdit::dateChangeEvent);
    QTest::keyClicks(&edit, "2024-01-05");
    EXPECT_EQ(edit.text(), shown);
    EXPECT_EQ(edit.dateTime(), stored);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(edit.toolTip(), env.text(3520));
    clock.advance(1000);
    // Eight pixels from the left edge, at half height, is a hit on the field itself. This goes
    // through the edit's own mouse handling and not through the drop-down action that open()
    // triggers.
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(8, edit.height() / 2));
    ASSERT_TRUE(edit.popup()->isVisible());
    // The click that closes the calendar does not open it again at once.
    edit.popup()->hide();
    // 100 lies within the guard, which holds for at least 200 after a close, so a click on the
    // field obeys the same rule as the icon.
    clock.advance(100);
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(8, edit.height() / 2));
    EXPECT_FALSE(edit.popup()->isVisible());
    // The tip follows the mode: text 3520 while a time is part of the value, text 3519 once the
    // edit holds a date alone.
    edit.setDateOnly(true);
    EXPECT_EQ(edit.toolTip(), env.text(3519));
}

TEST_F(DateTimeEditTest, TimeListAndDayChoicesKeepEachOther)
{
    YdDateTimeEdit edit;
    edit.setDateTime(QDateTime(QDate(2024, 9, 10), QTime(8, 0, 0)));
    open(edit);
    // Attached after open(), because opening itself emits dateChangeEvent and would spoil the
    // exact count below.
    QSignalSpy changes(&edit, &YdDateTimeEdit::dateChangeEvent);
    QListWidget *list = edit.popup()->timeList();
    // One row per half hour gives 48 rows. Row 29 is 29 * 30 = 870 minutes, which is 14:30.
    ASSERT_EQ(list->count(), 48);
    EXPECT_EQ(list->item(29)->text(), QStringLiteral("14:30:00"));
    list->setCurrentRow(29);
    // Choosing a time reports once and keeps the day: still 10 September, now with 14:30 instead
    // of 08:00.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.last().at(0).toDateTime(), QDateTime(QDate(2024, 9, 10), QTime(14, 30, 0)));
    YdBaseCalendar *cal = edit.calendar()->inner();
    // Cell 20 is 14 September, so counted in days the grid begins on 25 August, one week before 1
    // September, itself a Sunday. The time picked from the list must survive the choice of a day.
    cal->dayCells()[20]->click(); // September 14
    EXPECT_EQ(changes.last().at(0).toDateTime(), QDateTime(QDate(2024, 9, 14), QTime(14, 30, 0)));
    EXPECT_EQ(edit.dateTime(), QDateTime(QDate(2024, 9, 14), QTime(14, 30, 0)));
    EXPECT_EQ(edit.text(), QStringLiteral("2024-09-14 14:30:00"));
    edit.popup()->hide();
}

TEST_F(DateTimeEditTest, DateOnlyModeDropsTheTime)
{
    clock.setWall(QDateTime(QDate(2028, 2, 29), QTime(23, 59, 0))); // "today" is the clock's
    YdDateTimeEdit edit;
    edit.setDateOnly(true);
    EXPECT_EQ(edit.text(), formatDateText(QDate(2028, 2, 29), QStringLiteral("yyyy-MM-dd")));
    // A time other than midnight, so that the drop to 00:00:00 checked below can be seen.
    edit.setDateTime(QDateTime(QDate(2024, 2, 3), QTime(9, 9, 9)));
    open(edit);
    QSignalSpy changes(&edit, &YdDateTimeEdit::dateChangeEvent);
    edit.calendar()->inner()->dayCells()[10]->click();
    ASSERT_EQ(changes.count(), 1);
    // The day behind cell 10 is not fixed here. It is taken from the signal and then compared with
    // the text, so the two must agree.
    const QDateTime got = changes.at(0).at(0).toDateTime();
    EXPECT_EQ(got.time(), QTime(0, 0, 0));
    EXPECT_EQ(edit.text(), formatDate(got.date(), QStringLiteral("yyyy-MM-dd")));
    // isVisibleTo() asks whether the time edit would show inside its pop-up, so the answer does
    // not depend on the pop-up being on the screen.
    EXPECT_FALSE(edit.popup()->timeEdit()->isVisibleTo(edit.popup()));
    edit.popup()->hide();
}

TEST_F(DateTimeEditTest, PersianUiShowsPersianTextAndEmitsGregorian)
{
    // Set before the edit is built, since the kind of calendar is checked straight after
    // construction.
    env.setLanguageMask(UiLanguagePersian);
    YdDateTimeEdit edit;
    EXPECT_NE(qobject_cast<YdPersianCalendar *>(edit.calendar()->inner()), nullptr);
    // 20 March 2024 is the Persian new year, 1 Farvardin 1403. That year is a leap year, so 20
    // March 2025 is still its last day, 30 Esfand. Both dates sit on the edge where a conversion
    // off by one day shows up as a wrong year.
    edit.setDateTime(QDateTime(QDate(2024, 3, 20), QTime(10, 15, 0)));
    EXPECT_EQ(edit.text(), QStringLiteral("1403-01-01 10:15:00"));
    // setDate() leaves the time out of the text, while setDateTime() above showed it.
    edit.setDate(QDate(2025, 3, 20));
    EXPECT_EQ(edit.text(), QStringLiteral("1403-12-30"));
    open(edit);
    QSignalSpy changes(&edit, &YdDateTimeEdit::dateChangeEvent);
    YdBaseCalendar *cal = edit.calendar()->inner();
    YdCalendarButton *cell = nullptr;
    // The cell is looked up by its Gregorian date, because its place in a Persian month grid
    // differs from that in a Gregorian one. 10 March is ten days before 30 Esfand, hence
    // 1403-12-20 below.
    for (YdCalendarButton *b : cal->dayCells())
        if (b->date() == QDate(2025, 3, 10))
            cell = b;
    ASSERT_NE(cell, nullptr);
    cell->click();
    ASSERT_GE(changes.count(), 1);
    EXPECT_EQ(changes.last().at(0).toDateTime().date(), QDate(2025, 3, 10));
    EXPECT_TRUE(edit.text().startsWith(QStringLiteral("1403-12-20")));
    edit.popup()->hide();
}

TEST_F(DateTimeEditTest, MarksOutsideTheShownCellsAreIgnored)
{
    YdDateTimeEdit edit;
    edit.setDateTime(QDateTime(QDate(2024, 9, 10), QTime(8, 0)));
    open(edit);
    // The grid shows September, so 1 December has no cell and the mark must be dropped without
    // trace. The next mark falls on the selected day, which does have a cell.
    edit.markRecordDay(QDate(2024, 12, 1));
    EXPECT_FALSE(edit.calendar()->hasMarkedDays());
    edit.markRecordDay(QDate(2024, 9, 10));
    EXPECT_TRUE(edit.isSelectedDayMarked());
    edit.clearRecordMarks();
    EXPECT_FALSE(edit.isSelectedDayMarked());
    edit.popup()->hide();
}

TEST_F(DateTimeEditTest, PopupOpensLeftOfAnEditInTheLowerRightQuarter)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    YdDateTimeEdit edit;
    edit.resize(150, 35);
    edit.move(screen.width() * 3 / 4, screen.height() * 3 / 4);
    edit.show();
    const QPoint g = edit.mapToGlobal(QPoint(0, 0));
    open(edit);
    // The pop-up of 323 x 238 ends at the edit's left edge, with its bottom level with the edit's:
    // the top is y + 35 - 238, or 203 above the edit's top.
    EXPECT_EQ(edit.popup()->geometry(), QRect(g.x() - 323, g.y() + 35 - 238, 323, 238));
    edit.popup()->hide();
    clock.advance(1000);
    edit.move(10, 10);
    const QPoint g2 = edit.mapToGlobal(QPoint(0, 0));
    open(edit);
    // In the upper left there is room on the other side, so the pop-up starts at the edit's right
    // end, 150 from its left, level with its top.
    EXPECT_EQ(edit.popup()->geometry().topLeft(), QPoint(g2.x() + 150, g2.y()));
    edit.popup()->hide();
}

// A wide field that starts in the left half of the screen opened its
// calendar right of its end, past the screen's right edge (the file
// management page's date fields, at 1768 of 1920 pixels): the calendar
// stays on the screen.
TEST_F(DateTimeEditTest, PopupOfAWideEditStaysOnTheScreen)
{
    // The available area leaves out task bars and the like, so it is a stricter bound than the
    // whole screen used in the test above.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // On a screen 1920 wide the first field runs from 640 to 1792, and a pop-up of 323 placed at
    // its end would reach 2115. The second field ends one pixel above the bottom, far too low for
    // a pop-up 238 high to hang from its top.
    const struct {
        const char *what;
        QRect field;
    } cases[] = {
        {"wide field in the left half", QRect(screen.width() / 3, 40, screen.width() * 3 / 5, 35)},
        {"field at the bottom edge", QRect(20, screen.height() - 36, 150, 35)},
    };
    for (const auto &c : cases) {
        YdDateTimeEdit edit;
        edit.setGeometry(c.field);
        edit.show();
        open(edit);
        EXPECT_TRUE(screen.contains(edit.popup()->geometry())) << c.what;
        edit.popup()->hide();
        clock.advance(1000);
    }
}

// ---- period ----

TEST(PeriodEdit, StartAfterEndIsShownAsGiven)
{
    TestWidgetsEnv env;
    QWidget page;
    auto *edit = new periodDateTimeEdit(&page, false);
    EXPECT_EQ(edit->text(), QStringLiteral("00:00:00 -- 23:59:59"));
    // The start is set later than the end on purpose, as for a period that runs past midnight. The
    // two must be neither swapped nor corrected.
    edit->popup()->startEdit()->setTime(QTime(22, 0, 0));
    edit->popup()->endEdit()->setTime(QTime(6, 30, 0));
    EXPECT_EQ(edit->startTimeText(), QStringLiteral("22:00:00"));
    EXPECT_EQ(edit->text(), QStringLiteral("00:00:00 -- 23:59:59")); // changes do not touch the text
    // Closing is what carries the chosen times into the edit's text. The pop-up is not opened in
    // this test, so the update depends on close() alone.
    edit->popup()->close();
    EXPECT_EQ(edit->text(), QStringLiteral("22:00:00 -- 06:30:00"));
}

TEST(PeriodEdit, IconClickWhileOpenClosesWithoutReopening)
{
    TestWidgetsEnv env;
    QWidget page;
    // The page sits 300 down the screen to leave room above the edit, since the pop-up opens
    // upwards from the edit's top.
    page.setGeometry(100, 300, 400, 100);
    auto *edit = new periodDateTimeEdit(&page, false);
    edit->setGeometry(10, 10, 200, 35);
    page.show();
    edit->dropDownAction()->toggle();
    EXPECT_TRUE(edit->popup()->isVisible());
    EXPECT_TRUE(edit->popupOpen());
    // Right of the edit, bottom level with its top (the platform may add a
    // frame of a few pixels around a pop-up).
    const QPoint expected = edit->mapToGlobal(QPoint(205, -edit->popup()->height()));
    // The x of 205 is the edit's width of 200 plus a gap of 5. The tolerance of 4 is the sum of
    // the differences in x and y.
    EXPECT_LE((edit->popup()->pos() - expected).manhattanLength(), 4);

    // The press on the icon closes the pop-up first, then toggles the action.
    QCursor::setPos(edit->mapToGlobal(QPoint(190, 15)));
    // The cursor is at x = 190 of an edit 200 wide while the pop-up closes, so the toggle that
    // follows belongs to the same press and must not open it again. It uses up that exemption: the
    // toggle after it opens the pop-up.
    edit->popup()->close();
    edit->dropDownAction()->toggle();
    EXPECT_FALSE(edit->popup()->isVisible());
    EXPECT_FALSE(edit->popupOpen());
    edit->dropDownAction()->toggle();
    EXPECT_TRUE(edit->popup()->isVisible());

    // A click elsewhere closes it; the next icon click opens it at once.
    QCursor::setPos(QPoint(0, 0));
    // With the cursor off the edit there is no toggle to swallow, so the next one opens the pop-up
    // at once.
    edit->popup()->close();
    EXPECT_FALSE(edit->popupOpen());
    edit->dropDownAction()->toggle();
    EXPECT_TRUE(edit->popup()->isVisible());
    edit->popup()->close();
}

TEST(PeriodEdit, DateModeReportsDayAndTimes)
{
    TestWidgetsEnv env;
    // In place before the widgets are built, so that the day they start on is the last of 2026 and
    // not the real one.
    yd::ManualClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    yd::ScopedClock scoped{clock};
    QWidget page;
    periodDateTimeEdit timeOnly(&page, false);
    EXPECT_FALSE(timeOnly.popup()->calendar()->isVisibleTo(timeOnly.popup()));
    EXPECT_EQ(timeOnly.popup()->calendar()->selectedDate(), QDate(2026, 12, 31)) << "today, as the clock says";
    EXPECT_EQ(timeOnly.popup()->size(), QSize(300, 130));

    periodDateTimeEdit withDate(&page, true);
    EXPECT_EQ(withDate.popup()->size(), QSize(300, 400));
    QSignalSpy changes(withDate.popup(), &periodDateTimePopup::curDateTimeChange);
    withDate.popup()->calendar()->setSelectedDate(QDate(2024, 5, 6));
    ASSERT_EQ(changes.count(), 1);
    // One choice of a day yields one signal with two moments, the start in argument 0 and the end
    // in argument 1, made from that day and the default times 00:00:00 and 23:59:59.
    EXPECT_EQ(changes.at(0).at(0).toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0, 0)));
    EXPECT_EQ(changes.at(0).at(1).toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(23, 59, 59)));
}

TEST(RecordTypeList, HidingTellsTheOwner)
{
    TestWidgetsEnv env;
    RecordTypeListWidget list;
    QSignalSpy spy(&list, &RecordTypeListWidget::listWidgetHide);
    // Shown first, because hiding a widget that is not visible sends it no hide event.
    list.show();
    list.hide();
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
