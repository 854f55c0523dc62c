// The custom layout file: reading, writing, and the checks that keep a
// damaged file from reaching the wall.
#include "test_support.h"
#include "ydscreenlayoutfile.h"
#include "ydvideoscreenlayout.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cstring>

namespace {

// A layout element with `cells` "elementScreen" children given as
// "value,rowSpan,columnSpan" triples.
QByteArray screen(const QString &attrs, const QStringList &cells)
{
    // The attributes go in as given, so a test can leave one out or give a bad value. Quoting them
    // is the caller's part.
    QByteArray out = "<screenName " + attrs.toUtf8() + ">";
    for (const QString &c : cells) {
        // value() gives an empty string for a missing part, so a short triple makes an empty
        // attribute and no failed index.
        const QStringList v = c.split(',');
        out += QStringLiteral("<elementScreen value=\"%1\" rowSpan=\"%2\" columnSpan=\"%3\" right_line=\"0\" "
                              "buttom_line=\"0\" Rect_x=\"0\" Rect_y=\"0\" Rect_w=\"10\" Rect_h=\"10\"/>")
                   .arg(v.value(0), v.value(1), v.value(2))
                   .toUtf8();
    }
    return out + "</screenName>";
}

// A cell value of 1 starts a window and 0 marks a cell covered by one, so this is n separate
// windows of one cell.
QStringList singles(int n) { return QStringList(QVector<QString>(n, "1,1,1").toList()); }

QByteArray doc(const QByteArray &body) { return "<customScreenConfig>" + body + "</customScreenConfig>"; }

TEST(LayoutFile, IndexesFollowPositionUnlessScreenIdNamesOne)
{
    struct Case {
        QByteArray body;
        QList<int> indexes;
        const char *what;
    } cases[] = {
        {screen("name=\"a\" row=\"2\" colum=\"2\"", singles(4)) + screen("name=\"b\" row=\"1\" colum=\"2\"", singles(2)),
         {21, 22}, "two layouts without ids fill 21 and 22"},
        {screen("name=\"a\" row=\"2\" colum=\"2\" ScreenID=\"30\"", singles(4)), {}, "an id of 26 or more is skipped"},
        {screen("name=\"a\" row=\"2\" colum=\"2\" ScreenID=\"0\"", singles(4)), {21}, "id 0 takes its position"},
        {screen("name=\"a\" row=\"2\" colum=\"2\" ScreenID=\"\"", singles(4)), {21}, "an empty id takes its position"},
        {screen("name=\"a\" row=\"2\" colum=\"2\" ScreenID=\"24\"", singles(4)), {24}, "an explicit id"},
    };
    // The positions count from 21, the first of the five custom places 21 to 25. An id from that
    // range wins over the position, while 0 or an empty id counts as none.
    for (const Case &c : cases) {
        const auto r = YdScreenLayoutFile::parse(doc(c.body));
        QList<int> got;
        for (const auto &l : r.layouts)
            got << l.index;
        EXPECT_EQ(got, c.indexes) << c.what;
    }
}

// Each case is well-formed XML with one broken layout, so the file itself stays good and exactly
// one problem is reported. For example, the span of 3 columns starts at column 0 of a grid 2 wide,
// and the merged block ends at cell 9 where a 2 x 2 grid has cells 0 to 3.
TEST(LayoutFile, DamagedLayoutsAreRefusedWithAReason)
{
    struct Case {
        QByteArray body;
        const char *what;
    } cases[] = {
        {screen("row=\"3\" colum=\"3\"", singles(5)), "fewer cells than rows x columns"},
        {screen("row=\"2\" colum=\"2\"", singles(9)), "more cells than rows x columns"},
        {screen("row=\"2\" colum=\"2\"", {"1,2,3", "0,1,1", "0,1,1", "0,1,1"}), "a span leaves the grid"},
        {screen("row=\"2\" colum=\"2\"", {"1,2,2", "1,1,1", "0,1,1", "0,1,1"}), "windows overlap"},
        {screen("row=\"2\" colum=\"2\"", {"1,1,1", "0,1,1", "1,1,1", "1,1,1"}), "a covered cell of no window"},
        {screen("row=\"2\" colum=\"2\"", {"7,1,1", "1,1,1", "1,1,1", "1,1,1"}), "an unknown cell value"},
        {screen("row=\"0\" colum=\"0\"", {}), "an empty grid"},
        {screen("row=\"100\" colum=\"100\"", singles(4)), "a grid beyond the editor's size"},
        {screen("row=\"2\" colum=\"2\" ScreenID=\"3\"", singles(4)), "a built-in layout's index"},
        {screen("row=\"2\" colum=\"2\"", singles(4)).replace("</screenName>",
                                                              "<elementSelScreen SelRect_left_top=\"0\" "
                                                              "SelRect_right_bottom=\"9\"/></screenName>"),
         "a merged block outside the grid"},
    };
    for (const Case &c : cases) {
        const auto r = YdScreenLayoutFile::parse(doc(c.body));
        EXPECT_TRUE(r.fileOk) << c.what;
        EXPECT_TRUE(r.layouts.isEmpty()) << c.what;
        EXPECT_EQ(r.problems.size(), 1) << c.what;
    }
    // Not XML at all: reported, nothing read.
    const auto bad = YdScreenLayoutFile::parse("<customScreenConfig><screenName");
    // Text that breaks off inside a tag fails the whole file, unlike the cases above.
    EXPECT_FALSE(bad.fileOk);
    EXPECT_EQ(bad.problems.size(), 1);
}

TEST(LayoutFile, ADamagedLayoutLeavesItsBuiltInGridAndTheOthersApply)
{
    YdVideoScreenLayoutManager m;
    // The first layout has 4 cells for a 3 x 3 grid. It still uses up position 21, so the good one
    // lands on 22 and does not move up.
    const QByteArray body = screen("name=\"bad\" row=\"3\" colum=\"3\"", singles(4)) +
                            screen("name=\"good\" row=\"2\" colum=\"3\"", {"1,2,2", "0,1,1", "1,1,1", "0,1,1", "0,1,1", "1,1,1"});
    // The result counts the layouts applied, not those found in the file.
    EXPECT_EQ(m.applyCustomLayouts(YdScreenLayoutFile::parse(doc(body))), 1);
    EXPECT_EQ(m.lastProblems().size(), 1);
    EXPECT_FALSE(m.layoutAt(21)->isCustom());
    // Index 21 keeps its built-in 3 x 3 grid of 9 windows.
    EXPECT_EQ(m.layoutAt(21)->windowCount(), 9);
    EXPECT_TRUE(m.layoutAt(22)->isCustom());
    // One window of 2 x 2 on the left and two single ones in the last column.
    EXPECT_EQ(m.layoutAt(22)->windowCount(), 3);
    EXPECT_EQ(m.customLayoutNames().value(22), "good");
}

TEST(LayoutFile, WrittenFileReadsBackAndAnEmptyOneChangesNothing)
{
    yd::test::TempDir dir;
    CustomScreenLayout a;
    a.index = 23;
    a.name = "wide";
    a.rows = 2;
    a.columns = 2;
    for (int i = 0; i < 4; ++i) {
        ScreenCell c;
        // Cells 0 and 2 begin the two rows and span both columns; cells 1 and 3 are covered by
        // them.
        c.value = i == 0 || i == 2 ? 1 : 0;
        c.columnSpan = i == 0 || i == 2 ? 2 : 1;
        c.right_line = i == 0 || i == 2;
        // Every cell gets its own rectangle, so a mix-up of cells would show: cell 3 has x = 30.
        c.rectangle = QRect(10 * i, 5, 10, 12);
        a.cells << c;
    }
    a.selections << ScreenSelection{0, 1};
    CustomScreenLayout big = a;
    big.index = 30; // beyond the table: not written
    const QString path = dir.file("screen.xml");
    // The layout that cannot be written comes first, and the write still succeeds and goes on to
    // the next one.
    ASSERT_TRUE(YdScreenLayoutFile::write(path, {big, a}));
    const auto r = YdScreenLayoutFile::read(path);
    ASSERT_EQ(r.layouts.size(), 1);
    const CustomScreenLayout &b = r.layouts.first();
    EXPECT_EQ(b.index, 23);
    EXPECT_EQ(b.name, "wide");
    ASSERT_EQ(b.cells.size(), 4);
    EXPECT_EQ(b.cells[2].columnSpan, 2);
    EXPECT_EQ(b.cells[2].right_line, 1);
    // A covered cell keeps its rectangle too, not only the cells that start a window.
    EXPECT_EQ(b.cells[3].rectangle, QRect(30, 5, 10, 12));
    ASSERT_EQ(b.selections.size(), 1);
    EXPECT_EQ(b.selections[0].bottomRight, 1);
    const QByteArray text = YdScreenLayoutFile::serialize({a});
    EXPECT_FALSE(text.startsWith("<?xml"));
    EXPECT_TRUE(text.contains("\n    <screenName")) << "indented by 4";

    // An empty list still writes a file that can be read. Loading it applies 0 layouts, and the
    // custom places keep their built-in grids.
    ASSERT_TRUE(YdScreenLayoutFile::write(path, {}));
    YdVideoScreenLayoutManager m;
    EXPECT_EQ(m.loadCustomLayoutFile(path), 0);
    for (int i = 21; i <= 25; ++i)
        EXPECT_FALSE(m.layoutAt(i)->isCustom());
    // The settings file's name is replaced and its directory kept.
    EXPECT_EQ(YdScreenLayoutFile::pathBesideSettings("/home/u/.config/zez/zez.ini"), "/home/u/.config/zez/screen.xml");
}


// Crafted files: entity declarations and nesting the format never has are
// refused as a whole, without expanding or recursing into them.
TEST(LayoutFile, DocumentWithEntitiesOrDeeperNestingIsRefusedAsAWhole)
{
    const QByteArray good = screen("name=\"a\" row=\"1\" colum=\"1\"", singles(1));
    // The elements are opened and never closed, so a reader that calls itself for each level would
    // go 40000 calls deep.
    QByteArray deep = "<customScreenConfig>";
    for (int i = 0; i < 40000; ++i)
        deep += "<screenName>";
    // The entities multiply: b holds 16 copies of a and each name holds 8 of b, which makes 128
    // copies of a per layout and 8192 over the 64 layouts below.
    QByteArray bomb = "<!DOCTYPE customScreenConfig [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                      "<customScreenConfig>";
    for (int i = 0; i < 64; ++i)
        bomb += "<screenName name=\"&b;&b;&b;&b;&b;&b;&b;&b;\" row=\"1\" colum=\"1\"><elementScreen value=\"1\" "
                "rowSpan=\"1\" columnSpan=\"1\"/></screenName>";
    bomb += "</customScreenConfig>";
    struct Case {
        QByteArray text;
        const char *what;
    } cases[] = {
        {bomb, "internal entities referenced many times"},
        {"<!DOCTYPE customScreenConfig [<!ENTITY e \"x\">]>" + doc(good), "one harmless entity"},
        {doc(good.left(good.size() - int(strlen("</screenName>"))) + "<elementScreen><x/></elementScreen></screenName>"),
         "an element below a cell"},
        {deep, "40000 nested elements"},
    };
    // One problem stands for the whole document, however many layouts it has. The third case cuts
    // off the closing tag, puts in a cell that has a child, and closes the layout again.
    for (const Case &c : cases) {
        const auto r = YdScreenLayoutFile::parse(c.text);
        EXPECT_FALSE(r.fileOk) << c.what;
        EXPECT_TRUE(r.layouts.isEmpty()) << c.what;
        EXPECT_EQ(r.problems.size(), 1) << c.what;
    }
    // A document type without declarations is no threat.
    EXPECT_EQ(YdScreenLayoutFile::parse("<!DOCTYPE customScreenConfig>" + doc(good)).layouts.size(), 1);
}

TEST(LayoutFile, FileRefusedAsAWholeIsSetAsideAndTheBuiltInLayoutsStay)
{
    yd::test::TempDir dir;
    QByteArray deep = "<customScreenConfig>";
    for (int i = 0; i < 40000; ++i)
        deep += "<screenName>";
    const QString path = dir.write("screen.xml", deep);
    YdVideoScreenLayoutManager m;
    // 0 layouts applied is also the result for an empty file, so the checks below tell the two
    // apart.
    EXPECT_EQ(m.loadCustomLayoutFile(path), 0);
    for (int i = 21; i <= 25; ++i)
        EXPECT_FALSE(m.layoutAt(i)->isCustom());
    // The file is moved, not copied: its old path is free and the next load does not meet it
    // again.
    EXPECT_FALSE(QFile::exists(path));
    QFile aside(YdScreenLayoutFile::setAsidePath(path));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    // The content is kept byte for byte, so a user's layouts can still be recovered from it.
    EXPECT_EQ(aside.readAll(), deep);
    EXPECT_TRUE(m.lastProblems().join('\n').contains("set aside")) << m.lastProblems().join('\n').toStdString();

    // A layout refused on its own leaves the file where it is.
    const QString kept = dir.write("kept.xml", doc(screen("row=\"3\" colum=\"3\"", singles(5))));
    // 5 cells for a 3 x 3 grid fail the layout but not the file. Nothing is applied here either,
    // yet the file stays, because other layouts in such a file could be good.
    EXPECT_EQ(m.loadCustomLayoutFile(kept), 0);
    EXPECT_TRUE(QFile::exists(kept));
}

} // namespace
