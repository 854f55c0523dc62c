// The group map editor on its own, over a map record made here: the view
// rectangle's bounds, the zoom controls and the slider's range, panning by
// arrows and by dragging at the bounds, hotspot selection and dragging in
// and out of edit mode, a new picture keeping the camera places, a picture
// that does not decode, and the hotspots following the record's counts.
#include "crafted_png.h"
#include "../aiscene_cards_support.h"
#include "crowdmap_support.h"

#include "model_msghelper.h"
#include "widget_emap_panels.h"
#include "widget_popup.h"
#include "ydclientsvgpushbtn.h"
#include "ydeditscene_emap_object.h"
#include "ydeditscene_thumbnails_preview.h"
#include "ydeditscenegroupemapwidget.h"
#include "ydscenesingleemap.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>

using namespace crowdmaptest;

namespace {

// The expected numbers below (800, 450, the fit rate 1.25, the centre 400,225) are written out for
// this size, so changing it means reworking them. It has the same 16:9 shape as the 640 x 360 map
// and the 320 x 180 reference space, so a fitted map fills the editor without margins.
constexpr int kWidth = 800;
constexpr int kHeight = 450;

// Each of the four values may differ by less than eps, because views come from divisions in double
// such as 800 * 320 / 960, where exact equality would be too strict.
bool nearRect(const QRectF &a, const QRectF &b, double eps = 1e-6)
{
    return std::abs(a.x() - b.x()) < eps && std::abs(a.y() - b.y()) < eps && std::abs(a.width() - b.width()) < eps &&
           std::abs(a.height() - b.height()) < eps;
}

// Used for failure messages only. The numbers are printed to six significant digits, so two
// rectangles that differ by less can print alike although nearRect() rejects them.
std::string text(const QRectF &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class CrowdMapEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Texts, the message instance and the hooks are in place before the editor is constructed,
        // so it can't meet a half-made environment.
        aiscenetest::loadTexts();
        Model_MsgHelper::setInstance(&toasts);
        hooks.install();
        editor = std::make_unique<ydEditSceneGroupEmapWidget>();
        editor->resize(kWidth, kHeight);
        editor->show();
        // Tests read visibility and geometry, so the window has to be on screen first. A failure
        // here skips the test body, while TearDown() still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }
    void TearDown() override
    {
        // The editor goes first, while the message instance and the record it was bound to still
        // exist.
        editor.reset();
        Model_MsgHelper::setInstance(nullptr);
    }
    // A 640 x 360 map with cameras at the given reference places.
    void bind(const QList<QPointF> &places, QByteArray picture = QByteArray())
    {
        // Clearing first drops cameras, view and zoom left by an earlier bind(), so a test sets
        // its own view or zoom after bind() and then calls setSingleEmap() again.
        record.clear();
        // Only a null array selects the default picture. An empty but non-null one would be bound
        // as it is.
        record.picture = picture.isNull() ? pictureBytes(640, 360, QColor(70, 120, 160)) : picture;
        int ch = 0;
        for (const QPointF &p : places) {
            auto *camera = new ydEditSceneObject(&record);
            // The id counts from 0, but ch is already raised when the name and counts are made:
            // the second camera gets id 1, name A2, 20 entered and 2 left. Distinct numbers show
            // up a label filled from the wrong camera or the wrong count.
            camera->chnId = ch++;
            camera->chnName = QStringLiteral("A%1").arg(ch);
            camera->xPos = p.x();
            camera->yPos = p.y();
            camera->enterNum = 10 * ch;
            camera->exitNum = ch;
            record.cameras << camera;
        }
        editor->setSingleEmap(&record);
    }
    // Valid only after a record is bound, since movePanel() is null before that.
    QSlider *slider() const { return editor->movePanel()->slider(); }
    ydEditScene_emap_Object *hotspot(int i) const { return editor->hotspots().at(i); }
    // The editor's invariants after a view change: the source rectangle is
    // the view mapped onto the picture, and every shown hotspot sits at its
    // camera's place in the show rectangle, 20 px up and left.
    void expectInvariants(const char *step)
    {
        SCOPED_TRACE(step);
        // The view is in reference units (320 x 180), the show rectangle in editor pixels and the
        // source rectangle in picture pixels. For example, the view (20,10 160x90) on a 640 x 360
        // picture must give the source (40,20 320x180).
        const QRectF V = editor->viewRect();
        const QRectF S = editor->showRect();
        const double pw = editor->picture().width();
        const double ph = editor->picture().height();
        EXPECT_TRUE(nearRect(editor->sourceRect(), QRectF(V.x() * pw / 320, V.y() * ph / 180, V.width() * pw / 320,
                                                          V.height() * ph / 180),
                             1e-6))
            << text(editor->sourceRect()) << " view " << text(V);
        for (ydEditScene_emap_Object *h : editor->hotspots()) {
            // Hidden hotspots are left where they were by a view change, so the formula below
            // doesn't hold for them.
            if (h->isHidden())
                continue;
            const ydEditSceneObject *c = h->getEmapObject();
            // The camera's share of the view is carried over to the show rectangle. With the whole
            // view shown at (80,45 640x360), a camera at (160,90) gives 80 + 640 * 160 / 320 - 20
            // = 380 and 45 + 360 * 90 / 180 - 20 = 205.
            const double x = S.x() + S.width() * (c->xPos - V.x()) / V.width() - 20;
            const double y = S.y() + S.height() * (c->yPos - V.y()) / V.height() - 20;
            // Widget positions are whole pixels while x is a fraction, so one pixel is allowed for
            // rounding either way.
            EXPECT_LE(std::abs(h->x() - x), 1.0) << c->chnName.toStdString();
            EXPECT_LE(std::abs(h->y() - y), 1.0) << c->chnName.toStdString();
        }
    }

    // Members are destroyed in reverse order, so the editor, declared last, goes before the
    // record, hooks and messages it works with. Keep it last.
    Model_MsgHelper toasts;
    MapHooks hooks;
    ydSceneSingleEmap record;
    std::unique_ptr<ydEditSceneGroupEmapWidget> editor;
};

TEST(CrowdMapNavigator, TheViewRectangleStaysInsideTheReferenceSpace)
{
    // w and h are the new size, dx and dy the shift. The far edge stops at 319 or 179, not at 320
    // or 180: a 100 wide view at 250 would end at 350 and is moved to 319 - 100 = 219, and a 50
    // high one at 150 goes to 129. A width of 319.5 leaves no room under that rule, so the view
    // takes all 320 from 0.
    const struct Case {
        const char *name;
        QRectF start;
        double w, h, dx, dy;
        QRectF expected;
    } cases[] = {
        {"zero size shows the whole picture", {10, 10, 100, 50}, 0, 0, 0, 0, {0, 0, 320, 180}},
        {"the full width and height", {10, 10, 100, 50}, 320, 180, 0, 0, {0, 0, 320, 180}},
        {"a wider view beyond the right edge is pulled in", {250, 10, 50, 50}, 100, 50, 0, 0, {219, 10, 100, 50}},
        {"a view wider than the last column spans the width", {0, 0, 100, 50}, 319.5, 50, 0, 0, {0, 0, 320, 50}},
        {"a taller view beyond the bottom is pulled up", {10, 150, 100, 20}, 100, 50, 0, 0, {10, 129, 100, 50}},
        {"right stops at column 319", {200, 10, 100, 50}, 100, 50, 30, 0, {219, 10, 100, 50}},
        {"right within the space", {200, 10, 100, 50}, 100, 50, 3, 0, {203, 10, 100, 50}},
        {"left stops at 0", {10, 10, 100, 50}, 100, 50, -30, 0, {0, 10, 100, 50}},
        {"down stops at row 179", {10, 100, 100, 50}, 100, 50, 0, 40, {10, 129, 100, 50}},
        {"up stops at 0", {10, 10, 100, 50}, 100, 50, 0, -30, {10, 0, 100, 50}},
        {"up within the space", {10, 10, 100, 50}, 100, 50, 0, -3, {10, 7, 100, 50}},
        {"a view as wide as the space stays at 0", {0, 0, 320, 180}, 320, 180, 3, 3, {0, 0, 320, 180}},
        {"a negative size changes nothing", {10, 10, 100, 50}, -5, 50, 3, 3, {10, 10, 100, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new navigator for each case keeps one case's view from leaking into the next.
        ydEditScene_thumbnails_preview navigator;
        navigator.m_viewRect = c.start;
        QSignalSpy requests(&navigator, &ydEditScene_thumbnails_preview::updateEditEmapRequest);
        navigator.adjustViewRect(c.w, c.h, c.dx, c.dy);
        EXPECT_TRUE(nearRect(navigator.m_viewRect, c.expected)) << text(navigator.m_viewRect);
        // One request is expected in each case, also where the view ends up unchanged, as with the
        // negative size.
        EXPECT_EQ(requests.size(), 1);
    }
}

TEST(CrowdMapNavigator, DraggingTheViewOnTheThumbnailStopsAtItsEdges)
{
    ydEditScene_thumbnails_preview navigator;
    navigator.show();
    // The mouse events go straight to this widget, so their positions are in its own coordinates,
    // the same ones the view rectangle uses: one pixel is one reference unit.
    QWidget *area = navigator.fullWidget();
    // Unlike adjustViewRect(), a drag that would cross an edge isn't clamped; that axis keeps its
    // old value while the other still moves. From x 200, a drag by 40 would end at 200 + 40 + 100
    // = 340, beyond the edge, so x stays 200 and not 219, while y goes from 10 to 20.
    const struct Case {
        const char *name;
        QRectF start;
        QPoint from, to;
        QRectF expected;
    } cases[] = {
        {"inside", {10, 10, 100, 50}, {20, 20}, {50, 30}, {40, 20, 100, 50}},
        {"past the right edge: x stays", {200, 10, 100, 50}, {250, 20}, {290, 30}, {200, 20, 100, 50}},
        {"past the top: y stays", {10, 5, 100, 50}, {20, 20}, {40, 10}, {30, 5, 100, 50}},
        {"a press outside the view does not drag", {10, 10, 100, 50}, {200, 100}, {210, 110}, {10, 10, 100, 50}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        navigator.m_viewRect = c.start;
        QSignalSpy requests(&navigator, &ydEditScene_thumbnails_preview::updateEditEmapRequest);
        // No release follows in any case, so each press has to start afresh. The last case thereby
        // also shows that a press outside the view doesn't carry on the drag before it.
        QMouseEvent pressEvent(QEvent::MouseButtonPress, c.from, Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(area, &pressEvent);
        // In a move event the changed button is NoButton; the held one is in the buttons argument,
        // which is where a drag has to look.
        QMouseEvent moveEvent(QEvent::MouseMove, c.to, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(area, &moveEvent);
        EXPECT_TRUE(nearRect(navigator.m_viewRect, c.expected)) << text(navigator.m_viewRect);
        // The first three cases end inside their starting view and give one request each, even
        // where one axis is held back. Only the case that never drags ends outside, and it gives
        // none.
        EXPECT_EQ(requests.size(), c.start.contains(c.to) ? 1 : 0);
    }
    // The side button folds the thumbnail away and back.
    navigator.showPanel(true);
    // The same argument hides the area on the first call and shows it on the second, so the call
    // toggles rather than sets a state.
    EXPECT_TRUE(area->isHidden());
    navigator.showPanel(true);
    EXPECT_FALSE(area->isHidden());
}

TEST_F(CrowdMapEditor, BindingStartsAtTheRecordsViewWithOneHotspotPerCamera)
{
    bind({{160, 90}, {40, 30}});
    // A view of the record's own (bind() starts from a cleared record).
    record.viewX = 20;
    record.viewY = 10;
    record.viewWidth = 160;
    record.viewHeight = 90;
    // The view fields are set on the record directly, so it has to be bound again for the editor
    // to take them. The count below also shows that a second binding replaces the hotspots and
    // doesn't add two more.
    editor->setSingleEmap(&record);
    // Fatal on purpose: hotspot(0) and hotspot(1) below would otherwise index past the list.
    ASSERT_EQ(editor->hotspots().size(), 2);
    EXPECT_TRUE(nearRect(editor->viewRect(), QRectF(20, 10, 160, 90))) << text(editor->viewRect());
    // The whole picture's fit into 800 x 450 and the start zoom of the record.
    EXPECT_DOUBLE_EQ(editor->compareRate(), std::min(800.0 / 640, 450.0 / 360));
    // The rate is relative to the picture's own pixels and the slider shows it in percent, so 1.0
    // is 100. It is independent of the fit rate above, which is 1.25 here.
    EXPECT_DOUBLE_EQ(editor->curRate(), 1.0);
    EXPECT_EQ(slider()->value(), 100);
    EXPECT_EQ(slider()->minimum(), 20);
    EXPECT_EQ(slider()->maximum(), 200);
    // At 100 % the picture keeps its 640 x 360 pixels and is centred: (800 - 640) / 2 = 80 and
    // (450 - 360) / 2 = 45. The record's half-size view doesn't shrink this rectangle.
    EXPECT_TRUE(nearRect(editor->showRect(), QRectF(80, 45, 640, 360))) << text(editor->showRect());
    expectInvariants("bound");
    EXPECT_TRUE(editor->navigator()->isHidden());
    EXPECT_TRUE(editor->movePanel()->isVisible());
    // The hotspot shows its camera's name and counts.
    EXPECT_EQ(hotspot(0)->nameLabel()->text(), "A1");
    EXPECT_EQ(hotspot(0)->enterLabel()->text(), "10");
    EXPECT_EQ(hotspot(1)->exitLabel()->text(), "2");
    EXPECT_EQ(hotspot(1)->tipText(), "A2");
    // Live counts reach the hotspots through the record's signal.
    record.cameras.at(1)->enterNum = 77;
    // The signal carries no numbers, so the hotspot has to read the new count from its camera.
    emit record.updateChannelinfo();
    EXPECT_EQ(hotspot(1)->enterLabel()->text(), "77");

    // Binding again drops the old hotspots.
    QPointer<ydEditScene_emap_Object> old = hotspot(0);
    record.clear();
    editor->setSingleEmap(&record);
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(editor->hotspots().isEmpty());
    EXPECT_FALSE(editor->movePanel()->isVisible());
}

TEST_F(CrowdMapEditor, ZoomControlsMoveTheSliderWithinItsRange)
{
    bind({{160, 90}});
    Widget_emap_movePanel *panel = editor->movePanel();
    const auto wheel = [this](int delta) {
        // A vertical angle delta of 120 is one notch of a common wheel. The pixel delta stays
        // empty, so the editor has only the angle to go by.
        QWheelEvent e(QPointF(400, 200), QPointF(editor->mapToGlobal(QPoint(400, 200))), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(editor.get(), &e);
    };
    // The steps are percentage points on the slider, not a factor, and the slider's range cuts
    // them: 195 + 7 = 202 becomes 200, and 21 - 7 = 14 becomes 20. The whole-map button goes to
    // the fit rate, min(800 / 640, 450 / 360) = 1.25, or 125.
    const struct Case {
        const char *name;
        int start;
        std::function<void()> act;
        int expected;
    } cases[] = {
        {"zoom in: 7 % more", 100, [&] { QTest::mouseClick(panel->largerButton(), Qt::LeftButton); }, 107},
        {"zoom out: 7 % less", 100, [&] { QTest::mouseClick(panel->smallerButton(), Qt::LeftButton); }, 93},
        {"wheel up: 10 % more", 100, [&] { wheel(120); }, 110},
        {"wheel down: 10 % less", 100, [&] { wheel(-120); }, 90},
        {"whole map: the fit rate", 100, [&] { QTest::mouseClick(panel->fullButton(), Qt::LeftButton); }, 125},
        {"zoom in at the top stays at 200", 195, [&] { QTest::mouseClick(panel->largerButton(), Qt::LeftButton); }, 200},
        {"zoom out at the bottom stays at 20", 21, [&] { QTest::mouseClick(panel->smallerButton(), Qt::LeftButton); }, 20},
        {"wheel down at the bottom stays at 20", 20, [&] { wheel(-120); }, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The slider emits valueChanged only for a new value. In the first case it already stands
        // at 100, so the rate there is the one set by the binding; the assertion makes sure each
        // case starts from the right rate.
        slider()->setValue(c.start);
        ASSERT_DOUBLE_EQ(editor->curRate(), c.start / 100.0);
        c.act();
        EXPECT_EQ(slider()->value(), c.expected);
        EXPECT_DOUBLE_EQ(editor->curRate(), c.expected / 100.0);
        expectInvariants(c.name);
    }
}

TEST_F(CrowdMapEditor, AStartZoomBeyondTheSliderAppliesUntilTheSliderMoves)
{
    bind({{160, 90}});
    // 3.0 would be 300 on a slider that ends at 200. The editor keeps the record's rate while the
    // slider stops at its maximum, so the two disagree until the zoom is next changed.
    record.zoomRate = 3.0;
    editor->setSingleEmap(&record);
    EXPECT_DOUBLE_EQ(editor->curRate(), 3.0);
    EXPECT_EQ(slider()->value(), 200);
    // The record's whole view is drawn over the overflowing picture's
    // show rectangle until the zoom changes.
    EXPECT_TRUE(nearRect(editor->viewRect(), QRectF(0, 0, 320, 180))) << text(editor->viewRect());
    // At 300 % the picture is 1920 x 1080, larger than the editor both ways, so the show rectangle
    // is the whole editor.
    EXPECT_TRUE(nearRect(editor->showRect(), QRectF(0, 0, 800, 450))) << text(editor->showRect());
    expectInvariants("start zoom");
    // The whole-map button brings it back to the fit rate.
    QTest::mouseClick(editor->movePanel()->fullButton(), Qt::LeftButton);
    EXPECT_EQ(slider()->value(), 125);
    EXPECT_DOUBLE_EQ(editor->curRate(), 1.25);
    expectInvariants("fit");
}

TEST_F(CrowdMapEditor, AtOrBelowTheFitZoomTheWholePictureIsCentredAndNothingPans)
{
    bind({{160, 90}, {300, 170}});
    Widget_emap_movePanel *panel = editor->movePanel();
    // 125 is the fit itself and fills the editor from (0,0). 100 gives 640 x 360 at (80,45), and
    // 40 gives 256 x 144 at (272,153).
    for (int zoom : {125, 100, 40}) {
        SCOPED_TRACE(zoom);
        slider()->setValue(zoom);
        const double sw = 640 * zoom / 100.0;
        const double sh = 360 * zoom / 100.0;
        EXPECT_TRUE(nearRect(editor->showRect(), QRectF((800 - sw) / 2, (450 - sh) / 2, sw, sh)))
            << text(editor->showRect());
        drag(editor.get(), {300, 200}, {100, 100});
        // Right and down are the telling arrows, since a view at 0,0 couldn't go left or up
        // anyway.
        for (YdClientSvgPushBtn *arrow : {panel->rightButton(), panel->downButton()})
            QTest::mouseClick(arrow, Qt::LeftButton);
        // The arrows move a view as large as the space nowhere either.
        EXPECT_TRUE(nearRect(editor->viewRect(), QRectF(0, 0, 320, 180))) << text(editor->viewRect());
        expectInvariants("fit");
    }
}

TEST_F(CrowdMapEditor, PanningByDragAndArrowsStopsAtTheEdges)
{
    bind({{160, 90}, {10, 10}});
    // At 150 % the picture (960 x 540) overflows the 800 x 450 editor: the
    // view is the visible 5/6 of it.
    slider()->setValue(150);
    // The view is the part of the 320 x 180 space that fits on screen: 800 of 960 pixels give
    // 266.67 units and 450 of 540 give 150. Its top left can therefore reach 319 - 266.67 = 52.33
    // and 179 - 150 = 29.
    const double vw = 800 * 320 / 960.0;
    const double vh = 180 * 450 / 540.0;
    ASSERT_TRUE(nearRect(editor->viewRect(), QRectF(0, 0, vw, vh))) << text(editor->viewRect());
    ASSERT_TRUE(nearRect(editor->showRect(), QRectF(0, 0, 800, 450)));
    expectInvariants("zoomed");
    Widget_emap_movePanel *panel = editor->movePanel();

    // The cases build on each other: each starts from the view the one before left, so their order
    // matters. A pixel is a third of a unit here (266.67 / 800), so the first drag by 50 pixels
    // moves the view 16.67 units each way. The second, by 400 pixels, would move it 133 more and
    // is stopped at 52.33.
    const struct Case {
        const char *name;
        std::function<void()> act;
        QPointF expectedTopLeft;
    } cases[] = {
        {"dragging left and up pans right and down", [&] { drag(editor.get(), {300, 200}, {250, 150}, 1); },
         {vw * 50 / 800, vh * 50 / 450}},
        {"dragging far left stops the right edge at 319", [&] { drag(editor.get(), {400, 200}, {0, 200}, 4); },
         {319 - vw, vh * 50 / 450}},
        {"dragging far down stops the top at 0", [&] { drag(editor.get(), {200, 20}, {200, 260}, 4); },
         {319 - vw, 0}},
        {"a drag from the navigator's corner never pans", [&] { drag(editor.get(), {700, 400}, {500, 300}, 4); },
         {319 - vw, 0}},
        {"the left arrow moves 3 units", [&] { QTest::mouseClick(panel->leftButton(), Qt::LeftButton); },
         {319 - vw - 3, 0}},
        {"the up arrow at the top stays", [&] { QTest::mouseClick(panel->upButton(), Qt::LeftButton); },
         {319 - vw - 3, 0}},
        {"the down arrow moves 3 units", [&] { QTest::mouseClick(panel->downButton(), Qt::LeftButton); },
         {319 - vw - 3, 3}},
        {"ten down arrows stop the bottom at 179",
         [&] {
             // Starting from 3, ten steps of 3 would reach 33, past the limit of 29.
             for (int i = 0; i < 10; ++i)
                 QTest::mouseClick(panel->downButton(), Qt::LeftButton);
         },
         {319 - vw - 3, 179 - vh}},
        {"twenty right arrows stop the right edge at 319",
         [&] {
             // Starting from 49.33, twenty steps would reach 109.33, past the limit of 52.33.
             for (int i = 0; i < 20; ++i)
                 QTest::mouseClick(panel->rightButton(), Qt::LeftButton);
         },
         {319 - vw, 179 - vh}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        const QRectF V = editor->viewRect();
        EXPECT_NEAR(V.x(), c.expectedTopLeft.x(), 1e-6);
        EXPECT_NEAR(V.y(), c.expectedTopLeft.y(), 1e-6);
        // Panning must leave the size of the view alone; only a zoom may change it.
        EXPECT_NEAR(V.width(), vw, 1e-6);
        EXPECT_NEAR(V.height(), vh, 1e-6);
        expectInvariants(c.name);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->grab().save(aiscenetest::screenshotPath("crowdmap_editor_zoomed.png")));
}

TEST_F(CrowdMapEditor, HotspotsAreDraggedOnlyInEditModeAndInsideThePicture)
{
    bind({{160, 90}, {40, 30}});
    // Both rectangles are read once, as dragging a hotspot moves neither the view nor the picture.
    // At 100 % they are (80,45 640x360) and the whole reference space.
    const QRectF S = editor->showRect();
    const QRectF V = editor->viewRect();
    ydEditScene_emap_Object *first = hotspot(0);
    ydEditSceneObject *camera = first->getEmapObject();
    // A point on the hotspot's icon, from which it can be grabbed. It isn't the (20,20) point that
    // marks the camera's place.
    const QPoint icon = first->pos() + QPoint(30, 38);

    // Outside edit mode a hotspot is selected but stays.
    drag(editor.get(), icon, icon + QPoint(100, 50));
    EXPECT_EQ(editor->selectedHotspot(), first);
    EXPECT_TRUE(first->isSelected());
    EXPECT_DOUBLE_EQ(camera->xPos, 160);
    EXPECT_DOUBLE_EQ(camera->yPos, 90);

    editor->m_editable = true;
    const struct Case {
        const char *name;
        QPoint to;
        bool moves;
    } cases[] = {
        {"inside the picture", {500, 300}, true},
        {"to the picture's left edge", {int(S.x()) + 1, 200}, true},
        {"beyond the picture's left edge", {int(S.x()) - 30, 200}, false},
        {"above the picture", {400, int(S.y()) - 10}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const double x = camera->xPos;
        const double y = camera->yPos;
        // Read anew for each case, because an accepted drag has moved the hotspot.
        const QPoint from = first->pos() + QPoint(30, 38);
        press(editor.get(), from);
        moveTo(editor.get(), c.to);
        release(editor.get(), c.to);
        if (c.moves) {
            // On an accepted drop the marking point (20,20) lands under the cursor, although the
            // hotspot was grabbed at (30,38); the grip offset isn't kept.
            EXPECT_EQ(first->pos(), c.to - QPoint(20, 20));
            // This is the inverse of the placing formula, counted in whole pixels from the
            // picture's corner. A drop at (500,300) gives 320 * (500 - 80) / 640 = 210 and 180 *
            // (300 - 45) / 360 = 127.5; one at x 81 gives 0.5.
            EXPECT_DOUBLE_EQ(camera->xPos, V.x() + V.width() * std::trunc(c.to.x() - S.x()) / S.width());
            EXPECT_DOUBLE_EQ(camera->yPos, V.y() + V.height() * std::trunc(c.to.y() - S.y()) / S.height());
        } else {
            // A drop outside the picture is refused as a whole: neither coordinate changes, even
            // when only one of them lies outside.
            EXPECT_DOUBLE_EQ(camera->xPos, x);
            EXPECT_DOUBLE_EQ(camera->yPos, y);
        }
    }
    // The other camera never moved.
    EXPECT_DOUBLE_EQ(hotspot(1)->getEmapObject()->xPos, 40);
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->grab().save(aiscenetest::screenshotPath("crowdmap_editor_selected.png")));

    // A press on the map clears the selection; so does a double click on a
    // hotspot's icon, which the hotspot lets through.
    press(editor.get(), {700, 100});
    release(editor.get(), {700, 100});
    EXPECT_EQ(editor->selectedHotspot(), nullptr);
    EXPECT_FALSE(first->isSelected());
    const QPoint second = hotspot(1)->pos() + QPoint(30, 38);
    doubleClick(editor.get(), second);
    EXPECT_EQ(editor->selectedHotspot(), nullptr);
    EXPECT_FALSE(hotspot(1)->isSelected());
    // A press beside the icon (in the count panel) belongs to the map.
    press(editor.get(), hotspot(1)->pos() + QPoint(100, 120));
    EXPECT_EQ(editor->selectedHotspot(), nullptr);
    release(editor.get(), hotspot(1)->pos() + QPoint(100, 120));
}

TEST_F(CrowdMapEditor, ANewPictureKeepsTheCameraPlacesAndIsMarkedForTheSave)
{
    bind({{160, 90}, {300, 170}});
    hotspot(1)->hide();
    // Taken after hiding, at 100 %: 80 + 640 * 300 / 320 - 20 = 660 and 45 + 360 * 170 / 180 - 20
    // = 365.
    const QPoint hiddenAt = hotspot(1)->pos();
    const QByteArray bigger = pictureBytes(1280, 720, QColor(160, 110, 60), "JPG");
    editor->AddEmapImage(bigger);
    EXPECT_EQ(editor->picture().size(), QSize(1280, 720));
    // The record gets the given bytes in base64, not a picture encoded again, so the comparison
    // can be exact.
    EXPECT_EQ(record.picture, bigger.toBase64());
    EXPECT_TRUE(record.pictureChanged);
    EXPECT_DOUBLE_EQ(editor->compareRate(), std::min(800.0 / 1280, 450.0 / 720));
    // Places are kept in the 320 x 180 reference space and not in picture pixels, so a picture of
    // another size needs no conversion: (160,90) is the middle of both.
    EXPECT_DOUBLE_EQ(record.cameras.at(0)->xPos, 160);
    EXPECT_DOUBLE_EQ(record.cameras.at(0)->yPos, 90);
    EXPECT_EQ(editor->navigator()->thumbnail().size(), QSize(1280, 720));
    expectInvariants("new picture");
    // A hidden hotspot is never moved by a view change.
    slider()->setValue(60);
    // At 60 % the picture is 768 x 432 at (16,9), and a shown hotspot for this camera would stand
    // at (716,397). The hidden one must still be at (660,365).
    EXPECT_EQ(hotspot(1)->pos(), hiddenAt);
    expectInvariants("zoomed out");
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->grab().save(aiscenetest::screenshotPath("crowdmap_editor_new_picture.png")));
}

TEST_F(CrowdMapEditor, PictureBytesThatDoNotDecodeDrawNothingAndCentreTheHotspots)
{
    // Bytes that are no picture, and a picture past the outside picture bound
    // (which would decode): neither the editor nor its thumbnail shows them.
    const struct { const char *name; QByteArray bytes; } cases[] = {
        {"not a picture", QByteArray("not a picture")},
        {"past the bound", craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same editor is bound again in each case, so the second one also covers replacing a
        // record without a picture.
        bind({{160, 90}, {10, 170}}, c.bytes);
        EXPECT_TRUE(editor->picture().isNull());
        EXPECT_TRUE(editor->navigator()->thumbnail().isNull());
        EXPECT_TRUE(editor->showRect().isEmpty());
        // The show rectangle is empty but still centred in the editor. With no width or height the
        // cameras' places drop out, and each hotspot lands at 400 - 20 and 225 - 20.
        EXPECT_EQ(editor->showRect().center(), QPointF(400, 225));
        for (ydEditScene_emap_Object *h : editor->hotspots())
            EXPECT_EQ(h->pos(), QPoint(380, 205));
        EXPECT_TRUE(editor->movePanel()->isVisible());
        // Neither the zoom buttons nor a drag break on it.
        QTest::mouseClick(editor->movePanel()->fullButton(), Qt::LeftButton);
        QTest::mouseClick(editor->movePanel()->largerButton(), Qt::LeftButton);
        drag(editor.get(), {100, 100}, {50, 50});
        // With no picture there is no meaningful fit rate, so only the slider's range is checked
        // and not an exact value.
        EXPECT_GE(slider()->value(), 20);
        EXPECT_LE(slider()->value(), 200);
    }
    // A new picture past the bound leaves none either.
    editor->AddEmapImage(craftedpng::completePng(16385, 2, craftedpng::Grey, char(0xff)));
    EXPECT_TRUE(editor->picture().isNull());
    EXPECT_TRUE(editor->navigator()->thumbnail().isNull());
}

// A plain test without the fixture, because the editor must never have had a record. The messages
// object is declared before the editor and so outlives it.
TEST(CrowdMapEditorUnbound, WithoutARecordNothingHappensAndMakingHotspotsIsRefused)
{
    aiscenetest::loadTexts();
    Model_MsgHelper toasts;
    Model_MsgHelper::setInstance(&toasts);
    ydEditSceneGroupEmapWidget editor;
    editor.resize(400, 300);
    editor.show();
    // Zoom, pan and whole map have to return quietly here: the panel and navigator they work with
    // don't exist until a record is bound, as the null checks below show.
    editor.largerres();
    editor.forwordToLeft();
    editor.fullScreen();
    EXPECT_EQ(editor.movePanel(), nullptr);
    EXPECT_EQ(editor.navigator(), nullptr);
    // Unlike the calls above, this one tells the user: it puts up a popup with text 1607.
    editor.createEmapObjects();
    ASSERT_TRUE(toasts.popup());
    EXPECT_EQ(toasts.popup()->messageText(), languageText(1607));
    // Without this check, the comparison above would also pass if the text were missing and both
    // sides were empty.
    EXPECT_FALSE(languageText(1607).isEmpty());
    Model_MsgHelper::setInstance(nullptr);
}

} // namespace
