// The live alarm list: which linkage actions an alarm start runs, the 30005 ms
// local recording on the injected clock, snapshots on the list's worker (rows
// found by id, pushed-out rows never touched, the GUI thread never waiting),
// the sound queue, the filters and the 500-row limit, the e-mail text, and
// the release of a channel's alarm closing its record-index row.
#include "alarm_tablemodel.h"
#include "date_text.h"
#include "ydalarmeventmodel.h"
#include "ydchannelalarmconfig.h"
#include "ydchanneldata.h"

#include "device_login_mode.h"
#include "language_text.h"
#include "test_support.h"
#include "alarm_case_clock.h"
#include "yd_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// A made-up address that stands for a device. No object lies behind it, so the hooks below may
// compare or store the pointer but must not read through it.
DeviceIteminfo *const kDevice = reinterpret_cast<DeviceIteminfo *>(0x1000);

// Plays nothing: play() only notes the setting key, so a test reads which sounds started and in
// what order. The list and the flag belong to the fixture and have to outlive every sound the
// model holds. One flag serves all the sounds, so setting it finishes whichever one is current.
class FakeSound : public AlarmSound {
public:
    FakeSound(QString key, QStringList *played, bool *finished) : m_key(std::move(key)), m_played(played), m_finished(finished) {}
    void play() override { m_played->append(m_key); }
    bool isFinished() const override { return *m_finished; }

private:
    QString m_key;
    QStringList *m_played;
    bool *m_finished;
};

// Runs a real alarm_tablemodel against hooks that record their calls as text. The hooks read the
// fixture's members when they are called, so a test that flips armed, popupMode or recordResult
// changes how the next alarm is handled, without installing anything again.
class AlarmList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Text number n reads "tn" in this table, so an expected "t7" in a test below means text
        // number 7, whatever the wording in a real language.
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n";
        for (int i = 0; i < 4000; ++i) // past the last text number
            xml += "<string>t" + QByteArray::number(i) + "</string>\n";
        xml += "</resources>\n";
        loadLanguageTable(dir.write(QStringLiteral("lang.xml"), xml));
        DeviceLoginMode = 0;
        // Tests of several set-ups call SetUp again: start from nothing.
        model.reset();
        // Cleared only once the model is gone: its rows and sessions hold plain pointers to these
        // channels, and the linkage hook hands out plain pointers to the configs.
        channels.clear();
        configs.clear();
        calls.clear();
        played.clear();
        mails.clear();
        toasts.clear();
        armed = splashHidden = soundOn = streamOpens = true;
        soundFinished = false;
        popupMode = 1;
        recordResult = 0;
        captureResult = 0;
        // The snapshot test waits for this to become non-null as the sign that the worker has
        // reached the device call, so a value left from before would end that wait too early.
        captureThread = nullptr;
        // Channel i gets ID 100 + i and number i, both on device 7. The number has to match the
        // position in the vectors, because the hooks index channels and configs by it.
        for (int i = 0; i < 2; ++i) {
            auto c = std::make_unique<ydChannelData>();
            c->row.ID = 100 + i;
            c->row.DeviceID = 7;
            c->row.NO = i;
            channels.push_back(std::move(c));
            auto cfg = std::make_unique<YdChannelAlarmConfig>(100 + i, true);
            cfg->fillDefaults();
            // Takes the triggers out of the defaults again, so no alarm kind is linked to any of
            // these actions until a test sets it.
            cfg->TriggerCapture = cfg->TriggerRecord = cfg->TriggerPopup = cfg->TriggerSound = cfg->TriggerEmail =
                AlarmKindSet();
            configs.push_back(std::move(cfg));
        }
        model = std::make_unique<alarm_tablemodel>();
        AlarmListHooks &h = model->hooks();
        // A channel number outside the vector gives an empty list, not a failure: the alarm then
        // belongs to no channel.
        h.channelsForAlarm = [this](DeviceIteminfo *, int ch) {
            return ch >= 0 && ch < int(channels.size()) ? QList<ydChannelData *>{channels[ch].get()}
                                                        : QList<ydChannelData *>{};
        };
        h.linkageOf = [this](ydChannelData *c) { return configs[c->channelIndex()].get(); };
        h.isArmedNow = [this](const YdChannelAlarmConfig *, int) { return armed; };
        h.splashHidden = [this] { return splashHidden; };
        h.popupMode = [this] { return popupMode; };
        h.soundOn = [this] { return soundOn; };
        h.hasDeviceObject = [](ydChannelData *) { return true; };
        // The stream handle is a made-up non-null value, 0x500 for channel 0 and 0x501 for channel
        // 1. Non-null counts as an open stream. The record and close hooks take it but never use
        // it.
        h.openAlarmStream = [this](ydChannelData *c, const QByteArray &json) -> void * {
            calls << QStringLiteral("open %1 %2").arg(c->id()).arg(QString::fromUtf8(json));
            return streamOpens ? reinterpret_cast<void *>(0x500 + c->channelIndex()) : nullptr;
        };
        h.startLocalRecord = [this](ydChannelData *c, void *, const QByteArray &) {
            calls << QStringLiteral("record %1").arg(c->id());
            return recordResult;
        };
        h.closeAlarmStream = [this](ydChannelData *c, void *) { calls << QStringLiteral("close %1").arg(c->id()); };
        // The time in milliseconds is part of the path, so recordings started at different clock
        // times get different names, and an equal path on two rows means one shared file.
        h.recordPath = [](const QDateTime &t, ydChannelData *c) {
            return QStringLiteral("/rec/%1-%2.mp4").arg(c->id()).arg(t.toMSecsSinceEpoch());
        };
        h.capturePath = [](const QDateTime &t, ydChannelData *c, int kind) {
            return QStringLiteral("/pic/%1-%2-%3.jpg").arg(c->id()).arg(kind).arg(t.toMSecsSinceEpoch());
        };
        h.beginAlarmRecord = [this](ydChannelData *c, DeviceIteminfo *, const QString &, int kind, const QDateTime &) {
            calls << QStringLiteral("index begin %1 %2").arg(c->id()).arg(kind);
        };
        h.endAlarmRecord = [this](ydChannelData *c) { calls << QStringLiteral("index end %1").arg(c->id()); };
        // Runs on the model's worker thread, so it touches only the atomics and the semaphore and
        // leaves the calls list to the GUI thread. The thread is stored before the gate is tried:
        // a test that holds the gate can then see that the worker is inside the call. Taking the
        // permit and giving it straight back lets every snapshot through while the gate is open.
        h.captureFromDevice = [this](devBase *, const AlarmCaptureRequest &r, const QByteArray &) {
            captureThread = QThread::currentThread();
            gate.acquire();
            gate.release();
            ++captures;
            return r.path.contains("fail") ? -1 : captureResult.load();
        };
        h.showPopup = [this](ydChannelData *c, alarm_modelitem *, const QJsonObject &) {
            calls << QStringLiteral("popup %1").arg(c->id());
        };
        h.showFullScreen = [this](ydChannelData *c) { calls << QStringLiteral("full %1").arg(c->id()); };
        h.removePopupChannel = [this](ydChannelData *c) { calls << QStringLiteral("unpop %1").arg(c->id()); };
        h.makeSound = [this](const QString &key) { return std::make_unique<FakeSound>(key, &played, &soundFinished); };
        h.sendMail = [this](const QString &subject, const QString &body) {
            calls << QStringLiteral("mail ") + subject;
            mails << body;
            return true;
        };
        h.failureToast = [this](const QString &text) { toasts << text; };
        // Leaves at least one permit without adding another each time a test calls SetUp again.
        // With two permits, a test that takes one would no longer block the worker.
        if (gate.available() == 0)
            gate.release();
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order of declaration, so the gate and the recorded
        // lists would go before the model. Resetting it here ends the model while everything its
        // hooks use is still alive.
        model.reset();
        DeviceLoginMode = 0;
    }

    // Raises one alarm at the clock's present time, where state 1 is a start and state 0 an end.
    // The new row goes to the front of the list, which is why the tests read rows().first() right
    // after a call.
    AlarmLogStatement alarm(int channel, int kind, int state)
    {
        AlarmCacheEntry e;
        e.kind = kind;
        e.channel = channel;
        e.state = state;
        e.time = clock.now();
        return model->addAlarm(kDevice, e);
    }
    // Counts by prefix. The trailing space in "record " or "close " closes off the verb, and the
    // IDs 100 and 101 have the same length, so "close 100" can't match a call for the other
    // channel.
    int countCalls(const QString &prefix) const
    {
        int n = 0;
        for (const QString &c : calls)
            n += c.startsWith(prefix);
        return n;
    }
    // Runs the GUI thread's queued calls until `done` or 5 s.
    template <typename F> bool pumpUntil(F done)
    {
        // Measured in real time, unlike the alarm clock, because it waits for a real worker
        // thread. The worker's results reach the model only while events are processed here. The
        // condition is asked once more at the end, so running out of time returns false and fails
        // the caller's assertion.
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 5000) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return done();
    }
    // Moving the clock alone ends nothing: the model looks at its due times in checkTimers. With
    // both steps in one call, a recording of 30 s is tested without waiting.
    void advance(qint64 ms)
    {
        clock.advance(ms);
        model->checkTimers();
    }

    yd::test::TempDir dir;
    yd::ManualClock &clock = yd::test::alarmCaseClock(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    // Built from clock, so it has to stay declared after it.
    yd::ScopedClock clockGuard{clock};
    std::vector<std::unique_ptr<ydChannelData>> channels;
    std::vector<std::unique_ptr<YdChannelAlarmConfig>> configs;
    std::unique_ptr<alarm_tablemodel> model;
    QStringList calls, played, mails;
    QStringList toasts;
    bool armed = true, splashHidden = true, soundOn = true, soundFinished = false, streamOpens = true;
    int popupMode = 1, recordResult = 0;
    // Atomic because the worker reads or writes them inside the capture hook while the GUI thread
    // sets and checks them.
    std::atomic<int> captureResult{0}, captures{0};
    std::atomic<QThread *> captureThread{nullptr};
    // Starts without a permit; SetUp gives it the first one. Holding that permit freezes the
    // worker inside a snapshot.
    QSemaphore gate;
};

TEST_F(AlarmList, EachTriggerRunsItsActionOnlyWhenArmed)
{
    struct Case {
        // A pointer to member lets one loop set a different trigger of the config in each case.
        AlarmKindSet YdChannelAlarmConfig::*trigger;
        const char *action;
    };
    const Case cases[] = {
        {&YdChannelAlarmConfig::TriggerRecord, "record "},
        {&YdChannelAlarmConfig::TriggerPopup, "popup "},
        {&YdChannelAlarmConfig::TriggerEmail, "mail "},
    };
    for (const Case &c : cases) {
        for (bool isArmed : {true, false}) {
            // Google Test has already run SetUp once. Running it for each of the six combinations
            // gives an empty call list and a new model, so the counts below never add up across
            // cases.
            SetUp();
            armed = isArmed;
            (configs[0].get()->*c.trigger).set(0);
            alarm(0, 0, 1);
            EXPECT_EQ(countCalls(c.action), isArmed ? 1 : 0) << c.action << " armed " << isArmed;
            // Another kind is not linked.
            alarm(0, 1, 1);
            // The count has not moved: the second alarm is of kind 1, and only kind 0 was put in
            // the trigger.
            EXPECT_EQ(countCalls(c.action), isArmed ? 1 : 0) << c.action;
            // Both alarms are listed in either case. The schedule holds back the actions, not the
            // rows.
            EXPECT_EQ(model->rows().size(), 2);
            // Google Test calls TearDown again after the last round, which does no harm because
            // resetting an empty model pointer does nothing.
            TearDown();
        }
    }
}

// The IP speaker serving a channel hears of each alarm start of every kind,
// linked or not (its own rows decide what it plays); ends tell it nothing.
TEST_F(AlarmList, EachAlarmStartReachesTheSpeakerSeamOnce)
{
    QStringList heard;
    // Holds heard by reference, so no alarm may be raised once this test's body has ended.
    model->hooks().speakerAlarm = [&](ydChannelData *c, int kind) {
        heard << QStringLiteral("%1 %2").arg(c == channels[0].get() ? "ch0" : "other").arg(kind);
    };
    // The cases run in order on one model, each start followed by its own end. No trigger is set,
    // so every call heard comes from an unlinked kind.
    const struct {
        int kind, state;
        QStringList expected;
    } cases[] = {
        {0, 1, {"ch0 0"}},
        {0, 0, {}},
        {1, 1, {"ch0 1"}},
        {1, 0, {}},
    };
    for (const auto &c : cases) {
        heard.clear();
        alarm(0, c.kind, c.state);
        EXPECT_EQ(heard, c.expected) << c.kind << " state " << c.state;
    }
}

TEST_F(AlarmList, RecordingLastsFromItsStartAndIsNotProlonged)
{
    configs[0]->TriggerRecord.set(0);
    // The stream type ends up in the request for the stream: 1 has to come out as "sub stream" in
    // the JSON text passed to openAlarmStream.
    channels[0]->row.StreamType = 1;
    alarm(0, 0, 1);
    ASSERT_TRUE(model->isRecording(channels[0].get()));
    EXPECT_EQ(countCalls("index begin 100 0"), 1);
    EXPECT_TRUE(calls.first().contains("\"stream type\":\"sub stream\"")) << calls.first().toStdString();
    const QString path = model->rows().first()->recordPath;
    EXPECT_FALSE(path.isEmpty());

    advance(10000);
    alarm(0, 0, 1); // still recording: the new row shows the running file
    // The clock is 10 s further on, so a second recording would have got another path. The equal
    // path shows that the row joined the running one.
    EXPECT_EQ(model->rows().first()->recordPath, path);
    EXPECT_TRUE(model->rows().first()->recordLinked);
    EXPECT_EQ(countCalls("open "), 1);

    // Brings the clock to exactly 1 ms before the end counted from the first alarm: 10000 + 20004
    // = 30004 of 30005 ms. Had the second alarm prolonged the recording, the next millisecond
    // would not end it.
    advance(alarm_tablemodel::kRecordMs - 10000 - 1);
    EXPECT_TRUE(model->isRecording(channels[0].get()));
    EXPECT_EQ(countCalls("close "), 0);
    advance(1);
    EXPECT_FALSE(model->isRecording(channels[0].get()));
    EXPECT_EQ(countCalls("close 100"), 1);
    EXPECT_EQ(countCalls("index end 100"), 1);

    alarm(0, 0, 1); // the next start after the end records anew
    EXPECT_EQ(countCalls("open "), 2);
}

TEST_F(AlarmList, FailedFileStartIsNotRetriedBeforeTheRecordingEnds)
{
    configs[0]->TriggerRecord.set(0);
    // The stream opens but the file can't be started, which is a different path from having no
    // stream at all.
    recordResult = -1;
    alarm(0, 0, 1);
    EXPECT_EQ(toasts, QStringList{"t7"});
    const alarm_modelitem *row = model->rows().first();
    EXPECT_TRUE(row->recordPath.isEmpty());
    // The row counts as ended at once, with no path, so nothing offers a file that was never
    // written.
    EXPECT_TRUE(row->recordEnded);
    EXPECT_EQ(countCalls("index begin"), 0);
    advance(5000);
    alarm(0, 0, 1);
    // The session with its open stream still exists 5 s later, and that keeps the second alarm
    // from trying the file again.
    EXPECT_EQ(countCalls("record "), 1);
    advance(alarm_tablemodel::kRecordMs);
    EXPECT_EQ(countCalls("close 100"), 1);
    EXPECT_EQ(countCalls("index end"), 0); // no index row was opened
    // Only after the session has ended does a new alarm try again, and this time the index row is
    // opened along with the file.
    recordResult = 0;
    alarm(0, 0, 1);
    EXPECT_EQ(countCalls("record "), 2);
    EXPECT_EQ(countCalls("index begin"), 1);
}

TEST_F(AlarmList, NoStreamMeansNoRecordingAndAnUnmarkedRow)
{
    configs[0]->TriggerRecord.set(0);
    // openAlarmStream now returns null. Without a stream no session is made, so the file is never
    // started and the row is not marked as linked to a recording.
    streamOpens = false;
    alarm(0, 0, 1);
    EXPECT_FALSE(model->isRecording(channels[0].get()));
    EXPECT_FALSE(model->rows().first()->recordLinked);
    EXPECT_EQ(countCalls("record "), 0);
}

TEST_F(AlarmList, ReleasedAlarmClosesItsRecordIndexRow)
{
    configs[0]->TriggerRecord.set(0);
    alarm(0, 0, 1);
    // Releasing the channel does at once what the end of the recording would have done later, and
    // also takes the channel out of the pop-up.
    model->removeChannel(channels[0].get());
    EXPECT_EQ(countCalls("index end 100"), 1);
    EXPECT_EQ(countCalls("close 100"), 1);
    EXPECT_EQ(countCalls("unpop 100"), 1);
    EXPECT_FALSE(model->hasSession(channels[0].get()));
    // Rows keep their texts but not the channel about to go.
    EXPECT_EQ(model->rows().first()->channel, nullptr);
    // The time at which the recording would have ended passes without a second close, because the
    // session went with the channel.
    advance(alarm_tablemodel::kRecordMs);
    EXPECT_EQ(countCalls("close 100"), 1);
}

// A logout releases the sessions of that device's channels through the
// device object still there: the recording's index row closes, the stream
// closes, the pop-up lets go. The channels stay, and so do their rows.
TEST_F(AlarmList, ALogoutReleasesOnlyThatDevicesSessionsAndKeepsItsRows)
{
    // Both alarms below come in with the same device pointer, so only the device ID of the channel
    // tells the two sessions apart.
    channels[1]->row.DeviceID = 8;
    configs[0]->TriggerRecord.set(0);
    configs[1]->TriggerRecord.set(0);
    QList<DeviceIteminfo *> dropped;
    model->hooks().dropDownloadsOfDevice = [&](DeviceIteminfo *d) { dropped << d; };
    alarm(0, 0, 1);
    alarm(1, 0, 1);
    ASSERT_TRUE(model->hasSession(channels[0].get()));
    // The predicate decides which sessions are released; the pointer is what the download hook is
    // given, once, as the check on dropped shows.
    model->removeDevice(kDevice, [](ydChannelData *c) { return c->deviceId() == 7; });
    EXPECT_FALSE(model->hasSession(channels[0].get()));
    EXPECT_TRUE(model->hasSession(channels[1].get())) << "another device's alarm goes on";
    EXPECT_EQ(countCalls("index end 100"), 1);
    EXPECT_EQ(countCalls("close 100"), 1);
    EXPECT_EQ(countCalls("unpop 100"), 1);
    EXPECT_EQ(countCalls("close 101"), 0);
    EXPECT_EQ(dropped, QList<DeviceIteminfo *>{kDevice});
    for (const alarm_modelitem *r : model->rows())
        EXPECT_NE(r->channel, nullptr) << "the channel outlives the login";
    advance(alarm_tablemodel::kRecordMs);
    EXPECT_EQ(countCalls("close 100"), 1) << "nothing left to end";
    // The other device's recording has run to its normal end, untouched by the logout.
    EXPECT_EQ(countCalls("close 101"), 1);
}

TEST_F(AlarmList, SnapshotRunsOnTheWorkerAndReachesTheRowById)
{
    configs[0]->TriggerCapture.set(0);
    // captureDone comes only when the event loop runs, so the test has to pump events before it
    // counts.
    QSignalSpy done(model.get(), &alarm_tablemodel::captureDone);
    alarm(0, 0, 1);
    // Read before any event is processed. The row carries its planned path from the start, and a
    // good snapshot leaves that path unchanged.
    const quint64 id = model->rows().first()->id;
    const QString path = model->rows().first()->capturePath;
    EXPECT_TRUE(model->rows().first()->captureLinked);
    ASSERT_TRUE(pumpUntil([&] { return done.count() == 1; }));
    // A snapshot taken on the GUI thread would freeze the window for as long as the device takes
    // to answer.
    EXPECT_NE(captureThread.load(), QThread::currentThread());
    EXPECT_EQ(done.at(0).at(0).toULongLong(), id);
    EXPECT_EQ(model->rowById(id)->capturePath, path);

    captureResult = -1; // a failed snapshot leaves no path
    alarm(0, 0, 1);
    ASSERT_TRUE(pumpUntil([&] { return done.count() == 2; }));
    EXPECT_TRUE(model->rows().first()->capturePath.isEmpty());
}

TEST_F(AlarmList, RowsGoneDuringASnapshotAreNeverTouchedAndTheGuiDoesNotWait)
{
    configs[0]->TriggerCapture.set(0);
    QSignalSpy done(model.get(), &alarm_tablemodel::captureDone);
    struct Case {
        const char *how;
        std::function<void()> remove;
        bool rowsGo;      // the rows leave the list
        int devicesCalls; // snapshots that reach the device
    };
    const Case cases[] = {
        {"cleared", [&] { model->clearAll(); }, true, 1},
        {"channel removed", [&] { model->removeChannel(channels[0].get()); }, false, 1},
        {"pushed out",
         [&] {
             // As many new rows as the list may hold push out both rows that wait for a snapshot.
             for (int i = 0; i < YdAlarmEventModel::kMaxRows; ++i)
                 alarm(1, 1, 1); // channel 1 has no snapshot linkage
         },
         true, 1},
    };
    for (const Case &c : cases) {
        done.clear();
        // Takes the only permit. The worker runs into the closed gate and stays there until this
        // thread opens it again.
        gate.acquire(); // the next snapshot blocks inside the device call
        const int before = captures;
        alarm(0, 0, 1);
        alarm(0, 0, 1); // a second job waits behind it
        // Rows are newest first, so index 1 is the first of the two alarms, the one whose snapshot
        // is blocked.
        const quint64 first = model->rows().at(1)->id;
        // Without this wait the first job could still be queued when the rows go. It would then be
        // dropped like the second one, and the device would see no call instead of one.
        ASSERT_TRUE(pumpUntil([&] { return captureThread.load() != nullptr; }));
        QElapsedTimer t;
        t.start();
        c.remove();
        // Only this thread can open the gate, so a removal that waited for the snapshot would hang
        // here for good. The 2 s merely leave room for a slow machine.
        EXPECT_LT(t.elapsed(), 2000) << c.how; // not waiting for the blocked snapshot
        EXPECT_EQ(model->rowById(first) == nullptr, c.rowsGo) << c.how;
        gate.release();
        // The worker has to finish first and the events have to be processed after it, or a late
        // result could still be on its way when the signals are counted.
        model->waitForWorker();
        QCoreApplication::processEvents();
        // The waiting job of a row or channel that went is never taken.
        EXPECT_EQ(captures - before, c.devicesCalls) << c.how;
        // A late snapshot reaches only a row still listed.
        EXPECT_EQ(done.count(), c.rowsGo ? 0 : 1) << c.how;
        // Removing the channel leaves its rows in the list, so the blocked snapshot still finds
        // its row by id and reports it.
        if (!c.rowsGo) {
            ASSERT_EQ(done.count(), 1);
            EXPECT_EQ(done.at(0).at(0).toULongLong(), first);
        }
        // Set back to null so that the next round waits for its own snapshot and is not satisfied
        // by this one.
        captureThread = nullptr;
        model->clearAll();
    }
}

TEST_F(AlarmList, SoundQueueKeepsOneEntryPerKind)
{
    for (int ch : {0, 1})
        for (int kind : {0, 1})
            configs[ch]->TriggerSound.set(kind);
    alarm(0, 0, 1);
    // The first sound starts at once and becomes the current one. It is not counted among the
    // queued sounds.
    EXPECT_EQ(played, QStringList{"sound/motiondetection"});
    alarm(1, 0, 1); // same kind as the current one: nothing
    alarm(0, 1, 1);
    alarm(1, 1, 1); // same kind as a queued one: nothing
    EXPECT_EQ(model->queuedSounds(), 1);
    alarm(1, 1, 0); // end of the queued kind on another channel: stays
    EXPECT_EQ(model->queuedSounds(), 1);
    alarm(0, 1, 0); // its own channel's end removes it
    EXPECT_EQ(model->queuedSounds(), 0);

    alarm(0, 1, 1);
    // Kind 1 was queued behind kind 0. When the current sound's alarm ends, the queue moves on
    // without waiting for soundTick.
    alarm(0, 0, 0); // end of the current sound: the next one plays
    EXPECT_EQ(played, (QStringList{"sound/motiondetection", "sound/alarminput"}));
    EXPECT_EQ(model->currentSoundKind(), 1);
    model->soundTick();
    EXPECT_EQ(model->currentSoundKind(), 1); // not finished yet
    soundFinished = true;
    // The tick drops a finished sound, and with nothing queued the current kind becomes -1.
    model->soundTick();
    EXPECT_EQ(model->currentSoundKind(), -1);

    // With the sound switched off the alarm is neither played nor queued, so it can't sound later
    // when the switch is turned on again.
    soundOn = false;
    alarm(0, 0, 1);
    EXPECT_EQ(model->queuedSounds(), 0);
    EXPECT_EQ(model->currentSoundKind(), -1);
}

TEST_F(AlarmList, AnAlarmEndTakesBackItsSoundAfterTheScheduleClosed)
{
    for (int kind : {0, 1})
        configs[0]->TriggerSound.set(kind);
    alarm(0, 0, 1); // plays
    alarm(0, 1, 1); // waits
    ASSERT_EQ(model->currentSoundKind(), 0);
    ASSERT_EQ(model->queuedSounds(), 1);
    armed = false; // the schedule closes while both alarms are on
    // The end has to find its sound without asking the schedule first. If an end were handled only
    // while armed, a sound started before the schedule closed would have nothing to take it back.
    alarm(0, 1, 0);
    EXPECT_EQ(model->queuedSounds(), 0) << "the waiting sound of an ended alarm stays queued";
    alarm(0, 0, 0);
    EXPECT_EQ(model->currentSoundKind(), -1) << "the sound of an ended alarm stays current";
}

TEST_F(AlarmList, SoundSettingKeysByKind)
{
    // The first two rows are kinds with a key of their own. The last row, 3, 15 and 99, has none
    // and falls back to the motion key, so an unknown kind still has a sound setting.
    const std::pair<int, const char *> cases[] = {
        {0, "motiondetection"}, {1, "alarminput"},   {2, "videoexception"},     {9, "vtrexception"},
        {17, "offlineexception"}, {42, "sensorexception"}, {46, "firedetectexception"}, {47, "measureexception"},
        {3, "motiondetection"},   {15, "motiondetection"}, {99, "motiondetection"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(alarm_tablemodel::soundSettingKey(c.first), QStringLiteral("sound/") + c.second) << c.first;
}

TEST_F(AlarmList, PopupModesAndTheStartUpGate)
{
    for (int ch : {0, 1})
        for (int kind : {0, 2, 17})
            configs[ch]->TriggerPopup.set(kind);
    popupMode = 2; // full screen ignores video loss and lost connections
    alarm(0, 2, 1);
    alarm(0, 17, 1);
    EXPECT_EQ(countCalls("full "), 0);
    // The channel counts as held after these alarms although no full-screen window came up for
    // them.
    EXPECT_TRUE(model->popupHeld(channels[0].get()));
    alarm(0, 0, 1);
    EXPECT_EQ(countCalls("full 100"), 1);
    // The hold ends by the clock, kPopupHoldMs after the alarm.
    advance(alarm_tablemodel::kPopupHoldMs);
    EXPECT_FALSE(model->popupHeld(channels[0].get()));

    // Before the splash screen was seen hidden only the pop-up is left out:
    // the alarm is listed with its other actions, and every channel of the
    // entry is handled (dropping the row left its recording and snapshot
    // running for an alarm nobody saw, and skipped the channels after it).
    SetUp();
    splashHidden = false;
    // One alarm entry now maps to both channels, as needed to show that the loop over them is not
    // cut short by the first.
    model->hooks().channelsForAlarm = [this](DeviceIteminfo *, int) {
        return QList<ydChannelData *>{channels[0].get(), channels[1].get()};
    };
    for (int ch : {0, 1}) {
        configs[ch]->TriggerPopup.set(0);
        configs[ch]->TriggerRecord.set(0);
    }
    configs[0]->TriggerSound.set(0);
    alarm(0, 0, 1);
    EXPECT_EQ(model->rows().size(), 2);
    EXPECT_EQ(countCalls("popup "), 0);
    EXPECT_EQ(countCalls("record "), 2);
    EXPECT_EQ(played, QStringList{"sound/motiondetection"});
    splashHidden = true;
    alarm(0, 0, 1);
    // Two rows from each of the two alarms. Only the second alarm, raised with the splash screen
    // gone, brings up the pop-ups.
    EXPECT_EQ(model->rows().size(), 4);
    EXPECT_EQ(countCalls("popup 100"), 1);
    EXPECT_EQ(countCalls("popup 101"), 1);
}

// An unchecked kind drops that channel's row only: the next channel of the
// same alarm, with the kind checked, is listed (it was skipped before).
TEST_F(AlarmList, KindCheckFlagDropsUncheckedKinds)
{
    model->hooks().alarmKindCheckFlag = true;
    model->hooks().channelsForAlarm = [this](DeviceIteminfo *, int) {
        return QList<ydChannelData *>{channels[0].get(), channels[1].get()};
    };
    const struct {
        int kind;
        quint8 check0, check1;
        // The last case expects {1, 0}: channel 0 is handled first, and the row of channel 1 then
        // goes in front of it.
        QList<int> listed; // channel indexes of the rows, newest first
    } cases[] = {
        {0, 0, 1, {1}},
        {0, 1, 0, {0}},
        {0, 0, 0, {}},
        {1, 1, 1, {1, 0}},
    };
    for (const auto &c : cases) {
        model->clearAll();
        configs[0]->Checkbox[c.kind] = c.check0;
        configs[1]->Checkbox[c.kind] = c.check1;
        // Only channel 0 gets level 2, so the check below shows that each row takes its level from
        // its own channel's config.
        configs[0]->AlarmLevel[c.kind] = 2;
        alarm(0, c.kind, 1);
        QList<int> listed;
        for (const alarm_modelitem *r : model->rows()) {
            listed << r->channel->channelIndex();
            EXPECT_EQ(r->level, r->channel == channels[0].get() ? 2 : 0) << c.kind;
        }
        EXPECT_EQ(listed, c.listed) << c.kind << " " << int(c.check0) << int(c.check1);
    }
}

TEST_F(AlarmList, FiltersAlwaysShowDeviceLevelKindsAndTrimTo500)
{
    // The first set holds the groups to show, the second the levels. Both have to match, except
    // for the kinds that are always shown.
    model->setFilters({0}, {0});
    alarm(0, 0, 1); // group 0
    alarm(0, 1, 1); // group 1: hidden
    alarm(0, 17, 1); // connection lost: always shown
    alarm(0, 13, 1); // channel mode: always shown
    EXPECT_EQ(model->rows().size(), 4);
    EXPECT_EQ(model->eventModel()->rowCount(), 3);

    // The level is set in the config before the alarm comes in. The first row of kind 0 keeps
    // level 0, so only the new one is hidden.
    configs[0]->AlarmLevel[0] = 3;
    alarm(0, 0, 1); // level 3 is filtered out
    EXPECT_EQ(model->eventModel()->rowCount(), 3);
    model->setFilters({0, 1}, {0, 3});
    EXPECT_EQ(model->eventModel()->rowCount(), 5);

    // Hidden rows are kept until the next refilter trims past 500.
    model->setFilters({1}, {0});
    for (int i = 0; i < 600; ++i)
        alarm(0, 0, i % 2);
    // 5 rows from above and 600 new ones. They are of group 0, which the filter now hides, and
    // hidden rows are not trimmed as they arrive.
    EXPECT_EQ(model->rows().size(), 605);
    model->applyFilters();
    EXPECT_EQ(model->rows().size(), alarm_tablemodel::kMaxRows);
}

TEST_F(AlarmList, MailTextNamesKindTimeAndPlace)
{
    configs[0]->TriggerEmail.set(0);
    configs[0]->TriggerEmail.set(17);
    alarm(0, 0, 1);
    alarm(0, 17, 1);
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(countCalls("mail t4"), 2);
    const QString time = formatDateTime(clock.now(), "yyyy-MM-dd hh:mm:ss");
    // The motion alarm came first, so it is the second row.
    const alarm_modelitem *motion = model->rows().at(1);
    // Three lines for kind, time and place, each ending in a space and CR LF. Any change to this
    // spacing changes the mail that users receive.
    EXPECT_EQ(mails[0], "t12: t145 \r\nt11: " + time + " \r\nt10: " + motion->deviceName + " " + motion->channelName +
                            " \r\n");
    // A device-level kind names the device alone.
    EXPECT_TRUE(mails[1].endsWith("t10: " + motion->deviceName + " \r\n")) << mails[1].toStdString();
    EXPECT_TRUE(mails[1].startsWith("t12: t1720 \r\n")) << mails[1].toStdString();
}

TEST_F(AlarmList, HandlingRecordsFindTheirRowById)
{
    alarm(0, 0, 1);
    alarm(0, 1, 1);
    QSignalSpy spy(model.get(), &alarm_tablemodel::updateProcessReq);
    const quint64 id = model->rows().at(1)->id;
    model->addProcessRecord(id, {"admin", "checked", clock.now()});
    // No row has this id. The record is dropped without a signal, so a handling note for a row
    // that has gone does no harm.
    model->addProcessRecord(id + 1000, {"admin", "nobody", clock.now()});
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toULongLong(), id);
    ASSERT_EQ(model->rows().at(1)->processRecords.size(), 1);
    EXPECT_EQ(model->rows().at(1)->processRecords.first()->comment, "checked");
    EXPECT_TRUE(model->rows().at(0)->processRecords.isEmpty());
}

TEST_F(AlarmList, MapNoticeOnlyForChannelsOnAMap)
{
    QSignalSpy spy(model.get(), &alarm_tablemodel::sendAlarmInfoForEmap);
    // Only channel 1 is on a map, so only the second alarm may send a notice, and its second
    // argument is that channel's ID.
    model->hooks().onMap = [this](ydChannelData *c) { return c == channels[1].get(); };
    alarm(0, 0, 1);
    alarm(1, 0, 1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toULongLong(), 101u);
    QSignalSpy cleared(model.get(), &alarm_tablemodel::clearAllAlarmForEmap);
    model->clearAll();
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(model->rows().isEmpty());
}

// The lambda handed to setAlarmDestroyedHook captures nothing, so it reaches the model through
// this pointer.
alarm_tablemodel *g_hookedList = nullptr;

TEST_F(AlarmList, ADeletedChannelItemFirstClosesItsAlarmSession)
{
    configs[0]->TriggerRecord.set(0);
    alarm(0, 0, 1);
    g_hookedList = model.get();
    ydChannelData::setAlarmDestroyedHook([](ydChannelData *c) { g_hookedList->removeChannel(c); });
    // Deleting the channel runs the hook, which closes the session while the item can still be
    // asked for its ID.
    channels[0].reset();
    // The hook is static and outlives this test. Left in place, it would call into a deleted model
    // when the remaining channels go.
    ydChannelData::setAlarmDestroyedHook(nullptr);
    EXPECT_EQ(countCalls("index end 100"), 1);
    EXPECT_EQ(countCalls("close 100"), 1);
    EXPECT_EQ(model->rows().first()->channel, nullptr);
    advance(alarm_tablemodel::kRecordMs); // nothing left to end
    EXPECT_EQ(countCalls("close 100"), 1);
}

TEST_F(AlarmList, DeviceRecordedChannelsDownloadTheAlarmPeriodInstead)
{
    struct Download {
        QDateTime from, to;
    };
    QList<Download> downloads;
    AlarmListHooks &h = model->hooks();
    h.deviceAlarmRecordFlag = true;
    h.deviceRecordsChannel = [](ydChannelData *) { return true; };
    h.downloadPeriod = [&](ydChannelData *, const QDateTime &from, const QDateTime &to, alarm_modelitem *) {
        downloads.append({from, to});
    };
    configs[0]->TriggerRecord.set(0);
    const QDateTime start = clock.now();
    alarm(0, 0, 1);
    EXPECT_EQ(countCalls("open "), 0); // the device records it: no local recording
    advance(20000);
    alarm(0, 0, 0);
    ASSERT_EQ(downloads.size(), 1);
    // The period begins 10 s before the alarm: a start at 10:00:00 and an end 20 s later ask for
    // 09:59:50 to 10:00:20.
    EXPECT_EQ(downloads[0].from, start.addSecs(-10));
    EXPECT_EQ(downloads[0].to, clock.now());
    // The first end used up the stored start, so a repeated end has none to offer and passes a
    // null time on.
    alarm(0, 0, 0); // an end without a stored start: a null start
    ASSERT_EQ(downloads.size(), 2);
    EXPECT_FALSE(downloads[1].from.isValid());
}

TEST_F(AlarmList, DeviceLogEntriesAreListedWithoutLinkage)
{
    // The kind is linked to three actions on purpose: the empty call list below then proves that
    // this way in skips linkage, not that nothing was linked.
    for (AlarmKindSet *trigger : {&configs[0]->TriggerRecord, &configs[0]->TriggerPopup, &configs[0]->TriggerEmail})
        trigger->set(15);
    AlarmCacheEntry e;
    e.kind = 15;
    e.state = 1;
    e.time = clock.now();
    e.json = QJsonObject{{"logInfo", QJsonObject{{"MainType", 0}, {"SubType", 8}, {"Operation", 3}}}};
    model->addCurDevJsonAlarm(kDevice, e);
    model->addCurDevJsonAlarm(nullptr, e); // no device: nothing
    ASSERT_EQ(model->rows().size(), 1);
    EXPECT_EQ(model->rows().first()->kind, 15);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
    EXPECT_EQ(model->eventModel()->rowCount(), 1);
}

TEST_F(AlarmList, StopWorkEndsTheWorkerThroughTheEventLoop)
{
    ASSERT_TRUE(model->workerRunning());
    // Only asks the worker to stop. The thread is seen as ended after events have been processed,
    // so the check pumps the loop first.
    model->stopWork();
    EXPECT_TRUE(pumpUntil([&] { return !model->workerRunning(); }));
}

TEST_F(AlarmList, DeviceLoginModeSoundsWithoutALinkageRecord)
{
    DeviceLoginMode = 1;
    // With no linkage record there is no trigger to look at. In this login mode the sound plays
    // all the same, but no session is opened for the channel.
    model->hooks().linkageOf = [](ydChannelData *) -> YdChannelAlarmConfig * { return nullptr; };
    alarm(0, 0, 1);
    EXPECT_EQ(played, QStringList{"sound/motiondetection"});
    EXPECT_EQ(model->currentSoundKind(), 0);
    alarm(0, 0, 0); // its end drops the current sound
    EXPECT_EQ(model->currentSoundKind(), -1);
    EXPECT_EQ(model->rows().size(), 2);
    EXPECT_FALSE(model->hasSession(channels[0].get()));
}

} // namespace
