// The camera list of a speaker over the real tree and tables: choosing a
// speaker loads its cameras, Delete drops checked rows, the picking dialog
// adds cameras only through ">>" and confirm, and Save stores the list (or
// says which cameras it had to keep).

#include "tree_fixture.h"

#include "associateddevadd.h"
#include "dialog_base.h"
#include "ipspeakermanager.h"
#include "ydalarmspktableview.h"
#include "ydipcrelationmodel.h"
#include "ydspeakercaches.h"

#include <QDir>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTreeView>

namespace {

// Screenshots land in a folder beside the binary directory, made on demand because saving a pixmap
// does not create missing folders.
QString shotPath(const QString &name)
{
    const QString d = yd::test::binDir() + "/../screenshots/speaker";
    QDir().mkpath(d);
    return QDir(d).absoluteFilePath(name);
}

// Clicks the check box of the row whose text is `name` in a tree view.
bool clickCheckOf(QTreeView *tree, const QString &name)
{
    // The recursive flag reaches channel rows below group and device nodes; without it the search
    // would stay among the top-level rows. The exact match keeps "Cam A" from hitting "Cam A ch1".
    const QModelIndexList found =
        tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchRecursive | Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    // Scrolling comes first because visualRect gives the row's place at the current scroll
    // position, and a row inside a collapsed branch has no rectangle at all.
    tree->scrollTo(found[0]);
    QStyleOptionViewItem opt;
    opt.initFrom(tree->viewport());
    opt.rect = tree->visualRect(found[0]);
    // The style returns an empty rectangle for the indicator unless the option claims to have one,
    // and the click would then miss the box.
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, tree);
    // The rectangle is in viewport coordinates, so the click has to go to the viewport and not to
    // the tree widget itself.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, box.center());
    return true;
}

// The picking dialog the list opens, shown with both trees expanded; null
// for another dialog.
associatedDevAdd *shownPicker(Dialog_Base *dialog)
{
    auto *add = qobject_cast<associatedDevAdd *>(dialog->content());
    if (!add)
        return nullptr;
    dialog->show();
    // An EXPECT, since a googletest ASSERT returns without a value and would not compile in a
    // function that returns a pointer.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
    add->sourceTree()->expandAll();
    add->pickedTree()->expandAll();
    return add;
}

// The camera channels the picked tree shows, sorted.
QStringList pickedNames(associatedDevAdd *add)
{
    add->pickedTree()->expandAll();
    QStringList out;
    QAbstractItemModel *m = add->pickedTree()->model();
    // A limit of -1 collects every hit. The prefix ends in "ch", so the device's own row "Cam A"
    // is left out.
    for (const QModelIndex &i :
         m->match(m->index(0, 0), Qt::DisplayRole, "Cam A ch", -1, Qt::MatchRecursive | Qt::MatchStartsWith))
        out << i.data().toString();
    out.sort();
    return out;
}

// Channel names from column 3 in row order, left unsorted so that the tests also check the order
// of the rows.
QStringList rowNames(const YdIpcRelationModel &model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, 3).data().toString();
    return out;
}

// Each test starts with one speaker, a camera whose channels are all online, and the first channel
// already saved for the speaker. The view works on the fixture's model and relation, so a test can
// compare what is shown, what the relation holds and what the table stores.
class SpeakerCameraList : public treetest::TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
        // The device rows have to be in the tables before loadAll, because findDevice and
        // channelsOfDeviceAll below look up the loaded records.
        speakerId = addDeviceRows("Hall speaker", 1, 0, 1000);
        cameraId = addDeviceRows("Cam A", 1, 3, 4, &cameraGroup);
        loadAll(false);
        speaker = list->findDevice(quint64(speakerId));
        ASSERT_TRUE(speaker);
        // Online cameras can serve a speaker.
        tree->findGroup(cameraGroup)->offline = 0;
        for (ydChannelData *c : tree->channelsOfDeviceAll(quint64(cameraId))) {
            c->online = 1;
            channels << c;
        }
        manager = std::make_unique<IPSpeakerManager>();
        // The manager's own messages are swallowed here, so the toasts list holds just what the
        // view reports.
        manager->setToastHandler([](const QString &) {});
        relation = std::make_unique<ydSpeakerRelation>();
        relation->setSpeakerManager(manager.get());
        QString message;
        // Saved before the view exists, so choosing the speaker has "Cam A ch1" to load while the
        // other channels are still free to pick.
        ASSERT_TRUE(relation->setSpeakerChannels(speaker, {channels[0]}, &message));
        view = std::make_unique<ydAlarmSpkTableView>(&model, relation.get());
        // The prefix records the outcome: a success is stored as "+" and its text, a failure as
        // "-" and its text.
        view->setToastHandler([this](const QString &t, bool ok) { toasts << (ok ? "+" : "-") + t; });
        view->show();
    }
    void TearDown() override
    {
        // Users go before what they use: the view holds the relation, the relation holds the
        // manager, and the base fixture with the device records goes last.
        view.reset();
        relation.reset();
        manager.reset();
        TreeTest::TearDown();
    }
    qint64 speakerId = 0, cameraId = 0;
    quint64 cameraGroup = 0;
    // Borrowed from the device list, as the entries of channels are from the tree; the fixture
    // deletes neither.
    DeviceIteminfo *speaker = nullptr;
    QList<ydChannelData *> channels;
    YdIpcRelationModel model;
    std::unique_ptr<IPSpeakerManager> manager;
    std::unique_ptr<ydSpeakerRelation> relation;
    std::unique_ptr<ydAlarmSpkTableView> view;
    QStringList toasts;
};

TEST_F(SpeakerCameraList, ChoosingASpeakerLoadsItsCamerasAndDeleteDropsCheckedRows)
{
    EXPECT_FALSE(view->addButton()->isEnabled());
    view->setCurrentSpeaker(speaker);
    EXPECT_TRUE(view->addButton()->isEnabled());
    EXPECT_EQ(rowNames(model), QStringList{"Cam A ch1"});
    // Choosing the same speaker again is not skipped as a repeat: it loads and reports once more,
    // hence two equal toasts.
    view->setCurrentSpeaker(speaker);
    EXPECT_EQ(toasts, (QStringList{"+" + languageText(209), "+" + languageText(209)})) << "each time";
    toasts.clear();
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(toasts, QStringList{"+" + languageText(1307)}) << "also with no row checked";
    EXPECT_EQ(model.rowCount(), 1);
    // 2 is Qt::Checked; the check box sits in column 0.
    model.setData(model.index(0, 0), 2, Qt::CheckStateRole);
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(model.rowCount(), 0);
    // Delete has emptied the model, but the relation still holds the channel until saveRelations
    // runs.
    EXPECT_EQ(relation->channelsOfSpeaker(speaker).size(), 1) << "stored only by Save";
    view->saveRelations();
    EXPECT_TRUE(relation->channelsOfSpeaker(speaker).isEmpty());
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TSpeakerChannel").toInt(), 0);
    EXPECT_EQ(toasts.last(), "+" + languageText(1017));

    view->resize(298, 300);
    EXPECT_EQ(view->table()->columnWidth(2), 100);
    EXPECT_EQ(view->table()->columnWidth(3), 100);
    view->setCurrentSpeaker(nullptr);
    EXPECT_FALSE(view->deleteButton()->isEnabled());
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(SpeakerCameraList, PicksCountOnlyAfterExportAndConfirm)
{
    view->setCurrentSpeaker(speaker);
    // Checked before the dialog opens, so the later look at row 0 shows whether merging the picks
    // resets rows that were already listed.
    model.setData(model.index(0, 0), 2, Qt::CheckStateRole);
    bool ran = false;
    // The runner takes the place of the dialog's modal loop: it clicks through the dialog itself
    // and hands back the result code, with -1 standing for a dialog that was not confirmed.
    view->setDialogRunner([&](Dialog_Base *dialog) {
        associatedDevAdd *add = shownPicker(dialog);
        if (!add)
            return -1;
        EXPECT_EQ(pickedNames(add), QStringList{"Cam A ch1"}) << "the listed camera starts picked";
        EXPECT_TRUE(clickCheckOf(add->sourceTree(), "Cam A ch3"));
        EXPECT_EQ(pickedNames(add), QStringList{"Cam A ch1"}) << "no effect before >>";
        QTest::mouseClick(add->exportButton(), Qt::LeftButton);
        EXPECT_EQ(pickedNames(add), (QStringList{"Cam A ch1", "Cam A ch3"}));
        add->grab().save(shotPath("camera_pick_dialog.png"));
        ran = true;
        QTest::mouseClick(add->confirmButton(), Qt::LeftButton);
        return dialog->result();
    });
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    // Without this flag, a runner that was never called or met another dialog would show up merely
    // as a puzzling row mismatch.
    ASSERT_TRUE(ran);
    EXPECT_EQ(rowNames(model), (QStringList{"Cam A ch1", "Cam A ch3"}));
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), 2) << "a listed camera keeps its check";
    EXPECT_EQ(toasts.last(), "+" + languageText(2274));
    view->resize(779, 396);
    view->grab().save(shotPath("camera_list.png"));

    // Saving while the speaker talks for a camera being dropped keeps it and says so.
    QObject cell;
    QString error;
    // The talk ties the speaker to ch1, which makes that channel impossible to drop. A bare
    // QObject is enough to stand for the talking cell.
    ASSERT_TRUE(manager->startTalk(speaker, qint64(channels[0]->id()), &error, &cell));
    // Row 1 is ch3; it is unchecked explicitly so that the deletion takes ch1 alone.
    model.setData(model.index(1, 0), 0, Qt::CheckStateRole);
    view->deleteBtnClickSlot();  // drops ch1, the checked row
    view->saveRelations();
    EXPECT_TRUE(toasts.last().startsWith("-")) << toasts.last().toStdString();
    EXPECT_TRUE(toasts.last().contains("Cam A ch1(Cam A)")) << toasts.last().toStdString();
    // The new list is still stored: ch3 from the rows comes first and the kept ch1 is appended, so
    // the order is channels[2], channels[0].
    EXPECT_EQ(relation->channelsOfSpeaker(speaker), (QList<ydChannelData *>{channels[2], channels[0]}));
    manager->playNextTask(speaker);

    // A dialog closed through its frame changes nothing.
    view->setDialogRunner([](Dialog_Base *) { return -1; });
    const QStringList before = rowNames(model);
    // Emptied so that the check below sees just what the abandoned dialog would report.
    toasts.clear();
    view->addBtnClickSlot();
    EXPECT_EQ(rowNames(model), before);
    EXPECT_TRUE(toasts.isEmpty());
}

// The tree refreshes now and then while the dialog is open (a device came
// online, a throttled refresh): a camera picked after that still shows in
// the picked tree at once.
TEST_F(SpeakerCameraList, APickAfterATreeRefreshShowsInThePickedTree)
{
    view->setCurrentSpeaker(speaker);
    // Filled inside the runner and checked after it; if the runner gives up early the list stays
    // empty and the comparison fails.
    QStringList shownAfterExport;
    view->setDialogRunner([&](Dialog_Base *dialog) {
        associatedDevAdd *add = shownPicker(dialog);
        if (!add)
            return -1;
        // Emitted by hand while the dialog is open and before the pick, to put the refresh exactly
        // between the two.
        emit tree->sendrefreshmodelsig();
        EXPECT_TRUE(clickCheckOf(add->sourceTree(), "Cam A ch2"));
        QTest::mouseClick(add->exportButton(), Qt::LeftButton);
        shownAfterExport = pickedNames(add);
        QTest::mouseClick(add->confirmButton(), Qt::LeftButton);
        return dialog->result();
    });
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    EXPECT_EQ(shownAfterExport, (QStringList{"Cam A ch1", "Cam A ch2"}));
    EXPECT_EQ(rowNames(model), (QStringList{"Cam A ch1", "Cam A ch2"}));
}

TEST_F(SpeakerCameraList, ASaveTheTableRefusesIsReportedAndChangesNothing)
{
    view->setCurrentSpeaker(speaker);
    // The trigger refuses insertions but lets deletions pass, so the save, which has to remove ch1
    // and add ch3, can fail halfway.
    exec("CREATE TRIGGER refuse_speaker BEFORE INSERT ON TSpeakerChannel BEGIN SELECT RAISE(ABORT, 'refused'); END");
    model.mergeChannels({channels[0], channels[2]});
    model.setData(model.index(0, 0), 2, Qt::CheckStateRole);
    view->deleteBtnClickSlot();  // ch1 goes, ch3 comes
    toasts.clear();
    view->saveRelations();
    EXPECT_EQ(toasts, QStringList{"-" + languageText(691)});
    // The relation in memory has to agree with the table: still ch1, without ch3.
    EXPECT_EQ(relation->channelsOfSpeaker(speaker), QList<ydChannelData *>{channels[0]});
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TSpeakerChannel WHERE ChannelID = ?", {channels[0]->id()}).toInt(), 1)
        << "the deletion went back with the refused insertion";
}

TEST_F(SpeakerCameraList, ACameraDeviceDeletedLeavesTheShownList)
{
    QString message;
    ASSERT_TRUE(relation->setSpeakerChannels(speaker, {channels[0], channels[1]}, &message));
    view->setCurrentSpeaker(speaker);
    ASSERT_EQ(model.rowCount(), 2);
    // The signal carries the device's id and stands for the operator deleting the whole camera, so
    // both saved channels go at once.
    emit list->delDevForZEZOpReq(qulonglong(cameraId));
    EXPECT_EQ(model.rowCount(), 0) << "rows of the gone device's channels would point at freed records";
    EXPECT_TRUE(relation->channelsOfSpeaker(speaker).isEmpty());
}

} // namespace

namespace {

// One channel deleted in the device tree (its device stays): it leaves the
// speaker's list and the shown rows, whether it was saved with the speaker
// or only picked in the dialog, and choosing the speaker again or saving
// reaches no freed record.
TEST_F(SpeakerCameraList, AChannelDeletedOnItsOwnLeavesTheListAndTheShownRows)
{
    QString message;
    ASSERT_TRUE(relation->setSpeakerChannels(speaker, {channels[0], channels[1]}, &message));
    view->setCurrentSpeaker(speaker);
    ASSERT_EQ(model.rowCount(), 2);
    // Picked, not saved yet.
    model.mergeChannels({channels[0], channels[1], channels[2]});
    ASSERT_EQ(model.rowCount(), 3);
    // The name and ids are copied first, because removeChannel frees the records and the pointers
    // in channels must not be followed afterwards.
    const QString kept = channels[0]->name();
    const quint64 savedGone = channels[1]->id(), pickedGone = channels[2]->id();
    // ch2 is known to the relation and the model, ch3 to the model alone, so the two removals
    // cover both ways a row can come to be shown.
    tree->removeChannel(savedGone);
    tree->removeChannel(pickedGone);
    EXPECT_EQ(rowNames(model), QStringList{kept});
    EXPECT_EQ(relation->channelsOfSpeaker(speaker), QList<ydChannelData *>{channels[0]});
    EXPECT_EQ(relation->speakerForChannel(channels[0]), speaker);
    // Going through no speaker empties the rows, so the names seen next are loaded afresh from the
    // relation.
    view->setCurrentSpeaker(nullptr);
    view->setCurrentSpeaker(speaker);
    EXPECT_EQ(rowNames(model), QStringList{kept});
    toasts.clear();
    view->saveRelations();
    EXPECT_EQ(toasts, QStringList{"+" + languageText(1017)});
    // One row in total and, below, one for ch1: the row of ch2 is gone and ch3 was not stored by
    // the save.
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TSpeakerChannel").toInt(), 1);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TSpeakerChannel WHERE ChannelID = ?", {channels[0]->id()}).toInt(), 1);
}

} // namespace
