// The live page's own tree over the shared device tree: it shows the groups
// that hold channels, by name, and follows the tree when the tree refreshes
// (the tree is built at start-up, possibly after the page exists).
#include "tree_fixture.h"

#include "previewtree.h"

namespace {

class PreviewTreeTest : public treetest::TreeTest {
protected:
    static QStringList groupTexts(const PreviewTree &view)
    {
        QStringList out;
        for (int i = 0; i < view.topLevelItemCount(); ++i)
            out << QStringLiteral("%1:%2").arg(view.topLevelItem(i)->text(0)).arg(view.topLevelItem(i)->childCount());
        return out;
    }
};

TEST_F(PreviewTreeTest, ShowsTheChannelGroupsOfTheSharedTreeByName)
{
    const quint64 site = addGroupRow("Site", 1);
    addDeviceRows("Recorder A", site, 3);
    addDeviceRows("Recorder B", site, 2);
    loadAll();

    PreviewTree view;
    EXPECT_EQ(groupTexts(view), QStringList({"Recorder A:3", "Recorder B:2"}));
}

TEST_F(PreviewTreeTest, FollowsTheTreeWhenItRefreshes)
{
    const quint64 site = addGroupRow("Site", 1);
    quint64 group = 0;
    addDeviceRows("Recorder A", site, 3, 4, &group);
    loadAll();
    PreviewTree view;
    ASSERT_EQ(groupTexts(view), QStringList({"Recorder A:3"}));

    ydGroupData *item = tree->findGroup(group);
    ASSERT_NE(item, nullptr);
    item->setName(QStringLiteral("Gate"));
    emit tree->sendrefreshmodelsig();
    EXPECT_EQ(groupTexts(view), QStringList({"Gate:3"}));
}

} // namespace
