// The object widget of the picture map on offscreen widgets: the symbol and
// name plate it draws, the direction arrow, colours, and its alarm labels
// (which label, which icon, blinking, what a press clears).

#include "widget_emap_object.h"

#include "model_settings.h"
#include "ydemap.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Stands in for the canvas as both a real parent widget and the source of the edit mode. The field
// is public so that one test can switch modes between two presses on the same object.
class EditableCanvas : public QWidget, public YdEmapCanvasMode {
public:
    bool editable = false;
    bool isEditable() const override { return editable; }
};

// Fills only the type and name. Every other field keeps the record's own default, and later checks
// rely on that, such as picType 0 and angle 90.
void makeSpot(YdEmapObject &o, const QString &name = QStringLiteral("Gate"))
{
    o.Type = YdEmapObject::HotSpot;
    o.Name = name;
}

TEST(EmapObjectWidget, PlateTextAndArrow)
{
    struct Name { const char *in, *out; };
    // Eight characters is the longest name kept whole. At nine, the first five plus three dots are
    // used, which is eight characters again.
    for (const Name &n : {Name{"12345678", "12345678"}, Name{"123456789", "12345..."}, Name{"", ""}})
        EXPECT_EQ(Widget_emap_Object::plateText(n.in), QString(n.out)) << n.in;
    struct Turn { int angle; const char *picture; int turn; };
    // The right arrow already points to 90 and the left one to 270, so the turn is the difference:
    // 180 - 90 = 90, and 181 - 270 = -89. The picture changes between 180 and 181. 360 takes the
    // right arrow with 360 - 90 = 270, the same rotation as -90 for angle 0.
    const Turn turns[] = {
        {90, "emap/emap-hotspot-right", 0},   {270, "emap/emap-hotspot-left", 0},
        {180, "emap/emap-hotspot-right", 90}, {181, "emap/emap-hotspot-left", -89},
        {0, "emap/emap-hotspot-right", -90},  {360, "emap/emap-hotspot-right", 270},
        {359, "emap/emap-hotspot-left", 89},
    };
    for (const Turn &t : turns) {
        QString picture;
        int turn = 0;
        Widget_emap_Object::directionArrow(t.angle, &picture, &turn);
        EXPECT_EQ(picture, QString(t.picture)) << t.angle;
        EXPECT_EQ(turn, t.turn) << t.angle;
    }
}

TEST(EmapObjectWidget, SymbolByKindMarkerAndStyle)
{
    YdEmapObject camera;
    makeSpot(camera);
    Widget_emap_Object w(&camera);
    EXPECT_EQ(w.symbolPicture(), "emap/emap-hotspot");
    w.setPicType(1);
    EXPECT_EQ(w.symbolPicture(), "emap/emap-hotspot_ball");
    // A dome camera that begins a track shows the marker.
    const char *markers[] = {"emap/emap-hotspot", "emap/emap-hotspot-begin", "emap/emap-hotspot-end",
                             "emap/emap-hotspot-beginend", "emap/emap-hotspot"};
    // Starts at 1, so markers[0] only fills the slot. Picture type 1 is still set here, yet no
    // marker gives the ball picture: a marker wins over the type, and 4 gives the plain symbol.
    for (int m = 1; m <= 4; ++m) {
        w.setTrackMarker(m);
        EXPECT_EQ(w.symbolPicture(), QString(markers[m])) << m;
    }
    // Marker and type go back to 0 so that the next picture depends on the setting alone.
    w.setTrackMarker(0);
    w.setPicType(0);
    Model_Settings::instance()->directionalHotSpots = true;
    EXPECT_EQ(w.symbolPicture(), "emap/emap-hotspot-background");
    // The settings object is shared by the whole process, so the flag must be put back or it would
    // leak into later tests.
    Model_Settings::instance()->directionalHotSpots = false;
    // The record is never changed by what is drawn.
    EXPECT_EQ(camera.picType, 0);

    YdEmapObject link;
    link.Type = YdEmapObject::MapLink;
    EXPECT_EQ(Widget_emap_Object(&link).symbolPicture(), "emap/emap-hot-region");
    YdEmapObject odd;
    odd.Type = 7;
    EXPECT_EQ(Widget_emap_Object(&odd).symbolPicture(), QString());
}

TEST(EmapObjectWidget, ColoursFromTheRecord)
{
    YdEmapObject named;
    makeSpot(named);
    named.ColorName = QStringLiteral("RED");
    named.backGroundColor = QStringLiteral("#00ff00");
    Widget_emap_Object a(&named);
    EXPECT_EQ(a.textColor(), QColor(Qt::red));
    EXPECT_EQ(a.backgroundColor(), QColor(0, 255, 0));
    YdEmapObject plain;
    makeSpot(plain);
    // The text colour falls back to black when empty. The background "Blue" is expected to come
    // out white, although "RED" is accepted as a text colour.
    plain.ColorName.clear();
    plain.backGroundColor = QStringLiteral("Blue");
    Widget_emap_Object b(&plain);
    EXPECT_EQ(b.textColor(), QColor(Qt::black));
    EXPECT_EQ(b.backgroundColor(), QColor(Qt::white));
    EXPECT_EQ(b.iconAreaSize(), QSize(60, 76));
    EXPECT_EQ(b.size(), QSize(135, 78));

    // The name plate is drawn: white fill, black text somewhere in it.
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    const QImage img = b.iconArea()->grab().toImage();
    // A point near the left edge, just inside the plate, where the fill is expected rather than a
    // letter.
    EXPECT_EQ(img.pixelColor(1, 57), QColor(Qt::white));
    // Fonts differ between machines, so no exact text pixel is checked; one pixel with lightness
    // below 100 of 255 is enough.
    bool dark = false;
    for (int x = 0; x < 60 && !dark; ++x)
        for (int y = 56; y < 74 && !dark; ++y)
            dark = img.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(dark);
}

TEST(EmapObjectWidget, AlarmsPickTheirLabelIconAndBlinking)
{
    EditableCanvas canvas;
    YdEmapObject camera;
    makeSpot(camera);
    // The canvas is the Qt parent and deletes the widget, so the test must not.
    auto *w = new Widget_emap_Object(&camera, &canvas);
    // isVisible() is true only when every ancestor is shown, so the label checks below need the
    // canvas on screen.
    canvas.show();
    for (YdLabelForAlarm *l : w->alarmLabels())
        EXPECT_FALSE(l->isVisible());
    struct Case { int kind; const char *label; int labelKind; };
    // Several kinds share one label, which then carries the latest kind. Kind 2 is stored as 4,
    // and 2 itself has no icon path.
    const Case cases[] = {
        {0, "m_motion", 0}, {1, "m_inputIO", 1}, {8, "m_PIR", 8}, {9, "m_covered", 9},
        {5, "m_intelligent", 5}, {23, "m_intelligent", 23}, {44, "m_intelligent", 44},
        {2, "m_intelligent", 4}, {46, "m_Thermal", 46}, {47, "m_Thermal", 47},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        w->showAlarm(c.kind, true);
        YdLabelForAlarm *l = w->findChild<YdLabelForAlarm *>(c.label);
        // Stops the test here, since the pointer is used right after.
        ASSERT_TRUE(l);
        EXPECT_EQ(l->alarmKind, c.labelKind);
        EXPECT_TRUE(l->isVisible());
        EXPECT_TRUE(l->isBlinking());
        ASSERT_FALSE(l->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_FALSE(l->iconPath().isEmpty());
        // It blinks: blank, then the icon again.
        l->toggleIcon();
        EXPECT_TRUE(l->pixmap(Qt::ReturnByValue).isNull());
        l->toggleIcon();
        EXPECT_FALSE(l->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_TRUE(w->alarmShown());
    }
    EXPECT_TRUE(YdLabelForAlarm::iconPathOf(2).isEmpty());
    // An ended alarm leaves its label shown, empty and still.
    w->showAlarm(0, false);
    YdLabelForAlarm *motion = w->findChild<YdLabelForAlarm *>("m_motion");
    EXPECT_TRUE(motion->isVisible());
    EXPECT_FALSE(motion->isBlinking());
    EXPECT_TRUE(motion->pixmap(Qt::ReturnByValue).isNull());
    w->showAlarm(0, true);
    EXPECT_TRUE(motion->isBlinking());

    // Hiding keeps the blinking; a press while editing keeps the labels.
    w->hideAlarmLabels();
    EXPECT_FALSE(motion->isVisible());
    // Visibility and blinking are separate states. alarmShown() follows visibility, so it is false
    // here while the motion label still blinks.
    EXPECT_TRUE(motion->isBlinking());
    EXPECT_FALSE(w->alarmShown());
    // All labels were just hidden, so one must be shown again for the press to have something to
    // keep.
    w->showAlarm(47, true);
    canvas.editable = true;
    QSignalSpy press(w, &Widget_emap_Object::eMapObjectPress);
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(press.size(), 1);
    EXPECT_TRUE(w->findChild<YdLabelForAlarm *>("m_Thermal")->isVisible());
    // In monitoring, a left press clears all six first.
    canvas.editable = false;
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(press.size(), 2);
    // The motion label was hidden but still blinking before this press, so clearing has to stop
    // hidden labels too, not just hide the visible ones.
    for (YdLabelForAlarm *l : w->alarmLabels()) {
        EXPECT_FALSE(l->isVisible()) << l->objectName().toStdString();
        EXPECT_FALSE(l->isBlinking()) << l->objectName().toStdString();
    }
    // Other buttons are not the object's; a double click and the menu are.
    QSignalSpy dbl(w, &Widget_emap_Object::eMapObjectDBPress);
    QSignalSpy menu(w, &Widget_emap_Object::eMapObjectRightPress);
    QTest::mousePress(w, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(press.size(), 2);
    QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dbl.size(), 1);
    // The menu event is sent by hand because the simulated right press above is not relied on to
    // produce one. sendEvent() delivers it before returning, so the count can be read at once.
    QContextMenuEvent ctx(QContextMenuEvent::Mouse, QPoint(5, 5));
    QCoreApplication::sendEvent(w, &ctx);
    EXPECT_EQ(menu.size(), 1);
}

TEST(EmapObjectWidget, DisplayChangesLeaveTheRecord)
{
    YdEmapObject camera;
    makeSpot(camera, "Door");
    Widget_emap_Object w(&camera);
    w.setDisplayName("Other");
    w.setTextColor(Qt::red);
    w.setAngle(10);
    // The setters act on the widget only; the record keeps its name and its default angle.
    EXPECT_EQ(camera.Name, "Door");
    EXPECT_EQ(camera.angle, 90);
    // What the tool tip shows, as the tip renders it.
    auto shown = [&w] {
        QTextDocument d;
        d.setHtml(w.iconArea()->toolTip());
        return d.toPlainText();
    };
    // The tip follows the record's name, not the display name "Other" set above.
    EXPECT_EQ(shown(), "Door");
    camera.Name = "<b>Renamed</b> & co";
    // Called after the record changes to rebuild the tip. Unescaped, the name would render as
    // "Renamed & co" with its tags gone.
    w.refreshToolTip();
    EXPECT_EQ(shown(), "<b>Renamed</b> & co") << "a name is shown as typed, not as markup";
    w.setSelected();
    EXPECT_TRUE(w.isSelected());
    w.setUnselected();
    EXPECT_FALSE(w.isSelected());
}

} // namespace
