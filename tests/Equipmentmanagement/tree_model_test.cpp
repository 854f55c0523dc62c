// The shared tree over a real encrypted database: what the start-up load
// builds, the lookups pages use, and the proxy's filter.
#include "tree_fixture.h"

#include "shown_text.h"
#include "ydtreemodelproxy.h"
#include "yd_clock.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

using treetest::TreeTest;

class TreeLoadTest : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        // Siblings named b, B and a folder with two devices.
        folderB = addGroupRow("b", 1);
        folderBig = addGroupRow("B", 1);
        camA = addDeviceRows("Camera A", folderB, 2, 4, &camAGroup);
        door = addDeviceRows("Door", folderB, 2, 4, &doorGroup);
        poe = addDeviceRows("Switch", 1, 2, 7, &poeGroup);
        // A custom group holding a copy of Camera A's first channel.
        custom = addGroupRow("Lobby", 2, 2);
        copyId = addChannelRow("Front", custom, camA, 0);
        // A channel whose group is the default group itself: never attached.
        stray = addChannelRow("stray", 1, camA, 5);
    }
    // A channel "Side GATE" added to Camera A's group, through the tree.
    ydChannelData *addSideGate()
    {
        auto *added = new ydChannelData();
        added->row.Name = QStringLiteral("Side GATE");
        added->row.GroupID = camAGroup;
        added->row.DeviceID = quint64(camA);
        added->row.NO = 3;
        EXPECT_TRUE(tree->addChannel(added, true));
        return added;
    }
    quint64 folderB = 0, folderBig = 0, camAGroup = 0, doorGroup = 0, poeGroup = 0, custom = 0, copyId = 0,
            stray = 0;
    qint64 camA = 0, door = 0, poe = 0;
};

TEST_F(TreeLoadTest, LoadBuildsBranchesInNameOrderWithChannelsAfterSubgroups)
{
    loadAll();
    ASSERT_FALSE(tree->buildPending());
    ydGroupData *root = tree->rootItem();
    ASSERT_EQ(root->childCount(), 2);
    ydItemData *top = root->childAt(0);
    EXPECT_EQ(top->itemType(), YdItemType::DefaultGroup);
    EXPECT_EQ(root->childAt(1)->itemType(), YdItemType::CustomRoot);
    // Code-unit order: "B" before "Switch" before "b".
    EXPECT_EQ(childNames(top), (QStringList{"B", "Switch", "b"}));
    ydGroupData *b = tree->findGroup(folderB);
    ASSERT_TRUE(b);
    EXPECT_EQ(childNames(b), (QStringList{"Camera A", "Door"}));
    EXPECT_EQ(childNames(tree->findGroup(camAGroup)), (QStringList{"Camera A ch1", "Camera A ch2"}));
    EXPECT_EQ(childNames(tree->findGroup(custom)), QStringList{"Front"});
    // Devices are offline after loading; a plain folder is not.
    EXPECT_EQ(tree->findGroup(camAGroup)->offline, 1);
    EXPECT_EQ(b->offline, 0);
    // The stray channel is indexed but in no group.
    ASSERT_TRUE(tree->findChannelById(stray, 0));
    EXPECT_EQ(tree->findChannelById(stray, 0)->parentItem(), nullptr);
    EXPECT_EQ(list->rowCount(), 3);
    // A second build changes nothing.
    tree->buildTree();
    EXPECT_EQ(root->childCount(), 2);
}

// A loaded group the build never attached (its parent row is gone) is only
// in the index; it goes with the tree like the attached ones.
TEST_F(TreeLoadTest, GroupsTheLoadNeverAttachedGoWithTheTree)
{
    const quint64 orphan = addGroupRow("orphan", 9999);
    loadAll(false);
    QPointer<ydGroupData> unattached(tree->findGroup(orphan));
    ASSERT_TRUE(unattached);
    EXPECT_EQ(unattached->parentItem(), nullptr);
    QPointer<ydGroupData> attached(tree->findGroup(folderB));
    ASSERT_TRUE(attached);
    ASSERT_NE(attached->parentItem(), nullptr);
    tree.reset();
    EXPECT_TRUE(unattached.isNull());
    EXPECT_TRUE(attached.isNull());
}

// The search answers the root and every group holding a channel whose name
// holds the text, ignoring case as QString does (code unit by code unit,
// surrogate pairs as one); once a group holds a match, its other channels'
// names are not tested.
TEST_F(TreeLoadTest, SearchFindsTheGroupsOfMatchingChannelsTestingEachGroupUntilAMatch)
{
    const quint64 folder = addGroupRow("Site", 1);
    const QStringList names = {
        QStringLiteral("Gate \u03a3 east"), QStringLiteral("gate \u03c2 west"), QStringLiteral("Stra\u00dfe"),
        QStringLiteral("STRASSE"), QStringLiteral("\u0130zmir"), QStringLiteral("izmir"),
        QStringLiteral("Hall \U0001F600"), QStringLiteral("\U00010400 north"), QStringLiteral("\U00010428 south"),
        QStringLiteral("\u00c4rea"), QStringLiteral("\u00e4rea"), QStringLiteral("plain"),
    };
    // Each device holds the names in another order, so that a match is
    // sometimes the first channel of a group and sometimes the last.
    for (int d = 0; d < 4; ++d) {
        quint64 group = 0;
        const qint64 id = addDeviceRows(QStringLiteral("Recorder %1").arg(d), folder, 0, 4, &group);
        for (int i = 0; i < names.size(); ++i)
            addChannelRow(QStringLiteral("Cam ") + names[(i + d * 5) % names.size()], group, id, i);
    }
    loadAll(false);
    const char16_t *const texts[] = {
        u"\u03c3",      // both sigmas and the capital fold to it
        u"\u00df",      // sharp s folds to itself, not to "ss"
        u"ss",          u"\u0130",  u"I", u"\U0001F600", u"\U00010428", // a pair folds as one
        u"\u00e4REA",   u"GATE",    u"e", u"no such name",
    };
    for (const char16_t *t : texts) {
        const QString text = QString::fromUtf16(t);
        SCOPED_TRACE(text.toStdString());
        QSet<QModelIndex> wanted{QModelIndex()};
        for (ydChannelData *c : tree->channelMap()) {
            if (c->name().contains(text, Qt::CaseInsensitive))
                if (ydGroupData *g = tree->findGroup(c->row.GroupID))
                    wanted << tree->modelIndexOf(g);
        }
        const QMap<QModelIndex, int> found = tree->findChannelsByName(text);
        const QList<QModelIndex> keys = found.keys();
        EXPECT_EQ(QSet<QModelIndex>(keys.begin(), keys.end()), wanted);
        for (auto it = found.constBegin(); it != found.constEnd(); ++it)
            EXPECT_EQ(it.value(), it.key().isValid() ? tree->itemTypeOf(it.key()) : 1);
    }
    // A text every channel of the four recorders holds: one name of each of
    // them is tested, and every name of the other channels.
    tree->findChannelsByName(QStringLiteral("CAM "));
    EXPECT_EQ(tree->namesTestedByLastSearch(), tree->channelMap().size() - 4 * names.size() + 4);
}

// The search keeps the channels in their groups' order between searches: a
// channel added, dragged to another group, given another group in place or
// removed is found where it is now.
TEST_F(TreeLoadTest, SearchFindsChannelsWhereTheyAreAfterAddsMovesAndRemovals)
{
    loadAll();
    const auto groupsFound = [&](const QString &text) {
        const QMap<QModelIndex, int> found = tree->findChannelsByName(text);
        QStringList names;
        for (auto it = found.constBegin(); it != found.constEnd(); ++it)
            if (it.key().isValid())
                names << ydTreeModel::itemOf(it.key())->name();
        names.sort();
        return names;
    };
    ASSERT_EQ(groupsFound("ch2"), (QStringList{"Camera A", "Door", "Switch"}));
    ydChannelData *added = addSideGate();
    EXPECT_EQ(groupsFound("side"), QStringList{"Camera A"});

    // Dragged onto the other device's group.
    ydGroupData *doorItem = tree->findGroup(doorGroup);
    ASSERT_TRUE(doorItem);
    tree->dragInModRes(tree->modelIndexOf(added), tree->modelIndexOf(doorItem));
    ASSERT_EQ(added->row.GroupID, doorGroup);
    EXPECT_EQ(groupsFound("side"), QStringList{"Door"});

    // Given another group with no row moving (and no change told).
    added->row.GroupID = camAGroup;
    EXPECT_EQ(groupsFound("side"), QStringList{"Camera A"});
    added->row.GroupID = doorGroup;
    EXPECT_EQ(groupsFound("side"), QStringList{"Door"});

    tree->removeChannel(added->id());
    EXPECT_EQ(groupsFound("side"), QStringList());
    EXPECT_EQ(groupsFound("ch2"), (QStringList{"Camera A", "Door", "Switch"}));
}

TEST_F(TreeLoadTest, TopGroupsShowTheProgramsNamesNotTheRows)
{
    // The shipped table and one that holds both texts.
    const QString shipped = yd::test::binDir() + "/Language/ENU.xml";
    struct Restore {
        QString table;
        ~Restore() { loadLanguageTable(table); }
    } restore{shipped};
    QFile in(shipped);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(in.readAll());
    auto tableWith = [&](const QString &custom, const QString &all) {
        QString t = xml;
        t.replace(QRegularExpression(R"(<string n="1721"(/>|>[^<]*</string>))"), custom);
        t.replace(QRegularExpression(R"(<string n="2624"(/>|>[^<]*</string>))"), all);
        const QString path = dir.path() + QStringLiteral("/texts%1.xml").arg(qHash(t));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(t.toUtf8()) > 0);
        return path;
    };
    const QString filled = tableWith(R"(<string n="1721">Custom groups</string>)",
                                     R"(<string n="2624">All devices</string>)");
    const QString empty = tableWith(R"(<string n="1721"/>)", R"(<string n="2624"/>)");
    const QString defaultRow = exec("SELECT Name FROM TGroup WHERE ID = 1").toString();
    const QString customRow = exec("SELECT Name FROM TGroup WHERE ID = 2").toString();
    struct Case {
        QString table;
        bool addAndOpen;
        QString defaultName, customName;
    };
    const QList<Case> cases{
        {filled, false, defaultRow, "Custom groups"},
        {filled, true, "All devices", "Custom groups"},
        // A table without the texts keeps the rows' names rather than none.
        {empty, true, defaultRow, customRow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.addAndOpen);
        loadLanguageTable(c.table);
        YdTreeEnv::switches().addAndOpen = c.addAndOpen;
        loadAll();
        YdTreeEnv::switches().addAndOpen = false;
        ydGroupData *root = tree->rootItem();
        ASSERT_EQ(root->childCount(), 2);
        EXPECT_EQ(root->childAt(0)->name(), c.defaultName);
        EXPECT_EQ(tree->data(tree->modelIndexOf(tree->customRoot()), Qt::DisplayRole).toString(), c.customName);
        testers.clear();
        tree.reset();
        list.reset();
        receiver.seen.clear();
    }
}

TEST_F(TreeLoadTest, ChannelLookupsByFilterAndBranch)
{
    loadAll();
    struct Case {
        const char *what;
        int filter;
        int camA0, poeChannels;
    };
    // channelsOfDevice for Camera A's channel 0 (own group + one copy) and
    // for all channels of the PoE switch.
    const Case cases[] = {
        {"both branches", 0, 2, 0},
        {"custom copies only", 1, 1, 0},
        {"device branch only", 2, 1, 0},
        {"also switches", 3, 2, 2},
        {"unknown filter", 7, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<ydChannelData *> out;
        tree->channelsOfDevice(quint64(camA), out, 0, c.filter);
        EXPECT_EQ(out.size(), c.camA0);
        QList<ydChannelData *> sw;
        tree->channelsOfDevice(quint64(poe), sw, -1, c.filter);
        EXPECT_EQ(sw.size(), c.poeChannels);
    }
    QList<ydChannelData *> poeChannels;
    tree->channelsOfDevice(quint64(poe), poeChannels, -1, 3);
    ASSERT_FALSE(poeChannels.isEmpty());
    const quint64 poeCh = poeChannels[0]->id();
    EXPECT_EQ(tree->findChannelById(poeCh, 0), nullptr);
    EXPECT_EQ(tree->findChannelById(poeCh, 3), poeChannels[0]);
    EXPECT_TRUE(tree->findDeviceChannel(quint64(camA), 0, true)->inCustomGroup());
    EXPECT_FALSE(tree->findDeviceChannel(quint64(camA), 0, false)->inCustomGroup());
    EXPECT_TRUE(tree->allChannels(3).isEmpty());
    // Device branch without the switch: Camera A (2 + the stray one) and Door (2).
    EXPECT_EQ(tree->allChannels(2).size(), 5);
    EXPECT_EQ(tree->channelsUnderGroup(tree->findGroup(folderB), 2).size(), 4);
    // The stray channel's group is a top group: it counts; a copy is custom branch.
    EXPECT_EQ(tree->channelsUnderGroup(tree->findGroup(custom), 1).size(), 1);
    // Search: the root plus every group holding a matching channel, once.
    const QMap<QModelIndex, int> found = tree->findChannelsByName("CH1");
    EXPECT_EQ(found.size(), 4);
    EXPECT_EQ(found.value(QModelIndex()), 1);
    EXPECT_EQ(found.value(tree->modelIndexOf(tree->findGroup(doorGroup))), 3);
    EXPECT_EQ(found.value(tree->modelIndexOf(tree->findGroup(poeGroup))), 3);
    EXPECT_EQ(tree->findChannelsByName("Front").size(), 2);
    EXPECT_TRUE(tree->findChannelsByName(QString()).isEmpty());
    tree->idSet().clear();
    tree->collectSubgroupIds(folderB);
    EXPECT_EQ(tree->idSet().keys(), (QList<quint64>{folderB, camAGroup, doorGroup}));
}

// Visible names under a proxy, depth first.
QStringList visible(QAbstractItemModel *m, const QModelIndex &parent = QModelIndex())
{
    QStringList out;
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        out << i.data().toString();
        out << visible(m, i);
    }
    return out;
}

TEST_F(TreeLoadTest, ProxyFiltersByModeAndLiteralCaseInsensitiveSearch)
{
    loadAll();
    ydTreeModelProxy proxy(true);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.setFilterMode(1);
    proxy.setSourceModel(tree.get());
    proxy.update();
    struct Case {
        QString typed;
        QStringList shown;
    };
    const Case cases[] = {
        // A channel passes by its own name or its group's name.
        {"cam", {"b", "Camera A", "Camera A ch1", "Camera A ch2"}},
        {"ch2", {"b", "Camera A", "Camera A ch2", "Door", "Door ch2"}},
        // Literal: a dot is a dot.
        {".", {}},
        {"DOOR", {"b", "Door", "Door ch1", "Door ch2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        proxy.setSearchExp(QRegExp(c.typed, Qt::CaseInsensitive, QRegExp::FixedString));
        proxy.update();
        QStringList shown = visible(&proxy);
        // The default group stays while anything below it is shown.
        shown.removeAll("root");
        EXPECT_EQ(shown, c.shown);
    }
    // Mode 2: device-tree groups by name, no channels, no custom groups.
    proxy.setFilterMode(2);
    proxy.setSearchExp(QRegExp());
    proxy.update();
    const QStringList shown = visible(&proxy);
    EXPECT_TRUE(shown.contains("Camera A"));
    EXPECT_FALSE(shown.contains("Camera A ch1"));
    EXPECT_FALSE(shown.contains("Lobby"));
    EXPECT_FALSE(shown.contains("Switch")); // a PoE switch never matches
}

// The proxy's verdicts come from names kept case-folded with the items: a
// name changed in any way between two searches (a rename through the tree, a
// change in place), and rows added or removed, show in the next update.
TEST_F(TreeLoadTest, ProxyFollowsRenamesAndRowsAddedOrRemovedBetweenSearches)
{
    loadAll();
    ydTreeModelProxy proxy(true);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.setFilterMode(1);
    proxy.setSourceModel(tree.get());
    auto shownFor = [&](const QString &typed) {
        proxy.setSearchExp(QRegExp(typed, Qt::CaseInsensitive, QRegExp::FixedString));
        proxy.update();
        QStringList shown = visible(&proxy);
        shown.removeAll("root");
        return shown;
    };
    EXPECT_EQ(shownFor("GATE"), QStringList());

    ydGroupData *doorItem = tree->findGroup(doorGroup);
    ASSERT_TRUE(doorItem && doorItem->childCount() == 2);
    auto *ch1 = static_cast<ydChannelData *>(doorItem->childAt(0));
    ch1->row.Name = QStringLiteral("Gate 1");
    ASSERT_TRUE(tree->renameChannel(ch1));
    EXPECT_EQ(shownFor("GATE"), (QStringList{"b", "Door", "Gate 1"}));
    // Changed in place, the characters of the same string.
    ch1->row.Name[0] = QLatin1Char('L');
    EXPECT_EQ(shownFor("GATE"), QStringList());
    EXPECT_EQ(shownFor("late"), (QStringList{"b", "Door", "Late 1"}));
    ch1->row.Name += QStringLiteral(" gate");
    EXPECT_EQ(shownFor("GATE"), (QStringList{"b", "Door", "Late 1 gate"}));

    // A renamed group lets all its channels pass by its name.
    doorItem->setName(QStringLiteral("Gateway"));
    tree->renameGroup(doorItem);
    EXPECT_EQ(shownFor("gate"), (QStringList{"b", "Gateway", "Late 1 gate", "Door ch2"}));

    // A channel added, then removed.
    ydChannelData *added = addSideGate();
    EXPECT_EQ(shownFor("side g"), (QStringList{"b", "Camera A", "Side GATE"}));
    tree->removeChannel(added->id());
    EXPECT_EQ(shownFor("side g"), QStringList());
    EXPECT_EQ(shownFor("gate"), (QStringList{"b", "Gateway", "Late 1 gate", "Door ch2"}));
}

// Typing one character after another: each keystroke shows what a fresh
// filter shows for the text, and re-tests only the items the keystroke
// before accepted; a change the tree tells, or another mode, between two
// keystrokes is taken in.
TEST_F(TreeLoadTest, ProxyTypingReTestsOnlyWhatTheLastKeystrokeAccepted)
{
    const quint64 site = addGroupRow("Site", 1);
    for (int d = 0; d < 12; ++d) {
        quint64 group = 0;
        const qint64 id = addDeviceRows(QStringLiteral("Recorder %1").arg(d), site, 0, 4, &group);
        for (int c = 0; c < 6; ++c)
            addChannelRow(QStringLiteral("Door %1 lane %2").arg(d).arg(c + 1), group, id, c);
    }
    loadAll();
    ydTreeModelProxy proxy(true);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.setFilterMode(1);
    proxy.setSourceModel(tree.get());
    proxy.update();
    const auto fresh = [&](const QString &text, int mode) {
        ydTreeModelProxy other(true);
        other.setFilterMode(mode);
        other.setSourceModel(tree.get());
        other.setSearchExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
        other.update();
        return visible(&other);
    };
    int mode = 1;
    int shownBefore = visible(&proxy).size();
    const auto type = [&](const QString &text) {
        proxy.setSearchExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
        proxy.update();
        const QStringList shown = visible(&proxy);
        EXPECT_EQ(shown, fresh(text, mode));
        return shown;
    };
    const QString typed = QStringLiteral("DOOR 1 lane 2");
    for (int n = 1; n <= typed.size(); ++n) {
        SCOPED_TRACE(typed.left(n).toStdString());
        const QStringList shown = type(typed.left(n));
        // The rows shown before and the tree's own root: nothing else can
        // hold the longer text.
        if (n > 1) {
            EXPECT_LE(proxy.itemsTestedByLastUpdate(), shownBefore + 1);
        }
        shownBefore = shown.size();
    }
    EXPECT_EQ(type(typed), (QStringList{"root", "Site", "Recorder 1", "Door 1 lane 2"}));

    // A channel renamed between two keystrokes, its row then refreshed as
    // the tree's rename does; and one renamed in place, which the tree's
    // refresh then covers.
    const auto channelNamed = [&](const char *name) {
        for (ydChannelData *c : tree->channelMap())
            if (c->name() == QLatin1String(name))
                return c;
        return static_cast<ydChannelData *>(nullptr);
    };
    type(QStringLiteral("door 1"));
    ydChannelData *renamed = channelNamed("Door 5 lane 3");
    ASSERT_NE(renamed, nullptr);
    renamed->row.Name = QStringLiteral("Door 1 lane 2 (was 5)");
    ASSERT_TRUE(tree->renameChannel(renamed));
    tree->refreshItem(renamed);
    EXPECT_TRUE(type(QStringLiteral("door 1 lane 2")).contains(QStringLiteral("Door 1 lane 2 (was 5)")));
    type(QStringLiteral("door 1"));
    ydChannelData *inPlace = channelNamed("Door 6 lane 4");
    ASSERT_NE(inPlace, nullptr);
    inPlace->row.Name = QStringLiteral("Door 1 lane 2 (was 6)");
    emit tree->sendrefreshmodelsig();
    EXPECT_TRUE(type(QStringLiteral("door 1 lane 2")).contains(QStringLiteral("Door 1 lane 2 (was 6)")));

    // Another mode between two keystrokes.
    type(QStringLiteral("door 1"));
    mode = 2;
    proxy.setFilterMode(mode);
    type(QStringLiteral("door 1 "));
    mode = 1;
    proxy.setFilterMode(mode);
    type(QStringLiteral("door 1 l"));
    // Back to a shorter text: the whole tree again.
    type(QStringLiteral("door"));
}

TEST_F(TreeLoadTest, ProxyWithoutDeviceTooltipsShowsNoDeviceTooltip)
{
    loadAll();
    for (bool tips : {true, false}) {
        ydTreeModelProxy proxy(tips);
        proxy.setFilterMode(1);
        proxy.setSourceModel(tree.get());
        proxy.update();
        const QModelIndex src = tree->modelIndexOf(tree->findGroup(camAGroup));
        const QModelIndex i = proxy.mapFromSource(src);
        ASSERT_TRUE(i.isValid());
        const QString tip = i.data(Qt::ToolTipRole).toString();
        EXPECT_EQ(tip.isEmpty(), !tips) << tip.toStdString();
        EXPECT_EQ(i.data().toString(), "Camera A");
    }
}

// Device, channel and group names come from the devices: a name with markup
// is the tree's tool tip as its own text, never read as markup.
TEST_F(TreeLoadTest, NamesWithMarkupAreToolTipsAsTheirText)
{
    loadAll();
    ydItemData *group = tree->findGroup(camAGroup);
    ASSERT_NE(group, nullptr);
    ASSERT_FALSE(group->children().isEmpty());
    ydItemData *channel = group->children().first();
    for (ydItemData *item : {group, channel}) {
        for (const QString &name : yd::test::markupNames()) {
            SCOPED_TRACE(name.toStdString());
            item->setName(name);
            const QString tip = tree->modelIndexOf(item).data(Qt::ToolTipRole).toString();
            EXPECT_EQ(yd::test::shownToolTipText(tip).section('\n', 0, 0), name) << tip.toStdString();
        }
    }
}

TEST_F(TreeLoadTest, RefreshRequestsWithinTwoSecondsGiveOneSignal)
{
    yd::ManualClock clock;
    yd::ScopedClock scoped(clock);
    loadAll();
    int refreshes = 0;
    QObject::connect(tree.get(), &ydTreeModel::sendrefreshmodelsig, [&] { ++refreshes; });
    tree->requestRefresh();
    clock.advance(500);
    tree->requestRefresh();
    clock.advance(900);
    tree->requestRefresh();
    tree->onRefreshTimer(); // woken early: 1400 ms only
    EXPECT_EQ(refreshes, 0);
    clock.advance(600);
    tree->onRefreshTimer();
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(tree->refreshArmed());
}

} // namespace
