// Sort and filter proxies and their shared ordering rules.
#include "test_env.h"

#include "ydproxies.h"

#include <QAbstractItemModelTester>
#include <QStandardItemModel>
#include <QTextCodec>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A Latin name gives its own first letter and a Chinese one the initial of its first character's
// pinyin, found through its GBK code. The mark in the last check has the bytes A1 A2, which is row
// 1, position 2, or code 102. That lies far below 1601, where the characters ordered by pinyin
// begin, so the result is '#'.
TEST(Ordering, PinyinInitials)
{
    // Stops here when Qt has no GBK codec, so that a missing codec is not mistaken for wrong
    // initials.
    ASSERT_NE(QTextCodec::codecForName("GBK"), nullptr);
    EXPECT_EQ(pinyinInitial(QStringLiteral("Camera 1")), 'C');
    EXPECT_EQ(pinyinInitial(QString::fromUtf8("北门")), 'B');   // bei
    EXPECT_EQ(pinyinInitial(QString::fromUtf8("安全")), 'A');   // an
    EXPECT_EQ(pinyinInitial(QString::fromUtf8("张三")), 'Z');   // zhang
    EXPECT_EQ(pinyinInitial(QString::fromUtf8("西门")), 'X');   // xi
    // A GBK character of the symbol area, below code 1601.
    EXPECT_EQ(pinyinInitial(QString::fromUtf8("、")), '#');
}

// The Chinese name is compared as the single letter "B", without regard to case. So "a" comes
// before it although 'a' has a higher character code than 'B', and "Ba" and "ba" come after it
// because they are longer.
TEST(Ordering, ChineseNameSortsAsItsInitial)
{
    const QVariant bei(QString::fromUtf8("北门"));
    EXPECT_TRUE(lessByPinyinText(QStringLiteral("a"), bei));
    EXPECT_TRUE(lessByPinyinText(QStringLiteral("Az"), bei));
    EXPECT_TRUE(lessByPinyinText(bei, QStringLiteral("Ba")));
    EXPECT_TRUE(lessByPinyinText(bei, QStringLiteral("ba")));
    // Neither side is less than the other, so "b" and the name rank as equal. A sort needs this:
    // if both calls returned true, the order would contradict itself.
    EXPECT_FALSE(lessByPinyinText(QStringLiteral("b"), bei));
    EXPECT_FALSE(lessByPinyinText(bei, QStringLiteral("b")));
}

// One comparison: the two addresses as Latin-1 literals, and whether the left one must sort first.
struct AddressCase {
    const char *left, *right;
    bool less;
};

class DottedAddresses : public ::testing::TestWithParam<AddressCase> {};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of AddressCase.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const AddressCase &c, std::ostream *os)
{
    *os << c.left << "_vs_" << c.right;
}

TEST_P(DottedAddresses, CompareNumberByNumber)
{
    const AddressCase c = GetParam();
    EXPECT_EQ(lessByDottedNumber(QString::fromLatin1(c.left), QString::fromLatin1(c.right), 0), c.less);
}

// The first pair sets numbers apart from text: '9' is above '1' as a character, yet 9 is below 10.
// In the third, the first number decides and the larger ones after it do not count. The two pairs
// with five parts are false both ways round, so such texts rank as equal although their last
// numbers differ.
INSTANTIATE_TEST_SUITE_P(Cases, DottedAddresses,
                         ::testing::Values(AddressCase{"192.168.1.9", "192.168.1.10", true},
                                           AddressCase{"192.168.1.10", "192.168.1.9", false},
                                           AddressCase{"10.0.0.1", "9.255.255.255", false},
                                           AddressCase{"1.2.3.4.5", "1.2.3.4.6", false},
                                           AddressCase{"1.2.3.4.6", "1.2.3.4.5", false},
                                           AddressCase{"172.16.2.1", "172.17.0.0", true}));

// The caller owns the returned model, which has no parent. The words are placed by column: "door"
// stands in columns 0 and 5 only, "cam" is in column 1 of each row, and "yard" is in column 4 of
// row 1 alone.
QStandardItemModel *alarmModel()
{
    auto *m = new QStandardItemModel(0, 6);
    const char *rows[][6] = {{"door", "cam1", "motion", "2024", "hall", "lobby"},
                             {"cam9", "cam2", "io", "2023", "yard", "x"},
                             {"gate", "cam3", "pir", "2022", "road", "door"}};
    for (auto &r : rows) {
        QList<QStandardItem *> items;
        for (const char *t : r)
            items << new QStandardItem(QString::fromLatin1(t));
        m->appendRow(items);
    }
    return m;
}

TEST(AlarmEventProxy, SearchesColumnsOneToFourOnly)
{
    std::unique_ptr<QStandardItemModel> m(alarmModel());
    YdAlarmEventProxy proxy;
    proxy.setSourceModel(m.get());
    // In Fatal mode the tester aborts the run at the first broken rule of the model interface, so
    // it also watches the filter changes below, not only the values compared.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.setFilterRegExp(QRegExp(QStringLiteral("door")));
    EXPECT_EQ(proxy.rowCount(), 0); // only in columns 0 and 5
    proxy.setFilterRegExp(QRegExp(QStringLiteral("cam")));
    EXPECT_EQ(proxy.rowCount(), 3);
    proxy.setFilterRegExp(QRegExp(QStringLiteral("yard")));
    // "yard" sits in column 4, the last one searched. The row is then recognised by its column 0,
    // which the search itself passes over.
    ASSERT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.index(0, 0).data().toString(), QStringLiteral("cam9"));
}

TEST(AlarmEventProxy, SortsNumbersAsNumbersAndInvalidAsZero)
{
    QStandardItemModel m(4, 1);
    m.setData(m.index(0, 0), 10, Qt::UserRole);
    m.setData(m.index(1, 0), 9, Qt::UserRole);
    m.setData(m.index(2, 0), -5, Qt::UserRole);
    // row 3 has no value: it sorts as 0
    YdAlarmEventProxy proxy;
    proxy.setSourceModel(&m);
    proxy.setFilterRegExp(QRegExp()); // the empty expression matches any text
    proxy.setSortRole(Qt::UserRole);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.sort(0);
    QList<int> order;
    for (int r = 0; r < proxy.rowCount(); ++r)
        order << proxy.mapToSource(proxy.index(r, 0)).row();
    // The values by source row are 10, 9, -5 and none. Ascending that is -5, 0 for the missing
    // one, 9, 10, or rows 2, 3, 1, 0. Compared as text, "10" would come before "9".
    EXPECT_EQ(order, (QList<int>{2, 3, 1, 0}));
}

TEST(EquipmentProxy, ColumnRules)
{
    QStandardItemModel m(3, 11);
    const char *ips[] = {"192.168.1.10", "192.168.1.9", "10.0.0.200"};
    const bool online[] = {true, false, true};
    const int order7[] = {2, 1, 1};
    for (int r = 0; r < 3; ++r) {
        m.setData(m.index(r, 3), QString::fromLatin1(ips[r]));
        m.setData(m.index(r, 7), online[r], Qt::UserRole + 1);
        // The same in each row, so this role cannot set two rows apart.
        m.setData(m.index(r, 7), false, Qt::UserRole + 6);
        m.setData(m.index(r, 7), order7[r], Qt::UserRole + 7);
        // Gives 100, 60 and 20, so ascending order reverses the rows.
        m.setData(m.index(r, 9), uint(100 - r * 40));
        m.setData(m.index(r, 0), QStringLiteral("n%1").arg(r));
    }
    YdEquipmentProxy proxy;
    proxy.setSourceModel(&m);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Sorts the one shared proxy and returns the source rows in their new order. The proxy keeps
    // that order for the next call, so the order of the calls matters.
    auto sortedRows = [&](int column) {
        proxy.sort(column);
        QList<int> out;
        for (int r = 0; r < proxy.rowCount(); ++r)
            out << proxy.mapToSource(proxy.index(r, 0)).row();
        return out;
    };
    EXPECT_EQ(sortedRows(3), (QList<int>{2, 1, 0}));
    // Row 1 is the only one offline. Rows 0 and 2 are online with the orders 2 and 1, so row 2
    // goes ahead of row 0.
    EXPECT_EQ(sortedRows(7), (QList<int>{1, 2, 0})); // offline first, then by order
    EXPECT_EQ(sortedRows(9), (QList<int>{2, 1, 0}));
    // Sets a known starting order of 2, 1, 0. The names n0, n1, n2 in column 0 would turn it round
    // if they were compared.
    const QList<int> before = sortedRows(9);
    EXPECT_EQ(sortedRows(0), before); // never less: the order stays as it was
}

// ---- e-map tree ----

class MapNode : public YdEmapNode {
public:
    explicit MapNode(QString n, MapNode *parent = nullptr) : m_name(std::move(n)), m_parent(parent) {}
    // The parent owns the new node through its vector, and the caller gets a plain pointer. That
    // pointer stays valid when the vector grows, because only the unique_ptrs move and not the
    // nodes. The model's indexes depend on this, as they store node addresses.
    MapNode *add(const QString &n)
    {
        m_children.push_back(std::make_unique<MapNode>(n, this));
        return m_children.back().get();
    }
    // Null for a row out of range; MapModel::index() relies on this to return an invalid index.
    YdEmapNode *child(int i) const override
    {
        return i >= 0 && i < int(m_children.size()) ? m_children[i].get() : nullptr;
    }
    int childCount() const override { return int(m_children.size()); }
    QString name() const override { return m_name; }
    // Matches in mode 0 only, so in another mode no node matches, whatever the expression. An
    // empty expression matches each name in mode 0.
    bool nameMatches(const QRegExp &exp, int mode) const override { return mode == 0 && m_name.contains(exp); }
    MapNode *parentNode() const { return m_parent; }
    // Looks the node up among its parent's children instead of storing a number. The root has no
    // parent and is row 0, the same place index() gives it.
    int row() const
    {
        if (!m_parent)
            return 0;
        for (int i = 0; i < m_parent->childCount(); ++i)
            if (m_parent->m_children[i].get() == this)
                return i;
        return 0;
    }

private:
    QString m_name;
    MapNode *m_parent;
    std::vector<std::unique_ptr<MapNode>> m_children;
};

// The map tree shown with its root as the one top-level row.
class MapModel : public QAbstractItemModel, public YdEmapTreeSource {
public:
    // Open to the tests, which fill the tree directly before a proxy is attached. Adding to it
    // sends no row signals, so later additions have to go through insert().
    MapNode root{QStringLiteral("Root")};
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override
    {
        if (column != 0 || row < 0)
            return {};
        if (!parent.isValid())
            return row == 0 ? createIndex(0, 0, const_cast<MapNode *>(&root)) : QModelIndex();
        auto *p = static_cast<MapNode *>(parent.internalPointer());
        // Cast to MapNode before it is stored: an index keeps a void pointer, and the other
        // methods cast that straight back to MapNode, so the same type has to go in.
        auto *c = static_cast<MapNode *>(p->child(row));
        return c ? createIndex(row, 0, c) : QModelIndex();
    }
    // The reverse of index(): the parent's own row comes from its place among its siblings. The
    // root yields an invalid index, which makes it the top-level row.
    QModelIndex parent(const QModelIndex &i) const override
    {
        if (!i.isValid())
            return {};
        auto *n = static_cast<MapNode *>(i.internalPointer());
        MapNode *p = n->parentNode();
        return p ? createIndex(p->row(), 0, p) : QModelIndex();
    }
    int rowCount(const QModelIndex &p = {}) const override
    {
        if (!p.isValid())
            return 1;
        if (p.column() != 0)
            return 0;
        return static_cast<MapNode *>(p.internalPointer())->childCount();
    }
    int columnCount(const QModelIndex & = {}) const override { return 1; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (!i.isValid() || role != Qt::DisplayRole)
            return {};
        return static_cast<MapNode *>(i.internalPointer())->name();
    }
    YdEmapNode *itemFromIndex(const QModelIndex &i) const override
    {
        return i.isValid() ? static_cast<MapNode *>(i.internalPointer()) : nullptr;
    }
    YdEmapNode *rootMap() const override { return const_cast<MapNode *>(&root); }
    // A map added while the tree is shown, as the map pages add one.
    MapNode *insert(MapNode *parent, const QString &name)
    {
        const QModelIndex at = parent == &root ? index(0, 0) : createIndex(parent->row(), 0, parent);
        // First and last are both the current child count, so one row is announced at the end. For
        // Alpha with one child that is row 1. The count has to be read before add() raises it, and
        // the node may be added only between the begin and end calls.
        beginInsertRows(at, parent->childCount(), parent->childCount());
        MapNode *made = parent->add(name);
        endInsertRows();
        return made;
    }
};

TEST(EmapTreeProxy, KeepsAncestorsOfAMatchAndSortsZToA)
{
    MapModel model;
    MapNode *alpha = model.root.add(QStringLiteral("Alpha"));
    MapNode *beta = model.root.add(QStringLiteral("Beta"));
    alpha->add(QStringLiteral("Floor 1"));
    MapNode *floor2 = beta->add(QStringLiteral("Floor 2"));
    floor2->add(QStringLiteral("Server room"));
    // The source has a tester of its own, so a broken rule in the map model shows up there and is
    // not put down to the proxy.
    QAbstractItemModelTester srcTester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    YdEmapTreeProxy proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // Only "Server room" contains the text, case ignored. Beta and Floor 2 stay as the way to it,
    // while Alpha goes because nothing in its branch matches.
    proxy.setSearchExp(QRegExp(QStringLiteral("server"), Qt::CaseInsensitive, QRegExp::FixedString));
    // Called after each change of expression or mode in these tests, before the rows are read.
    proxy.updateCompare();
    const QModelIndex root = proxy.index(0, 0);
    ASSERT_EQ(proxy.rowCount(root), 1);
    const QModelIndex b = proxy.index(0, 0, root);
    EXPECT_EQ(b.data().toString(), QStringLiteral("Beta"));
    const QModelIndex f2 = proxy.index(0, 0, b);
    ASSERT_TRUE(f2.isValid());
    EXPECT_EQ(proxy.index(0, 0, f2).data().toString(), QStringLiteral("Server room"));

    proxy.setSearchExp(QRegExp(QString(), Qt::CaseInsensitive, QRegExp::FixedString));
    proxy.updateCompare();
    // Ascending order puts Beta before Alpha here, the reverse of the usual alphabetical order.
    proxy.sort(0, Qt::AscendingOrder);
    ASSERT_EQ(proxy.rowCount(root), 2);
    EXPECT_EQ(proxy.index(0, 0, root).data().toString(), QStringLiteral("Beta"));

    proxy.setFilterMode(1);
    proxy.updateCompare();
    // No node matches in mode 1, so not even the root row is left.
    EXPECT_EQ(proxy.rowCount(), 0);
}

// A search stays in force while maps are added: a map added that matches
// shows, with the maps above it, without the text being typed again.
TEST(EmapTreeProxy, AMatchingMapAddedWhileSearchingShows)
{
    MapModel model;
    MapNode *alpha = model.root.add(QStringLiteral("Alpha"));
    alpha->add(QStringLiteral("Floor 1"));
    model.root.add(QStringLiteral("Gate 1"));
    YdEmapTreeProxy proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    proxy.setSearchExp(QRegExp(QStringLiteral("gate"), Qt::CaseInsensitive, QRegExp::FixedString));
    proxy.updateCompare();
    const QModelIndex root = proxy.index(0, 0);
    ASSERT_EQ(proxy.rowCount(root), 1) << "only Gate 1";
    // Alpha is filtered out at this moment, so the new row arrives under a parent that is not
    // shown. updateCompare() is not called again: the row signals alone have to bring Alpha back.
    model.insert(alpha, QStringLiteral("Gate 3"));
    ASSERT_EQ(proxy.rowCount(root), 2) << "Alpha holds a match now";
    QStringList shown;
    // No sort was asked for, so Alpha is found by name rather than at a fixed row.
    for (int r = 0; r < proxy.rowCount(root); ++r)
        shown << proxy.index(r, 0, root).data().toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Alpha")));
    const QModelIndex a = proxy.index(shown.indexOf(QStringLiteral("Alpha")), 0, root);
    // One row only: Floor 1 stays hidden although its parent is shown again.
    ASSERT_EQ(proxy.rowCount(a), 1);
    EXPECT_EQ(proxy.index(0, 0, a).data().toString(), QStringLiteral("Gate 3"));
}

} // namespace
