// The operation table and the list of enrolled channels: their columns and
// status texts, the header's check state, start and stop of the checked
// channels with the flags stored at close, the binding save, and the check
// boxes and edit button of the two delegates.
#include "localrecord_fakedevices.h"
#include "localrecord_fixture.h"

#include "databasewrap.h"
#include "localrecoperatmodel.h"

#include <QAbstractItemModelTester>
#include "localrecordschedulemodelmng.h"
#include "yd_clock.h"
#include "ydchanneldata.h"
#include "ydlocalrecordfileinfosmng.h"
#include "ydlocalrecordoperator.h"
#include "ydlocalrecordstrategy.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTest>

namespace operat_model_test {

using lrtest::FakeDevices;

// Shared setup for the table tests: fake devices supply the channels, the schedule manager names
// their strategies, and the operator records for whatever the two models hold. Members are built
// in the order written and destroyed in reverse, so the operator and the model testers, which take
// pointers to the models, have to stay below them.
class OperatModel : public lrtest::LocalDbTest {
protected:
    void SetUp() override
    {
        // The base setup comes first. Both models then get the same schedule manager, so a
        // strategy saved through it is the one their strategy columns name.
        LocalDbTest::SetUp();
        model.setScheduleManager(&schedules);
        show.setScheduleManager(&schedules);
    }
    // Adds a channel and gives it a table row. The device number is id % 2, so channels 1 and 3
    // sit on "Dev1" and channel 2 on "Dev0". The marks are set before the status, so the row is
    // filled from finished marks. Without a strategy argument the stream and strategy columns stay
    // empty.
    ydChannelData *enrol(quint64 id, int check, bool started, quint64 strategy = kNoStrategy)
    {
        ydChannelData *c = devices.addChannel(id, QString("ch%1").arg(id), int(id % 2));
        setLocalRecordMarks(c, LocalRecordMarks{strategy, check, started});
        model.setChannelStatus(id, LocalRecStatus::Enrolled);
        return c;
    }
    QString cell(int row, int column) { return model.index(row, column).data().toString(); }

    // A fixed time: the day gives the table name TLocalRecordFileInfo_20240311 used below, and ten
    // o'clock lies inside the all-day segments. It must be declared before the guard that is built
    // from it.
    yd::ManualClock clock{QDateTime(QDate(2024, 3, 11), QTime(10, 0))};
    yd::ScopedClock useClock{clock};
    FakeDevices devices;
    localrecordscheduleModelMng schedules;
    LocalRecOperatModel model;
    LocalRecShowModel show;
    YdLocalRecordFileInfosMng files;
    // Works on the four objects above through their addresses, so it must be declared after them
    // and goes away before them.
    YdLocalRecordOperator op{&model, &show, &schedules, &files};
    // Every case runs both tables under the item model checks.
    QAbstractItemModelTester modelTester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QAbstractItemModelTester showTester{&show, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(OperatModel, StatusCodesShowTheirTexts)
{
    // Each case is a flag, a status code and the expected text number. Codes 1 and 7 inside the
    // range, and -1 and 13 outside it, have no text of their own and fall back to 993. With status
    // 0 the flag makes no difference: both give 1004.
    struct Case {
        bool known;
        int status;
        int text;
    } cases[] = {{false, 0, 1004}, {true, 0, 1004}, {true, 2, 988},  {true, 3, 1006}, {true, 4, 990},
                 {true, 5, 991},   {true, 6, 992},  {true, 8, 1007}, {true, 9, 1008}, {true, 10, 1005},
                 {true, 11, 1009}, {true, 12, 1057}, {true, 1, 993}, {true, 7, 993},  {true, -1, 993},
                 {true, 13, 993}};
    for (const Case &c : cases)
        EXPECT_EQ(LocalRecOperatModel::statusTextNumber(c.known, c.status), c.text) << c.status;
    // Through the table: a reported status replaces the row's text.
    enrol(5, 0, false);
    // Column 5 is the status text. Enrolment alone gives 1005, the text that code 10 has in the
    // cases above.
    EXPECT_EQ(cell(0, 5), "t1005");
    model.localRecordStatusChanegeRes(5, 7);
    EXPECT_EQ(cell(0, 5), "t993");
    // A status of a channel the tree does not know is dropped.
    model.localRecordStatusChanegeRes(77, 0);
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(OperatModel, ColumnsShowTheChannelItsDeviceAndItsStrategy)
{
    YdLocalRecordStrategy *main = schedules.addStrategy("Main plan");
    // The stream type decides the fifth column: 0 is shown as t130 and 1 as t272.
    main->LocalRecordStreamType = 0;
    schedules.saveStrategy(main);
    YdLocalRecordStrategy *sub = schedules.addStrategy("Sub plan");
    sub->LocalRecordStreamType = 1;
    schedules.saveStrategy(sub);
    // Enrolled in the order 3, 1, 2, so the ascending rows expected below cannot come from the
    // order of insertion.
    enrol(3, 2, false, main->ID);
    enrol(1, 0, false, sub->ID);
    enrol(2, 0, false); // no strategy
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 7);
    const QStringList headers = {" ", "t106", "t480", "t479", "t981", "t693", "t983"};
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), headers[c]);
        EXPECT_FALSE(model.headerData(c, Qt::Vertical).isValid());
    }
    // Rows in ascending channel id.
    const QStringList expected[] = {{"", "1", "Dev1", "ch1", "t272", "t1005", "Sub plan"},
                                    {"", "2", "Dev0", "ch2", "", "t1005", ""},
                                    {"", "3", "Dev1", "ch3", "t130", "t1005", "Main plan"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(cell(r, c), expected[r][c]) << r << "," << c;
    // Row 2 is channel 3, enrolled with check state 2. Only column 0 answers the check role; a
    // valid value in another column would make a view draw a box there too.
    EXPECT_EQ(model.index(2, 0).data(Qt::CheckStateRole).toInt(), 2);
    EXPECT_FALSE(model.index(2, 1).data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(model.index(0, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    EXPECT_EQ(model.flags(model.index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
    // Row 5 lies past the three rows, so the answer has to be an invalid value and not an empty
    // text.
    EXPECT_FALSE(model.index(5, 0).data().isValid());

    // The list of enrolled channels: the channels bound to a strategy that
    // the user may record.
    devices.noRight.append(devices.findChannel(3));
    // Of the three channels, 2 drops out for want of a strategy and 3 because its right was just
    // withdrawn, which leaves channel 1. The right has to be withdrawn before the reload that
    // rebuilds the rows.
    show.reloadRows();
    ASSERT_EQ(show.rowCount(), 1);
    ASSERT_EQ(show.columnCount(), 5);
    const QStringList showRow = {"1", "Dev1", "ch1", "t272", "Sub plan"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(show.index(0, c).data().toString(), showRow[c]);
    EXPECT_EQ(show.flags(show.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

TEST_F(OperatModel, TheHeaderTellsNoneSomeOrAllChecked)
{
    // The signal carries 0 for none, 1 for some and 2 for all rows checked. An empty table counts
    // as none, although "every row is checked" would hold there too. takeLast removes what it
    // reads, so each expectation needs a fresh emission.
    QSignalSpy spy(&model, &LocalRecOperatModel::checkStateToHeaderView);
    model.updateHeaderCheckState();
    EXPECT_EQ(spy.takeLast().at(0).toInt(), 0) << "no rows";
    enrol(1, 0, false);
    enrol(2, 2, false);
    model.updateHeaderCheckState();
    EXPECT_EQ(spy.takeLast().at(0).toInt(), 1);
    // Channel 2 is already checked, so ticking row 0 completes the set. setData announces the 2
    // itself, with no call to updateHeaderCheckState.
    ASSERT_TRUE(model.setData(model.index(0, 0), 2, Qt::CheckStateRole));
    EXPECT_EQ(spy.takeLast().at(0).toInt(), 2);
    EXPECT_FALSE(model.setData(model.index(0, 0), 0, Qt::DisplayRole));
    // The header's own box sets every row without an answer back.
    spy.clear();
    // An emission here would go back to the header the change came from, so the rows are set
    // silently.
    model.onCheckStateChange(0);
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_EQ(localRecordMarksOf(devices.findChannel(1)).checkState, 0);
    EXPECT_EQ(localRecordMarksOf(devices.findChannel(2)).checkState, 0);
}

TEST_F(OperatModel, StartSetsOnlyCheckedChannelsThatAreNotStarted)
{
    enrol(1, 2, false);
    enrol(2, 2, true);
    enrol(3, 0, false);
    // Only channel 1 is both checked and not started, so it alone moves to Waiting. Channel 2
    // keeps its status because it already runs, yet it counts as started, which makes the total 2.
    model.startCheckedChannels("/rec");
    EXPECT_EQ(model.recordRootPath(), "/rec");
    EXPECT_EQ(model.statusOf(1), LocalRecStatus::Waiting);
    EXPECT_EQ(model.statusOf(2), LocalRecStatus::Enrolled);
    EXPECT_EQ(model.statusOf(3), LocalRecStatus::Enrolled);
    EXPECT_TRUE(localRecordMarksOf(devices.findChannel(1)).isStart);
    EXPECT_FALSE(localRecordMarksOf(devices.findChannel(3)).isStart);
    EXPECT_EQ(model.startedCount(), 2);
}

TEST_F(OperatModel, StopAtCloseStoresTheFlagsThenStopsEveryStartedChannel)
{
    YdLocalRecordStrategy *s = schedules.addStrategy("all day");
    // All seven days are filled, so the fixed clock falls inside a segment whatever its weekday.
    for (int d = 0; d < 7; ++d)
        s->daySegments.insert(d, {{QTime(0, 0), QTime(23, 59)}});
    schedules.saveStrategy(s);
    LocalRecordBindings stored;
    // The rows start with both flags at zero, so the ones read back later can only have been
    // written by the stop.
    for (quint64 id : {1, 2, 3})
        stored.insert(id, LocalRecordBinding{s->ID, 0, false});
    ASSERT_TRUE(YdLocalRecordScheduleTable().storeSchedules({}, stored));
    enrol(1, 2, true, s->ID);
    enrol(2, 2, false, s->ID);
    enrol(3, 0, true, s->ID);
    model.setRecordRootPath(dir.file("rec"));
    QObject::connect(&op, &YdLocalRecordOperator::localRecordStatusChanegeReq, &model,
                     &LocalRecOperatModel::localRecordStatusChanegeRes);
    {
        // The record lock is held for the whole round and released at the end of the block, before
        // the stop is asked for.
        std::lock_guard<std::recursive_mutex> lock(model.recordLock());
        op.checkChannels();
    }
    ASSERT_TRUE(op.hasSession(devices.findChannel(1)));

    QSignalSpy stopped(&model, &LocalRecOperatModel::recThreadStop);
    QSignalSpy complete(&model, &LocalRecOperatModel::StopRecordComplete);
    // The flags must be stored before the marks are cleared: channels 1 and 3 are saved as started
    // although their marks read false afterwards. At close the model emits recThreadStop and no
    // completion.
    model.stopCheckedJob(true);
    EXPECT_EQ(stopped.size(), 1);
    EXPECT_TRUE(complete.isEmpty());
    // Each group reads channel, checked, started. Check state 2 is stored as 1, so channel 1 gives
    // 1:1:1, while channel 3, started but unticked, gives 3:0:1.
    EXPECT_EQ(scalar("SELECT group_concat(ChannelID || ':' || IsChecked || ':' || IsStart, ' ') FROM "
                     "(SELECT * FROM TLocalRecordSchedule ORDER BY ChannelID)")
                  .toString(),
              "1:1:1 2:1:0 3:0:1");
    // Checked channels stop, and so does a started one whose box the
    // operator unchecked: its file is finished with its times.
    ASSERT_TRUE(scalar("SELECT count(*) FROM TLocalRecordFileInfo_20240311").toInt() == 2);
    // Channel 2 was never started, but it is checked and so ends as Stopped like the other two.
    for (quint64 id : {1, 2, 3}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(localRecordMarksOf(devices.findChannel(id)).isStart);
        EXPECT_FALSE(op.hasSession(devices.findChannel(id)));
        EXPECT_EQ(model.statusOf(id), LocalRecStatus::Stopped);
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM TLocalRecordFileInfo_20240311 WHERE EndTime != '' AND StartTime != ''")
                  .toInt(),
              2);

    // A stop from the table answers with its completion and stores nothing.
    setLocalRecordStarted(devices.findChannel(1), true);
    // The stored 1 dates from the stop at close and must survive this stop, which clears only the
    // mark in memory.
    model.stopCheckedJob(false);
    EXPECT_EQ(complete.size(), 1);
    EXPECT_EQ(scalar("SELECT IsStart FROM TLocalRecordSchedule WHERE ChannelID = 1").toInt(), 1);
}

// The table's Stop stops the ticked channels only: the operator unticks the
// channels that are to go on recording.
TEST_F(OperatModel, StopFromTheTableLeavesUntickedChannelsRecording)
{
    YdLocalRecordStrategy *s = schedules.addStrategy("all day");
    for (int d = 0; d < 7; ++d)
        s->daySegments.insert(d, {{QTime(0, 0), QTime(23, 59)}});
    schedules.saveStrategy(s);
    enrol(1, 2, true, s->ID);
    enrol(3, 0, true, s->ID);
    model.setRecordRootPath(dir.file("rec"));
    {
        std::lock_guard<std::recursive_mutex> lock(model.recordLock());
        op.checkChannels();
    }
    // Both sessions must exist first, or the missing session of channel 1 after the stop would
    // prove nothing.
    ASSERT_TRUE(op.hasSession(devices.findChannel(1)));
    ASSERT_TRUE(op.hasSession(devices.findChannel(3)));
    QSignalSpy complete(&model, &LocalRecOperatModel::StopRecordComplete);
    model.stopCheckedJob(false);
    EXPECT_EQ(complete.size(), 1);
    EXPECT_FALSE(localRecordMarksOf(devices.findChannel(1)).isStart);
    EXPECT_FALSE(op.hasSession(devices.findChannel(1)));
    EXPECT_TRUE(localRecordMarksOf(devices.findChannel(3)).isStart);
    EXPECT_TRUE(op.hasSession(devices.findChannel(3)));
}

TEST_F(OperatModel, SavingBindingsReplacesTheRowsAndTellsTheResult)
{
    LocalRecordBindings before;
    before.insert(1, LocalRecordBinding{5, 2, false});
    before.insert(2, LocalRecordBinding{5, 2, false});
    ASSERT_TRUE(YdLocalRecordScheduleTable().storeSchedules({}, before));
    QSignalSpy notify(&model, &LocalRecOperatModel::dbSchedulesNotify);
    LocalRecordBindings insert;
    insert.insert(2, LocalRecordBinding{6, 2, false});
    insert.insert(3, LocalRecordBinding{6, 2, false});
    // The first argument lists the channels whose rows go, the second the rows that come. Channel
    // 1 is only removed, 2 moves from strategy 5 to 6, and 3 is new.
    model.saveSchedules({1, 2}, insert);
    // The wait counts only a signal that arrives while it runs, so the answer has to come later
    // through the event loop.
    ASSERT_TRUE(notify.wait(5000));
    EXPECT_EQ(notify.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(notify.at(0).at(1).toBool());
    EXPECT_EQ(scalar("SELECT group_concat(ChannelID || ':' || StrategyID, ' ') FROM "
                     "(SELECT * FROM TLocalRecordSchedule ORDER BY ChannelID)")
                  .toString(),
              "2:6 3:6");

    // A failing insert keeps the old rows: nothing half-saved.
    ASSERT_TRUE(execLocal("CREATE TRIGGER refuse BEFORE INSERT ON TLocalRecordSchedule BEGIN "
                          "SELECT RAISE(ABORT, 'refused'); END"));
    notify.clear();
    LocalRecordBindings more;
    more.insert(4, LocalRecordBinding{6, 2, false});
    // The trigger refuses inserts but not deletes. Two rows remaining therefore means that the
    // removal of 2 and 3 was undone together with the failed insert.
    model.saveSchedules({2, 3}, more);
    ASSERT_TRUE(notify.wait(5000));
    EXPECT_FALSE(notify.at(0).at(1).toBool());
    EXPECT_EQ(scalar("SELECT count(*) FROM TLocalRecordSchedule").toInt(), 2);
}

// The check indicator's centre in a cell of a view.
QPoint indicatorCentre(QTableView &view, const QModelIndex &index)
{
    QStyleOptionViewItem opt;
    opt.initFrom(view.viewport());
    opt.rect = view.visualRect(index);
    // Without this feature the style lays out no check box, and there would be no indicator to aim
    // at.
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    opt.index = index;
    return view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view.viewport()).center();
}

TEST_F(OperatModel, TheCheckBoxTogglesOnlyOnALeftPressInsideItsIndicator)
{
    enrol(1, 0, false);
    QTableView view;
    view.setModel(&model);
    auto *delegate = new LocalRecDelegate(&view);
    view.setItemDelegate(delegate);
    view.resize(700, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QModelIndex box = model.index(0, 0);
    const QPoint inside = indicatorCentre(view, box);
    // The presses build on each other, starting from 0: a left press inside gives 2, a right press
    // and a left press at the cell's far edge leave it at 2, and a second left press inside
    // returns it to 0.
    struct Press {
        Qt::MouseButton button;
        QPoint at;
        int expected;
    } presses[] = {
        {Qt::LeftButton, inside, 2},
        {Qt::RightButton, inside, 2},
        {Qt::LeftButton, QPoint(view.visualRect(box).right() - 1, inside.y()), 2},
        {Qt::LeftButton, inside, 0},
    };
    for (const Press &p : presses) {
        QTest::mousePress(view.viewport(), p.button, Qt::NoModifier, p.at);
        QTest::mouseRelease(view.viewport(), p.button, Qt::NoModifier, p.at);
        EXPECT_EQ(localRecordMarksOf(devices.findChannel(1)).checkState, p.expected);
    }
    // A press on another column never toggles.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(model.index(0, 1)).center());
    EXPECT_EQ(localRecordMarksOf(devices.findChannel(1)).checkState, 0);
}

// The edit column is painted after a template button: without the skin's
// edit picture it showed a bare, empty button.
TEST_F(OperatModel, TheDiskTableEditButtonShowsTheEditPicture)
{
    ydlocaldiskdelegate delegate;
    ASSERT_NE(delegate.editTemplate(), nullptr);
    EXPECT_TRUE(delegate.editTemplate()->styleSheet().contains("Equipmentmanagement/Edit"))
        << delegate.editTemplate()->styleSheet().toStdString();
}

TEST_F(OperatModel, TheDiskTableDelegateTellsPathChangesAndEditClicks)
{
    QStandardItemModel disks(2, 8);
    for (int r = 0; r < 2; ++r) {
        auto *check = new QStandardItem;
        check->setCheckable(true);
        check->setCheckState(Qt::Unchecked);
        disks.setItem(r, 0, check);
        for (int c = 1; c < 8; ++c)
            disks.setItem(r, c, new QStandardItem(QString("r%1c%2").arg(r).arg(c)));
    }
    QTableView view;
    view.setModel(&disks);
    // Standard items are editable by default; with the triggers off, a double click opens no text
    // editor over the cell.
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *delegate = new ydlocaldiskdelegate(&view);
    view.setItemDelegate(delegate);
    view.resize(900, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy change(delegate, &ydlocaldiskdelegate::ChangePath);
    QSignalSpy modify(delegate, &ydlocaldiskdelegate::ModifyPath);

    const auto doubleClick = [&](const QModelIndex &index) {
        const QPoint at = view.visualRect(index).center();
        // The view accepts a double click only on the cell pressed before it, so a single click
        // goes first.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    doubleClick(disks.index(1, 1));
    EXPECT_TRUE(change.isEmpty()) << "column 1 is no path column";
    doubleClick(disks.index(1, 2));
    ASSERT_EQ(change.size(), 1);
    EXPECT_EQ(change.at(0).at(0).toInt(), 1);

    const QRect cell = view.visualRect(disks.index(0, 6));
    // The target comes from the delegate's own button geometry, so the test follows the button if
    // its size or place changes.
    const QPoint button = ydlocaldiskdelegate::buttonRect(cell).center();
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, button);
    EXPECT_EQ(delegate->pressedState(), 1);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, button);
    ASSERT_EQ(modify.size(), 1);
    EXPECT_EQ(modify.at(0).at(0).toInt(), 0);
    // Released outside the button: no edit.
    const QPoint outside(cell.left() + 2, cell.center().y());
    // The press starts on the button but ends two pixels from the cell's left edge. An edit needs
    // both ends on the button, so the count stays at 1.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, button);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, outside);
    EXPECT_EQ(modify.size(), 1);

    // The box in column 0 reacts to the press alone; no release is sent before the state is read.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, indicatorCentre(view, disks.index(1, 0)));
    EXPECT_EQ(disks.item(1, 0)->checkState(), Qt::Checked);
}

} // namespace operat_model_test
