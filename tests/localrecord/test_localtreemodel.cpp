// The local playback page's channel tree: which groups are copied, the tick
// limit and its signal, and the delegate's tick box.

#include "localrecord_fixture.h"
#include "shown_text.h"
#include "text_contrast.h"
#include "ydchanneldata.h"
#include "ydgroupdata.h"
#include "ydlocaltreemodel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QSet>
#include <QStyle>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

using lrtest::LocalRecordTest;

namespace {

// A shared-tree group with channels; ids with a strategy are listed.
struct SourceTree {
    // The vector owns the groups, so pointers handed out by group() and list() are valid only
    // while this SourceTree lives.
    std::vector<std::unique_ptr<ydGroupData>> groups;
    // Read at the moment the strategy is asked, not when it is made, so a test can add an id later
    // and the next load sees it.
    QSet<quint64> withStrategy;

    // Builds a group with one channel per id and returns a pointer the caller must not delete.
    // Channel 501 gets the name "ch501", which the tests later expect back from the model.
    ydGroupData *group(quint64 id, const QString &name, int type, QList<quint64> channels)
    {
        auto *g = new ydGroupData;
        g->setItemType(type);
        g->setId(id);
        g->setName(name);
        for (quint64 c : channels) {
            auto *ch = new ydChannelData(g);
            ch->setItemType(YdItemType::Channel);
            ch->row.ID = c;
            ch->row.Name = QStringLiteral("ch%1").arg(c);
            ch->row.GroupID = id;
            g->appendChild(ch);
        }
        // Ownership passes to the vector here; g stays usable below only as a plain pointer.
        groups.emplace_back(g);
        return g;
    }
    QList<ydGroupData *> list() const
    {
        QList<ydGroupData *> out;
        for (const auto &g : groups)
            out << g.get();
        return out;
    }
    std::function<bool(const ydChannelData *)> strategy() const
    {
        // The closure captures this and not a copy of the set, so the SourceTree has to outlive
        // every use of it.
        return [this](const ydChannelData *c) { return withStrategy.contains(c->id()); };
    }
};

class LocalTreeModelTest : public LocalRecordTest {};

// Exposes the option the delegate draws from.
class OpenDelegate : public YdLocalPlayBackModelDelege {
public:
    using YdLocalPlayBackModelDelege::YdLocalPlayBackModelDelege;
    using YdLocalPlayBackModelDelege::initStyleOption;
};

} // namespace

// Four groups cover the cases of the copy. Group 1 has a channel with a strategy but is a
// DefaultGroup and is left out, group 7 has no such channel, and 5 and 9 remain, which gives two
// rows.
TEST_F(LocalTreeModelTest, OnlyGroupsWithARecordingChannelAreCopiedWithAllTheirChannels)
{
    SourceTree src;
    src.group(1, QStringLiteral("default"), YdItemType::DefaultGroup, {101});
    src.group(5, QStringLiteral("lobby"), YdItemType::Group, {501, 502, 503});
    src.group(7, QStringLiteral("empty"), YdItemType::Group, {701});
    src.group(9, QStringLiteral("yard"), YdItemType::Group, {901});
    // Only 502 of the three lobby channels is listed, yet the lobby must arrive with all three:
    // the strategy picks groups and does not filter the channels inside them.
    src.withStrategy = {101, 502, 901};

    ydLocalTreeModel model;
    // The tester follows the model's signals and ends the run at the first inconsistency. It is
    // attached before loadTree so that the insertion of the rows is checked too.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.loadTree(src.list(), src.strategy());
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex lobby = model.index(0, 0);
    EXPECT_EQ(lobby.data().toString(), QStringLiteral("lobby"));
    EXPECT_EQ(lobby.data(Qt::ToolTipRole).toString(), QStringLiteral("lobby"));
    // An invalid variant is how a Qt model says that an item has no check box; an unticked channel
    // answers 0 instead.
    EXPECT_FALSE(lobby.data(Qt::CheckStateRole).isValid()) << "groups carry no tick";
    ASSERT_EQ(model.rowCount(lobby), 3);
    for (int r = 0; r < 3; ++r) {
        const QModelIndex ch = model.index(r, 0, lobby);
        EXPECT_EQ(ch.parent(), lobby);
        EXPECT_EQ(ch.data().toString(), QStringLiteral("ch%1").arg(501 + r));
        EXPECT_EQ(ch.data(Qt::CheckStateRole).toInt(), 0);
    }
    // The yard follows directly on the lobby: source order is kept, and the skipped group 7 leaves
    // no gap.
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("yard"));
    // The copies are the model's own.
    EXPECT_NE(static_cast<ydItemData *>(model.index(0, 0, lobby).internalPointer()), src.groups[1]->childAt(0));

    // Loading again changes nothing while the tree is full.
    src.withStrategy.insert(701);
    model.loadTree(src.list(), src.strategy());
    // Group 7 would qualify now. A rebuilt tree would have 3 groups and an appended one 5, so 2
    // shows that the second call did nothing.
    EXPECT_EQ(model.rowCount(), 2);
}

// Group names come from the devices and the device lists: one with markup is
// the tool tip as its own text.
TEST_F(LocalTreeModelTest, AGroupNamedWithMarkupIsItsToolTipAsText)
{
    for (const QString &name : yd::test::markupNames()) {
        SCOPED_TRACE(name.toStdString());
        SourceTree src;
        src.group(5, name, YdItemType::Group, {501});
        src.withStrategy = {501};
        // Each name needs a fresh model, because a load into a filled one is ignored.
        ydLocalTreeModel model;
        model.loadTree(src.list(), src.strategy());
        ASSERT_EQ(model.rowCount(), 1);
        const QModelIndex group = model.index(0, 0);
        EXPECT_EQ(group.data().toString(), name);
        // Qt may render a tool tip that looks like markup as rich text. The comparison is
        // therefore made on the text as shown, not on the raw string of the role, while the
        // display role above must hold the name unchanged.
        EXPECT_EQ(yd::test::shownToolTipText(group.data(Qt::ToolTipRole).toString()), name);
    }
}

TEST_F(LocalTreeModelTest, TicksStopAtThePlaybackLimitWithAToastAndUntickingFreesAPlace)
{
    const int limit = Model_Settings::maxPlaybackChannels();
    QList<quint64> ids;
    // The bound is inclusive, so there is one channel more than may be ticked; the last one is
    // there to be refused.
    for (int i = 0; i <= limit; ++i)
        ids << quint64(1000 + i);
    SourceTree src;
    src.group(3, QStringLiteral("all"), YdItemType::Group, ids);
    // One channel with a strategy is enough to bring in the whole group, so all limit + 1 channels
    // can be ticked.
    src.withStrategy = {1000};
    ydLocalTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.loadTree(src.list(), src.strategy());
    const QModelIndex group = model.index(0, 0);
    ASSERT_EQ(model.rowCount(group), limit + 1);
    // The signal carries the item as its first argument and whether it is now ticked as its
    // second.
    QSignalSpy asked(&model, &ydLocalTreeModel::localPbMonthSearchReq);
    for (int i = 0; i < limit; ++i)
        model.setData(model.index(i, 0, group), 2, 366);
    // Role 366 is where ticks are written, with 2 for ticked and 0 for unticked; reading goes
    // through Qt::CheckStateRole.
    EXPECT_EQ(model.checkedItems().size(), limit);
    EXPECT_EQ(asked.count(), limit);
    const QModelIndex last = model.index(limit, 0, group);
    // A refused tick shows in three ways: setData returns false, the state stays 0 and a toast
    // appears.
    EXPECT_FALSE(model.setData(last, 2, 366));
    EXPECT_EQ(last.data(Qt::CheckStateRole).toInt(), 0);
    EXPECT_EQ(lastToast(), QStringLiteral("t282"));
    EXPECT_EQ(asked.count(), limit) << "a refused tick asks for no month";

    model.setData(model.index(0, 0, group), 0, 366);
    // Unticking is announced as well, with false as the second argument, so the count rises from
    // limit to limit + 1.
    ASSERT_EQ(asked.count(), limit + 1);
    EXPECT_FALSE(asked.last().at(1).toBool());
    model.setData(last, 2, 366);
    EXPECT_EQ(last.data(Qt::CheckStateRole).toInt(), 2);
    EXPECT_TRUE(asked.last().at(1).toBool());
    EXPECT_EQ(asked.last().at(0).value<ydItemData *>(), static_cast<ydItemData *>(last.internalPointer()));
    EXPECT_EQ(model.checkedItems().size(), limit);

    // Ticking a ticked item again takes no second place and asks nothing;
    // one untick then frees its place.
    const int before = asked.count();
    // All places are taken here and this item holds one of them. A repeated tick must be
    // recognised as such and not run into the limit, hence true and not a refusal.
    EXPECT_TRUE(model.setData(last, 2, 366));
    EXPECT_EQ(model.checkedItems().size(), limit);
    EXPECT_EQ(asked.count(), before);
    model.setData(last, 0, 366);
    EXPECT_EQ(model.checkedItems().size(), limit - 1);
    // Had the repeated tick stored the item twice, one untick would have left a copy in the list.
    EXPECT_FALSE(model.checkedItems().contains(static_cast<ydItemData *>(last.internalPointer())));
}

TEST_F(LocalTreeModelTest, TheTickBoxTogglesOnALeftPressInsideItAndNeverForOtherButtonsOrHiddenBoxes)
{
    // A plain item model stores role 366 as ordinary data with no limit or signal of its own, so
    // what changes below is the delegate's doing alone.
    QStandardItemModel model;
    auto *ticked = new QStandardItem(QStringLiteral("a"));
    ticked->setData(0, 366);
    ticked->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    auto *hidden = new QStandardItem(QStringLiteral("b"));
    // A text in place of the number makes the delegate leave out the box, although the item's
    // flags still say it is checkable.
    hidden->setData(QStringLiteral("UnShowCheckBox"), 366);
    hidden->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    auto *plain = new QStandardItem(QStringLiteral("c"));
    plain->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    model.appendRow(ticked);
    model.appendRow(hidden);
    model.appendRow(plain);
    QTreeView view;
    OpenDelegate delegate;
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    // Lets the view lay itself out, since the clicks below are aimed with visualRect.
    QApplication::processEvents();

    // Finds the box where the style would place it, from an option filled by the delegate itself,
    // so the test needs no fixed pixel positions. shown reports whether the delegate asked for a
    // box at all.
    auto boxOf = [&](const QModelIndex &index, bool *shown) {
        QStyleOptionViewItem opt;
        opt.initFrom(view.viewport());
        opt.rect = view.visualRect(index);
        opt.widget = view.viewport();
        delegate.initStyleOption(&opt, index);
        *shown = opt.features & QStyleOptionViewItem::HasCheckIndicator;
        return view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view.viewport());
    };
    struct Case {
        const char *what;
        int row;
        Qt::MouseButton button;
        QVariant after;
    };
    // The cases share one model and must run in this order: row 0 goes from 0 to 2, stays at 2
    // under the right button, and returns to 0.
    const Case cases[] = {
        {"left press ticks", 0, Qt::LeftButton, 2},
        {"right press leaves it", 0, Qt::RightButton, 2},
        {"left press unticks", 0, Qt::LeftButton, 0},
        {"a hidden box ignores clicks", 1, Qt::LeftButton, QStringLiteral("UnShowCheckBox")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QModelIndex index = model.index(c.row, 0);
        bool shown = false;
        QRect box = boxOf(index, &shown);
        if (c.row == 1) {
            EXPECT_FALSE(shown);
            // Row 1 has no box to aim at, so the one of row 0 is moved down to it; the click lands
            // where a box would have been.
            box = boxOf(model.index(0, 0), &shown);
            box.moveTop(view.visualRect(index).top());
        } else {
            EXPECT_TRUE(shown);
        }
        QTest::mouseClick(view.viewport(), c.button, Qt::NoModifier, box.center());
        EXPECT_EQ(index.data(366), c.after);
    }
    // A press beside the box does not tick.
    bool shown = false;
    const QRect box = boxOf(model.index(0, 0), &shown);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(view.visualRect(model.index(0, 0)).right() - 5, box.center().y()));
    // The cases above left row 0 at 0, so a toggle by this press would read 2.
    EXPECT_EQ(model.index(0, 0).data(366).toInt(), 0);
}

// The local playback tree on the skin's dark view: the tree model's black
// names give way to a readable colour.
TEST(LocalTreeOnTheSkin, NamesStayReadable)
{
    yd::test::SkinStyleSheetScope sheet;
    ASSERT_TRUE(sheet.loaded());
    const yd::test::MeasuredText m = yd::test::delegateRowText(new YdLocalPlayBackModelDelege, 366);
    // A ratio close to 1 means text and background have the same colour. This lower bound tells a
    // row without text from one whose text is merely too faint, which the next check catches.
    EXPECT_GT(m.ratio, 1.5) << "no text drawn";
    EXPECT_GE(m.ratio, kMinTextContrast) << m.describe(QStringLiteral("local playback tree"));
}
