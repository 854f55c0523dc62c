// Row check boxes and button cells of the attendance, plate, backup and
// switch tables, driven through real views; results read from the models.
#include "test_env.h"

#include "ydattendancedelegates.h"
#include "ydcheckallheaderview.h"
#include "ydplatedelegates.h"
#include "ydswitchlistdelegates.h"

#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The initialiser runs before main, so Qt::CheckState is a registered metatype before a test
// creates a QSignalSpy. The header test depends on this to read the state back from a spied signal
// with value<Qt::CheckState>().
const int kCheckStateType = qRegisterMetaType<Qt::CheckState>();

// Sends the press and the release as two separate events to the viewport, which is where an item
// view takes its mouse input. p is therefore in viewport coordinates, the same ones visualRect()
// and indicator() return. Tests that need to see the effect of the press alone call
// QTest::mousePress instead.
void clickRow(QAbstractItemView *v, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mousePress(v->viewport(), b, {}, p);
    QTest::mouseRelease(v->viewport(), b, {}, p);
}

// Delivers the move synchronously, so hover state or a tool tip can be checked on the next line.
// No button is held, and Qt drops such moves for a widget without mouse tracking, so the view must
// have tracking switched on first.
void moveRow(QAbstractItemView *v, QPoint p)
{
    QMouseEvent e(QEvent::MouseMove, p, v->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(v->viewport(), &e);
}

// Asks the view's own style where the check box of a cell lies and returns its centre in viewport
// coordinates. HasCheckIndicator has to be set by hand: without it the style's item layout
// reserves no room for a box and the rectangle is of no use.
QPoint indicator(QTableView &view, const QModelIndex &idx)
{
    QStyleOptionViewItem opt;
    opt.initFrom(view.viewport());
    opt.rect = view.visualRect(idx);
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    return view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &view).center();
}

// A shown table view over a model filled with empty items, shared by most tests here.
// setItemDelegate() does not take ownership, so the delegate must outlive the Table; the tests
// declare it first, which destroys it last.
struct Table {
    Table(int rows, int columns, QAbstractItemDelegate *d, int width = 900)
        : model(rows, columns)
    {
        // QStandardItemModel::item() returns null for a cell that was never given an item. Filling
        // each cell lets the tests call item(r, c)->setFlags() without a check.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                model.setItem(r, c, new QStandardItem);
        // Only column 0 loses the default editable flag, and it becomes user-checkable. The other
        // columns stay editable, which the upgrade test needs to open an editor in column 6.
        for (int r = 0; r < rows; ++r)
            model.item(r, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        view.setItemDelegate(d);
        view.setModel(&model);
        view.setMouseTracking(true);
        view.resize(width, 220);
        view.show();
        // Handles the pending show and layout events before a test asks for cell rectangles.
        QCoreApplication::processEvents();
    }
    // The rectangle is computed at each call. Take it after changing column widths or row heights,
    // since an earlier copy would still describe the old layout.
    QRect cell(int r, int c) { return view.visualRect(model.index(r, c)); }
    // The model is declared before the view, so the view is destroyed first and never outlives the
    // model it shows.
    QStandardItemModel model;
    QTableView view;
};

// ---- select-all headers ----------------------------------------------------

TEST(CheckAllHeaders, PartialBecomesCheckedThenUncheckedAndOtherPressesSort)
{
    TestWidgetsEnv env;
    // kind 0 is the holiday header, kind 1 the leave-type header. Both go through the same
    // presses, and only the results that depend on the header's settings differ.
    for (int kind = 0; kind < 2; ++kind) {
        QStandardItemModel model(3, 3);
        QTableView view;
        // The cast gives both branches of the conditional a common type; two pointers to different
        // derived classes would not compile without it.
        YdCheckAllHeaderView *header = kind == 0 ? static_cast<YdCheckAllHeaderView *>(new YdHolidaySetupHeaderView(Qt::Horizontal, &view))
                                                 : new YdLeaveTypeHeaderView(Qt::Horizontal, &view);
        // The leave-type header sorts and takes clicks; the holiday header
        // keeps the plain header's settings.
        EXPECT_EQ(header->isSortIndicatorShown(), kind == 1);
        EXPECT_EQ(header->sectionsClickable(), kind == 1);
        view.setHorizontalHeader(header);
        view.setModel(&model);
        view.resize(400, 200);
        view.show();
        QSignalSpy change(header, &YdCheckAllHeaderView::checkStateChange);
        QSignalSpy clicked(header, &QHeaderView::sectionPressed);
        // Sets the state from the table's side, which must stay silent. The signal count of 0
        // shows that only presses on the box are reported, so table and header cannot answer each
        // other in a loop.
        header->onCheckStateChangeToTable(Qt::PartiallyChecked);
        EXPECT_EQ(change.count(), 0);
        // The first press takes the box from partial to checked, the second from checked to
        // unchecked. Neither may come through as sectionPressed, or ticking the box would also act
        // as a click on the section.
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, YdCheckAllHeaderView::boxRect().center());
        ASSERT_EQ(change.count(), 1);
        EXPECT_EQ(change.at(0).at(0).value<Qt::CheckState>(), Qt::Checked);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, YdCheckAllHeaderView::boxRect().center());
        EXPECT_EQ(header->checkState(), Qt::Unchecked);
        EXPECT_EQ(clicked.count(), 0);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(60, 5)); // section 0, beside the box
        // QHeaderView emits sectionPressed only while its sections are clickable, hence 1 for the
        // leave-type header and 0 for the holiday header. The two state changes counted next are
        // those of the earlier box presses.
        EXPECT_EQ(clicked.count(), kind == 1 ? 1 : 0); // the plain header's handling
        EXPECT_EQ(change.count(), 2);
    }
}

// ---- holiday and leave-type tables -----------------------------------------

TEST(HolidayTable, CheckAndEditButtonActOnlyOnEnabledRows)
{
    TestWidgetsEnv env;
    YdHolidaySetupDelegate d;
    Table t(3, 7, &d);
    // The row's name is in column 1 and the button in column 6. Different texts in both cells show
    // which one modifyHoliday carries.
    t.model.setData(t.model.index(1, 1), QStringLiteral("New Year"));
    t.model.setData(t.model.index(1, 6), QStringLiteral("ignored"));
    QSignalSpy modify(&d, &YdHolidaySetupDelegate::modifyHoliday);
    // This table keeps its check in Qt::UserRole + 1, not in Qt::CheckStateRole. Press and release
    // together must toggle it once; toggling on both would leave it false. The right click that
    // follows must leave it true.
    clickRow(&t.view, indicator(t.view, t.model.index(0, 0)));
    EXPECT_TRUE(t.model.index(0, 0).data(Qt::UserRole + 1).toBool());
    clickRow(&t.view, indicator(t.view, t.model.index(0, 0)), Qt::RightButton);
    EXPECT_TRUE(t.model.index(0, 0).data(Qt::UserRole + 1).toBool());
    clickRow(&t.view, YdHolidaySetupDelegate::buttonRect(t.cell(1, 6)).center());
    ASSERT_EQ(modify.count(), 1);
    EXPECT_EQ(modify.at(0).at(0).toString(), QStringLiteral("New Year"));
    // Row 2 loses ItemIsEnabled in all its columns, so neither its box nor its button may react.
    // The modify count stays at the 1 that came from row 1.
    for (int c = 0; c < 7; ++c)
        t.model.item(2, c)->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    clickRow(&t.view, indicator(t.view, t.model.index(2, 0)));
    clickRow(&t.view, YdHolidaySetupDelegate::buttonRect(t.cell(2, 6)).center());
    EXPECT_FALSE(t.model.index(2, 0).data(Qt::UserRole + 1).toBool());
    EXPECT_EQ(modify.count(), 1);
}

TEST(LeaveTypeTable, EditButtonNamesTheNameColumnAndLaterClicksAskToCloseIt)
{
    TestWidgetsEnv env;
    ydLeaveTypeDelegate d;
    Table t(3, 3, &d);
    QSignalSpy modify(&d, &ydLeaveTypeDelegate::Modifyitemindex);
    QSignalSpy close(&d, &ydLeaveTypeDelegate::closeTypeEditor);
    for (int c = 0; c < 3; ++c) // rows react regardless of the enabled flag
        t.model.item(1, c)->setFlags(Qt::ItemIsUserCheckable);
    // The button is in column 2, but the signal names row 2, column 1: the cell to edit, not the
    // cell clicked. Nothing was being edited before, so no close request goes out yet.
    clickRow(&t.view, ydLeaveTypeDelegate::buttonRect(t.cell(2, 2)).center());
    ASSERT_EQ(modify.count(), 1);
    EXPECT_EQ(modify.at(0), (QList<QVariant>{2, 1}));
    EXPECT_EQ(close.count(), 0);
    QStyleOptionViewItem opt;
    opt.rect = t.cell(1, 0);
    opt.widget = &t.view;
    QMouseEvent press(QEvent::MouseButtonPress, indicator(t.view, t.model.index(1, 0)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The event goes straight to the delegate, with the option carrying the cell rectangle and the
    // view, so that its return value can be checked too. True means the press was consumed.
    EXPECT_TRUE(d.editorEvent(&press, &t.model, opt, t.model.index(1, 0)));
    EXPECT_TRUE(t.model.index(1, 0).data(Qt::UserRole + 1024).toBool());
    // The press was in row 1, yet the close request names {2, 1}, the cell announced by the
    // earlier edit click. The delegate has to remember that cell between clicks.
    ASSERT_GE(close.count(), 1);
    EXPECT_EQ(close.last(), (QList<QVariant>{2, 1}));

    QLineEdit edit;
    t.model.setData(t.model.index(0, 1), QStringLiteral("sick"), Qt::DisplayRole);
    d.setEditorData(&edit, t.model.index(0, 1));
    EXPECT_EQ(edit.text(), QStringLiteral("sick"));
    edit.setText(QStringLiteral("annual"));
    d.setModelData(&edit, &t.model, t.model.index(0, 1));
    EXPECT_EQ(t.model.index(0, 1).data().toString(), QStringLiteral("annual"));
}

TEST(LeaveTypeList, HoverAndSelectionAndTheEditButton)
{
    TestWidgetsEnv env;
    QStandardItemModel model(3, 1);
    for (int r = 0; r < 3; ++r)
        model.setData(model.index(r, 0), QStringLiteral("leave %1").arg(r), Qt::UserRole + 1);
    ydLeaveTypeListWidgetDelegate d;
    QListView view;
    view.setItemDelegate(&d);
    view.setModel(&model);
    view.setMouseTracking(true);
    view.resize(200, 200);
    view.show();
    QCoreApplication::processEvents();
    QSignalSpy current(&d, &ydLeaveTypeListWidgetDelegate::getCurrentIndex);
    QSignalSpy open(&d, &ydLeaveTypeListWidgetDelegate::openPersistentEditorReq);
    const QRect r1 = view.visualRect(model.index(1, 0));
    moveRow(&view, r1.center());
    EXPECT_EQ(d.hoverRow(), 1);
    // The press alone selects the row and reports it; the release is sent only after both have
    // been checked.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(2, 0)).center());
    EXPECT_EQ(d.selectedRow(), 2);
    ASSERT_EQ(current.count(), 1);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(2, 0)).center());
    const QImage shot = view.viewport()->grab().toImage();
    // Selection and hover are painted independently. Row 2 shows the red bar at its left edge,
    // while row 1, the last row the mouse was moved over, still has the highlight colour.
    EXPECT_EQ(shot.pixelColor(2, view.visualRect(model.index(2, 0)).center().y()), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(r1.left() + 2, r1.center().y()), ydLeaveTypeListWidgetDelegate::highlightColor());
    EXPECT_EQ(open.count(), 0);
    const QPoint editSpot(r1.right() - 8, r1.center().y());
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, editSpot);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, editSpot);
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).toInt(), 1);

    QLineEdit edit;
    d.setEditorData(&edit, model.index(0, 0));
    EXPECT_EQ(edit.text(), QStringLiteral("leave 0"));
    edit.setText(QStringLiteral("typed"));
    d.setEditorData(&edit, model.index(0, 0)); // a refresh keeps the typed text
    EXPECT_EQ(edit.text(), QStringLiteral("typed"));
}

// ---- personnel, fill-check and record tables --------------------------------

TEST(PersonnelTable, ThreeButtonsReportTheirRowAndAnyButtonTogglesTheCheck)
{
    TestWidgetsEnv env;
    YdPersonnelManagementDelegate d;
    Table t(3, 9, &d, 1100);
    // Three buttons lie side by side in this column, so it is widened before their rectangles are
    // taken.
    t.view.setColumnWidth(8, 120);
    QSignalSpy modify(&d, &YdPersonnelManagementDelegate::ModifyInfo);
    QSignalSpy remote(&d, &YdPersonnelManagementDelegate::RemoteInfo);
    QSignalSpy del(&d, &YdPersonnelManagementDelegate::deleteInfo);
    // Button i is clicked in row i, so a signal wired to the wrong button or carrying the wrong
    // row gives a wrong number: modify reports 0, remote 1 and delete 2.
    for (int i = 0; i < 3; ++i)
        clickRow(&t.view, d.buttonRect(t.cell(i, 8), i).center());
    EXPECT_EQ(modify.at(0).at(0).toInt(), 0);
    EXPECT_EQ(remote.at(0).at(0).toInt(), 1);
    EXPECT_EQ(del.at(0).at(0).toInt(), 2);
    // Here a right press toggles the box as well, unlike in the holiday table. The 2 is
    // Qt::Checked.
    QTest::mousePress(t.view.viewport(), Qt::RightButton, {}, indicator(t.view, t.model.index(1, 0)));
    EXPECT_EQ(t.model.index(1, 0).data(Qt::CheckStateRole).toInt(), 2);
}

TEST(FillCheckTable, PressBesideTheButtonOnlyClearsThePressState)
{
    TestWidgetsEnv env;
    ydPersonFillCheckDelegate d;
    Table t(2, 3, &d);
    QSignalSpy modify(&d, &ydPersonFillCheckDelegate::ModifyInfo);
    // The state goes to 0 while the mouse is over the button and back to -1 once a press lands
    // beside it. The release that follows at that spot must not count as a click.
    moveRow(&t.view, d.buttonRect(t.cell(0, 2), 0).center());
    EXPECT_EQ(d.pressState(), 0);
    QTest::mousePress(t.view.viewport(), Qt::LeftButton, {}, t.cell(1, 2).topLeft() + QPoint(2, 2));
    EXPECT_EQ(d.pressState(), -1);
    QTest::mouseRelease(t.view.viewport(), Qt::LeftButton, {}, t.cell(1, 2).topLeft() + QPoint(2, 2));
    EXPECT_EQ(modify.count(), 0);
    clickRow(&t.view, d.buttonRect(t.cell(1, 2), 0).center());
    EXPECT_EQ(modify.at(0).at(0).toInt(), 1);
}

TEST(RecordTables, EachModeHasItsOwnButtonColumn)
{
    TestWidgetsEnv env;
    for (int mode : {0, 1}) {
        YdRecordCalculationDelegate d(mode);
        Table t(2, 13, &d, 1400);
        QSignalSpy play(&d, &YdRecordCalculationDelegate::playVideo);
        QSignalSpy detail(&d, &YdRecordCalculationDelegate::detailinfo);
        // Both possible button columns are clicked in each mode. Mode 0 answers only in column 5
        // with playVideo, mode 1 only in column 12 with detailinfo.
        clickRow(&t.view, d.buttonRect(t.cell(1, 5), 0).center());
        clickRow(&t.view, d.buttonRect(t.cell(1, 12), 0).center());
        EXPECT_EQ(play.count(), mode == 0 ? 1 : 0);
        EXPECT_EQ(detail.count(), mode == 1 ? 1 : 0);
        moveRow(&t.view, d.buttonRect(t.cell(0, mode == 0 ? 5 : 12), 0).center());
        EXPECT_EQ(QToolTip::text(), mode == 0 ? QStringLiteral("text#190") : QStringLiteral("details"));
    }
}

// ---- plate and backup tables ----------------------------------------------

TEST(PlateSearchRows, HiddenBoxIgnoresPressesAndPartialBecomesChecked)
{
    TestWidgetsEnv env;
    YdLicensePlateDelegate d;
    Table t(2, 2, &d);
    // This role holds either a check state as a number or the text UnShowCheckBox, which stands
    // for a row without a box. A toggle on such a row would overwrite the text, so the test
    // compares the text itself.
    const int role = Qt::UserRole + 127;
    t.model.setData(t.model.index(0, 0), QStringLiteral("UnShowCheckBox"), role);
    t.model.setData(t.model.index(1, 0), 1, role);
    clickRow(&t.view, indicator(t.view, t.model.index(0, 0)));
    EXPECT_EQ(t.model.index(0, 0).data(role).toString(), QStringLiteral("UnShowCheckBox"));
    QStyleOptionViewItem opt;
    opt.rect = t.cell(1, 0);
    opt.widget = &t.view;
    opt.state |= QStyle::State_Enabled;
    // The row starts at 1, Qt::PartiallyChecked, and one press must give 2, Qt::Checked. Only the
    // press is sent, so the value is that of a single event.
    QTest::mousePress(t.view.viewport(), Qt::LeftButton, {}, d.checkRect(opt, t.model.index(1, 0)).center());
    EXPECT_EQ(t.model.index(1, 0).data(role).toInt(), 2);
}

TEST(PlateSearchRows, KeysAndMovesAreLeftToTheView)
{
    // Only presses, releases and double clicks concern the check box; a typed
    // letter still reaches the view's keyboard search.
    TestWidgetsEnv env;
    YdLicensePlateDelegate d;
    Table t(2, 2, &d);
    const int role = Qt::UserRole + 127;
    t.model.setData(t.model.index(0, 0), QStringLiteral("AB123"));
    t.model.setData(t.model.index(1, 0), QStringLiteral("XY789"));
    t.model.setData(t.model.index(0, 0), 0, role);
    t.model.setData(t.model.index(1, 0), 0, role);
    t.view.setCurrentIndex(t.model.index(0, 0));
    t.view.setFocus();
    // Typing X moves the current row from AB123 to XY789 only if the delegate leaves the key
    // unconsumed. Column 0 is not editable in this Table, so the key opens no editor and goes on
    // to the search.
    QTest::keyClick(&t.view, Qt::Key_X);
    EXPECT_EQ(t.view.currentIndex().row(), 1);
    EXPECT_EQ(t.model.index(0, 0).data(role).toInt(), 0);
    QStyleOptionViewItem opt;
    opt.rect = t.cell(0, 0);
    opt.widget = &t.view;
    opt.state |= QStyle::State_Enabled;
    QMouseEvent moveEvent(QEvent::MouseMove, d.checkRect(opt, t.model.index(0, 0)).center(), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(d.editorEvent(&moveEvent, &t.model, opt, t.model.index(0, 0)));
}

TEST(PlateList, StatusTipsAndTheEditButtonFollowTheMode)
{
    TestWidgetsEnv env;
    // In mode 1 the status is in column 1 and the edit button in column 2. In mode 0 the edit
    // button is in column 1, as the last check shows.
    ydLPDelegate d(1);
    Table t(2, 3, &d);
    t.model.setData(t.model.index(0, 1), 3, Qt::UserRole + 2);
    t.model.setData(t.model.index(1, 1), 9, Qt::UserRole + 2);
    QSignalSpy edit(&d, &ydLPDelegate::EditLPinfo);
    moveRow(&t.view, ydLPDelegate::buttonRect(t.cell(0, 1)).center());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("successfully Imported"));
    moveRow(&t.view, ydLPDelegate::buttonRect(t.cell(1, 1)).center());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Not Import"));
    clickRow(&t.view, ydLPDelegate::buttonRect(t.cell(1, 2)).center());
    ASSERT_EQ(edit.count(), 1);
    EXPECT_EQ(edit.at(0).at(0).toInt(), 1);
    QTest::mousePress(t.view.viewport(), Qt::LeftButton, {}, indicator(t.view, t.model.index(0, 0)));
    EXPECT_EQ(t.model.index(0, 0).data(Qt::CheckStateRole).toInt(), 2);
    ydLPDelegate plain(0);
    EXPECT_EQ(plain.editColumn(), 1);
}

TEST(PlateList, TheRowCheckTogglesWithoutTheCheckableFlag)
{
    // A press on the box toggles it also when the model does not mark the
    // cell user-checkable.
    TestWidgetsEnv env;
    ydLPDelegate d(0);
    Table t(2, 3, &d);
    // Takes away the ItemIsUserCheckable flag that Table gives to column 0.
    t.model.item(1, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    t.model.setData(t.model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    QTest::mousePress(t.view.viewport(), Qt::LeftButton, {}, indicator(t.view, t.model.index(1, 0)));
    EXPECT_EQ(t.model.index(1, 0).data(Qt::CheckStateRole).toInt(), 2);
    // The value goes 0, 2 on the first press, stays 2 on this release and returns to 0 on the
    // second press. A toggle on the release too would end at 2.
    QTest::mouseRelease(t.view.viewport(), Qt::LeftButton, {}, indicator(t.view, t.model.index(1, 0)));
    QTest::mousePress(t.view.viewport(), Qt::LeftButton, {}, indicator(t.view, t.model.index(1, 0)));
    EXPECT_EQ(t.model.index(1, 0).data(Qt::CheckStateRole).toInt(), 0);
}

TEST(BackupList, ButtonsFollowTheRunningStateAndThePathOpensItsFolder)
{
    TestWidgetsEnv env;
    QStringList opened;
    // The opener is static and shared by all delegates of this class. Here it only records the
    // path, so the test starts no file manager.
    ydPBBackUpRecordDelegate::setFolderOpener([&opened](const QString &p) { opened.append(p); });
    ydPBBackUpRecordDelegate d;
    Table t(2, 8, &d, 1000);
    t.view.setColumnWidth(6, 140);
    t.view.verticalHeader()->setDefaultSectionSize(60);
    // Row 0 is marked as running and row 1 as not. The flag decides which buttons the cell offers,
    // so buttonRect() takes it too.
    t.model.setData(t.model.index(0, 6), true, Qt::UserRole + 1025);
    t.model.setData(t.model.index(1, 6), false, Qt::UserRole + 1025);
    t.model.setData(t.model.index(0, 7), QStringLiteral("/data/backup/a.mp4"), Qt::UserRole + 1026);
    t.model.setData(t.model.index(0, 5), 40, Qt::UserRole + 1024);
    QSignalSpy op(&d, &ydPBBackUpRecordDelegate::SendStopOrDeleteRecordSig);
    const QRect running = t.cell(0, 6);
    // QRect::right() is the last pixel inside the rectangle, so a difference of 6 leaves 5 free
    // pixels between the buttons.
    EXPECT_EQ(ydPBBackUpRecordDelegate::buttonRect(running, true, 1).left()
                  - ydPBBackUpRecordDelegate::buttonRect(running, true, 0).right(),
              6); // 5 pixels apart
    // The second button of the running row sends {0, false}, the first button of the idle row {1,
    // true}. The flag tells the receiver which of the two operations is meant for the row.
    clickRow(&t.view, ydPBBackUpRecordDelegate::buttonRect(running, true, 1).center());
    clickRow(&t.view, ydPBBackUpRecordDelegate::buttonRect(t.cell(1, 6), false, 0).center());
    ASSERT_EQ(op.count(), 2);
    EXPECT_EQ(op.at(0), (QList<QVariant>{0, false}));
    EXPECT_EQ(op.at(1), (QList<QVariant>{1, true}));
    clickRow(&t.view, t.cell(1, 7).center()); // no path: nothing opens
    clickRow(&t.view, t.cell(0, 7).center(), Qt::RightButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("/data/backup/a.mp4")});
    // The recorder holds a reference to the local list, so it must be replaced before that list
    // goes out of scope.
    ydPBBackUpRecordDelegate::setFolderOpener({});
}

// ---- switch list and upgrade table ----------------------------------------

TEST(SwitchList, PressMovesTheBarAndRightClicksAreConsumed)
{
    TestWidgetsEnv env;
    QStandardItemModel model(5, 1);
    for (int r = 0; r < 5; ++r)
        model.setData(model.index(r, 0), QStringLiteral("switch %1").arg(r), Qt::UserRole + 1);
    ydDeviceStatusDelegate d;
    QListView view;
    view.setItemDelegate(&d);
    view.setModel(&model);
    view.resize(220, 200);
    view.show();
    QCoreApplication::processEvents();
    // Row 0 is selected before any click.
    EXPECT_EQ(d.selectedRow(), 0);
    QSignalSpy pressed(&d, &ydDeviceStatusDelegate::sendPressRowSig);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    clickRow(&view, view.visualRect(model.index(1, 0)).center());
    // Moving the bar from row 1 to row 3 needs a repaint of the row left behind. The last
    // dataChanged must therefore name row 1, or its old bar could stay on screen.
    clickRow(&view, view.visualRect(model.index(3, 0)).center());
    ASSERT_EQ(pressed.count(), 2);
    EXPECT_EQ(pressed.at(1).at(0).toInt(), 3);
    EXPECT_EQ(changed.last().at(0).value<QModelIndex>().row(), 1); // row 1 loses its bar
    clickRow(&view, view.visualRect(model.index(4, 0)).center(), Qt::RightButton);
    EXPECT_EQ(d.selectedRow(), 3);
    const QImage shot = view.viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(1, view.visualRect(model.index(3, 0)).center().y()), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(1, view.visualRect(model.index(1, 0)).center().y()), QColor(Qt::red));
}

TEST(UpgradeTable, CheckTogglesOnPressOnlyAndTheProgressBarIsPainted)
{
    TestWidgetsEnv env;
    YdDevUpgradeDelegate d;
    Table t(2, 8, &d, 1000);
    t.view.setColumnWidth(7, 160);
    t.view.verticalHeader()->setDefaultSectionSize(40);
    t.model.setData(t.model.index(0, 0), 0, Qt::CheckStateRole);
    t.model.setData(t.model.index(0, 7), 100, Qt::UserRole + 2);
    t.model.setData(t.model.index(0, 6), 3, Qt::EditRole);
    const QModelIndex box = t.model.index(0, 0);
    QStyleOptionViewItem opt;
    opt.rect = t.cell(0, 0);
    opt.widget = &t.view;
    const QPoint c = indicator(t.view, box);
    // Release and double click go directly to the delegate to check that it returns false and
    // leaves the box at 0. If the release toggled as well, one click would undo itself.
    QMouseEvent release(QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, c, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(d.editorEvent(&release, &t.model, opt, box));
    EXPECT_FALSE(d.editorEvent(&dbl, &t.model, opt, box));
    EXPECT_EQ(box.data(Qt::CheckStateRole).toInt(), 0);
    QTest::mousePress(t.view.viewport(), Qt::LeftButton, {}, c);
    EXPECT_EQ(box.data(Qt::CheckStateRole).toInt(), 2);

    // Opens the editor from code. The view makes it a child of its viewport, where findChild()
    // picks it up, and its text must show the 3 stored under EditRole.
    t.view.edit(t.model.index(0, 6));
    auto *edit = t.view.viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("3"));

    const QImage shot = t.view.viewport()->grab().toImage();
    // Compares the same spot in two cells of the column: row 0 has progress 100, row 1 has none.
    // Only a difference is required, so the test does not depend on the bar's exact colour.
    const QRect bar = t.cell(0, 7).adjusted(8, 8, -8, -8);
    const QRect empty = t.cell(1, 7).adjusted(8, 8, -8, -8);
    EXPECT_NE(shot.pixelColor(bar.left() + 6, bar.center().y()), shot.pixelColor(empty.left() + 6, empty.center().y()));
}

} // namespace

// The backup list's link asks the file manager for one whole URI, even for
// a path with commas (dbus-send splits an array argument at its commas).
TEST(BackupRows, TheFolderLinkAsksForOneUriWhateverThePath)
{
    struct Case {
        QString path, uri;
    };
    const Case cases[] = {
        {QStringLiteral("/tmp/backup/x.mp4"), QStringLiteral("file:///tmp/backup/x.mp4")},
        {QStringLiteral("/tmp/Cam 1,2/x,y.mp4"), QStringLiteral("file:///tmp/Cam%201%2C2/x%2Cy.mp4")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QStringList args = ydPBBackUpRecordDelegate::showItemsArguments(c.path);
        // The arguments are checked by position: index 4 is the method and index 5 the typed array
        // holding the URI.
        ASSERT_EQ(args.size(), 7);
        EXPECT_EQ(args.at(4), QStringLiteral("org.freedesktop.FileManager1.ShowItems"));
        EXPECT_EQ(args.at(5), QStringLiteral("array:string:") + c.uri);
        // The prefix array:string: is 13 characters long, so mid(13) is the URI alone. A comma in
        // the path must appear there as %2C.
        EXPECT_FALSE(args.at(5).mid(13).contains(QLatin1Char(',')));
        EXPECT_EQ(QUrl::fromEncoded(c.uri.toLatin1()).toLocalFile(), c.path) << "the URI names the file";
    }
}
