// The picture viewer: which paths it shows, how it fills its display, and
// what its file combo box holds.

#include "crafted_png.h"
#include "localrecord_fixture.h"
#include "widget_menu_openpicture.h"
#include "ydcombobox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPixmap>

using lrtest::LocalRecordTest;

namespace {

// A picture whose left half is red and right half blue, so that a stretched
// display shows red at its left edge and blue at its right edge.
QString writeTwoColourPicture(const QString &path, QSize size, const char *format)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QPainter p(&img);
    // For a width of 500 columns 0 to 249 are red and 250 to 499 stay blue.
    p.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
    // The painter has to let go of the image before it is saved.
    p.end();
    // QImage::save does not create folders, so everything before the last slash is created first.
    QDir().mkpath(path.left(path.lastIndexOf('/')));
    // The format is passed explicitly, so the content does not hang on how the extension is
    // written.
    EXPECT_TRUE(img.save(path, format)) << path.toStdString();
    return path;
}

// The thresholds leave room for JPEG losses and for scaling, which shift pure red and blue a
// little.
bool isReddish(QRgb c) { return qRed(c) > 200 && qBlue(c) < 60; }
bool isBluish(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60; }

class PictureViewerTest : public LocalRecordTest {};

} // namespace

TEST_F(PictureViewerTest, ShownPicturesFillTheWholeDisplayWhateverTheirShapeOrExtensionCase)
{
    struct Case {
        const char *name;
        QSize size;
        const char *format;
    };
    // The shapes run from very tall to very wide and the extensions mix upper and lower case;
    // neither may change the result.
    const Case cases[] = {
        {"tall.JPG", {40, 300}, "JPG"},
        {"wide.png", {500, 20}, "PNG"},
        {"square.Bmp", {64, 64}, "BMP"},
        {"x.jpeg", {30, 30}, "JPG"},
        {"y.PNG", {90, 10}, "PNG"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeTwoColourPicture(dir.file(QStringLiteral("shots/") + c.name), c.size, c.format);
        // A new viewer for each case makes the single combo entry and the picture shown come from
        // this path alone.
        Widget_Menu_OpenPicture viewer;
        viewer.addRecentFolder(path);
        ASSERT_EQ(viewer.fileCombo()->count(), 1);
        EXPECT_EQ(viewer.fileCombo()->currentText(), path);
        const QPixmap shown = viewer.display()->pixmap(Qt::ReturnByValue);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.size(), QSize(800, 600));
        const QImage img = shown.toImage();
        // The samples lie 2 pixels inside the corners of 800 x 600. With its proportions kept, the
        // 40 x 300 picture would be only 80 x 600 and could not reach both side edges, so matching
        // corners prove the stretch.
        EXPECT_TRUE(isReddish(img.pixel(2, 2)) && isReddish(img.pixel(2, 597)));
        EXPECT_TRUE(isBluish(img.pixel(797, 2)) && isBluish(img.pixel(797, 597)));
        // The combo box's folder follows the picture shown; the file dialog opens there next.
        EXPECT_EQ(viewer.fileCombo()->directory(), dir.file(QStringLiteral("shots")));
    }
}

TEST_F(PictureViewerTest, PathsWithoutAPictureExtensionDropTheirEntryAndClearTheDisplay)
{
    const QString good = writeTwoColourPicture(dir.file("a.png"), {20, 20}, "PNG");
    // A real picture file under a wrong name is still refused: the name decides.
    QFile::copy(good, dir.file("a.txt"));
    QFile::copy(good, dir.file("noext"));
    // clip.mp4 is never created: for a refused extension it makes no difference whether the file
    // exists.
    const QString bad[] = {dir.file("a.txt"), dir.file("noext"), dir.file("clip.mp4")};
    for (const QString &path : bad) {
        SCOPED_TRACE(path.toStdString());
        Widget_Menu_OpenPicture viewer;
        // A good picture goes first, so that an empty display afterwards means it was cleared and
        // not that it was never filled.
        viewer.addRecentFolder(good);
        ASSERT_FALSE(viewer.display()->pixmap(Qt::ReturnByValue).isNull());
        viewer.fileCombo()->insertItem(0, path);
        // The insertion pushed the good entry from index 0 to 1, so choosing 0 is a real change of
        // the current entry and makes the viewer look at the bad path.
        viewer.fileCombo()->setCurrentIndex(0);
        EXPECT_EQ(viewer.fileCombo()->findText(path), -1);
        EXPECT_TRUE(viewer.display()->pixmap(Qt::ReturnByValue).isNull());
    }
}

TEST_F(PictureViewerTest, APicturePastTheBoundLeavesTheDisplayBlank)
{
    const QString good = writeTwoColourPicture(dir.file("a.png"), {20, 20}, "PNG");
    // One column wider than 16384 pixels, but only two rows high, which keeps the file small.
    const QString huge = dir.write("huge.png", craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff)));
    // Qt can decode the file on its own, so the blank display below comes from the viewer's bound
    // and not from a broken picture.
    ASSERT_FALSE(QImage(huge).isNull());
    Widget_Menu_OpenPicture viewer;
    viewer.addRecentFolder(good);
    ASSERT_FALSE(viewer.display()->pixmap(Qt::ReturnByValue).isNull());
    viewer.addRecentFolder(huge);
    // Unlike a path with a wrong extension, this one keeps its entry; only the display is emptied.
    EXPECT_EQ(viewer.fileCombo()->currentText(), huge);
    EXPECT_TRUE(viewer.display()->pixmap(Qt::ReturnByValue).isNull());
}

TEST_F(PictureViewerTest, ANewPathReplacesTheOnlyEntryAndIsShown)
{
    const QString first = writeTwoColourPicture(dir.file("d1/first.png"), {10, 10}, "PNG");
    QImage green(16, 16, QImage::Format_RGB32);
    green.fill(Qt::green);
    QDir().mkpath(dir.file("d2"));
    ASSERT_TRUE(green.save(dir.file("d2/second.jpg")));
    Widget_Menu_OpenPicture viewer;
    viewer.addRecentFolder(first);
    viewer.addRecentFolder(dir.file("d2/second.jpg"));
    // addRecentFolder replaces what the combo box held, whereas a choice in the file dialog adds
    // to it, as the last test shows.
    ASSERT_EQ(viewer.fileCombo()->count(), 1);
    EXPECT_EQ(viewer.fileCombo()->itemText(0), dir.file("d2/second.jpg"));
    EXPECT_EQ(viewer.fileCombo()->directory(), dir.file("d2"));
    const QImage shown = viewer.display()->pixmap(Qt::ReturnByValue).toImage();
    // The centre of the 800 x 600 display; the loose bounds allow for JPEG losses.
    EXPECT_GT(qGreen(shown.pixel(400, 300)), 200);
    EXPECT_LT(qRed(shown.pixel(400, 300)), 60);
}

TEST_F(PictureViewerTest, TheFileChooserStartsInThePictureFolderAndOffersPictureExtensionsOnly)
{
    Widget_Menu_OpenPicture viewer;
    EXPECT_EQ(viewer.fileCombo()->directory(), settings()->picturePath());
    EXPECT_EQ(viewer.fileCombo()->fileMode, 1);
    EXPECT_EQ(viewer.fileCombo()->dialogTitle(), QStringLiteral("t649"));
    // The blank at the end belongs to the value. The dialog's own filters, joined together, come
    // out without it.
    EXPECT_EQ(viewer.fileCombo()->nameFilter(), QStringLiteral("*.jpg *.png *.bmp *.tiff *.jpeg "));
    EXPECT_EQ(viewer.fileCombo()->width(), 550);
    // At least its nominal 630 x 570, and as much as its display needs.
    EXPECT_EQ(viewer.minimumSize().expandedTo(QSize(630, 570)), viewer.minimumSize());
    // expandedTo takes the larger value in each direction, so getting the minimum size back means
    // it is no smaller in either one. A minimum of 800 x 500 against 630 x 570 would give 800 x
    // 570 and fail.
    EXPECT_EQ(viewer.minimumSize().expandedTo(viewer.layout()->sizeHint()), viewer.minimumSize());
    // A fresh viewer holds no picture and shows nothing.
    EXPECT_EQ(viewer.fileCombo()->count(), 0);
    EXPECT_TRUE(viewer.display()->pixmap(Qt::ReturnByValue).isNull());
}

TEST_F(PictureViewerTest, Screenshot)
{
    const QString path = writeTwoColourPicture(dir.file("shot.png"), {320, 240}, "PNG");
    Widget_Menu_OpenPicture viewer;
    viewer.addRecentFolder(path);
    viewer.show();
    const QString out = yd::test::binDir() + QStringLiteral("/../screenshots/localrecord");
    // The picture goes beside the binaries and not into the test's own folder, so it can be looked
    // at after the run; mkpath also succeeds when the folder is already there.
    QDir().mkpath(out);
    EXPECT_TRUE(viewer.grab().save(out + QStringLiteral("/picture_viewer.png")));
}

TEST_F(PictureViewerTest, APictureChosenInTheFileDialogIsShownAndEarlierEntriesStay)
{
    const QString first = writeTwoColourPicture(dir.file("a/first.png"), {10, 10}, "PNG");
    QImage green(16, 16, QImage::Format_RGB32);
    green.fill(Qt::green);
    QDir().mkpath(dir.file("b"));
    const QString chosen = dir.file("b/chosen.bmp");
    ASSERT_TRUE(green.save(chosen));

    Widget_Menu_OpenPicture viewer;
    viewer.addRecentFolder(first);
    viewer.show();
    QString caption, startFolder;
    QStringList filters;
    // The click below opens a modal dialog and does not return until it closes. The timer is set
    // beforehand and fires inside the dialog's event loop; without it the test would hang.
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // This leaves only the lambda. The strings then stay empty and the checks after the click
        // fail as well.
        ASSERT_NE(dlg, nullptr);
        caption = dlg->windowTitle();
        startFolder = dlg->directory().absolutePath();
        filters = dlg->nameFilters();
        dlg->selectFile(chosen);
        // accept is protected in QFileDialog but public in QDialog, hence the cast; the virtual
        // call still reaches the file dialog.
        static_cast<QDialog *>(dlg)->accept();
    });
    QTest::mouseClick(viewer.fileCombo()->lineEdit(), Qt::LeftButton);
    EXPECT_EQ(caption, "t649");
    // The dialog starts in the folder of the picture already shown, not in the picture folder from
    // the settings.
    EXPECT_EQ(startFolder, dir.file("a"));
    EXPECT_EQ(filters.join(' '), "*.jpg *.png *.bmp *.tiff *.jpeg");
    ASSERT_EQ(viewer.fileCombo()->count(), 2);
    EXPECT_EQ(viewer.fileCombo()->currentText(), chosen);
    // The chosen file goes in front and the earlier one moves down to index 1.
    EXPECT_EQ(viewer.fileCombo()->itemText(1), first);
    const QImage shown = viewer.display()->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_GT(qGreen(shown.pixel(400, 300)), 200);
    EXPECT_LT(qRed(shown.pixel(400, 300)), 60);
}
