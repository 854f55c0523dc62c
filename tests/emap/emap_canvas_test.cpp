// The picture-map canvas with its panel, thumbnail and dialogs: the view
// geometry (thumbnail space, zoom, offsets, slider) by tables, a map made
// from a picture, channels and maps dropped from the map tree during a real
// drag (X server only: the offscreen platform runs no drag), objects moved,
// edited and deleted with the tables read back through a fresh model, and
// alarms blinking on the objects of their camera.

#include "emap_fixture.h"

#include "alarm_modelitem.h"
#include "dialog_base.h"
#include "widget_dialogbase.h"
#include "widget_emap_dialogs.h"
#include "widget_emap_object.h"
#include "widget_emap_panels.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydeditemapwidget.h"
#include "bounded_picture.h"
#include "ydemappicture.h"
#include "ydemaptreemodel.h"

#include "crafted_png.h"
#include "ydlineedit.h"
#include "ydpopupdialog.h"
#include "ydwidgetaction.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QElapsedTimer>
#include <QDrag>
#include <QGraphicsPixmapItem>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

#include <unistd.h>

namespace {

using emaptest::EmapTest;

// Builds a path in the screenshots folder next to the test binaries. The folder is made first
// because saving an image does not create missing directories; mkpath also succeeds when the
// folder is already there.
QString screenshotPath(const QString &name)
{
    QDir().mkpath(yd::test::binDir() + QStringLiteral("/../screenshots"));
    return yd::test::binDir() + QStringLiteral("/../screenshots/") + name;
}

// A floor plan drawn with Qt: a grid of rooms, so that screenshots show
// where the picture lies.
QString makePicture(const QString &path, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(235, 230, 215));
    QPainter p(&img);
    p.setPen(QPen(QColor(60, 60, 60), 6));
    // For 800 x 600 the walls fall at x 0, 200, 400, 600, 800 and y 0, 200, 400, 600. The steps
    // are integer divisions, so a picture narrower than 4 or lower than 3 pixels would give a step
    // of 0 and a loop that does not end.
    for (int x = 0; x <= w; x += w / 4)
        p.drawLine(x, 0, x, h);
    for (int y = 0; y <= h; y += h / 3)
        p.drawLine(0, y, w, y);
    p.setPen(QColor(20, 20, 120));
    QFont f = p.font();
    f.setPixelSize(h / 12);
    p.setFont(f);
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, QStringLiteral("Floor 1"));
    // The painter has to finish before the image is saved, as it is still active on img until
    // then.
    p.end();
    EXPECT_TRUE(img.save(path));
    return path;
}

// Thumbnail alone: how setViewport keeps the viewport inside the 210 x 180
// area (right limit 209, bottom limit 179).
TEST(EmapThumbnail, SetViewportKeepsTheViewportInsideTheArea)
{
    // Each row sets the viewport before the call, then asks for size w x h and a step dx, dy.
    // Worked from the table: x 150 with width 100 would end at 250, so x becomes 209 - 100 = 109;
    // y 150 with height 100 becomes 179 - 100 = 79. A width of 210 would give -1 by the same rule,
    // hence the row that expects 0.
    struct Case {
        const char *what;
        QRectF before;
        double w, h, dx, dy;
        QRectF after;
    } cases[] = {
        {"all zero shows the whole area", QRectF(10, 10, 50, 50), 0, 0, 0, 0, QRectF(0, 0, 210, 180)},
        {"resize keeps the corner", QRectF(10, 20, 50, 50), 100, 60, 0, 0, QRectF(10, 20, 100, 60)},
        {"resize past the right moves left", QRectF(150, 0, 50, 50), 100, 50, 0, 0, QRectF(109, 0, 100, 50)},
        {"full width snaps to x 0", QRectF(30, 0, 50, 50), 210, 50, 0, 0, QRectF(0, 0, 210, 50)},
        {"resize past the bottom moves up", QRectF(0, 150, 50, 20), 50, 100, 0, 0, QRectF(0, 79, 50, 100)},
        {"pan right", QRectF(10, 10, 50, 50), 50, 50, 3, 0, QRectF(13, 10, 50, 50)},
        {"pan right stops at the limit", QRectF(158, 10, 50, 50), 50, 50, 3, 0, QRectF(159, 10, 50, 50)},
        {"at the limit no further", QRectF(159, 10, 50, 50), 50, 50, 3, 0, QRectF(159, 10, 50, 50)},
        {"pan left stops at 0", QRectF(2, 10, 50, 50), 50, 50, -3, 0, QRectF(0, 10, 50, 50)},
        {"pan down", QRectF(10, 10, 50, 50), 50, 50, 0, 3, QRectF(10, 13, 50, 50)},
        {"pan down stops at the bottom", QRectF(10, 128, 50, 50), 50, 50, 0, 3, QRectF(10, 129, 50, 50)},
        {"pan up stops at 0", QRectF(10, 1, 50, 50), 50, 50, 0, -3, QRectF(10, 0, 50, 50)},
        {"a zero width changes nothing", QRectF(10, 10, 50, 50), 0, 40, 3, 3, QRectF(10, 10, 50, 50)},
    };
    widget_emap_thumbnails_preview t;
    QSignalSpy requests(&t, &widget_emap_thumbnails_preview::updateEditEmapRequest);
    for (const Case &c : cases) {
        t.viewport = c.before;
        // Counted after the viewport has been assigned directly, so the difference belongs to
        // setViewport alone.
        const int before = requests.size();
        t.setViewport(c.w, c.h, c.dx, c.dy);
        EXPECT_EQ(t.viewport, c.after) << c.what;
        // One request is due for each call, even when the viewport ends up as it was, as in the
        // zero width row.
        EXPECT_EQ(requests.size(), before + 1) << c.what;
    }
}

TEST(EmapThumbnail, DragOfTheViewportDropsAStepThatWouldCrossAnEdge)
{
    widget_emap_thumbnails_preview t;
    t.show();
    QWidget *area = t.fullWidget();
    t.viewport = QRectF(100, 50, 100, 60);
    // The press lies inside the viewport, which spans x 100 to 200 and y 50 to 110, so it starts a
    // drag and its point is recorded.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(120, 70));
    EXPECT_EQ(t.lastDragPoint(), QPoint(120, 70));
    QMouseEvent move(QEvent::MouseMove, QPointF(125, 72), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &move);
    // The pointer went from (120, 70) to (125, 72), and the viewport follows by the same 5 and 2.
    EXPECT_EQ(t.viewport, QRectF(105, 52, 100, 60));
    // 20 further right would pass the area's width: x stays, y moves.
    QMouseEvent far(QEvent::MouseMove, QPointF(145, 74), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &far);
    // The two axes are judged apart: 105 + 20 + 100 = 225 is past the width of 210, so x keeps
    // 105, while y takes its step from 52 to 54.
    EXPECT_EQ(t.viewport, QRectF(105, 54, 100, 60));
    // A press outside the viewport records nothing.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(10, 10));
    // The point is still that of the last move, not of this press. It also shows that the move
    // whose x step was dropped was recorded in full, so a later step would be measured from (145,
    // 74).
    EXPECT_EQ(t.lastDragPoint(), QPoint(145, 74));
    // The side button collapses and expands the area on every click.
    QTest::mouseClick(t.hideShowButton(), Qt::LeftButton);
    EXPECT_TRUE(area->isHidden());
    QTest::mouseClick(t.hideShowButton(), Qt::LeftButton);
    EXPECT_FALSE(area->isHidden());
}

// The navigator's face, which the crowd map editor's navigator draws too:
// the picture stretched over the area, the shown part tinted and framed in
// black, and the area framed; without a picture what lay under it stays.
TEST(EmapThumbnail, FaceShowsThePictureTheTintedViewAndBothFrames)
{
    const QRect area(0, 0, 200, 150);
    const QRectF view(40, 30, 80, 60);
    QPixmap picture(10, 10);
    picture.fill(Qt::white);
    // The second round passes a null pixmap. The green laid down beforehand then has to survive
    // outside the view, which tells an unpainted area from a white picture.
    for (const bool withPicture : {true, false}) {
        QImage img(area.size(), QImage::Format_ARGB32);
        img.fill(Qt::green);
        {
            // The inner block ends the painter before the pixels are read back.
            QPainter p(&img);
            paintThumbnailView(p, area, withPicture ? picture : QPixmap(), view);
        }
        // The view covers x 40 to 120 and y 30 to 90, so (160, 120) lies outside it and (80, 60),
        // read next, is its centre, away from both frames.
        const QColor outside = img.pixelColor(160, 120);
        EXPECT_EQ(outside, withPicture ? QColor(Qt::white) : QColor(Qt::green)) << withPicture;
        const QColor inside = img.pixelColor(80, 60);
        EXPECT_NE(inside, outside) << withPicture;
        // The tint is a see-through violet: the picture still shows under it,
        // so the shown part is neither what lies under it nor the bare tint.
        EXPECT_GT(inside.blue(), inside.red()) << withPicture;
        EXPECT_NE(inside, QColor(137, 52, 242)) << withPicture;
        // These two points lie on the left edge of the view (x 40) and its bottom edge (30 + 60 =
        // 90); the next two lie on the area's left column and on its last row, 149.
        EXPECT_EQ(img.pixelColor(40, 60), QColor(Qt::black)) << "view frame " << withPicture;
        EXPECT_EQ(img.pixelColor(80, 90), QColor(Qt::black)) << "view frame " << withPicture;
        EXPECT_EQ(img.pixelColor(0, 75), QColor(Qt::black)) << "area frame " << withPicture;
        EXPECT_EQ(img.pixelColor(100, 149), QColor(Qt::black)) << "area frame " << withPicture;
    }
}

TEST(EmapMovePanel, ButtonsRepeatAndTheSliderIsTheZoomInPercent)
{
    Widget_emap_movePanel panel;
    EXPECT_EQ(panel.size(), QSize(90, 250));
    EXPECT_EQ(panel.slider()->minimum(), 33);
    EXPECT_EQ(panel.slider()->maximum(), 330);
    EXPECT_EQ(panel.slider()->objectName(), QStringLiteral("movePanelSlider"));
    for (YdClientSvgPushBtn *b : panel.buttons()) {
        EXPECT_TRUE(b->autoRepeat());
        EXPECT_EQ(b->autoRepeatInterval(), 150);
        EXPECT_EQ(b->objectName(), QStringLiteral("emapmovepanelbutton"));
    }
    QSignalSpy right(&panel, &Widget_emap_movePanel::forwordToRight);
    QSignalSpy zoom(&panel, &Widget_emap_movePanel::valueChangedReq);
    panel.show();
    QTest::mousePress(panel.rightButton(), Qt::LeftButton);
    // The button is held for its initial delay plus three repeat intervals of 150 ms, with 70 ms
    // to spare. The check below asks for at least three signals rather than an exact count,
    // because timers can run late.
    QTest::qWait(panel.rightButton()->autoRepeatDelay() + 150 * 3 + 70);
    QTest::mouseRelease(panel.rightButton(), Qt::LeftButton);
    EXPECT_GE(right.size(), 3);
    // The slider counts in percent, so its range of 33 to 330 stands for zooms from 0.33 to 3.3.
    // One change of value must give one signal that carries the new number.
    panel.slider()->setValue(150);
    ASSERT_EQ(zoom.size(), 1);
    EXPECT_EQ(zoom.first().at(0).toInt(), 150);
}

// ---- dialogs ----

TEST(EmapDialogs, LinkDialogRowsStartGreenAndHandOverTicksNamesAndColours)
{
    YdEmap shown(QStringLiteral("Here"), QString());
    YdEmap a(QStringLiteral("Hall"), QString()), b(QStringLiteral("Yard"), QString());
    Widget_emap_addHotRegion dlg(&shown, {&a, &b});
    QList<int> done;
    // Collects every result the dialog reports, so the final comparison also catches a second
    // report from the one click.
    QObject::connect(&dlg, &Widget_DialogBase::doneRequest, [&done](ResultType r, QObject *) { done << int(r); });
    QTableWidget *t = dlg.table();
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(dlg.rowColorName(0), QStringLiteral("Green"));
    EXPECT_EQ(t->item(1, 1)->text(), QStringLiteral("Yard"));
    dlg.show();
    t->item(1, 0)->setCheckState(Qt::Checked);
    // Rename row 1 through its editor.
    t->setCurrentCell(1, 1);
    // The signal is emitted by hand, which opens the editor of the current cell without depending
    // on where the row lies on the screen. The current cell must be set first, as is done above.
    emit t->itemClicked(t->item(1, 1));
    auto *edit = qobject_cast<QLineEdit *>(t->cellWidget(1, 1));
    ASSERT_TRUE(edit);
    // Key clicks add to the text already in the editor, giving "Yard<b>2". The name is then read
    // while the editor is still open, so rowName has to know text that is still being typed, and
    // markup has to stay as typed.
    QTest::keyClicks(edit, QStringLiteral("<b>2"));
    EXPECT_EQ(dlg.rowName(1), QStringLiteral("Yard<b>2"));
    // Colour of row 1: the chooser starts green, then blue is picked.
    t->setCurrentCell(1, 2);
    EXPECT_EQ(t->cellWidget(1, 1), nullptr) << "the name editor closes when the cell changes";
    emit t->itemClicked(t->item(1, 2));
    auto *box = qobject_cast<YdXPComboBox *>(t->cellWidget(1, 2));
    ASSERT_TRUE(box);
    EXPECT_EQ(dlg.rowColorName(1), QStringLiteral("Green"));
    // The box lists colours in the order of linkDialogOrder, so the entry for colour 5 is looked
    // up by its position there instead of using 5 as the index.
    box->setCurrentIndex(emapcolours::linkDialogOrder().indexOf(5));
    EXPECT_EQ(dlg.rowColorName(1), QStringLiteral("Blue"));
    // The cell shows the text in the user's language, while rowColorName keeps returning the
    // English name that is stored.
    EXPECT_EQ(t->item(1, 2)->text(), languageText(1101));
    EXPECT_FALSE(dlg.isRowChecked(0));
    EXPECT_TRUE(dlg.isRowChecked(1));
    QTest::mouseClick(dlg.yesButton(), Qt::LeftButton);
    EXPECT_EQ(done, QList<int>{1});
}

TEST(EmapDialogs, ModifyDialogKeepsUntouchedValuesAsStored)
{
    // The combo finds its entry however the stored colour is written: "BLACK" selects entry 3 and
    // "#ff0000" entry 0. Reading the colour back without a choice must still return the stored
    // spelling, otherwise saving an unrelated change would rewrite it.
    struct Case {
        const char *colour;
        int textIndex; // the combo entry shown
    } cases[] = {{"BLACK", 3}, {"#ff0000", 0}, {"green", 1}, {"White", 6}};
    for (const Case &c : cases) {
        YdEmapObject r;
        r.Type = YdEmapObject::HotSpot;
        r.Name = QStringLiteral("Door");
        r.ColorName = QString::fromLatin1(c.colour);
        r.backGroundColor = QString::fromLatin1(c.colour);
        r.angle = 90;
        Widget_emap_modify_object dlg(&r);
        EXPECT_EQ(dlg.textColourBox()->currentIndex(), c.textIndex) << c.colour;
        EXPECT_EQ(dlg.textColorName(), r.ColorName) << "untouched colour stays " << c.colour;
        EXPECT_EQ(dlg.backgroundColorName(), r.backGroundColor);
        EXPECT_EQ(dlg.angleValue(), 90) << "untouched angle stays";
    }
    YdEmapObject r;
    r.Type = YdEmapObject::HotSpot;
    r.ColorName = QStringLiteral("#ff0000");
    r.angle = 45;
    Widget_emap_modify_object dlg(&r);
    QSignalSpy colours(&dlg, &Widget_emap_modify_object::textColorChange);
    QSignalSpy angles(&dlg, &Widget_emap_modify_object::ipcAngleChange);
    QSignalSpy types(&dlg, &Widget_emap_modify_object::picTypeChange);
    // A real choice replaces the stored text: the signal and textColorName both give "blue", and
    // no longer "#ff0000".
    dlg.textColourBox()->setCurrentIndex(5);
    ASSERT_EQ(colours.size(), 1);
    EXPECT_EQ(colours.first().at(0).toString(), QStringLiteral("blue"));
    EXPECT_EQ(dlg.textColorName(), QStringLiteral("blue"));
    // Dome and back: the angle becomes 90 each time.
    dlg.symbolBox()->setCurrentIndex(1);
    dlg.symbolBox()->setCurrentIndex(0);
    EXPECT_EQ(types.size(), 2);
    // The stored angle was 45, so a result of 90 shows that changing the symbol counts as touching
    // the angle, unlike merely opening the dialog.
    EXPECT_EQ(dlg.angleValue(), 90);
    EXPECT_TRUE(dlg.angleLabel()->isHidden()) << "no angle row without the directional style";
}

// ---- the canvas ----

class EmapCanvas : public EmapTest {
protected:
    // The order matters: the device rows must exist before loadAll reads them, and the maps before
    // reloadModel. The inserts give no zoom or viewport, so both maps start as never shown. Both
    // share one 800 x 600 picture, the size that the geometry in the tests is worked out from.
    void SetUp() override
    {
        EmapTest::SetUp();
        cameraId = addDeviceRows("Cam", 1, 3, 4);
        loadAll(false);
        picture = makePicture(dir.file(QStringLiteral("floor.png")), 800, 600);
        mapId = exec("INSERT INTO TEmap(Name,Path,Reserve1,Reserve2) VALUES(?,?,0,0)", {QStringLiteral("Floor 1"), picture})
                    .toLongLong();
        otherMapId = exec("INSERT INTO TEmap(Name,Path,Reserve1,Reserve2) VALUES(?,?,0,0)",
                          {QStringLiteral("Floor 2"), picture})
                         .toLongLong();
        reloadModel();
    }
    // The canvas goes first because it holds a plain pointer to the model; the base fixture is
    // taken down after both.
    void TearDown() override
    {
        canvas.reset();
        maps.reset();
        EmapTest::TearDown();
    }
    // Replaces the model with one read anew from the tables, which is how the tests tell what was
    // really stored from what was only in memory. Earlier answers are cleared before the load.
    // Canvas, map, object and widget pointers fetched before the call must not be used after it.
    void reloadModel()
    {
        canvas.reset();
        maps.reset();
        mapReceiver.answers.clear();
        maps = std::make_unique<YdEMapsModel>();
        loadModel(*maps);
    }
    // The fixture owns the canvas, and a second call destroys the first one. The model is set
    // before anything is shown. Waiting for exposure matters to the tests that check visibility or
    // send mouse events. An editable canvas stands for the map editor, the other kind for
    // monitoring.
    YdEditEmapWidget *makeCanvas(bool editable, QSize size = QSize(600, 400))
    {
        canvas = std::make_unique<YdEditEmapWidget>(nullptr, editable);
        canvas->setEmapsModel(maps.get());
        canvas->resize(size);
        canvas->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        return canvas.get();
    }
    // Looks the map up in the current model, so the result has to be fetched again after
    // reloadModel; an unknown id gives null.
    YdEmap *map(qint64 id) { return maps->emaps().value(id); }
    // These records come from the device tree and not from the map model, so they stay valid
    // across reloadModel.
    QList<ydChannelData *> channels() { return tree->channelsOfDeviceAll(quint64(cameraId)); }
    // Counts in the table itself, so a row that the model forgot or failed to store is noticed.
    int objectRows(qint64 emap)
    {
        return exec("SELECT COUNT(*) FROM TEmapObject WHERE EmapID = ?", {emap}).toInt();
    }

    qint64 cameraId = 0;
    qint64 mapId = 0;
    qint64 otherMapId = 0;
    QString picture;
    // Declared before the canvas, so that the canvas is also destroyed first when members are
    // destroyed in reverse order.
    std::unique_ptr<YdEMapsModel> maps;
    std::unique_ptr<YdEditEmapWidget> canvas;
};

TEST_F(EmapCanvas, AMapNeverShownOpensAtFullSizeAndZoomFollowsTheSlider)
{
    YdEditEmapWidget *c = makeCanvas(true);
    c->showEmap(map(mapId), 600, 400);
    EXPECT_EQ(c->picture().size(), QSize(800, 600));
    EXPECT_EQ(c->movePanel()->slider()->value(), 100);
    EXPECT_DOUBLE_EQ(c->zoom(), 1.0);
    EXPECT_TRUE(c->objectWidgets().isEmpty());
    // A pixmap's cache key changes when its contents are replaced, so comparing it after all zoom
    // steps shows whether zooming made a scaled copy.
    const qint64 pixmapKey = c->pictureItem()->pixmap().cacheKey();

    // Canvas 600 x 400, picture 800 x 600, thumbnail area 210 x 180.
    struct Case {
        int slider;
        QRectF target;
        QSizeF viewport;
    } cases[] = {
        {100, QRectF(0, 0, 600, 400), QSizeF(600 * 210.0 / 800, 180 * 400.0 / 600)},
        {50, QRectF(100, 50, 400, 300), QSizeF(210, 180)},        // whole picture, centred
        {70, QRectF(20, 0, 560, 400), QSizeF(210, 180 * 400.0 / 420)}, // fits across only
        {200, QRectF(0, 0, 600, 400), QSizeF(600 * 210.0 / 1600, 180 * 400.0 / 1200)},
        {33, QRectF(168, 101, 264, 198), QSizeF(210, 180)},
    };
    // The target is where the picture lies on the canvas, the viewport the visible part in
    // thumbnail units. At 100 percent 600 of 800 pixels show, which is 600 * 210 / 800 = 157.5
    // wide. At 50 percent the picture is 400 x 300 and is centred at (100, 50). At 70 percent it
    // is 560 x 420: narrower than the canvas, so centred at x 20, but too tall, so the height is
    // cut to 400.
    for (const Case &k : cases) {
        c->movePanel()->slider()->setValue(k.slider);
        EXPECT_DOUBLE_EQ(c->zoom(), k.slider / 100.0) << k.slider;
        EXPECT_EQ(c->targetRect(), k.target) << k.slider;
        EXPECT_NEAR(c->thumbnail()->viewport.width(), k.viewport.width(), 1e-9) << k.slider;
        EXPECT_NEAR(c->thumbnail()->viewport.height(), k.viewport.height(), 1e-9) << k.slider;
        // The view's transform puts the visible part of the picture on the
        // target rectangle (the view scrolls by whole pixels).
        const QPoint tl = c->pictureView()->mapFromScene(c->sourceRect().topLeft());
        const QPoint br = c->pictureView()->mapFromScene(c->sourceRect().bottomRight());
        EXPECT_NEAR(tl.x(), k.target.left(), 1.0) << k.slider;
        EXPECT_NEAR(tl.y(), k.target.top(), 1.0) << k.slider;
        EXPECT_NEAR(br.x(), k.target.right(), 1.5) << k.slider;
        EXPECT_NEAR(br.y(), k.target.bottom(), 1.5) << k.slider;
    }
    EXPECT_EQ(c->pictureItem()->pixmap().cacheKey(), pixmapKey) << "the picture is never scaled into a new pixmap";

    // Zoom buttons and wheel stop at the slider's bounds.
    c->movePanel()->slider()->setValue(330);
    // At the upper bound a further step must leave 330 alone, and the matching step down must
    // leave 33.
    c->largerres();
    EXPECT_EQ(c->movePanel()->slider()->value(), 330);
    c->movePanel()->slider()->setValue(33);
    c->smaller();
    EXPECT_EQ(c->movePanel()->slider()->value(), 33);
    c->movePanel()->slider()->setValue(100);
    c->largerres();
    // One button step is 7 percent, and the step back returns exactly to 100.
    EXPECT_EQ(c->movePanel()->slider()->value(), 107);
    c->smaller();
    EXPECT_EQ(c->movePanel()->slider()->value(), 100);
    // An angle delta of 120 is one notch of a common mouse wheel. It moves the slider by 10, a
    // larger step than that of the buttons.
    QWheelEvent wheel(QPointF(300, 200), c->mapToGlobal(QPoint(300, 200)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(c, &wheel);
    EXPECT_EQ(c->movePanel()->slider()->value(), 110);
    c->fullScreen();
    // The slider holds whole percents, so the fraction of the fitting scale is cut off rather than
    // rounded.
    EXPECT_EQ(c->movePanel()->slider()->value(), int(c->fitScale() * 100));
}

// Cameras are placed on a new map before any canvas has written its view
// (its zoom is still 0): a second canvas (the monitor's, the tracking
// page's) opening it shows them, at full size.
TEST_F(EmapCanvas, AMapNeverSavedOpensWithTheObjectsPlacedOnIt)
{
    const QList<ydChannelData *> ch = channels();
    ASSERT_EQ(ch.size(), 3);
    // The rows put the objects at (30, 40) and (90, 70) in thumbnail units. At full size the 600 x
    // 400 canvas shows 157.5 x 120 of them, so both lie within the visible part.
    for (int i = 0; i < 2; ++i)
        exec("INSERT INTO TEmapObject(CoordinateX,CoordinateY,Type,EmapID,ChannelID,LinkMapID,Name,ColorName,picType,"
             "Reserve4,Reserve5) VALUES(?,?,0,?,?,0,?,'black',0,'white','90')",
             {30 + 60 * i, 40 + 30 * i, mapId, ch.at(i)->id(), ch.at(i)->name()});
    // The precondition of this test: placing objects must not have given the map a zoom. If it had
    // one, the test would open a saved view instead.
    ASSERT_DOUBLE_EQ(exec("SELECT ZoomRate FROM TEmap WHERE ID = ?", {mapId}).toDouble(), 0.0);
    reloadModel();
    YdEditEmapWidget *c = makeCanvas(false);
    c->showEmap(map(mapId), 600, 400);
    EXPECT_DOUBLE_EQ(c->zoom(), 1.0);
    ASSERT_EQ(c->objectWidgets().size(), 2);
    for (Widget_emap_Object *w : c->objectWidgets()) {
        EXPECT_TRUE(w->isVisible()) << w->emapObject()->Name.toStdString();
        // Being visible is not enough, since a wrong scale could put a widget outside the canvas;
        // hence the checks of its position and centre as well.
        EXPECT_EQ(w->pos(), c->positionObject(w->emapObject()));
        EXPECT_TRUE(c->rect().contains(w->geometry().center()));
    }
}

TEST_F(EmapCanvas, ObjectsSitInThumbnailSpaceAndFollowPansAndTheSavedView)
{
    YdEditEmapWidget *c = makeCanvas(true);
    c->showEmap(map(mapId), 600, 400);
    // At 200 percent the viewport shrinks to 78.75 x 60 of the 210 x 180 area, which leaves room
    // for the pans below.
    c->movePanel()->slider()->setValue(200);
    // An object at the viewport's corner, one at its centre.
    const QRectF v = c->thumbnail()->viewport;
    // The second argument says what happened to the record: 0 adds it, 1 changes it and 2 removes
    // it, as the tests below use them. The lambda is called on the spot to build a record that has
    // the canvas as its parent.
    c->applyObjectChange([&] {
        auto *r = new YdEmapObject(c);
        r->ID = 1;
        r->EmapID = mapId;
        r->CoordinateX = v.x();
        r->CoordinateY = v.y();
        return r;
    }(), 0);
    ASSERT_EQ(c->objectWidgets().size(), 1);
    Widget_emap_Object *corner = c->objectWidgets().first();
    // The widget's corner lies 20 pixels left of and above the point its coordinates map to, so
    // that point falls inside the widget.
    EXPECT_EQ(corner->pos(), c->targetRect().topLeft().toPoint() - QPoint(20, 20));

    // Each step moves the viewport by 3 thumbnail units. Right and down come first, so that left
    // and up have room to go back and no step is cut off at an edge.
    struct Pan {
        void (YdEditEmapWidget::*step)();
        double dx, dy;
    } pans[] = {{&YdEditEmapWidget::forwordToRight, 3, 0},
                {&YdEditEmapWidget::forwordToDown, 0, 3},
                {&YdEditEmapWidget::forwordToLeft, -3, 0},
                {&YdEditEmapWidget::forwordToUp, 0, -3}};
    for (const Pan &p : pans) {
        const QRectF before = c->thumbnail()->viewport;
        (c->*p.step)();
        EXPECT_NEAR(c->thumbnail()->viewport.x(), before.x() + p.dx, 1e-9);
        EXPECT_NEAR(c->thumbnail()->viewport.y(), before.y() + p.dy, 1e-9);
        // The object's record keeps its coordinates; the widget has to be moved after each pan to
        // stay on its place in the picture.
        EXPECT_EQ(corner->pos(), c->positionObject(corner->emapObject()));
    }
    // Dragging the empty canvas pans the picture with the pointer.
    const QRectF before = c->thumbnail()->viewport;
    QTest::mousePress(c, Qt::LeftButton, {}, QPoint(300, 200));
    // The pointer goes 30 left and 20 up, so the viewport goes right and down. Pixels become
    // thumbnail units through the canvas size: 78.75 * 30 / 600 = 3.9375 across and 60 * 20 / 400
    // = 3 down.
    QMouseEvent drag(QEvent::MouseMove, QPointF(270, 180), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(c, &drag);
    QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(270, 180));
    EXPECT_NEAR(c->thumbnail()->viewport.x(), before.x() + before.width() * 30 / 600, 1e-9);
    EXPECT_NEAR(c->thumbnail()->viewport.y(), before.y() + before.height() * 20 / 400, 1e-9);
    // A press on the thumbnail's corner never pans.
    const QRectF still = c->thumbnail()->viewport;
    // The thumbnail covers the bottom right corner of the canvas, so this press belongs to it
    // although the event is sent to the canvas.
    QTest::mousePress(c, Qt::LeftButton, {}, QPoint(590, 390));
    QMouseEvent fromCorner(QEvent::MouseMove, QPointF(300, 200), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(c, &fromCorner);
    EXPECT_EQ(c->thumbnail()->viewport, still);

    // Switching maps stores zoom and viewport; the map reopens as left.
    const QRectF saved = c->thumbnail()->viewport;
    // Opening another map is what writes the view of the one being left, so the table is read only
    // after this call.
    c->showEmap(map(otherMapId), 600, 400);
    EXPECT_DOUBLE_EQ(exec("SELECT ZoomRate FROM TEmap WHERE ID = ?", {mapId}).toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(exec("SELECT CoordinateX FROM TEmap WHERE ID = ?", {mapId}).toDouble(), saved.x());
    c->showEmap(map(mapId), 600, 400);
    EXPECT_EQ(c->movePanel()->slider()->value(), 200);
    // Compared exactly, not within a tolerance: the viewport has to come back from the table
    // without losing digits.
    EXPECT_EQ(c->thumbnail()->viewport, saved);
}

TEST_F(EmapCanvas, AlarmsBlinkEveryObjectOfTheirCameraOnOneTimer)
{
    const QList<ydChannelData *> ch = channels();
    ASSERT_EQ(ch.size(), 3);
    // Channel 0 twice, channel 1 once.
    for (int i = 0; i < 3; ++i) {
        exec("INSERT INTO TEmapObject(CoordinateX,CoordinateY,Type,EmapID,ChannelID,LinkMapID,Name,ColorName,picType,"
             "Reserve4,Reserve5) VALUES(?,?,0,?,?,0,?,'black',0,'white','90')",
             {40 + 60 * i, 60 + 20 * i, mapId, ch.at(i == 2 ? 1 : 0)->id(), ch.at(i == 2 ? 1 : 0)->name()});
    }
    // Stores a view of the whole picture before the model is loaded: at 70 percent it measures 560
    // x 420 and fits the 700 x 480 canvas, so the three objects are in sight. The model has to be
    // reloaded to learn of it and of the new rows.
    exec("UPDATE TEmap SET ZoomRate = 0.7, CoordinateX = 0, CoordinateY = 0, Width = 210, Height = 180 WHERE ID = ?",
         {mapId});
    reloadModel();
    YdEditEmapWidget *c = makeCanvas(false, QSize(700, 480));
    c->showEmap(map(mapId), 700, 480);
    ASSERT_EQ(c->objectWidgets().size(), 3);
    AlarmCacheEntry entry;
    entry.kind = 0;
    entry.state = 1;
    entry.time = QDateTime::currentDateTime();
    alarm_modelitem alarm(nullptr, entry, ch.at(0));
    alarm.kind = 0;
    alarm.state = 1;
    // The alarm names a channel, not an object, so the canvas has to find each widget placed for
    // that camera; here there are two.
    c->AlarmAnimation(&alarm, ch.at(0)->id());
    int blinking = 0;
    for (Widget_emap_Object *w : c->objectWidgets()) {
        const bool ofChannel = w->emapObject()->ChannelID == ch.at(0)->id();
        EXPECT_EQ(w->alarmShown(), ofChannel);
        if (ofChannel) {
            EXPECT_TRUE(w->labelFor(0)->isBlinking());
            ++blinking;
        }
    }
    EXPECT_EQ(blinking, 2);
    // This count belongs to the class and not to one canvas, so a label left blinking elsewhere
    // would show up here.
    EXPECT_EQ(YdLabelForAlarm::blinkingCount(), 2);
    QTimer *timer = YdLabelForAlarm::blinkTimer();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    YdLabelForAlarm *label = c->objectWidgets().first()->labelFor(0);
    const bool iconBefore = !label->pixmap(Qt::ReturnByValue).isNull();
    // One interval and a margin let the shared timer fire. The icon state is compared with the one
    // before, because either phase may have been showing.
    QTest::qWait(timer->interval() + 100);
    const bool iconAfter = !label->pixmap(Qt::ReturnByValue).isNull();
    EXPECT_NE(iconBefore, iconAfter) << "the shared timer toggles the icon";
    // Waits for the next toggle if the icon is in its hidden phase, so that the screenshot shows
    // the alarm.
    if (!iconAfter)
        QTest::qWait(timer->interval());
    EXPECT_FALSE(label->pixmap(Qt::ReturnByValue).isNull());
    c->grab().save(screenshotPath(QStringLiteral("emap_alarm.png")));
    c->clearAllAlarm();
    EXPECT_EQ(YdLabelForAlarm::blinkingCount(), 0);
    EXPECT_FALSE(timer->isActive()) << "no timer runs without a blinking label";

    // The camera filter hides dome or box cameras, never map links.
    c->setShowBoxCameras(false);
    c->applyCameraFilter();
    // The three objects are cameras with picType 0, so switching box cameras off has to hide each
    // of them.
    for (Widget_emap_Object *w : c->objectWidgets())
        EXPECT_TRUE(w->isHidden());
    c->setShowBoxCameras(true);
    c->applyCameraFilter();
    // Channel 1 was placed once, so the selection can be checked against a single object.
    c->selectObjectByChannel(ch.at(1)->id());
    ASSERT_TRUE(c->selectedObject());
    EXPECT_EQ(c->selectedObject()->emapObject()->ChannelID, ch.at(1)->id());
    EXPECT_TRUE(c->selectedObject()->isSelected());
}

TEST_F(EmapCanvas, TrackDrawsEarlierSegmentsOnceAndTheCurrentOneRed)
{
    YdEditEmapWidget *c = makeCanvas(false, QSize(700, 480));
    c->showEmap(map(mapId), 700, 480);
    QList<Widget_emap_Object *> cams;
    for (int i = 0; i < 2; ++i) {
        auto *r = new YdEmapObject(c);
        r->ID = 100 + i;
        r->EmapID = mapId;
        r->CoordinateX = 40 + 120 * i;
        r->CoordinateY = 50 + 60 * i;
        c->applyObjectChange(r, 0);
        cams << c->objectWidgets().last();
    }
    c->setTrackingMode(true);
    // The key is the place in the track, the value a time in seconds and the widget of the camera.
    // The route goes from camera 0 to camera 1 and back, a minute apart, so camera 0 is both start
    // and end.
    TrackMap track;
    track.insert(0, {1700000000, cams[0]});
    track.insert(1, {1700000060, cams[1]});
    track.insert(2, {1700000120, cams[0]});
    c->setTrackPoints(track);
    EXPECT_EQ(cams[0]->trackMarker(), 3) << "first and last on the same camera";
    c->setTrackStep(2);
    QImage img(c->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before the track is drawn on it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    c->drawTrack(&p);
    p.end();
    // The current (second) segment is red; the time boxes are red with text.
    const QPoint mid = (cams[0]->pos() + cams[1]->pos()) / 2 + QPoint(30, 50);
    // Both segments join the same two cameras, so this middle point lies on each of them. Red here
    // means that the earlier segment does not cover the current one.
    EXPECT_GT(qRed(img.pixel(mid)), 150);
    QImage none(c->size(), QImage::Format_ARGB32);
    none.fill(Qt::transparent);
    // Step 0 has to draw nothing even though the track is still set, so the same pixel must stay
    // transparent.
    c->setTrackStep(0);
    QPainter q(&none);
    c->drawTrack(&q);
    q.end();
    EXPECT_EQ(none.pixel(mid), QColor(Qt::transparent).rgba()) << "step 0 draws no track";
}

using emaptest::whenDialogShows;

TEST_F(EmapCanvas, LinksFromTheDialogGoThroughTheModelAndStartAtTheCentre)
{
    // A third map gives the dialog something to choose and something to leave. The model learns of
    // the row through the reload.
    const qint64 third = exec("INSERT INTO TEmap(Name,Path,Reserve1,Reserve2) VALUES('Floor 3',?,0,0)", {picture})
                             .toLongLong();
    reloadModel();
    YdEditEmapWidget *c = makeCanvas(true, QSize(700, 480));
    c->showEmap(map(mapId), 700, 480);
    // The monitor's canvas on the same map, box cameras hidden: it hears of
    // the new link as the monitor passes the model's changes on, and a link
    // is never hidden by the camera filter.
    YdEditEmapWidget monitor(nullptr, false);
    monitor.setEmapsModel(maps.get());
    monitor.resize(700, 480);
    monitor.show();
    monitor.showEmap(map(mapId), 700, 480);
    monitor.setShowBoxCameras(false);
    monitor.applyCameraFilter();
    // The monitor is the context object of the connection, so the connection ends with it. The
    // model reports changes on any map, hence the comparison of ids before one is passed on, and
    // the type is handed over as the number applyObjectChange expects.
    QObject::connect(maps.get(), &YdEMapsModel::updateEmapobjSig, &monitor,
                     [&monitor](YdEmap *m, YdEmapObject *o, YdEMapsModel::UPDATEOBJ type) {
                         if (monitor.currentEmap() && m && monitor.currentEmap()->ID == m->ID)
                             monitor.applyObjectChange(o, int(type));
                     });
    QStringList offered;
    // The callback has to be armed before addHotRegion opens the dialog. It notes the rows
    // offered, ticks one and presses yes from inside; an ASSERT that fails in it leaves only the
    // callback, not the test.
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *links = qobject_cast<Widget_emap_addHotRegion *>(dlg->content());
        ASSERT_TRUE(links);
        for (int i = 0; i < links->table()->rowCount(); ++i) {
            offered << links->rowName(i);
            if (links->rowName(i) == QStringLiteral("Floor 3"))
                links->table()->item(i, 0)->setCheckState(Qt::Checked);
        }
        QTest::mouseClick(links->yesButton(), Qt::LeftButton);
    });
    c->addHotRegion();
    ASSERT_TRUE(yd::test::waitUntil([&] { return !offered.isEmpty(); }));
    // Sorted because the order of the rows is not what is tested. The shown map, "Floor 1", must
    // be missing from them.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Floor 2"), QStringLiteral("Floor 3")}));
    ASSERT_EQ(c->objectWidgets().size(), 1);
    // The first id is the map linked to, the second the map that carries the link.
    EXPECT_TRUE(maps->hasLink(third, mapId)) << "the model knows the new link";
    const QPoint centre = c->targetRect().center().toPoint();
    // A link from the dialog has no drop point, so it starts at the middle of the picture's
    // visible rectangle, less the 20 pixels of the widget's offset.
    EXPECT_EQ(c->objectWidgets().first()->pos(), centre - QPoint(20, 20));
    EXPECT_EQ(exec("SELECT ColorName FROM TEmapObject WHERE EmapID = ? AND LinkMapID = ?", {mapId, third}).toString(),
              QStringLiteral("Green"));
    // The second canvas has no part in the dialog; its widget can only have come through the
    // model's signal connected above.
    ASSERT_EQ(monitor.objectWidgets().size(), 1);
    EXPECT_EQ(monitor.objectWidgets().first()->emapObject()->LinkMapID, third);
    EXPECT_TRUE(monitor.objectWidgets().first()->isVisible());
    // The linked map is not offered again.
    offered.clear();
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *links = qobject_cast<Widget_emap_addHotRegion *>(dlg->content());
        ASSERT_TRUE(links);
        for (int i = 0; i < links->table()->rowCount(); ++i)
            offered << links->rowName(i);
        QTest::mouseClick(links->cancelButton(), Qt::LeftButton);
    });
    c->addHotRegion();
    ASSERT_TRUE(yd::test::waitUntil([&] { return !offered.isEmpty(); }));
    // "Floor 3" is missing now that it is linked, which also keeps a second link to the same map
    // from being made here. Cancel then has to leave the one object as it is.
    EXPECT_EQ(offered, QStringList{QStringLiteral("Floor 2")});
    EXPECT_EQ(c->objectWidgets().size(), 1);
}

TEST_F(EmapCanvas, ModifyCancelOrAFailedStoreShowsTheStoredValues)
{
    const quint64 channel = channels().at(0)->id();
    exec("INSERT INTO TEmapObject(CoordinateX,CoordinateY,Type,EmapID,ChannelID,LinkMapID,Name,ColorName,picType,"
         "Reserve4,Reserve5) VALUES(50,60,0,?,?,0,'Door','#ff0000',0,'White','90')",
         {mapId, channel});
    exec("UPDATE TEmap SET ZoomRate = 0.7, CoordinateX = 0, CoordinateY = 0, Width = 210, Height = 180 WHERE ID = ?",
         {mapId});
    reloadModel();
    YdEditEmapWidget *c = makeCanvas(true, QSize(700, 480));
    c->showEmap(map(mapId), 700, 480);
    ASSERT_EQ(c->objectWidgets().size(), 1);
    Widget_emap_Object *w = c->objectWidgets().first();
    // The right press selects and opens the edit menu.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), w->mapToGlobal(QPoint(10, 10)));
    // The context menu event also selects the object, and the selection is what modifyEmapObject
    // works on.
    QCoreApplication::sendEvent(w, &menu);
    EXPECT_TRUE(c->popupMenu()->isVisible());
    EXPECT_EQ(c->popupMenu()->actions(), (QList<QAction *>{c->modifyAction(), c->deleteAction()}));
    // An open popup takes the input, so it is closed before the dialogs are driven.
    c->popupMenu()->hide();
    ASSERT_EQ(c->selectedObject(), w);

    // Live preview, then cancel: the look returns.
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *m = qobject_cast<Widget_emap_modify_object *>(dlg->content());
        ASSERT_TRUE(m);
        // The typed letter is added to "Door". The checks below run while the dialog is still
        // open, so they see the preview on the canvas and not a stored result.
        QTest::keyClicks(m->nameEdit(), QStringLiteral("X"));
        m->textColourBox()->setCurrentIndex(5);
        m->symbolBox()->setCurrentIndex(1);
        EXPECT_EQ(w->displayName(), QStringLiteral("DoorX"));
        EXPECT_EQ(w->textColor(), QColor(Qt::blue));
        QTest::mouseClick(m->cancelButton(), Qt::LeftButton);
    });
    c->modifyEmapObject();
    // The preview changed name, colour and symbol on the widget itself, so cancel has to put the
    // stored look back instead of merely closing.
    EXPECT_EQ(w->displayName(), QStringLiteral("Door"));
    EXPECT_EQ(w->textColor(), QColor(QStringLiteral("#ff0000")));

    // Yes with only the name changed: colour and angle stay as stored.
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *m = qobject_cast<Widget_emap_modify_object *>(dlg->content());
        ASSERT_TRUE(m);
        m->nameEdit()->setText(QStringLiteral("Gate"));
        QTest::mouseClick(m->yesButton(), Qt::LeftButton);
    });
    c->modifyEmapObject();
    EXPECT_EQ(exec("SELECT Name FROM TEmapObject").toString(), QStringLiteral("Gate"));
    // The dialog shows this colour as an entry of its list; storing that entry's name would
    // replace "#ff0000" although nobody chose a colour.
    EXPECT_EQ(exec("SELECT ColorName FROM TEmapObject").toString(), QStringLiteral("#ff0000"));
    EXPECT_EQ(exec("SELECT Reserve5 FROM TEmapObject").toString(), QStringLiteral("90"));

    // The table gone: the edit is not stored and the object shows the stored values.
    exec("ALTER TABLE TEmapObject RENAME TO TEmapObjectAway");
    // With the table renamed, the statement that stores the edit fails. The table gets its name
    // back after the dialog closes, so the rest of the test can use it again.
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *m = qobject_cast<Widget_emap_modify_object *>(dlg->content());
        ASSERT_TRUE(m);
        QTest::keyClicks(m->nameEdit(), QStringLiteral("Lost"));
        m->textColourBox()->setCurrentIndex(4);
        QTest::mouseClick(m->yesButton(), Qt::LeftButton);
    });
    c->modifyEmapObject();
    exec("ALTER TABLE TEmapObjectAway RENAME TO TEmapObject");
    EXPECT_EQ(w->emapObject()->Name, QStringLiteral("Gate"));
    EXPECT_EQ(w->displayName(), QStringLiteral("Gate"));
    EXPECT_EQ(w->textColor(), QColor(QStringLiteral("#ff0000")));

    // A removed channel's object leaves the canvas, the table and the model,
    // and the model's record of it is freed.
    ASSERT_EQ(maps->objectsOfEmap(mapId).size(), 1);
    // A QPointer becomes null when its object is destroyed, so the release of the record can be
    // checked without touching freed memory.
    QPointer<YdEmapObject> modelsRecord(maps->objectsOfEmap(mapId).first());
    // This passes the widget's own record, while the model holds another one for the same row;
    // both have to go.
    c->removeObject(w->emapObject());
    EXPECT_TRUE(modelsRecord.isNull());
    EXPECT_TRUE(c->objectWidgets().isEmpty());
    EXPECT_EQ(objectRows(mapId), 0);
    EXPECT_FALSE(maps->isChannelOnEmap(channel));
    // The mark on the channel has to fall back too, or the tree would go on treating the camera as
    // placed.
    EXPECT_EQ(channels().at(0)->mapMark, 0);
}

TEST_F(EmapCanvas, AMapShownOnceReopensWithItsObjectsAfterTheSave)
{
    YdEditEmapWidget *c = makeCanvas(true, QSize(700, 480));
    c->showEmap(map(mapId), 700, 480);
    EXPECT_EQ(c->movePanel()->slider()->value(), 100);
    // The row is written straight to the table after the model was loaded. The canvas can show it
    // only if opening the map again takes the objects from the table.
    exec("INSERT INTO TEmapObject(CoordinateX,CoordinateY,Type,EmapID,ChannelID,LinkMapID,Name,ColorName,picType,"
         "Reserve4,Reserve5) VALUES(10,10,0,?,?,0,'Door','black',0,'white','90')",
         {mapId, channels().at(0)->id()});
    // Leaving the map stores this 150, and coming back must show it together with the new object.
    c->movePanel()->slider()->setValue(150);
    c->showEmap(map(otherMapId), 700, 480);
    c->showEmap(map(mapId), 700, 480);
    EXPECT_EQ(c->movePanel()->slider()->value(), 150);
    EXPECT_EQ(c->objectWidgets().size(), 1);
    // The view and the object rows are stored together or not at all.
    exec("ALTER TABLE TEmapObject RENAME TO TEmapObjectAway");
    c->movePanel()->slider()->setValue(250);
    c->showEmap(map(otherMapId), 700, 480);
    exec("ALTER TABLE TEmapObjectAway RENAME TO TEmapObject");
    // The attempt to store 250 percent failed with the object table away, so the zoom has to be
    // the earlier 1.5 and not 2.5: a half stored view would not match its objects.
    EXPECT_DOUBLE_EQ(exec("SELECT ZoomRate FROM TEmap WHERE ID = ?", {mapId}).toDouble(), 1.5);
}

TEST_F(EmapCanvas, FilterSelectionAndOneEntryTrackEdges)
{
    YdEditEmapWidget *c = makeCanvas(false, QSize(700, 480));
    c->showEmap(map(mapId), 700, 480);
    // Adds a record as the model would report it and returns its new widget, which stands last in
    // the list. The ids 1, 2 and 3 put the objects at x 30, 40 and 50.
    auto add = [&](qint64 id, quint8 type, int picType, quint64 channel) {
        auto *r = new YdEmapObject(c);
        r->ID = id;
        r->EmapID = mapId;
        r->Type = type;
        r->picType = qint8(picType);
        r->ChannelID = channel;
        r->CoordinateX = 20 + 10 * id;
        r->CoordinateY = 30;
        c->applyObjectChange(r, 0);
        return c->objectWidgets().last();
    };
    Widget_emap_Object *box = add(1, YdEmapObject::HotSpot, 0, 11);
    // The link has the same picType as a dome camera. A filter that looked at picType alone would
    // hide it, so the object's type has to be checked as well.
    Widget_emap_Object *link = add(2, YdEmapObject::MapLink, 1, 0);
    // Switched off before the next link is added, so that the path for new objects meets an active
    // filter too.
    c->setShowDomeCameras(false);
    Widget_emap_Object *lateLink = add(3, YdEmapObject::MapLink, 1, 0);
    EXPECT_FALSE(lateLink->isHidden()) << "a link added from the model is no camera the filter hides";
    c->applyCameraFilter();
    EXPECT_FALSE(link->isHidden()) << "the filter never hides a map link";
    EXPECT_FALSE(lateLink->isHidden());
    EXPECT_FALSE(box->isHidden());

    // Presses report what was pressed: a camera by its channel, a link's
    // double press by its map, a camera's double press in monitoring by its
    // channel record.
    link->emapObject()->LinkMapID = otherMapId;
    QSignalSpy pressed(c, &YdEditEmapWidget::pressEmaoObjectReq);
    QSignalSpy doubled(c, &YdEditEmapWidget::hotSpotDbClicked);
    QSignalSpy buttons(c, &YdEditEmapWidget::showEditEmapObjectButton);
    // The click goes to the icon area, a child of the object widget, and must come out as the
    // canvas's own signal with the object's type and id.
    QTest::mouseClick(box->iconArea(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(pressed.last().at(1).toULongLong(), 11u);
    EXPECT_EQ(buttons.last().at(0).toBool(), false);
    // The second argument is the type of the selected object, 0 for a camera, and becomes -1 below
    // when nothing is selected. The first one is false because this canvas is not editable.
    EXPECT_EQ(buttons.last().at(1).toInt(), 0);
    QTest::mouseDClick(link->iconArea(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(pressed.last().at(0).toUInt(), 1u);
    EXPECT_EQ(pressed.last().at(1).toULongLong(), quint64(otherMapId));
    QTest::mouseDClick(box->iconArea(), Qt::LeftButton, {}, QPoint(10, 10));
    // One signal after two double clicks: the link's opened its map through the other signal and
    // must not count as a camera.
    EXPECT_EQ(doubled.size(), 1);
    // No edit menu in monitoring.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), box->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(box, &menu);
    EXPECT_FALSE(c->popupMenu()->isVisible());
    // A press on the empty canvas drops the selection.
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(300, 400));
    EXPECT_EQ(c->selectedObject(), nullptr);
    EXPECT_EQ(buttons.last().at(1).toInt(), -1);

    c->selectObjectByChannel(11);
    ASSERT_EQ(c->selectedObject(), box);
    c->selectObjectByChannel(99);
    EXPECT_EQ(c->selectedObject(), box) << "the previous selection stays recorded";
    EXPECT_FALSE(box->isSelected()) << "but is drawn unselected";
    // Unlike selectObjectByChannel just above, the answer to the tree drops the recorded selection
    // when the channel has no object here.
    c->onTreeChannelResp(99);
    EXPECT_EQ(c->selectedObject(), nullptr);

    // Model changes: modified fields reach the widget, a delete removes it.
    YdEmapObject changed;
    // The copy has the same id but another address, so the canvas has to find the widget by id.
    // The record lives on this stack, so its values must be copied and the record itself neither
    // kept nor deleted.
    changed.assign(*box->emapObject());
    changed.Name = QStringLiteral("Renamed");
    changed.ColorName = QStringLiteral("blue");
    c->applyObjectChange(&changed, 1);
    EXPECT_EQ(box->displayName(), QStringLiteral("Renamed"));
    EXPECT_EQ(box->textColor(), QColor(Qt::blue));
    c->applyObjectChange(&changed, 2);
    // The camera is gone and the two links remain.
    EXPECT_EQ(c->objectWidgets().size(), 2);

    // A track of one sighting: the combined marker and a single red box.
    c->setTrackingMode(true);
    TrackMap one;
    // With a single entry the first and last sighting are the same one, which calls for the
    // combined marker 3, as when a longer track ends where it began.
    one.insert(0, {1700000000, link});
    c->setTrackPoints(one);
    EXPECT_EQ(link->trackMarker(), 3);
    c->setTrackStep(1);
    QImage img(c->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    c->drawTrack(&p);
    p.end();
    // Samples 2 pixels inside the time box, which starts 50 right of and 10 below the widget's
    // corner. The second sample lies 22 pixels lower, where another box would be.
    const QPoint box1 = link->pos() + QPoint(50, 10) + QPoint(2, 2);
    EXPECT_EQ(QColor(img.pixel(box1)).red(), 255);
    const QPoint box2 = link->pos() + QPoint(50, 10) + QPoint(2, 24);
    EXPECT_EQ(img.pixel(box2), QColor(Qt::transparent).rgba()) << "no second box for the last entry";
}

// A floor plan as an operator would bring it: made by imagemagick when it
// is installed, else drawn by Qt.
QString makeOperatorPicture(const QString &path)
{
    QProcess convert;
    convert.start(QStringLiteral("convert"),
                  {QStringLiteral("-size"), QStringLiteral("640x480"), QStringLiteral("xc:lightyellow"),
                   QStringLiteral("-stroke"), QStringLiteral("black"), QStringLiteral("-strokewidth"), QStringLiteral("4"),
                   QStringLiteral("-draw"), QStringLiteral("line 0,240 640,240"), path});
    // Falls back when the tool does not start or takes over 20 seconds, when it reports an error,
    // and when it leaves no file. The Qt picture has the same 640 x 480 size, which the tests rely
    // on.
    if (!convert.waitForFinished(20000) || convert.exitCode() != 0 || !QFileInfo::exists(path)) {
        QImage img(640, 480, QImage::Format_RGB32);
        img.fill(QColor(255, 255, 224));
        EXPECT_TRUE(img.save(path, "JPG"));
    }
    return path;
}

TEST_F(EmapCanvas, AMapMadeFromAPictureCopiedInUnderANameOfOurOwn)
{
    const QString folder = dir.file(QStringLiteral("E-Map"));
    // The operator's file name says nothing about where the copy goes.
    const QString picked = makeOperatorPicture(dir.file(QStringLiteral("..plan<b>.jpg")));
    // Starts at -1, so that the 0 expected after success shows the function really wrote it.
    int error = -1;
    const QString copied = emappicture::importPicture(picked, folder, &error);
    ASSERT_FALSE(copied.isEmpty());
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(emappicture::liesInside(copied, folder));
    EXPECT_TRUE(QFileInfo(copied).fileName().startsWith(QStringLiteral("map_")));
    // Of the operator's name only the ending is checked to survive; the rest must be replaced by a
    // name beginning with "map_".
    EXPECT_EQ(QFileInfo(copied).suffix(), QStringLiteral("jpg"));
    // A second copy of the same file replaces nothing.
    const QString again = emappicture::importPicture(picked, folder);
    // The same source imported twice needs two names, since an earlier map may still use the first
    // copy.
    EXPECT_NE(again, copied);
    EXPECT_TRUE(QFileInfo::exists(copied));
    // What is no picture is refused, whatever its name says.
    const QString fake = dir.file(QStringLiteral("notes.png"));
    {
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    // The ending says PNG but the contents do not. A missing file gives the same error number as
    // one that is no picture.
    EXPECT_TRUE(emappicture::importPicture(fake, folder, &error).isEmpty());
    EXPECT_EQ(error, 1088);
    EXPECT_TRUE(emappicture::importPicture(dir.file(QStringLiteral("missing.png")), folder, &error).isEmpty());
    EXPECT_EQ(error, 1088);
    EXPECT_FALSE(emappicture::liesInside(picked, folder));
    // The text of this path begins with the folder, yet it leads out again through "..". A plain
    // comparison of the beginnings would accept it, so the path has to be resolved first.
    EXPECT_FALSE(emappicture::liesInside(folder + QStringLiteral("/../") + QFileInfo(picked).fileName(), folder));

    auto *m = new YdEmap(QStringLiteral("Warehouse"), copied);
    m->Reserve2 = YdEmap::PictureMap;
    ASSERT_TRUE(maps->addEmap(m));
    YdEditEmapWidget *c = makeCanvas(true, QSize(700, 480));
    c->showEmap(m, 700, 480);
    EXPECT_EQ(c->picture().size(), QSize(640, 480));
    // At full size the 640 wide picture is centred in the 700 wide canvas, (700 - 640) / 2 = 30,
    // and its 480 rows fill the height exactly.
    EXPECT_EQ(c->targetRect(), QRectF(30, 0, 640, 480));
}

// The import bounded the header but read the file whole: a picture file of
// 1.8 GB cost as much memory, and one past 2 GB read as nothing and came in
// as an empty copy, with success. A file larger than any picture within the
// bound is refused before it is read, whatever its header says.
TEST_F(EmapCanvas, APictureFileLargerThanAnyPictureIsRefusedBeforeItIsRead)
{
    const QString folder = dir.file(QStringLiteral("E-Map"));
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && small.save(&buffer, "PNG"));
    // The first size is one byte over the limit. The second, 2200 MiB, is 2306867200 bytes and no
    // longer fits a signed 32 bit number; the cast comes first so that the product is worked out
    // in 64 bits.
    const struct {
        const char *what;
        qint64 size;
    } cases[] = {
        {"past the bound of a picture's file", boundedpicture::kMaxPictureFileBytes + 1},
        {"past 2 GiB", qint64(2200) * 1024 * 1024},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A small picture at its head, the rest a hole (truncate -s).
        const QString picked = dir.write(QStringLiteral("plan.png"), png);
        // Lengthening the file this way needs hardly any disk space where the file system supports
        // holes. The header still describes a valid 40 x 30 picture, so the length is the one
        // reason to refuse it.
        ASSERT_EQ(::truncate(QFile::encodeName(picked).constData(), off_t(c.size)), 0);
        int error = -1;
        EXPECT_TRUE(emappicture::importPicture(picked, folder, &error).isEmpty());
        EXPECT_EQ(error, emappicture::kTooLargeText);
        // A refused import must not leave an empty or partial copy in the folder.
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    }
    EXPECT_FALSE(languageText(emappicture::kTooLargeText).isEmpty());
    // The same picture whole comes in, its bytes as they were.
    const QString picked = dir.write(QStringLiteral("plan.png"), png);
    int error = -1;
    const QString copied = emappicture::importPicture(picked, folder, &error);
    ASSERT_FALSE(copied.isEmpty());
    QFile f(copied);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Comparing the bytes shows that the file is copied as it is and not decoded and saved again.
    EXPECT_EQ(f.readAll(), png);
}

// A map picture is read by every map view: one whose header claims a size
// past the outside picture bound is refused at the import, and a map whose
// file was changed to one afterwards shows no picture instead of decoding it.
TEST_F(EmapCanvas, APicturePastTheBoundIsNotImportedNorShown)
{
    const QString folder = dir.file(QStringLiteral("E-Map"));
    // The first picture has a huge claim but little data. The second is complete, so its refusal
    // must come from the width and not from damaged contents.
    const struct { const char *name; QByteArray png; } huge[] = {
        {"a 60000x60000 claim of about a kilobyte", craftedpng::png(60000, 60000, 1)},
        {"a whole picture wider than the bound", craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff))},
    };
    for (const auto &h : huge) {
        SCOPED_TRACE(h.name);
        const QString picked = dir.write(QStringLiteral("plan.png"), h.png);
        int error = -1;
        EXPECT_TRUE(emappicture::importPicture(picked, folder, &error).isEmpty());
        EXPECT_EQ(error, 1088);
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    }
    // A normal picture still comes in and is shown.
    const QString copied = emappicture::importPicture(makeOperatorPicture(dir.file(QStringLiteral("plan.jpg"))), folder);
    ASSERT_FALSE(copied.isEmpty());
    auto *m = new YdEmap(QStringLiteral("Hall"), copied);
    m->Reserve2 = YdEmap::PictureMap;
    ASSERT_TRUE(maps->addEmap(m));
    YdEditEmapWidget *c = makeCanvas(true, QSize(700, 480));
    c->showEmap(m, 700, 480);
    EXPECT_EQ(c->picture().size(), QSize(640, 480));
    EXPECT_TRUE(c->pictureItem()->isVisible());
    // The thumbnail keeps a picture of its own, so it is checked apart from the canvas here and
    // again after the file has been replaced.
    EXPECT_EQ(c->thumbnail()->thumbnailPicture().size(), QSize(640, 480));

    // The file is replaced behind the map's back by one past the bound.
    {
        // Written over in place, so the map's record still points at the same path. The block
        // closes the file, so its contents are complete before the canvas reads it.
        QFile f(copied);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff)));
    }
    // The canvas first leaves the map, so that the next call opens it afresh and reads the changed
    // file.
    c->showEmap(nullptr, 700, 480);
    c->showEmap(m, 700, 480);
    // The old picture must not linger either: the canvas's picture, its item in the view and the
    // thumbnail all have to be empty.
    EXPECT_TRUE(c->picture().isNull());
    EXPECT_FALSE(c->pictureItem()->isVisible());
    EXPECT_TRUE(c->thumbnail()->thumbnailPicture().isNull());
}

// Hands a drag of the map tree to the canvas while the drag runs, so that
// the drop's source is the tree view, then ends the drag.
class DeliveringTreeView : public YdEmapTreeView {
public:
    using YdEmapTreeView::YdEmapTreeView;
    QWidget *target = nullptr;
    QPoint at;
    bool accepted = false;
    // Opens the protected execDrag to the test, which calls it with a drag made by hand.
    void run(QDrag *drag) { execDrag(drag); }

protected:
    void execDrag(QDrag *drag) override
    {
        // drag->exec() below runs an event loop of its own and returns only when the drag ends, so
        // the events have to come from a timer started beforehand. By the time it fires the drag
        // is running, and the drop can name its source.
        QTimer::singleShot(50, [this, drag] {
            // Enter, move and drop are sent in the order the window system would use, with the
            // same data and the same point.
            QDragEnterEvent enter(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &enter);
            QDragMoveEvent move(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &move);
            QDropEvent drop(at, Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &drop);
            accepted = drop.isAccepted();
            // Escape ends the drag. The drop events were handed to the canvas directly, so the
            // running drag knows nothing of them and would otherwise keep exec() waiting.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &esc);
        });
        drag->exec(Qt::MoveAction);
        // The timer's callback uses the drag and its data, so the drag is deleted only after
        // exec() has returned.
        delete drag;
    }
};

TEST_F(EmapCanvas, DropsFromTheMapTreePlaceChannelsAndLinksThatAFreshModelReadsBack)
{
    YdEditEmapWidget *c = makeCanvas(true, QSize(700, 480));
    c->showEmap(map(mapId), 700, 480);
    const QList<ydChannelData *> ch = channels();

    // A drop whose source is no map tree is refused.
    {
        QMimeData mime;
        QByteArray bytes;
        // The payload is the bare id written by QDataStream as a 64 bit integer. The cast fixes
        // that width, which the reader has to match.
        QDataStream(&bytes, QIODevice::WriteOnly) << qint64(ch.at(0)->id());
        mime.setData(QLatin1String(YdEmapTreeView::kChannelFormat), bytes);
        // No drag is running at this point, so the event has no source widget and the canvas has
        // to turn it down although format and id are right.
        QDropEvent drop(QPoint(200, 200), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c, &drop);
        EXPECT_FALSE(drop.isAccepted());
        EXPECT_EQ(objectRows(mapId), 0);
    }
    // Placed after the refused drop, so that this part is still tested where no drag can run.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "the offscreen platform runs no drag; the X server run covers the drops";

    QWidget host;
    QStandardItemModel items;
    items.appendRow(new QStandardItem(QStringLiteral("row")));
    auto *view = new DeliveringTreeView(&host);
    view->setModel(&items);
    view->setCurrentIndex(items.index(0, 0));
    view->target = c;
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Performs one whole drag and tells whether the canvas accepted it. The view is given to QDrag
    // as its source, which is what the canvas checks, and the drag takes over the mime data. The
    // flag is reset so that an earlier drop cannot answer for this one.
    auto dragId = [&](const char *format, qint64 id, QPoint at) {
        QByteArray bytes;
        QDataStream(&bytes, QIODevice::WriteOnly) << id;
        auto *mime = new QMimeData;
        mime->setData(QLatin1String(format), bytes);
        auto *drag = new QDrag(view);
        drag->setMimeData(mime);
        view->at = at;
        view->accepted = false;
        view->run(drag);
        return view->accepted;
    };
    QSignalSpy buttons(c, &YdEditEmapWidget::showEditEmapObjectButton);
    ASSERT_TRUE(dragId(YdEmapTreeView::kChannelFormat, qint64(ch.at(0)->id()), QPoint(200, 150)));
    ASSERT_EQ(c->objectWidgets().size(), 1);
    // A successful drop has to show in three places: the widget on the canvas, the mark on the
    // channel and the model's own lookup.
    EXPECT_EQ(ch.at(0)->mapMark, 1);
    EXPECT_TRUE(maps->isChannelOnEmap(ch.at(0)->id()));
    ASSERT_FALSE(buttons.isEmpty());
    EXPECT_EQ(buttons.last().at(1).toInt(), 0);
    ASSERT_TRUE(dragId(YdEmapTreeView::kChannelFormat, qint64(ch.at(1)->id()), QPoint(400, 300)));
    ASSERT_TRUE(dragId(YdEmapTreeView::kMapFormat, otherMapId, QPoint(300, 100)));
    ASSERT_EQ(c->objectWidgets().size(), 3);
    // The shown map onto itself does nothing; a second link to the same map neither.
    dragId(YdEmapTreeView::kMapFormat, mapId, QPoint(300, 100));
    dragId(YdEmapTreeView::kMapFormat, otherMapId, QPoint(350, 100));
    EXPECT_EQ(c->objectWidgets().size(), 3);
    // The table is counted too, since a refused link could be missing from the canvas and still
    // have been stored.
    EXPECT_EQ(objectRows(mapId), 3);
    // A channel whose object cannot be stored is not marked as placed.
    exec("ALTER TABLE TEmapObject RENAME TO TEmapObjectAway");
    // The drop is delivered as usual but its insert fails, so widget, mark and lookup all have to
    // stay as they were.
    dragId(YdEmapTreeView::kChannelFormat, qint64(ch.at(2)->id()), QPoint(500, 350));
    exec("ALTER TABLE TEmapObjectAway RENAME TO TEmapObject");
    EXPECT_EQ(c->objectWidgets().size(), 3);
    EXPECT_EQ(ch.at(2)->mapMark, 0);
    EXPECT_FALSE(maps->isChannelOnEmap(ch.at(2)->id()));
    c->grab().save(screenshotPath(QStringLiteral("emap_picture_map.png")));

    // Move the first object by the mouse; the release stores it.
    Widget_emap_Object *first = c->objectWidgets().first();
    QTest::mouseClick(first->iconArea(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(c->selectedObject(), first);
    // The move and release reach the object that took the press and pass on
    // to the canvas, as the window system delivers them.
    QTest::mousePress(first->iconArea(), Qt::LeftButton, {}, QPoint(10, 10));
    // The event goes to the icon area, which took the press, so the canvas point (350, 250) is
    // first put into that widget's coordinates.
    const QPoint to = first->iconArea()->mapFrom(c, QPoint(350, 250));
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(first->iconArea(), &move);
    // The corner is the pointer's place less the fixed 20 pixels, not less the 10 at which the
    // icon was gripped.
    EXPECT_EQ(first->pos(), QPoint(330, 230));
    QMouseEvent release(QEvent::MouseButtonRelease, first->iconArea()->mapFrom(c, QPoint(350, 250)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(first->iconArea(), &release);
    const QRectF v = c->thumbnail()->viewport;
    const QRectF t = c->targetRect();
    // Turns the pointer's x back into thumbnail units: its share of the target's width times the
    // viewport's width. With the opening view of 183.75 units over 700 pixels that is 350 / 700 *
    // 183.75 = 91.875, added to the viewport's x.
    const double movedX = v.x() + v.width() * int(350 - t.x()) / t.width();

    // Edit the second one: new name and colour, stored as chosen.
    Widget_emap_Object *second = c->objectWidgets().at(1);
    QTest::mouseClick(second->iconArea(), Qt::LeftButton, {}, QPoint(10, 10));
    // The dialog blocks modifyEmapObject until it closes, so the timer is set first and fires
    // inside the dialog's event loop, where the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        auto *m = qobject_cast<Widget_emap_modify_object *>(dlg->content());
        ASSERT_TRUE(m);
        m->nameEdit()->setText(QStringLiteral("Gate"));
        m->textColourBox()->setCurrentIndex(4);
        QTest::mouseClick(m->yesButton(), Qt::LeftButton);
    });
    c->modifyEmapObject();
    EXPECT_EQ(second->emapObject()->Name, QStringLiteral("Gate"));

    // Delete the link.
    Widget_emap_Object *link = c->objectWidgets().at(2);
    QTest::mouseClick(link->iconArea(), Qt::LeftButton, {}, QPoint(10, 10));
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<Dialog_Base *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        auto *box = qobject_cast<Widget_ConfirmBox *>(dlg->content());
        ASSERT_TRUE(box);
        QTest::mouseClick(box->yesButton(), Qt::LeftButton);
    });
    c->deleteEmapObject();
    EXPECT_EQ(c->objectWidgets().size(), 2);
    // The arguments are the map linked to and then the shown map, which has lost its link.
    EXPECT_FALSE(maps->hasLink(otherMapId, mapId));

    // A fresh model over the same tables sees the same.
    c->saveStateOnClose();
    // This destroys the canvas, so c and the widgets taken from it are not used any more. The view
    // was saved just before, while the canvas still existed.
    reloadModel();
    const QList<YdEmapObject *> stored = maps->objectsOfEmap(mapId);
    ASSERT_EQ(stored.size(), 2);
    // Indexed by channel, because the order in which the model returns the objects is not relied
    // on.
    QMap<quint64, YdEmapObject *> byChannel;
    for (YdEmapObject *o : stored)
        byChannel.insert(o->ChannelID, o);
    ASSERT_TRUE(byChannel.contains(ch.at(0)->id()));
    EXPECT_NEAR(byChannel.value(ch.at(0)->id())->CoordinateX, movedX, 1e-6);
    EXPECT_EQ(byChannel.value(ch.at(1)->id())->Name, QStringLiteral("Gate"));
    EXPECT_EQ(byChannel.value(ch.at(1)->id())->ColorName, QStringLiteral("yellow"));
    // No background was chosen in the dialog, so the one given when the camera was dropped must
    // still be stored.
    EXPECT_EQ(byChannel.value(ch.at(1)->id())->backGroundColor, QStringLiteral("white"));
    EXPECT_TRUE(maps->isChannelOnEmap(ch.at(0)->id()));
}

// A track keeps its points while the map changes under it: the widgets it
// names are gone with the old map and must be neither drawn nor marked.
TEST_F(EmapCanvas, ATrackWhoseWidgetsWentWithTheirMapDrawsNothing)
{
    YdEditEmapWidget *c = makeCanvas(false, QSize(700, 480));
    c->showEmap(map(mapId), 700, 480);
    QList<Widget_emap_Object *> cams;
    for (int i = 0; i < 2; ++i) {
        auto *r = new YdEmapObject(c);
        r->ID = 200 + i;
        r->EmapID = mapId;
        r->CoordinateX = 40 + 100 * i;
        r->CoordinateY = 60;
        c->applyObjectChange(r, 0);
        cams << c->objectWidgets().last();
    }
    c->setTrackingMode(true);
    // The track refers to widgets of the first map, which the canvas removes when it opens the
    // other one.
    TrackMap track;
    track.insert(0, {1700000000, cams[0]});
    track.insert(1, {1700000060, cams[1]});
    c->setTrackPoints(track);
    c->setTrackStep(2);
    c->showEmap(map(otherMapId), 700, 480);
    ASSERT_TRUE(c->objectWidgets().isEmpty());
    // Handing the old track over again covers the marking of its points as well as the drawing,
    // since each would have to reach the removed widgets.
    c->setTrackPoints(track);
    QImage img(c->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    c->drawTrack(&p);
    p.end();
    QImage blank(c->size(), QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    // Whole images are compared, so a stray line or time box at any place would be noticed.
    EXPECT_EQ(img, blank);
}

// The look a cancelled or stored edit and a change from the model give back
// is the one the widget is first drawn with: a record without a text colour
// is black on white whatever its background names. The page hands the
// model's record to removeObject, not the widget's copy.
TEST_F(EmapCanvas, RestoredLooksFollowTheFirstDrawingAndRemovalGoesByRecordId)
{
    const quint64 channel = channels().at(0)->id();
    // The text colour is empty while the background says red. The first drawing then ignores the
    // red, and the later looks have to do the same.
    exec("INSERT INTO TEmapObject(CoordinateX,CoordinateY,Type,EmapID,ChannelID,LinkMapID,Name,ColorName,picType,"
         "Reserve4,Reserve5) VALUES(50,60,0,?,?,0,'Door','',0,'red','90')",
         {mapId, channel});
    exec("UPDATE TEmap SET ZoomRate = 0.7, CoordinateX = 0, CoordinateY = 0, Width = 210, Height = 180 WHERE ID = ?",
         {mapId});
    reloadModel();
    YdEditEmapWidget *c = makeCanvas(true, QSize(700, 480));
    c->showEmap(map(mapId), 700, 480);
    ASSERT_EQ(c->objectWidgets().size(), 1);
    Widget_emap_Object *w = c->objectWidgets().first();
    ASSERT_EQ(w->textColor(), QColor(Qt::black));
    ASSERT_EQ(w->backgroundColor(), QColor(Qt::white));
    QTest::mouseClick(w->iconArea(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(c->selectedObject(), w);

    struct Case {
        const char *what;
        std::function<void(Widget_emap_modify_object *)> drive;
    };
    const Case cases[] = {
        {"cancel after a preview", [](Widget_emap_modify_object *m) {
             // Changes the background on the widget before cancelling, so there is a preview to be
             // undone.
             m->backgroundBox()->setCurrentIndex(5);
             QTest::mouseClick(m->cancelButton(), Qt::LeftButton);
         }},
        {"yes with only the name changed", [](Widget_emap_modify_object *m) {
             m->nameEdit()->setText(QStringLiteral("Gate"));
             QTest::mouseClick(m->yesButton(), Qt::LeftButton);
         }},
    };
    for (const Case &k : cases) {
        // Armed anew for each case, because each call of modifyEmapObject opens a dialog of its
        // own.
        whenDialogShows([&](Dialog_Base *dlg) {
            auto *m = qobject_cast<Widget_emap_modify_object *>(dlg->content());
            ASSERT_TRUE(m);
            k.drive(m);
        });
        c->modifyEmapObject();
        EXPECT_EQ(w->textColor(), QColor(Qt::black)) << k.what;
        EXPECT_EQ(w->backgroundColor(), QColor(Qt::white)) << k.what;
    }
    // Black is only how the missing colour is drawn. Storing the edit must not write it to the
    // table in place of the empty text.
    EXPECT_EQ(exec("SELECT ColorName FROM TEmapObject").toString(), QString());
    YdEmapObject changed;
    changed.assign(*w->emapObject());
    changed.Name = QStringLiteral("Hall");
    c->applyObjectChange(&changed, 1);
    EXPECT_EQ(w->displayName(), QStringLiteral("Hall"));
    EXPECT_EQ(w->backgroundColor(), QColor(Qt::white)) << "a change from the model";

    const QList<YdEmapObject *> filed = maps->objectsOfEmap(mapId);
    ASSERT_EQ(filed.size(), 1);
    // The model and the widget hold different objects for one row, so a removal that compared
    // addresses would not find the widget. The id has to decide.
    ASSERT_NE(filed.first(), w->emapObject());
    QPointer<YdEmapObject> modelsRecord(filed.first());
    c->removeObject(filed.first());
    EXPECT_TRUE(modelsRecord.isNull()) << "the model's record left it and is freed";
    EXPECT_TRUE(c->objectWidgets().isEmpty());
    // The removed widget was the selected one, so the selection must not go on pointing at it.
    EXPECT_EQ(c->selectedObject(), nullptr);
    EXPECT_EQ(objectRows(mapId), 0);
    EXPECT_FALSE(maps->isChannelOnEmap(channel));
}

// An object the operator deletes from the canvas goes from the table, the
// model and the canvas; the model's own record of it is freed with the
// canvas's copy, for a hot spot and for a link alike.
TEST_F(EmapCanvas, DeletingAnObjectFreesTheModelsRecordToo)
{
    struct Case {
        const char *what;
        int type;
    };
    const Case cases[] = {{"a hot spot", 0}, {"a link", 1}};
    exec("UPDATE TEmap SET ZoomRate = 0.7, CoordinateX = 0, CoordinateY = 0, Width = 210, Height = 180 WHERE ID = ?",
         {mapId});
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts with one row of its own. The reload below then also replaces the canvas
        // of the case before.
        exec("DELETE FROM TEmapObject");
        const quint64 channel = channels().at(0)->id();
        exec("INSERT INTO TEmapObject(CoordinateX,CoordinateY,Type,EmapID,ChannelID,LinkMapID,Name,ColorName,picType,"
             "Reserve4,Reserve5) VALUES(50,60,?,?,?,?,'Hall','black',0,'white','90')",
             {k.type, mapId, k.type == 0 ? QVariant(channel) : QVariant(0),
              k.type == 1 ? QVariant(otherMapId) : QVariant(-1)});
        reloadModel();
        YdEditEmapWidget *c = makeCanvas(true, QSize(700, 480));
        c->showEmap(map(mapId), 700, 480);
        ASSERT_EQ(c->objectWidgets().size(), 1);
        ASSERT_EQ(maps->objectsOfEmap(mapId).size(), 1);
        QPointer<YdEmapObject> filed(maps->objectsOfEmap(mapId).first());
        // Makes sure the pointer watches the model's record and not the canvas's copy, whose end
        // would prove nothing about the model.
        ASSERT_NE(filed.data(), c->objectWidgets().first()->emapObject());
        QTest::mouseClick(c->objectWidgets().first()->iconArea(), Qt::LeftButton, {}, QPoint(10, 10));
        QList<int> changes;
        // Notes each change the model reports. The list has to be exactly one 2, the code for a
        // removal, so a second report of the same deletion fails the test.
        QObject::connect(maps.get(), &YdEMapsModel::updateEmapobjSig, c,
                         [&changes](YdEmap *, YdEmapObject *, YdEMapsModel::UPDATEOBJ type) { changes << int(type); });
        whenDialogShows([&](Dialog_Base *dlg) {
            auto *box = qobject_cast<Widget_ConfirmBox *>(dlg->content());
            ASSERT_TRUE(box);
            QTest::mouseClick(box->yesButton(), Qt::LeftButton);
        });
        c->deleteEmapObject();
        EXPECT_TRUE(c->objectWidgets().isEmpty());
        EXPECT_EQ(changes, QList<int>{2});
        EXPECT_TRUE(maps->objectsOfEmap(mapId).isEmpty());
        EXPECT_EQ(objectRows(mapId), 0);
        // Both lookups are checked for either kind: the one that does not apply was false from the
        // start, the other has to become false.
        EXPECT_FALSE(maps->hasLink(otherMapId, mapId));
        EXPECT_FALSE(maps->isChannelOnEmap(channel));
        EXPECT_TRUE(filed.isNull());
    }
}

// The delete question quotes the object's name as the operator typed it.
TEST_F(EmapCanvas, TheDeleteQuestionShowsTheNameAsText)
{
    exec("INSERT INTO TEmapObject(CoordinateX,CoordinateY,Type,EmapID,ChannelID,LinkMapID,Name,ColorName,picType,"
         "Reserve4,Reserve5) VALUES(50,60,1,?,0,?,'<b>Hall</b>','black',0,'white','90')",
         {mapId, otherMapId});
    exec("UPDATE TEmap SET ZoomRate = 0.7, CoordinateX = 0, CoordinateY = 0, Width = 210, Height = 180 WHERE ID = ?",
         {mapId});
    reloadModel();
    YdEditEmapWidget *c = makeCanvas(true, QSize(700, 480));
    c->showEmap(map(mapId), 700, 480);
    ASSERT_EQ(c->objectWidgets().size(), 1);
    QTest::mouseClick(c->objectWidgets().first()->iconArea(), Qt::LeftButton, {}, QPoint(10, 10));
    // Starts with a value other than the expected one, so the check below passes only if the label
    // was really read.
    Qt::TextFormat format = Qt::RichText;
    QString shown;
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *box = qobject_cast<Widget_ConfirmBox *>(dlg->content());
        ASSERT_TRUE(box);
        format = box->messageLabel()->textFormat();
        shown = box->messageLabel()->text();
        QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
    });
    c->deleteEmapObject();
    EXPECT_EQ(format, Qt::PlainText);
    // The name stands in brackets at the end with its tags visible. Only the ending is compared,
    // because the words before it depend on the language.
    EXPECT_TRUE(shown.endsWith(QStringLiteral("[<b>Hall</b>]"))) << qPrintable(shown);
    // The question was answered with cancel, so the object has to stay.
    EXPECT_EQ(c->objectWidgets().size(), 1);
}

} // namespace
