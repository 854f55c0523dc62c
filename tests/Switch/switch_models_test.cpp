// The port and VLAN table models of the switch settings pages, as the pages'
// tables see them: rows, roles 257 (position of the current entry) and 258
// (the entries), single-cell edits, header-menu batches, and the port range
// texts of the VLAN table. Each model also runs under the model tester, and
// the delegates of the pages open their editors on them.
#include "ydpoeorlongdistanceconfigmodel.h"
#include "ydportdelegates.h"
#include "ydpropertyconfigmodel.h"
#include "ydremotevlanmodel.h"

#include "language_text.h"
#include "test_support.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Qt::UserRole is 256, so these come to 257 and 258. The test spells the numbers out itself, so a
// role renumbered in a model shows up here as an invalid variant.
constexpr int kValue = Qt::UserRole + 1;
constexpr int kChoices = Qt::UserRole + 2;

// These words are functions and not constants because the language table is loaded only in
// SetUpTestSuite. A namespace-level constant would be looked up before that, while the table is
// still unread.
QString off() { return languageText(70); }
QString on() { return languageText(75); }
QString autoWord() { return languageText(1943); }

class SwitchModelsTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. Titles and entries are compared with
    // languageText() on both sides, so the table must be loaded for those comparisons to mean
    // anything.
    static void SetUpTestSuite()
    {
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
    }
};

// ---- flag model (PoE, long distance, mirroring, isolation) ----

TEST_F(SwitchModelsTest, FlagModelTitlesFollowItsKind)
{
    struct Case {
        int kind;
        int valueTitle; // -1: no columns
    };
    // Kinds 1 to 4 differ only in the title of the second column. Kinds 0 and 5 stand for values
    // outside that range and must give a table without columns.
    const Case cases[] = {{1, 1941}, {2, 1913}, {3, 2438}, {4, 2439}, {5, -1}, {0, -1}};
    for (const Case &c : cases) {
        ydPOEorLongDistanceConfigModel m(nullptr, c.kind);
        // In Fatal mode the tester aborts the run at the first breach of the item model rules. It
        // listens to the model's signals, so the reset in updateData() is checked as well. It is
        // declared after the model and is therefore destroyed before it.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // A row is loaded before the columns are counted, so a count of 0 comes from the kind and
        // not from an empty table.
        m.updateData({{1, "Eth1", true}});
        if (c.valueTitle < 0) {
            EXPECT_EQ(m.columnCount(), 0) << c.kind;
            EXPECT_FALSE(m.headerData(0, Qt::Horizontal).isValid()) << c.kind;
            continue;
        }
        ASSERT_EQ(m.columnCount(), 2) << c.kind;
        // Guards the comparison below: with a text missing from the table, two empty strings could
        // match and hide a wrong title number.
        EXPECT_FALSE(languageText(c.valueTitle).isEmpty());
        EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), languageText(1924));
        EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), languageText(c.valueTitle));
        EXPECT_FALSE(m.headerData(1, Qt::Vertical).isValid());
    }
}

TEST_F(SwitchModelsTest, FlagModelRolesAndEdits)
{
    ydPOEorLongDistanceConfigModel m(nullptr, 1);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Rows follow the list order and not the port index: the port with index 17 sits in row 2.
    m.updateData({{1, "Eth1", false}, {2, "Eth2", true}, {17, "G1", true}});
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.data(m.index(2, 0)).toString(), "G1");
    EXPECT_FALSE(m.data(m.index(2, 1)).isValid());
    // The stored flag doubles as a position in the entry list: false is 0, the off word, and true
    // is 1, the on word. The order of the two entries below must therefore not change.
    EXPECT_EQ(m.data(m.index(0, 1), kValue).toInt(), 0);
    EXPECT_EQ(m.data(m.index(1, 1), kValue).toInt(), 1);
    EXPECT_FALSE(m.data(m.index(1, 0), kValue).isValid());
    EXPECT_EQ(m.data(m.index(0, 1), kChoices).toStringList(), QStringList({off(), on()}));
    EXPECT_EQ(m.data(m.index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(m.setData(m.index(0, 1), 1, kValue));
    EXPECT_TRUE(m.rows().at(0).switchOn);
    // A display-role edit and an edit of the name column change nothing.
    EXPECT_TRUE(m.setData(m.index(1, 1), 0, Qt::DisplayRole));
    EXPECT_TRUE(m.rows().at(1).switchOn);
    EXPECT_TRUE(m.setData(m.index(1, 0), 0, kValue));
    EXPECT_TRUE(m.rows().at(1).switchOn);
    // The result tells only whether the index was valid, not whether a row changed: the two
    // ignored edits above returned true.
    EXPECT_FALSE(m.setData(QModelIndex(), 1, kValue));
    EXPECT_EQ(changed.count(), 0) << "a single cell change is shown by its editor";
}

TEST_F(SwitchModelsTest, FlagModelBatchSetsEveryRowOrNone)
{
    ydPOEorLongDistanceConfigModel m(nullptr, 2);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    // With no rows there is no last cell to end a changed range, so the batch must return without
    // a signal.
    m.setBatchdropdown(1, on());
    EXPECT_EQ(changed.count(), 0) << "an empty table reports nothing";

    m.updateData({{1, "Eth1", false}, {2, "Eth2", true}, {3, "Eth3", false}});
    // Connected by name, as the pages connect the header's menu.
    ASSERT_TRUE(QMetaObject::invokeMethod(&m, "setBatchdropdown", Q_ARG(int, 1), Q_ARG(QString, on())));
    // The call by name runs at once because the test and the model live in the same thread, so the
    // rows can be read straight away. invokeMethod() would return false if the slot's name or
    // argument types changed.
    for (const PortFlagInfo &r : m.rows())
        EXPECT_TRUE(r.switchOn) << r.index;
    // The batch reports one range for the whole column, from row 0 to row 2, although Eth2 was on
    // already and did not change.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), m.index(0, 1));
    EXPECT_EQ(changed.at(0).at(1).toModelIndex(), m.index(2, 1));

    m.setBatchdropdown(1, "1000M");
    for (const PortFlagInfo &r : m.rows())
        EXPECT_TRUE(r.switchOn) << "an entry the list lacks changes nothing";
    // Going back to off shows that the batch writes the chosen entry and does not merely turn
    // ports on.
    m.setBatchdropdown(1, off());
    for (const PortFlagInfo &r : m.rows())
        EXPECT_FALSE(r.switchOn);
}

TEST_F(SwitchModelsTest, UpdateDataResetsAndCopiesTheRows)
{
    ydPOEorLongDistanceConfigModel m(nullptr, 1);
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    QList<PortFlagInfo> rows{{1, "Eth1", false}};
    m.updateData(rows);
    m.setData(m.index(0, 1), 1, kValue);
    EXPECT_FALSE(rows.at(0).switchOn) << "page and model own their own lists";
    // If rows() hands out a reference, source and target are the same list here. An update that
    // emptied its list before copying would lose the row, so the on state written above has to
    // survive.
    m.updateData(m.rows());
    EXPECT_EQ(reset.count(), 2) << "handing back the model's own list still reports a reset";
    EXPECT_TRUE(m.rows().at(0).switchOn);
}

// ---- attribute model ----

QList<PortPropertyInfo> attributeRows()
{
    // After index and name come the rate position, the duplex code, flow control, the port switch,
    // the top speed and the port group. The duplex code 2 is chosen on purpose: the duplex list
    // has one entry, so the code cannot serve as a position.
    PortPropertyInfo eth1{1, "Eth1", 1, 2, true, true, 100, "poe"};
    PortPropertyInfo eth2{2, "Eth2", 3, 0, false, false, 100, "poe"}; // a gigabit rate on a 3-entry list
    // The two uplinks differ in top speed, 1000 here and 100 in the next row, which gives them
    // rate lists of different length.
    PortPropertyInfo g1{17, "G1", 0, 0, false, true, 1000, "uplink"};
    PortPropertyInfo g2{18, "G2", 1, 0, true, false, 100, "uplink"};  // an uplink reported off
    return {eth1, eth2, g1, g2};
}

TEST_F(SwitchModelsTest, AttributeModelEntriesPerRowKind)
{
    ydPropertyConfigModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.updateData(attributeRows());
    ASSERT_EQ(m.columnCount(), 5);
    struct Case {
        int row, column;
        QStringList entries;
    };
    // A position has a meaning only together with its row: rate position 1 is 10M on row 0 but
    // 100M on row 2. The switch list also depends on the row, since an uplink offers the on word
    // alone.
    const Case cases[] = {
        {0, 1, {autoWord(), "10M", "100M"}},
        {2, 1, {autoWord(), "100M", "1000M"}},
        {3, 1, {autoWord(), "100M"}},
        {0, 2, {autoWord()}},
        {2, 2, {autoWord()}},
        {0, 3, {off(), on()}},
        {3, 3, {off(), on()}},
        {0, 4, {off(), on()}},
        {2, 4, {on()}},
        {0, 0, {}},
        {9, 1, {autoWord(), "10M", "100M"}}, // beyond the rows: the ordinary lists
    };
    for (const Case &c : cases) {
        EXPECT_EQ(m.choices(c.row, c.column), c.entries) << c.row << "," << c.column;
        // Row 9 can be asked only through choices(), which takes plain numbers. The model has four
        // rows, so there is no valid index to pass to data() for it.
        if (c.row < m.rowCount()) {
            EXPECT_EQ(m.data(m.index(c.row, c.column), kChoices).toStringList(), c.entries) << c.row << "," << c.column;
        }
    }
}

TEST_F(SwitchModelsTest, AttributeModelValuePositions)
{
    ydPropertyConfigModel m;
    m.updateData(attributeRows());
    struct Case {
        int row, column;
        QVariant value;
    };
    // For the switch column the position follows the row's own list. An ordinary port that is on
    // gives 1 in {off, on}, while an uplink that is on gives 0 in {on}. QComboBox uses -1 for no
    // current entry, which fits the uplink reported off.
    const Case cases[] = {
        {0, 1, 1}, {1, 1, 3},  // the stored position, even one the list lacks
        {0, 2, 0},             // the single duplex entry whatever the code
        {0, 3, 1}, {1, 3, 0}, {3, 3, 1},
        {0, 4, 1}, {1, 4, 0},
        {2, 4, 0},             // uplink on: its only entry
        {3, 4, -1},            // uplink reported off: no entry stands for it
        {0, 0, QVariant()},
    };
    // Whole variants are compared so that the name column can expect an invalid value; toInt()
    // would turn that into 0 and make it look like a position.
    for (const Case &c : cases)
        EXPECT_EQ(m.data(m.index(c.row, c.column), kValue), c.value) << c.row << "," << c.column;
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), "Eth1");
    EXPECT_FALSE(m.data(m.index(0, 1)).isValid());
    EXPECT_EQ(m.data(m.index(1, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
}

TEST_F(SwitchModelsTest, AttributeModelCellEdits)
{
    ydPropertyConfigModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.updateData(attributeRows());
    // Eth2 starts at position 3, which its list lacks, and an ordinary edit brings it to 2, the
    // 100M entry.
    EXPECT_TRUE(m.setData(m.index(1, 1), 2, kValue));
    EXPECT_EQ(m.rows().at(1).rateIndex, 2);
    EXPECT_TRUE(m.setData(m.index(0, 2), 0, kValue));
    EXPECT_EQ(m.rows().at(0).duplexIndex, 0);
    EXPECT_TRUE(m.setData(m.index(0, 3), 0, kValue));
    EXPECT_FALSE(m.rows().at(0).flowCtrl);
    EXPECT_TRUE(m.setData(m.index(1, 4), 1, kValue));
    EXPECT_TRUE(m.rows().at(1).portSwitch);
    // The off uplink: its only entry turns it on.
    EXPECT_TRUE(m.setData(m.index(3, 4), 0, kValue));
    // Position 0 turned flow control off on row 0, yet here it turns the switch on, because the
    // uplink's list starts with the on word. Writing the position as a flag would leave this port
    // off.
    EXPECT_TRUE(m.rows().at(3).portSwitch);
    EXPECT_EQ(m.data(m.index(3, 4), kValue).toInt(), 0);
    // Other roles and invalid indexes.
    EXPECT_TRUE(m.setData(m.index(0, 1), 2, Qt::DisplayRole));
    EXPECT_EQ(m.rows().at(0).rateIndex, 1);
    EXPECT_FALSE(m.setData(QModelIndex(), 1, kValue));
}

TEST_F(SwitchModelsTest, AttributeModelBatchesFollowEachRowsEntries)
{
    struct Case {
        int column;
        QString entry;
        // After the batch: rate positions, duplex codes, flow, switch.
        QList<int> rate, duplex;
        QList<bool> flow, sw;
    };
    const QList<PortPropertyInfo> rows = attributeRows();
    // The batch passes a word, and each row looks it up in its own list; a row without it stays as
    // it is. With "100M" rows 0 and 1 go to position 2, while rows 2 and 3 take or keep position
    // 1. With the off word uplink G1 stays on, since it has no such entry.
    const Case cases[] = {
        {1, "1000M", {1, 3, 2, 1}, {2, 0, 0, 0}, {true, false, false, true}, {true, false, true, false}},
        {1, "10M", {1, 1, 0, 1}, {2, 0, 0, 0}, {true, false, false, true}, {true, false, true, false}},
        {1, "100M", {2, 2, 1, 1}, {2, 0, 0, 0}, {true, false, false, true}, {true, false, true, false}},
        {2, autoWord(), {1, 3, 0, 1}, {0, 0, 0, 0}, {true, false, false, true}, {true, false, true, false}},
        {3, on(), {1, 3, 0, 1}, {2, 0, 0, 0}, {true, true, true, true}, {true, false, true, false}},
        {4, off(), {1, 3, 0, 1}, {2, 0, 0, 0}, {true, false, false, true}, {false, false, true, false}},
        {4, on(), {1, 3, 0, 1}, {2, 0, 0, 0}, {true, false, false, true}, {true, true, true, true}},
    };
    for (const Case &c : cases) {
        // Each case needs a fresh model, because the expected lists are written against the
        // starting rows and not against the result of the case before.
        ydPropertyConfigModel m;
        m.updateData(rows);
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        m.setBatchdropdown(c.column, c.entry);
        for (int r = 0; r < rows.size(); ++r) {
            const PortPropertyInfo &p = m.rows().at(r);
            EXPECT_EQ(p.rateIndex, c.rate[r]) << c.entry.toStdString() << " row " << r;
            EXPECT_EQ(p.duplexIndex, c.duplex[r]) << c.entry.toStdString() << " row " << r;
            EXPECT_EQ(p.flowCtrl, c.flow[r]) << c.entry.toStdString() << " row " << r;
            EXPECT_EQ(p.portSwitch, c.sw[r]) << c.entry.toStdString() << " row " << r;
        }
        // One signal covers all rows of the column, including those the batch left alone.
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed.at(0).at(0).toModelIndex().column(), c.column);
        EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), rows.size() - 1);
    }
}

TEST_F(SwitchModelsTest, DelegatesEditThroughTheRoles)
{
    // The attribute page's table: the delegate's editor takes the entries
    // and the current position from the model and writes the choice back.
    QTableView view;
    // The model is a local object with the view as parent, so it must be declared after the view.
    // It is then destroyed first and leaves the view's child list; in the other order the view
    // would delete an object on the stack.
    ydPropertyConfigModel m(&view);
    m.updateData(attributeRows());
    view.setModel(&m);
    // setItemDelegate() does not take ownership; the parent passed here is what deletes the
    // delegate.
    auto *delegate = new ydPropertyConfigDelegate(&view);
    view.setItemDelegate(delegate);
    view.resize(600, 300);
    view.show();
    const QModelIndex rate = m.index(2, 1);
    // A persistent editor makes the delegate create its combo box without a click or a key press,
    // and indexWidget() then returns that editor.
    view.openPersistentEditor(rate);
    auto *combo = qobject_cast<QComboBox *>(view.indexWidget(rate));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), "1000M");
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->setCurrentIndex(2);
    // Calling setModelData() directly makes the write-back certain, whichever signal of the combo
    // box the delegate may listen to.
    delegate->setModelData(combo, &m, rate);
    EXPECT_EQ(m.rows().at(2).rateIndex, 2);

    QTableView flagView;
    ydPOEorLongDistanceConfigModel flags(&flagView, 1);
    flags.updateData({{1, "Eth1", false}});
    flagView.setModel(&flags);
    auto *flagDelegate = new ydPOEorLongConfigDelegate(&flagView);
    flagView.setItemDelegate(flagDelegate);
    flagView.show();
    flagView.openPersistentEditor(flags.index(0, 1));
    auto *flagCombo = qobject_cast<QComboBox *>(flagView.indexWidget(flags.index(0, 1)));
    ASSERT_NE(flagCombo, nullptr);
    // The flag is false, so the editor must open on position 0, the off word.
    EXPECT_EQ(flagCombo->currentText(), off());
    flagCombo->setCurrentIndex(1);
    flagDelegate->setModelData(flagCombo, &flags, flags.index(0, 1));
    EXPECT_TRUE(flags.rows().at(0).switchOn);
}

// ---- VLAN models ----

QJsonArray members(std::initializer_list<int> positions, int size = kSwitchPortPositions)
{
    // Builds one 0 or 1 per port position, counted from 0. The positions passed in must be smaller
    // than size, since the assignment below needs an element that exists.
    QJsonArray a;
    for (int i = 0; i < size; ++i)
        a.append(0);
    for (int p : positions)
        a[p] = 1;
    return a;
}

TEST_F(SwitchModelsTest, PortListTexts)
{
    struct Case {
        QJsonArray array;
        QString text;
    };
    QJsonArray all;
    for (int i = 0; i < kSwitchPortPositions; ++i)
        all.append(1);
    // Positions count from 0 and the text from 1. Each run is written with a blank in front, which
    // is why a non-empty text starts with one. Positions 0, 1, 2 give " 1-3", the single 4 gives "
    // 5", and 7, 8 give " 8-9"; a run of two already takes the dash.
    const Case cases[] = {
        {members({0, 1, 2, 4, 7, 8}), " 1-3 5 8-9"},
        {members({0, 1}), " 1-2"},
        {members({0, 2, 4}), " 1 3 5"},
        {all, " 1-18"},
        {members({17}), " 18"},
        {members({16, 17}), " 17-18"},
        {members({}), ""},
        {QJsonArray(), ""},
        // A run still open at the end of a shorter or longer array is closed
        // at its last position.
        {members({2, 3}, 4), " 3-4"},
        {members({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 20), " 1-20"},
        {members({16, 17, 18}, 20), " 17-19"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(portListText(c.array), c.text) << c.text.toStdString();
}

TEST_F(SwitchModelsTest, VlanTableShowsEntries)
{
    ydRemoteVlanModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const int titles[] = {2436, 2471, 2464, 2465, 760};
    ASSERT_EQ(m.columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        EXPECT_FALSE(languageText(titles[c]).isEmpty()) << titles[c];
        EXPECT_EQ(m.headerData(c, Qt::Horizontal).toString(), languageText(titles[c]));
    }
    // The entry's two member lists appear in the table in the opposite order: the second one fills
    // column 2 and the first one column 3. For this entry positions 0 to 3 and 16 give " 1-4 17"
    // in column 2.
    VlanEntry def{members({}), members({0, 1, 2, 3, 16}), 0, "default", 1};
    VlanEntry cams{members({16, 17}), members({0, 2, 4}), 3, "cams", 20};
    m.setVlanList({def, cams});
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.data(m.index(1, 0)).toInt(), 20);
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), "cams");
    EXPECT_EQ(m.data(m.index(1, 2)).toString(), " 1 3 5");
    EXPECT_EQ(m.data(m.index(1, 3)).toString(), " 17-18");
    EXPECT_EQ(m.data(m.index(0, 2)).toString(), " 1-4 17");
    EXPECT_FALSE(m.data(m.index(1, 4)).isValid()) << "the delegate draws the buttons";
    EXPECT_EQ(m.data(m.index(1, 4), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_FALSE(m.flags(m.index(1, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(m.flags(m.index(1, 0)).testFlag(Qt::ItemIsSelectable));
}

TEST_F(SwitchModelsTest, PvidTableNamesPortsAndEditsThroughTheDelegate)
{
    ydRemoteVlanPortModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), languageText(2466));
    EXPECT_EQ(m.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QList<PVIDstruct> rows;
    for (int p = 0; p < kSwitchPortPositions; ++p)
        rows.append({p, 1});
    m.setPvidList(rows);
    struct Name {
        int row;
        const char *text;
    };
    // The rows checked are the ends of both name ranges. Positions 0 to 15 become Eth1 to Eth16,
    // and the numbering starts again at position 16 with G1.
    for (const Name &n : {Name{0, "Eth1"}, Name{15, "Eth16"}, Name{16, "G1"}, Name{17, "G2"}})
        EXPECT_EQ(m.data(m.index(n.row, 0)).toString(), n.text);
    // Unlike the other models, the value role here holds the VLAN number itself and not a position
    // in a list.
    EXPECT_EQ(m.data(m.index(3, 1), kValue).toString(), "1");
    EXPECT_TRUE(m.flags(m.index(3, 1)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(m.flags(m.index(3, 0)).testFlag(Qt::ItemIsEditable));

    QTableView view;
    view.setModel(&m);
    auto *delegate = new ydRemoteVlanPortDelegate(&view);
    delegate->setPortList({1, 20, 30});
    view.setItemDelegate(delegate);
    view.show();
    QSignalSpy pvid(&m, &ydRemoteVlanPortModel::changepvid);
    const QModelIndex cell = m.index(16, 1);
    view.openPersistentEditor(cell);
    auto *combo = qobject_cast<QComboBox *>(view.indexWidget(cell));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "1");
    // The entry is found by its text because its position, 1 in {1, 20, 30}, is not the VLAN
    // number that must reach the model.
    combo->setCurrentIndex(combo->findText("20"));
    delegate->setModelData(combo, &m, cell);
    ASSERT_EQ(pvid.count(), 1);
    // The spy keeps signal arguments as variants, so PVIDstruct has to be known to the meta type
    // system for this to work.
    const PVIDstruct changed = pvid.at(0).at(0).value<PVIDstruct>();
    // The signal carries the position counted from 0: 16 is the row shown as G1.
    EXPECT_EQ(changed.port, 16);
    EXPECT_EQ(changed.pvid, 20);
    EXPECT_EQ(m.data(cell).toString(), "20");
    // A row beyond the list changes nothing and emits nothing.
    m.setData(m.index(17, 1), 30, kValue);
    // Row 17 is the last of the 18 rows, so that edit is still accepted and makes the second
    // signal. Row 40 lies outside the table and is turned down below, leaving the count at 2.
    EXPECT_EQ(pvid.count(), 2);
    EXPECT_FALSE(m.setData(m.index(40, 1), 30, kValue));
    EXPECT_EQ(pvid.count(), 2);
}

} // namespace
