// The holiday dialog (fixed and n-th weekday holidays, Gregorian and
// Persian, its checks) and the turning card, driven by events offscreen.
#include "attendance_support.h"
#include "dialog_base.h"
#include "model_msghelper.h"
#include "widget_popup.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydholidayaddwidget.h"
#include "ydlineedit.h"
#include "ydtransformwidget.h"

#include <QCheckBox>
#include <QDir>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace atttest;

namespace {

// Tests the holiday dialog and the turning card by sending clicks, keys and angles to real widgets
// and reading back their fields, signals and painted pixels. The fixture adds to the attendance
// database setup a message helper whose popup text tells why a holiday was refused. Dialog tests
// choose a rule or type a name, press OK, then compare the requested result, the popup and the
// holiday read back. The card tests need no database; they set angles or move the animation's
// clock by hand, so no test waits for a turn to play.
class HolidayDialog : public AttendanceDb {
protected:
    void SetUp() override
    {
        AttendanceDb::SetUp();
        Model_MsgHelper::setInstance(&toasts);
    }
    void TearDown() override
    {
        // The helper is a member of the fixture, so the global pointer to it is cleared before the
        // fixture is destroyed; otherwise it would dangle into the next test.
        Model_MsgHelper::setInstance(nullptr);
        AttendanceDb::TearDown();
    }
    // Empty when no popup was ever made or when it is hidden, so a message left from an earlier
    // step counts only while it still shows.
    QString toastText() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    void clearToast()
    {
        if (toasts.popup())
            toasts.popup()->hide();
    }
    // Types the name and presses OK; the result the dialog asked for (-2:
    // it stayed open).
    int pressOk(ydHolidayAddWidget &w, const QString &name)
    {
        // Hides the previous message first, so that a text read after this press was shown by this
        // press.
        clearToast();
        w.form().m_lineName->clear();
        QTest::keyClicks(w.form().m_lineName, name);
        // -2 is neither of the results the dialog asks for (0 for OK, -1 for Cancel), so it can
        // only mean that no request came.
        int result = -2;
        auto c = QObject::connect(&w, &Widget_DialogBase::doneRequest, [&](int r, QObject *) { result = r; });
        QTest::mouseClick(w.form().m_btnOK, Qt::LeftButton);
        // The slot writes to a local by reference, so it must be disconnected before the function
        // returns; callers press OK on the same dialog several times.
        QObject::disconnect(c);
        return result;
    }
    // Month, n and weekday count from 1 and become list indices from 0. Weekday 1 is the first
    // entry of the calendar in force: Monday in the Gregorian one, Saturday in the Persian one.
    // The year goes in by its text because its list starts at a different year in each calendar.
    void chooseRule(ydHolidayAddWidget &w, const QString &year, int month, int n, int weekday)
    {
        QTest::mouseClick(w.form().m_rBtnIrregular, Qt::LeftButton);
        w.form().m_comBoxYear->setCurrentText(year);
        w.form().m_comBoxMon->setCurrentIndex(month - 1);
        w.form().m_comBoxWeekNum->setCurrentIndex(n - 1);
        w.form().m_comBoxWeek->setCurrentIndex(weekday - 1);
    }
    static void screenshot(QWidget &w, const QString &name)
    {
        const QString dir = yd::test::binDir() + "/../screenshots";
        // Saving a pixmap does not create folders, so the directory has to exist first.
        QDir().mkpath(dir);
        w.grab().save(dir + "/" + name + ".png");
    }
    Model_MsgHelper toasts;
};

} // namespace

TEST_F(HolidayDialog, TheNthWeekdayOfAMonth)
{
    ydHolidayAddWidget w({});
    // Expected day is -1 when the month has no such weekday or does not exist. 1 May 2024 is a
    // Wednesday, so the first Monday is the 6th and the second the 13th. In February 2022 the
    // first Monday is the 7th, and 7 + 28 = 35 is past the month's end.
    struct Case {
        bool persian;
        int year, month, weekday, n;
        int day;
    } cases[] = {
        {false, 2024, 5, 1, 2, 13},  // second Monday of May 2024
        {false, 2022, 2, 1, 5, -1},  // February 2022 has four Mondays
        {false, 2024, 2, 4, 5, 29},  // fifth Thursday of the leap February
        {false, 2024, 9, 7, 1, 1},   // 1 September 2024 is a Sunday
        {false, 2024, 9, 1, 1, 2},
        {false, 2024, 13, 1, 1, -1},
        {true, 1403, 1, 1, 1, 4},    // 1 Farvardin 1403 is a Wednesday: first Saturday the 4th
        {true, 1403, 1, 5, 1, 1},    // first Wednesday
        {true, 1403, 12, 5, 5, 29},  // Esfand 1403 has 30 days (a leap year)
        {true, 1402, 12, 7, 5, -1},  // Esfand 1402 has 29 days
    };
    for (const Case &c : cases) {
        // The dialog was built before the loop, so these cases pass only if the calendar is looked
        // up on each call and not kept from construction.
        setPersian(c.persian);
        EXPECT_EQ(w.dayOfNthWeekday(c.year, c.month, c.weekday, c.n), c.day)
            << c.persian << " " << c.year << "-" << c.month << " " << c.weekday << "x" << c.n;
    }
}

TEST_F(HolidayDialog, NamesAreCheckedExactlyAgainstTheOthers)
{
    ydHolidayAddWidget add({"May Day", "Nowruz"});
    EXPECT_EQ(pressOk(add, ""), -2);
    EXPECT_EQ(toastText(), languageText(1589));
    EXPECT_EQ(pressOk(add, "Nowruz"), -2);
    EXPECT_EQ(toastText(), languageText(1591));
    EXPECT_EQ(pressOk(add, "nowruz"), 0); // case counts
    EXPECT_EQ(pressOk(add, " Nowruz"), 0); // blanks count
    EXPECT_EQ(pressOk(add, "   "), 0);
    EXPECT_EQ(add.getHoliday().holiday, QString("   "));

    ydHolidayAddWidget modify({"May Day", "Nowruz"});
    YdAttendanceHoliday h;
    h.holiday = "May Day";
    h.holidayType = 1;
    h.date = QDate(2024, 5, 1);
    h.days = 3;
    h.grade = 2;
    h.annualCycle = true;
    modify.setHoliday(h);
    // The name given through setHoliday is in the list of taken names too, yet keeping it is
    // allowed; another listed name is still refused.
    EXPECT_EQ(pressOk(modify, "May Day"), 0); // its own name
    EXPECT_EQ(pressOk(modify, "Nowruz"), -2);
    EXPECT_EQ(toastText(), languageText(1591));
    modify.form().m_lineName->setText("May Day");
    // The remaining fields must come through one accepted and one refused OK unchanged.
    const YdAttendanceHoliday back = modify.getHoliday();
    EXPECT_EQ(back.date, QDate(2024, 5, 1));
    EXPECT_EQ(back.days, 3);
    EXPECT_EQ(back.grade, 2);
    EXPECT_TRUE(back.annualCycle);
    EXPECT_EQ(back.holidayType, 1);
}

TEST_F(HolidayDialog, WeekdayRulesBecomeDatesOfTheChosenYearAndBack)
{
    ydHolidayAddWidget w({});
    // Must be shown before the visibility checks: children of a hidden window report isVisible()
    // as false whatever the dialog set.
    w.show();
    EXPECT_TRUE(w.form().m_editStartTime->isVisible());
    EXPECT_FALSE(w.form().m_comBoxYear->isVisible());
    EXPECT_EQ(w.form().m_sBoxDays->value(), 1);
    EXPECT_EQ(w.form().m_sBoxDays->minimum(), 1);
    EXPECT_EQ(w.form().m_sBoxDays->maximum(), 365);
    EXPECT_EQ(w.form().m_comBoxYear->itemText(0), QString("2021"));
    EXPECT_EQ(w.form().m_comBoxWeek->itemText(0), languageText(1553));
    EXPECT_EQ(w.getHoliday().date, QDate::currentDate());
    screenshot(w, "attendance_holiday_add_regular");

    chooseRule(w, "2022", 2, 5, 1); // fifth Monday of February 2022
    EXPECT_FALSE(w.form().m_editStartTime->isVisible());
    EXPECT_TRUE(w.form().m_comBoxWeek->isVisible());
    EXPECT_EQ(pressOk(w, "x"), -2);
    EXPECT_EQ(toastText(), languageText(1590));
    // 1 February 2024 is a Thursday, so the fifth one is 1 + 4 * 7 = 29, which exists only because
    // the year is a leap year.
    chooseRule(w, "2024", 2, 5, 4); // fifth Thursday of February 2024
    EXPECT_EQ(pressOk(w, "x"), 0);
    EXPECT_EQ(w.getHoliday().date, QDate(2024, 2, 29));
    EXPECT_EQ(w.getHoliday().holidayType, 2);
    chooseRule(w, "2024", 5, 2, 1);
    // Read without pressing OK: the date follows the current state of the boxes, not the last
    // accepted press.
    const YdAttendanceHoliday second = w.getHoliday();
    EXPECT_EQ(second.date, QDate(2024, 5, 13));
    screenshot(w, "attendance_holiday_add_weekday");

    ydHolidayAddWidget again({"x"});
    again.setHoliday(second);
    EXPECT_TRUE(again.form().m_rBtnIrregular->isChecked());
    EXPECT_EQ(again.form().m_comBoxYear->currentText(), QString("2024"));
    // Indices count from 0: 13 May 2024 is month index 4, week index (13 - 1) / 7 = 1 and, being a
    // Monday, weekday index 0.
    EXPECT_EQ(again.form().m_comBoxMon->currentIndex(), 4);
    EXPECT_EQ(again.form().m_comBoxWeekNum->currentIndex(), 1);
    EXPECT_EQ(again.form().m_comBoxWeek->currentIndex(), 0);
    EXPECT_EQ(again.getHoliday().date, second.date);

    // A year outside the list is added, not replaced by the first one.
    YdAttendanceHoliday late = second;
    late.date = QDate(2031, 5, 12); // second Monday of May 2031
    ydHolidayAddWidget far({});
    far.setHoliday(late);
    EXPECT_EQ(far.form().m_comBoxYear->currentText(), QString("2031"));
    EXPECT_EQ(far.getHoliday().date, late.date);
    EXPECT_EQ(far.form().m_comBoxYear->itemText(far.form().m_comBoxYear->count() - 1), QString("2031"));

    // A type the dialog does not know opens as a fixed holiday of today.
    YdAttendanceHoliday odd = second;
    odd.holidayType = 7;
    ydHolidayAddWidget other({});
    other.setHoliday(odd);
    EXPECT_TRUE(other.form().m_rBtnRegular->isChecked());
    EXPECT_EQ(other.getHoliday().date, QDate::currentDate());
    // Only the date falls back; the name is still taken from the record.
    EXPECT_EQ(other.getHoliday().holiday, second.holiday);
}

TEST_F(HolidayDialog, PersianYearsMonthsAndWeekdays)
{
    // Set before the dialog is built, because the year and weekday lists are checked as
    // construction left them.
    setPersian(true);
    ydHolidayAddWidget w({});
    EXPECT_EQ(w.form().m_comBoxYear->itemText(0), QString("1401"));
    EXPECT_EQ(w.form().m_comBoxYear->itemText(9), QString("1410"));
    EXPECT_EQ(w.form().m_comBoxWeek->itemText(0), languageText(1558)); // Saturday first
    chooseRule(w, "1403", 1, 1, 1);                                     // first Saturday of Farvardin 1403
    EXPECT_EQ(pressOk(w, "Nowruz week"), 0);
    const YdAttendanceHoliday h = w.getHoliday();
    // 1 Farvardin 1403 is 20 March 2024, so the first Saturday, the 4th, is 23 March.
    EXPECT_EQ(h.date, QDate(2024, 3, 23)); // stored Gregorian
    screenshot(w, "attendance_holiday_add_persian");

    ydHolidayAddWidget again({});
    again.setHoliday(h);
    EXPECT_EQ(again.form().m_comBoxYear->currentText(), QString("1403"));
    EXPECT_EQ(again.form().m_comBoxMon->currentIndex(), 0);
    EXPECT_EQ(again.form().m_comBoxWeek->currentIndex(), 0);
    EXPECT_EQ(again.form().m_comBoxWeekNum->currentIndex(), 0);
}

TEST_F(HolidayDialog, InAFrameOkEndsWithZeroAndCancelWithMinusOne)
{
    for (bool ok : {true, false}) {
        auto *content = new ydHolidayAddWidget({});
        // OK refuses an empty name and leaves the dialog open, so without this text exec() would
        // not return.
        content->form().m_lineName->setText("Labour");
        Dialog_Base frame(content, languageText(720), nullptr, 1);
        // exec() blocks in its own event loop, so the click is queued beforehand and delivered
        // once that loop runs.
        QTimer::singleShot(0, content, [content, ok] {
            QTest::mouseClick(ok ? content->form().m_btnOK : content->form().m_btnCancel, Qt::LeftButton);
        });
        EXPECT_EQ(frame.exec(), ok ? 0 : -1);
    }
}

TEST(TransformWidget, ShowsFrontOrBackByTheAngle)
{
    ydTransformWidget card;
    EXPECT_EQ(card.size(), QSize(350, 510));
    QWidget front, back;
    front.resize(350, 510);
    back.resize(350, 510);
    front.setAutoFillBackground(true);
    back.setAutoFillBackground(true);
    QPalette red, blue;
    red.setColor(QPalette::Window, Qt::red);
    blue.setColor(QPalette::Window, Qt::blue);
    front.setPalette(red);
    back.setPalette(blue);
    card.setFrontWidget(&front);
    // The red centres expected below prove that the null call did not remove the front page.
    card.setFrontWidget(nullptr); // ignored
    card.setBackWidget(&back);
    // The page changes past each quarter turn: front up to 90, back at 100, front again at 200 and
    // 270, back at 300.
    struct Case {
        double angle;
        const char *page;
        QColor centre;
    } cases[] = {{0, "front", Qt::red},  {45, "front", Qt::red},   {90, "front", Qt::red}, {100, "back", Qt::blue},
                 {200, "front", Qt::red}, {270, "front", Qt::red}, {300, "back", Qt::blue}};
    for (const Case &c : cases) {
        card.setTranformY(c.angle);
        EXPECT_EQ(card.shownPage(), QString(c.page)) << c.angle;
        // True for 90 and 270 but not for 0, which is also a multiple of 180. At those two angles
        // only the page name is checked.
        if (int(c.angle) % 90 == 0 && int(c.angle) % 180 != 0)
            continue; // edge-on: nothing to see in the middle
        const QImage shot = card.grab().toImage();
        EXPECT_EQ(QColor(shot.pixel(175, 255)), c.centre) << c.angle;
    }
    // The loop left the angle at 300, so setting 300 again must emit nothing, while 10 is a real
    // change.
    QSignalSpy changed(&card, &ydTransformWidget::tranformYChanged);
    card.setTranformY(300);
    EXPECT_EQ(changed.count(), 0);
    card.setTranformY(10);
    EXPECT_EQ(changed.count(), 1);
}

// The make-up dialog turns the panel the card itself sits on; the card must
// show that panel's content, not paint itself again without end.
TEST(TransformWidget, TurnsThePanelItSitsOn)
{
    QWidget panel;
    // The same size as the card, so a pixel of the card's picture corresponds to the same point of
    // the panel.
    panel.setFixedSize(350, 510);
    panel.setAutoFillBackground(true);
    QPalette red;
    red.setColor(QPalette::Window, Qt::red);
    panel.setPalette(red);
    QWidget *mark = new QWidget(&panel);
    mark->setGeometry(20, 20, 60, 60);
    mark->setAutoFillBackground(true);
    QPalette green;
    green.setColor(QPalette::Window, Qt::green);
    mark->setPalette(green);
    auto *card = new ydTransformWidget(&panel);
    card->setFrontWidget(&panel);
    card->setBackWidget(&panel);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    card->raise();
    card->setTranformY(0);
    QImage shot = card->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(50, 50)), QColor(Qt::green));
    EXPECT_EQ(QColor(shot.pixel(200, 300)), QColor(Qt::red));
    // Mirroring in a width of 350 moves the mark from x 20 to 79 to about x 270 to 329, so x = 300
    // falls inside it and x = 50 shows the bare panel.
    card->setTranformY(180); // seen from behind: the mark is mirrored to the right
    shot = card->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(300, 50)), QColor(Qt::green));
    EXPECT_EQ(QColor(shot.pixel(50, 50)), QColor(Qt::red));
}

TEST(TransformWidget, EachTurnRunsTheOtherWay)
{
    ydTransformWidget card;
    QPropertyAnimation *a = card.animation();
    EXPECT_EQ(a->duration(), 2000);
    card.startAnimation();
    ASSERT_EQ(a->state(), QAbstractAnimation::Running);
    // Moves the animation by hand to half its duration; the angle is then 360 times the easing
    // curve's value at 0.5, not simply 180.
    a->setCurrentTime(1000);
    EXPECT_NEAR(card.tranformY(), 360 * QEasingCurve(QEasingCurve::InCurve).valueForProgress(0.5), 1e-6);
    card.startAnimation();                            // running: changes nothing
    EXPECT_EQ(a->currentTime(), 1000);
    // Reaching the full duration stops the animation with the card at 360, from where the next
    // start runs back towards 0.
    a->setCurrentTime(2000);
    EXPECT_EQ(a->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(card.tranformY(), 360);
    card.startAnimation();
    EXPECT_EQ(a->direction(), QAbstractAnimation::Backward);
    a->setCurrentTime(0);
    EXPECT_EQ(card.tranformY(), 0);
    EXPECT_EQ(a->state(), QAbstractAnimation::Stopped);
    // The direction is already Forward once the backward turn has ended, before any further start.
    EXPECT_EQ(a->direction(), QAbstractAnimation::Forward);
}
