// The picture tile of the grids (its kinds, presses, bottom buttons through
// the grid, elided and localised texts, the group colour and the member
// menu), the compare strip's small tile, the compare strip (limit, picture
// keys, upload menu, check reports, keys, renumbering) and the picture
// source choice.

#include "aisgrid_support.h"

#include "addoptiondialog.h"
#include "alarmprocesswidgets.h"
#include "settingreaders.h"
#include "skin_paths.h"
#include "ydattendancefaceimagewidget.h"
#include "ydclientsvgpushbtn.h"
#include "ydcomparepicwidget.h"
#include "ydfaceimagewidget.h"
#include "ydpopupdialog.h"
#include "ydsearchpicwidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace aisgridtest;

namespace aisgrid_tiles {

// The base fixture for the tests on single tiles, and the parent of the compare strip's fixture.
// Tests build their own tiles, so what they share is the loaded text table and the global pick
// flag.
class TileTest : public ::testing::Test {
protected:
    // Runs once per suite, and again for CompareStrip, which inherits it. The static flag in
    // loadTextsOnce() makes the second call return at once. Without the table the languageText()
    // comparisons would have no texts to check against.
    static void SetUpTestSuite() { loadTextsOnce(); }
    // facePickFlag is a global that outlives the tiles, so a value left by one test would carry
    // over to the next. RecorderSim::TearDown() resets it for the same reason.
    void TearDown() override { facePickFlag = 0; }
};

TEST_F(TileTest, KindsDecideTheControlsThatShow)
{
    // One row is one tile: the inputs come first (kind, grid name, showBottomButtons), then the
    // visibility expected of five controls. The four kind 1 rows differ in the grid's object name
    // alone, so the name is what picks their buttons. The edit column is false throughout because
    // the loop passes false for the edit argument.
    struct Case {
        const char *name;
        int kind;
        const char *gridName; // null: no grid parent
        bool bottomButtons;   // the constructor's showBottomButtons
        bool bottomFrame, info, playback, check, edit;
    };
    const Case cases[] = {
        {"grid page, both buttons", 1, YdFaceImageWidget::kBothButtonsGrid, false, true, true, true, true, false},
        {"grid page, info only", 1, YdFaceImageWidget::kInfoButtonGrid, false, true, true, false, true, false},
        {"grid page, playback only", 1, YdFaceImageWidget::kPlaybackButtonGrid, false, true, false, true, true, false},
        {"grid page of another name", 1, "m_pSearchPic", false, true, false, false, true, false},
        {"picking", 2, YdFaceImageWidget::kBothButtonsGrid, false, false, false, false, true, false},
        {"group member", 3, "m_pSearchPic", false, false, false, false, true, false},
        {"object", 4, "m_pSearchPic", false, true, true, true, true, false},
        {"object outside a grid", 4, nullptr, false, true, false, false, true, false},
        {"no check box", 5, "m_pSearchPic", false, true, false, false, false, false},
        {"member editor", 6, "m_pSearchPic", false, false, false, false, true, false},
        {"plate with buttons", 7, "m_pSearchPic", true, true, true, true, true, false},
        {"plate without buttons", 7, "m_pSearchPic", false, true, false, false, true, false},
        {"strip tile", 0, nullptr, false, false, false, false, true, false},
    };
    for (const Case &c : cases) {
        // Both possible parents live on the stack for one row. The tile is a child of one of them
        // and is deleted with it, so nothing carries over into the next row.
        YdSearchPicWidget grid;
        QWidget plain;
        QWidget *parent = &plain;
        // The name is set before the tile is built, so it is in place whenever the tile looks at
        // its parent. A null gridName leaves the plain QWidget as the parent, which is how kind 4
        // is shown to lose its info and playback buttons outside a grid.
        if (c.gridName) {
            grid.setObjectName(QString::fromLatin1(c.gridName));
            parent = &grid;
        }
        parent->show();
        auto *tile = new YdFaceImageWidget(pictureBytes(Qt::red), c.kind, parent, false, c.bottomButtons);
        tile->show();
        // isVisibleTo(tile) asks whether the control would show if the tile did, so the answer
        // depends on the hidden flags between the two and not on the state of the window around
        // them.
        EXPECT_EQ(tile->bottomFrame()->isVisibleTo(tile), c.bottomFrame) << c.name;
        EXPECT_EQ(tile->faceInfoButton()->isVisibleTo(tile), c.info) << c.name;
        EXPECT_EQ(tile->playbackButton()->isVisibleTo(tile), c.playback) << c.name;
        EXPECT_EQ(tile->checkBox()->isVisibleTo(tile), c.check) << c.name;
        EXPECT_EQ(tile->editButton()->isVisibleTo(tile), c.edit) << c.name;
        EXPECT_FALSE(tile->similarityLabel()->isVisibleTo(tile)) << c.name;
    }
    // The edit button is the constructor's choice, except on plates.
    QWidget parent;
    parent.show();
    // Both tiles pass true for the edit button, so the kind alone makes the difference: kind 1
    // keeps it and kind 7 drops it.
    auto *edit = new YdFaceImageWidget(QByteArray(), 1, &parent, true);
    auto *plate = new YdFaceImageWidget(QByteArray(), 7, &parent, true);
    // Children added to a parent that is already shown stay hidden until they are shown
    // themselves. isVisible() below needs the whole chain of ancestors visible, unlike the
    // isVisibleTo() used in the table.
    edit->show();
    plate->show();
    EXPECT_TRUE(edit->editButton()->isVisible());
    EXPECT_FALSE(plate->editButton()->isVisible());
    EXPECT_EQ(edit->editButton()->toolTip(), languageText(919));
}

TEST_F(TileTest, FormPropertiesAndButtonPictures)
{
    YdFaceImageWidget tile(pictureBytes(Qt::blue), 4, nullptr);
    EXPECT_EQ(tile.objectName(), "YdFaceImageWidget");
    EXPECT_EQ(tile.size(), QSize(135, 180));
    for (const char *p : {"hover", "selected", "pressed"})
        EXPECT_FALSE(tile.property(p).toBool()) << p;
    EXPECT_TRUE(tile.property("upload").toBool());
    EXPECT_EQ(tile.titleFrame()->property("FaceGroup").toString(), "NoGroup");
    EXPECT_EQ(tile.picture()->picData(), pictureBytes(Qt::blue));
    EXPECT_EQ(tile.faceInfoButton()->toolTip(), languageText(920));
    EXPECT_EQ(tile.playbackButton()->toolTip(), languageText(213));
    // The sprites the buttons draw are there, four states side by side.
    for (YdClientSvgPushBtn *b : {tile.faceInfoButton(), tile.playbackButton(), tile.editButton()}) {
        EXPECT_EQ(b->sliceRect().left(), 0) << b->objectName().toStdString();
        EXPECT_GT(b->sliceRect().width(), 0) << b->objectName().toStdString();
    }
    // The order and the data values belong together: index 0 carries 1 and index 1 carries 2. The
    // member menu test triggers index 1 and expects setFaceInfoDelete, so a reordered menu has to
    // be changed there too.
    const QList<QAction *> actions = tile.contextMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions.at(0)->text(), languageText(1419));
    EXPECT_EQ(actions.at(0)->data().toInt(), 1);
    EXPECT_EQ(actions.at(1)->text(), languageText(54));
    EXPECT_EQ(actions.at(1)->data().toInt(), 2);
}

TEST_F(TileTest, PressAndReleaseReportIdAndClick)
{
    struct Case {
        const char *name;
        QVariant id;
        bool reportsId;
    };
    // The integer 0 is the one id here that keeps picIsClick silent. An invalid QVariant is still
    // reported, so "no id" and "id 0" are different cases, and a check such as toInt() == 0 would
    // wrongly merge them. The click signal comes in all three cases.
    for (const Case &c : {Case{"an id", QVariant(QStringLiteral("U-7")), true}, Case{"the integer 0", QVariant(0), false},
                          Case{"no id", QVariant(), true}}) {
        YdFaceImageWidget tile(pictureBytes(Qt::green), 2, nullptr);
        tile.m_id = c.id;
        tile.show();
        QSignalSpy ids(&tile, &YdFaceImageWidget::picIsClick);
        QSignalSpy clicks(&tile, &YdFaceImageWidget::LeftbtnClicked);
        QTest::mousePress(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
        EXPECT_TRUE(tile.property("pressed").toBool()) << c.name;
        EXPECT_EQ(ids.count(), c.reportsId ? 1 : 0) << c.name;
        EXPECT_EQ(clicks.count(), 0) << c.name << ": the click is the release's";
        // A second press while pressed reports the id again, but presses nothing more.
        QTest::mousePress(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
        EXPECT_EQ(ids.count(), c.reportsId ? 2 : 0) << c.name;
        QTest::mouseRelease(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
        EXPECT_FALSE(tile.property("pressed").toBool()) << c.name;
        EXPECT_EQ(clicks.count(), 1) << c.name;
        if (c.reportsId) {
            // The signal's argument is itself a QVariant. value<QVariant>() yields the id whether
            // the spy stored it directly or wrapped in another variant.
            EXPECT_EQ(ids.at(0).at(0).value<QVariant>(), c.id) << c.name;
        }
        // A release without a press does nothing.
        QTest::mouseRelease(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
        EXPECT_EQ(clicks.count(), 1) << c.name;
        EXPECT_FALSE(tile.isChecked()) << c.name << ": a press is not a check";
    }
    YdFaceImageWidget tile(pictureBytes(Qt::green), 2, nullptr);
    tile.m_id = QStringLiteral("D");
    tile.show();
    QSignalSpy doubles(&tile, &YdFaceImageWidget::DoubleClicked);
    // mouseDClick sends ordinary presses along with the double-click event, and the whole sequence
    // must still give exactly one DoubleClicked.
    QTest::mouseDClick(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles.at(0).at(0).value<QVariant>(), QVariant("D"));
}

TEST_F(TileTest, CheckBoxReportsItsStateTwice)
{
    YdFaceImageWidget tile(QByteArray(), 1, nullptr);
    QSignalSpy state(&tile, &YdFaceImageWidget::sendChkStatus);
    QSignalSpy withTile(&tile, &YdFaceImageWidget::SendCurPicStatus);
    // Traced: the first call checks the box and reports 2 (Qt::Checked), the second changes
    // nothing and is silent, and the click unchecks it and reports 0 (Qt::Unchecked). Three
    // actions give two reports, each sent through both signals.
    tile.setChecked(true);
    tile.setChecked(true);
    tile.checkBox()->click();
    ASSERT_EQ(state.count(), 2) << "an unchanged state reports nothing";
    EXPECT_EQ(state.at(0).at(0).toInt(), 2);
    EXPECT_EQ(state.at(1).at(0).toInt(), 0);
    ASSERT_EQ(withTile.count(), 2);
    EXPECT_EQ(withTile.at(0).at(0).value<YdFaceImageWidget *>(), &tile);
    EXPECT_FALSE(tile.isChecked());
    // Hidden before the tile is first shown, because showing a parent brings up its children
    // except those hidden explicitly. The box must stay away after show().
    tile.setCheckBoxVisible(false);
    tile.show();
    EXPECT_FALSE(tile.checkBox()->isVisible());
}

TEST_F(TileTest, BottomButtonsClickTheTileBeforeTheGridReports)
{
    struct Case {
        const char *name;
        bool info;
    };
    for (const Case &c : {Case{"face information", true}, Case{"event playback", false}}) {
        YdSearchPicWidget grid;
        grid.setObjectName(QString::fromLatin1(YdFaceImageWidget::kBothButtonsGrid));
        grid.resize(400, 300);
        grid.show();
        auto *tile = new YdFaceImageWidget(pictureBytes(Qt::red), 1, &grid);
        tile->m_id = QStringLiteral("UU-1");
        tile->move(10, 10);
        tile->show();
        QStringList order;
        QObject::connect(tile, &YdFaceImageWidget::picIsClick, [&](QVariant) { order << "id"; });
        QObject::connect(tile, &YdFaceImageWidget::LeftbtnClicked, [&] { order << "click"; });
        QVariant reported;
        QObject::connect(&grid, &YdSearchPicWidget::FaceIdShowInfoSig, [&](QVariant id) {
            order << "info";
            reported = id;
        });
        QObject::connect(&grid, &YdSearchPicWidget::FaceIdShowPlaybackSig, [&](QVariant id) {
            order << "playback";
            reported = id;
        });
        // QTest sends its mouse events straight to the widget and leaves the real pointer where it
        // was. Moving the pointer over the tile makes QCursor::pos() agree with the simulated
        // click.
        QCursor::setPos(tile->mapToGlobal(QPoint(30, 30)));
        QTest::mouseClick(c.info ? tile->faceInfoButton() : tile->playbackButton(), Qt::LeftButton);
        // The grid's report may arrive after mouseClick() has returned, so the test runs the event
        // loop until three entries are in. The ASSERT stops here on a timeout.
        ASSERT_TRUE(yd::test::waitUntil([&] { return order.size() >= 3; }, 3000)) << c.name;
        // A bottom button also counts as a press and release of the tile: the id comes first, then
        // the click, then the grid's own signal. Whoever listens to the grid can therefore rely on
        // the tile having been clicked already.
        EXPECT_EQ(order, (QStringList{"id", "click", c.info ? "info" : "playback"})) << c.name;
        EXPECT_EQ(reported, QVariant("UU-1")) << c.name;
        // A plain click of the tile afterwards reports no button.
        order.clear();
        QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(40, 60));
        EXPECT_EQ(order, (QStringList{"id", "click"})) << c.name;
    }
}

TEST_F(TileTest, LongTextsElideAndKeepTheirFullText)
{
    QWidget parent;
    auto *tile = new YdFaceImageWidget(QByteArray(), 1, &parent);
    tile->setFixedSize(135, 180);
    parent.show();
    const QString longName = QStringLiteral("A person with a name far longer than any tile is wide");
    tile->setNameText(longName);
    // The label holds the shortened text ending in an ellipsis (U+2026), while timeText() and the
    // tool tip hold the whole name. Code that needs the name must read timeText(), as the label's
    // text depends on the current width.
    EXPECT_NE(tile->timeLabel()->text(), longName);
    EXPECT_TRUE(tile->timeLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(tile->timeLabel()->toolTip(), longName);
    EXPECT_EQ(tile->timeText(), longName);
    // Wider: the full text is back and the tool tip goes.
    tile->setFixedSize(1400, 180);
    QApplication::processEvents();
    EXPECT_EQ(tile->timeLabel()->text(), longName);
    EXPECT_TRUE(tile->timeLabel()->toolTip().isEmpty());
    EXPECT_EQ(tile->timeText(), longName);
    // Channel texts elide the same way.
    tile->setFixedSize(135, 180);
    tile->setChText(longName);
    EXPECT_EQ(tile->chLabel()->toolTip(), longName);
    tile->setSimilarityText(QStringLiteral("87.5%"));
    EXPECT_EQ(tile->similarityLabel()->text(), "87.5%");
}

TEST_F(TileTest, DateNamesShowInPersianOnceWhenTheUiIsPersian)
{
    const QString when = QStringLiteral("2024-05-01 08:30:00");
    // Any value other than kPersian serves as the default language, here 1. The expected text is
    // computed with localizedDateText() inside the scope, because the language setting it depends
    // on is installed by LanguageScope and withdrawn when the scope ends.
    for (unsigned language : {1u, LanguageScope::kPersian}) {
        LanguageScope scope(language);
        const QString expected = localizedDateText(when, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QWidget parent;
        auto *tile = new YdFaceImageWidget(QByteArray(), 1, &parent);
        tile->setFixedSize(600, 180);
        parent.show();
        tile->setNameText(when);
        EXPECT_EQ(tile->timeText(), expected) << language;
        tile->setFixedSize(700, 180);
        QApplication::processEvents();
        // The tile was given a Gregorian date and now holds the converted text. If a resize
        // converted that text again, the Persian year 1403 would be taken for a Gregorian one and
        // the date would come out wrong.
        EXPECT_EQ(tile->timeText(), expected) << language << ": resizing converts nothing again";
        // 1 May 2024 falls in the Persian year 1403, which began in March 2024. This fixed value
        // keeps the test from passing merely because the tile and localizedDateText() agree on an
        // unconverted date.
        if (language == LanguageScope::kPersian)
            EXPECT_TRUE(expected.startsWith("1403")) << expected.toStdString();
        else
            EXPECT_EQ(expected, when);
        // A name that is no date stays as it is.
        tile->setNameText(QStringLiteral("Alice"));
        EXPECT_EQ(tile->timeText(), "Alice");
    }
}

TEST_F(TileTest, GroupTypeColoursAndSelection)
{
    YdFaceImageWidget tile(QByteArray(), 1, nullptr);
    // 3 gives "block", -1 gives "noGroup", and 0 and 7 both give "allow", so 0 is a real group
    // here and not the absence of one. The comparison is case sensitive: a new tile starts with
    // "NoGroup", while setGroupType(-1) writes "noGroup".
    for (const auto &c : {std::make_pair(3, "block"), std::make_pair(-1, "noGroup"), std::make_pair(0, "allow"),
                          std::make_pair(7, "allow")}) {
        tile.setGroupType(c.first);
        EXPECT_EQ(tile.titleFrame()->property("FaceGroup").toString(), c.second) << c.first;
    }
    tile.setSelected(true);
    EXPECT_TRUE(tile.isSelected());
    EXPECT_TRUE(tile.property("selected").toBool());
    tile.setSelected(false);
    EXPECT_FALSE(tile.property("selected").toBool());
}

TEST_F(TileTest, MemberMenuOpensOnRightClickExceptOnThePlaceholder)
{
    // The placeholder's bytes are made by encoding the add-picture image as PNG. The ASSERT after
    // the block matters: if the image could not be loaded the array would be empty, and the second
    // row would no longer test the placeholder.
    QByteArray placeholder;
    {
        QBuffer buffer(&placeholder);
        buffer.open(QIODevice::WriteOnly);
        QImage(imagePath(QStringLiteral("emap/AddMap"))).save(&buffer, "png");
    }
    ASSERT_FALSE(placeholder.isEmpty());
    struct Case {
        const char *name;
        int kind;
        QByteArray picture;
        bool menu;
    };
    const Case cases[] = {
        {"a member's picture", 6, pictureBytes(Qt::red), true},
        {"the add-picture placeholder", 6, placeholder, false},
        {"a tile of another kind", 1, pictureBytes(Qt::red), false},
    };
    for (const Case &c : cases) {
        YdFaceImageWidget tile(c.picture, c.kind, nullptr);
        tile.show();
        QTest::mouseClick(&tile, Qt::RightButton, Qt::NoModifier, QPoint(40, 40));
        // The menu is still open when mouseClick() returns, so it has to be opened without
        // blocking. A menu run with exec() would hold the test inside the click.
        EXPECT_EQ(tile.contextMenu()->isVisible(), c.menu) << c.name;
        if (!c.menu)
            continue;
        QSignalSpy moveTo(&tile, &YdFaceImageWidget::setFaceInfoMoveTo);
        QSignalSpy remove(&tile, &YdFaceImageWidget::setFaceInfoDelete);
        tile.contextMenu()->actions().at(1)->trigger();
        EXPECT_EQ(remove.count(), 1);
        EXPECT_EQ(moveTo.count(), 0);
        // The popup is closed before its tile goes out of scope, so it is not left open over the
        // next row's tile.
        tile.contextMenu()->hide();
    }
}

// ---- the compare strip's tile ----------------------------------------------------------------

TEST_F(TileTest, SmallTileTogglesOnPressAndClicksOnRelease)
{
    // Mode 0 shows the check box and no bottom frame, and mode 5 the reverse. The press toggles
    // the checked state in both, so that state does not depend on the box being visible.
    for (int mode : {0, 5}) {
        ydAttendanceFaceImageWidget tile(pictureBytes(Qt::yellow), mode, nullptr);
        tile.show();
        EXPECT_EQ(tile.bottomFrame()->isVisible(), mode != 0) << mode;
        EXPECT_EQ(tile.checkBox()->isVisible(), mode != 5) << mode;
        QStringList order;
        QObject::connect(&tile, &ydAttendanceFaceImageWidget::sendChkStatus,
                         [&](int s) { order << QStringLiteral("check%1").arg(s); });
        QObject::connect(&tile, &ydAttendanceFaceImageWidget::LeftbtnClicked, [&] { order << "click"; });
        QTest::mouseClick(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(37, 60));
        EXPECT_EQ(order, (QStringList{"check2", "click"})) << mode << ": also with the box hidden";
        order.clear();
        // The double-click event of a double click is a further press.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(37, 60), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(37, 60), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // Sent by hand because QTest::mouseDClick would add presses of its own and toggle the
        // state more often. The click above left the tile checked, so this one further press gives
        // check0, and the release gives the click.
        QApplication::sendEvent(&tile, &dbl);
        QApplication::sendEvent(&tile, &up);
        EXPECT_EQ(order, (QStringList{"check0", "click"})) << mode;
        // Upload marks only in mode 0.
        tile.setUpload(false);
        // Mode 5 still reads true after setUpload(false), so there the property keeps its starting
        // value and cannot be used to tell whether a picture was uploaded.
        EXPECT_EQ(tile.property("upload").toBool(), mode != 0) << mode;
    }
    ydAttendanceFaceImageWidget tile(QByteArray(), 0, nullptr);
    tile.show();
    QSignalSpy clicks(&tile, &ydAttendanceFaceImageWidget::LeftbtnClicked);
    QSignalSpy state(&tile, &ydAttendanceFaceImageWidget::sendChkStatus);
    // click() on the box changes its state without any mouse event reaching the tile. The state is
    // reported through sendChkStatus, but the tile's pressed property and LeftbtnClicked are
    // untouched.
    tile.checkBox()->click();
    EXPECT_EQ(state.count(), 1) << "the box itself reports";
    EXPECT_EQ(clicks.count(), 0) << "but the tile saw no press";
    EXPECT_FALSE(tile.property("pressed").toBool());
}

// ---- the compare strip -------------------------------------------------------------------

QJsonObject comparePic(int n, const char *key = "FaceImage")
{
    // The hue is (n * 37) % 360, so neighbouring numbers get clearly different colours: 1 gives
    // 37, 2 gives 74, 1000 gives 280. The same n always builds an equal record, which lets a test
    // rebuild comparePic(1) and compare it with what the strip reported.
    return QJsonObject{{"UIid", n}, {QString::fromLatin1(key), pictureText(QColor::fromHsv((n * 37) % 360, 200, 200))}};
}

class CompareStrip : public TileTest {
protected:
    // Declared before the strip, so the message helper is installed before the strip is built and
    // is still there while the strip is destroyed.
    Toasts toasts;
    YdComparePicWidget strip;
};

TEST_F(CompareStrip, TheTwoHundredTileLimit)
{
    struct Case {
        const char *name;
        int before, added, after;
        bool limitHit;
    };
    // 198 + 2 = 200 fits exactly and raises no toast. With 199 + 3 one tile is taken, two are
    // dropped and text 1298 is shown. In that case picSelReq is not sent, but addPicFinish is, so
    // a caller waiting for the end of the adding is released either way.
    for (const Case &c : {Case{"198 and 2", 198, 2, 200, false}, Case{"199 and 3", 199, 3, 200, true}}) {
        QList<QJsonObject> first;
        for (int i = 0; i < c.before; ++i)
            first << comparePic(i);
        strip.addPicList(first, true);
        // Hides a toast left by the previous filling, since toasts.text() returns the message for
        // as long as the popup is visible.
        toasts.clear();
        QStringList order;
        auto a = QObject::connect(&strip, &YdComparePicWidget::picSelReq, [&](int s) { order << QString::number(s); });
        auto b = QObject::connect(&strip, &YdComparePicWidget::addPicFinish, [&] { order << "finish"; });
        QList<QJsonObject> more;
        for (int i = 0; i < c.added; ++i)
            more << comparePic(1000 + i);
        strip.addPicList(more, false);
        // Both lambdas hold a reference to this round's order list. They have to be disconnected
        // before it goes out of scope, because the strip lives on and emits again in the next
        // round.
        QObject::disconnect(a);
        QObject::disconnect(b);
        EXPECT_EQ(strip.count(), c.after) << c.name;
        EXPECT_EQ(order, c.limitHit ? QStringList{"finish"} : (QStringList{"0", "finish"})) << c.name;
        EXPECT_EQ(toasts.text(), c.limitHit ? languageText(1298) : QString()) << c.name;
    }
    // An empty list with clear empties the strip and still reports.
    QSignalSpy sel(&strip, &YdComparePicWidget::picSelReq);
    QSignalSpy finish(&strip, &YdComparePicWidget::addPicFinish);
    strip.addPicList({}, true);
    EXPECT_EQ(strip.count(), 0);
    ASSERT_EQ(sel.count(), 1);
    EXPECT_EQ(sel.at(0).at(0).toInt(), 0);
    EXPECT_EQ(finish.count(), 1);
}

TEST_F(CompareStrip, PictureKeysUploadMarksAndTheMenu)
{
    // The records overlap on purpose to fix the order of preference: FaceImage wins over Image1,
    // and Image1 wins over Image. The colours differ, so a wrong choice shows up in the bytes
    // compared below.
    const QJsonObject both{{"Image1", pictureText(Qt::red)}, {"Image", pictureText(Qt::blue)}};
    const QJsonObject image{{"Image", pictureText(Qt::green)}};
    const QJsonObject face{{"FaceImage", pictureText(Qt::cyan)}, {"Image1", pictureText(Qt::red)}, {"bUpload", true}};
    const QJsonObject notUploaded{{"FaceImage", pictureText(Qt::gray)}, {"bUpload", false}, {"bSelOnUi", true}};
    strip.addPicList({both, image, face, notUploaded}, true, {"L:1", "L:2", "G:1", "G:2"});
    strip.resize(600, 300);
    strip.show();
    const QList<ydAttendanceFaceImageWidget *> tiles = strip.tiles();
    ASSERT_EQ(tiles.size(), 4);
    EXPECT_EQ(tiles.at(0)->picture()->picData(), QByteArray::fromBase64(both.value("Image1").toString().toLatin1()));
    EXPECT_EQ(tiles.at(1)->picture()->picData(), QByteArray::fromBase64(image.value("Image").toString().toLatin1()));
    EXPECT_EQ(tiles.at(2)->picture()->picData(), QByteArray::fromBase64(face.value("FaceImage").toString().toLatin1()));
    EXPECT_TRUE(tiles.at(2)->property("upload").toBool());
    EXPECT_FALSE(tiles.at(3)->property("upload").toBool());
    EXPECT_TRUE(tiles.at(3)->isChecked()) << "bSelOnUi";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tiles.at(i)->titleLabel()->text(), QString::number(i + 1));

    QSignalSpy upload(&strip, &YdComparePicWidget::uploadPicReq);
    struct Case {
        const char *name;
        int tile;
        bool menu;
    };
    for (const Case &c : {Case{"uploaded: no menu", 2, false}, Case{"without bUpload: menu", 1, true},
                          Case{"not uploaded: menu", 3, true}}) {
        QTest::mousePress(tiles.at(c.tile), Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
        EXPECT_EQ(strip.menu()->isVisible(), c.menu) << c.name;
        if (c.menu) {
            strip.uploadAction()->trigger();
            // Closed by hand so that the next row's isVisible() check sees that row's press and
            // not this menu.
            strip.menu()->hide();
        }
    }
    // Two of the three rows trigger the action. The first report is for tile 1 and carries its key
    // "L:2" as the first argument. The second is for tile 3 and carries its full record as the
    // second argument. A record without bUpload is thus offered for upload like one marked false.
    ASSERT_EQ(upload.count(), 2);
    EXPECT_EQ(upload.at(0).at(0).toString(), "L:2");
    EXPECT_EQ(upload.at(1).at(1).value<QJsonObject>(), notUploaded);
    EXPECT_EQ(strip.uploadAction()->text(), languageText(1125));
}

TEST_F(CompareStrip, CheckReportsAndKeys)
{
    // Without keys: the record and the state, but no key report.
    strip.addPicList({comparePic(1), comparePic(2)}, true);
    QSignalSpy sel(&strip, &YdComparePicWidget::picSelReq);
    QSignalSpy record(&strip, &YdComparePicWidget::updataCurPicStatus);
    QSignalSpy byKey(&strip, &YdComparePicWidget::updataCurPicStatusByStr);
    strip.tiles().at(0)->setChecked(true);
    ASSERT_EQ(sel.count(), 1);
    // One of two tiles is checked and the value is 2, so picSelReq passes on the tile's check
    // state (Qt::Checked) and not the number of checked tiles.
    EXPECT_EQ(sel.at(0).at(0).toInt(), 2);
    ASSERT_EQ(record.count(), 1);
    // The report is a copy of the record with bSelOnUi set to true. The strip's own record is not
    // updated, so the current state has to be read from the tiles or the report, not from
    // getPicList().
    QJsonObject expected = comparePic(1);
    expected["bSelOnUi"] = true;
    EXPECT_EQ(record.at(0).at(0).value<QJsonObject>(), expected);
    EXPECT_EQ(byKey.count(), 0);
    QList<QJsonObject> stored;
    strip.getPicList(stored, false);
    EXPECT_FALSE(stored.contains(expected)) << "the stored record keeps its own flag";

    // With keys, only the keyed tiles leave by key.
    strip.addPicList({comparePic(3), comparePic(4)}, true, {"G:3", "L:4"});
    // Adds a third tile with no key behind "G:3" and "L:4". Checking it does send the key signal,
    // with an empty string, so a receiver has to expect empty keys once the strip holds any keyed
    // tile.
    strip.addPicList({comparePic(5)}, false);
    ASSERT_EQ(strip.count(), 3);
    strip.tiles().at(1)->setChecked(true);
    ASSERT_EQ(byKey.count(), 1);
    EXPECT_EQ(byKey.at(0).at(0).toString(), "L:4");
    EXPECT_TRUE(byKey.at(0).at(1).toBool());
    strip.tiles().at(2)->setChecked(true);
    EXPECT_EQ(byKey.count(), 2);
    EXPECT_TRUE(byKey.at(1).at(0).toString().isEmpty()) << "a tile without a key reports an empty key";
    QStringList keys;
    strip.getKeyList(keys, true);
    EXPECT_EQ(keys, QStringList{"L:4"});
    QStringList removed;
    // Tiles 1 and 2 are checked, but tile 2 has no key and is passed over, so three tiles become
    // two. The former tile 2 moves to index 1 and still shows the number 3.
    strip.removeCheckedKeys(removed);
    EXPECT_EQ(removed, QStringList{"L:4"});
    ASSERT_EQ(strip.count(), 2) << "the checked tile without a key stays";
    EXPECT_TRUE(strip.tiles().at(1)->isChecked());
    // Numbers stay until the owner renumbers.
    EXPECT_EQ(strip.tiles().at(1)->titleLabel()->text(), "3");
    strip.renumberPics();
    EXPECT_EQ(strip.tiles().at(1)->titleLabel()->text(), "2");

    QList<QJsonObject> gone;
    strip.setAllChecked(true);
    // Unlike removeCheckedKeys(), this removes checked tiles whether or not they have a key, so
    // the strip ends up empty.
    strip.removeCheckedPics(gone);
    EXPECT_EQ(gone.size(), 2);
    EXPECT_EQ(strip.count(), 0);
}

TEST_F(CompareStrip, ALeftClickChecksAndSelectsOneTile)
{
    strip.addPicList({comparePic(1), comparePic(2)}, true);
    strip.resize(400, 200);
    strip.show();
    const QList<ydAttendanceFaceImageWidget *> tiles = strip.tiles();
    // Selection is exclusive and moves to the tile clicked last, while the check marks add up:
    // after two clicks one tile is selected and two are checked.
    QTest::mouseClick(tiles.at(0), Qt::LeftButton, Qt::NoModifier, QPoint(30, 60));
    QTest::mouseClick(tiles.at(1), Qt::LeftButton, Qt::NoModifier, QPoint(30, 60));
    EXPECT_FALSE(tiles.at(0)->isSelected());
    EXPECT_TRUE(tiles.at(1)->isSelected());
    EXPECT_TRUE(tiles.at(0)->isChecked());
    EXPECT_TRUE(tiles.at(1)->isChecked());
    QList<QJsonObject> checked;
    strip.getPicList(checked, true);
    EXPECT_EQ(checked.size(), 2);
}

// ---- the picture source choice -----------------------------------------------------------

TEST_F(TileTest, PictureSourceChoiceEndsItsFrameWithTheChoice)
{
    struct Case {
        const char *name;
        int button; // -1 close the frame
        int result, option;
    };
    // A choice ends the frame with 1 (QDialog::Accepted) and leaves 0 for local or 1 for captured
    // in m_option. Closing the frame gives -1 in both. Since 0 is a valid option, callers must
    // test for -1 and not for zero.
    for (const Case &c : {Case{"local", 0, 1, 0}, Case{"captured", 1, 1, 1}, Case{"closed", -1, -1, -1}}) {
        auto *option = new AddOptionDialog;
        EXPECT_EQ(option->localButton()->text(), languageText(739));
        EXPECT_EQ(option->capturedButton()->text(), languageText(740));
        QGridLayout *grid = option->gridLayout();
        int row = 0, col = 0, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(option->localButton()), &row, &col, &rs, &cs);
        EXPECT_EQ(QPoint(row, col), QPoint(1, 1));
        grid->getItemPosition(grid->indexOf(option->capturedButton()), &row, &col, &rs, &cs);
        EXPECT_EQ(QPoint(row, col), QPoint(3, 1));
        Dialog_Base frame(option, languageText(607));
        // exec() blocks, so the action is queued beforehand and runs inside its event loop. The
        // lambda captures locals by reference, which holds because exec() returns only after the
        // action has closed the frame.
        QTimer::singleShot(50, [&] {
            if (c.button == 0)
                QTest::mouseClick(option->localButton(), Qt::LeftButton);
            else if (c.button == 1)
                QTest::mouseClick(option->capturedButton(), Qt::LeftButton);
            else
                frame.titleBar()->closeButton()->click();
        });
        frame.show();
        EXPECT_EQ(frame.exec(), c.result) << c.name;
        EXPECT_EQ(option->m_option, c.option) << c.name;
        EXPECT_FALSE(frame.isVisible()) << c.name;
    }
}

} // namespace aisgrid_tiles
