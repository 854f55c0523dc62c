// The speaker links against the simulator's IP speaker: alarm audio queues
// and plays its count, talks and plays of cells take turns, results reach
// the cell that started the use, a dropped speaker's alarm audio plays again
// on its return, and nothing follows a close.

#include "ipspeakermanager.h"
#include "speaker_fixture.h"

#include "deviceiteminfo.h"
#include "language_text.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSignalSpy>

using spktest::makeTone;
using yd::test::waitUntil;

namespace {

// What the cells got.
struct Heard {
    QObject *owner;
    int code;
    QString text;
    // For PlayProgress this is the number of the play, counted from 1.
    int value1;
};

// Builds the manager on top of the simulated speaker and records what it sends: toasts for notices
// without a cell, heard for results addressed to one. cellA and cellB are plain objects used just
// as identities, so a test can tell whose use a result belongs to.
class SpeakerLinks : public spktest::SpeakerSim {
protected:
    void SetUp() override
    {
        SpeakerSim::SetUp();
        manager = std::make_unique<IPSpeakerManager>();
        manager->setToastHandler([this](const QString &t) { toasts << t; });
        QObject::connect(manager.get(), &IPSpeakerManager::ipSpeakerStatusSig,
                         [this](QObject *owner, DeviceIteminfo *, int code, const QString &text, int v1, int) {
                             heard.push_back({owner, code, text, v1});
                         });
    }
    void TearDown() override
    {
        // The manager goes before the base class deletes the speaker record. A live manager reacts
        // to that deletion by closing the link and signalling, which would run the handlers during
        // teardown.
        manager.reset();
        SpeakerSim::TearDown();
    }
    bool heardCode(QObject *owner, int code) const
    {
        for (const Heard &h : heard)
            if (h.owner == owner && h.code == code)
                return true;
        return false;
    }
    int totalPlays()
    {
        // Sums over every session the simulator reports, so plays made before and after a dropped
        // link count together.
        int n = 0;
        for (const auto &s : sessions())
            n += s.toObject()["plays"].toInt();
        return n;
    }

    std::unique_ptr<IPSpeakerManager> manager;
    std::vector<Heard> heard;
    QObject cellA, cellB;
};

TEST_F(SpeakerLinks, AlarmAudioPlaysItsCountThenTheLinkCloses)
{
    const QString tone = makeTone(dir, 650, 0.2);
    ASSERT_FALSE(tone.isEmpty());
    manager->addAlarmTask(speaker, 11, tone, 2);
    EXPECT_EQ(manager->modeOf(speaker), IPSpeakerManager::AlarmQueue);
    EXPECT_EQ(manager->channelOf(speaker), 11);
    EXPECT_TRUE(manager->isBusyOnChannel(speaker, 11, IPSpeakerManager::AlarmQueue));
    EXPECT_FALSE(manager->isBusyOnChannel(speaker, 11, IPSpeakerManager::TalkOrPlay));
    ASSERT_TRUE(waitUntil([&] { return manager->modeOf(speaker) == 0; }));
    // Both plays go over one link: a single session with a play count of 2.
    ASSERT_EQ(sessions().size(), 1);
    const QJsonObject s = sessions()[0].toObject();
    EXPECT_EQ(s["mode"].toString(), "play");
    EXPECT_EQ(s["plays"].toInt(), 2);
    EXPECT_NEAR(s["pitch"].toInt(), 650, 10);
    EXPECT_TRUE(heard.empty()) << "alarm audio has no cell to tell";
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(SpeakerLinks, AlarmsForABusySpeakerKeepTheLastTwoAndPlayThemAfterTheTalk)
{
    // The tones lie 160 Hz apart, so the 10 Hz tolerance used below tells for certain which file
    // was played.
    const QString a = makeTone(dir, 400, 0.2), b = makeTone(dir, 560, 0.2), c = makeTone(dir, 720, 0.2);
    QString error;
    ASSERT_TRUE(manager->startTalk(speaker, 5, &error, &cellA));
    ASSERT_TRUE(waitUntil([&] { return heardCode(&cellA, IPSpeakerManager::Connected); }));
    for (const QString &f : {a, b, c})
        manager->addAlarmTask(speaker, 9, f, 1);
    const QList<IPSpeakerPlayTask> queued = manager->tasksOf(speaker);
    // The queue keeps two tasks and gives up the oldest: first a, then a and b, then b and c once
    // the third arrives.
    ASSERT_EQ(queued.size(), 2);
    EXPECT_EQ(queued[0].path, b);
    EXPECT_EQ(queued[1].path, c);
    EXPECT_EQ(manager->modeOf(speaker), IPSpeakerManager::Talk) << "the talk goes on";

    // A cell's file play is refused while the talk runs, and changes nothing.
    EXPECT_FALSE(manager->playFile(speaker, 5, &error, a, 1, &cellB));
    EXPECT_EQ(error, languageText(2800));
    EXPECT_EQ(manager->modeOf(speaker), IPSpeakerManager::Talk);
    EXPECT_EQ(manager->tasksOf(speaker).size(), 2);

    manager->playNextTask(speaker);  // the cell ends its talk
    EXPECT_EQ(manager->modeOf(speaker), IPSpeakerManager::AlarmQueue);
    ASSERT_TRUE(waitUntil([&] { return manager->modeOf(speaker) == 0; }));
    const QJsonArray got = sessions();
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].toObject()["mode"].toString(), "talk");
    EXPECT_NEAR(got[1].toObject()["pitch"].toInt(), 560, 10);
    EXPECT_NEAR(got[2].toObject()["pitch"].toInt(), 720, 10);
}

TEST_F(SpeakerLinks, ACellHearsItsPlayAndATalkOfAnotherCellTakesTheSpeakerAway)
{
    const QString tone = makeTone(dir, 500, 0.2);
    QString error;
    ASSERT_TRUE(manager->playFile(speaker, 3, &error, tone, 2, &cellA));
    EXPECT_TRUE(manager->isBusyOnChannel(speaker, 3, IPSpeakerManager::TalkOrPlay));
    ASSERT_TRUE(waitUntil([&] { return heardCode(&cellA, IPSpeakerManager::PlayDone); }));
    std::vector<int> codes, progress;
    for (const Heard &h : heard) {
        codes.push_back(h.code);
        if (h.code == IPSpeakerManager::PlayProgress)
            progress.push_back(h.value1);
    }
    // Connected, progress for each of the two plays, then done. Comparing the whole list also
    // shows that nothing is reported twice or out of order.
    EXPECT_EQ(codes, (std::vector<int>{1, 101, 101, 100}));
    EXPECT_EQ(progress, (std::vector<int>{1, 2}));
    EXPECT_EQ(heard[0].text, languageText(2801));

    // Another play, then another cell talks: the player is told first.
    heard.clear();
    // A count of -1 repeats without end, so the play cannot have finished by itself when the talk
    // starts.
    ASSERT_TRUE(manager->playFile(speaker, 3, &error, tone, -1, &cellA));
    ASSERT_TRUE(manager->startTalk(speaker, 4, &error, &cellB));
    // The test processes no events between startTalk and this check, so TakenAway must be sent
    // before startTalk returns.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0].owner, &cellA);
    EXPECT_EQ(heard[0].code, IPSpeakerManager::TakenAway);
    EXPECT_TRUE(heard[0].text.isEmpty());
    EXPECT_EQ(manager->modeOf(speaker), IPSpeakerManager::Talk);
    ASSERT_TRUE(waitUntil([&] { return heardCode(&cellB, IPSpeakerManager::Connected); }));
    EXPECT_FALSE(heardCode(&cellA, IPSpeakerManager::Connected)) << "the taken play's results go nowhere";

    // The speaker drops off the device list during the talk: the cell hears it.
    setOnline(false);
    // No wait is needed: setOnline emits the status change itself, and the cell has the code by
    // the time it returns.
    ASSERT_TRUE(heardCode(&cellB, IPSpeakerManager::SpeakerOffline));
    EXPECT_EQ(heard.back().text, languageText(2858));
}

TEST_F(SpeakerLinks, NothingFollowsTheClose)
{
    const QString tone = makeTone(dir, 500, 0.2);
    QString error;
    ASSERT_TRUE(manager->playFile(speaker, 3, &error, tone, -1, &cellA));
    // Waiting for a first progress report makes sure results are flowing when the stop comes.
    ASSERT_TRUE(waitUntil([&] { return heardCode(&cellA, IPSpeakerManager::PlayProgress); }));
    manager->stopPlayFile(speaker);
    EXPECT_EQ(manager->modeOf(speaker), 0);
    // The count is taken after stopPlayFile returns, so a result sent during the stop is allowed;
    // one delivered later from the event queue is not.
    const size_t seen = heard.size();
    QCoreApplication::processEvents();  // results already on their way are dropped
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(heard.size(), seen);
    ASSERT_TRUE(waitUntil([&] { return !sessions().isEmpty() && sessions()[0].toObject()["ended"].toBool(); }));
}

TEST_F(SpeakerLinks, TheSpeakerPasswordStaysOutOfEveryRequest)
{
    QString error;
    ASSERT_TRUE(manager->startTalk(speaker, 1, &error, &cellA));
    ASSERT_TRUE(waitUntil([&] { return heardCode(&cellA, IPSpeakerManager::Connected); }));
    manager->playNextTask(speaker);
    const QJsonArray requests = sim.command("ipspeaker", "requests")["requests"].toArray();
    ASSERT_FALSE(requests.isEmpty());
    // Besides the plain password, its MD5 digest in hex must not appear. toHex gives lower case,
    // and the comparison ignores case to catch an upper-case digest as well.
    const QString md5 = QCryptographicHash::hash(kPassword, QCryptographicHash::Md5).toHex();
    for (const auto &r : requests) {
        const QString line = r.toString();
        EXPECT_FALSE(line.contains(kPassword) || line.contains(md5, Qt::CaseInsensitive)) << line.toStdString();
    }
    // Finding the user name shows that the recorded requests do carry login fields, so the missing
    // password means something.
    EXPECT_TRUE(requests[1].toString().contains(QStringLiteral("username=hall"))) << "the user name stands in it";
}

// What the program writes while links open, fail and drop: the log, the
// toasts and the texts the cells get never carry the speaker's password.
QStringList &loggedLines()
{
    // The message handler is a plain function pointer, so its lambda cannot capture anything; the
    // lines go to this static instead. It outlives a test, which is why the test clears it first.
    static QStringList lines;
    return lines;
}

TEST_F(SpeakerLinks, TheSpeakerPasswordStaysOutOfTheLogAndTheNotices)
{
    loggedLines().clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { loggedLines() << text; });
    // A failing ASSERT returns from the test at once. Restoring in a destructor puts the old
    // handler back on that path too, so later tests do not log into loggedLines.
    struct Restore {
        QtMessageHandler h;
        ~Restore() { qInstallMessageHandler(h); }
    } restore{previous};

    QString error;
    ASSERT_TRUE(manager->startTalk(speaker, 1, &error, &cellA));
    ASSERT_TRUE(waitUntil([&] { return heardCode(&cellA, IPSpeakerManager::Connected); }));
    manager->playNextTask(speaker);
    const QString tone = makeTone(dir, 600, 0.3);
    manager->addAlarmTask(speaker, 21, tone, 4);
    ASSERT_TRUE(waitUntil([&] { return totalPlays() >= 1; }));
    setOnline(false);
    ASSERT_TRUE(waitUntil([&] { return manager->modeOf(speaker) == IPSpeakerManager::Idle; }));
    setOnline(true);
    ASSERT_TRUE(waitUntil([&] { return manager->modeOf(speaker) == 0; }, 20000));
    // Kept before the record is overwritten: the checks below look for both the right and the
    // wrong password.
    const QString right = speaker->m_password;
    speaker->m_password = QStringLiteral("pw:Wrong#2");
    ASSERT_TRUE(manager->startTalk(speaker, 1, &error, &cellB));
    ASSERT_TRUE(waitUntil([&] {
        return heardCode(&cellB, IPSpeakerManager::ConnectRefused) || heardCode(&cellB, IPSpeakerManager::ConnectFailed);
    }));

    QStringList said = loggedLines() + toasts;
    said << error;
    for (const Heard &h : heard)
        said << h.text;
    for (const QString &line : qAsConst(said)) {
        EXPECT_FALSE(line.contains(right)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("pw:Wrong#2"))) << line.toStdString();
    }
}

TEST_F(SpeakerLinks, ASpeakerDroppedMidPlayReplaysWhatItOwesOnReturn)
{
    const QString tone = makeTone(dir, 600, 0.3);
    manager->addAlarmTask(speaker, 21, tone, 4);
    // Four plays are asked. Once the simulator counts a second one, the first is complete.
    ASSERT_TRUE(waitUntil([&] { return totalPlays() >= 2; }));
    // The first play's progress was reported before the second began.
    QCoreApplication::processEvents();
    setOnline(false);
    // Out of the alarm queue, the rest waiting for the speaker.
    ASSERT_TRUE(waitUntil([&] { return manager->modeOf(speaker) == IPSpeakerManager::Idle; }));
    const QList<IPSpeakerPlayTask> waiting = manager->tasksOf(speaker);
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting[0].path, tone);
    EXPECT_EQ(waiting[0].channel, 21);
    const int owed = waiting[0].count;
    // Dropped during the second play, one is complete and three are owed. If the drop comes later,
    // during the third or fourth, two or one are owed, hence the range 1 to 3.
    EXPECT_GE(owed, 1);
    EXPECT_LE(owed, 3);
    // The return must add exactly one session, which plays just the owed count.
    const int before = sessions().size();

    setOnline(true);
    ASSERT_TRUE(waitUntil([&] { return manager->modeOf(speaker) == 0; }, 20000));
    const QJsonArray got = sessions();
    ASSERT_EQ(got.size(), before + 1);
    EXPECT_EQ(got.last().toObject()["plays"].toInt(), owed);
    // With three owed, two plays began before the drop and three after it, so the sum is 5 rather
    // than 4.
    EXPECT_GE(totalPlays(), 4) << "every play asked was heard, the cut one again";
}

TEST_F(SpeakerLinks, AnAlarmForAnUnreachableSpeakerClosesTheLinkWithANotice)
{
    struct Case {
        const char *what;
        bool wrongPassword;
        int text;
    } cases[] = {
        {"nobody listening", false, 2802},
        {"credentials refused", true, 2803},
    };
    const QString tone = makeTone(dir, 500, 0.2);
    for (const Case &c : cases) {
        toasts.clear();
        // Each case breaks one thing: a closed port with the right password, or the right port
        // with a wrong one. The voice port is static and outlives the manager, so the fixture's
        // TearDown sets it back.
        IPSpeakerManager::setVoicePort(c.wrongPassword ? port : yd::test::closedTcpPort());
        speaker->m_password = c.wrongPassword ? QStringLiteral("guess") : QString::fromLatin1(kPassword);
        manager->addAlarmTask(speaker, 2, tone, 1);
        ASSERT_TRUE(waitUntil([&] { return manager->modeOf(speaker) == 0; })) << c.what;
        EXPECT_EQ(toasts, QStringList{"Hall speaker:" + languageText(c.text)}) << c.what;
        // Unlike audio cut by a drop, a task whose link never opened is not kept for later.
        EXPECT_TRUE(manager->tasksOf(speaker).isEmpty()) << c.what;
    }
}

TEST_F(SpeakerLinks, DeletingTheSpeakerRecordClosesItsLink)
{
    const QString tone = makeTone(dir, 500, 0.2);
    QString error;
    ASSERT_TRUE(manager->playFile(speaker, 3, &error, tone, -1, &cellA));
    // This waits behind the endless play, so the deletion has to deal with a queued task as well
    // as the running use.
    manager->addAlarmTask(speaker, 8, tone, 1);
    delete speaker;
    const DeviceIteminfo *gone = speaker;
    // TearDown deletes speaker too; null keeps it from freeing the record twice.
    speaker = nullptr;
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().code, IPSpeakerManager::TakenAway);
    // Just the address is left. It serves as a key here, so modeOf must not read through it.
    EXPECT_EQ(manager->modeOf(const_cast<DeviceIteminfo *>(gone)), 0);
    const size_t seen = heard.size();
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.size(), seen);

    // Tasks of removed channels are dropped from a waiting queue.
    speaker = new DeviceIteminfo(false);
    speaker->m_id = 77;
    speaker->m_connStatus = 0;  // offline: the tasks wait
    manager->addAlarmTask(speaker, 1, "a.wav", 1);
    manager->addAlarmTask(speaker, 2, "b.wav", 1);
    manager->removeChannelTasks(speaker, {1, 5});
    // Channel 5 has no task and changes nothing; channel 1 loses its task and channel 2 keeps its
    // own.
    ASSERT_EQ(manager->tasksOf(speaker).size(), 1);
    EXPECT_EQ(manager->tasksOf(speaker)[0].channel, 2);
}

TEST_F(SpeakerLinks, ACellEndingItsUseAsTheSpeakerRecordGoesStartsNothingOnIt)
{
    // Cells end their use on code 103 by handing the speaker back; the
    // record is half destroyed by then, so the queued alarm audio must not
    // start on it.
    QObject::connect(manager.get(), &IPSpeakerManager::ipSpeakerStatusSig,
                     [this](QObject *, DeviceIteminfo *sp, int code, const QString &, int, int) {
                         // This runs inside the manager's own signal, so stopPlayFile re-enters
                         // the manager while it is still closing the link. The fixture's handler
                         // was connected first and so has already noted the code.
                         if (code == IPSpeakerManager::TakenAway)
                             manager->stopPlayFile(sp);
                     });
    const QString tone = makeTone(dir, 500, 0.2);
    QString error;
    ASSERT_TRUE(manager->playFile(speaker, 3, &error, tone, -1, &cellA));
    manager->addAlarmTask(speaker, 8, tone, 1);
    // Without a waiting task the hand-back would have nothing to start and the test would prove
    // nothing.
    ASSERT_EQ(manager->tasksOf(speaker).size(), 1);
    // Empty texts: what a stray read of the destroyed record would find
    // stays readable, so a wrong start shows as a notice, not a crash.
    speaker->m_address.clear();
    speaker->m_name.clear();
    speaker->m_user.clear();
    speaker->m_password.clear();
    const DeviceIteminfo *gone = speaker;
    delete speaker;
    speaker = nullptr;
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().owner, &cellA);
    EXPECT_EQ(heard.back().code, IPSpeakerManager::TakenAway);
    EXPECT_EQ(manager->modeOf(const_cast<DeviceIteminfo *>(gone)), 0);
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(" | ").toStdString();
}

TEST_F(SpeakerLinks, ATalkOrPlayOfACellCutsTheAlarmAudioAndTheQueuedAudioResumesAfter)
{
    const QString endless = makeTone(dir, 400, 0.3), queued = makeTone(dir, 700, 0.2), own = makeTone(dir, 560, 0.2);
    struct Case {
        const char *use;
        bool talk;
    } cases[] = {{"talk", true}, {"file play", false}};
    for (const Case &c : cases) {
        // Clearing the simulator lets each case count its own sessions; otherwise the second would
        // see six instead of three.
        sim.command("ipspeaker", "clear");
        heard.clear();
        // This audio does not end by itself, so the cell's use is what cuts it.
        manager->addAlarmTask(speaker, 9, endless, -1);
        manager->addAlarmTask(speaker, 9, queued, 1);
        ASSERT_TRUE(waitUntil([&] { return totalPlays() >= 1; })) << c.use;
        QString error;
        ASSERT_TRUE(c.talk ? manager->startTalk(speaker, 5, &error, &cellA)
                           : manager->playFile(speaker, 5, &error, own, 1, &cellA))
            << c.use;
        ASSERT_TRUE(waitUntil([&] { return heardCode(&cellA, IPSpeakerManager::Connected); })) << c.use;
        const QList<IPSpeakerPlayTask> waiting = manager->tasksOf(speaker);
        ASSERT_EQ(waiting.size(), 1) << c.use << ": the cut alarm audio is not queued again";
        EXPECT_EQ(waiting[0].path, queued) << c.use;
        manager->playNextTask(speaker);  // the cell ends its use
        ASSERT_TRUE(waitUntil([&] { return manager->modeOf(speaker) == 0; })) << c.use;
        const QJsonArray got = sessions();
        // The cut alarm audio, the cell's use, then the queued alarm audio; the last is known by
        // its 700 Hz.
        ASSERT_EQ(got.size(), 3) << c.use;
        EXPECT_NEAR(got[2].toObject()["pitch"].toInt(), 700, 10) << c.use;
    }
}

} // namespace

namespace {

// A talk takes the speaker from the cell that talked or played on it; that
// cell is told first (code 103) and hands the speaker back as cells do. The
// new talk goes on: the old user's hand-back happened before it started.
TEST_F(SpeakerLinks, ATalkTakingTheSpeakerTellsItsFormerUserWhoseHandBackLeavesTheNewTalk)
{
    QObject::connect(manager.get(), &IPSpeakerManager::ipSpeakerStatusSig,
                     [this](QObject *owner, DeviceIteminfo *sp, int code, const QString &, int, int) {
                         // One connection made before the loop serves both cases; connecting
                         // inside it would hand the speaker back twice in the second. The owner
                         // check limits the hand-back to cellA.
                         if (code == IPSpeakerManager::TakenAway && owner == &cellA)
                             manager->stopPlayFile(sp);
                     });
    const QString tone = makeTone(dir, 500, 0.2);
    struct Case {
        const char *first;
        bool talk;
    } cases[] = {{"talk", true}, {"file play", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        // Codes left from the first case would satisfy the waits of the second.
        heard.clear();
        QString error;
        if (c.talk)
            ASSERT_TRUE(manager->startTalk(speaker, 3, &error, &cellA));
        else
            ASSERT_TRUE(manager->playFile(speaker, 3, &error, tone, -1, &cellA));
        ASSERT_TRUE(waitUntil([&] { return heardCode(&cellA, IPSpeakerManager::Connected); }));
        ASSERT_TRUE(manager->startTalk(speaker, 4, &error, &cellB));
        EXPECT_TRUE(heardCode(&cellA, IPSpeakerManager::TakenAway));
        EXPECT_EQ(manager->modeOf(speaker), IPSpeakerManager::Talk);
        // The old user was on channel 3; channel 4 shows that the hand-back did not end or replace
        // the new talk.
        EXPECT_EQ(manager->channelOf(speaker), 4);
        ASSERT_TRUE(waitUntil([&] { return heardCode(&cellB, IPSpeakerManager::Connected); }));
        EXPECT_FALSE(heardCode(&cellB, IPSpeakerManager::TakenAway));
        manager->stopPlayFile(speaker);
        ASSERT_TRUE(waitUntil([&] { return manager->modeOf(speaker) == 0; }));
    }
}

} // namespace
