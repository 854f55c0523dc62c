// The modify-map dialog on offscreen widgets: the current parent shown, the
// map's own branch not offered, and what OK and Cancel hand back.

#include "emap_fixture.h"

#include "ydcombobox.h"
#include "ydemaptreemodel.h"
#include "ydlineedit.h"
#include "ydmodifyemapwidget.h"

#include <QPushButton>
#include <QTest>

namespace {

class EmapModify : public emaptest::EmapTest {
protected:
    void SetUp() override
    {
        // The map rows go in before loadModel(), which reads them from the database. Each parent
        // is inserted ahead of its child, because the child's row stores the parent's id; 0 puts a
        // map at the top.
        EmapTest::SetUp();
        // a (child a1 with a11), b
        a = addMapRow("a", 0);
        a1 = addMapRow("a1", quint64(a));
        a11 = addMapRow("a11", quint64(a1));
        b = addMapRow("b", 0);
        loadAll(false);
        loadModel(maps);
    }
    // Gives null for an id the model does not hold.
    YdEmap *map(qint64 id) { return maps.emaps().value(id); }

    qint64 a = 0, a1 = 0, a11 = 0, b = 0;
    YdEMapsModel maps;
};

TEST_F(EmapModify, ShowsTheParentAndHidesTheMapsOwnBranch)
{
    YdModifyEmapWidget w(&maps);
    w.setEmap(map(a1));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.nameEdit()->text(), "a1");
    EXPECT_EQ(w.parentBox()->currentText(), "a");
    YdEmapTreeView *view = w.parentTree();
    const QModelIndex shownParent = view->currentIndex();
    EXPECT_EQ(shownParent.data().toString(), "a");
    // A map placed under itself or its own descendant would form a loop. Hiding the row of a1
    // takes a11 out of reach along with it.
    EXPECT_TRUE(view->isRowHidden(map(a1)->row(), shownParent));

    // Top-level maps have the root (no name) as parent.
    YdModifyEmapWidget top(&maps);
    top.setEmap(map(b));
    EXPECT_EQ(top.parentBox()->currentText(), QString());
    // The current row is the root itself, hence without a parent.
    EXPECT_FALSE(top.parentTree()->currentIndex().parent().isValid());
    top.setEmap(nullptr); // ignored
    EXPECT_EQ(top.nameEdit()->text(), "b");
}

TEST_F(EmapModify, OkAndCancel)
{
    struct Case {
        const char *name;
        bool pickB;
        bool accepted;
        bool moved;
    };
    const Case cases[] = {
        {"a1 renamed", false, true, false},
        {"   ", true, true, true}, // only an empty text is refused
        {"", true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        YdEmap *m = map(a1);
        // OK writes the new name straight into the model's map, which all the cases share, so each
        // case starts by putting the name back.
        m->setName("a1");
        YdModifyEmapWidget w(&maps);
        w.setEmap(m);
        w.show();
        QList<int> done;
        QObject::connect(&w, &Widget_DialogBase::doneRequest, [&done](int r, QObject *) { done << r; });
        w.nameEdit()->setText(QString::fromUtf8(c.name));
        if (c.pickB) {
            YdEmapTreeView *view = w.parentTree();
            // The root is the single top row used here; below it a is row 0 and b is row 1.
            const QModelIndex root = view->model()->index(0, 0);
            view->setCurrentIndex(view->model()->index(1, 0, root));
            ASSERT_EQ(view->currentIndex().data().toString(), "b");
        }
        QTest::mouseClick(w.okButton(), Qt::LeftButton);
        // A refused OK sends no doneRequest at all, so the dialog stays open and the map keeps its
        // name.
        ASSERT_EQ(done.size(), c.accepted ? 1 : 0);
        if (!c.accepted) {
            EXPECT_EQ(m->name(), "a1");
            continue;
        }
        EXPECT_EQ(done.first(), 1);
        EXPECT_EQ(m->name(), QString::fromUtf8(c.name));
        // The chosen parent is handed back rather than checked on the map; null stands for "parent
        // unchanged", as in the first case.
        EXPECT_EQ(w.newParentEmap(), c.moved ? map(b) : nullptr);
    }
    YdModifyEmapWidget w(&maps);
    w.setEmap(map(a11));
    w.show();
    QList<int> done;
    QObject::connect(&w, &Widget_DialogBase::doneRequest, [&done](int r, QObject *) { done << r; });
    w.nameEdit()->setText("other");
    QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
    ASSERT_EQ(done.size(), 1);
    // Cancel reports -1, and the text typed before it never reaches the map.
    EXPECT_EQ(done.first(), -1);
    EXPECT_EQ(map(a11)->name(), "a11");
}

} // namespace
