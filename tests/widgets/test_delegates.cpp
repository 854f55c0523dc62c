// Table delegates and header views driven through real views: check boxes
// kept in roles of their own, the alarm linkage table, the alarm event list
// and the alarm list dialog, the PTZ preset and tour tables and the hot-key
// table. Every change is read back from the model.
#include "test_env.h"

#include "presetcruisedelegate.h"
#include "ydalarmeventdelegate.h"
#include "ydalarmlinkdelegate.h"
#include "ydcheckdelegates.h"
#include "ydlineedit.h"
#include "ydpopupdialog.h"
#include "text_contrast.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QStyleOptionButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <gtest/gtest.h>

// The speaker dialog's tree proxy, as the delegate recognises it by name.
namespace widgets_test {
// Q_OBJECT gives the class a meta-object name of its own, with the namespace in it:
// widgets_test::ydTreeModelProxy. Without the macro it would report QSortFilterProxyModel. As the
// class is defined in a .cpp file, the include of test_delegates.moc at the end is needed to build
// it.
class ydTreeModelProxy : public QSortFilterProxyModel {
    Q_OBJECT
};
} // namespace widgets_test

namespace {

// Builds the option a view would hand its delegate, for tests that ask for box positions or call
// editorEvent() directly. The rectangle is in viewport coordinates and comes from the current
// layout, so the view has to be shown and the row visible before this is called.
QStyleOptionViewItem cellOption(QAbstractItemView *view, const QModelIndex &index)
{
    QStyleOptionViewItem opt;
    opt.initFrom(view->viewport());
    opt.rect = view->visualRect(index);
    opt.widget = view;
    opt.state |= QStyle::State_Enabled;
    return opt;
}

// Events go to the viewport, not the view: there an item view receives its mouse input, and
// visualRect() uses the same coordinates.
void press(QAbstractItemView *view, const QPoint &p, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mousePress(view->viewport(), b, {}, p);
    QTest::mouseRelease(view->viewport(), b, {}, p);
}

// The whole event sequence of a double click: press, release, double click,
// release.
void doubleClick(QAbstractItemView *view, const QPoint &p)
{
    press(view, p);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, p);
}

// A one-column model whose items keep their check state in `role`.
struct CheckModel {
    // The state lives in `role` instead of Qt::CheckStateRole, so Qt's own check box handling has
    // nothing to work on and a change of the value must come from the delegate under test. Rows
    // start at 0, unchecked. The model takes ownership of the items.
    explicit CheckModel(int role, int rows = 3)
    {
        for (int i = 0; i < rows; ++i) {
            auto *item = new QStandardItem(QStringLiteral("row %1").arg(i));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setData(0, role);
            model.appendRow(item);
        }
    }
    QStandardItemModel model;
};

// ---- check-box cell delegates ---------------------------------------------

struct ToggleCase {
    // Variants, because a cell may hold a text in place of a number.
    QVariant before;
    QVariant after;
};

TEST(StrictCheckDelegate, PressOnTheBoxTogglesThroughTheModel)
{
    TestWidgetsEnv env;
    // The numbers are those of Qt::CheckState. 0 and 1 both become 2, and 2 becomes 0. A value
    // outside 0 to 2, such as 7 or the text, has no box to press and must come back unchanged.
    const ToggleCase cases[] = {{1, 2}, {2, 0}, {0, 2}, {7, 7}, {QStringLiteral("UnShowCheckBox"), QStringLiteral("UnShowCheckBox")}};
    for (const ToggleCase &c : cases) {
        CheckModel m(Qt::UserRole + 120);
        QTableView view;
        YdFaceStatisticsDelegate d;
        view.setItemDelegate(&d);
        view.setModel(&m.model);
        view.resize(300, 200);
        view.show();
        // A row other than the first, so a press that was mapped to the wrong cell would not pass
        // unnoticed.
        const QModelIndex idx = m.model.index(1, 0);
        m.model.setData(idx, c.before, Qt::UserRole + 120);
        // Asked after the value is stored, because whether there is a box depends on that value.
        QRect box = d.checkRect(cellOption(&view, idx), idx);
        if (box.isEmpty()) // no box drawn: aim where it would be
            box = QRect(view.visualRect(idx).topLeft() + QPoint(4, 4), QSize(8, 8));
        press(&view, box.center());
        EXPECT_EQ(idx.data(Qt::UserRole + 120), c.after) << c.before.toString().toStdString();
    }
}

TEST(StrictCheckDelegate, DoubleClickTogglesOnPressAndOnceMoreAndOtherEventsOnlyConsume)
{
    TestWidgetsEnv env;
    CheckModel m(Qt::UserRole + 106);
    QTreeView view;
    YdChannelRightDelega d;
    QSignalSpy changed(&d, &YdChannelRightDelega::UpdataRightTree);
    view.setItemDelegate(&d);
    view.setModel(&m.model);
    view.resize(300, 200);
    view.show();
    const QModelIndex idx = m.model.index(0, 0);
    const QStyleOptionViewItem opt = cellOption(&view, idx);
    const QPoint c = d.checkRect(opt, idx).center();

    // Calls the delegate directly, since a view would hide the return value: true means the event
    // was consumed, false that the view may go on with it.
    auto send = [&](QEvent::Type t, Qt::MouseButton b, QPoint p) {
        QMouseEvent e(t, p, b, b, Qt::NoModifier);
        return d.editorEvent(&e, &m.model, opt, idx);
    };
    // Traced from 0: the press sets 2, the release is consumed without a change, and the double
    // click sets 0 again. That makes two changes and so two signals.
    EXPECT_TRUE(send(QEvent::MouseButtonPress, Qt::LeftButton, c));
    EXPECT_TRUE(send(QEvent::MouseButtonRelease, Qt::LeftButton, c));
    EXPECT_TRUE(send(QEvent::MouseButtonDblClick, Qt::LeftButton, c));
    EXPECT_EQ(idx.data(Qt::UserRole + 106).toInt(), 0); // pressed on, double click off
    EXPECT_EQ(changed.count(), 2);
    // A right button or a point beside the box is handed back to the view. An event that is no
    // mouse event, like the space key below, is consumed yet changes nothing.
    EXPECT_FALSE(send(QEvent::MouseButtonPress, Qt::RightButton, c));
    EXPECT_FALSE(send(QEvent::MouseButtonPress, Qt::LeftButton, opt.rect.bottomRight() - QPoint(2, 2)));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_TRUE(d.editorEvent(&key, &m.model, opt, idx));
    EXPECT_EQ(idx.data(Qt::UserRole + 106).toInt(), 0);

    // A cell that is not user-checkable, or a disabled view, takes nothing.
    m.model.itemFromIndex(idx)->setFlags(Qt::ItemIsEnabled);
    EXPECT_FALSE(send(QEvent::MouseButtonPress, Qt::LeftButton, c));
    m.model.itemFromIndex(idx)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // The flags are restored first, so the refusal that follows can come just from the missing
    // State_Enabled in this copy of the option.
    QStyleOptionViewItem disabled = opt;
    disabled.state &= ~QStyle::State_Enabled;
    QMouseEvent e(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(d.editorEvent(&e, &m.model, disabled, idx));
    EXPECT_EQ(idx.data(Qt::UserRole + 106).toInt(), 0);
}

TEST(LenientCheckDelegate, PartlyCheckedBecomesUncheckedAndEveryEventIsTaken)
{
    TestWidgetsEnv env;
    // Both delegates must follow the same rules and differ here in class and role, so they run
    // through the same steps behind a pointer to their base class.
    for (int kind = 0; kind < 2; ++kind) {
        const int role = kind == 0 ? Qt::UserRole + 121 : Qt::UserRole + 119;
        CheckModel m(role);
        QTableView view;
        std::unique_ptr<YdRoleCheckDelegate> d;
        if (kind == 0)
            d = std::make_unique<ydCrossDelegate>(nullptr);
        else
            d = std::make_unique<YdHeatMapDelegate>(nullptr);
        view.setItemDelegate(d.get());
        view.setModel(&m.model);
        view.resize(300, 200);
        view.show();
        const QModelIndex idx = m.model.index(2, 0);
        // Starts partly checked, where the two families part: a press here gives 0, while the
        // strict delegates turn 1 into 2. The second press then goes from 0 to 2.
        m.model.setData(idx, 1, role);
        const QStyleOptionViewItem opt = cellOption(&view, idx);
        press(&view, d->checkRect(opt, idx).center());
        EXPECT_EQ(idx.data(role).toInt(), 0);
        press(&view, d->checkRect(opt, idx).center());
        EXPECT_EQ(idx.data(role).toInt(), 2);
        QMouseEvent outside(QEvent::MouseButtonPress, opt.rect.bottomRight() - QPoint(2, 2), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
        // A press beside the box is consumed without a change. The strict delegate returns false
        // for the same press, which lets its view handle it.
        EXPECT_TRUE(d->editorEvent(&outside, &m.model, opt, idx));
        EXPECT_EQ(idx.data(role).toInt(), 2);
    }
}

TEST(CheckDelegateKinds, EachKindWritesItsRoleAndAnnouncesIt)
{
    TestWidgetsEnv env;
    struct Case {
        int kind, role;
        const char *signal;
    };
    // The kind given to the constructor selects both the role written and the signal sent. Signals
    // are kept as SIGNAL() strings so that they can stand in a table and be passed to the spy.
    const Case cases[] = {{0, Qt::UserRole + 109, SIGNAL(UpDatascheduleView())},
                          {2, Qt::UserRole + 124, SIGNAL(UpDateCustomGroupView())}};
    for (const Case &c : cases) {
        CheckModel m(c.role);
        QTreeView view;
        YdAlarmConfigDelege d(c.kind);
        QSignalSpy spy(&d, c.signal);
        view.setItemDelegate(&d);
        view.setModel(&m.model);
        view.resize(300, 200);
        view.show();
        const QModelIndex idx = m.model.index(1, 0);
        press(&view, d.checkRect(cellOption(&view, idx), idx).center());
        // The press must reach the role of this kind, 0 becoming 2, and announce it once.
        EXPECT_EQ(idx.data(c.role).toInt(), 2);
        EXPECT_EQ(spy.count(), 1);
    }
}

TEST(CheckDelegateKinds, SpeakerCamerasRefuseALinkedCameraAndReportThroughTheTreeProxy)
{
    TestWidgetsEnv env;
    // The spy can record an argument of this type just when it is known to the meta-type system,
    // so it is registered before the spy is made.
    qRegisterMetaType<Qt::CheckState>();
    const int role = Qt::UserRole + 134;
    CheckModel m(role);
    widgets_test::ydTreeModelProxy proxy;
    proxy.setSourceModel(&m.model);
    // Sorted in reverse by name, so proxy row 0 is "row 2", the last one of the source.
    proxy.sort(0, Qt::DescendingOrder); // rows differ between proxy and source
    QTreeView view;
    YdAlarmConfigDelege d(5);
    QSignalSpy selected(&d, &YdAlarmConfigDelege::UpdateSpeakerSelected);
    view.setItemDelegate(&d);
    view.setModel(&proxy);
    view.resize(300, 200);
    view.show();

    const QModelIndex linked = proxy.index(0, 0);
    // A text in this role marks the camera as already linked to a speaker. The press is then
    // refused: the state stays 0 and a failure message is shown for 3000 ms.
    proxy.setData(linked, QStringLiteral("Speaker 7"), Qt::UserRole + 138);
    press(&view, d.checkRect(cellOption(&view, linked), linked).center());
    EXPECT_EQ(linked.data(role).toInt(), 0);
    ASSERT_EQ(env.toasts.size(), 1);
    EXPECT_EQ(env.toasts.first(), QStringLiteral("text#2857"));
    EXPECT_EQ(env.lastToastMs, 3000);
    EXPECT_FALSE(env.lastToastSuccess);

    // Persistent, because writing through a sorted proxy may rearrange its rows. The index has to
    // name the same camera in the checks after the press.
    const QPersistentModelIndex free = proxy.index(1, 0);
    press(&view, d.checkRect(cellOption(&view, free), free).center());
    EXPECT_EQ(free.data(role).toInt(), 2);
    ASSERT_EQ(selected.count(), 1);
    // The report carries the index of the source model, not that of the proxy the view shows, so a
    // receiver can use it on the source directly.
    EXPECT_EQ(selected.at(0).at(0).value<QModelIndex>(), proxy.mapToSource(free));
    EXPECT_EQ(selected.at(0).at(1).value<Qt::CheckState>(), Qt::Checked);

    // Another model still gets the value, without the report.
    CheckModel plain(role);
    QStyleOptionViewItem opt = cellOption(&view, free);
    const QModelIndex p = plain.model.index(0, 0);
    QMouseEvent e(QEvent::MouseButtonPress, d.checkRect(opt, p).center(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    opt.rect = view.visualRect(free);
    // The result is false although the value was written: 0 became 2 in the plain model. The count
    // of reports stays at 1, as this model is not the recognised proxy.
    EXPECT_FALSE(d.editorEvent(&e, &plain.model, opt, p));
    EXPECT_EQ(p.data(role).toInt(), 2);
    EXPECT_EQ(selected.count(), 1);
}

TEST(CheckHeaderView, BoxTogglesItsSectionAndTheRestSorts)
{
    TestWidgetsEnv env;
    // Nine columns, so that section 8 exists for its box. Column 1 holds 3, 2, 1, which gives
    // sorting something to order.
    QStandardItemModel model(3, 9);
    for (int r = 0; r < 3; ++r)
        model.setData(model.index(r, 1), 3 - r);
    QTableView view;
    QMap<int, YdCustomHeaderView::Section> sections;
    sections.insert(0, {0, QString()});
    sections.insert(8, {2, QStringLiteral("text#2879")});
    auto *header = new YdCustomHeaderView(sections, Qt::Horizontal, &view);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    view.setSortingEnabled(true);
    // Wider than the box area of 200 pixels, which leaves a strip at the right of the section
    // where a click has to sort instead of toggle.
    header->resizeSection(0, 260);
    view.resize(900, 200);
    view.show();
    QSignalSpy changed(header, &YdCustomHeaderView::checkStateCustomChange);
    // sectionClicked is the header's ordinary click, the one that sorting hangs on. Its count
    // tells a click that was passed on from one taken by the box.
    QSignalSpy clicked(header, &QHeaderView::sectionClicked);
    const int y = header->height() / 2;

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(20, y));
    ASSERT_EQ(changed.count(), 1);
    // The arguments are the new state and the section. The click on the box is kept from the base
    // header, so sectionClicked stays at 0 and the table is not re-sorted.
    EXPECT_EQ(changed.at(0), (QList<QVariant>{true, 0}));
    EXPECT_EQ(header->sectionCheckState(0), 2);
    EXPECT_EQ(clicked.count(), 0);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(240, y)); // right of the 200 px box
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(header->sectionCheckState(0), 2);

    // A state set from the table side is shown but not sent back: the count stays at 1. An echo
    // here could make table and header drive each other in turn.
    header->onCheckStateChangeToCustomTable(Qt::PartiallyChecked, 0);
    EXPECT_EQ(header->sectionCheckState(0), 1);
    EXPECT_EQ(changed.count(), 1);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(20, y));
    // From partly checked a click goes to 2, and the next one to 0, reported as false.
    EXPECT_EQ(header->sectionCheckState(0), 2);
    EXPECT_EQ(changed.at(1), (QList<QVariant>{true, 0}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(20, y));
    EXPECT_EQ(changed.at(2), (QList<QVariant>{false, 0}));
    EXPECT_EQ(header->sectionCheckState(5), 0);
    header->onCheckStateChangeToCustomTable(Qt::Checked, 5); // no box there: ignored
    EXPECT_EQ(header->sectionCheckState(5), 0);
}

// ---- alarm linkage table --------------------------------------------------

class AlarmLinkTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The source of schedules is shared by the whole process, so it is set before the delegate
        // and the header are made and cleared again in TearDown(), or later tests would see these
        // two entries.
        alarmlink::setScheduleSource([] {
            return alarmlink::ScheduleList{{QStringLiteral("Workdays"), 11}, {QStringLiteral("Always"), 42}};
        });
        model.setColumnCount(13);
        model.setRowCount(3);
        for (int r = 0; r < 3; ++r) {
            // Columns 3 to 7 hold on/off values, 8 a schedule id, 9 a group id that differs by
            // row, 10 a number and 11 a check state. The tests below rely on these types as well
            // as on the values.
            for (int c = 3; c <= 7; ++c)
                model.setData(model.index(r, c), true, Qt::EditRole);
            model.setData(model.index(r, 8), QVariant::fromValue<quint64>(42), Qt::EditRole);
            model.setData(model.index(r, 9), QVariant::fromValue<quint64>(9000 + r), Qt::EditRole);
            model.setData(model.index(r, 10), 2, Qt::EditRole);
            model.setData(model.index(r, 11), false, Qt::EditRole);
        }
        // The delegate and the header are children of the view, which deletes them. The model is
        // declared before the view, so it outlives it.
        delegate = new YdAlarmLinkDelegate(&view);
        header = new YdAlarmHeadView(&view, Qt::Horizontal);
        view.setHorizontalHeader(header);
        view.setItemDelegate(delegate);
        view.setModel(&model);
        // Editors open on a double click alone, so the single presses in these tests cannot start
        // one by accident.
        view.setEditTriggers(QAbstractItemView::DoubleClicked);
        // Wide, because the tests click on sections up to number 12, and a point outside the
        // visible viewport would not hit them.
        view.resize(1500, 300);
        view.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { alarmlink::setScheduleSource({}); }
    QRect cell(int r, int c) { return view.visualRect(model.index(r, c)); }
    // Picks the action with `text` of the pop-up menu that opens next.
    static void chooseInNextMenu(const QString &text)
    {
        // Has to be called before the press that opens the menu. That press does not return while
        // the menu runs its own event loop, so the choice must already be waiting. Return then
        // activates the chosen action, which ends the loop and lets the press return.
        whenModal([text] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            // Chosen as the operator does, so that the menu's run returns it.
            for (QAction *a : menu->actions())
                if (a->text() == text)
                    menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
    TestWidgetsEnv env;
    QStandardItemModel model;
    QTableView view;
    YdAlarmLinkDelegate *delegate = nullptr;
    YdAlarmHeadView *header = nullptr;
};

TEST_F(AlarmLinkTable, RowMenuOpensOnlyOnTheDropDownButton)
{
    QSignalSpy change(delegate, &YdAlarmLinkDelegate::AlarmChange);
    const QRect c = cell(1, 1);
    // A press at the left of the cell just records the row. No menu opens, so the test does not
    // block here although no choice was prepared.
    press(&view, QPoint(c.left() + 5, c.center().y()));
    EXPECT_EQ(change.count(), 0);
    EXPECT_EQ(delegate->currentRow(), 1);
    chooseInNextMenu(QStringLiteral("OFF"));
    press(&view, YdAlarmLinkDelegate::dropDownRect(c).center());
    ASSERT_EQ(change.count(), 1);
    // The arguments are the row and the new state, 0 for OFF and 1 for ON.
    EXPECT_EQ(change.at(0), (QList<QVariant>{1, 0}));
    chooseInNextMenu(QStringLiteral("ON"));
    press(&view, YdAlarmLinkDelegate::dropDownRect(cell(2, 1)).center());
    EXPECT_EQ(change.at(1), (QList<QVariant>{2, 1}));
}

TEST_F(AlarmLinkTable, CheckColumnTogglesOnPressEvenInAFixedCellAndAiGroupReports)
{
    // Leaves the cell neither checkable nor editable. The delegate must toggle it all the same, so
    // it cannot be relying on the item's flags.
    model.itemFromIndex(model.index(0, 11))->setFlags(Qt::ItemIsEnabled);
    const QRect c = cell(0, 11);
    // Press and release are sent apart to show that the press does the work. After the release a
    // second press turns the value back to false, so the release cannot have toggled it as well.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, YdAlarmLinkDelegate::checkBoxRect(c).center());
    EXPECT_TRUE(model.index(0, 11).data(Qt::EditRole).toBool());
    EXPECT_FALSE(view.selectionModel()->isRowSelected(0, QModelIndex())); // the press was taken
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, YdAlarmLinkDelegate::checkBoxRect(c).center());
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, YdAlarmLinkDelegate::checkBoxRect(c).center());
    EXPECT_FALSE(model.index(0, 11).data(Qt::EditRole).toBool());

    QSignalSpy ai(delegate, &YdAlarmLinkDelegate::setAIGroupReq);
    // Three pixels from the corner: the cell as a whole reacts, not a button in it. The signal
    // carries the id stored in the cell, 9000 + 2 for row 2.
    press(&view, cell(2, 9).topLeft() + QPoint(3, 3));
    ASSERT_EQ(ai.count(), 1);
    EXPECT_EQ(ai.at(0).at(0).value<quint64>(), 9002u);
}

TEST_F(AlarmLinkTable, EditorsOfferTheColumnChoicesAndWriteTheChosenValue)
{
    // One row of the table: the value before editing, the number of choices and the selected one
    // when the editor opens, and the value stored after moving one choice down.
    struct Case {
        int column;
        QVariant stored;
        int expectedCount;
        int expectedCurrent;
        QVariant afterDown;
    };
    // The list holds ids, not positions: id 11 is found at index 0, and one step down stores 42.
    // Id 77 is in no entry, so the index is -1, and -1 + 1 = 0 stores 11. In column 10 the value 1
    // selects index 1 of four, and the step stores 2.
    const Case cases[] = {
        {3, true, 2, 0, false},
        {8, QVariant::fromValue<quint64>(11), 2, 0, QVariant::fromValue<quint64>(42)},
        {8, QVariant::fromValue<quint64>(77), 2, -1, QVariant::fromValue<quint64>(11)}, // unknown schedule: no choice
        {10, 1, 4, 1, 2},
    };
    for (const Case &c : cases) {
        const QModelIndex idx = model.index(0, c.column);
        model.setData(idx, c.stored, Qt::EditRole);
        doubleClick(&view, cell(0, c.column).center() - QPoint(12, 0));
        auto *combo = view.viewport()->findChild<QComboBox *>();
        ASSERT_TRUE(combo) << c.column;
        EXPECT_EQ(combo->count(), c.expectedCount);
        EXPECT_EQ(combo->currentIndex(), c.expectedCurrent);
        if (c.column == 10) {
            EXPECT_FALSE(combo->itemIcon(3).isNull());
        }
        combo->setCurrentIndex(c.expectedCurrent + 1);
        QTest::keyClick(combo, Qt::Key_Return);
        QCoreApplication::processEvents(); // the queued commit and close
        // A closed editor is deleted later and not at once. Without this call findChild() could
        // find the combo box of the case before.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor goes
        EXPECT_EQ(idx.data(Qt::EditRole), c.afterDown) << c.column;
        // QVariant compares numbers across types, so an int 42 would equal a quint64 42. The type
        // is checked on its own, to make sure that a schedule id is still stored as quint64.
        EXPECT_EQ(idx.data(Qt::EditRole).userType(), c.afterDown.userType()) << c.column;
    }
    // Column 2 offers nothing to edit, so no editor is made.
    EXPECT_EQ(delegate->createEditor(view.viewport(), QStyleOptionViewItem(), model.index(0, 2)), nullptr);
}

TEST_F(AlarmLinkTable, HeaderMenusSetWholeColumns)
{
    QSignalSpy change(header, &YdAlarmHeadView::AlarmChange);
    struct Case {
        int section;
        QString choice;
        quint64 value;
    };
    // The value sent is what the column stores: 1 or 0 for ON and OFF, the schedule's id 11 and
    // not its position 0, and 3 for the last of the four choices in column 10.
    const Case cases[] = {{5, QStringLiteral("ON"), 1}, {3, QStringLiteral("OFF"), 0}, {8, QStringLiteral("Workdays"), 11},
                          {10, QStringLiteral("text#2780"), 3}};
    for (const Case &c : cases) {
        // Unlike the row menu, this one does not hold up the click that opens it, so it can be
        // examined and used directly afterwards.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->dropDownRect(c.section).center());
        EXPECT_EQ(header->menuColumn(), c.section);
        ASSERT_TRUE(header->columnMenu()->isVisible());
        for (QAction *a : header->columnMenu()->actions())
            if (a->text() == c.choice)
                a->trigger();
        // Triggering an action from code does not close its menu, so it is closed by hand before
        // the next section is clicked.
        header->columnMenu()->hide();
        ASSERT_FALSE(change.isEmpty());
        EXPECT_EQ(change.last(), (QList<QVariant>{c.section, QVariant::fromValue<quint64>(c.value)}));
    }
    // The last case was column 10, and the menu still holds the entries built for it: four
    // choices, with icons.
    EXPECT_EQ(header->columnMenu()->actions().size(), 4);
    EXPECT_FALSE(header->columnMenu()->actions().at(0)->icon().isNull());
}

TEST_F(AlarmLinkTable, SectionsWithoutButtonsOpenNoMenuAndTheCheckBoxToggles)
{
    for (int s : {2, 9, 12}) {
        EXPECT_FALSE(header->hasDropDown(s)) << s;
        // Hidden before the click, so a visible menu afterwards could have been opened by that
        // click alone.
        header->columnMenu()->hide();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->dropDownRect(s).center());
        EXPECT_FALSE(header->columnMenu()->isVisible()) << s;
    }
    EXPECT_TRUE(header->hasDropDown(4));
    QSignalSpy check(header, &YdAlarmHeadView::checkStateChange);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->checkBoxRect().center());
    ASSERT_EQ(check.count(), 1);
    EXPECT_EQ(check.at(0).at(0).toInt(), 2);
    // A state of 1 set by the table is not reported back: the next entry in the spy comes from the
    // click, which turns 1 into 2. One more click gives 0.
    header->onCheckStateChangeToTable(1);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->checkBoxRect().center());
    EXPECT_EQ(check.at(1).at(0).toInt(), 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->checkBoxRect().center());
    EXPECT_EQ(check.at(2).at(0).toInt(), 0);
    // The right end of section 11 is recorded but opens nothing.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->dropDownRect(11).center());
    EXPECT_EQ(header->menuColumn(), 11);
    EXPECT_FALSE(header->columnMenu()->isVisible());
}

// ---- alarm event list -----------------------------------------------------

class AlarmEventList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nine columns, of which the tests use the check state in 0, the links in 5 and 6 and the
        // level in 7. Column 3 stays without text, which leaves its background bare for the colour
        // test.
        model.setColumnCount(9);
        for (int r = 0; r < 4; ++r) {
            QList<QStandardItem *> row;
            for (int c = 0; c < 9; ++c) {
                auto *item = new QStandardItem;
                // The alarm id is stored in every cell of the row, so the delegate can decide on
                // the highlight from the cell it is painting. Row r has the id 100 + r.
                item->setData(QVariant::fromValue<quint64>(100 + r), Qt::UserRole + 3);
                row.append(item);
            }
            row[0]->setData(0, Qt::CheckStateRole);
            row[1]->setText(QStringLiteral("cam %1").arg(r));
            row[5]->setData(QStringLiteral("/pics/%1.jpg").arg(r), Qt::UserRole + 1);
            row[6]->setData(QStringLiteral("/video/%1.mp4").arg(r), Qt::UserRole + 2);
            row[7]->setData(r, Qt::DisplayRole);
            row[8]->setData(r % 2 == 0, Qt::DisplayRole);
            model.appendRow(row);
        }
        // The view does not take ownership of a delegate. This one is a member, declared after the
        // view, and goes before it.
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setColumnWidth(7, 120);
        view.setColumnWidth(8, 150);
        view.resize(1100, 260);
        view.show();
        QCoreApplication::processEvents();
    }
    TestWidgetsEnv env;
    QStandardItemModel model;
    QTableView view;
    YdAlarmEventDelegate delegate;
};

TEST_F(AlarmEventList, CheckAnywhereInTheCellAndLinksLetTheRowBeSelected)
{
    const QRect c0 = view.visualRect(model.index(1, 0));
    // The corners are far from where a box would be centred, yet both presses toggle: here the
    // whole cell counts, unlike in the role check delegates above.
    press(&view, c0.bottomRight() - QPoint(3, 3));
    EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), 2);
    press(&view, c0.topLeft() + QPoint(3, 3));
    EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).toInt(), 0);

    QSignalSpy pic(&delegate, &YdAlarmEventDelegate::openPicReq);
    QSignalSpy video(&delegate, &YdAlarmEventDelegate::openVideoReq);
    press(&view, view.visualRect(model.index(2, 5)).center());
    ASSERT_EQ(pic.count(), 1);
    EXPECT_EQ(pic.at(0).at(0).toString(), QStringLiteral("/pics/2.jpg"));
    // Opening the link does not consume the press, so the view still selects the row. A right
    // press on a link opens nothing.
    EXPECT_TRUE(view.selectionModel()->isRowSelected(2, QModelIndex()));
    press(&view, view.visualRect(model.index(3, 6)).center(), Qt::RightButton);
    EXPECT_EQ(video.count(), 0);
    press(&view, view.visualRect(model.index(3, 6)).center());
    EXPECT_EQ(video.at(0).at(0).toString(), QStringLiteral("/video/3.mp4"));
}

TEST_F(AlarmEventList, HighlightAndLevelLabelsArePaintedInTheirColours)
{
    // Selection and current cell have a look of their own, which could cover the colours measured
    // below.
    view.clearSelection();
    view.setCurrentIndex(QModelIndex());
    // Id 101 belongs to row 1. Row 0 is measured as well, to show that the highlight stays off the
    // other rows.
    delegate.setCurrentAlarm(101);
    view.viewport()->update();
    const QImage shot = view.viewport()->grab().toImage();
    // Column 3 has no text, so the pixel at its centre is plain background.
    const QRect plain = view.visualRect(model.index(1, 3));
    EXPECT_EQ(shot.pixelColor(plain.center()), QColor(152, 183, 196));
    EXPECT_NE(shot.pixelColor(view.visualRect(model.index(0, 3)).center()), QColor(152, 183, 196));
    for (int r = 0; r < 4; ++r) {
        const QRect label = YdAlarmEventDelegate::labelRect(view.visualRect(model.index(r, 7)));
        // Measured two pixels below the top of the label, because at its centre the pixel could
        // belong to the text.
        EXPECT_EQ(shot.pixelColor(label.center().x(), label.top() + 2), YdAlarmEventDelegate::levelColor(r)) << r;
    }
    // The theme is switched on the same delegate, and the next painting already uses the other
    // colour, so it cannot have been fixed when the delegate was made.
    env.flags.accentTheme = true;
    const QImage accent = view.viewport()->grab().toImage();
    EXPECT_EQ(accent.pixelColor(plain.center()), QColor(216, 157, 131));
    // Levels run from 0 to 3. Beyond them the colour is invalid and the text empty, which callers
    // can test for.
    EXPECT_FALSE(YdAlarmEventDelegate::levelColor(4).isValid());
    EXPECT_TRUE(YdAlarmEventDelegate::levelText(4).isEmpty());
}

// ---- alarm list dialog ----------------------------------------------------

class AlarmListTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // On the heap, so that TearDown() decides the order: the tester, which watches the model,
        // goes first and the model after it. Both are gone before the mute flags that the rows
        // point to.
        model = new AlarmListDialogModel;
        // In this mode a breach of the model rules, such as a wrong index or a missing change
        // signal, ends the test run at the place where it happens.
        tester = new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // A row ends with a pointer to the mute flag of its device. The first two rows share
        // muteA, as they come from the same device. The last one has none, as for a device that is
        // gone.
        model->setRows({{QStringLiteral("2024-05-01 10:00:00"), QStringLiteral("NVR-A"), QStringLiteral("disk full"),
                         QStringLiteral("HDD 1"), &muteA},
                        {QStringLiteral("2024-05-01 10:01:00"), QStringLiteral("NVR-A"), QStringLiteral("disk error"),
                         QStringLiteral("HDD 2"), &muteA},
                        {QStringLiteral("2024-05-01 10:02:00"), QStringLiteral("NVR-B"), QStringLiteral("offline"),
                         QString(), &muteB},
                        {QStringLiteral("2024-05-01 10:03:00"), QStringLiteral("gone"), QStringLiteral("offline"),
                         QString(), nullptr}});
        view.setItemDelegate(&delegate);
        view.setModel(model);
        view.resize(900, 260);
        view.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        delete tester;
        delete model;
    }
    // Takes the place of the box from the style, not from the delegate, so the test presses where
    // a standard check box is drawn. Without the HasCheckIndicator feature the style would set no
    // room aside for it.
    QPoint checkCentre(int row)
    {
        const QModelIndex idx = model->index(row, 5);
        QStyleOptionViewItem opt = cellOption(&view, idx);
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        return view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &view).center();
    }
    TestWidgetsEnv env;
    int muteA = 0;
    int muteB = 0;
    AlarmListDialogModel *model = nullptr;
    QAbstractItemModelTester *tester = nullptr;
    QTableView view;
    AlarmListDialogDelegate delegate;
};

TEST_F(AlarmListTable, RowsShowNumberKindDeviceTimeAndDetail)
{
    EXPECT_EQ(model->columnCount(), 7);
    EXPECT_EQ(model->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral(" "));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("text#154"));
    // Numbers shown to the user start at 1, so model row 2 reads 3.
    EXPECT_EQ(model->index(2, 0).data().toInt(), 3);
    EXPECT_EQ(model->index(2, 1).data().toString(), QStringLiteral("offline"));
    EXPECT_EQ(model->index(2, 2).data().toString(), QStringLiteral("NVR-B"));
    EXPECT_EQ(model->index(2, 3).data().toString(), QStringLiteral("2024-05-01 10:02:00"));
    EXPECT_EQ(model->index(0, 4).data().toString(), QStringLiteral("HDD 1"));
    EXPECT_FALSE(model->index(0, 6).data().isValid());
    // 132 is 0x84, Qt::AlignCenter: 4 for horizontal plus 128 for vertical centring.
    EXPECT_EQ(model->index(0, 2).data(Qt::TextAlignmentRole).toInt(), 132);
    // 49 is selectable (1), user-checkable (16) and enabled (32). The other column gives 33, the
    // same without the check.
    EXPECT_EQ(int(model->flags(model->index(0, 5))), 49);
    EXPECT_EQ(int(model->flags(model->index(0, 4))), 33);
    // Without a device there is nothing to mute. An invalid check state makes the view leave the
    // box out instead of showing it unticked.
    EXPECT_FALSE(model->index(3, 5).data(Qt::CheckStateRole).isValid());
    // The table is flat: asking for a child of a cell must give an invalid index.
    EXPECT_FALSE(model->index(0, 0, model->index(0, 0)).isValid());
}

TEST_F(AlarmListTable, CheckMutesTheDeviceForEveryRowAndTellsTheHeader)
{
    QSignalSpy header(model, &AlarmListDialogModel::checkStateToHeaderView);
    press(&view, checkCentre(0));
    // The press writes through the pointer into the device's own flag. Row 1 points to the same
    // flag, so it shows as checked without being pressed.
    EXPECT_EQ(muteA, 2);
    EXPECT_EQ(model->index(1, 5).data(Qt::CheckStateRole).toInt(), 2);
    ASSERT_EQ(header.count(), 1);
    EXPECT_EQ(header.at(0).at(0).toInt(), 1); // two of four rows muted
    press(&view, checkCentre(2));
    EXPECT_EQ(muteB, 2);
    // Three of the four rows are muted now, and the header still gets 1 for partly checked.
    EXPECT_EQ(header.last().at(0).toInt(), 1); // the row without device never counts
    press(&view, checkCentre(3));
    EXPECT_EQ(header.last().at(0).toInt(), 1);
    // The way back from the header: one call sets the flag of each device, and the row with a null
    // pointer must not disturb it.
    model->onCheckStateChange(0);
    EXPECT_EQ(muteA, 0);
    EXPECT_EQ(muteB, 0);
}

TEST_F(AlarmListTable, OnlyALeftPressOnTheBoxChangesTheState)
{
    const QModelIndex idx = model->index(2, 5);
    const QStyleOptionViewItem opt = cellOption(&view, idx);
    const QPoint c = checkCentre(2);
    QMouseEvent release(QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, c, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent right(QEvent::MouseButtonPress, c, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // False hands the event back to the view. This delegate acts on the press alone, so a double
    // click changes the state once, through its first press, where the strict check delegate
    // toggles a second time.
    for (QEvent *e : std::initializer_list<QEvent *>{&release, &dbl, &right, &key})
        EXPECT_FALSE(delegate.editorEvent(e, model, opt, idx));
    EXPECT_EQ(muteB, 0);
    QMouseEvent beside(QEvent::MouseButtonPress, opt.rect.bottomRight() - QPoint(2, 2), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    EXPECT_FALSE(delegate.editorEvent(&beside, model, opt, idx));
    EXPECT_EQ(muteB, 0);
}

// ---- PTZ preset, tour and hot-key tables ----------------------------------

class PresetTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.setColumnCount(4);
        for (int r = 0; r < 3; ++r) {
            model.appendRow({new QStandardItem(QString::number(r + 1)), new QStandardItem(QStringLiteral("preset %1").arg(r)),
                             new QStandardItem, new QStandardItem});
            // The dwell time differs by row, 10, 11 and 12, so a report built from the wrong row
            // is recognised by its number.
            model.setData(model.index(r, 2), 10 + r, Qt::EditRole);
        }
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        // Without tracking, Qt sends moves to a widget just while a button is held, and hovering
        // would go unseen.
        view.setMouseTracking(true);
        view.setColumnWidth(3, 120);
        view.setEditTriggers(QAbstractItemView::DoubleClicked);
        view.resize(600, 200);
        view.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Override cursors form a stack shared by the whole application. It is emptied here, so
        // that a test that stops half-way leaves no cursor to the next one.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    QRect button(int row, int i) { return presetCruiseDelegate::buttonRect(view.visualRect(model.index(row, 3)), i); }
    // Sends the move directly to the viewport instead of moving the real pointer, so the result
    // does not depend on where the pointer happens to be.
    void move(const QPoint &p)
    {
        QMouseEvent e(QEvent::MouseMove, p, view.viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &e);
    }
    TestWidgetsEnv env;
    QStandardItemModel model;
    QTableView view;
    presetCruiseDelegate delegate;
};

TEST_F(PresetTable, PressShowsThePressedLookAndTheReleaseReportsTheButtonUnderIt)
{
    QSignalSpy call(&delegate, &presetCruiseDelegate::callPoint);
    QSignalSpy add(&delegate, &presetCruiseDelegate::addPoint);
    QSignalSpy del(&delegate, &presetCruiseDelegate::deletePoint);
    const QRect cell = view.visualRect(model.index(1, 3));
    // Press and release are split, to look at the state between them: the button under the mouse
    // is sunken, its neighbour is not, and nothing has been reported yet.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, button(1, 1).center());
    EXPECT_EQ(delegate.hoverState(), 1);
    EXPECT_EQ(delegate.buttonState(cell, 1), QStyle::State_Sunken);
    EXPECT_EQ(delegate.buttonState(cell, 0), QStyle::State_None);
    EXPECT_TRUE(view.selectionModel()->isSelected(model.index(1, 3))); // the press still selects
    EXPECT_EQ(add.count(), 0);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, button(1, 1).center());
    ASSERT_EQ(add.count(), 1);
    // The report holds the row, the preset's name and its dwell time, here 10 + 1 = 11, read from
    // the other columns of the same row.
    EXPECT_EQ(add.at(0), (QList<QVariant>{1, QStringLiteral("preset 1"), 11}));

    press(&view, button(2, 2).center());
    EXPECT_EQ(del.at(0), (QList<QVariant>{2, QStringLiteral("preset 2"), 12}));
    press(&view, button(0, 0).center());
    EXPECT_EQ(call.at(0), (QList<QVariant>{0, QStringLiteral("preset 0"), 10}));
    press(&view, QPoint(cell.left() + 2, cell.center().y())); // beside the buttons
    // One report from each of the three buttons makes 3. The press beside them added none.
    EXPECT_EQ(call.count() + add.count() + del.count(), 3);
}

TEST_F(PresetTable, HoverShowsTheButtonTipAndTheHandCursor)
{
    move(button(0, 0).center());
    EXPECT_EQ(delegate.hoverState(), 0);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("GoTo"));
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    // The look of a hovered button is MouseOver, the one of a pressed button in the test above
    // Sunken. buttonState() tells them apart.
    EXPECT_EQ(delegate.buttonState(view.visualRect(model.index(0, 3)), 0), QStyle::State_MouseOver);
    move(button(0, 1).center());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Add Preset"));
    // A point inside the cell but off the buttons, which sets the hovered button to -1.
    move(view.visualRect(model.index(0, 3)).topLeft() + QPoint(2, 2));
    EXPECT_EQ(delegate.hoverState(), -1);
    EXPECT_FALSE(QGuiApplication::overrideCursor()); // restored by the next event, not set again
    // Leaving the table straight from a button: the hand goes with the mouse,
    // and a cursor someone else set stays.
    move(button(0, 1).center());
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    QEvent leave(QEvent::Leave);
    // Sent to the view itself and not to its viewport, so the delegate has to notice the view's
    // own leave event to take the hand cursor back.
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(QGuiApplication::overrideCursor());
    // Stands for a cursor set by other code. The delegate may take back a cursor it has set itself
    // but must not pop this one, or a wait cursor would vanish as soon as the mouse moved over the
    // table.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    move(view.visualRect(model.index(0, 3)).topLeft() + QPoint(2, 2));
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
}

TEST_F(PresetTable, NameAndTimeEditsWriteTheModelAndReportTheRow)
{
    QSignalSpy renamed(&delegate, &presetCruiseDelegate::renamePoint);
    QSignalSpy timed(&delegate, &presetCruiseDelegate::changeCruiseTime);
    struct Case {
        int column;
        QString typed;
        QVariant stored;
    };
    // A dwell time that is no whole number of seconds keeps the one shown.
    const Case cases[] = {{1, QStringLiteral("gate"), QStringLiteral("gate")}, {2, QStringLiteral("abc"), 11},
                          {2, QStringLiteral("-5"), 11},  {2, QStringLiteral("0"), 11},
                          {2, QStringLiteral("25"), 25}};
    // The cases run on the same row and build on each other: the refused times leave 11 in place,
    // and the name "gate" from the first case turns up in the report of the last one.
    for (const Case &c : cases) {
        doubleClick(&view, view.visualRect(model.index(1, c.column)).center());
        auto *edit = view.viewport()->findChild<QLineEdit *>();
        ASSERT_TRUE(edit);
        // The editor opens with the old value in it. Selecting it makes the typed text replace
        // that value instead of adding to it.
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
        // Deletes the closed editor now, so that the next round finds its own line edit and not
        // this one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(model.index(1, c.column).data(Qt::EditRole), c.stored);
    }
    // Of the five edits one was a rename and one a valid time. The three refused times sent
    // nothing, as the count of 1 below shows.
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed.at(0), (QList<QVariant>{1, QStringLiteral("gate"), 11}));
    ASSERT_EQ(timed.count(), 1) << "only a dwell time is sent";
    EXPECT_EQ(timed.at(0), (QList<QVariant>{1, QStringLiteral("gate"), 25}));
    EXPECT_EQ(delegate.createEditor(view.viewport(), QStyleOptionViewItem(), model.index(0, 3)), nullptr);
    // Rows outside the model are allowed: the time falls back to 15 and the name to an empty
    // string.
    EXPECT_EQ(presetCruiseDelegate::presetTime(&model, 9), 15);
    EXPECT_TRUE(presetCruiseDelegate::presetName(&model, -1).isEmpty());
}

TEST(PresetTourTable, PersistentCombosFollowThePresetsAndRanges)
{
    TestWidgetsEnv env;
    QStandardItemModel model(2, 3);
    const int role = presetTourDelegate::ValueRole;
    // The cells cover the special cases: -1 for the preset, a speed beyond the range, and an
    // interval for which no range is given.
    model.setData(model.index(0, 0), -1, role);
    model.setData(model.index(0, 1), 99, role); // outside the speed range
    model.setData(model.index(0, 2), 7, role);
    model.setData(model.index(1, 0), 2, role);
    model.setData(model.index(1, 1), 3, role);
    model.setData(model.index(1, 2), 4, role);
    presetTourDelegate delegate;
    std::vector<QJsonObject> presets;
    for (int no : {1, 2, 3})
        presets.push_back(QJsonObject{{QStringLiteral("no"), no}});
    delegate.setPresets(presets);
    // A range from 1 to 8 gives eight entries, where index i stands for the speed i + 1. It is set
    // before the editors open, which are filled from it.
    delegate.setSpeedRange(QJsonObject{{QStringLiteral("min"), 1}, {QStringLiteral("max"), 8}});
    QTableView view;
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.resize(500, 200);
    view.show();
    // The table shows a combo box in each cell all the time, so the editors are opened by hand and
    // stay, instead of coming and going with a double click.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            view.openPersistentEditor(model.index(r, c));
    auto combo = [&](int r, int c) { return qobject_cast<QComboBox *>(view.indexWidget(model.index(r, c))); };
    ASSERT_TRUE(combo(0, 0));
    EXPECT_EQ(combo(0, 0)->currentText(), QStringLiteral("3")); // -1 shows the number of presets
    EXPECT_EQ(combo(0, 1)->count(), 8);
    // 99 is not among the speeds 1 to 8, so the first entry is selected and not the nearest one.
    EXPECT_EQ(combo(0, 1)->currentIndex(), 0);
    EXPECT_EQ(combo(0, 2)->count(), 0); // no interval range yet
    EXPECT_EQ(combo(1, 0)->currentText(), QStringLiteral("2"));
    EXPECT_EQ(combo(1, 1)->currentText(), QStringLiteral("3"));
    const QRect cell = view.visualRect(model.index(1, 1));
    // Two pixels are left free at the left, top and bottom. The width is cut by just 2, so the box
    // reaches the right edge of the cell.
    EXPECT_EQ(combo(1, 1)->geometry(), QRect(cell.x() + 2, cell.y() + 2, cell.width() - 2, cell.height() - 4));

    combo(1, 1)->setCurrentIndex(6);
    delegate.setModelData(combo(1, 1), &model, model.index(1, 1));
    // The value and not the index is stored: index 6 of a range that starts at 1 is the speed 7.
    EXPECT_EQ(model.index(1, 1).data(role).toInt(), 7);
    delegate.setModelData(combo(0, 2), &model, model.index(0, 2));
    // An empty combo box has nothing selected, and writing it back stores 0 over the 7 that was
    // there.
    EXPECT_EQ(model.index(0, 2).data(role).toInt(), 0);
}

TEST(HotkeyTable, KeyEditorReportsTheChosenKeyAndWritesItsName)
{
    TestWidgetsEnv env;
    // The list of names is shared by the whole process. It is cleared here to start from known
    // positions, and again at the end so that later tests do not see these names.
    hotkeyNameList().clear();
    for (int i = 1; i <= 12; ++i)
        hotkeyNameList().append(QStringLiteral("F%1").arg(i));
    for (char c = 'A'; c <= 'Z'; ++c)
        hotkeyNameList().append(QStringLiteral("CTRL+%1").arg(QLatin1Char(c)));
    QStandardItemModel model(3, 2);
    HotkeyItemDelegate delegate;
    QSignalSpy modify(&delegate, &HotkeyItemDelegate::ModifyHotReq);
    QTableView view;
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.setEditTriggers(QAbstractItemView::DoubleClicked);
    view.resize(400, 200);
    view.show();
    doubleClick(&view, view.visualRect(model.index(2, 1)).center());
    auto *edit = view.viewport()->findChild<HotkeyLineEdit *>();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->geometry(), view.visualRect(model.index(2, 1)));
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(modify.count(), 1);
    // The key is reported by its position in the list: F1 to F12 take 0 to 11, CTRL+A is 12, and
    // so CTRL+C is 14. The signal comes with the key press, before the editor is closed.
    EXPECT_EQ(modify.at(0), (QList<QVariant>{2, 14}));
    // Return commits the editor, and just then the name of the key is written to the model.
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.index(2, 1).data(Qt::EditRole).toString(), QStringLiteral("CTRL+C"));
    EXPECT_EQ(delegate.createEditor(view.viewport(), QStyleOptionViewItem(), model.index(0, 0)), nullptr);
    hotkeyNameList().clear();
}

// Tree names drawn by the shared delegates on the skin's dark views: the
// tree model's colour (black, meant for a light view) gives way to a readable
// one, with and without a check box in the row.
TEST(DelegatesOnTheSkin, TreeNamesStayReadable)
{
    yd::test::SkinStyleSheetScope sheet;
    ASSERT_TRUE(sheet.loaded());
    // The role given to a delegate and the one given to the measuring function have to agree, as
    // with 370 in the first case, or the row would be measured without its check box. The e-map
    // case passes 0 and has no box.
    const struct {
        const char *what;
        QStyledItemDelegate *delegate;
        int checkRole;
    } cases[] = {
        {"role check box (alarm and rights trees)", new YdRoleCheckDelegate(370, false, nullptr), 370},
        {"row check box", new YdRowCheckDelegate(Qt::CheckStateRole, nullptr), Qt::CheckStateRole},
        {"e-map tree", new YdEmapModelDelege, 0},
    };
    for (const auto &c : cases) {
        const yd::test::MeasuredText m = yd::test::delegateRowText(c.delegate, c.checkRole);
        // Checked first to tell two failures apart: a ratio close to 1 means that nothing was
        // drawn, while one between 1.5 and the minimum means text that is there but too faint.
        EXPECT_GT(m.ratio, 1.5) << c.what << ": no text drawn";
        EXPECT_GE(m.ratio, kMinTextContrast) << m.describe(QLatin1String(c.what));
    }
}

// An unticked check box of the skin is seen on its panel: its frame stands
// out at least 3:1 (what a control's outline needs) from what is around it.
TEST(DelegatesOnTheSkin, UntickedCheckBoxIsSeen)
{
    yd::test::SkinStyleSheetScope sheet;
    QWidget host;
    // A new check box starts unticked, which is the state to be measured. The host is its parent
    // and deletes it.
    auto *box = new QCheckBox(QStringLiteral("Remember Password"), &host);
    box->move(10, 10);
    host.resize(220, 40);
    host.show();
    // Lets the pending show and layout events run, so that the style sheet is applied before the
    // box is measured and grabbed.
    QCoreApplication::processEvents();
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    ASSERT_TRUE(indicator.isValid());
    const QImage shot = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The indicator is given relative to the check box but the picture is of the host, so it is
    // shifted by the position of the box. The 4 pixels added around it bring in the panel, the
    // background that the frame has to stand out from.
    const yd::test::MeasuredText m =
        yd::test::measureText(shot, indicator.translated(box->pos()).adjusted(-4, -4, 4, 4));
    EXPECT_GE(m.ratio, 3.0) << m.describe(QStringLiteral("unticked check box"));
}

} // namespace

#include "test_delegates.moc"
