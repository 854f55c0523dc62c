// The speaker tab of the alarm configuration page over the real tree, device
// list and speaker tables: its tree lists the speakers, a click on an online
// speaker shows it on both speaker pages, the switches change the page,
// Refresh and Save act on the page shown, and a speaker that goes offline
// or is deleted leaves the pages.

#include "tree_fixture.h"

#include "alarmconfigpage.h"
#include "ipspeakermanager.h"
#include "texttoaudiofilemanager.h"
#include "ydalarmspkaudioconfig.h"
#include "ydalarmspktableview.h"
#include "ydipcrelationmodel.h"
#include "yddevtreeview.h"
#include "ydlineedit.h"
#include "ydspeakercaches.h"

#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

// The folder is made on demand, since saving a screenshot into a missing folder fails.
QString tabShot(const QString &name)
{
    const QString d = yd::test::binDir() + "/../screenshots/speaker";
    QDir().mkpath(d);
    return QDir(d).absoluteFilePath(name);
}

// Wires the page by hand to a real tree, device list and tables. The speaker comes from the loaded
// device list, so it is looked up after loadAll and not freed by the test.
class SpeakerAlarmTab : public treetest::TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        // The rows go in before loadAll, which builds the tree and the device list from them.
        speakerId = addDeviceRows("Hall speaker", 1, 0, 1000);
        cameraId = addDeviceRows("Cam T", 1, 2, 4, &cameraGroup);
        loadAll(false);
        speaker = list->findDevice(quint64(speakerId));
        ASSERT_TRUE(speaker);
        speaker->m_enabled = false;
        // No device is really connected, so the status that lets the speaker be picked is set by
        // hand.
        speaker->m_connStatus = 1;
        tree->findGroup(cameraGroup)->offline = 0;
        for (ydChannelData *c : tree->channelsOfDeviceAll(quint64(cameraId))) {
            c->online = 1;
            channels << c;
        }
        tts = std::make_unique<textToAudioFileManager>(dir.file("AudioFile"), "ENU");
        configs = std::make_unique<ydSpeakerAlarmConfig>();
        configs->setTextToSpeech(tts.get());
        manager = std::make_unique<IPSpeakerManager>();
        manager->setToastHandler([](const QString &) {});
        relation = std::make_unique<ydSpeakerRelation>();
        relation->setSpeakerManager(manager.get());
        QString message;
        // One stored camera gives the page a row to show as soon as the speaker is clicked.
        ASSERT_TRUE(relation->setSpeakerChannels(speaker, {channels[0]}, &message));

        AlarmConfigHooks h;
        h.tree = tree.get();
        h.equipment = list.get();
        h.devices = [] { return QList<DeviceIteminfo *>(); };
        h.speakerManager = manager.get();
        h.speakerRelation = relation.get();
        h.speakerAlarms = configs.get();
        h.textToSpeech = tts.get();
        relationModel = std::make_unique<YdIpcRelationModel>();
        h.ipcRelation = relationModel.get();
        AlarmConfigOptions options;
        options.ipSpeakerFeature = true;
        page = std::make_unique<AlarmConfigPage>(nullptr, h, options);
        page->resize(1280, 720);
        page->show();
        // Index 3 is the speaker tab, as the first test checks by its title.
        page->tabs()->setCurrentIndex(3);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->speakerList()->setToastHandler([](const QString &, bool) {});
        page->speakerAudio()->setToastHandler([](const QString &, bool) {});
    }
    void TearDown() override
    {
        // The hooks hold bare pointers, so the page goes first. After it, relation goes before the
        // manager it was given, and configs before tts. The base class takes down the tree and the
        // list last.
        page.reset();
        relationModel.reset();
        relation.reset();
        manager.reset();
        configs.reset();
        tts.reset();
        TreeTest::TearDown();
    }
    QModelIndex speakerItem() const
    {
        QAbstractItemModel *m = page->speakerTree()->model();
        const QModelIndexList found =
            m->match(m->index(0, 0), Qt::DisplayRole, "Hall speaker", 1, Qt::MatchRecursive | Qt::MatchExactly);
        return found.isEmpty() ? QModelIndex() : found[0];
    }
    bool treeHolds(const QString &name) const
    {
        QAbstractItemModel *m = page->speakerTree()->model();
        // This is a prefix match, so an item whose text goes on after the name counts too.
        return !m->match(m->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchRecursive | Qt::MatchStartsWith).isEmpty();
    }
    void clickSpeaker()
    {
        const QModelIndex item = speakerItem();
        // An ASSERT that fails in this helper ends the helper and not the test, which then goes on
        // to its own checks.
        ASSERT_TRUE(item.isValid());
        page->speakerTree()->scrollTo(item);
        const QRect at = page->speakerTree()->visualRect(item);
        ASSERT_FALSE(at.isEmpty());
        // The offscreen window takes its first press as the pointer's entry:
        // press until the tree took the item (at most twice).
        page->speakerTree()->setCurrentIndex(QModelIndex());
        // The current item was cleared above, so a speaker still current from an earlier call is
        // clicked again; otherwise the loop would end without a press.
        for (int i = 0; i < 2 && page->speakerTree()->currentIndex() != item; ++i)
            QTest::mouseClick(page->speakerTree()->viewport(), Qt::LeftButton, {}, at.center());
        ASSERT_EQ(page->speakerTree()->currentIndex(), item);
    }

    qint64 speakerId = 0, cameraId = 0;
    quint64 cameraGroup = 0;
    DeviceIteminfo *speaker = nullptr;
    QList<ydChannelData *> channels;
    std::unique_ptr<YdIpcRelationModel> relationModel; // made after the text table is loaded
    std::unique_ptr<textToAudioFileManager> tts;
    std::unique_ptr<ydSpeakerAlarmConfig> configs;
    std::unique_ptr<IPSpeakerManager> manager;
    std::unique_ptr<ydSpeakerRelation> relation;
    std::unique_ptr<AlarmConfigPage> page;
};

TEST_F(SpeakerAlarmTab, AClickedSpeakerShowsOnBothPagesAndTheButtonsActOnThePageShown)
{
    EXPECT_EQ(page->tabs()->tabText(3), languageText(2812));
    EXPECT_EQ(page->speakerPages()->currentWidget(), page->speakerList());
    // Refresh and Save have nothing to act on until a speaker is picked.
    EXPECT_FALSE(page->speakerRefreshButton()->isEnabled());
    EXPECT_FALSE(page->speakerSaveButton()->isEnabled());
    EXPECT_TRUE(page->speakerListButton()->isChecked());
    EXPECT_FALSE(page->speakerAudioButton()->isChecked());
    // Only speakers are in the tree.
    EXPECT_TRUE(treeHolds("Hall speaker"));
    EXPECT_FALSE(treeHolds("Cam T"));

    clickSpeaker();
    EXPECT_EQ(page->shownSpeaker(), speaker);
    EXPECT_TRUE(page->speakerRefreshButton()->isEnabled());
    EXPECT_TRUE(page->speakerSaveButton()->isEnabled());
    ASSERT_EQ(relationModel->rowCount(), 1);
    EXPECT_EQ(relationModel->index(0, 3).data().toString(), channels[0]->name());
    page->grab().save(tabShot("alarm_speaker_tab_cameras.png"));

    // Save on the camera list stores the list.
    relationModel->setData(relationModel->index(0, 0), 2, Qt::CheckStateRole);
    // Delete takes the checked row out of the model only. The table keeps its row until Save, as
    // the two counts of 1 and then 0 show.
    QTest::mouseClick(page->speakerList()->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TSpeakerChannel").toInt(), 1) << "stored only by Save";
    QTest::mouseClick(page->speakerSaveButton(), Qt::LeftButton);
    EXPECT_EQ(exec("SELECT COUNT(*) FROM TSpeakerChannel").toInt(), 0);
    // Refresh on the camera list reads the stored list back.
    relationModel->mergeChannels({channels[1]});
    // The merged camera was never saved and the stored list is empty after the Save above, so
    // reading it back leaves no row.
    QTest::mouseClick(page->speakerRefreshButton(), Qt::LeftButton);
    EXPECT_EQ(relationModel->rowCount(), 0);

    // The audio page: Save writes the speaker's rows as edited.
    QTest::mouseClick(page->speakerAudioButton(), Qt::LeftButton);
    EXPECT_EQ(page->speakerPages()->currentWidget(), page->speakerAudio());
    EXPECT_TRUE(page->speakerAudioButton()->isChecked());
    EXPECT_FALSE(page->speakerListButton()->isChecked());
    QSpinBox *count = page->speakerAudio()->playCount(1);
    ASSERT_TRUE(count);
    // Selecting the old number makes the typed digit replace it instead of being added to it.
    count->selectAll();
    QTest::keyClicks(count, "4");
    ASSERT_EQ(count->value(), 4);
    QTest::mouseClick(page->speakerSaveButton(), Qt::LeftButton);
    const QList<SpeakerAlarmConfig> saved = configs->configsOfSpeaker(speaker);
    // Save writes a config for every row of the page, not just the edited one.
    ASSERT_EQ(saved.size(), ydAlarmSpkAudioConfig::kRows);
    EXPECT_EQ(saved.first().PlayCount, 4);
    // Refresh on the audio page reads the stored rows back over an edit.
    count->selectAll();
    // This edit is not saved, so Refresh must bring back 4.
    QTest::keyClicks(count, "2");
    QTest::mouseClick(page->speakerRefreshButton(), Qt::LeftButton);
    // The box is asked for anew rather than through count, which keeps the check valid even if
    // Refresh remakes the spin boxes.
    EXPECT_EQ(page->speakerAudio()->playCount(1)->value(), 4);
    EXPECT_EQ(relationModel->rowCount(), 0) << "Save of the audio page leaves the camera list alone";
    page->grab().save(tabShot("alarm_speaker_tab_audio.png"));
    QTest::mouseClick(page->speakerListButton(), Qt::LeftButton);
    EXPECT_EQ(page->speakerPages()->currentWidget(), page->speakerList());
}

TEST_F(SpeakerAlarmTab, ASpeakerThatGoesOfflineOrIsDeletedLeavesThePages)
{
    struct Case {
        const char *name;
        bool deleted;
    } cases[] = {{"offline", false}, {"deleted", true}};
    for (const Case &c : cases) {
        // The offline case leaves the status at 0, and an offline speaker cannot be picked, so the
        // second case has to start by raising it.
        speaker->m_connStatus = 1;
        clickSpeaker();
        ASSERT_EQ(page->shownSpeaker(), speaker) << c.name;
        // Another device's change leaves the shown speaker alone.
        list->emitDevConnectStatusChange(quint64(cameraId));
        emit list->delDevForZEZOpReq(qulonglong(cameraId));
        EXPECT_EQ(page->shownSpeaker(), speaker) << c.name;
        if (c.deleted) {
            // Just the signal is sent. The record itself stays, which is why speaker can still be
            // used after the loop.
            emit list->delDevForZEZOpReq(qulonglong(speakerId));
        } else {
            // Still online: a status change keeps it.
            list->emitDevConnectStatusChange(quint64(speakerId));
            EXPECT_EQ(page->shownSpeaker(), speaker) << c.name;
            // The signal carries an id and no status, so the new status has to be in the record
            // before the signal goes out. With the status still at 1, the same signal kept the
            // speaker.
            speaker->m_connStatus = 0;
            list->emitDevConnectStatusChange(quint64(speakerId));
        }
        EXPECT_EQ(page->shownSpeaker(), nullptr) << c.name;
        EXPECT_FALSE(page->speakerRefreshButton()->isEnabled()) << c.name;
        EXPECT_FALSE(page->speakerSaveButton()->isEnabled()) << c.name;
        EXPECT_EQ(relationModel->rowCount(), 0) << c.name;
        EXPECT_FALSE(page->speakerList()->addButton()->isEnabled()) << c.name;
    }
    // An offline speaker cannot be picked.
    speaker->m_connStatus = 0;
    clickSpeaker();
    // The click does make the item current, as clickSpeaker checks, but the page does not take the
    // speaker.
    EXPECT_EQ(page->shownSpeaker(), nullptr);
}

TEST_F(SpeakerAlarmTab, TheSpeakerTreeSearchFiltersTheSpeakers)
{
    struct Case {
        const char *text;
        bool shown;
    } cases[] = {{"hall", true}, {"zzz", false}, {"", true}};
    for (const Case &c : cases) {
        page->speakerTreeSearch()->clear();
        // The search ignores case: hall finds Hall speaker. For the empty text no key is typed,
        // and clear alone must bring the speaker back.
        QTest::keyClicks(page->speakerTreeSearch(), c.text);
        EXPECT_EQ(treeHolds("Hall speaker"), c.shown) << c.text;
    }
}

} // namespace
