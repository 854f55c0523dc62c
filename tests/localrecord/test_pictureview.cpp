// The result grid and its page control, driven by real mouse events over
// real picture files.

#include "crafted_png.h"
#include "localfilenames.h"
#include "localrecord_fixture.h"
#include "widget_filesearch_paging.h"
#include "ydpictureview.h"
#include "ydclientsvgpushbtn.h"
#include "ydpopupdialog.h"
#include "ydwidgetaction.h"

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolTip>

using lrtest::LocalRecordTest;

namespace {

void send(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
          Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, type == QEvent::MouseMove ? Qt::MouseButtons(button) : button,
                  mods);
    // sendEvent delivers at once, so the caller can check the widget's state on the next line.
    QApplication::sendEvent(w, &e);
}

void click(QWidget *w, QPoint pos, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Press and release fall on the same point with no move between them, so a click never draws a
    // band.
    send(w, QEvent::MouseButtonPress, pos, b, mods);
    send(w, QEvent::MouseButtonRelease, pos, b, mods);
}

class PictureViewTest : public LocalRecordTest {
protected:
    // n pictures, picture i filled with a grey level of its own.
    QStringList makePictures(int n)
    {
        QStringList out;
        const QString folder = pictureRoot + "/Manual Capture/20240305";
        QDir().mkpath(folder);
        for (int i = 0; i < n; ++i) {
            QImage img(40, 30, QImage::Format_RGB32);
            // Picture 0 has level 10, picture 7 has 115 and picture 12 has 190. Neighbours are 15
            // apart, so a tolerance of 3 still tells them apart. Picture 16 reaches 250; one more
            // would pass 255, so n can be at most 17.
            img.fill(QColor(10 + i * 15, 10 + i * 15, 10 + i * 15));
            // Picture 3 is named 12_2_Dev_Cam_ab3_20240305101503.png: the second number is padded
            // to two digits.
            const QString path =
                folder + QStringLiteral("/12_2_Dev_Cam_ab%1_202403051015%2.png").arg(i).arg(i, 2, 10, QChar('0'));
            EXPECT_TRUE(img.save(path));
            out << path;
        }
        return out;
    }
    // g is a place on the page shown, not a position in the whole result: on page 1, place 0 holds
    // picture 6.
    QPoint centre(const YdPictureView &v, int g) { return v.tileRect(g).center(); }
    // The grid and its page control as the search tab joins them, shown.
    static void wire(YdPictureView &view, Widget_FileSearch_Paging &paging)
    {
        // Must be joined before any pictures are appended, or the control misses the first page
        // count.
        QObject::connect(&view, &YdPictureView::pageCountChanged, &paging, &Widget_FileSearch_Paging::setPages);
        QObject::connect(&paging, &Widget_FileSearch_Paging::openPage, &view, &YdPictureView::setCurPage);
        // This size gives 2 rows of 3 tiles, so 6 to a page; the page numbers expected in the
        // tests rest on it.
        view.resize(600, 310);
        view.show();
    }
};

} // namespace

// The thumbnails were decoded whole with no bound: a picture of the
// captures folder past the bound of what is decoded (here wider than
// 16384 pixels) was decoded and drawn. It now stays blank, and the pictures
// beside it load.
TEST_F(PictureViewTest, APicturePastTheBoundStaysBlankAndTheOthersLoad)
{
    QStringList files = makePictures(3);
    // The middle picture is overwritten under its own name, so the grid still gets three files
    // with ordinary picture names.
    QFile wide(files[1]);
    ASSERT_TRUE(wide.open(QIODevice::WriteOnly | QIODevice::Truncate));
    wide.write(craftedpng::completePng(16385, 2, craftedpng::Grey, char(0x80)));
    // Closing writes out what is still buffered, before the grid reads the file.
    wide.close();
    YdPictureView view;
    view.resize(600, 310);
    view.show();
    view.appendPictures(files);
    // Thumbnails arrive some time after a paint asks for them, so each round repaints and looks
    // again. Three files read once each make three loads; waiting for a fourth holds the check
    // until some load has been repeated, while the cache stays at the two good pictures.
    ASSERT_TRUE(yd::test::waitUntil([&] {
        view.repaint();
        return view.cachedThumbnails() == 2 && view.thumbnailLoads() >= 4;
    }));
    const QImage shot = view.grab().toImage();
    const QRect blank = view.tileRect(1);
    // 0x80 is the grey the wide picture is filled with, well away from the 10 and 40 of its
    // neighbours.
    EXPECT_NE(qGray(shot.pixel(blank.center())), 0x80) << "the picture past the bound is not drawn";
    for (int g : {0, 2}) {
        const QRect r = view.tileRect(g);
        EXPECT_NEAR(qGray(shot.pixel(r.center())), 10 + g * 15, 3) << g;
    }
}

TEST_F(PictureViewTest, TheSizeDecidesTilesPerPageAndThePageCount)
{
    struct Case {
        QSize size;
        int rows, columns, results, pages;
    };
    // Pages are the results divided by rows times columns, rounded up: 13 over 6 gives 3, and 13
    // over 3 gives 5. A single tile needs 204 x 155; one pixel less in either direction leaves no
    // column or no row, and then there are no pages.
    const Case cases[] = {
        {{600, 310}, 2, 3, 13, 3},
        {{600, 300}, 1, 3, 13, 5},
        {{204, 155}, 1, 1, 2, 2},
        {{203, 310}, 2, 0, 13, 0},
        {{600, 154}, 0, 3, 13, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1x%2").arg(c.size.width()).arg(c.size.height()).toStdString());
        YdPictureView view;
        // The spy is in place before the resize and the append, so it would also catch a report
        // made too early.
        QSignalSpy pages(&view, &YdPictureView::pageCountChanged);
        view.resize(c.size);
        view.show();
        QStringList files;
        // These files do not exist. The layout and the page count depend only on how many paths
        // there are.
        for (int i = 0; i < c.results; ++i)
            files << QStringLiteral("/none/%1.png").arg(i);
        view.appendPictures(files);
        EXPECT_EQ(view.rows(), c.rows);
        EXPECT_EQ(view.columns(), c.columns);
        EXPECT_EQ(view.pages(), c.pages);
        if (c.pages == 0) {
            EXPECT_EQ(pages.count(), 0) << "a grid without tiles never reports pages";
            // -1 stands for no page at all, as opposed to 0 for the first.
            EXPECT_EQ(view.currentPageIndex(), -1);
        } else {
            ASSERT_FALSE(pages.isEmpty());
            EXPECT_EQ(pages.last().first().toInt(), c.pages);
            EXPECT_EQ(view.currentPageIndex(), 0);
        }
    }
    YdPictureView view;
    // The hint equals the smallest size in the table that still holds one tile.
    EXPECT_EQ(static_cast<QWidget &>(view).minimumSizeHint(), QSize(204, 155));
}

TEST_F(PictureViewTest, OnlyTheCurrentPagesThumbnailsAreLoadedAndDrawnStretched)
{
    const QStringList files = makePictures(8);
    YdPictureView view;
    view.resize(600, 310);
    view.show();
    view.appendPictures(files);
    // The page is changed before the wait below starts to repaint. Pictures 0 to 5 are never asked
    // for, which the load count of 2 confirms.
    view.setCurPage(1);
    ASSERT_TRUE(yd::test::waitUntil([&] {
        view.repaint();
        return view.cachedThumbnails() == 2;
    }));
    EXPECT_EQ(view.thumbnailLoads(), 2) << "no picture of another page is read";
    const QImage shot = view.grab().toImage();
    for (int g = 0; g < 2; ++g) {
        const QRect r = view.tileRect(g);
        // Page 1 starts at picture 6, so the two tiles have the levels 100 and 115.
        const int level = 10 + (6 + g) * 15;
        // Two opposite corners, one pixel inside the tile, show that the 40 x 30 picture is
        // stretched over all of it and not centred with a margin.
        for (QPoint p : {r.topLeft() + QPoint(1, 1), r.bottomRight() - QPoint(1, 1)})
            EXPECT_NEAR(qGray(shot.pixel(p)), level, 3) << g;
    }
    // The third tile place of page 1 is empty: background there.
    EXPECT_NE(qGray(shot.pixel(view.tileRect(2).center())), 10 + 8 * 15);
}

TEST_F(PictureViewTest, RecordingsShowTheirCompanionPicture)
{
    const QString rec = pictureRoot + "/clip.rf";
    QDir().mkpath(pictureRoot);
    QImage cover(50, 50, QImage::Format_RGB32);
    cover.fill(Qt::red);
    // Only the cover is written; the recording has no file. A red tile can therefore come from
    // nowhere but the path that coverPicturePath gives.
    ASSERT_TRUE(cover.save(coverPicturePath(rec, false)));
    YdPictureView view;
    // Set before the files are appended, so their thumbnails are looked up as covers from the
    // start.
    view.setMode(true);
    view.resize(600, 310);
    view.show();
    view.appendPictures({rec});
    ASSERT_TRUE(yd::test::waitUntil([&] {
        view.repaint();
        return view.cachedThumbnails() == 1;
    }));
    const QImage shot = view.grab().toImage();
    const QRgb corner = shot.pixel(view.tileRect(0).topLeft() + QPoint(2, 2));
    EXPECT_GT(qRed(corner), 200);
    EXPECT_LT(qGreen(corner), 60);
}

TEST_F(PictureViewTest, ClicksCtrlClicksAndABandSelectTiles)
{
    YdPictureView view;
    view.resize(600, 310);
    view.show();
    QStringList files;
    for (int i = 0; i < 6; ++i)
        files << QStringLiteral("/none/%1.png").arg(i);
    view.appendPictures(files);
    QSignalSpy clicked(&view, &YdPictureView::mouseClicked);

    // A plain click replaces the selection, and the signal carries the path of the tile's file.
    click(&view, centre(view, 4));
    EXPECT_EQ(view.selectedPositions(), QList<int>{4});
    EXPECT_EQ(clicked.last().first().toString(), files[4]);
    click(&view, centre(view, 1), Qt::LeftButton, Qt::ControlModifier);
    // The selection keeps the order of the clicks and is not sorted; selectedFiles follows the
    // same order.
    EXPECT_EQ(view.selectedPositions(), (QList<int>{4, 1}));
    EXPECT_EQ(view.selectedFiles(), (QStringList{files[4], files[1]}));
    click(&view, centre(view, 4), Qt::LeftButton, Qt::ControlModifier);
    // Ctrl on a tile already selected takes it out and leaves the others.
    EXPECT_EQ(view.selectedPositions(), QList<int>{1});
    click(&view, centre(view, 0));
    EXPECT_EQ(view.selectedPositions(), QList<int>{0});
    // A press between tiles changes nothing.
    click(&view, QPoint(199, 5));
    EXPECT_EQ(view.selectedPositions(), QList<int>{0});

    // A band from the gap above the tiles across the second and third tile.
    send(&view, QEvent::MouseButtonPress, QPoint(199, 5));
    // One pixel each way is too little to count as a drag, so the earlier selection must survive.
    send(&view, QEvent::MouseMove, QPoint(200, 6)); // below the drag distance
    EXPECT_EQ(view.selectedPositions(), QList<int>{0});
    send(&view, QEvent::MouseMove, QPoint(420, 100));
    send(&view, QEvent::MouseButtonRelease, QPoint(420, 100));
    // The band spans x 199 to 420 and y 5 to 100. It touches tiles 1 and 2 but not tile 0, which
    // also loses its selection: a band replaces what was selected before.
    EXPECT_EQ(view.selectedPositions(), (QList<int>{1, 2}));

    QSignalSpy opened(&view, &YdPictureView::mouseDoubleClicked);
    send(&view, QEvent::MouseButtonDblClick, centre(view, 5));
    // The bottom right corner lies outside the tiles, so this double click opens nothing and the
    // count stays at 1.
    send(&view, QEvent::MouseButtonDblClick, QPoint(599, 309));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.first().first().toString(), files[5]);
}

TEST_F(PictureViewTest, TheContextMenuOpensOnlyOverASelection)
{
    YdPictureView view;
    view.resize(600, 310);
    view.show();
    view.appendPictures({"/none/a.png", "/none/b.png"});
    click(&view, QPoint(599, 309), Qt::RightButton);
    EXPECT_FALSE(view.menu()->isVisible());
    click(&view, centre(view, 1), Qt::RightButton);
    // A right press selects the tile under it first, and the menu then works on that selection.
    EXPECT_EQ(view.selectedPositions(), QList<int>{1});
    EXPECT_TRUE(view.menu()->isVisible());
    view.menu()->hide();

    ASSERT_EQ(view.menuActions().size(), 3);
    QStringList texts;
    for (YdWidgetAction *a : view.menuActions())
        texts << a->row()->textLabel()->text();
    EXPECT_EQ(texts, (QStringList{"t1055", "t1034", "t1054"}));
    QString shown;
    // The shower is set for the class and not for one view, and this one refers to a local
    // variable. It has to be taken back before the test ends, or a later call would write to a
    // variable that is gone.
    YdPictureView::setFileShower([&](const QString &p) { shown = p; });
    QSignalSpy del(&view, &YdPictureView::ActionDelFileTrigger);
    QSignalSpy copy(&view, &YdPictureView::ActionCopyFileTrigger);
    // Each of the three actions is triggered once: one hands the selected file to the shower, the
    // others send the delete and copy signals.
    for (YdWidgetAction *a : view.menuActions())
        a->trigger();
    YdPictureView::setFileShower(nullptr);
    EXPECT_EQ(shown, "/none/b.png");
    EXPECT_EQ(del.count(), 1);
    EXPECT_EQ(copy.count(), 1);
}

TEST_F(PictureViewTest, PagesFollowRemovalsAndRequestsStayInRange)
{
    YdPictureView view;
    view.resize(600, 310);
    view.show();
    QStringList files;
    // 13 files at 6 to a page fill two pages and put a single tile on the third.
    for (int i = 0; i < 13; ++i)
        files << QStringLiteral("/none/%1.png").arg(i);
    view.appendPictures(files);
    QSignalSpy page(&view, &YdPictureView::curPageChanged);
    QSignalSpy pages(&view, &YdPictureView::pageCountChanged);
    view.setCurPage(10);
    // A request past the end goes to the last page, index 2.
    EXPECT_EQ(view.currentPageIndex(), 2);
    click(&view, centre(view, 0));
    // Place 0 on page 2 is file 2 * 6 + 0 = 12.
    EXPECT_EQ(view.selectedFiles(), QStringList{files[12]});
    click(&view, centre(view, 1)); // no tile there on the last page
    EXPECT_EQ(view.selectedFiles(), QStringList{files[12]});

    view.removePictures({files[12]});
    // With 12 files left the third page is gone, so the grid steps back to index 1, reports it,
    // and drops the removed file from the selection.
    EXPECT_EQ(view.currentPageIndex(), 1);
    EXPECT_EQ(page.last().first().toInt(), 1);
    EXPECT_EQ(pages.last().first().toInt(), 2);
    EXPECT_TRUE(view.selectedPositions().isEmpty());

    view.setCurPage(-5);
    // A negative request is not raised to 0: the grid then shows no page and has nothing selected.
    EXPECT_EQ(view.currentPageIndex(), -1);
    EXPECT_TRUE(view.selectedFiles().isEmpty());
    view.setCurPage(0);
    const int changes = page.count();
    view.appendPictures({"/none/x.png"}); // 13 again: same page count, nothing moves
    // The thirteenth file brings back a third page, but the grid stays on the first, so
    // curPageChanged is silent.
    EXPECT_EQ(page.count(), changes);
    view.clearPictures();
    EXPECT_EQ(view.currentPageIndex(), -1);
    // Clearing reports a count of 0, which the page control takes as a sign to hide its label.
    EXPECT_EQ(pages.last().first().toInt(), 0);
}

TEST_F(PictureViewTest, ATileToolTipDescribesItsFile)
{
    const QStringList files = makePictures(1);
    YdPictureView view;
    view.resize(600, 310);
    view.show();
    view.appendPictures(files);
    // The help event is sent directly, so the test need not hover and wait for the tool tip delay.
    QHelpEvent onTile(QEvent::ToolTip, centre(view, 0), view.mapToGlobal(centre(view, 0)));
    EXPECT_TRUE(QApplication::sendEvent(&view, &onTile));
    EXPECT_EQ(QToolTip::text(), fileInfoText(files[0]));
    // Without this, the comparison above would also hold if no tip appeared and the file's
    // description were empty.
    EXPECT_FALSE(QToolTip::text().isEmpty());
}

TEST_F(PictureViewTest, ThePageControlNumbersPagesFromOne)
{
    Widget_FileSearch_Paging paging;
    QSignalSpy open(&paging, &Widget_FileSearch_Paging::openPage);
    // The control itself is never shown here, so isVisible would be false in any case; isVisibleTo
    // asks whether the label would appear along with its parent.
    EXPECT_FALSE(paging.label()->isVisibleTo(&paging));
    EXPECT_EQ(paging.spinBox()->maximum(), 0);
    EXPECT_EQ(paging.beginButton()->toolTip(), "t1030");
    EXPECT_EQ(paging.endButton()->toolTip(), "t1031");
    paging.setPages(3);
    // Taking over a page count must not ask for a page; otherwise the grid's own report would come
    // back to it as a request.
    EXPECT_EQ(open.count(), 0);
    EXPECT_EQ(paging.spinBox()->value(), 1);
    EXPECT_EQ(paging.spinBox()->maximum(), 3);
    EXPECT_EQ(paging.label()->text(), "1/3");
    EXPECT_TRUE(paging.label()->isVisibleTo(&paging));
    paging.spinBox()->setValue(2);
    ASSERT_EQ(open.count(), 1);
    // The box counts from 1 and the signal from 0, so the value 2 asks for page 1.
    EXPECT_EQ(open.first().first().toInt(), 1);
    EXPECT_EQ(paging.label()->text(), "2/3");
    paging.setPages(0);
    EXPECT_FALSE(paging.label()->isVisibleTo(&paging));
    EXPECT_EQ(paging.spinBox()->value(), 0);
    // Falling back to 0 pages also sets the box to 0 without asking for a page.
    EXPECT_EQ(open.count(), 1);

    QSignalSpy first(&paging, &Widget_FileSearch_Paging::openFirstPage);
    QSignalSpy last(&paging, &Widget_FileSearch_Paging::openLastPage);
    paging.beginButton()->click();
    paging.endButton()->click();
    EXPECT_EQ(first.count(), 1);
    EXPECT_EQ(last.count(), 1);
}

// A removal or a resize changes the page count while the grid keeps its
// page: the control must still name the page shown.
TEST_F(PictureViewTest, ThePageControlKeepsNamingThePageShownWhenTheCountChanges)
{
    YdPictureView view;
    Widget_FileSearch_Paging paging;
    wire(view, paging);
    QStringList files;
    for (int i = 0; i < 13; ++i)
        files << QStringLiteral("/none/%1.png").arg(i);
    view.appendPictures(files);
    // Goes through openPage to the grid: the second page is index 1 there.
    paging.spinBox()->setValue(2);
    ASSERT_EQ(view.currentPageIndex(), 1);
    struct Step {
        int remove; // pictures removed from the end
        int gridPage;
        const char *label;
    };
    // 13 - 1 = 12 files still fill two pages, so the grid stays at index 1 while the total drops
    // from 3 to 2. Then 12 - 6 = 6 files leave one page and the grid falls back to index 0.
    for (const Step &s : {Step{1, 1, "2/2"}, Step{6, 0, "1/1"}}) {
        QStringList gone;
        // takeLast also shortens files, so the list keeps matching what the grid holds.
        for (int i = 0; i < s.remove; ++i)
            gone << files.takeLast();
        view.removePictures(gone);
        EXPECT_EQ(view.currentPageIndex(), s.gridPage) << s.label;
        EXPECT_EQ(paging.label()->text(), s.label);
        EXPECT_EQ(paging.spinBox()->value(), s.gridPage + 1) << s.label;
    }
    // A new search starts from the first page again.
    paging.reset();
    view.clearPictures();
    // Six files remain, and the list added to itself makes 12, which is two pages; a path that
    // occurs twice counts twice.
    view.appendPictures(files + files);
    EXPECT_EQ(paging.label()->text(), "1/2");
}

TEST_F(PictureViewTest, TheGridFollowsThePageControlBothWays)
{
    YdPictureView view;
    Widget_FileSearch_Paging paging;
    wire(view, paging);
    const QStringList files = makePictures(13);
    view.appendPictures(files);
    EXPECT_EQ(paging.label()->text(), "1/3");
    paging.spinBox()->setValue(3);
    EXPECT_EQ(view.currentPageIndex(), 2);
    ASSERT_TRUE(yd::test::waitUntil([&] {
        view.repaint();
        // The third page holds only picture 12, so one thumbnail completes it.
        return view.cachedThumbnails() == 1;
    }));
    click(&view, centre(view, 0));
    const QString out = yd::test::binDir() + QStringLiteral("/../screenshots/localrecord");
    QDir().mkpath(out);
    view.setCurPage(0);
    ASSERT_TRUE(yd::test::waitUntil([&] {
        view.repaint();
        // Back on the first page, the cache must hold exactly its 6 pictures; with the one from
        // the third page kept it would be 7.
        return view.cachedThumbnails() == 6;
    }));
    click(&view, centre(view, 1));
    // Two selected tiles, so that the saved picture shows how a selection looks among unselected
    // ones.
    click(&view, centre(view, 4), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(view.grab().save(out + QStringLiteral("/result_grid.png")));
}
