// Customer looks: each flag selects its palette in the widgets that read it,
// the first flag set winning in the order the widgets test them.
#include "test_env.h"

#include "text_contrast.h"

#include "ydbasecalendar.h"
#include "ydcalendarbutton.h"
#include "ydpopupdialog.h"
#include "ydrecordtypewidget.h"
#include "ydviews.h"

#include <QCoreApplication>
#include <QImage>
#include <QFontMetrics>
#include <QTest>
#include <QStyle>
#include <QToolButton>
#include <QLabel>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Sets theme flags on a test environment, builds the calendar, popup panel and record type widgets
// under them, and compares the colours they end up with against fixed tables. A value of this enum
// stands for one flag, and the parameterised tests turn it into that flag before they construct a
// widget, because the colours are read back straight after construction. Two further calendar
// tests need a shown window, since they look at polished palettes or at painted pixels. The last
// test is separate: it scrolls a table and checks which row is highlighted.
enum class Look { None, Light, Teal, Charcoal, Grey, Dark, Lavender, Accent, Silver, Mint };

// Only ever raises a flag, so repeated calls add up; the tests with several looks rely on this,
// and a clean start needs a new environment.
void apply(ThemeFlags &f, Look l)
{
    switch (l) {
    case Look::None: break;
    case Look::Light: f.lightTheme = true; break;
    case Look::Teal: f.tealTheme = true; break;
    case Look::Charcoal: f.charcoalTheme = true; break;
    case Look::Grey: f.greyTheme = true; break;
    case Look::Dark: f.darkTheme = true; break;
    case Look::Lavender: f.lavenderTheme = true; break;
    case Look::Accent: f.accentTheme = true; break;
    case Look::Silver: f.silverTheme = true; break;
    case Look::Mint: f.mintTheme = true; break;
    }
}

// The first day uses Qt's day numbers, where 1 is Monday and 7 is Sunday.
struct CalendarLook {
    Look look;
    int firstDay;
    QColor selectedBackground;
    QColor otherMonthText;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type; Grey prints as "look4".
void PrintTo(const CalendarLook &c, std::ostream *os)
{
    *os << "look" << int(c.look);
}

class CalendarLooks : public ::testing::TestWithParam<CalendarLook> {};

TEST_P(CalendarLooks, PaletteOfTheLook)
{
    // Declared before the calendar so that it is destroyed after it.
    TestWidgetsEnv env;
    const CalendarLook c = GetParam();
    apply(env.flags, c.look);
    YdNormalCalendar cal(QDate(2024, 9, 10), nullptr);
    EXPECT_EQ(cal.firstDayOfWeek(), c.firstDay);
    const YdCalendarButton *cell = cal.dayCells()[10];
    EXPECT_EQ(cell->selectedBackground, c.selectedBackground);
    EXPECT_EQ(cell->otherMonthText, c.otherMonthText);
    // The selected day carries the selected background in its style sheet.
    const YdCalendarButton *selected = nullptr;
    // The cell is found by date, so the test does not depend on where the grid puts the 10th; the
    // null check below stops the test if no cell has it.
    for (const YdCalendarButton *b : cal.dayCells())
        if (b->date() == QDate(2024, 9, 10))
            selected = b;
    ASSERT_NE(selected, nullptr);
    ASSERT_EQ(selected->state(), YdCalendarButton::Selected);
    // This compares text, not colours: the first row needs exactly "background-color:
    // rgb(37,102,166)", without spaces after the commas.
    EXPECT_TRUE(selected->styleSheet().contains(QStringLiteral("background-color: rgb(%1,%2,%3)")
                                                    .arg(c.selectedBackground.red())
                                                    .arg(c.selectedBackground.green())
                                                    .arg(c.selectedBackground.blue())));
}

// These cases run under the suite name Looks/CalendarLooks, apart from the plain tests below that
// use CalendarLooks alone.
INSTANTIATE_TEST_SUITE_P(Looks, CalendarLooks,
                         ::testing::Values(CalendarLook{Look::None, 7, QColor(37, 102, 166), QColor(154, 168, 180)},
                                           CalendarLook{Look::Light, 7, QColor(59, 146, 201), QColor(173, 173, 173)},
                                           CalendarLook{Look::Teal, 7, QColor(35, 163, 164), QColor(129, 120, 137)},
                                           CalendarLook{Look::Grey, 7, QColor(59, 146, 201), QColor(177, 177, 177)},
                                           CalendarLook{Look::Dark, 7, QColor(171, 171, 171), QColor(133, 133, 133)},
                                           CalendarLook{Look::Lavender, 1, QColor(107, 3, 179), QColor(129, 120, 137)},
                                           CalendarLook{Look::Accent, 7, QColor(243, 108, 33), QColor(129, 120, 137)}));

// The charcoal look greys the calendar's ground and keeps its white,
// borderless title: its style sheet must stay one Qt can read.
TEST(CalendarLooks, CharcoalGreysTheGroundAndKeepsTheTitleStyle)
{
    TestWidgetsEnv env;
    apply(env.flags, Look::Charcoal);
    YdNormalCalendar cal(QDate(2024, 9, 10), nullptr);
    cal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cal));
    // Style sheet colours reach a widget's palette when it is polished, so this must come before
    // the palette is read.
    cal.monthButton()->ensurePolished();
    EXPECT_EQ(cal.monthButton()->palette().color(QPalette::ButtonText), QColor(Qt::white));
    EXPECT_EQ(cal.palette().color(QPalette::Window), QColor(148, 148, 148));
}

// The standard look on the program's dark skin: every day of the month
// reads, weekends and the other months' days too. Black and red digits were
// left on the dark ground of the date fields' calendars.
TEST(CalendarLooks, TheStandardLooksDaysReadOnTheSkin)
{
    TestWidgetsEnv env;
    yd::test::SkinStyleSheetScope sheet;
    ASSERT_TRUE(sheet.loaded());
    QWidget host;
    // As a child of the host, the calendar is grabbed together with the ground behind it.
    auto *cal = new YdNormalCalendar(QDate(2024, 9, 10), &host);
    cal->resize(280, 260);
    host.resize(280, 260);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage shown = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int measured = 0;
    for (const YdCalendarButton *b : cal->dayCells()) {
        if (!b->isVisible() || b->text().isEmpty())
            continue;
        const QFontMetrics fm = b->fontMetrics();
        // Measures only a text-sized box centred in the cell, keeping the cell's edges out: text
        // 20 by 14 in a 40 by 30 cell gives a box at (10, 8).
        const QRect band = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                               QSize(fm.horizontalAdvance(b->text()), fm.height()), b->rect());
        const yd::test::MeasuredText m = yd::test::measureText(shown, QRect(b->mapTo(&host, band.topLeft()), band.size()));
        EXPECT_GE(m.ratio, kMinTextContrast) << m.describe(b->text());
        ++measured;
    }
    // Guards against a loop that skipped its cells and so checked nothing; 28 is the length of the
    // shortest month.
    EXPECT_GE(measured, 28);
}

// Two colours are kept because the widgets answer the same flags differently: with Light and Dark
// both set, the panel expects 185 while the record types expect 83, their colour for Dark alone.
struct BackgroundLook {
    std::vector<Look> looks;
    QColor panel;       // ydpopupwidget
    QColor recordTypes; // ydRecordTYpeWidget
};

void PrintTo(const BackgroundLook &c, std::ostream *os)
{
    for (Look l : c.looks)
        *os << "look" << int(l);
}

class BackgroundLooks : public ::testing::TestWithParam<BackgroundLook> {};

TEST_P(BackgroundLooks, FirstFlagWins)
{
    TestWidgetsEnv env;
    const BackgroundLook c = GetParam();
    for (Look l : c.looks)
        apply(env.flags, l);
    ydpopupwidget panel;
    // Naming the colour group keeps the result independent of the palette's current group.
    EXPECT_EQ(panel.palette().color(QPalette::Inactive, QPalette::Window), c.panel);
    ydRecordTYpeWidget types;
    EXPECT_EQ(types.palette().color(QPalette::Active, QPalette::Window), c.recordTypes);
    // Without this, a child widget would not fill itself with its Window colour.
    EXPECT_TRUE(types.autoFillBackground());
}

INSTANTIATE_TEST_SUITE_P(
    Looks, BackgroundLooks,
    ::testing::Values(BackgroundLook{{}, QColor(245, 247, 248), QColor(214, 226, 236)},
                      BackgroundLook{{Look::Grey, Look::Dark}, QColor(119, 119, 119), QColor(119, 119, 119)},
                      BackgroundLook{{Look::Dark}, QColor(83, 83, 83), QColor(83, 83, 83)},
                      BackgroundLook{{Look::Light, Look::Dark}, QColor(185, 185, 185), QColor(83, 83, 83)},
                      BackgroundLook{{Look::Charcoal}, QColor(73, 73, 73), QColor(214, 226, 236)},
                      BackgroundLook{{Look::Mint}, QColor(245, 247, 248), QColor(211, 229, 218)},
                      BackgroundLook{{Look::Silver, Look::Accent}, QColor(245, 247, 248), QColor(234, 234, 234)}));

TEST(TableView, WheelMovesTheHighlightToTheRowNowUnderTheMouse)
{
    TestWidgetsEnv env;
    class Table : public YdTableModel {
    public:
        // A valid parent has no rows, which keeps the table flat; 200 rows overflow the 300 pixel
        // view, so there is something to scroll.
        int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 200; }
        int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 2; }
        QVariant data(const QModelIndex &i, int role) const override
        {
            return role == Qt::DisplayRole ? QVariant(i.row()) : QVariant();
        }
    } model;
    YdTableView view;
    view.setModel(&model);
    view.resize(300, 300);
    view.show();
    const QPoint inside(20, 40);
    // Moves the real pointer to the place the event reports, so both sources of the mouse position
    // agree.
    QCursor::setPos(view.viewport()->mapToGlobal(inside));
    // An angle of -360 is three standard wheel steps of 120, downwards.
    QWheelEvent wheel(inside, view.viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -360), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_GT(view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(model.hoverRow, view.rowAt(inside.y()));
    // Rules out a match of -1 with -1, which the comparison above would accept if no row lay under
    // the point.
    EXPECT_GT(model.hoverRow, 0);
}

} // namespace
