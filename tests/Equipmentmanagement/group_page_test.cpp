// The group page: the device tree with its search, the channel table of the
// clicked row, the camera-shape dialog behind a channel's edit button (read
// back from the database) and the group name dialog.
#include "device_page_fixture.h"

#include "language_text.h"
#include "widget_channel_modify.h"
#include "widget_device_group.h"
#include "widget_group_add.h"
#include "ydchanneltable.h"
#include "yddevtreeview.h"
#include "ydlineedit.h"
#include "ydtreemodelproxy.h"

#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <functional>

namespace {

using pagetest::DevicePageTest;

class GroupPage : public DevicePageTest {
protected:
    void SetUp() override
    {
        DevicePageTest::SetUp();
        const quint64 site = addGroupRow("Site", 1);
        gateId = addDeviceRows("Gate", site, 2);
        hallId = addDeviceRows("Hall", site, 3);
        openPage();
        page->tabWidget()->setCurrentWidget(page->groupPage());
        group()->m_pTreeView->expandAll();
        QCoreApplication::processEvents();
    }
    widget_device_group *group() const { return page->groupPage(); }
    ydDevTableModel *channels() const { return ydDevTableModel::instance(); }
    // The tree row named `name` (through the page's proxy), searched in full.
    QModelIndex treeRow(const QString &name, const QModelIndex &parent = QModelIndex()) const
    {
        QAbstractItemModel *m = group()->m_pTreeView->model();
        for (int r = 0; r < m->rowCount(parent); ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            if (i.data().toString() == name)
                return i;
            const QModelIndex below = treeRow(name, i);
            if (below.isValid())
                return below;
        }
        return QModelIndex();
    }
    void clickTreeRow(const QString &name)
    {
        const QModelIndex i = treeRow(name);
        ASSERT_TRUE(i.isValid()) << name.toStdString();
        group()->m_pTreeView->scrollTo(i);
        QTest::mouseClick(group()->m_pTreeView->viewport(), Qt::LeftButton, {},
                          group()->m_pTreeView->visualRect(i).center());
    }
    QStringList channelNames() const
    {
        QStringList out;
        for (ydChannelData *c : channels()->rows())
            out << c->name();
        return out;
    }
    void clickEditOfRow(int row)
    {
        CheckBoxTableView *v = group()->m_chTableView;
        const QRect cell = v->visualRect(v->model()->index(row, 6));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, ModelTablePushbuttonDelegate::buttonRect(cell).center());
    }

    qint64 gateId = 0, hallId = 0;
};

TEST_F(GroupPage, TheChannelTableListsTheChannelsUnderTheClickedRow)
{
    EXPECT_EQ(page->tabWidget()->count(), 3);
    clickTreeRow("Hall");
    EXPECT_EQ(channelNames(), QStringList({"Hall ch1", "Hall ch2", "Hall ch3"}));
    QAbstractItemModel *view = group()->m_chTableView->model();
    EXPECT_EQ(view->index(2, 0).data().toInt(), 3);
    EXPECT_EQ(view->index(0, 3).data().toString(), "Hall ch1");
    EXPECT_EQ(view->headerData(3, Qt::Horizontal).toString(), languageText(479));
    // The group and device columns are told apart by their headers.
    EXPECT_EQ(view->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Group"));
    EXPECT_EQ(view->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Device"));
    clickTreeRow("Site");
    EXPECT_EQ(channelNames().size(), 5);
    // A header click does not reorder the rows; it only tells whoever listens.
    QSignalSpy sorts(qobject_cast<TableViewSortProxy *>(view), &TableViewSortProxy::sendSortSig);
    QHeaderView *h = group()->m_chTableView->horizontalHeader();
    const QStringList before = channelNames();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(3) + 10, h->height() / 2));
    EXPECT_EQ(channelNames(), before);
    EXPECT_EQ(view->index(0, 3).data().toString(), before.first());
    EXPECT_GE(sorts.size(), 1);
    // The device page's edit notice refills the table for the current row.
    group()->m_chTableView->ShowCurrentChannel({});
    EXPECT_EQ(view->rowCount(), 0);
    emit table()->UpdataChannelTable(QModelIndex());
    EXPECT_EQ(channelNames().size(), 5);
}

TEST_F(GroupPage, SearchShowsMatchingGroupsAndDevicesOnly)
{
    QTest::keyClicks(group()->m_SearchOrg, "hal");
    EXPECT_TRUE(treeRow("Hall").isValid());
    EXPECT_FALSE(treeRow("Gate").isValid());
    // The search opens the rows that hold its matches, and leaves the rows
    // without rows as they are (an open leaf is one more row every later
    // filter change moves).
    QStringList openLeaves;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        QAbstractItemModel *m = group()->m_pTreeView->model();
        for (int r = 0; r < m->rowCount(parent); ++r) {
            const QModelIndex i = m->index(r, 0, parent);
            if (group()->m_pTreeView->isExpanded(i) && !m->hasChildren(i))
                openLeaves << i.data().toString();
            walk(i);
        }
    };
    walk(QModelIndex());
    EXPECT_EQ(openLeaves, QStringList());
    // A text of channel names only: no group or device matches.
    group()->m_SearchOrg->clear();
    QTest::keyClicks(group()->m_SearchOrg, "ch2");
    EXPECT_FALSE(treeRow("Hall").isValid());
    EXPECT_FALSE(treeRow("Gate").isValid());
    group()->m_SearchOrg->clear();
    EXPECT_TRUE(treeRow("Hall").isValid());
    EXPECT_TRUE(treeRow("Gate").isValid());
    // An empty search leaves the tree collapsed.
    EXPECT_FALSE(group()->m_pTreeView->isExpanded(treeRow("Site")));
}

TEST_F(GroupPage, TheCameraShapeIsStoredWithTheChannelRow)
{
    clickTreeRow("Gate");
    ASSERT_EQ(channelNames().size(), 2);
    ydChannelData *ch = channels()->channelAt(1);
    const quint64 id = ch->id();
    // Closed with the frame's close button: nothing changes.
    whenDialogShows([](Dialog_Base *dlg) {
        auto *w = qobject_cast<widget_channel_modify *>(dlg->content());
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->m_radiogun->isChecked());
        w->m_radioball->setChecked(true);
        QTest::mouseClick(dlg->titleBar()->closeButton(), Qt::LeftButton);
    });
    clickEditOfRow(1);
    EXPECT_EQ(dialogsSeen, QStringList({languageText(1063)}));
    EXPECT_EQ(ch->row.Reserve2, 0);
    // Saved as a ball camera: in the item and in the database.
    whenDialogShows([](Dialog_Base *dlg) {
        auto *w = qobject_cast<widget_channel_modify *>(dlg->content());
        QTest::mouseClick(w->m_radioball, Qt::LeftButton);
        QTest::mouseClick(w->m_btnSave, Qt::LeftButton);
    });
    clickEditOfRow(1);
    EXPECT_EQ(ch->row.Reserve2, 1);
    EXPECT_EQ(exec("SELECT Reserve2 FROM TGroupChannel WHERE ID=?", {id}).toInt(), 1);
    // Opened again it shows the ball camera; Save keeps it.
    whenDialogShows([](Dialog_Base *dlg) {
        auto *w = qobject_cast<widget_channel_modify *>(dlg->content());
        EXPECT_TRUE(w->m_radioball->isChecked());
        QTest::mouseClick(w->m_btnSave, Qt::LeftButton);
    });
    clickEditOfRow(1);
    EXPECT_EQ(exec("SELECT Reserve2 FROM TGroupChannel WHERE ID=?", {id}).toInt(), 1);
}

TEST_F(GroupPage, ACameraShapeThatCannotBeSavedIsNeitherShownNorReportedAsSaved)
{
    clickTreeRow("Gate");
    ASSERT_EQ(channelNames().size(), 2);
    QPointer<ydChannelData> ch = channels()->channelAt(1);
    const quint64 id = ch->id();
    // The database refuses the row: the item keeps what is stored, the
    // operator is told, and the dialog stays open for another try.
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON TGroupChannel BEGIN SELECT RAISE(ABORT, 'refused'); END");
    bool openAfterSave = false;
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *w = qobject_cast<widget_channel_modify *>(dlg->content());
        ASSERT_TRUE(w);
        QTest::mouseClick(w->m_radioball, Qt::LeftButton);
        QTest::mouseClick(w->m_btnSave, Qt::LeftButton);
        openAfterSave = dlg->isVisible();
    });
    clickEditOfRow(1);
    EXPECT_TRUE(openAfterSave);
    EXPECT_EQ(ch->row.Reserve2, 0);
    EXPECT_EQ(exec("SELECT Reserve2 FROM TGroupChannel WHERE ID=?", {id}).toInt(), 0);
    EXPECT_EQ(penv.toasts, QStringList({languageText(17)}));
    exec("DROP TRIGGER refuse");

    // The channel goes while the dialog is open (removed from the device
    // tree meanwhile): Save touches nothing and says so.
    penv.toasts.clear();
    whenDialogShows([&](Dialog_Base *dlg) {
        auto *w = qobject_cast<widget_channel_modify *>(dlg->content());
        ASSERT_TRUE(w);
        for (ydChannelData *c : ydTreeModel::instance()->channelsOfDeviceAll(quint64(gateId)))
            if (c->channelIndex() >= 1)
                ydTreeModel::instance()->removeChannel(c->id());
        ASSERT_TRUE(ch.isNull());
        QTest::mouseClick(w->m_radioball, Qt::LeftButton);
        QTest::mouseClick(w->m_btnSave, Qt::LeftButton);
        EXPECT_FALSE(dlg->isVisible());
    });
    clickEditOfRow(1);
    EXPECT_EQ(penv.toasts, QStringList({languageText(17)}));
    EXPECT_EQ(channelNames(), QStringList({"Gate ch1"}));
}

TEST_F(GroupPage, ChannelsOfADeletedDeviceLeaveTheTable)
{
    clickTreeRow("Site");
    ASSERT_EQ(channelNames().size(), 5);
    whenConfirmShows(true);
    clickAt(buttonCentre(list->findDevice(quint64(gateId)), YdEquipmentDelegate::Delete));
    EXPECT_EQ(channelNames(), QStringList({"Hall ch1", "Hall ch2", "Hall ch3"}));
    group()->m_chTableView->viewport()->grab(); // paints the rows that are left
    // A channel without a device: the edit button says so instead of opening.
    ydChannelData orphan;
    orphan.row.Name = "Lost";
    orphan.row.DeviceID = 9999;
    channels()->setRows({&orphan});
    clickEditOfRow(0);
    EXPECT_TRUE(penv.toasts.contains(languageText(61)));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(GroupPage, TheNameDialogRefusesEmptyAndTakenNamesExactly)
{
    const struct {
        QString name;
        int refusal; // 0: accepted
    } cases[] = {{"", 600}, {"Site", 601}, {"site", 0}, {" Site", 0}, {"Yard", 0}};
    for (const auto &c : cases) {
        Widget_Group_Add w({"Site", "Other"});
        w.setNameAndLabel("", "OK", true);
        w.show();
        QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
        QToolTip::hideText();
        QTest::keyClicks(w.m_plinedit, c.name);
        QTest::mouseClick(w.m_btnAdd, Qt::LeftButton);
        EXPECT_EQ(done.size(), c.refusal ? 0 : 1) << c.name.toStdString();
        if (c.refusal)
            EXPECT_EQ(QToolTip::text(), languageText(c.refusal)) << c.name.toStdString();
        else
            EXPECT_EQ(w.text(), c.name);
        EXPECT_EQ(w.m_btnAdd->text(), "OK");
    }
    Widget_Group_Add w({});
    QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
    QTest::mouseClick(w.m_btnCancel, Qt::LeftButton);
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done[0][0].toInt(), -1);
}

TEST_F(GroupPage, ANewGroupIsNamedThroughTheNameDialog)
{
    ydDevTreeView *view = group()->m_pTreeView;
    // A sibling's name is refused; the dialog stays open for another.
    whenDialogShows([](Dialog_Base *dlg) {
        auto *w = qobject_cast<Widget_Group_Add *>(dlg->content());
        ASSERT_TRUE(w);
        // The dialog is titled with what it does; its button says "Add".
        EXPECT_EQ(w->m_btnAdd->text(), languageText(720));
        QTest::keyClicks(w->m_plinedit, "Gate");
        QTest::mouseClick(w->m_btnAdd, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(QToolTip::text(), languageText(601));
        w->m_plinedit->clear();
        QTest::keyClicks(w->m_plinedit, "Annex");
        QTest::mouseClick(w->m_btnAdd, Qt::LeftButton);
    });
    view->OnTriggeredNewGroup(treeRow("Site"));
    EXPECT_EQ(dialogsSeen, QStringList({languageText(504)}));
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TGroup WHERE Name='Annex'").toInt(), 1);
}

} // namespace
