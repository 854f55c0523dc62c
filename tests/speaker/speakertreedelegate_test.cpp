// The delegate of the speaker trees: a picked channel's delete button unpicks
// it (pressed look while held, nothing on a device row or beside the button),
// the button sits at the right end of the item, and the speaker tree shows
// the items' large icons.

#include "tree_fixture.h"

#include "associateddevadd.h"
#include "dialog_base.h"
#include "ipspeakermanager.h"
#include "speakertreeviewdelegate.h"
#include "ydalarmspktableview.h"
#include "ydipcrelationmodel.h"
#include "ydspeakercaches.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {

QString treeShot(const QString &name)
{
    // The path starts at the test binary's folder, so the screenshots land in the same place
    // whatever directory the run starts from; mkpath also succeeds when the folder is already
    // there.
    const QString d = yd::test::binDir() + "/../screenshots/speaker";
    QDir().mkpath(d);
    return QDir(d).absoluteFilePath(name);
}

// Opens initStyleOption for the checks.
class OpenSpeakerDelegate : public SpeakerTreeViewDelegate {
public:
    using SpeakerTreeViewDelegate::SpeakerTreeViewDelegate;
    QStyleOptionViewItem optionFor(const QModelIndex &index) const
    {
        // The option starts out default-constructed with no view behind it, so whatever the checks
        // find in it was put there by initStyleOption.
        QStyleOptionViewItem o;
        initStyleOption(&o, index);
        return o;
    }
};

TEST(SpeakerTreeButtons, TheButtonsSitAtTheRightEndOfTheItem)
{
    const SpeakerTreeViewDelegate delegate(0);
    const ydTreeModel::RowButtonGeometry g;
    struct Case {
        QRect item;
    } cases[] = {{QRect(0, 0, 200, 30)}, {QRect(15, 40, 321, 24)}, {QRect(-5, 7, 90, 19)}};
    for (const Case &c : cases) {
        for (int i = 0; i < delegate.buttonCount(); ++i) {
            const QRect r = delegate.buttonRect(c.item, i);
            EXPECT_EQ(r.size(), QSize(g.width, g.height));
            // The row of buttons is measured back from the item's right end. For the last index,
            // g.count - 1, the sum shrinks to item left + item width + offset - button width, so
            // that button's right edge is the item's right edge plus the offset, and the bound
            // below holds for it only while the offset is not positive.
            EXPECT_EQ(r.left(), c.item.left() + i * (g.width + g.spacing) + g.offset + c.item.width() -
                                    (g.count - 1) * g.spacing - g.count * g.width);
            // Vertically centred, inside the item's right end.
            EXPECT_EQ(r.top() - c.item.top(), (c.item.height() - g.height) / 2);
            EXPECT_LE(r.right(), c.item.right());
            // For the third item, left -5 and width 90, the right edge is 84 and the centre 39.
            // The negative left shows that the place is counted from the item, not from the
            // viewport's zero.
            EXPECT_GT(r.left(), c.item.center().x());
        }
    }
}

class SpeakerTreeDelegate : public treetest::TreeTest {
protected:
    void SetUp() override
    {
        // The device rows are added before loadAll, and the lookups by id come after it. A failed
        // ASSERT leaves SetUp early with the view still null, which the resets in TearDown accept.
        TreeTest::SetUp();
        speakerId = addDeviceRows("Hall speaker", 1, 0, 1000);
        cameraId = addDeviceRows("Cam D", 1, 2, 4, &cameraGroup);
        loadAll(false);
        speaker = list->findDevice(quint64(speakerId));
        ASSERT_TRUE(speaker);
        tree->findGroup(cameraGroup)->offline = 0;
        for (ydChannelData *c : tree->channelsOfDeviceAll(quint64(cameraId))) {
            c->online = 1;
            channels << c;
        }
        manager = std::make_unique<IPSpeakerManager>();
        manager->setToastHandler([](const QString &) {});
        relation = std::make_unique<ydSpeakerRelation>();
        relation->setSpeakerManager(manager.get());
        QString message;
        // Both channels are assigned before the view is built, so the speaker already has them
        // when it becomes current; these are the two picks that the dialog's right tree lists
        // first.
        ASSERT_TRUE(relation->setSpeakerChannels(speaker, channels, &message));
        view = std::make_unique<ydAlarmSpkTableView>(&model, relation.get());
        view->setToastHandler([](const QString &, bool) {});
        view->show();
        view->setCurrentSpeaker(speaker);
    }
    void TearDown() override
    {
        // Taken down against the order of creation: the view was given the relation, and the
        // relation the manager. Left to the member destructors, all three would outlive
        // TreeTest::TearDown.
        view.reset();
        relation.reset();
        manager.reset();
        TreeTest::TearDown();
    }
    static QModelIndex find(QTreeView *tree, const QString &name)
    {
        // The search starts at the first top-level row and descends into children, stopping at one
        // hit. No hit gives an invalid index.
        const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                                           Qt::MatchRecursive | Qt::MatchExactly);
        return found.isEmpty() ? QModelIndex() : found[0];
    }
    static QStringList picked(QTreeView *tree)
    {
        // The limit of -1 asks for every hit, and the prefix "Cam D ch" leaves out the device row
        // "Cam D". Sorting makes the result independent of the order in the tree.
        QStringList out;
        QAbstractItemModel *m = tree->model();
        for (const QModelIndex &i :
             m->match(m->index(0, 0), Qt::DisplayRole, "Cam D ch", -1, Qt::MatchRecursive | Qt::MatchStartsWith))
            out << i.data().toString();
        out.sort();
        return out;
    }
    qint64 speakerId = 0, cameraId = 0;
    quint64 cameraGroup = 0;
    DeviceIteminfo *speaker = nullptr;
    QList<ydChannelData *> channels;
    YdIpcRelationModel model;
    std::unique_ptr<IPSpeakerManager> manager;
    std::unique_ptr<ydSpeakerRelation> relation;
    std::unique_ptr<ydAlarmSpkTableView> view;
};

TEST_F(SpeakerTreeDelegate, TheDeleteButtonUnpicksAPickedChannel)
{
    bool ran = false;
    view->setDialogRunner([&](Dialog_Base *dialog) {
        auto *add = qobject_cast<associatedDevAdd *>(dialog->content());
        // Returning here leaves ran false, so the ASSERT after the click reports that the expected
        // dialog did not come.
        if (!add)
            return -1;
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QTreeView *right = add->pickedTree();
        // visualRect gives an empty rectangle for a row under a collapsed parent, so the tree is
        // expanded before any click position is worked out.
        right->expandAll();
        auto *delegate = qobject_cast<SpeakerTreeViewDelegate *>(right->itemDelegate());
        EXPECT_TRUE(delegate);
        // The runner returns an int, so ASSERT macros, which return nothing, cannot be used in it;
        // a plain check guards the pointer instead.
        if (!delegate)
            return -1;
        EXPECT_EQ(delegate->iconMode(), 0);
        QSignalSpy updates(delegate, &SpeakerTreeViewDelegate::UpDateSpeakerView);
        EXPECT_EQ(picked(right), (QStringList{"Cam D ch1", "Cam D ch2"}));
        add->grab().save(treeShot("camera_pick_delete_button.png"));

        // Beside the button and on the device's own row nothing changes.
        const QModelIndex ch2 = find(right, "Cam D ch2");
        // Twenty pixels left of the row's centre is clear of the button, which lies in the right
        // half of the item.
        QTest::mouseClick(right->viewport(), Qt::LeftButton, {}, right->visualRect(ch2).center() - QPoint(20, 0));
        const QModelIndex device = ch2.parent();
        QTest::mouseClick(right->viewport(), Qt::LeftButton, {},
                          delegate->buttonRect(right->visualRect(device), 0).center());
        EXPECT_EQ(picked(right), (QStringList{"Cam D ch1", "Cam D ch2"}));
        EXPECT_EQ(updates.count(), 0);

        // Held down the button looks pressed; released it unpicks the channel.
        const QPoint onButton = delegate->buttonRect(right->visualRect(ch2), 0).center();
        // Press and release are sent separately, since the pressed flag can be seen only between
        // them. The point was taken beforehand, so both events hit the same spot.
        QTest::mousePress(right->viewport(), Qt::LeftButton, {}, onButton);
        EXPECT_EQ(delegate->pressedFlag(), 1);
        QTest::mouseRelease(right->viewport(), Qt::LeftButton, {}, onButton);
        EXPECT_EQ(updates.count(), 1);
        right->expandAll();
        EXPECT_EQ(picked(right), QStringList{"Cam D ch1"});
        ran = true;
        QTest::mouseClick(add->confirmButton(), Qt::LeftButton);
        return dialog->result();
    });
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    ASSERT_TRUE(ran);
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r)
        rows << model.index(r, 3).data().toString();
    // Column 3 of the relation table must show the remaining channel alone, which proves that the
    // unpick went past the dialog's tree once it was confirmed.
    EXPECT_EQ(rows, QStringList{"Cam D ch1"});
}

TEST_F(SpeakerTreeDelegate, TheSpeakerTreeShowsLargeIcons)
{
    const OpenSpeakerDelegate speakers(1), picks(0);
    const QModelIndex ch = tree->indexOfItem(channels[0]);
    ASSERT_TRUE(ch.isValid());
    const QStyleOptionViewItem big = speakers.optionFor(ch);
    const QStyleOptionViewItem plain = picks.optionFor(ch);
    EXPECT_EQ(big.text, plain.text);
    // Without this guard a missing icon under role 392 would turn into a null QIcon in the
    // comparison below and blur what failed.
    ASSERT_TRUE(ch.data(392).isValid());
    EXPECT_TRUE(big.features & QStyleOptionViewItem::HasDecoration);
    EXPECT_EQ(big.decorationSize, QSize(40, 36));
    // Copies of one QIcon share its cache key, so equal keys mean the very icon of the item and
    // not one that merely looks alike.
    EXPECT_EQ(big.icon.cacheKey(), qvariant_cast<QIcon>(ch.data(392)).cacheKey());
    EXPECT_NE(plain.decorationSize, QSize(40, 36));
    // An invalid index is left as it was.
    QStyleOptionViewItem untouched = speakers.optionFor(QModelIndex());
    EXPECT_TRUE(untouched.text.isEmpty());
    EXPECT_FALSE(untouched.features & QStyleOptionViewItem::HasDecoration);
}

} // namespace
