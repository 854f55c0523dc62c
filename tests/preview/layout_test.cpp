// The layout table, merging, custom cells and the layout picker's limits.
#include "ydvideoscreenlayout.h"
#include "ydvideoscreenlayoutmenu.h"

#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(Layouts, TableGivesTheWindowCountOfEveryIndex)
{
    const int windows[26] = {1, 4, 6, 8, 9, 10, 10, 13, 13, 14, 16, 17, 19, 22, 25, 32, 48, 64, 128, 35, 56,
                             9, 16, 25, 36, 49};
    YdVideoScreenLayoutManager m;
    ASSERT_EQ(m.layoutCount(), 26);
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(m.layoutAt(i)->windowCount(), windows[i]) << "index " << i;
    EXPECT_EQ(m.layoutAt(26), nullptr);
    EXPECT_EQ(m.layoutAt(-1), nullptr);
    // The six-window layout as a plain 2 x 3 grid only with the build option.
    YdVideoScreenLayoutManager plain(nullptr, true);
    EXPECT_EQ(plain.layoutAt(2)->rows(), 2);
    EXPECT_EQ(plain.layoutAt(2)->columns(), 3);
    EXPECT_EQ(plain.layoutAt(2)->windowCount(), 6);
    EXPECT_EQ(m.layoutAt(2)->rows(), 3);
}

TEST(Layouts, MergingGrowsBlocksOnlyOverSingleCells)
{
    YdVideoScreenLayout l(4, 4);
    EXPECT_TRUE(l.mergeCells(0, 0, 2));
    EXPECT_TRUE(l.mergeCells(0, 0, 3));
    EXPECT_EQ(l.spanAt(0, 0), 3);
    EXPECT_EQ(l.windowCount(), 8); // one 3 x 3 window and 7 single ones

    YdVideoScreenLayout m(4, 4);
    ASSERT_TRUE(m.mergeCells(0, 0, 2));
    const QByteArray before = QByteArray::number(m.windowCount());
    struct Case {
        int r, c, n;
        const char *why;
    } refused[] = {
        {1, 1, 2, "takes in a covered cell"},
        {0, 0, 2, "not larger than the block"},
        {3, 3, 2, "does not fit"},
        {4, 0, 2, "outside the grid"},
        {1, 0, 3, "starts on a covered cell"},
    };
    for (const Case &c : refused) {
        EXPECT_FALSE(m.mergeCells(c.r, c.c, c.n)) << c.why;
        EXPECT_EQ(m.windowCount(), 13) << c.why;
    }
    EXPECT_EQ(m.spanAt(-1, 0), 0);
    EXPECT_EQ(m.spanAt(0, 4), 0);
}

TEST(Layouts, CustomCellsPlaceWindowsOfAnySize)
{
    // 3 x 3: one window of 2 rows x 3 columns on top, three single ones below.
    QList<ScreenCell> cells;
    for (int i = 0; i < 9; ++i) {
        ScreenCell c;
        c.value = (i == 0 || i >= 6) ? 1 : 0;
        if (i == 0) {
            c.rowSpan = 2;
            c.columnSpan = 3;
        }
        cells << c;
    }
    YdVideoScreenLayout l(3, 3);
    ASSERT_TRUE(l.setCustomCells(cells, 3, 3));
    EXPECT_TRUE(l.isCustom());
    EXPECT_EQ(l.windowCount(), 4);
    const auto w = l.windows();
    ASSERT_EQ(w.size(), 4);
    EXPECT_EQ(w[0].rowSpan, 2);
    EXPECT_EQ(w[0].columnSpan, 3);
    EXPECT_EQ(w[3].row, 2);
    EXPECT_EQ(w[3].column, 2);
    // Reads outside the grid find nothing instead of reading past the list.
    EXPECT_EQ(l.customCellValue(3, 0), 0);
    EXPECT_EQ(l.customRowSpan(0, 9), 0);

    // A list that does not fill the grid is refused and the grid kept.
    YdVideoScreenLayout k(3, 3);
    EXPECT_FALSE(k.setCustomCells(cells.mid(0, 5), 3, 3));
    EXPECT_FALSE(k.isCustom());
    EXPECT_EQ(k.windowCount(), 9);
}

TEST(LayoutMenu, WindowLimitHidesLargerButtonsAndSizesThePanel)
{
    struct Case {
        int limit;
        int visible;
        QSize size;
    } cases[] = {
        {32, 16, {290, 250}}, {16, 7, {290, 180}}, {15, 7, {290, 180}}, {7, 3, {155, 110}},
        {5, 3, {155, 110}},   {1, 1, {65, 110}},
    };
    for (const Case &c : cases) {
        YdVideoScreenLayoutMenu menu;
        menu.setMaxWindowNum(c.limit);
        EXPECT_EQ(menu.visibleLayoutButtons(), c.visible) << c.limit;
        EXPECT_EQ(menu.size(), c.size) << c.limit;
    }
    // Hidden buttons stay hidden; the size counts this call's hidden ones.
    YdVideoScreenLayoutMenu menu;
    menu.setMaxWindowNum(9);
    menu.setMaxWindowNum(128);
    EXPECT_EQ(menu.visibleLayoutButtons(), 5);
    EXPECT_EQ(menu.size(), QSize(290, 320));
    // Two small limits in a row: the rows lose their spacers once.
    YdVideoScreenLayoutMenu twice;
    twice.setMaxWindowNum(9);
    twice.setMaxWindowNum(5);
    EXPECT_EQ(twice.visibleLayoutButtons(), 3);
    EXPECT_EQ(twice.size(), QSize(155, 110));
}

TEST(LayoutMenu, IsASeeThroughPopup)
{
    YdVideoScreenLayoutMenu menu;
    EXPECT_TRUE(menu.windowFlags() & Qt::Popup);
    EXPECT_TRUE(menu.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_NEAR(menu.windowOpacity(), 0.7, 0.01);
}

TEST(LayoutMenu, ButtonsEmitTheirLayoutIndex)
{
    YdVideoScreenLayoutMenu menu;
    QList<int> picked;
    QObject::connect(&menu, &YdVideoScreenLayoutMenu::currentIndexChanged, [&](int i) { picked << i; });
    menu.button("m_pBtn16")->click();
    menu.button("m_pBtn101")->click();
    menu.button("m_pBtn128")->click();
    EXPECT_EQ(picked, (QList<int>{10, 6, 18}));
    // Without the build option the 80- and 100-window buttons are hidden.
    EXPECT_TRUE(menu.button("m_pBtn80")->isHidden());
}

// The Edit button and the five custom buttons showed from construction: the
// view editor's menu, which never lists custom layouts, offered buttons that
// did nothing.
TEST(LayoutMenu, EditAndCustomButtonsShowOnlyOnceTheCustomLayoutsAreListed)
{
    YdVideoScreenLayoutMenu menu;
    menu.setMaxWindowNum(32);
    QStringList custom{"m_pBtnEdit"};
    for (int i = 1; i <= 5; ++i)
        custom << QStringLiteral("m_pbtnCustom%1").arg(i);
    for (const QString &name : custom)
        EXPECT_TRUE(menu.button(name)->isHidden()) << name.toStdString();
    menu.show();
    for (const QString &name : custom)
        EXPECT_FALSE(menu.button(name)->isVisible()) << name.toStdString();
    // The live page lists them before each showing: the editor's entry shows.
    menu.refreshCustomLayouts();
    EXPECT_TRUE(menu.button("m_pBtnEdit")->isVisible());
}

} // namespace
