// The live page's speaker tools over the speaker links, against a simulated
// camera and the simulator's IP speaker: a cell talks through its channel's
// speaker (the speaker hears the microphone's tone), a spoken broadcast
// plays its count and then frees the cell.

#include "devctl_fixture.h"

#include "ipspeakermanager.h"
#include "ipspeakerofflinetaskmanager.h"
#include "speaker_fixture.h"
#include "databasewrap.h"
#include "ydequipmentmodel.h"
#include "previewtalkwidget.h"
#include "speakerliveservice.h"
#include "texttoaudiofilemanager.h"
#include "ydspeakercaches.h"
#include "ydvideoscreenvoiceeditwidget.h"
#include "dialog_base.h"
#include "language_text.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydpreviewdevctl.h"
#include "ydvideoscreen.h"
#include "ydpreview.h"
#include "ydvolumewidget.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydlineedit.h"

#include <QComboBox>
#include <QDir>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

namespace {

class SpeakerLive : public devctltest::TalkSim {
protected:
    void SetUp() override
    {
        TalkSim::SetUp();
        speakerPort = speakerSim.startFace("ipspeaker", QJsonObject{{"user", "hall"}, {"password", "pw:Hall#1"}});
        ASSERT_NE(speakerPort, 0);
        ASSERT_TRUE(startDevice(1));
        makePage();
        playAndSelect();
        speaker = std::make_unique<DeviceIteminfo>(false);
        speaker->m_id = 9001;
        speaker->m_devType = 1000;
        speaker->m_name = "Hall speaker";
        speaker->m_address = "127.0.0.1";
        speaker->m_port = 80;
        IPSpeakerManager::setVoicePort(speakerPort);
        speaker->m_user = "hall";
        speaker->m_password = "pw:Hall#1";
        speaker->m_connStatus = 1;
        if (!YdEquipmentModel::instance())
            devices = std::make_unique<YdEquipmentModel>();
        manager = std::make_unique<IPSpeakerManager>();
        relation = std::make_unique<ydSpeakerRelation>();
        relation->setSpeakerManager(manager.get());
        // The relation is stored before it counts: a main database with the
        // speaker's and the channel's rows.
        DataBaseWrap::setDatabaseKey("SpeakerLiveKey0123456789");
        DataBaseWrap *base = DataBaseWrap::instance("base");
        base->setCreateKey(true);
        base->open(dir.file("base.db"));
        base->sendSql([this](ydDataBase *db) {
            db->exec("CREATE TABLE TDevice(ID INTEGER PRIMARY KEY)");
            db->exec("CREATE TABLE TGroupChannel(ID INTEGER PRIMARY KEY)");
            db->exec(QStringLiteral("INSERT INTO TDevice(ID) VALUES(%1)").arg(speaker->m_id));
            db->exec(QStringLiteral("INSERT INTO TGroupChannel(ID) VALUES(%1)").arg(channels[0]->id()));
        });
        QString message;
        ASSERT_TRUE(relation->setSpeakerChannels(speaker.get(), {channels[0]}, &message));
        tts = std::make_unique<textToAudioFileManager>(dir.file("AudioFile"), "ENU");
        service = std::make_unique<SpeakerLiveService>(manager.get(), relation.get(), nullptr, tts.get());
        YdIpSpeakerService::install(service.get());
        video = page->wall()->cells().at(0)->video();
    }
    void TearDown() override
    {
        YdIpSpeakerService::install(nullptr);
        service.reset();
        IPSpeakerManager::setVoicePort(IPSpeakerManager::kVoicePort);
        manager.reset();
        relation.reset();
        tts.reset();
        speaker.reset();
        devices.reset();
        DataBaseWrap::release("base");
        speakerSim.stop();
        TalkSim::TearDown();
    }
    QJsonArray heard() { return speakerSim.command("ipspeaker", "sessions")["sessions"].toArray(); }

    // The speaker drops off or comes back, in the simulator and the device list.
    void setSpeakerOnline(bool online)
    {
        speakerSim.command("ipspeaker", online ? "online" : "offline");
        speaker->m_connStatus = online ? 1 : 0;
        YdEquipmentModel::instance()->emitDevConnectStatusChange(quint64(speaker->m_id));
    }
    int totalPlays()
    {
        int n = 0;
        for (const auto &s : heard())
            n += s.toObject()["plays"].toInt();
        return n;
    }

    yd::test::DevSimProcess speakerSim;
    std::unique_ptr<YdEquipmentModel> devices;
    quint16 speakerPort = 0;
    std::unique_ptr<DeviceIteminfo> speaker;
    std::unique_ptr<IPSpeakerManager> manager;
    std::unique_ptr<ydSpeakerRelation> relation;
    std::unique_ptr<textToAudioFileManager> tts;
    std::unique_ptr<SpeakerLiveService> service;
    PreviewVideo *video = nullptr;
};

TEST_F(SpeakerLive, ACellTalksThroughItsChannelsSpeaker)
{
    ASSERT_TRUE(tools.speakerOnline(video->channel()));
    tools.toggleSpeakerIntercom(video);
    ASSERT_TRUE(tools.speakerTalkOn(video));
    EXPECT_EQ(manager->modeOf(speaker.get()), IPSpeakerManager::Talk);
    EXPECT_EQ(manager->channelOf(speaker.get()), qint64(video->channel()->id()));
    ASSERT_TRUE(waitFor([&] { return !heard().isEmpty() && heard()[0].toObject()["bytes"].toInt() >= 4000; }));
    tools.toggleSpeakerIntercom(video);
    EXPECT_FALSE(tools.speakerTalkOn(video));
    EXPECT_EQ(manager->modeOf(speaker.get()), 0);
    ASSERT_TRUE(waitFor([&] { return heard()[0].toObject()["ended"].toBool(); }));
    const QJsonObject s = heard()[0].toObject();
    EXPECT_EQ(s["mode"].toString(), "talk");
    EXPECT_NEAR(s["pitch"].toInt(), 440, 10) << "the microphone's tone";
}

TEST_F(SpeakerLive, ASpokenBroadcastPlaysItsCountThenFreesTheCell)
{
    scriptDialogs([](Dialog_Base *d) {
        auto *editor = d->findChild<YdVideoscreenVoiceEditWidget *>();
        QComboBox *kind = editor->playTypeBox();
        for (int i = 0; i < kind->count(); ++i)
            if (kind->itemText(i) != languageText(2850))
                kind->setCurrentIndex(i);
        editor->spinBox()->setValue(2);
        QTest::keyClicks(editor->lineEdit(), "Leave now");
        QTest::mouseClick(editor->okButton(), Qt::LeftButton);
    });
    tools.startSpeakerBroadcast(video);
    ASSERT_EQ(lastVoiceTask().playCount, 2);
    ASSERT_TRUE(tools.speakerTalkOn(video));
    ASSERT_TRUE(waitFor([&] { return !tools.speakerTalkOn(video); }, 20000)) << "the play ends the cell's use";
    EXPECT_EQ(manager->modeOf(speaker.get()), 0);
    ASSERT_EQ(heard().size(), 1);
    EXPECT_EQ(heard()[0].toObject()["plays"].toInt(), 2);
    EXPECT_GT(heard()[0].toObject()["bytes"].toInt(), 8000) << "two plays of the spoken text";
    EXPECT_TRUE(QDir(dir.file("AudioFile")).entryList(QDir::Files).isEmpty()) << "the spoken file went with the play";
}

TEST_F(SpeakerLive, ABroadcastCutOffByItsSpeakerPlaysWhatItOwesOnItsReturn)
{
    const QString tone = spktest::makeTone(dir, 600, 0.3);
    ASSERT_FALSE(tone.isEmpty());
    VoiceTask task;
    task.isFile = 1;
    task.playCount = 4;
    task.content = tone;
    ASSERT_TRUE(tools.resumeSpeakerBroadcast(video, task));
    ASSERT_TRUE(waitFor([&] { return totalPlays() >= 2; }));
    QCoreApplication::processEvents();  // the first play's progress
    setSpeakerOnline(false);
    ASSERT_TRUE(waitFor([&] { return !tools.speakerTalkOn(video); }));
    const QList<IpSpeakerOfflineTask> waiting = service->offlineTasks()->tasks();
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting[0].cell, video);
    EXPECT_EQ(waiting[0].text, tone);
    EXPECT_EQ(waiting[0].total, 4);
    const int played = waiting[0].played;
    EXPECT_GE(played, 1);
    EXPECT_LE(played, 3);
    const int sessionsBefore = heard().size();

    setSpeakerOnline(true);
    EXPECT_TRUE(tools.speakerTalkOn(video)) << "played again on the speaker's return";
    EXPECT_TRUE(service->offlineTasks()->tasks().isEmpty());
    EXPECT_EQ(lastVoiceTask().playedCount, played);
    ASSERT_TRUE(waitFor([&] { return !tools.speakerTalkOn(video); }, 20000));
    const QJsonArray got = heard();
    ASSERT_EQ(got.size(), sessionsBefore + 1);
    EXPECT_EQ(got.last().toObject()["plays"].toInt(), 4 - played);
    EXPECT_GE(totalPlays(), 4);
}

// A speaker that comes back while the live page talks to a device keeps its
// cut-off play waiting: one talk at a time. The play goes on when the device
// talk ends, not only on a later change of the speaker.
TEST_F(SpeakerLive, APlayHeldByTheDeviceTalkGoesOnWhenTheTalkEnds)
{
    const QString tone = spktest::makeTone(dir, 600, 0.3);
    ASSERT_FALSE(tone.isEmpty());
    VoiceTask task;
    task.isFile = 1;
    task.playCount = 3;
    task.content = tone;
    ASSERT_TRUE(tools.resumeSpeakerBroadcast(video, task));
    ASSERT_TRUE(waitFor([&] { return totalPlays() >= 1; }));
    QCoreApplication::processEvents();
    setSpeakerOnline(false);
    ASSERT_TRUE(waitFor([&] { return !tools.speakerTalkOn(video); }));
    ASSERT_EQ(service->offlineTasks()->tasks().size(), 1);
    const int played = service->offlineTasks()->tasks()[0].played;
    const int sessionsBefore = heard().size();

    tools.deviceCommand(device.get(), 70, 2);  // the page's device talk
    ASSERT_TRUE(tools.deviceTalkOpen());
    setSpeakerOnline(true);
    EXPECT_FALSE(tools.speakerTalkOn(video)) << "the device talk holds the play";
    ASSERT_EQ(service->offlineTasks()->tasks().size(), 1);

    QTest::mouseClick(previewTalkWidget::instance()->bar()->stopButton(), Qt::LeftButton);
    ASSERT_FALSE(tools.deviceTalkOpen());
    EXPECT_TRUE(tools.speakerTalkOn(video)) << "the end of the device talk lets the play go on";
    EXPECT_TRUE(service->offlineTasks()->tasks().isEmpty());
    ASSERT_TRUE(waitFor([&] { return !tools.speakerTalkOn(video); }, 20000));
    const QJsonArray got = heard();
    ASSERT_EQ(got.size(), sessionsBefore + 1);
    EXPECT_EQ(got.last().toObject()["plays"].toInt(), 3 - played);
}

// A play that waits although its speaker is listed online (its link failed
// before the device list saw the speaker go) goes on at the next change of
// a cell's state: here the operator switching the cell's sound off.
TEST_F(SpeakerLive, AWaitingPlayGoesOnWhenACellsStateChanges)
{
    const QString tone = spktest::makeTone(dir, 600, 0.3);
    ASSERT_FALSE(tone.isEmpty());
    ASSERT_TRUE(waitFor([&] { return video->isPlaying() && video->session(); }, 20000));
    QTest::mouseClick(page->volumePopup()->soundButton(), Qt::LeftButton);
    ASSERT_TRUE(video->soundOn());
    IpSpeakerOfflineTask waiting;
    waiting.channel = video->channel();
    waiting.speaker = speaker.get();
    waiting.cell = video;
    waiting.isFile = true;
    waiting.total = 2;
    waiting.played = 1;
    waiting.text = tone;
    service->offlineTasks()->addTask(waiting);
    ASSERT_FALSE(tools.speakerTalkOn(video));

    QTest::mouseClick(page->volumePopup()->soundButton(), Qt::LeftButton);
    ASSERT_FALSE(video->soundOn());
    EXPECT_TRUE(tools.speakerTalkOn(video)) << "the cell's change let the waiting play go on";
    EXPECT_TRUE(service->offlineTasks()->tasks().isEmpty());
    EXPECT_EQ(lastVoiceTask().playedCount, 1);
    ASSERT_TRUE(waitFor([&] { return !tools.speakerTalkOn(video); }, 20000));
    EXPECT_EQ(heard().last().toObject()["plays"].toInt(), 1) << "only the play it still owed";
}

// A return of the speaker replays one waiting play: the first whose cell
// still shows its channel. Whether that replay starts or fails, the plays
// behind it keep waiting for the next occasion; a failed replay does not
// use up (and toast for) every other play of the speaker at once.
TEST_F(SpeakerLive, OneReturnReplaysOnePlayAndTheOthersKeepWaiting)
{
    const struct {
        bool starts;
        const char *what;
    } cases[] = {{true, "the replay starts"}, {false, "the replay fails"}};
    for (const auto &c : cases) {
        QStringList replayed;
        ipspeakerOfflineTaskManager waiting(
            [&](const IpSpeakerOfflineTask &t) {
                replayed << t.text;
                return c.starts;
            });
        IpSpeakerOfflineTask task;
        task.channel = video->channel();
        task.speaker = speaker.get();
        task.cell = video;
        task.total = 3;
        task.played = 1;
        task.text = QStringLiteral("first.wav");
        waiting.addTask(task);
        task.text = QStringLiteral("second.wav");
        waiting.addTask(task);

        waiting.resumeTasks();
        EXPECT_EQ(replayed, QStringList{"first.wav"}) << c.what;
        ASSERT_EQ(waiting.tasks().size(), 1) << c.what;
        EXPECT_EQ(waiting.tasks()[0].text, "second.wav") << c.what;
    }
}

// A cell's speaker talk or play that begins or ends is a change of the
// cell's state: the control bar follows it, and a play that its speaker's
// return found held by that talk goes on when the talk ends, whichever way
// the operator ends it.
TEST_F(SpeakerLive, TheEndOfACellsSpeakerTalkLetsAHeldPlayGoOn)
{
    const QString tone = spktest::makeTone(dir, 600, 0.3);
    ASSERT_FALSE(tone.isEmpty());
    const struct {
        const char *how;
        std::function<void()> end;
    } ways[] = {
        {"the cell's intercom switch", [&] { tools.toggleSpeakerIntercom(video); }},
        {"the wall's menu entry", [&] {
             page->wall()->setSelectedVideo(page->wall()->cells().at(0));
             page->wall()->OpenOrCloseIpSpeakerTalk(0);
         }},
    };
    for (const auto &w : ways) {
        QSignalSpy changes(video, &PreviewVideo::videoStatusChanged);
        tools.toggleSpeakerIntercom(video);
        ASSERT_TRUE(tools.speakerTalkOn(video)) << w.how;
        EXPECT_GE(changes.size(), 1) << w.how << ": the talk's start is a change of the cell";
        IpSpeakerOfflineTask held;
        held.channel = video->channel();
        held.speaker = speaker.get();
        held.cell = video;
        held.total = 2;
        held.played = 1;
        held.text = tone;
        service->offlineTasks()->addTask(held);
        service->offlineTasks()->resumeTasks();
        ASSERT_EQ(service->offlineTasks()->tasks().size(), 1) << w.how << ": the talk holds the play";

        const int before = changes.size();
        w.end();
        EXPECT_GT(changes.size(), before) << w.how << ": the talk's end is a change of the cell";
        EXPECT_TRUE(service->offlineTasks()->tasks().isEmpty()) << w.how;
        EXPECT_TRUE(tools.speakerTalkOn(video)) << w.how << ": the held play went on";
        ASSERT_TRUE(waitFor([&] { return !tools.speakerTalkOn(video); }, 20000)) << w.how;
        EXPECT_EQ(heard().last().toObject()["plays"].toInt(), 1) << w.how << ": only the play it still owed";
    }
}

// A play whose link failed while its speaker is still listed online waits:
// the end of the cell's use is a change of the cell, but it does not at once
// retry the link that just failed (a speaker that keeps dropping would be
// dialled again and again).
TEST_F(SpeakerLive, APlayWhoseLinkFailedWaitsInsteadOfRedialingAtOnce)
{
    // A tone long enough that its first play is still on when the link
    // fails: a second play that began on its own is no redial.
    const QString tone = spktest::makeTone(dir, 600, 3.0);
    ASSERT_FALSE(tone.isEmpty());
    // The cell's own opening statuses are changes of the cell too, and a
    // change after the cut is an occasion to go on: under load the first
    // picture can come late enough to fall after it. Its stream settles first.
    ASSERT_TRUE(waitFor([&] { return video->session() && video->statusText() == "render picture"; }, 20000));
    VoiceTask task;
    task.isFile = 1;
    task.playCount = 3;
    task.content = tone;
    ASSERT_TRUE(tools.resumeSpeakerBroadcast(video, task));
    // Counted once the tone is on the wire: a link still being set up may
    // show a second session of its own before any sound goes.
    ASSERT_TRUE(waitFor([&] {
        for (const QJsonValue &v : heard())
            if (v.toObject().value("bytes").toInt() > 0)
                return true;
        return false;
    }));
    const int sessions = int(heard().size());
    emit manager->ipSpeakerStatusSig(video, speaker.get(), IPSpeakerManager::LinkError, QString(), 0, 0);
    EXPECT_FALSE(tools.speakerTalkOn(video)) << "the cell's use ended";
    ASSERT_EQ(service->offlineTasks()->tasks().size(), 1) << "the play waits";
    QCoreApplication::processEvents();
    EXPECT_EQ(heard().size(), sessions) << "no new link at once: " << QJsonDocument(heard()).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace
