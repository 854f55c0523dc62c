// Cells with switches and painted buttons: the arming and face configuration
// switches, the face group table, the playback tag list and the event
// playback list with its select-all header. Results are read from the model.
#include "test_env.h"

#include "ydalarmconfigbtn.h"
#include "ydeventplaybackmodel.h"
#include "ydswitchdelegates.h"
#include "ydtagdelegate.h"

#include <QAbstractItemModelTester>
#include <QJsonObject>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Mouse and key events are sent to table views whose delegates paint buttons or host switches, and
// the results are read back from model roles, emitted signals and the embedded switches. Switch
// cells are opened as persistent editors and found again through the view, while painted buttons
// are hit at rectangles the delegates themselves compute from a cell's visual rectangle. A view
// therefore has to be filled, sized and shown before a test works out where to click. Hovering can
// push an application-wide override cursor, which outlives the view, so the tests that hover pop
// it again at the end.
void click(QAbstractItemView *view, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    QTest::mousePress(view->viewport(), b, {}, p);
    QTest::mouseRelease(view->viewport(), b, {}, p);
}

// Sends the move synchronously with no button held, so the hover code has run when this returns.
// Qt drops such a move for a widget without mouse tracking, which is why views that are hovered
// turn tracking on first.
void move(QAbstractItemView *view, QPoint p)
{
    QMouseEvent e(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &e);
}

// Override cursors form a stack and one restore pops one entry, so the loop runs until the stack
// is empty. A cursor left behind would carry over into the next test in the same process.
void clearCursor()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// Lets signal spies carry switches.
const int kSwitchType = qRegisterMetaType<YdAlarmConfigBtn *>();

// Gives null when the cell has no open persistent editor or when its widget is of another class,
// so a row must be opened before its switch is used.
YdAlarmConfigBtn *switchAt(QTableView &view, QAbstractItemModel &model, int row, int column)
{
    return qobject_cast<YdAlarmConfigBtn *>(view.indexWidget(model.index(row, column)));
}

// Toggles a switch as the operator does: a press, then the end of its slide.
void toggle(YdAlarmConfigBtn *btn)
{
    QTest::mousePress(btn, Qt::LeftButton);
    // Moves the slide to 100 ms by hand, so the change of state happens inside this call and the
    // test needs no event loop or waiting.
    btn->animation()->setCurrentTime(100);
}

// ---- arming and face configuration switches -------------------------------

TEST(ArmingSwitches, LoadingEmitsNothingAndAToggleIsReportedAndWritten)
{
    // Declared first and so destroyed last, after the model, view and delegate that are used
    // within it.
    TestWidgetsEnv env;
    QStandardItemModel model(3, 4);
    const int role = Qt::UserRole + 1;
    // A stored 5 has to load as on just as a 1 would, and 0 as off; a later toggle writes a plain
    // 1.
    model.setData(model.index(0, 3), 5, role);
    model.setData(model.index(1, 3), 0, role);
    model.setData(model.index(2, 3), 1, role);
    QTableView view;
    ydArmingDelegate delegate;
    // The spy is attached before the editors open, so a report sent while loading would be counted
    // and break the zero expected below.
    QSignalSpy reports(&delegate, &ydArmingDelegate::setModelDatesig);
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.resize(400, 200);
    view.show();
    for (int r = 0; r < 3; ++r)
        view.openPersistentEditor(model.index(r, 3));
    EXPECT_EQ(reports.count(), 0);
    EXPECT_TRUE(switchAt(view, model, 0, 3)->getStatus());
    EXPECT_FALSE(switchAt(view, model, 1, 3)->getStatus());
    const QRect cell = view.visualRect(model.index(1, 3));
    // The switch is 47 x 20 and centred across the cell, but its vertical offset is worked out
    // from 16. In a cell 30 high it starts (30 - 16) / 2 = 7 px below the top and ends 3 px above
    // the bottom.
    EXPECT_EQ(switchAt(view, model, 1, 3)->geometry(),
              QRect(cell.left() + (cell.width() - 47) / 2, cell.top() + (cell.height() - 16) / 2, 47, 20));

    toggle(switchAt(view, model, 1, 3));
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports.at(0).at(0).value<YdAlarmConfigBtn *>(), switchAt(view, model, 1, 3));
    EXPECT_EQ(model.index(1, 3).data(role).toInt(), 1);
    // The reported switch carries its own row, so a receiver of the signal can tell which record
    // changed without searching the view.
    EXPECT_EQ(switchAt(view, model, 1, 3)->row, 1);

    delegate.setAutoSelectmodel(true);
    for (YdAlarmConfigBtn *b : delegate.switches())
        EXPECT_FALSE(b->isEnabled());
    view.closePersistentEditor(model.index(2, 3));
    // Closing an editor only schedules its deletion, and no event loop runs here to carry it out.
    // Sending the deferred deletes destroys the switch at once, and the delegate's list drops from
    // three to two.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(delegate.switches().size(), 2);
}

// Three channels, called A, B and C in the tests, for rows 0 to 2. A and B share the model m1 and
// C has m2; C alone starts switched on. The switches are already open when the group keys are set,
// so loading happens before any grouping is known.
class FaceConfigTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.setRowCount(3);
        model.setColumnCount(4);
        for (int r = 0; r < 3; ++r)
            model.setData(model.index(r, 3), r == 2, role);
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.resize(400, 200);
        view.show();
        // Created before the editors open, because this delegate also reports the loading of a
        // switch and the first test counts those reports.
        reports = std::make_unique<QSignalSpy>(&delegate, &ydFaceConfigurationDelegate::setModelDatesig);
        for (int r = 0; r < 3; ++r)
            view.openPersistentEditor(model.index(r, 3));
        delegate.setGroupKeys({QJsonObject{{QStringLiteral("face_recognition"), QStringLiteral("m1")}},
                               QJsonObject{{QStringLiteral("face_recognition"), QStringLiteral("m1")}},
                               QJsonObject{{QStringLiteral("face_recognition"), QStringLiteral("m2")}}});
    }
    YdAlarmConfigBtn *sw(int r) { return switchAt(view, model, r, 3); }
    // Reads the three values from the model rather than from the switches, so a test can tell a
    // switch that merely looks changed from one whose value was written.
    QList<bool> stored()
    {
        QList<bool> out;
        for (int r = 0; r < 3; ++r)
            out.append(model.index(r, 3).data(role).toBool());
        return out;
    }
    const int role = Qt::UserRole + 1;
    TestWidgetsEnv env;
    QStandardItemModel model;
    QTableView view;
    ydFaceConfigurationDelegate delegate;
    std::unique_ptr<QSignalSpy> reports;
};

// Unlike the arming delegate, this one reports while loading: three switches give three reports.
// Row 2 loads as on, yet rows 0 and 1 keep their stored values, so loading must not be taken for
// an operator's choice of model.
TEST_F(FaceConfigTable, LoadingReportsEachSwitchOnceAndChangesNoOther)
{
    EXPECT_EQ(reports->count(), 3);
    EXPECT_EQ(stored(), (QList<bool>{false, false, true}));
    EXPECT_TRUE(sw(2)->getStatus());
    EXPECT_FALSE(sw(0)->firstChangePending);
}

// The stored values go from {off, off, on} to {on, on, off} when A is switched on, to {off, on,
// off} when A is switched off, and to {off, off, on} when C is switched on.
TEST_F(FaceConfigTable, SwitchingOnAModelTurnsItsChannelsOnAndTheOthersOff)
{
    reports->clear();
    toggle(sw(0)); // A on: model m1
    EXPECT_EQ(stored(), (QList<bool>{true, true, false}));
    EXPECT_TRUE(sw(1)->getStatus());
    EXPECT_FALSE(sw(2)->getStatus());
    // A set of pointers counts distinct switches, so the check holds even if one of them is
    // reported more than once during the change.
    QSet<YdAlarmConfigBtn *> reported;
    for (const auto &args : *reports)
        reported.insert(args.at(0).value<YdAlarmConfigBtn *>());
    EXPECT_EQ(reported.size(), 3);

    reports->clear();
    // Switching off does not spread: B shares m1 with A but stays on, and A alone is reported.
    toggle(sw(0)); // A off reports A only
    ASSERT_EQ(reports->count(), 1);
    EXPECT_EQ(reports->at(0).at(0).value<YdAlarmConfigBtn *>(), sw(0));
    EXPECT_EQ(stored(), (QList<bool>{false, true, false}));

    toggle(sw(2)); // C on: m2 alone
    EXPECT_EQ(stored(), (QList<bool>{false, false, true}));
    EXPECT_FALSE(sw(1)->getStatus());
}

// No editor has been opened, so the delegate has no switches to act on and the call must cope with
// an empty list.
TEST(FaceConfigSwitches, AutoSelectionWithoutSwitchesDoesNothing)
{
    ydFaceConfigurationDelegate delegate;
    delegate.setAutoSelectmodel(true);
    EXPECT_TRUE(delegate.switches().isEmpty());
}

// ---- face group table -----------------------------------------------------

class FaceGroupTable : public ::testing::Test {
protected:
    // Row 0 starts with lamp value 2, row 1 with its switch on, and row 2 as the group that may be
    // neither toggled nor deleted. The flag and the group id (100 plus the row) are stored in all
    // five columns, so a cell can be handled from its own index alone.
    void SetUp() override
    {
        model.setRowCount(3);
        model.setColumnCount(5);
        for (int r = 0; r < 3; ++r) {
            model.setData(model.index(r, 0), r == 0 ? 2 : 0, YdFaceGroupsDelegate::LampRole);
            model.setData(model.index(r, 0), r == 2 ? 0 : 1, YdFaceGroupsDelegate::DeletableRole);
            for (int c = 0; c < 5; ++c) {
                model.setData(model.index(r, c), r == 2 ? 0 : 1, YdFaceGroupsDelegate::DeletableRole);
                model.setData(model.index(r, c), 100 + r, YdFaceGroupsDelegate::GroupIdRole);
            }
            model.setData(model.index(r, 1), QStringLiteral("group %1").arg(r), Qt::EditRole);
            model.setData(model.index(r, 4), r == 1 ? 1 : 0, YdFaceGroupsDelegate::SwitchRole);
        }
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        // Without tracking, the view would not receive the button-less moves that the hover check
        // sends.
        view.setMouseTracking(true);
        view.resize(600, 200);
        view.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { clearCursor(); }
    // Takes the centre of the delegate's own button rectangle, in viewport coordinates, so clicks
    // follow the button if its place in the cell changes. The cell must be laid out within the
    // view.
    QPoint button(int r, int c) { return YdFaceGroupsDelegate::buttonRect(view.visualRect(model.index(r, c))).center(); }
    TestWidgetsEnv env;
    QStandardItemModel model;
    QTableView view;
    YdFaceGroupsDelegate delegate;
};

TEST_F(FaceGroupTable, LampTogglesWithoutSelectingTheRow)
{
    // Row 0 goes from 2 to 0 on the first click and from 0 to 1 on the second, while row 2 keeps
    // its 0 because its flag forbids the change.
    click(&view, button(0, 0));
    EXPECT_EQ(model.index(0, 0).data(YdFaceGroupsDelegate::LampRole).toInt(), 0); // black becomes green
    click(&view, button(0, 0));
    EXPECT_EQ(model.index(0, 0).data(YdFaceGroupsDelegate::LampRole).toInt(), 1);
    click(&view, button(2, 0)); // a group that may not be toggled
    EXPECT_EQ(model.index(2, 0).data(YdFaceGroupsDelegate::LampRole).toInt(), 0);
}

TEST_F(FaceGroupTable, DeleteAndEditButtonsReportTheGroup)
{
    QSignalSpy del(&delegate, &YdFaceGroupsDelegate::DeleteGroupFace);
    QSignalSpy edit(&delegate, &YdFaceGroupsDelegate::EditFGroupFace);
    // Press and release are sent apart so that the state between them can be seen: hover state 1
    // and the cell selected while the button is held.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, button(1, 2));
    EXPECT_EQ(delegate.hoverState(), 1);
    EXPECT_TRUE(view.selectionModel()->isSelected(model.index(1, 2)));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, button(1, 2));
    ASSERT_EQ(del.count(), 1);
    // The signal carries the group id and not the row: 100 + 1 for row 1.
    EXPECT_EQ(del.at(0).at(0).toInt(), 101);
    // The edit signal passes the cell's edit text along with the id, so the text is set before the
    // click.
    model.setData(model.index(0, 3), QStringLiteral("staff"), Qt::EditRole);
    click(&view, button(0, 3));
    ASSERT_EQ(edit.count(), 1);
    EXPECT_EQ(edit.at(0), (QList<QVariant>{100, QStringLiteral("staff")}));
    click(&view, button(2, 2)); // no delete button for this group
    EXPECT_EQ(del.count(), 1);
    // With this role set to 2 the edit button of row 1 no longer answers, and the count stays at
    // the one report from row 0.
    model.setData(model.index(1, 3), 2, YdFaceGroupsDelegate::EditHiddenRole);
    click(&view, button(1, 3));
    EXPECT_EQ(edit.count(), 1);
    move(&view, button(0, 2));
    EXPECT_EQ(delegate.hoverState(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
}

// Loading counts as the first report and the toggle as the second, so a receiver hears of the
// initial state too. The switch takes its group id, 101, from the model when it is opened.
TEST_F(FaceGroupTable, SwitchLoadsReportsAndWritesThroughTheModel)
{
    QSignalSpy reports(&delegate, &YdFaceGroupsDelegate::setModelDatesig);
    view.openPersistentEditor(model.index(1, 4));
    EXPECT_EQ(reports.count(), 1); // loading is reported
    auto *sw = switchAt(view, model, 1, 4);
    ASSERT_TRUE(sw);
    EXPECT_TRUE(sw->getStatus());
    EXPECT_EQ(sw->groupId, 101);
    toggle(sw);
    EXPECT_EQ(reports.count(), 2);
    EXPECT_FALSE(model.index(1, 4).data(YdFaceGroupsDelegate::SwitchRole).toBool());

    view.edit(model.index(0, 1));
    // The view creates the name editor as a child of its viewport, and it is the one line edit
    // there.
    auto *name = view.viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QStringLiteral("group 0"));
    // Selecting the old text makes the typed name replace "group 0" instead of being added to it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("visitors"));
    QTest::keyClick(name, Qt::Key_Return);
    // Qt's item delegates queue the commit that follows Return, so the model holds the new name
    // only after the pending events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.index(0, 1).data(Qt::EditRole).toString(), QStringLiteral("visitors"));
}

// ---- playback tags --------------------------------------------------------

// The tag model's button rules as the playback pages keep them.
class TagModel : public QStandardItemModel, public YdTagButtonStates {
public:
    // Columns 5 to 7 hold the button states: -1 for none, 0 for hovered and 1 for pressed. They
    // must be filled at the start, since an unset role reads as 0 and would pass for a hovered
    // button.
    TagModel()
        : QStandardItemModel(3, 8)
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 5; c <= 7; ++c)
                setData(index(r, c), -1, Qt::UserRole);
    }
    int state(int r, int c) const { return index(r, c).data(Qt::UserRole).toInt(); }
    void clearButtonStates() override
    {
        for (int r = 0; r < rowCount(); ++r)
            for (int c = 5; c <= 7; ++c)
                if (state(r, c) != -1)
                    setData(index(r, c), -1, Qt::UserRole);
    }
    // Changes this one cell and leaves the others alone; a state already stored is not written
    // again.
    void setButtonState(const QModelIndex &i, int s) override
    {
        if (state(i.row(), i.column()) != s)
            setData(i, s, Qt::UserRole);
    }
    // A move from or to the pressed state touches this cell alone, so a release turns 1 into 0
    // directly. Otherwise a cell already at 0 is left as it is, and any other first clears all the
    // buttons. With (1, 6) at 0, hovering (2, 5) resets (1, 6) to -1 and then stores 0 in (2, 5).
    void switchButtonState(const QModelIndex &i, int s) override
    {
        const int stored = state(i.row(), i.column());
        if (stored != 1 && s != 1) {
            if (stored == 0)
                return;
            clearButtonStates();
        }
        setData(i, s, Qt::UserRole);
    }
};

TEST(TagList, PressShowsPressedAndTheReleaseReportsTheButton)
{
    TestWidgetsEnv env;
    TagModel model;
    // Watches the model's signals and indexes during the whole test; in fatal mode a broken model
    // rule stops the run instead of only being logged.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    YdTagdelegate delegate;
    QSignalSpy operate(&delegate, &YdTagdelegate::SendOperatesig);
    QTableView view;
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.setMouseTracking(true);
    view.resize(800, 200);
    view.show();
    QCoreApplication::processEvents();
    auto centre = [&](int r, int c) { return YdTagdelegate::buttonRect(view.visualRect(model.index(r, c))).center(); };

    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, centre(1, 6));
    EXPECT_EQ(model.state(1, 6), 1);
    EXPECT_TRUE(view.selectionModel()->isSelected(model.index(1, 6)));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, centre(1, 6));
    ASSERT_EQ(operate.count(), 1);
    EXPECT_EQ(operate.at(0), (QList<QVariant>{1, 6}));
    EXPECT_EQ(model.state(1, 6), 0);

    move(&view, centre(2, 5)); // another button: every other state is cleared
    EXPECT_EQ(model.state(2, 5), 0);
    EXPECT_EQ(model.state(1, 6), -1);
    // Aims at the cell's corner, not at the centre of its button. The check below accepts either
    // no marked button or one, but never two.
    move(&view, view.visualRect(model.index(0, 7)).topLeft() + QPoint(1, 1));
    int hovered = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 5; c <= 7; ++c)
            hovered += model.state(r, c) != -1;
    EXPECT_LE(hovered, 1);
    clearCursor();
}

// ---- event playback list --------------------------------------------------

QList<EventPlaybackRecord> records(int n)
{
    // Record ids start at 10, and the odd records alone get a key: four records give ids 10 to 13
    // with key1 and key3. The tests of checks and locks rely on this mix.
    QList<EventPlaybackRecord> out;
    for (int i = 0; i < n; ++i) {
        EventPlaybackRecord r;
        r.name = QStringLiteral("rec%1").arg(i);
        r.recordId = 10 + i;
        r.diskEventId = 7;
        r.channelIndex = i;
        r.dateText = QStringLiteral("01/05/2024");
        r.startText = QStringLiteral("10:00:00");
        r.endText = QStringLiteral("10:05:00");
        r.byteCount = 1572864; // 1.5 MiB
        r.key = i % 2 ? QStringLiteral("key%1").arg(i) : QString();
        r.pageData.insert(QStringLiteral("extra"), i);
        out.append(r);
    }
    return out;
}

class EventList : public ::testing::Test {
protected:
    // Header and model are connected both ways: a click on the header box checks the rows, and
    // changes in the rows set the header box. The connections are made before the records are
    // loaded, so the header follows the model from its first page.
    void SetUp() override
    {
        header = new YdEventPlayBackHeaderView(Qt::Horizontal, &view);
        view.setHorizontalHeader(header);
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        QObject::connect(header, &YdEventPlayBackHeaderView::checkStateChange, &model, &YdEventPlayBackModel::changeSubCheckBox);
        QObject::connect(&model, &YdEventPlayBackModel::changeCheckBox, header, &YdEventPlayBackHeaderView::onCheckStateChangeToTable);
        model.setRecords(records(4), 3);
        view.setMouseTracking(true);
        view.resize(1100, 260);
        view.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { clearCursor(); }
    // Asks the style for the check box's place in the row's first cell, so the click fits whatever
    // style is active. The option must state that the item has an indicator, or the style reserves
    // no room for one.
    QPoint checkCentre(int row)
    {
        QStyleOptionViewItem opt;
        opt.initFrom(view.viewport());
        opt.rect = view.visualRect(model.index(row, 0));
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        return view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &view).center();
    }
    QPoint button(int r, int c) { return YdEventPlayBackDelegate::buttonRect(view.visualRect(model.index(r, c))).center(); }
    TestWidgetsEnv env;
    YdEventPlayBackModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QTableView view;
    YdEventPlayBackHeaderView *header = nullptr;
    YdEventPlayBackDelegate delegate;
};

TEST_F(EventList, RowsShowSequenceChannelAndSize)
{
    // Two full pages of 20 come before page 3, so its first row is 2 * 20 + 1 = 41.
    EXPECT_EQ(model.index(0, 1).data().toInt(), 41); // row 0 of page 3
    EXPECT_EQ(model.index(2, 2).data().toString(), QStringLiteral("CH3"));
    EXPECT_EQ(model.index(0, 7).data().toString(), QStringLiteral("1.50MB"));
    EXPECT_EQ(model.index(0, 4).data().toString(), QStringLiteral("01/05/2024"));
    // 132 is Qt's AlignCenter, 128 for the vertical part plus 4 for the horizontal one.
    EXPECT_EQ(model.index(1, 3).data(Qt::TextAlignmentRole).toInt(), 132);
    EXPECT_EQ(model.headerData(8, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("text#2173"));
    // Recordings of 2 GiB and more show their size, not a negative one.
    auto big = records(2);
    // 0x80000000 is 2147483648 bytes, one more than a signed 32-bit number can hold; divided by
    // 1048576 it gives 2048 MB. The second value gives 3072 MB in the same way.
    big[0].byteCount = 0x80000000u;
    big[1].byteCount = 3221225472u;
    model.setRecords(big, 1);
    EXPECT_EQ(model.index(0, 7).data().toString(), QStringLiteral("2048.00MB"));
    EXPECT_EQ(model.index(1, 7).data().toString(), QStringLiteral("3072.00MB"));
    EXPECT_EQ(model.record(0).pageData.value(QStringLiteral("extra")).toInt(), 0);
}

TEST_F(EventList, ChecksOneByOneEndInAFullHeaderAndPartialAfterOneUnchecked)
{
    for (int r = 0; r < 4; ++r)
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, checkCentre(r));
    EXPECT_EQ(header->checkState(), Qt::Checked);
    // Row 2 is unchecked again, leaving ids 10, 11 and 13. Of these, record 10 has no key, so the
    // keyed list holds key1 and key3 only.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, checkCentre(2));
    EXPECT_EQ(header->checkState(), Qt::PartiallyChecked);
    QList<int> ids;
    for (const auto &r : model.checkedRecords())
        ids.append(r.recordId);
    EXPECT_EQ(ids, (QList<int>{10, 11, 13}));
    QStringList keys;
    QList<EventPlaybackRecord> keyed;
    model.checkedKeyedRecords(keys, keyed);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("key1"), QStringLiteral("key3")}));

    // A click on the partial header box checks every row.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, YdEventPlayBackHeaderView::boxRect().center());
    EXPECT_EQ(header->checkState(), Qt::Checked);
    EXPECT_EQ(model.checkedRecords().size(), 4);
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(model.index(r, 0).data(YdEventPlayBackModel::CheckRole).toBool());

    model.setRecords(records(2), 4); // a new page clears every check
    EXPECT_EQ(header->checkState(), Qt::Unchecked);
    EXPECT_TRUE(model.checkedRecords().isEmpty());
}

// The four records share disk event id 7, so the record id has to pick the row: 12 is row 2, and
// 99 matches none and must change nothing. The lookup by key finds row 3 and leaves row 1, which
// has a different key, unlocked.
TEST_F(EventList, LockRepliesMarkOnlyTheirRecord)
{
    model.setLockState(99, 7, true); // not on this page
    for (int r = 0; r < 4; ++r)
        EXPECT_FALSE(model.index(r, 10).data(Qt::UserRole + 1).toBool());
    model.setLockState(12, 7, true);
    EXPECT_TRUE(model.index(2, 10).data(Qt::UserRole + 1).toBool());
    model.setLockStateByKey(QStringLiteral("key3"), true);
    EXPECT_TRUE(model.index(3, 10).data(Qt::UserRole + 1).toBool());
    EXPECT_FALSE(model.index(1, 10).data(Qt::UserRole + 1).toBool());
}

// Here 255 stands for no state, 0 for hovered and 1 for pressed. The place of the release decides:
// a press on the button released in the cell's corner reports nothing, while a press in the corner
// released on the button reports row 3, column 9.
TEST_F(EventList, ButtonsReportOnReleaseAndOnlyOneIsHovered)
{
    QSignalSpy operate(&delegate, &YdEventPlayBackDelegate::SendOperatesig);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, button(1, 8));
    EXPECT_EQ(model.index(1, 8).data(Qt::UserRole).toInt(), 1);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(1, 8)).topLeft() + QPoint(1, 1));
    EXPECT_EQ(operate.count(), 0);
    EXPECT_EQ(model.index(1, 8).data(Qt::UserRole).toInt(), 1); // drawn pressed until the next move over a button
    move(&view, button(2, 9));
    EXPECT_EQ(model.index(2, 9).data(Qt::UserRole).toInt(), 0);
    EXPECT_EQ(model.index(1, 8).data(Qt::UserRole).toInt(), 255);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(3, 9)).topLeft() + QPoint(1, 1));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, button(3, 9));
    ASSERT_EQ(operate.count(), 1);
    EXPECT_EQ(operate.at(0), (QList<QVariant>{3, 9}));
    int hovered = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 8; c <= 10; ++c)
            hovered += model.index(r, c).data(Qt::UserRole).toInt() == 0;
    EXPECT_EQ(hovered, 1);
}

} // namespace
