// The IP-speaker intercom pop-up and the broadcast editor: what the form
// shows for earlier tasks, what it returns, what it refuses.

#include "devctl_fixture.h"

#include "dialog_base.h"
#include "language_text.h"
#include "previewtalkwidget.h"
#include "previewvideo.h"
#include "previewvideoframe.h"
#include "ydvideoscreen.h"
#include "ydcombobox.h"
#include "ydlineedit.h"
#include "ydvideoscreenintercommenu.h"
#include "ydvideoscreenvoiceeditwidget.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace devctltest;

namespace {

// Drives the voice form and the intercom menu directly, then the live page's speaker tools with a
// recording fake in place of the speaker service. Starting a broadcast opens the form as a dialog,
// turns its text into an audio file, hands that to the service and shows the talk bar. The last
// voice task is shared by the forms of a process and prefills the next one, so both fixtures reset
// it before a test. A dialog script has to be set before the call that opens the dialog.
class VoiceEdit : public DevCtlSim {
protected:
    void SetUp() override
    {
        DevCtlSim::SetUp();
        lastVoiceTask() = VoiceTask();
    }
};

TEST_F(VoiceEdit, FormFollowsThePreviousTask)
{
    struct Case {
        const char *name;
        // In braces the order is file flag, play count, a value not checked here, and content.
        VoiceTask task;
        int fileType, playType;
        bool spinShown;
        int spin;
    };
    const QString file = dir.file("prompt.wav");
    // A count the form cannot show falls back to 1 and is not cut to the nearest limit: 150 gives
    // 1, 3 stays 3. For endless play (-1) the spin box is hidden but still holds 1.
    const Case cases[] = {
        {"first use", VoiceTask(), 2809, 2851, true, 1},
        {"endless file", VoiceTask{1, -1, 0, file}, 2808, 2850, false, 1},
        {"too many plays", VoiceTask{0, 150, 0, "hello"}, 2809, 2851, true, 1},
        {"three plays", VoiceTask{0, 3, 0, "hello"}, 2809, 2851, true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        YdVideoscreenVoiceEditWidget w;
        w.setVoiceTask(c.task);
        // isVisible() is true only for children of a shown window, so the checks below need this.
        w.show();
        EXPECT_EQ(w.fileTypeBox()->currentText(), languageText(c.fileType));
        EXPECT_EQ(w.playTypeBox()->currentText(), languageText(c.playType));
        EXPECT_EQ(w.spinBox()->isVisible(), c.spinShown);
        EXPECT_EQ(w.spinBox()->value(), c.spin);
        EXPECT_EQ(w.fileBox()->isVisible(), c.task.isFile == 1);
        EXPECT_EQ(w.lineEdit()->isVisible(), c.task.isFile == 0);
        const VoiceTask back = w.voiceTask();
        EXPECT_EQ(back.isFile, c.task.isFile);
        EXPECT_EQ(back.content, c.task.content);
        // The count follows the play type first: endless returns -1 although the hidden spin box
        // says 1. Otherwise the spin box decides, so 150 comes back as 1.
        EXPECT_EQ(back.playCount, c.task.playCount == -1 ? -1 : c.spin);
        EXPECT_EQ(lastVoiceTask().content, c.task.content) << "kept as the last task";
    }
}

TEST_F(VoiceEdit, OkRefusesAMissingFileOrAnEmptyText)
{
    const QString file = dir.file("gone.wav");
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(file).open(QIODevice::WriteOnly);
    YdVideoscreenVoiceEditWidget w;
    w.setVoiceTask(VoiceTask{1, 2, 0, file});
    w.show();
    QSignalSpy done(&w, &Widget_DialogBase::doneRequest);
    // The file goes after the form has taken its path, so only a check made at the click on OK can
    // notice it.
    QFile::remove(file);
    QTest::mouseClick(w.okButton(), Qt::LeftButton);
    EXPECT_EQ(toastCount(2874), 1);
    EXPECT_TRUE(done.isEmpty());

    w.fileTypeBox()->setCurrentIndex(w.fileTypeBox()->findText(languageText(2809)));
    EXPECT_TRUE(w.lineEdit()->isVisible());
    QTest::mouseClick(w.okButton(), Qt::LeftButton);
    EXPECT_EQ(toastCount(2875), 1);
    EXPECT_TRUE(done.isEmpty());
    // The form that refused twice must still accept: one doneRequest in total, from this third
    // click.
    QTest::keyClicks(w.lineEdit(), "Please leave the area");
    QTest::mouseClick(w.okButton(), Qt::LeftButton);
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.first().first().toInt(), 0);
}

TEST_F(VoiceEdit, IntercomMenuTellsWhichWasChosen)
{
    YdVideoScreenIntercomMenu menu;
    menu.show();
    QSignalSpy chosen(&menu, &YdVideoScreenIntercomMenu::intercomTypeSig);
    QTest::mouseClick(menu.intercomButton(), Qt::LeftButton);
    QTest::mouseClick(menu.broadcastButton(), Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 2);
    // The signal's argument is true for the intercom and false for the broadcast.
    EXPECT_TRUE(chosen[0][0].toBool());
    EXPECT_FALSE(chosen[1][0].toBool());
    EXPECT_EQ(menu.intercomButton()->toolTip(), languageText(2807));
}

} // namespace

namespace {

// IP speakers as the live page sees them: one speaker related to every
// channel; what the page asked of it is recorded.
class FakeSpeakers : public YdIpSpeakerService {
public:
    // The channel is ignored. Each test sets the speaker itself, and the fake does not own it.
    DeviceIteminfo *speakerForChannel(const ydChannelData *) override { return speaker; }
    bool startIntercom(DeviceIteminfo *, ydChannelData *ch, QString *, QObject *) override
    {
        calls << QStringLiteral("intercom %1").arg(ydpreview::channelName(ch));
        return true;
    }
    // The call is recorded before the refusal is decided, so a refused broadcast is in the list
    // too. The error text is written only on refusal.
    bool startBroadcast(DeviceIteminfo *, ydChannelData *ch, QString *error, const QString &file, int plays,
                        QObject *) override
    {
        calls << QStringLiteral("broadcast %1 %2 %3").arg(ydpreview::channelName(ch), file).arg(plays);
        if (refuse)
            *error = QStringLiteral("speaker busy");
        return !refuse;
    }
    void stopBroadcast(DeviceIteminfo *) override { calls << QStringLiteral("stop"); }
    // The file name carries the text's length, which lets a test see which text was converted:
    // "Leave now" has 9 characters and gives /tts/9.wav. An empty result means no audio could be
    // made.
    QString fileForText(const QString &text) override
    {
        return noSpeech ? QString() : QStringLiteral("/tts/%1.wav").arg(text.size());
    }
    DeviceIteminfo *speaker = nullptr;
    bool noSpeech = false; // no audio file can be made of a text
    QStringList calls;
    bool refuse = false;
};

class SpeakerTools : public DevCtlSim {
protected:
    void SetUp() override
    {
        DevCtlSim::SetUp();
        lastVoiceTask() = VoiceTask();
        YdIpSpeakerService::install(&speakers);
    }
    void TearDown() override
    {
        // The talk bar is a single shared instance and would stay visible into the next test.
        previewTalkWidget::instance()->hideBar();
        // The fake is a member of the fixture, so it is uninstalled before it is destroyed.
        YdIpSpeakerService::install(nullptr);
        DevCtlSim::TearDown();
    }
    FakeSpeakers speakers;
};

TEST_F(SpeakerTools, BroadcastFromTheEditorShowsItsProgressInTheTalkBar)
{
    ASSERT_TRUE(startDevice(1));
    speakers.speaker = device.get(); // an online device stands for the speaker
    makePage();
    playAndSelect();
    PreviewVideo *video = page->wall()->cells().at(0)->video();
    scriptDialogs([](Dialog_Base *d) {
        auto *editor = d->findChild<YdVideoscreenVoiceEditWidget *>();
        // 2850 is the endless play type, which reaches the speaker as a count of -1.
        editor->playTypeBox()->setCurrentIndex(editor->playTypeBox()->findText(languageText(2850)));
        QTest::keyClicks(editor->lineEdit(), "Leave now");
        QTest::mouseClick(editor->okButton(), Qt::LeftButton);
    });
    tools.startSpeakerBroadcast(video);
    EXPECT_EQ(speakers.calls, QStringList{"broadcast CH1 /tts/9.wav -1"});
    EXPECT_TRUE(tools.speakerTalkOn(video));
    EXPECT_EQ(tools.openChannelTalkCount(), 1) << "no other talk is offered meanwhile";
    previewTalkWidget *bar = previewTalkWidget::instance();
    ASSERT_TRUE(bar->isBarVisible());
    // An endless broadcast has no total, so a text stands in its place until progress with a real
    // total arrives.
    EXPECT_EQ(bar->text(), "CH1 0/" + languageText(3299));
    bar->setBroadcastProgress(1, 3);
    EXPECT_EQ(bar->text(), "CH1 1/3");
    EXPECT_EQ(lastVoiceTask().content, "Leave now");

    tools.closeSpeakerTalk(video);
    EXPECT_EQ(speakers.calls.last(), "stop");
    EXPECT_FALSE(bar->isBarVisible());
    EXPECT_EQ(tools.openChannelTalkCount(), 0);

    // A refused broadcast says why and leaves no talk behind.
    speakers.refuse = true;
    // Nothing is typed here: the form opens with "Leave now" from the broadcast before, so OK
    // accepts it.
    scriptDialogs([](Dialog_Base *d) {
        QTest::mouseClick(d->findChild<YdVideoscreenVoiceEditWidget *>()->okButton(), Qt::LeftButton);
    });
    tools.startSpeakerBroadcast(video);
    EXPECT_TRUE(env.sawToast("speaker busy"));
    EXPECT_FALSE(tools.speakerTalkOn(video));
    // A text that gives no audio file says so, and nothing is broadcast.
    speakers.refuse = false;
    speakers.noSpeech = true;
    // Emptied so that the toast checks below see this attempt alone.
    env.toasts.clear();
    const int callsBefore = speakers.calls.size();
    scriptDialogs([](Dialog_Base *d) {
        QTest::mouseClick(d->findChild<YdVideoscreenVoiceEditWidget *>()->okButton(), Qt::LeftButton);
    });
    tools.startSpeakerBroadcast(video);
    EXPECT_TRUE(env.sawToast(languageText(2815)));
    EXPECT_FALSE(env.sawToast(languageText(166)));
    // The attempt ends before the service is asked to broadcast, so not even a refused call is
    // recorded.
    EXPECT_EQ(speakers.calls.size(), callsBefore);
    EXPECT_FALSE(tools.speakerTalkOn(video));
    speakers.noSpeech = false;
    // Intercom toggles.
    speakers.refuse = false;
    // The intercom opens no editor and needs no script. Its second toggle ends the talk through
    // the same stop call as a broadcast.
    tools.toggleSpeakerIntercom(video);
    EXPECT_TRUE(tools.speakerTalkOn(video));
    tools.toggleSpeakerIntercom(video);
    EXPECT_FALSE(tools.speakerTalkOn(video));
    EXPECT_EQ(speakers.calls.mid(speakers.calls.size() - 2), (QStringList{"intercom CH1", "stop"}));
}

TEST_F(SpeakerTools, ABroadcastGoesNowhereWhenItsCellClosedWhileTheEditorWasOpen)
{
    ASSERT_TRUE(startDevice(1));
    speakers.speaker = device.get();
    makePage();
    playAndSelect();
    PreviewVideo *video = page->wall()->cells().at(0)->video();
    // The script runs while startSpeakerBroadcast waits for the editor, so the cell closes between
    // the request and the accepted text. The tools have to look at the cell again after the
    // dialog.
    scriptDialogs([video](Dialog_Base *d) {
        auto *editor = d->findChild<YdVideoscreenVoiceEditWidget *>();
        QTest::keyClicks(editor->lineEdit(), "Leave now");
        video->closeVideoTools(); // the cell is closed behind the editor
        QTest::mouseClick(editor->okButton(), Qt::LeftButton);
    });
    tools.startSpeakerBroadcast(video);
    // Empty means no stop either, since no talk had begun.
    EXPECT_EQ(speakers.calls, QStringList());
    EXPECT_FALSE(tools.speakerTalkOn(video));
    EXPECT_FALSE(previewTalkWidget::instance()->isBarVisible());
}

} // namespace
