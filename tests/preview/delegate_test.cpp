// The live device tree's row delegate over the shared tree: what it paints
// for the model's drop and hover markers (read from the grabbed view), and
// its rename editor with the name limits of the tree.
#include "tree_fixture.h"

#include "previewenv.h"
#include "ydchanneldata.h"
#include "ydgroupdata.h"
#include "ydlineedit.h"
#include "ydpreviewmodeldelege.h"

#include <QTest>
#include <QTreeView>

namespace {

class DelegateTest : public treetest::TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        const quint64 site = addGroupRow("Site", 1);
        addDeviceRows("Recorder", site, 2, 3, &deviceGroup);
        loadAll();
        view.setModel(tree.get());
        view.setItemDelegate(&delegate);
        view.resize(360, 300);
        view.expandAll();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ydChannelData *ch = nullptr;
        for (ydChannelData *c : tree->channelMap())
            if (c->channelIndex() == 0)
                ch = c;
        ASSERT_NE(ch, nullptr);
        channelIndex = tree->indexOfItem(ch);
        groupIndex = tree->indexOfItem(tree->findGroup(deviceGroup));
        ASSERT_TRUE(channelIndex.isValid() && groupIndex.isValid());
    }
    void TearDown() override
    {
        view.setModel(nullptr);
        TreeTest::TearDown();
    }
    QImage shot()
    {
        view.viewport()->update();
        return view.viewport()->grab().toImage();
    }
    // The middle band of a button place: row buttons are taller than the
    // rows and reach into their neighbours' rows.
    static QImage part(const QImage &img, const QRect &r)
    {
        return img.copy(QRect(r.left(), r.center().y() - 4, r.width(), 8));
    }
    QRect rowRect(const QModelIndex &i) const { return view.visualRect(i); }

    quint64 deviceGroup = 0;
    YdPreviewModelDelege delegate{1};
    QTreeView view;
    QModelIndex channelIndex, groupIndex;
};

TEST_F(DelegateTest, TheDropLineFollowsTheMarkerOfTheRow)
{
    const QRect r = rowRect(channelIndex);
    const int x = r.center().x();
    const QImage plain = shot();
    ASSERT_NE(plain.pixelColor(x, r.top() + 1), QColor(Qt::black));
    tree->setLiveDropMarker(channelIndex, true);
    EXPECT_EQ(shot().pixelColor(x, r.top() + 1), QColor(Qt::black)) << "true: the line on top";
    tree->setLiveDropMarker(channelIndex, false);
    const QImage bottom = shot();
    EXPECT_EQ(bottom.pixelColor(x, r.bottom()), QColor(Qt::black)) << "false: the line at the bottom";
    EXPECT_NE(bottom.pixelColor(x, r.top() + 1), QColor(Qt::black));
    tree->setLiveDropMarker(QModelIndex(), false);
    EXPECT_EQ(shot(), plain);
}

TEST_F(DelegateTest, HoverButtonsAppearOnlyOnTheHoveredRowAndOnlyWithButtonsOn)
{
    // Only the button places are compared: the rows' state icons may change
    // while the fixture's devices try to log in.
    const QRect chRight = YdPreviewModelDelege::rightButtonRect(rowRect(channelIndex));
    const QRect grpRight = YdPreviewModelDelege::rightButtonRect(rowRect(groupIndex));
    const QRect grpSecond = YdPreviewModelDelege::secondButtonRect(rowRect(groupIndex));
    const QImage plain = shot();
    // Rename on a channel row.
    tree->setHoverMarker(channelIndex, true, false, -1);
    const QImage edit = shot();
    EXPECT_NE(part(edit, chRight), part(plain, chRight));
    EXPECT_EQ(part(edit, grpRight), part(plain, grpRight)) << "other rows stay plain";
    EXPECT_EQ(part(edit, grpSecond), part(plain, grpSecond));
    // Sync, login and logout on a device row: each its own picture.
    tree->setHoverMarker(groupIndex, false, true, 1);
    const QImage login = shot();
    tree->setHoverMarker(groupIndex, false, true, 0);
    const QImage logout = shot();
    EXPECT_NE(part(login, grpRight), part(plain, grpRight));
    EXPECT_NE(part(login, grpRight), part(edit, chRight.translated(0, grpRight.top() - chRight.top())))
        << "sync is not the rename picture";
    EXPECT_NE(part(login, grpSecond), part(plain, grpSecond));
    EXPECT_NE(part(login, grpSecond), part(logout, grpSecond));
    EXPECT_EQ(part(login, chRight), part(plain, chRight)) << "the channel row lost its button";

    // Without buttons (the tour task dialog) nothing of that is painted.
    YdPreviewModelDelege plainDelegate(0);
    view.setItemDelegate(&plainDelegate);
    const QImage none = shot();
    EXPECT_EQ(part(none, grpRight), part(plain, grpRight));
    EXPECT_EQ(part(none, grpSecond), part(plain, grpSecond));
    view.setItemDelegate(&delegate);
    tree->setHoverMarker(QModelIndex(), false, false, -1);
}

TEST_F(DelegateTest, TheRenameEditorKeepsTheTreesNameRulesAndWritesTheModel)
{
    const int limit = channelIndex.data(YdPreviewModelDelege::NameLengthRole).toInt();
    ASSERT_GT(limit, 0);
    view.openPersistentEditor(channelIndex);
    auto *edit = view.viewport()->findChild<ydLineEdit *>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), channelIndex.data().toString());
    EXPECT_EQ(edit->height(), 35);
    edit->clear();
    QTest::keyClicks(edit, QString(limit + 5, QLatin1Char('x')));
    EXPECT_EQ(edit->text().size(), limit) << "the device's channel name limit";
    delegate.setModelData(edit, tree.get(), channelIndex);
    EXPECT_EQ(channelIndex.data().toString(), QString(limit, QLatin1Char('x')));
    view.closePersistentEditor(channelIndex);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // With the alternative wording only letters, digits and spaces.
    struct Env : YdPreviewEnv {
        bool settingBool(const QString &key, bool d) override
        {
            return key == QLatin1String("build/altTourWording") ? true : d;
        }
    } env;
    YdPreviewEnv::install(&env);
    view.openPersistentEditor(channelIndex);
    edit = view.viewport()->findChild<ydLineEdit *>();
    ASSERT_NE(edit, nullptr);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("Gate-2 b"));
    EXPECT_EQ(edit->text(), QStringLiteral("Gate2 b"));
    view.closePersistentEditor(channelIndex);
    YdPreviewEnv::install(nullptr);
}

} // namespace
