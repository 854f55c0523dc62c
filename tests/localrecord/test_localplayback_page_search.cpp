// The local playback page over the real channel tree and the "Local"
// index: checking channels in the tree marks their recorded days in the
// calendar, a day search fills channel n into the cell of window n from the
// index and real record files, and every cell then plays.
#include "localplayback_fixture.h"
#include "localrecord_fixture.h"
#include "tree_fixture.h"

#include "databasewrap.h"
#include "date_text.h"
#include "widget_localplayback.h"
#include "widget_localplayback_timectrl.h"
#include "widget_localplayback_video.h"
#include "ydbasecalendar.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "yddatetimeedit.h"
#include "ydlocalrecordfileinfo.h"
#include "ydlocaltreemodel.h"
#include "ydrecordfileindex.h"
#include "ydrecordtypewidget.h"
#include "ydswitchcontrol.h"
#include "ydviews.h"

#include <QAbstractItemModelTester>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QTest>

#include <functional>

using yd::test::waitUntil;

namespace {

class LocalPlaybackPageSearch : public treetest::TreeTest {
protected:
    void SetUp() override
    {
        treetest::TreeTest::SetUp();
        lrtest::installLocalEnvironment(localDir, &pictureRoot, &videoRoot);
        YdLocalRecordFileInfoTable::forgetLastCreatedTable();
        const QString db = localDir.file("Local.db");
        ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/Local.db", db));
        QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        DataBaseWrap *w = DataBaseWrap::instance(QStringLiteral("Local"));
        w->setCreateKey(false);
        w->open(db);
        site = addGroupRow(QStringLiteral("Site"), 1);
        addDeviceRows(QStringLiteral("Recorder"), site, 16, 3);
        loadAll(false);
        env.reset(new lptest::RecordingEnv);
    }
    void TearDown() override
    {
        env.reset();
        DataBaseWrap::release(QStringLiteral("Local"));
        YdLocalRecordFileInfoTable::forgetLastCreatedTable();
        lrtest::leaveLocalEnvironment();
        treetest::TreeTest::TearDown();
    }

    // One ten-second scheduled recording of `channel` from 10:00 of `day` in
    // the index; false when ffmpeg is missing to make its file.
    bool addOneRecording(ydChannelData *channel, const QDate &day)
    {
        const QString one = lptest::makeRecording(
            localDir.file(QStringLiteral("rec/%1/one.rf").arg(formatDate(day, QStringLiteral("yyyyMMdd")))),
            QDateTime(day, QTime(10, 0)), 10);
        if (one.isEmpty())
            return false;
        YdLocalRecordFileInfoTable table;
        YdLocalRecordFileInfo r;
        r.channelId = channel->id();
        r.filePath = one;
        r.saveStartTime = r.startTime = QDateTime(day, QTime(10, 0));
        r.endTime = r.saveTime = QDateTime(day, QTime(10, 0, 10));
        r.complete = true;
        EXPECT_TRUE(table.insertFileRecord(&r));
        return true;
    }

    // The tree's first channel, with one recording on `day`; null when
    // ffmpeg is missing.
    ydChannelData *firstChannelRecordedOn(const QDate &day)
    {
        const QList<ydChannelData *> chans = tree->allChannels(0);
        EXPECT_FALSE(chans.isEmpty());
        if (chans.isEmpty() || !addOneRecording(chans.first(), day))
            return nullptr;
        return chans.first();
    }
    static void showOn(Widget_LocalPlayback &page, const QDate &day)
    {
        page.resize(1400, 900);
        page.show();
        page.calendar()->setSelectedDate(day);
    }

    yd::test::TempDir localDir;
    quint64 site = 0;
    QString pictureRoot, videoRoot;
    std::unique_ptr<lptest::RecordingEnv> env;
};

} // namespace

TEST_F(LocalPlaybackPageSearch, TheFirstBuiltPageFillsTheLocalTreeWithTheGroupsOfRecordingChannels)
{
    addDeviceRows(QStringLiteral("Gate"), site, 2, 3);
    receiver.seen.clear();
    loadAll(false);
    ASSERT_TRUE(waitUntil([&] { return tree->allChannels(0).size() == 18; }, 10000));
    ydLocalTreeModel local;
    QAbstractItemModelTester tester(&local, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ydLocalTreeModel::setInstance(&local);
    ydChannelData *recorded = nullptr;
    QStringList names;
    for (ydChannelData *c : tree->allChannels(0)) {
        names << c->name();
        if (c->name() == QStringLiteral("Recorder ch3"))
            recorded = c;
    }
    ASSERT_NE(recorded, nullptr) << names.join(", ").toStdString();
    recorded->recordScheduleId = 4;
    auto listed = [&] {
        QStringList out;
        for (int g = 0; g < local.rowCount(); ++g) {
            const QModelIndex group = local.index(g, 0);
            out << QStringLiteral("%1:%2").arg(group.data().toString()).arg(local.rowCount(group));
        }
        return out;
    };
    {
        Widget_LocalPlayback page;
        // Only the recorder's group, with every channel of it, whether it
        // records or not; its channels tick like the shared tree's.
        EXPECT_EQ(listed(), QStringList{QStringLiteral("Recorder:16")});
        const QModelIndex first = local.index(0, 0, local.index(0, 0));
        EXPECT_EQ(first.data(Qt::CheckStateRole).toInt(), 0);
        local.setData(first, 2, Qt::CheckStateRole);
        EXPECT_EQ(local.checkedItems().size(), 1);
    }
    // Pages built later leave the copy as it is, even when more channels
    // record by then.
    for (ydChannelData *c : tree->allChannels(0))
        if (c->name().startsWith(QStringLiteral("Gate")))
            c->recordScheduleId = 5;
    {
        Widget_LocalPlayback page;
        EXPECT_EQ(listed(), QStringList{QStringLiteral("Recorder:16")});
    }
    ydLocalTreeModel::setInstance(nullptr);
}

TEST_F(LocalPlaybackPageSearch, CheckedChannelsMarkTheirDaysAndADaySearchFillsAndPlaysSixteenCells)
{
    const QDate day(2024, 3, 15);
    const QString one = lptest::makeRecording(localDir.file("rec/20240315/one.rf"), QDateTime(day, QTime(10, 0)), 10);
    if (one.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QList<ydChannelData *> chans = tree->allChannels(0);
    ASSERT_EQ(chans.size(), 16);
    std::sort(chans.begin(), chans.end(), [](ydChannelData *a, ydChannelData *b) { return a->channelIndex() < b->channelIndex(); });
    // Every channel recorded the same ten seconds, each into a file of its own.
    YdLocalRecordFileInfoTable table;
    for (ydChannelData *c : chans) {
        YdLocalRecordFileInfo r;
        r.channelId = c->id();
        r.filePath = localDir.file(QStringLiteral("rec/20240315/cam%1.rf").arg(c->channelIndex()));
        ASSERT_TRUE(QFile::copy(one, r.filePath));
        r.saveStartTime = r.startTime = QDateTime(day, QTime(10, 0));
        r.endTime = r.saveTime = QDateTime(day, QTime(10, 0, 10));
        r.complete = true;
        ASSERT_TRUE(table.insertFileRecord(&r));
    }

    Widget_LocalPlayback page;
    page.resize(1400, 900);
    page.show();
    YdCalendar *calendar = page.calendar();
    ASSERT_NE(calendar, nullptr);
    calendar->setSelectedDate(day);
    // Checks in the tree, in channel order: channel n goes to window n.
    for (ydChannelData *c : chans)
        ASSERT_TRUE(tree->setData(tree->indexOfItem(c), 2, 366) || c->checkState(366) == 2);
    ASSERT_TRUE(waitUntil([&] { return calendar->hasMarkedDays(); }, 10000));
    bool marked15 = false;
    for (YdCalendarButton *b : calendar->inner()->dayCells())
        if (b->date() == day)
            marked15 = b->isMarked();
    EXPECT_TRUE(marked15);

    page.button(QStringLiteral("m_pBtnSearch"))->click();
    ASSERT_TRUE(waitUntil([&] {
        for (int i = 0; i < 16; ++i)
            if (!page.cellByIndex(i)->hasFiles())
                return false;
        return true;
    }, 30000));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(page.cellByIndex(i)->channel(), chans.at(i)) << i;
        EXPECT_EQ(page.timeLine()->spanCount(i), 1) << i;
    }
    EXPECT_TRUE(page.button(QStringLiteral("m_pBtnSearch"))->isEnabled());
    page.setScreenLayout(10);
    page.button(QStringLiteral("m_pBtnPlayAll"))->click();
    ASSERT_TRUE(waitUntil([&] {
        for (int i = 0; i < 16; ++i) {
            page.cellByIndex(i)->onPlayTimeTick();
            if (page.cellByIndex(i)->playedTimeText().isEmpty())
                return false;
        }
        return true;
    }, 30000));
    page.stopOnLeave(true);
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(page.cellByIndex(i)->isPlaying()) << i;
}

// The page's tree is where the operator ticks the channels to play: its rows
// show the playback tick box and a left press inside the box turns it, as
// the tree's own check role says; other buttons and group rows leave it.
TEST_F(LocalPlaybackPageSearch, ChannelsAreTickedByPressesOnTheirBoxesInThePageTree)
{
    Widget_LocalPlayback page;
    page.resize(1400, 900);
    page.show();
    YdTreeView *view = page.treeView();
    view->expandAll();
    QApplication::processEvents();
    auto *proxy = qobject_cast<QAbstractProxyModel *>(view->model());
    ASSERT_NE(proxy, nullptr);
    QList<ydChannelData *> chans = tree->allChannels(0);
    ASSERT_FALSE(chans.isEmpty());
    ydChannelData *channel = chans.first();
    const QModelIndex row = proxy->mapFromSource(tree->indexOfItem(channel));
    ASSERT_TRUE(row.isValid());
    view->scrollTo(row);
    QApplication::processEvents();
    const QModelIndex groupRow = row.parent().parent().isValid() ? row.parent().parent() : row.parent();
    ASSERT_TRUE(groupRow.isValid());

    // Where the view draws a row's box: at the row's leading edge.
    auto boxOf = [&](const QModelIndex &index) {
        QStyleOptionViewItem opt;
        opt.initFrom(view->viewport());
        opt.rect = view->visualRect(index);
        opt.widget = view->viewport();
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view->viewport());
    };
    const QRect box = boxOf(row);

    struct Case {
        const char *what;
        Qt::MouseButton button;
        int after;
    };
    const Case cases[] = {
        {"a left press ticks", Qt::LeftButton, 2},
        {"a right press leaves it ticked", Qt::RightButton, 2},
        {"a left press unticks", Qt::LeftButton, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mouseClick(view->viewport(), c.button, Qt::NoModifier, box.center());
        EXPECT_EQ(channel->checkState(366), c.after);
    }
    // A group row has no box: a press where a box would be turns nothing.
    const QRect groupBox = boxOf(groupRow);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, groupBox.center());
    EXPECT_EQ(groupRow.data(366).toString(), QStringLiteral("UnShowCheckBox"));
    for (ydChannelData *c : chans)
        EXPECT_EQ(c->checkState(366), 0) << c->name().toStdString();
}

// A drop ticks its channel in the tree only when it is not ticked yet: the
// day search takes channel n of the tree's ticked list into cell n, so a
// channel listed twice would fill two cells and take two of the places.
TEST_F(LocalPlaybackPageSearch, ADroppedChannelThatIsTickedAlreadyIsListedOnceForTheDaySearch)
{
    QList<ydChannelData *> chans = tree->allChannels(0);
    ASSERT_GE(chans.size(), 2);
    Widget_LocalPlayback page;
    page.resize(1400, 900);
    page.show();
    page.calendar()->setSelectedDate(QDate(2024, 3, 15));
    ydChannelData *ticked = chans.at(0), *dropped = chans.at(1);
    ASSERT_TRUE(tree->setData(tree->indexOfItem(ticked), 2, 366));
    auto drop = [&](ydChannelData *channel, int window) {
        TreeDragPayload payload;
        payload.level = TreeDragPayload::ChannelLevel;
        payload.itemId = channel->id();
        std::unique_ptr<QMimeData> mime(payload.toMimeData());
        page.cellByIndex(window)->dropFromTree(page.treeView(), mime.get());
    };
    struct Case {
        const char *what;
        ydChannelData *channel;
        int window;
    };
    const Case cases[] = {
        {"ticked in the tree, then dropped", ticked, 2},
        {"dropped on one cell", dropped, 3},
        {"dropped again on another cell", dropped, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        drop(c.channel, c.window);
        QList<ydChannelData *> *list = tree->selectionList(366);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(c.channel), 1);
        EXPECT_EQ(c.channel->checkState(366), 2);
    }
    QList<ydChannelData *> *list = tree->selectionList(366);
    EXPECT_EQ(list->size(), 2);
}

TEST_F(LocalPlaybackPageSearch, AChannelDroppedFromTheTreeOnAnIdleCellIsSearchedAndPlays)
{
    const QDate day(2024, 3, 15);
    ydChannelData *channel = firstChannelRecordedOn(day);
    if (!channel)
        GTEST_SKIP() << "ffmpeg is not installed";
    Widget_LocalPlayback page;
    showOn(page, day);
    Widget_LocalPlayback_Video *target = page.cellByIndex(2);
    TreeDragPayload payload;
    payload.level = TreeDragPayload::ChannelLevel;
    payload.itemId = channel->id();
    std::unique_ptr<QMimeData> mime(payload.toMimeData());
    // From a widget that is not a tree view nothing happens.
    target->dropFromTree(&page, mime.get());
    EXPECT_EQ(target->channel(), nullptr);
    target->dropFromTree(page.treeView(), mime.get());
    EXPECT_EQ(page.currentCell(), target);
    EXPECT_EQ(channel->checkState(366), 2);
    ASSERT_TRUE(waitUntil([&] { return target->isPlaying(); }, 20000));
    EXPECT_EQ(target->channel(), channel);
    EXPECT_EQ(page.timeLine()->spanCount(2), 1);
    // The same channel dropped on another cell starts no second search.
    Widget_LocalPlayback_Video *other = page.cellByIndex(3);
    other->dropFromTree(page.treeView(), mime.get());
    QTest::qWait(300);
    EXPECT_EQ(other->channel(), nullptr);
    EXPECT_FALSE(other->isPlaying());
    // A playing cell takes no drop.
    const QList<ydChannelData *> chans = tree->allChannels(0);
    ASSERT_GE(chans.size(), 2);
    ydChannelData *second = chans.at(1);
    payload.itemId = second->id();
    std::unique_ptr<QMimeData> mime2(payload.toMimeData());
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, mime2.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::MoveAction, mime2.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(target->channel(), channel);
    page.stopOnLeave(true);
}

// The drag the page's own tree starts (its tree model names the channel by
// id) is one that a cell takes: the channel is searched into the cell and
// plays. The tree made no drag at all while its model could not name items.
TEST_F(LocalPlaybackPageSearch, AChannelDraggedOutOfThePagesOwnTreeIsSearchedIntoTheCell)
{
    const QDate day(2024, 3, 15);
    ydChannelData *channel = firstChannelRecordedOn(day);
    if (!channel)
        GTEST_SKIP() << "ffmpeg is not installed";
    Widget_LocalPlayback page;
    showOn(page, day);
    YdTreeView *view = page.treeView();
    view->expandAll();
    auto *proxy = qobject_cast<QAbstractProxyModel *>(view->model());
    ASSERT_NE(proxy, nullptr);
    const QModelIndex row = proxy->mapFromSource(tree->indexOfItem(channel));
    ASSERT_TRUE(row.isValid());
    std::unique_ptr<QDrag> drag(view->makeDrag(row));
    ASSERT_NE(drag, nullptr) << "the page's tree drags its channels";
    Widget_LocalPlayback_Video *target = page.cellByIndex(1);
    target->dropFromTree(view, drag->mimeData());
    ASSERT_TRUE(waitUntil([&] { return target->isPlaying(); }, 20000));
    EXPECT_EQ(target->channel(), channel);
    page.stopOnLeave(true);
}

// The drop-down and the pop-up beside it are one choice of record types,
// and the day search looks for the chosen types only: the drop-down was
// connected to nothing, and an empty choice searched the types of before.
TEST_F(LocalPlaybackPageSearch, TheRecordTypesChosenInTheDropDownOrItsPopUpFilterTheDaySearch)
{
    const QDate day(2024, 3, 15);
    // A scheduled recording: the drop-down's group A, the pop-up's normal box.
    ydChannelData *channel = firstChannelRecordedOn(day);
    if (!channel)
        GTEST_SKIP() << "ffmpeg is not installed";
    Widget_LocalPlayback page;
    showOn(page, day);
    YdCalendar *calendar = page.calendar();
    ASSERT_TRUE(tree->setData(tree->indexOfItem(channel), 2, 366));
    ASSERT_TRUE(waitUntil([&] { return calendar->hasMarkedDays(); }, 10000));

    CheckComboBox *combo = page.recordTypeCombo();
    ydRecordTYpeWidget *types = page.recordTypePage();
    ASSERT_TRUE(combo && types);
    QWidget *searchButton = page.button(QStringLiteral("m_pBtnSearch"));
    auto searchFinds = [&] {
        searchButton->setFocus();
        QTest::mouseClick(searchButton, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return searchButton->isEnabled(); }, 20000));
        return page.cellByIndex(0)->hasFiles();
    };
    auto pickInDropDown = [&](CheckComboBox::Row row) {
        combo->showPopup();
        QTest::mouseClick(combo->row(row)->label(), Qt::LeftButton);
        combo->hidePopup();
    };
    using RT = ydRecordTYpeWidget;
    struct Step {
        const char *what;
        std::function<void()> act;
        bool normalShown, manualShown, motionShown;
        Qt::CheckState groupA;
        bool found;
    };
    const Step steps[] = {
        {"every type", [] {}, true, true, true, Qt::Checked, true},
        {"the drop-down leaves out scheduled and manual recordings", [&] { pickInDropDown(CheckComboBox::ARow); },
         false, false, true, Qt::Unchecked, false},
        {"and takes them again", [&] { pickInDropDown(CheckComboBox::ARow); }, true, true, true, Qt::Checked, true},
        {"the pop-up leaves out normal recording",
         [&] {
             page.othersButton()->click();
             ASSERT_TRUE(types->isVisible());
             QTest::mouseClick(types->box(RT::Normal)->label(), Qt::LeftButton);
             page.othersButton()->click();
             ASSERT_FALSE(types->isVisible());
         },
         false, true, true, Qt::PartiallyChecked, false},
        {"the drop-down's all row chooses every type", [&] { pickInDropDown(CheckComboBox::AllRow); }, true, true,
         true, Qt::Checked, true},
        {"and then none", [&] { pickInDropDown(CheckComboBox::AllRow); }, false, false, false, Qt::Unchecked, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(types->isSelected(RT::Normal), s.normalShown);
        EXPECT_EQ(types->isSelected(RT::Manual), s.manualShown);
        EXPECT_EQ(types->isSelected(RT::Motion), s.motionShown);
        EXPECT_EQ(combo->row(CheckComboBox::ARow)->checkState(), s.groupA);
        EXPECT_EQ(searchFinds(), s.found);
    }
}
