// The row of a tree item among its siblings, which every model index of the
// tree is made from: after each kind of change of the children, asked in
// any order and for only some of them, it is where the item is in the list,
// and -1 for an item that is not a child (taken out, deleted, another's).
#include "ydgroupdata.h"

#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

namespace {

ydGroupData *item(const QString &name)
{
    auto *g = new ydGroupData;
    g->setName(name);
    return g;
}

TEST(TreeItemRowsTest, RowsFollowEveryChangeOfTheChildren)
{
    ydGroupData parent;
    ydGroupData other;
    other.appendChild(item("elsewhere"));
    QList<QPointer<ydItemData>> taken;

    // Rows asked right after the change, in this order (indexes into the
    // children after it); kAll: every row, from the last to the first.
    constexpr int kAll = -1;
    const struct Step {
        const char *what;
        std::function<void()> change;
        QVector<int> asked;
    } steps[] = {
        {"eight appended", [&] { for (int i = 0; i < 8; ++i) parent.appendChild(item(QString::number(i))); },
         {7, 0}},
        {"one inserted at the front", [&] { parent.insertChild(item("front"), 0); }, {5}},
        {"row 2 taken out", [&] { taken << parent.childAt(2); parent.takeChildAt(2); }, {kAll}},
        {"row 0 deleted", [&] { taken << parent.childAt(0); parent.removeChildAt(0); }, {0, 6}},
        {"the last moved to row 1",
         [&] {
             ydItemData *last = parent.childAt(parent.childCount() - 1);
             parent.takeChildAt(parent.childCount() - 1);
             parent.insertChild(last, 1);
         },
         {1, 0, 6}},
        {"one appended after a change in the middle",
         [&] {
             parent.takeChild(parent.childAt(3));
             parent.appendChild(item("tail"));
         },
         {6, 3}},
        {"one taken by itself", [&] { taken << parent.childAt(4); parent.takeChild(parent.childAt(4)); }, {4, 5}},
        {"inserted past the end", [&] { parent.insertChild(item("past"), 100); }, {6}},
        {"the list replaced, reversed",
         [&] {
             QList<ydItemData *> reversed;
             for (ydItemData *c : parent.children())
                 reversed.prepend(c);
             parent.setChildren(reversed);
         },
         {2}},
        {"two removed from the front", [&] { parent.removeChildAt(0); parent.removeChildAt(0); }, {0, kAll}},
    };

    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        const QList<ydItemData *> children = parent.children();
        for (int asked : s.asked) {
            if (asked == kAll) {
                for (int r = children.size() - 1; r >= 0; --r)
                    EXPECT_EQ(parent.rowOfChild(children[r]), r) << qPrintable(children[r]->name());
            } else {
                ASSERT_LT(asked, children.size());
                EXPECT_EQ(parent.rowOfChild(children[asked]), asked) << qPrintable(children[asked]->name());
            }
        }
        for (const QPointer<ydItemData> &t : taken)
            if (t) {
                EXPECT_EQ(parent.rowOfChild(t), -1) << qPrintable(t->name());
            }
        EXPECT_EQ(parent.rowOfChild(other.childAt(0)), -1);
        EXPECT_EQ(parent.rowOfChild(nullptr), -1);
        // Then every row once more, front to back.
        for (int r = 0; r < children.size(); ++r)
            EXPECT_EQ(parent.rowOfChild(children[r]), r) << qPrintable(children[r]->name());
    }
}

} // namespace
