// The crowd-control setup tables: enable boxes, buttons and editors of the
// channel and group rows, and the header menus that set whole columns.
#include "test_env.h"

#include "skin_paths.h"
#include "ydscenedelegates.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

// In the channel table this role holds the flag that lets a cell react to the mouse. In the group
// table, column 6 uses the same role for the list of choices of its type editor.
const int kActive = Qt::UserRole + 1;
const int kValue = Qt::UserRole + 2;

// Sent to the viewport because an item view takes its mouse events there; p is therefore in
// viewport coordinates, the same ones visualRect returns.
void clickAt(QAbstractItemView *v, QPoint p)
{
    QTest::mousePress(v->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, p);
}

// Chooses the entry `text` of the menu that opens next, as the operator does.
void chooseInNextMenu(const QString &text)
{
    // Set up before the click that opens the menu, so the menu does not exist yet and has to be
    // looked up when the callback runs.
    whenModal([text] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // A failed ASSERT leaves just this lambda; the test that called the helper goes on and
        // fails at its own signal counts.
        ASSERT_TRUE(menu);
        for (QAction *a : menu->actions())
            if (a->text() == text)
                menu->setActiveAction(a);
        // Return triggers whichever entry is active, so a text that matched nothing shows up later
        // as a missing signal or a wrong argument.
        QTest::keyClick(menu, Qt::Key_Return);
    });
}

// Row 0 is active and row 1 inactive, so each test can aim the same click at either kind. Column 1
// is the check box, 2 the number, 3 and 4 the two buttons.
class ChannelTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.setRowCount(2);
        model.setColumnCount(5);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 5; ++c)
                model.setData(model.index(r, c), r == 0, kActive);
        // The check boxes start in opposite states: a click that takes effect turns row 0 on, and
        // one that wrongly took effect would turn row 1 off.
        model.setData(model.index(0, 1), false, kValue);
        model.setData(model.index(1, 1), true, kValue);
        model.setData(model.index(0, 2), 40, kValue);
        header = new sceneChannelHeaderView(Qt::Horizontal, &view);
        view.setHorizontalHeader(header);
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        // Qt drops mouse moves without a held button for widgets that do not track the mouse, and
        // the hover checks send just such moves.
        view.setMouseTracking(true);
        view.resize(700, 200);
        view.show();
        // Lets the first layout and paint happen; before that the cell rectangles and the header's
        // hot spots are not ready to be clicked.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Override cursors form a stack shared by the whole application. It is emptied here, since
        // a hover left over from one test would break the next one's check that no cursor is set.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    QRect cell(int r, int c) { return view.visualRect(model.index(r, c)); }
    // Declared first, so it is set up before the model and the widgets and outlives them.
    TestWidgetsEnv env;
    QStandardItemModel model;
    QTableView view;
    sceneChannelHeaderView *header = nullptr;
    ydSceneChannelDelegate delegate;
};

TEST_F(ChannelTable, ActiveRowsToggleAndReportTheirButtons)
{
    QSignalSpy setup(&delegate, &ydSceneChannelDelegate::channelCCSetupSig);
    QSignalSpy alarm(&delegate, &ydSceneChannelDelegate::channelCCAlarmSig);
    clickAt(&view, ydSceneDelegateBase::checkRect(cell(0, 1)).center());
    EXPECT_TRUE(model.index(0, 1).data(kValue).toBool());
    // Each button has its own signal, so one click on column 3 and one on column 4 must leave a
    // count of one in each spy, not two in either.
    clickAt(&view, ydSceneDelegateBase::buttonRect(cell(0, 3)).center());
    clickAt(&view, ydSceneDelegateBase::buttonRect(cell(0, 4)).center());
    ASSERT_EQ(setup.count(), 1);
    EXPECT_EQ(setup.at(0).at(0).toInt(), 0);
    EXPECT_EQ(alarm.count(), 1);
    QMouseEvent move(QEvent::MouseMove, ydSceneDelegateBase::buttonRect(cell(0, 3)).center(), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    // Both clicks were released, and a plain hover must not count as a press.
    EXPECT_EQ(delegate.pressState(), 0);
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    // The call passes no mouse position, and a sent event does not move the real cursor, so the
    // hover bit has to come from what the delegate kept of the move above.
    EXPECT_EQ(delegate.buttonState(cell(0, 3), true), QStyle::State_Enabled | QStyle::State_MouseOver);
}

TEST_F(ChannelTable, InactiveRowsChangeNothingAndEmitNothing)
{
    QSignalSpy setup(&delegate, &ydSceneChannelDelegate::channelCCSetupSig);
    clickAt(&view, ydSceneDelegateBase::checkRect(cell(1, 1)).center());
    EXPECT_TRUE(model.index(1, 1).data(kValue).toBool());
    clickAt(&view, ydSceneDelegateBase::buttonRect(cell(1, 3)).center());
    EXPECT_EQ(setup.count(), 0);
    QMouseEvent move(QEvent::MouseMove, ydSceneDelegateBase::buttonRect(cell(1, 3)).center(), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    EXPECT_FALSE(QGuiApplication::overrideCursor());
    // Passing false for the active flag gives the off state even though the mouse was just moved
    // over this very button.
    EXPECT_TRUE(delegate.buttonState(cell(1, 3), false).testFlag(QStyle::State_Off));
}

TEST_F(ChannelTable, NumberEditorReportsItsRowAndWritesTheValue)
{
    QSignalSpy spin(&delegate, &ydSceneChannelDelegate::getspin);
    view.edit(model.index(0, 2));
    // The view creates its editor as a child of the viewport, so it can be found there by type.
    auto *box = view.viewport()->findChild<ydsenceSpinBox *>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->value(), 40);
    EXPECT_EQ(box->maximum(), 65535);
    // Loading 40 into the editor may already have reported it; clearing leaves just the report of
    // the key press.
    spin.clear();
    QTest::keyClick(box, Qt::Key_Up);
    ASSERT_EQ(spin.count(), 1);
    // The arguments are the row and then the new value: Up takes row 0 from 40 to 41.
    EXPECT_EQ(spin.at(0), (QList<QVariant>{0, 41}));
    QTest::keyClick(box, Qt::Key_Return);
    // Qt's item delegates commit on Return through a queued call, so the model still holds 40
    // until the events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.index(0, 2).data(kValue).toInt(), 41);
}

TEST_F(ChannelTable, HeaderMenuSetsTheEnableColumn)
{
    QSignalSpy enable(header, &sceneChannelHeaderView::changeEnableStateSig);
    const QRect spot = header->hotSpot(1);
    ASSERT_FALSE(spot.isEmpty()); // painted once by now
    // Column 0 has no menu, and an empty rectangle is how the header says so.
    EXPECT_TRUE(header->hotSpot(0).isEmpty());
    chooseInNextMenu(QStringLiteral("text#70"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, spot.center());
    // A choice serves one menu, so it has to be set up again before the second click.
    chooseInNextMenu(QStringLiteral("text#70"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, spot.center());
    ASSERT_EQ(enable.count(), 2); // the same choice twice emits twice
    EXPECT_FALSE(enable.at(1).at(0).toBool());
    // Ten pixels wide from just inside the section's left edge, so its centre lies in the same
    // section but away from the mark.
    const QRect title = QRect(header->sectionViewportPosition(1) + 2, 2, 10, header->height() - 4);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title.center()); // beside the mark: nothing opens
    EXPECT_EQ(enable.count(), 2);
    EXPECT_FALSE(QApplication::activePopupWidget());
}

// No cell gets an active flag here, and the cells still react: unlike the channel rows, group rows
// are not gated by one. Row 0 has a three-part time and row 1 a two-part one for the time editor
// test.
class GroupTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.setRowCount(2);
        model.setColumnCount(8);
        model.setData(model.index(0, 3), 5, kValue);
        model.setData(model.index(0, 4), QStringLiteral("08:05:00"), kValue);
        model.setData(model.index(1, 4), QStringLiteral("08:05"), kValue);
        model.setData(model.index(0, 6), QStringList{QStringLiteral("Motion"), QStringLiteral("Person"), QStringLiteral("Vehicle")}, kActive);
        model.setData(model.index(0, 6), QStringLiteral("Person"), kValue);
        header = new sceneGroupHeaderView(Qt::Horizontal, &view);
        view.setHorizontalHeader(header);
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.resize(1000, 200);
        view.show();
        QCoreApplication::processEvents();
    }
    QRect cell(int r, int c) { return view.visualRect(model.index(r, c)); }
    TestWidgetsEnv env;
    QStandardItemModel model;
    QTableView view;
    sceneGroupHeaderView *header = nullptr;
    ydSceneGroupDelegate delegate;
};

TEST_F(GroupTable, PictureCheckAndAlarmCellsAct)
{
    QSignalSpy add(&delegate, &ydSceneGroupDelegate::groupAddCamera);
    QSignalSpy alarm(&delegate, &ydSceneGroupDelegate::groupAlarmSetup);
    const QPoint pic = ydSceneGroupDelegate::pictureRect(cell(1, 1)).center();
    clickAt(&view, pic);
    ASSERT_EQ(add.count(), 1);
    // The signal carries the row and the click position unchanged, still in viewport coordinates.
    EXPECT_EQ(add.at(0), (QList<QVariant>{1, pic}));
    clickAt(&view, ydSceneDelegateBase::checkRect(cell(1, 2)).center());
    // The cell had no value at all, which reads as false, so the first click gives true.
    EXPECT_TRUE(model.index(1, 2).data(kValue).toBool());
    clickAt(&view, ydSceneDelegateBase::buttonRect(cell(0, 7)).center());
    ASSERT_EQ(alarm.count(), 1);
    EXPECT_EQ(alarm.at(0).at(0).toInt(), 0);
}

TEST_F(GroupTable, TimeEditorsOpenAtThreePartTimesAndWriteThem)
{
    QSignalSpy times(&delegate, &ydSceneGroupDelegate::gettimeedit);
    view.edit(model.index(0, 4));
    auto *edit = view.viewport()->findChild<ydTimeEdit *>();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->time(), QTime(8, 5, 0));
    ASSERT_GE(times.count(), 1); // loading may report the loaded time
    // The report is the time text, then row and column; the column is needed because more than one
    // column may hold a time.
    EXPECT_EQ(times.last(), (QList<QVariant>{QStringLiteral("08:05:00"), 0, 4}));
    edit->setTime(QTime(9, 30, 15));
    // Called directly rather than by closing the editor, so the check does not depend on focus or
    // queued events.
    delegate.setModelData(edit, &model, model.index(0, 4));
    EXPECT_EQ(model.index(0, 4).data(kValue).toString(), QStringLiteral("09:30:15"));

    ydTimeEdit fresh;
    // Taken from the editor itself, so the check holds whatever time a new editor starts with.
    const QTime before = fresh.time();
    delegate.setEditorData(&fresh, model.index(1, 4)); // two parts: refused
    EXPECT_EQ(fresh.time(), before);
}

TEST_F(GroupTable, TypeAndNumberEditorsTakeTheirChoices)
{
    QSignalSpy types(&delegate, &ydSceneGroupDelegate::getcombobox);
    view.edit(model.index(0, 6));
    auto *combo = view.viewport()->findChild<QComboBox *>();
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Person"));
    combo->setCurrentIndex(2);
    // The last report is compared because filling the box and selecting the stored type may emit
    // as well.
    EXPECT_EQ(types.last(), (QList<QVariant>{QStringLiteral("Vehicle"), 0}));
    delegate.setModelData(combo, &model, model.index(0, 6));
    EXPECT_EQ(model.index(0, 6).data(kValue).toString(), QStringLiteral("Vehicle"));
}

TEST_F(GroupTable, HeaderMenusSetEnableAndType)
{
    QSignalSpy type(header, &sceneGroupHeaderView::changeTypeSig);
    QSignalSpy enable(header, &sceneGroupHeaderView::changeEnableStateSig);
    chooseInNextMenu(QStringLiteral("text#1381"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->hotSpot(6).center());
    ASSERT_EQ(type.count(), 1);
    // The menu shows a translated label, but the signal carries the type name in the form the
    // cells store.
    EXPECT_EQ(type.at(0).at(0).toString(), QStringLiteral("Person"));
    chooseInNextMenu(QStringLiteral("text#75"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->hotSpot(2).center());
    ASSERT_EQ(enable.count(), 1);
    EXPECT_TRUE(enable.at(0).at(0).toBool());
    EXPECT_EQ(header->titles().size(), 8);
}

} // namespace

// The settings button's picture is a strip of its four states: the button
// shows the slice of its state at full size, not the strip squeezed flat.
TEST(SceneButtons, AStatePictureStripShowsOneSquareSlicePerState)
{
    TestWidgetsEnv env;
    const QString strip = QStringLiteral("Equipmentmanagement/Setting");
    const QPixmap whole(imagePath(strip, true));
    // The slices are squares as high as the strip, so the copies below are right just for a width
    // of four heights.
    ASSERT_EQ(whole.width(), 4 * whole.height()) << "a strip of four states";
    struct Case {
        QStyle::State state;
        int slice;
    };
    const Case cases[] = {{QStyle::State_Enabled, 0},
                          {QStyle::State_Enabled | QStyle::State_MouseOver, 1},
                          {QStyle::State_Enabled | QStyle::State_Sunken, 2},
                          {QStyle::State_Off, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.slice);
        const QIcon icon = ydSceneDelegateBase::buttonIcon(strip, c.state);
        // An icon keeps its proportions when scaled: the uncut 4:1 strip would answer 16 by 4
        // here.
        EXPECT_EQ(icon.actualSize(QSize(16, 16)), QSize(16, 16));
        const int h = whole.height();
        // Asked for at its own height, the slice is not scaled. Both sides are converted to one
        // format because images of different formats compare as unequal even with the same pixels.
        EXPECT_EQ(icon.pixmap(QSize(h, h)).toImage().convertToFormat(QImage::Format_ARGB32),
                  whole.copy(c.slice * h, 0, h, h).toImage().convertToFormat(QImage::Format_ARGB32));
    }
    // A single picture is shown as it is.
    const QIcon alarm = ydSceneDelegateBase::buttonIcon(QStringLiteral("home/Header/AlarmConfigTab"), QStyle::State_Enabled);
    // A square cut from the picture could not fill 30 by 26, so this size shows that it was left
    // whole.
    EXPECT_EQ(alarm.actualSize(QSize(30, 26)), QSize(30, 26));
}
