// The weekly schedule editor: the name checks of a save, the name's length,
// the whole-week buttons, the draw and erase modes by dragging, and the week
// in and out Sunday first.

#include "ydmodifyschedule.h"

#include "localrecord_fixture.h"
#include "ydalarmscheduleboard.h"
#include "ydclientsvgpushbtn.h"
#include "ydlineedit.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using lrtest::LocalRecordTest;

namespace {

const QStringList kNames{QStringLiteral("OFF"), QStringLiteral("ON"), QStringLiteral("Night")};

// Adds up the lowest bit of each cell, so the result is the number of half hours switched on.
int onCount(const QByteArray &week)
{
    int n = 0;
    for (char c : week)
        n += c & 1;
    return n;
}

// Presses over the centre of cell `from` and releases over cell `to`.
void drag(YdAlarmScheduleBoard *board, int from, int to)
{
    // The board is taken as 26 units wide, with one unit of margin before the 24 hours and one
    // after. On a board 520 wide a unit is 20 and a half hour 10, so the centre of cell 4 is at 20
    // + 4.5 * 10 = 65.
    const double unit = board->width() / 26.0, half = unit / 2;
    const auto at = [&](int cell) { return QPoint(int(unit + (cell + 0.5) * half), board->height() / 2); };
    QMouseEvent press(QEvent::MouseButtonPress, at(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // No button causes a move, so the left one appears only among those held down; in the release
    // it is the cause and no longer held.
    QMouseEvent move(QEvent::MouseMove, at(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the board has handled the whole drag when this helper
    // returns, and the events can live on the stack.
    QApplication::sendEvent(board, &press);
    QApplication::sendEvent(board, &move);
    QApplication::sendEvent(board, &release);
}

class ScheduleEditorTest : public LocalRecordTest {};

} // namespace

TEST_F(ScheduleEditorTest, ASaveNeedsANameThatNoOtherTemplateHas)
{
    struct Case {
        const char *initial;
        const char *entered;
        int result; // -2: the dialog stays open
        const char *toast;
    };
    const Case cases[] = {
        {"Night", "Night", 0, ""},     // an edit keeps its own name
        {"", "Night", -2, "t1257"},    // a new template under another's name
        {"", "ON", -2, "t1257"},       // ... also a built-in one
        {"", "night", 0, ""},          // names are compared with their case
        {"", "", -2, ""},              // no name
        {"Night", "Day", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.initial) + " -> " + c.entered);
        // Without this the toast of a refused case would still be there for the next case, which
        // may expect none.
        lrtest::clearLastToast();
        // The second argument is 1 when the case starts from an existing name and 0 for a new
        // template.
        YdModifySchedule editor(nullptr, *c.initial ? 1 : 0, QString::fromLatin1(c.initial), kNames);
        editor.show();
        QList<int> done;
        QObject::connect(&editor, &Widget_DialogBase::doneRequest, [&done](int r, QObject *) { done << r; });
        editor.nameEdit()->setText(QString::fromLatin1(c.entered));
        editor.saveButton()->click();
        // A refused save is seen by the absence of doneRequest. An empty name is refused without a
        // toast and puts the focus in the name field; a platform that gives no widget the focus is
        // accepted too.
        if (c.result == -2) {
            EXPECT_TRUE(done.isEmpty());
            if (!*c.entered) {
                EXPECT_TRUE(editor.nameEdit()->hasFocus() || QApplication::focusWidget() == nullptr);
            }
        } else {
            // Must be an ASSERT: at(0) on an empty list would abort the whole run.
            ASSERT_EQ(done.size(), 1);
            EXPECT_EQ(done.at(0), c.result);
            EXPECT_EQ(editor.name(), QString::fromLatin1(c.entered));
        }
        EXPECT_EQ(lastToast(), QString::fromLatin1(c.toast));
    }
    // Cancel reports -1 even with no name entered, so the name checks do not hold it back.
    YdModifySchedule editor(nullptr, 0, QString(), kNames);
    QList<int> done;
        QObject::connect(&editor, &Widget_DialogBase::doneRequest, [&done](int r, QObject *) { done << r; });
    editor.cancelButton()->click();
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.at(0), -1);
}

TEST_F(ScheduleEditorTest, ANameLongerThanFifteenCharactersCannotBeTyped)
{
    YdModifySchedule editor(nullptr, 0, QString(), kNames);
    editor.show();
    // Real key events are used, so the limit is met as in typing: of the 20 letters a to t the
    // first 15, a to o, stay.
    QTest::keyClicks(editor.nameEdit(), QStringLiteral("abcdefghijklmnopqrst"));
    EXPECT_EQ(editor.name(), QStringLiteral("abcdefghijklmno"));
}

TEST_F(ScheduleEditorTest, WholeWeekButtonsAndTheWeekInAndOutSundayFirst)
{
    YdModifySchedule editor(nullptr, 0, QString(), kNames);
    // 336 cells are 7 days of 48 half hours.
    EXPECT_EQ(editor.cells(), QByteArray(336, '\0')) << "a new template is all off";
    editor.reverseButton()->click();
    EXPECT_EQ(onCount(editor.cells()), 336);
    editor.clearAllButton()->click();
    EXPECT_EQ(onCount(editor.cells()), 0);
    editor.selectAllButton()->click();
    EXPECT_EQ(onCount(editor.cells()), 336);

    // Each day keeps its own cells: Sunday's first half hour, Saturday's last.
    QByteArray week(336, '\0');
    // A cell's index is day * 48 + half hour, with Sunday as day 0: 58 is Monday 05:00 and 335 = 6
    // * 48 + 47 is Saturday 23:30.
    week[0] = 1;
    week[48 + 10] = 1;
    week[335] = 1;
    editor.setCells(week);
    EXPECT_EQ(editor.cells(), week);
    EXPECT_EQ(editor.day(0)->schedule()[0], 1);
    EXPECT_EQ(editor.day(1)->schedule()[10], 1);
    EXPECT_EQ(editor.day(6)->schedule()[47], 1);
    editor.reverseButton()->click();
    // The three cells that were on are now off: 336 - 3.
    EXPECT_EQ(onCount(editor.cells()), 333);
}

// A loaded week is drawn and spelled at once; a day without periods shows
// no empty periods line.
TEST_F(ScheduleEditorTest, ALoadedWeekIsSpelledAndEmptyDaysShowNoPeriods)
{
    YdModifySchedule editor(nullptr, 1, QStringLiteral("Night"), kNames);
    editor.resize(846, 711);
    // The editor has to be on screen, because isVisible() is false for any child of a hidden
    // window and the checks for hidden labels would then prove nothing.
    editor.show();
    QApplication::processEvents();
    for (int d = 0; d < 7; ++d)
        EXPECT_FALSE(editor.day(d)->timesLabel()->isVisible()) << d;
    QByteArray week(336, '\0');
    // Two cells make an hour, so cell 44 starts at 22:00 and cell 47 ends the day.
    for (int c = 44; c < 48; ++c)
        week[48 * 3 + c] = 1; // Wednesday 22:00 to the end of the day
    editor.setCells(week);
    QLabel *wednesday = editor.day(3)->timesLabel();
    EXPECT_TRUE(wednesday->isVisible());
    EXPECT_TRUE(wednesday->text().contains(QStringLiteral("22:00"))) << wednesday->text().toStdString();
    EXPECT_FALSE(editor.day(2)->timesLabel()->isVisible());
    editor.clearAllButton()->click();
    EXPECT_FALSE(wednesday->isVisible());
}

TEST_F(ScheduleEditorTest, DraggingPaintsInDrawModeErasesInEraseModeInEitherDirection)
{
    YdModifySchedule editor(nullptr, 0, QString(), kNames);
    // drag() works out its points from the board's width, so the layout must be settled first.
    editor.resize(846, 711);
    editor.show();
    QApplication::processEvents();
    YdAlarmScheduleBoard *monday = editor.day(1)->board();
    YdAlarmScheduleBoard *tuesday = editor.day(2)->board();
    drag(monday, 4, 9);
    drag(tuesday, 9, 4);
    const QByteArray week = editor.cells();
    EXPECT_EQ(week.mid(48, 48), week.mid(96, 48)) << "right to left paints what left to right paints";
    // Both end cells are painted: 4 to 9 are six cells.
    EXPECT_EQ(onCount(week.mid(48, 48)), 6);
    for (int c = 4; c <= 9; ++c)
        EXPECT_EQ(week.at(48 + c), 1) << c;

    editor.eraseButton()->click();
    EXPECT_TRUE(editor.eraseButton()->isChecked());
    EXPECT_FALSE(editor.drawButton()->isChecked());
    // Erasing 6 and 7 leaves 4, 5, 8 and 9; painting 0 and 1 afterwards brings the count back to
    // six.
    drag(monday, 6, 7);
    EXPECT_EQ(onCount(editor.cells().mid(48, 48)), 4);
    editor.drawButton()->click();
    drag(monday, 0, 1);
    EXPECT_EQ(onCount(editor.cells().mid(48, 48)), 6);
}
