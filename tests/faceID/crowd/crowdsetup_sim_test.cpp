// The cross-counting rule editor and the crowd-control set-up page against
// a simulated recorder: the rule read, drawn and edited with mouse events
// over the live picture and written back with every other channel and key
// as the recorder sent them; refusals that send nothing; the live pictures'
// pace and their end; the set-up page's round trip through the AI scene
// page, its member pop-up, alarm linkage, rule and picture dialogs.
#include "crowdsetup_support.h"
#include "preview_fixture.h"

#include "crossgeometry.h"
#include "deviceiteminfo.h"
#include "scenetabbutton.h"
#include "ydaiscene.h"
#include "ydalarmconfigbtn.h"
#include "ydcombobox.h"
#include "ydequipmentmodel.h"
#include "ydscenealarmwidget.h"
#include "ydsceneccountwidget.h"
#include "ydscenedelegates.h"
#include "ydscenegroupchannel.h"
#include "ydsceneimagewidget.h"
#include "ydscenepopupwidget.h"
#include "ydscenesetup.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QMutex>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>

using namespace crowdsetuptest;
using yd::test::waitUntil;

namespace {

// Serves as the key of a refusal in cc_failed and as the path of a fault mode, so a test can spoil
// the save while the range and rule reads keep working.
const char kCrossSet[] = "/API/AI/Setup/CrossCount/Set";
const char kConfigSet[] = "/API/AI/Scenario/CC/Config/Set";

// Builds one rule as the recorder stores it, with coordinates in ten-thousandths of the picture.
// `area` must hold eight numbers, x and y in turn for corners 1 to 4; left out, it is all zero,
// which stands for a rule without an area. rule_colour is there so that a save can be checked for
// handing back a key that the editor has no field for.
QJsonObject rule(int x1, int y1, int x2, int y2, QJsonArray area = QJsonArray{0, 0, 0, 0, 0, 0, 0, 0})
{
    QJsonObject rect;
    // Corner k + 1 takes the numbers at 2k and 2k + 1. For {7250, 5075, 2750, 5075, ...}, k = 1
    // reads 2750 and 5075 into x2 and y2.
    for (int k = 0; k < 4; ++k) {
        rect.insert(QString("x%1").arg(k + 1), area.at(2 * k));
        rect.insert(QString("y%1").arg(k + 1), area.at(2 * k + 1));
    }
    return QJsonObject{{"rule_line", QJsonObject{{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}}},
                       {"rule_rect", rect},
                       {"rule_type", "A->B"},
                       {"rule_colour", "kept"}};
}

// One channel's entry as the simulator holds it. The rule carries no rule_number, which the editor
// adds on a save, so an expected body built from this entry has to add it too. sensitivity is a
// number here although the form holds it as text, and vendor_key has to survive a save unread.
QJsonObject channelEntry(const QString &type, const QJsonObject &r)
{
    return QJsonObject{{"switch", true},          {"type", type},          {"sensitivity", 3},
                       {"start_time", "08:00:00"}, {"end_time", "20:00:00"}, {"iva_lines", true},
                       {"alarm_num", 7},           {"reset_count", false},   {"rule_info", QJsonObject{{"rule_number1", r}}},
                       {"vendor_key", "kept"}};
}

// Fixture for the rule editor and, through CrowdSetupPage, the set-up page. A test calls start()
// first, then puts rules into the simulator, and opens a widget last, since an editor reads the
// recorder when it opens. State is then checked on both sides: in the widget and in what the
// simulator recorded.
class CrowdSetupSim : public previewtest::LiveSim {
protected:
    void SetUp() override
    {
        // The base is set up first and the values it provides are changed afterwards. They have to
        // be in place before a test calls start(), which logs the device in.
        LiveSim::SetUp();
        loadTexts();
        otherFaces["http_api"] = QJsonObject{};
        loginOverWebApi = true;
        // The message helper of this fixture becomes the program's instance, so that
        // toastOf(toasts) reads what the widgets report to the operator.
        Model_MsgHelper::setInstance(&toasts);
        hooks.install();
    }
    void TearDown() override
    {
        // The page goes before the device list, and both before the base's TearDown, because the
        // list was handed the device as a bare pointer and the page works on it.
        page.reset();
        deviceList.reset();
        // toasts is a member of the fixture and dies with it, so the global instance must not go
        // on pointing at it.
        Model_MsgHelper::setInstance(nullptr);
        LiveSim::TearDown();
    }
    // Logs the device in and tells whether it can be reached over the web API. With sceneLogin the
    // login reply also announces the crowd-control scenario, which the set-up page tests use; the
    // editor tests do without it.
    bool start(bool sceneLogin = false)
    {
        // A login alone is not enough: the editor reads and writes over HTTP, and with port type 2
        // its requests cannot go out. The test for refused rules sets that value on purpose.
        if (!sceneLogin)
            return startDevice(4) && device->m_httpObj && device->m_portType != 2;
        // The device information travels as JSON text inside the login reply, hence the object is
        // turned into a compact string and not nested as it is.
        const QJsonObject info{{"result", "success"}, {"data", QJsonObject{{"support_cc_scenario", true}}}};
        if (!startDevice(4, QJsonObject{{"login_code", 151},
                                        {"device_info_text", QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact))}}))
            return false;
        return device->m_httpObj && device->m_portType != 2;
    }
    void setState(const QJsonObject &set) { sim.command("http_api", "device", {{"set", set}}); }
    // Asks the simulator afresh on every call, so a value kept from an earlier call does not
    // follow later saves.
    QJsonObject state() { return sim.command("http_api", "device", {}).value("device").toObject(); }
    // The bodies the simulator has recorded under `key`, oldest first. A key that is absent gives
    // an empty array, which is how the tests see that nothing was sent.
    QJsonArray sets(const char *key) { return state().value(key).toArray(); }
    // CH1 Vehicle with a horizontal line and no area, CH2 with its own rule,
    // IP_CH3 reported with a reason.
    void setRules(const QJsonObject &ch1Rule)
    {
        // CH2 has a rule of its own so that a save of CH1 can be checked for leaving it alone.
        // IP_CH3 holds a reason in place of settings, and such an entry must not be sent back.
        setState({{"cs_cross", QJsonObject{{"CH1", channelEntry("Vehicle", ch1Rule)},
                                           {"CH2", channelEntry("Person", rule(1000, 1000, 4000, 4000))},
                                           {"IP_CH3", QJsonObject{{"reason", "offline"}}}}}});
    }
    // Opens the editor and returns once its save button shows, which happens after both the range
    // and the rule were read. A test that expects a failed read therefore builds the widget
    // itself, or it would wait here for 10 seconds and fail.
    std::unique_ptr<ydSceneCCountWidget> openEditor(int channel = 0)
    {
        auto editor = std::make_unique<ydSceneCCountWidget>(device.get(), channel);
        editor->show();
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns the editor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        EXPECT_TRUE(waitUntil([&] { return editor->form().m_BtnCCsave->isVisible(); }, 10000));
        // repaint() paints at once instead of at the next turn of the event loop, so the rule just
        // read has been drawn before a test measures it or presses on it.
        editor->repaint();
        return editor;
    }
    // A picture point of the editor in widget coordinates.
    static QPoint at(const ydSceneCCountWidget &e, int x, int y) { return e.pictureArea().topLeft() + QPoint(x, y); }
    // Turns recorder units into a widget point. On a picture 800 pixels wide, x = 8000 gives 800 *
    // 8000 / 10000 = 640 pixels from its left edge. The division drops fractions, so a point may
    // lie up to a pixel short of the exact place.
    static QPoint devToPixel(const ydSceneCCountWidget &e, int x, int y)
    {
        const QRect a = e.pictureArea();
        return a.topLeft() + QPoint(a.width() * x / 10000, a.height() * y / 10000);
    }
    QJsonObject lineOf(const ydSceneCCountWidget &e) { return e.currentRule().value("rule_line").toObject(); }
    QJsonObject areaOf(const ydSceneCCountWidget &e) { return e.currentRule().value("rule_rect").toObject(); }

    Model_MsgHelper toasts;
    TestHooks hooks;
    std::unique_ptr<YdEquipmentModel> deviceList;
    std::unique_ptr<ydAIScene> page;
};

// Starts from an all-zero line, draws one with the mouse, saves it and compares the recorded body
// with the entries put in. CH1 must carry the new rule and keep its other settings, while CH2 must
// come back as it was but for the added rule_number.
TEST_F(CrowdSetupSim, ARuleIsReadDrawnWithTheMouseAndWrittenBackWithEveryOtherChannelAsRead)
{
    ASSERT_TRUE(start());
    setRules(rule(0, 0, 0, 0));
    auto editor = openEditor(0);
    EXPECT_EQ(editor->channelKey(), "CH1");
    // "Vehicle" shows as its text and is what the recorder gets back.
    EXPECT_EQ(editor->form().m_CombCCtype->currentText(), languageText(917));
    // The combo box shows translated text while currentType keeps the recorder's own word. Sending
    // the shown text would give the recorder a type that depends on the operator's language.
    EXPECT_EQ(editor->currentType, "Vehicle");
    EXPECT_TRUE(editor->form().m_BtnCCenable->getStatus());
    EXPECT_EQ(editor->form().m_CombCCsensitivity->currentText(), "3");
    EXPECT_EQ(editor->form().m_CombCCdynamic->currentIndex(), 1);
    EXPECT_FALSE(editor->ruleShown()) << "an all-zero line is no rule";
    // Range and Get each put the indicator up for at most 60 s and take it down.
    EXPECT_EQ(hooks.shown, 2);
    EXPECT_EQ(hooks.hidden, hooks.shown);
    // The limit last passed to the indicator, in seconds. It bounds the wait should a reply fail
    // to come.
    EXPECT_EQ(hooks.lastSeconds, 60);

    // A line drawn over the picture gets its default area around it.
    drag(editor.get(), at(*editor, 100, 300), at(*editor, 500, 300));
    editor->repaint();
    ASSERT_TRUE(editor->ruleShown());
    const QJsonObject line = lineOf(*editor);
    // These are recorder units, not pixels, so the lengths below hold for whatever size the window
    // got.
    const QPoint p1(line.value("x1").toInt(), line.value("y1").toInt()), p2(line.value("x2").toInt(), line.value("y2").toInt());
    const double length = std::hypot(p1.x() - p2.x(), p1.y() - p2.y());
    // A line shorter than 200 units would have been dropped on release, so the drag of 400 pixels
    // has to come out above that.
    EXPECT_GT(length, 200);
    const QJsonObject area = areaOf(*editor);
    QPoint c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = QPoint(area.value(QString("x%1").arg(k + 1)).toInt(), area.value(QString("y%1").arg(k + 1)).toInt());
    EXPECT_TRUE(crossgeometry::isConvexQuadrilateral(c[0], c[1], c[2], c[3]));
    // 0.75 of the line long along it, 150 across, centred on its middle.
    EXPECT_NEAR(std::hypot(c[0].x() - c[1].x(), c[0].y() - c[1].y()), 0.75 * length, 3);
    // Corners 1 and 2 run along the line, 2 and 3 across it. A level line from 2000 to 8000 at y =
    // 5000 is 6000 long, so its area is 4500 by 150: x from 2750 to 7250 and y from 4925 to 5075.
    // The tolerance takes up the rounding of corners to whole units.
    EXPECT_NEAR(std::hypot(c[1].x() - c[2].x(), c[1].y() - c[2].y()), 150, 3);
    // Corners 1 and 3 are opposite, so the middle between them is the centre of the area, and it
    // has to fall on the middle of the line.
    EXPECT_NEAR((c[0].x() + c[2].x()) / 2.0, (p1.x() + p2.x()) / 2.0, 2);
    EXPECT_TRUE(editor->grab().save(screenshotPath("crowdsetup_rule_editor.png")));

    QTest::mouseClick(editor->form().m_BtnCCsave, Qt::LeftButton);
    // Waits for the request to reach the simulator. The toast has a wait of its own because it
    // follows the reply, which comes later.
    ASSERT_TRUE(waitUntil([&] { return sets("cs_cross_sets").size() == 1; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return toastOf(toasts) == languageText(222); }, 5000));
    EXPECT_EQ(hooks.shown, 3);
    EXPECT_EQ(hooks.hidden, hooks.shown);
    const QJsonObject sent = sets("cs_cross_sets").at(0).toObject().value("channel_info").toObject();
    EXPECT_EQ(sent.keys(), QStringList({"CH1", "CH2"})) << "the channel reported with a reason is not sent";
    // The expected CH2 is built from the same entry that was put in, with rule_number added, since
    // the editor writes that key into the rules of channels it does not show as well. value()
    // returns copies, so each changed level must be inserted back into the one above.
    QJsonObject ch2 = channelEntry("Person", rule(1000, 1000, 4000, 4000));
    QJsonObject ch2Rule = ch2.value("rule_info").toObject().value("rule_number1").toObject();
    ch2Rule.insert("rule_number", "rule_number1");
    ch2.insert("rule_info", QJsonObject{{"rule_number1", ch2Rule}});
    EXPECT_EQ(sent.value("CH2").toObject(), ch2);
    const QJsonObject ch1 = sent.value("CH1").toObject();
    EXPECT_EQ(ch1.value("type").toString(), "Vehicle");
    EXPECT_EQ(ch1.value("vendor_key").toString(), "kept");
    EXPECT_EQ(ch1.value("alarm_num").toInt(), 7);
    // The sensitivity the form holds as text goes back as a number.
    EXPECT_TRUE(ch1.value("sensitivity").isDouble());
    // toInt() yields its default of 0 for a JSON string, so this too would fail if the text "3"
    // had been sent.
    EXPECT_EQ(ch1.value("sensitivity").toInt(), 3);
    EXPECT_EQ(ch1.value("iva_lines").toBool(), true);
    const QJsonObject sentRule = ch1.value("rule_info").toObject().value("rule_number1").toObject();
    EXPECT_EQ(sentRule.value("rule_number").toString(), "rule_number1");
    EXPECT_EQ(sentRule.value("rule_colour").toString(), "kept");
    EXPECT_EQ(sentRule.value("rule_line").toObject(), line);
    EXPECT_EQ(sentRule.value("rule_rect").toObject(), area);
}

// Draws lines at and beyond the limits. A discarded line leaves the rule all zero and the editor
// without a rule, just as before the drag.
TEST_F(CrowdSetupSim, ShortLinesAndLinesWhoseAreaLeavesThePictureAreDiscarded)
{
    ASSERT_TRUE(start());
    setRules(rule(0, 0, 0, 0));
    auto editor = openEditor(0);
    // The limits are in recorder units but the mouse moves in pixels, so the cases are worked out
    // from the real width. At 800 pixels, w / 50 is 16 pixels or 200 units: the first case draws
    // 15 pixels, 187 units, and the second 20 pixels, 250 units.
    const int w = editor->pictureArea().width();
    const struct {
        const char *what;
        QPoint from, to;
        bool kept;
    } cases[] = {
        // 200 device units are w / 50 pixels across the picture.
        {"just under 200 units", {300, 300}, {300 + w / 50 - 1, 300}, false},
        {"long enough", {300, 300}, {300 + w / 50 + 4, 300}, true},
        {"area past the top edge", {100, 3}, {500, 3}, false},
        {"from the picture's edge", {0, 300}, {400, 300}, false},
    };
    // The third case fails through its area, which reaches 75 units to each side of the line. On a
    // picture 600 pixels high, 3 pixels are 50 units, so the upper corners would lie 25 units
    // above the picture.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        drag(editor.get(), at(*editor, c.from.x(), c.from.y()), at(*editor, c.to.x(), c.to.y()), 4);
        editor->repaint();
        const QJsonObject line = lineOf(*editor);
        // The lines drawn are level, so a kept one has two different x values, while a discarded
        // one has 0 in both.
        EXPECT_EQ(line.value("x1").toInt() != line.value("x2").toInt(), c.kept);
        EXPECT_EQ(editor->ruleShown(), c.kept);
        // Taking the kept line away again does more than test the button: the next case then
        // starts from an empty editor, and a rule left standing could not be mistaken for one that
        // was wrongly kept.
        if (c.kept) {
            // Remove takes it away only once the rule is selected.
            QTest::mouseClick(editor->form().m_BtnCCRemove, Qt::LeftButton);
            EXPECT_TRUE(editor->ruleShown());
            // labelBox() counts from the picture's corner while mouse events count from the
            // widget's, so the box is shifted by the picture's place first.
            const QRect box = editor->labelBox().translated(editor->pictureArea().topLeft());
            sendMouse(editor.get(), QEvent::MouseButtonPress, box.center(), Qt::LeftButton);
            sendMouse(editor.get(), QEvent::MouseButtonRelease, box.center(), Qt::NoButton);
            EXPECT_TRUE(editor->ruleSelected());
            QTest::mouseClick(editor->form().m_BtnCCRemove, Qt::LeftButton);
            EXPECT_FALSE(editor->ruleShown());
            // Removing sets the stored line back to zero and does not merely hide it, so a later
            // save writes a rule without a line.
            EXPECT_EQ(lineOf(*editor).value("x2").toInt(), 0);
        }
    }
}

// Selects the rule and then runs one press, move and release for each kind of drag, comparing the
// whole rule before and after. A move beyond its bounds is refused as a whole and leaves every
// coordinate as it was.
TEST_F(CrowdSetupSim, EachDragModeStopsAtItsBounds)
{
    ASSERT_TRUE(start());
    // A horizontal line of 6000 units with its default-style area.
    setRules(rule(2000, 5000, 8000, 5000, {7250, 5075, 2750, 5075, 2750, 4925, 7250, 4925}));
    auto editor = openEditor(0);
    editor->repaint();
    ASSERT_TRUE(editor->ruleShown());
    // Lines and corners are dragged on a selected rule, and a click on the label is what selects
    // it.
    const QRect box = editor->labelBox().translated(editor->pictureArea().topLeft());
    sendMouse(editor.get(), QEvent::MouseButtonPress, box.center(), Qt::LeftButton);
    sendMouse(editor.get(), QEvent::MouseButtonRelease, box.center(), Qt::NoButton);
    ASSERT_TRUE(editor->ruleSelected());
    editor->repaint();
    const QRect pic = editor->pictureArea();
    // Rounded up, so that dividing units by it gives slightly too few pixels. At a width of 800 it
    // is 13: the drag of corner 1 by 1000 / 13 = 76 pixels is 950 units, from 7250 to 8200. That
    // lies 3200 from the line's middle, past the 3000 that are half its length.
    const int unitsPerPixelX = 10000 / pic.width() + 1;
    struct Case {
        const char *what;
        QPoint from;
        QPoint by;
        int mode;
        bool changes;
    };
    // The points to grab are worked out once, from the rule as it was read, though some cases
    // change it. The order matters for that reason: pushing the line's end outwards comes after
    // the cases that grab it at 8000, and the point (5000, 5000) grabbed afterwards still lies on
    // the longer line.
    const Case cases[] = {
        {"a 3-pixel move is below the threshold", devToPixel(*editor, 8000, 5000), {3, 3}, ydSceneCCountWidget::LinePoint2, false},
        {"corner 1 pulled across the line stops", devToPixel(*editor, 7250, 5075), {0, -20}, 1, false},
        {"corner 1 past half the line's length stops", devToPixel(*editor, 7250, 5075), {1000 / unitsPerPixelX, 0}, 1, false},
        {"corner 1 outwards", devToPixel(*editor, 7250, 5075), {0, 8}, 1, true},
        {"line end dragged past half 100", devToPixel(*editor, 8000, 5000), {-(5990 / unitsPerPixelX), 0}, ydSceneCCountWidget::LinePoint2, false},
        {"line end dragged outwards", devToPixel(*editor, 8000, 5000), {20, 0}, ydSceneCCountWidget::LinePoint2, true},
        {"moving everything off the picture", devToPixel(*editor, 5000, 5000), {0, -pic.height()}, ydSceneCCountWidget::MoveAll, false},
        {"grabbing the line's body 6 pixels below it", devToPixel(*editor, 5000, 5000) + QPoint(0, 6), {0, 10}, ydSceneCCountWidget::MoveAll, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew in each pass, because the cases that are meant to change the rule leave it
        // changed for the next one.
        const QJsonObject before = editor->currentRule();
        sendMouse(editor.get(), QEvent::MouseButtonPress, c.from, Qt::LeftButton);
        // The press alone decides the mode, before any movement. That is why the first case
        // already reports the line's end although its 3 pixels will not move it. For corners the
        // mode is the corner's number.
        EXPECT_EQ(editor->dragMode(), c.mode);
        // One move, as a held button reports it.
        sendMouse(editor.get(), QEvent::MouseMove, c.from + c.by, Qt::LeftButton);
        sendMouse(editor.get(), QEvent::MouseButtonRelease, c.from + c.by, Qt::NoButton);
        EXPECT_EQ(editor->currentRule() != before, c.changes);
        // The release ends the drag even when the move was refused; otherwise a later move would
        // still pull at the old corner.
        EXPECT_EQ(editor->dragMode(), ydSceneCCountWidget::NoDrag);
        editor->repaint();
    }
    EXPECT_TRUE(editor->grab().save(screenshotPath("crowdsetup_rule_selected.png")));
}

// A rule may have a line and no area. Dragging such a line must work without the missing area
// being checked against the picture or created again, and the save must accept it.
TEST_F(CrowdSetupSim, ALineWithoutAnAreaMovesAndSavesWithoutOne)
{
    ASSERT_TRUE(start());
    // The recorder's rule has its line but its area removed (all zero).
    setRules(rule(2000, 5000, 8000, 5000));
    auto editor = openEditor(0);
    editor->repaint();
    ASSERT_TRUE(editor->ruleShown());
    const QRect box = editor->labelBox().translated(editor->pictureArea().topLeft());
    sendMouse(editor.get(), QEvent::MouseButtonPress, box.center(), Qt::LeftButton);
    sendMouse(editor.get(), QEvent::MouseButtonRelease, box.center(), Qt::NoButton);
    ASSERT_TRUE(editor->ruleSelected());
    editor->repaint();
    const struct {
        const char *what;
        bool byEnd; // the line's second end, else its middle
        QPoint by;
        int mode;
    } cases[] = {
        {"the line's body to the right and down", false, {20, 10}, ydSceneCCountWidget::MoveAll},
        {"the line's body to the left and up", false, {-20, -10}, ydSceneCCountWidget::MoveAll},
        {"the line's end outwards", true, {20, 0}, ydSceneCCountWidget::LinePoint2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Read in each pass, since the line really moves here and the next point to grab has to be
        // found on its new place. For the rule as read, the middle is (2000 + 8000) / 2 = 5000.
        const QJsonObject line = lineOf(*editor);
        const int x1 = line.value("x1").toInt(), y1 = line.value("y1").toInt();
        const int x2 = line.value("x2").toInt(), y2 = line.value("y2").toInt();
        const QPoint from = c.byEnd ? devToPixel(*editor, x2, y2) : devToPixel(*editor, (x1 + x2) / 2, (y1 + y2) / 2);
        sendMouse(editor.get(), QEvent::MouseButtonPress, from, Qt::LeftButton);
        EXPECT_EQ(editor->dragMode(), c.mode);
        sendMouse(editor.get(), QEvent::MouseMove, from + c.by, Qt::LeftButton);
        sendMouse(editor.get(), QEvent::MouseButtonRelease, from + c.by, Qt::NoButton);
        EXPECT_NE(lineOf(*editor), line) << "the line moves";
        for (const QString &k : areaOf(*editor).keys())
            EXPECT_EQ(areaOf(*editor).value(k).toInt(), 0) << "the removed area stays removed: " << k.toStdString();
        editor->repaint();
    }
    // Clears older messages so that, if the save does not arrive, the text printed with the
    // failure belongs to this save.
    hideToast(toasts);
    QTest::mouseClick(editor->form().m_BtnCCsave, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sets("cs_cross_sets").size() == 1; }, 10000)) << toastOf(toasts).toStdString();
    const QJsonObject sent = sets("cs_cross_sets").at(0).toObject().value("channel_info").toObject().value("CH1").toObject();
    const QJsonObject sentRule = sent.value("rule_info").toObject().value("rule_number1").toObject();
    // The body must match what the editor holds after three drags, and by the next check the zero
    // area goes out as zeros.
    EXPECT_EQ(sentRule.value("rule_line").toObject(), lineOf(*editor));
    EXPECT_EQ(sentRule.value("rule_rect").toObject(), areaOf(*editor));
}

// The first half provokes refusals made by the editor itself, the second one made by the recorder.
// The area it starts with crosses itself: the side from (4000, 5200) to (3000, 4800) meets the one
// from (3000, 5200) to (4000, 4800) at (3500, 5000), so its corners form no convex shape.
TEST_F(CrowdSetupSim, RefusedFormsAndAreasSendNothingAndRefusalsNameTheConflicts)
{
    ASSERT_TRUE(start());
    // A bow-tie area, as a recorder might hold it.
    setRules(rule(2000, 5000, 8000, 5000, {4000, 5200, 3000, 4800, 3000, 5200, 4000, 4800}));
    auto editor = openEditor(0);
    // Kept so that the second case can put the connection back after the first one took it away.
    const int status = device->m_connStatus;
    // The cases build on one another and must stay in this order. The second restores the
    // connection before it takes the right away, and the third restores the right so that the area
    // is what remains to be refused.
    const struct {
        const char *what;
        std::function<void()> prepare;
        int toast;
    } refused[] = {
        {"the recorder is offline", [&] { device->m_connStatus = 0; }, 1199},
        {"no right",
         [&] {
             device->m_connStatus = status;
             hooks.allowed = false;
         },
         1752},
        {"a non-convex area", [&] { hooks.allowed = true; }, 1499},
        {"start after end",
         [&] {
             editor->form().m_TimeCCstartTime->setTime(QTime(21, 0));
             drag(editor.get(), QPoint(), QPoint());
         },
         473},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        hideToast(toasts);
        r.prepare();
        // The toast is read straight after the click, without a wait, because these refusals are
        // decided before a request goes out.
        QTest::mouseClick(editor->form().m_BtnCCsave, Qt::LeftButton);
        EXPECT_EQ(toastOf(toasts), languageText(r.toast));
    }
    // Gives a request sent by mistake time to reach the simulator; without the pause the empty
    // list would prove nothing.
    QTest::qWait(300);
    EXPECT_TRUE(sets("cs_cross_sets").isEmpty());

    // Equal times pass; the recorder refuses for two conflicting functions.
    editor->form().m_TimeCCstartTime->setTime(QTime(20, 0));
    setRules(rule(2000, 5000, 8000, 5000, {7250, 5075, 2750, 5075, 2750, 4925, 7250, 4925}));
    // The new rule with its convex area is read by opening another editor. The first one is
    // destroyed when the new one has loaded and takes its place.
    editor = openEditor(0);
    editor->form().m_TimeCCstartTime->setTime(editor->form().m_TimeCCendTime->time());
    // The simulator now refuses the save and names two functions that exclude each other. The
    // codes are the recorder's and the operator must see their texts.
    setState({{"cs_cross_refusal", QJsonArray{QJsonObject{{"mutual_array", QJsonArray{"PD&VD", "CC"}}}}}});
    hideToast(toasts);
    QTest::mouseClick(editor->form().m_BtnCCsave, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !toastOf(toasts).isEmpty(); }, 10000));
    // The sentence comes first, then the names in the order of the array, joined by a comma
    // without a space.
    EXPECT_EQ(toastOf(toasts), languageText(1508) + languageText(1378) + "," + languageText(1448));
}

// The range says which settings a channel offers, and a setting it leaves out has no filled
// control in the form. Each case removes keys from the range and checks that the save returns the
// values that were read and not what an unfilled control would give.
TEST_F(CrowdSetupSim, SettingsTheRangeDoesNotOfferGoBackAsRead)
{
    ASSERT_TRUE(start());
    // The full range is kept so that each case removes its keys from a complete copy and the gaps
    // do not add up from one case to the next.
    const QJsonObject ranges = state().value("cs_cross_range").toObject();
    // Values a form left unfilled would not give: the switch on, no line
    // marking, a late window.
    QJsonObject entry = channelEntry("Vehicle", rule(2000, 5000, 8000, 5000, {7250, 5075, 2750, 5075, 2750, 4925, 7250, 4925}));
    entry["iva_lines"] = false;
    entry["start_time"] = "09:30:00";
    entry["end_time"] = "18:15:00";
    const struct {
        const char *what;
        QStringList missing;
    } cases[] = {
        {"no switch", {"switch"}},
        {"no line marking", {"iva_lines"}},
        {"no type", {"type"}},
        {"no sensitivity", {"sensitivity"}},
        {"no end time", {"end_time"}},
        {"no window", {"start_time", "end_time"}},
    };
    int sent = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject ch1 = ranges.value("CH1").toObject();
        QJsonObject items = ch1.value("items").toObject();
        for (const QString &k : c.missing)
            items.remove(k);
        ch1["items"] = items;
        QJsonObject r = ranges;
        r["CH1"] = ch1;
        setState({{"cs_cross_range", r}, {"cs_cross", QJsonObject{{"CH1", entry}}}});
        auto editor = openEditor(0);
        hideToast(toasts);
        QTest::mouseClick(editor->form().m_BtnCCsave, Qt::LeftButton);
        // The simulator's list grows over the cases, so the wait is for one more than before and
        // not for a list of one.
        ASSERT_TRUE(waitUntil([&] { return sets("cs_cross_sets").size() == sent + 1; }, 10000)) << toastOf(toasts).toStdString();
        ++sent;
        const QJsonObject back = sets("cs_cross_sets").last().toObject().value("channel_info").toObject().value("CH1").toObject();
        // A JSON document holds an array or an object at its top, so each value is wrapped in an
        // array to be written out. The comparison then sees types as well: 3 becomes [3] and "3"
        // becomes ["3"].
        for (const char *k : {"switch", "type", "sensitivity", "start_time", "end_time", "iva_lines", "alarm_num", "reset_count"})
            EXPECT_EQ(QJsonDocument(QJsonArray{back.value(k)}).toJson(QJsonDocument::Compact),
                      QJsonDocument(QJsonArray{entry.value(k)}).toJson(QJsonDocument::Compact))
                << k;
    }
}

// Tells a channel that cannot count apart from a range that cannot be read. The first gets a hint
// of its own, no toast and the live picture; the others get the general failure as hint and toast
// and open no stream. None of them offers the save button.
TEST_F(CrowdSetupSim, BrokenRepliesAndAChannelTheRecorderLacksShowTheHint)
{
    ASSERT_TRUE(start());
    setRules(rule(0, 0, 0, 0));
    const struct {
        const char *what;
        int channel;
        QJsonObject mode;
        int hint;
        // The number of the expected text, or -1 where no toast may appear.
        int toast;
        bool stream;
    } cases[] = {
        // The picture still shows where the rule would be drawn.
        {"a channel without cross counting", 3, {{"mode", "auto"}}, 1039, -1, true},
        {"a range that is no JSON", 0, {{"mode", "nonjson"}}, 373, 373, false},
        {"an empty range", 0, {{"mode", "error"}, {"status", 200}, {"body", QJsonObject{}}}, 373, 373, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject mode = c.mode;
        mode["path"] = "/API/AI/Setup/CrossCount/Range";
        sim.command("http_api", "mode", mode);
        hideToast(toasts);
        // Built on the stack, so the editor is gone at the end of the pass, before the next case
        // changes how the simulator answers.
        ydSceneCCountWidget editor(device.get(), c.channel);
        editor.show();
        ASSERT_TRUE(waitUntil([&] { return editor.form().m_labHint->isVisible(); }, 10000));
        EXPECT_EQ(editor.form().m_labHint->text(), languageText(c.hint));
        EXPECT_FALSE(editor.form().m_BtnCCsave->isVisible());
        // The hint may show before everything else has settled, so a stream or a toast that comes
        // a little later still gets counted.
        QTest::qWait(100);
        EXPECT_EQ(editor.streamOpen(), c.stream);
        EXPECT_EQ(toastOf(toasts), c.toast < 0 ? QString() : languageText(c.toast));
    }
    sim.command("http_api", "mode", {{"path", "/API/AI/Setup/CrossCount/Range"}, {"mode", "auto"}});
}

// Covers the three stages at which a rule can fail: reading it, saving it, and not being able to
// send at all. In the first and last the editor must offer no save button; after a refused save
// the button has to stay.
TEST_F(CrowdSetupSim, ARefusedRuleOffersNothingToSaveAndARefusedSaveSaysWhy)
{
    ASSERT_TRUE(start());
    setRules(rule(1000, 2000, 6000, 2000));
    const char kRange[] = "/API/AI/Setup/CrossCount/Range";
    const char kGet[] = "/API/AI/Setup/CrossCount/Get";
    // Lifts both kinds of fault: the refusals with a reason, held in cc_failed by path, and the
    // modes that replace the answer of a path. It runs before each case so that a fault of the
    // previous one cannot cause the result.
    const auto reset = [&] {
        setState({{"cc_failed", QJsonObject{}}});
        for (const char *path : {kRange, kGet, kCrossSet})
            sim.command("http_api", "mode", {{"path", path}, {"mode", "auto"}});
        hideToast(toasts);
    };
    // Reading: a form of defaults from a refused reply would be saved over
    // the channel's rule.
    const struct {
        const char *what;
        std::function<void()> fault;
        QString toast;
    } reads[] = {
        {"the range refused", [&] { setState({{"cc_failed", QJsonObject{{kRange, "Rules locked"}}}}); }, "Rules locked"},
        {"the rule refused", [&] { setState({{"cc_failed", QJsonObject{{kGet, "Rules locked"}}}}); }, "Rules locked"},
        {"the rule refused without a reason",
         [&] { sim.command("http_api", "mode", {{"path", kGet}, {"mode", "reply"}, {"body", QJsonObject{{"result", "failed"}}}}); },
         languageText(373)},
        {"the rule no JSON", [&] { sim.command("http_api", "mode", {{"path", kGet}, {"mode", "nonjson"}}); }, languageText(373)},
    };
    // The toast gives the recorder's reason where there is one and the general text 373 otherwise,
    // while the hint in the editor is text 373 in every case.
    for (const auto &c : reads) {
        SCOPED_TRACE(c.what);
        reset();
        c.fault();
        const int saved = sets("cs_cross_sets").size();
        ydSceneCCountWidget editor(device.get(), 0);
        editor.show();
        ASSERT_TRUE(waitUntil([&] { return editor.form().m_labHint->isVisible(); }, 10000));
        QTest::qWait(200);
        EXPECT_EQ(editor.form().m_labHint->text(), languageText(373));
        EXPECT_FALSE(editor.form().m_BtnCCsave->isVisible());
        EXPECT_FALSE(editor.streamOpen());
        EXPECT_EQ(toastOf(toasts), c.toast);
        // Each wait put up was taken down again; a path that returned early on a refusal would
        // leave the two counts apart.
        EXPECT_EQ(hooks.hidden, hooks.shown);
        EXPECT_EQ(sets("cs_cross_sets").size(), saved);
    }

    // Saving: the recorder's refusal is named, never "saved".
    const struct {
        const char *what;
        QJsonObject mode;
        const char *reason;   // a refusal by the simulator with this reason
        // A refusal without a reason reads differently here: text 1061 for a save, where the same
        // reply to a read gives 373. A reply that is no JSON gives 373 in both.
        QString toast;
    } saves[] = {
        {"refused with a reason", {}, "Rules locked", "Rules locked"},
        {"refused without one", {{"mode", "reply"}, {"body", QJsonObject{{"result", "failed"}}}}, nullptr, languageText(1061)},
        {"no JSON", {{"mode", "nonjson"}}, nullptr, languageText(373)},
    };
    for (const auto &c : saves) {
        SCOPED_TRACE(c.what);
        reset();
        // The editor loads before the fault is set, so it starts with a rule it has read and a
        // save button to press.
        auto editor = openEditor(0);
        const QJsonObject before = state().value("cs_cross").toObject();
        if (c.reason)
            setState({{"cc_failed", QJsonObject{{kCrossSet, c.reason}}}});
        if (!c.mode.isEmpty()) {
            QJsonObject m = c.mode;
            m["path"] = kCrossSet;
            sim.command("http_api", "mode", m);
        }
        hideToast(toasts);
        QTest::mouseClick(editor->form().m_BtnCCsave, Qt::LeftButton);
        // Waits for the indicator to go as well as for the toast, since the two need not change at
        // the same moment.
        ASSERT_TRUE(waitUntil([&] { return hooks.hidden == hooks.shown && !toastOf(toasts).isEmpty(); }, 10000));
        EXPECT_EQ(toastOf(toasts), c.toast);
        // The rules held by the simulator are the same as before the click, so the refused save
        // changed nothing there.
        EXPECT_EQ(state().value("cs_cross").toObject(), before);
        EXPECT_TRUE(editor->form().m_BtnCCsave->isVisible());
    }
    reset();

    // A request that could not go out (no web API to the recorder) is not
    // waited for: the editor says at once that it has no rule.
    const int shown = hooks.shown, hidden = hooks.hidden;
    const int portType = device->m_portType;
    device->m_portType = 2;
    {
        ydSceneCCountWidget editor(device.get(), 0);
        editor.show();
        EXPECT_TRUE(waitUntil([&] { return editor.form().m_labHint->isVisible(); }, 5000));
        EXPECT_EQ(editor.form().m_labHint->text(), languageText(373));
        EXPECT_EQ(toastOf(toasts), languageText(373));
        EXPECT_EQ(hooks.shown - shown, hooks.hidden - hidden) << "no wait left standing";
        EXPECT_FALSE(editor.form().m_BtnCCsave->isVisible());
    }
    // Put back so that the device is taken down in the state in which it logged in.
    device->m_portType = portType;
}

// Follows the live pictures through their life: the pace while the stream runs, the end of it at a
// logout, and a second editor whose stream must not wake the first one's.
TEST_F(CrowdSetupSim, PicturesComeAtMostEveryTwoHundredMillisecondsAndStopWithTheStream)
{
    ASSERT_TRUE(start());
    setRules(rule(0, 0, 0, 0));
    auto editor = openEditor(0);
    ASSERT_TRUE(editor->streamOpen());
    // The lambda below runs in whichever thread emits the signal, while the test reads the list
    // from its own, so each access takes this lock.
    QMutex lock;
    QList<qint64> times;
    QElapsedTimer clock;
    clock.start();
    // A direct connection records the moment of emission. A queued one would record when the event
    // loop got round to it, which would blur the gaps being measured.
    QObject::connect(editor.get(), &ydSceneCCountWidget::sendPicture, editor.get(), [&](QImage) {
        QMutexLocker l(&lock);
        times << clock.elapsed();
    }, Qt::DirectConnection);
    ASSERT_TRUE(waitUntil([&] { QMutexLocker l(&lock); return times.size() >= 4; }, 15000));
    {
        QMutexLocker l(&lock);
        // The gate is taken before each picture is converted and scaled, and
        // that work takes longer under load for one than for the next: a
        // single gap may come out short, the run as a whole may not. A stream
        // let through unpaced would give the camera's 40 ms gaps.
        for (int i = 1; i < times.size(); ++i)
            EXPECT_GT(times.at(i) - times.at(i - 1), 100) << i;
        // Four pictures have three gaps, so the run must last at least 200 * 3 - 100 = 500 ms.
        EXPECT_GE(times.last() - times.first(), 200 * (times.size() - 1) - 100);
    }
    // The picture shown is the stream's, scaled to the picture area.
    ASSERT_TRUE(waitUntil([&] { return !editor->picture().toImage().pixelColor(10, 10).operator==(QColor(Qt::gray)); }, 5000));
    EXPECT_EQ(editor->picture().size(), editor->pictureArea().size());
    EXPECT_TRUE(editor->grab().save(screenshotPath("crowdsetup_rule_editor_live.png")));
    // One channel's logout leaves it; the device's closes it.
    emit device->DevLogout(qulonglong(device->m_id), 2);
    // The editor shows channel 0 and the logout named channel 2. The -1 in the next signal stands
    // for the whole device.
    EXPECT_TRUE(editor->streamOpen());
    emit device->DevLogout(qulonglong(device->m_id), -1);
    EXPECT_FALSE(editor->streamOpen());
    // A picture already being worked on when the stream closed may still arrive, so the count is
    // taken after a short pause.
    QTest::qWait(300);
    int count;
    {
        QMutexLocker l(&lock);
        count = times.size();
    }
    // More than three times the 200 ms pace, so a stream that was still running would have
    // delivered further pictures by now.
    QTest::qWait(700);
    {
        QMutexLocker l(&lock);
        EXPECT_EQ(times.size(), count);
    }
    EXPECT_TRUE(waitUntil([&] { return sim.command("sdk", "stats").value("streams").toInt() == 0; }, 5000));

    // Another editor's replies are not this one's: it keeps its stream shut.
    // Closing that editor ends its own stream, on the channel it asked for.
    auto second = openEditor(1);
    EXPECT_FALSE(editor->streamOpen());
    ASSERT_TRUE(second->streamOpen());
    ASSERT_TRUE(waitUntil([&] { return sim.command("sdk", "stats").value("streams").toInt() == 1; }, 5000));
    // One entry, although the first editor asked for a stream earlier: the list covers streams
    // that are open now, so entry 0 belongs to the second editor.
    const QJsonArray asked = sim.command("sdk", "stats").value("stream_requests").toArray();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).toObject().value("channel").toInt(), 1);
    second.reset();
    EXPECT_TRUE(waitUntil([&] { return sim.command("sdk", "stats").value("streams").toInt() == 0; }, 5000));
}

// ------------------------------------------------------------ set-up page

class CrowdSetupPage : public CrowdSetupSim {
protected:
    // Brings the set-up page up the way an operator does: log in, pick the one scene in the list,
    // press the set-up button. The device has to be in the list before the page is made. Returns
    // false when the login fails, the list does not hold exactly one entry, or the tables stay
    // unfilled.
    bool openPage()
    {
        if (!start(true))
            return false;
        buildTree();
        deviceList = std::make_unique<YdEquipmentModel>();
        deviceList->addDevice(device.get(), false);
        page = std::make_unique<ydAIScene>();
        page->resize(1280, 760);
        page->show();
        QListWidget *list = page->form().m_pListGroup;
        if (list->count() != 1)
            return false;
        // The rectangle of an item is given in the coordinates of the list's viewport, so the
        // click goes there and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QTest::mouseClick(page->form().m_pBtnSetup, Qt::LeftButton);
        // Three rows are CH1, CH2 and IP_CH3. The apply button is waited for as well, because a
        // click on it while it is disabled would do nothing.
        return waitUntil([&] { return setup()->channelModel()->rowCount() == 3 && setup()->applyButton()->isEnabled(); }, 15000);
    }
    ydSceneSetup *setup() const { return page->form().m_pSetupScene; }
    // `part` is one of the delegates' own functions that place a control inside a cell. Using it
    // here keeps the clicks on the controls if their layout changes.
    QPoint cellPoint(QTableView *t, int row, int column, QRect (*part)(const QRect &))
    {
        return part(t->visualRect(t->model()->index(row, column))).center();
    }
    void clickCell(QTableView *t, int row, int column, QRect (*part)(const QRect &))
    {
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cellPoint(t, row, column, part));
    }
    // A copy of one channel's row as the model holds it, edits included. An unknown key gives an
    // empty map.
    const crowdsetup::ParamMap channelValues(const QString &key) { return setup()->channelModel()->valueMap().value(key); }
};

// Edits the page through its pop-up, switches, alarm dialog and signage box, applies once, and
// checks the one body that goes out: the edits are in it, and notes, alarm outputs and the second
// group are as the recorder had them.
TEST_F(CrowdSetupPage, EditsRoundTripWithUnknownKeysAndOtherEntriesIntact)
{
    ASSERT_TRUE(openPage());
    QTableView *channels = setup()->channelTable();
    QTableView *groups = setup()->groupTable();
    EXPECT_EQ(setup()->channelModel()->rowKey(2), "IP_CH3");
    EXPECT_TRUE(setup()->advertiseBox()->isChecked());
    EXPECT_EQ(setup()->spinBox()->value(), 5);

    // Group1's member pop-up offers the channels that do not count on their
    // own: CH1 (its member, checked) and IP_CH3; CH2 counts alone.
    clickCell(groups, 0, 1, &ydSceneGroupDelegate::pictureRect);
    ydScenePopupWidget *popup = setup()->memberPopup();
    ASSERT_NE(popup, nullptr);
    QStringList offered, checked;
    for (QCheckBox *b : popup->entryBoxes()) {
        offered << b->text();
        if (b->isChecked())
            checked << b->text();
    }
    EXPECT_EQ(offered, QStringList({crowdsetup::channelLabel("CH1"), crowdsetup::channelLabel("IP_CH3")}));
    EXPECT_EQ(checked, QStringList({crowdsetup::channelLabel("CH1")}));
    popup->grab().save(screenshotPath("crowdsetup_member_popup.png"));
    // A check box reacts to its mark and text, not to its full width, so the click goes 5 pixels
    // from the left edge and not to the middle.
    for (QCheckBox *b : popup->entryBoxes())
        if (!b->isChecked())
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, b->height() / 2));
    // Groups are counted from 0, so 0 means Group1 and not "no group". A tick in the pop-up
    // reaches the channel table at once, without an apply.
    EXPECT_EQ(channelValues("IP_CH3").value("channel_group").toInt(), 0);
    // As a group member the channel no longer counts on its own, so its switch becomes inactive.
    EXPECT_FALSE(setup()->channelModel()->index(2, 1).data(crowdsetup::ActiveRole).toBool());
    popup->close();

    // The switch of a grouped channel does not move; a free one does.
    clickCell(channels, 0, 1, &ydSceneDelegateBase::checkRect);
    EXPECT_FALSE(channelValues("CH1").value("channel_switch").toBool());
    clickCell(channels, 1, 1, &ydSceneDelegateBase::checkRect);
    EXPECT_FALSE(channelValues("CH2").value("channel_switch").toBool());

    // The alarm linkage: a cancel leaves the row, OK takes the choice.
    for (bool accept : {false, true}) {
        // The handler must be set before the click, because the dialog runs its own event loop and
        // clickCell() does not return until it is closed. A failed ASSERT in here leaves the
        // lambda and not the test.
        onNextModal([accept](QDialog *d) {
            auto *w = d->findChild<ydSceneAlarmWidget *>();
            ASSERT_NE(w, nullptr);
            w->buzzerBox()->setCurrentIndex(2);
            if (accept)
                w->grab().save(screenshotPath("crowdsetup_alarm_linkage.png"));
            QTest::mouseClick(accept ? w->okButton() : w->cancelButton(), Qt::LeftButton);
        });
        clickCell(channels, 0, 4, &ydSceneDelegateBase::buttonRect);
        // The buzzer choice was changed in both passes, so "10" after the cancel shows that the
        // dialog works on a copy until OK is pressed.
        EXPECT_EQ(channelValues("CH1").value("chn_buzzer").toString(), accept ? "20" : "10") << accept;
    }
    EXPECT_TRUE(page->grab().save(screenshotPath("crowdsetup_page.png")));

    // Not keeping the aspect ratio means stretching: the live page hears it.
    QSignalSpy signage(setup(), &ydSceneSetup::imageConfigChange);
    QTest::mouseClick(setup()->keepRatioBox(), Qt::LeftButton);
    ASSERT_EQ(signage.size(), 1);
    // Advertising on, stretching on and a dwell time of 5, the same values that the apply below
    // sends as adSwitch, ad_displayMode and ad_seqTime.
    EXPECT_EQ(signage.at(0), (QList<QVariant>{true, true, 5}));
    EXPECT_EQ(page->form().m_pGroupChanelScene->advertisingSeconds(), 5);

    hideToast(toasts);
    QTest::mouseClick(setup()->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sets("cs_config_sets").size() == 1; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return toastOf(toasts) == languageText(222); }, 5000));
    const QJsonObject sent = sets("cs_config_sets").at(0).toObject();
    EXPECT_EQ(sent.value("ad_seqTime").toInt(), 5);
    EXPECT_TRUE(sent.value("adSwitch").toBool());
    EXPECT_TRUE(sent.value("ad_displayMode").toBool());
    const QJsonObject ch = sent.value("channel_info").toObject();
    EXPECT_EQ(ch.keys(), QStringList({"CH1", "CH2", "IP_CH3"}));
    for (const QString &k : ch.keys())
        EXPECT_EQ(ch.value(k).toObject().value("chn_note").toString(), "kept") << k.toStdString();
    EXPECT_EQ(ch.value("CH1").toObject().value("chn_buzzer").toString(), "20");
    // The alarm dialog was accepted with a new buzzer value, and the outputs that were not touched
    // in it must not be lost.
    EXPECT_EQ(ch.value("CH1").toObject().value("chn_alarm_out").toArray(), QJsonArray{"Local->1"});
    EXPECT_FALSE(ch.value("CH2").toObject().value("channel_switch").toBool());
    EXPECT_EQ(ch.value("IP_CH3").toObject().value("channel_group").toInt(), 0);
    const QJsonObject gr = sent.value("group_info").toObject();
    EXPECT_EQ(gr.value("Group2").toObject().value("alarm_type").toString(), "Vehicle");
    EXPECT_EQ(gr.value("Group1").toObject().value("grp_note").toString(), "kept");
    EXPECT_EQ(gr.value("Group1").toObject().value("start_time").toString(), "08:00:00");
}

// Checks the right and the groups' times. Group1 starts at 08:00:00, so an end of 07:59:59 is one
// second too early; text that cannot be read as a time is refused with the same message.
TEST_F(CrowdSetupPage, RefusedSavesSendNothing)
{
    ASSERT_TRUE(openPage());
    ydSceneGroupModel *groups = setup()->groupModel();
    const struct {
        const char *what;
        bool allowed;
        const char *end;
        int toast;
    } cases[] = {
        {"no right", false, "20:00:00", 1752},
        {"a group that ends before it starts", true, "07:59:59", 473},
        {"an end that is no time", true, "xx", 473},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        hooks.allowed = c.allowed;
        // Column 5 is the end time. Writing through the model takes the same way as an edit in the
        // table and leaves the other columns alone.
        groups->setData(groups->index(0, 5), QString(c.end), crowdsetup::ValueRole);
        hideToast(toasts);
        QTest::mouseClick(setup()->applyButton(), Qt::LeftButton);
        EXPECT_EQ(toastOf(toasts), languageText(c.toast));
    }
    QTest::qWait(300);
    EXPECT_TRUE(sets("cs_config_sets").isEmpty());
    // Equal start and end pass.
    groups->setData(groups->index(0, 5), QString("08:00:00"), crowdsetup::ValueRole);
    // The right is back from the last two cases, so the equal times are what this save is judged
    // on.
    QTest::mouseClick(setup()->applyButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return sets("cs_config_sets").size() == 1; }, 10000));
}

// Switching to the live page and back must not read the recorder again, since that would overwrite
// edits that were not applied. Refresh, on the other hand, has to replace them.
TEST_F(CrowdSetupPage, UnsavedEditsSurviveALookAtTheLivePage)
{
    ASSERT_TRUE(openPage());
    ydSceneGroupModel *groups = setup()->groupModel();
    ydSceneChannelModel *channels = setup()->channelModel();
    const int capacity = groups->valueMap().value("Group1").value("group_capacity").toInt();
    groups->setData(groups->index(0, 3), capacity + 30, crowdsetup::ValueRole);
    groups->setData(groups->index(0, 5), QString("21:30:00"), crowdsetup::ValueRole);
    channels->setData(channels->index(1, 2), 77, crowdsetup::ValueRole);
    // Whole copies of both tables are kept, so a loss in a column that was not edited would show
    // too.
    const crowdsetup::SectionMap editedGroups = groups->valueMap();
    const crowdsetup::SectionMap editedChannels = channels->valueMap();

    QTest::mouseClick(page->form().m_pBtnChannel, Qt::LeftButton);
    QTest::mouseClick(page->form().m_pBtnSetup, Qt::LeftButton);
    EXPECT_EQ(groups->valueMap(), editedGroups);
    EXPECT_EQ(channels->valueMap(), editedChannels);
    EXPECT_EQ(groups->valueMap().value("Group1").value("group_capacity").toInt(), capacity + 30);

    // Apply sends what the operator sees.
    QTest::mouseClick(setup()->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sets("cs_config_sets").size() == 1; }, 10000));
    const QJsonObject sent = sets("cs_config_sets").at(0).toObject();
    EXPECT_EQ(sent.value("group_info").toObject().value("Group1").toObject().value("group_capacity").toInt(), capacity + 30);
    EXPECT_EQ(sent.value("group_info").toObject().value("Group1").toObject().value("end_time").toString(), "21:30:00");
    EXPECT_EQ(sent.value("channel_info").toObject().value("CH2").toObject().value("channel_capacity").toInt(), 77);

    // A new read of the recorder does replace the tables.
    groups->setData(groups->index(0, 3), capacity + 40, crowdsetup::ValueRole);
    // Each value taken out of a JSON object is a copy, so the change is inserted back level by
    // level, from the group up to the configuration.
    QJsonObject config = state().value("cs_config").toObject();
    QJsonObject info = config.value("group_info").toObject();
    QJsonObject g1 = info.value("Group1").toObject();
    // One above the original differs from the 30 and the 40 added in the table, so the wait below
    // can end only with the value read from the recorder.
    g1.insert("group_capacity", capacity + 1);
    info.insert("Group1", g1);
    config.insert("group_info", info);
    setState({{"cs_config", config}});
    QTest::mouseClick(setup()->refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil(
        [&] { return groups->valueMap().value("Group1").value("group_capacity").toInt() == capacity + 1; }, 10000));
}

// The recorder may leave ad_seqTime out. The page then falls back to its default, shows it in the
// spin box, and sends it with the next apply, so the key exists from then on.
TEST_F(CrowdSetupPage, AConfigurationWithoutADwellTimeTakesTheDefault)
{
    ASSERT_TRUE(openPage());
    QJsonObject config = state().value("cs_config").toObject();
    config.remove("ad_seqTime");
    setState({{"cs_config", config}});
    QTest::mouseClick(setup()->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return setup()->dwellTime() == ydSceneSetup::kDefaultDwellSeconds; }, 10000));
    EXPECT_EQ(setup()->spinBox()->value(), ydSceneSetup::kDefaultDwellSeconds);
    QTest::mouseClick(setup()->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sets("cs_config_sets").size() == 1; }, 10000));
    EXPECT_EQ(sets("cs_config_sets").at(0).toObject().value("ad_seqTime").toInt(), ydSceneSetup::kDefaultDwellSeconds);
}

// Both dialogs are modal, so what is checked inside them runs in handlers set before the click
// that opens them.
TEST_F(CrowdSetupPage, TheRuleAndPictureDialogsOpenOverThePage)
{
    ASSERT_TRUE(openPage());
    // The page is already loaded at this point; the editor in the dialog reads the rule for itself
    // when it opens.
    setRules(rule(2000, 5000, 8000, 5000, {7250, 5075, 2750, 5075, 2750, 4925, 7250, 4925}));
    QSignalSpy types(setup(), &ydSceneSetup::setchannelType);
    onNextModal([&](QDialog *d) {
        auto *editor = d->findChild<ydSceneCCountWidget *>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->channelKey(), "CH1");
        EXPECT_TRUE(waitUntil([&] { return editor->form().m_BtnCCsave->isVisible(); }, 10000));
        d->grab().save(screenshotPath("crowdsetup_rule_dialog.png"));
        // Closes the dialog so that the click that opened it returns. Without this the test would
        // stay in the dialog's event loop.
        d->reject();
    });
    clickCell(setup()->channelTable(), 0, 3, &ydSceneDelegateBase::buttonRect);
    ASSERT_EQ(types.size(), 1);
    // The type announced is the recorder's word "Vehicle", not the translated text in the combo
    // box.
    EXPECT_EQ(types.at(0), (QList<QVariant>{"CH1", "Vehicle"}));

    onNextModal([&](QDialog *d) {
        auto *list = d->findChild<ydSceneImageWidget *>();
        ASSERT_NE(list, nullptr);
        // The pictures arrive one after another over the network, so the list is waited for while
        // the dialog is open.
        EXPECT_TRUE(waitUntil([&] { return list->pictures().size() == 3; }, 10000));
        d->grab().save(screenshotPath("crowdsetup_picture_dialog.png"));
        d->reject();
    });
    QTest::mouseClick(setup()->imageButton(), Qt::LeftButton);
    // The scene page forgets the list once its dialog is gone.
    EXPECT_EQ(page->imageWidget(), nullptr);
}

} // namespace
