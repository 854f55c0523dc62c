// The live page's speaker tools over the speaker links, against a simulated
// camera and the simulator's IP speaker: a cell talks through its channel's
// speaker (the speaker hears the microphone's tone), a spoken broadcast
// plays its count and then frees the cell.

#include "devctl_fixture.h"

#include "ipspeakermanager.h"
#include "previewtalkwidget.h"
#include "speakerliveservice.h"
#include "texttoaudiofilemanager.h"
#include "ydspeakercaches.h"
#include "ydvideoscreenvoiceeditwidget.h"
#include "dialog_base.h"
#include "language_text.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydvideoscreen.h"
#include "ydcombobox.h"
#include "ydlineedit.h"

#include <QComboBox>
#include <QDir>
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
        speaker->m_port = speakerPort;
        speaker->m_user = "hall";
        speaker->m_password = "pw:Hall#1";
        speaker->m_connStatus = 1;
        manager = std::make_unique<IPSpeakerManager>();
        relation = std::make_unique<ydSpeakerRelation>();
        relation->setSpeakerManager(manager.get());
        QString message;
        relation->setSpeakerChannels(speaker.get(), {channels[0]}, &message);
        tts = std::make_unique<textToAudioFileManager>(dir.file("AudioFile"), "ENU");
        service = std::make_unique<SpeakerLiveService>(manager.get(), relation.get(), nullptr, tts.get());
        YdIpSpeakerService::install(service.get());
        video = page->wall()->cells().at(0)->video();
    }
    void TearDown() override
    {
        YdIpSpeakerService::install(nullptr);
        service.reset();
        manager.reset();
        relation.reset();
        tts.reset();
        speaker.reset();
        speakerSim.stop();
        TalkSim::TearDown();
    }
    QJsonArray heard() { return speakerSim.command("ipspeaker", "sessions")["sessions"].toArray(); }

    yd::test::DevSimProcess speakerSim;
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

} // namespace
