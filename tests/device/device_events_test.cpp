// Device result events: payload copies, their bounds and terminators; the
// registries' callbacks without an SDK behind them; the device worker thread.

#include "session_fixture.h"

#include "devevents.h"
#include "yddev.h"
#include "yddevregistry.h"
#include "yddevregistry_p.h"
#include "yddevthread.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QSignalSpy>

#include <atomic>
#include <map>
#include <memory>
#include <chrono>
#include <future>
#include <set>
#include <cstring>
#include <thread>
#include <vector>

using namespace devtest;
using yd::test::waitUntil;

namespace {

// ---- events ----------------------------------------------------------------------

TEST(DevEvents, TextFormsCopyUpToTheFirstZeroWithTwoZeroBytesAfter)
{
    QDevDataEvent none(DevEventType::LoginResult, nullptr, nullptr);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.length, 0);
    EXPECT_EQ(none.result, -1);

    char text[] = "{\"status\": \"success\"}\0tail";
    QDevDataEvent e(DevEventType::LoginResult, text, &none);
    std::memset(text, 'x', sizeof text); // the event keeps its own copy
    EXPECT_EQ(e.length, 21);
    EXPECT_EQ(QByteArray(e.data), QByteArray("{\"status\": \"success\"}"));
    EXPECT_EQ(e.data[21], 0);
    EXPECT_EQ(e.data[22], 0);
    EXPECT_EQ(e.user, &none);

    QDevDataEvent m(DevEventType::ParamQuery, 17, -3, "abc", nullptr);
    EXPECT_EQ(m.msgId, 17);
    EXPECT_EQ(m.result, -3);
    EXPECT_EQ(m.payload(), QByteArray("abc"));

    // A bounded read never goes past the caller's buffer.
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    QDevDataEvent b(DevEventType::ParamSimple, 1, 0, unterminated, nullptr, 3);
    EXPECT_EQ(b.payload(), QByteArray("abc"));

    auto *n = QDevDataEvent::namedText(DevEventType::VendorMessage, "YdSDKChannelStatusEx", "{}", nullptr);
    EXPECT_EQ(n->name, QString("YdSDKChannelStatusEx"));
    EXPECT_EQ(n->payload(), QByteArray("{}"));
    delete n;
}

TEST(DevEvents, TextsAreCutAtFourMebibytes)
{
    struct Case {
        int size;
        int expected;
    } cases[] = {{kDevEventMaxCopy, kDevEventMaxCopy}, {kDevEventMaxCopy + 1, kDevEventMaxCopy}};
    for (const Case &c : cases) {
        std::string text(size_t(c.size), 'j');
        QDevDataEvent e(DevEventType::ParamQuery, 1, 0, text.c_str(), nullptr);
        EXPECT_EQ(e.length, c.expected) << c.size;
        EXPECT_EQ(e.data[c.expected], 0);
        EXPECT_EQ(e.data[c.expected + 1], 0);
        EXPECT_EQ(e.data[c.expected - 1], 'j');
    }
}

TEST(DevEvents, ByteFormsCopyExactlyTheLengthAndKeepALengthWithoutBytes)
{
    const char bytes[] = {1, 0, 2, 0, 3};
    struct Case {
        const char *what;
        const void *bytes;
        int length;
        bool hasData;
        int length2;
    } cases[] = {
        {"five bytes with zeros inside", bytes, 5, true, 5},
        {"length 0", bytes, 0, false, 0},
        {"null bytes, positive length", nullptr, 9, false, 9},
        {"negative length", bytes, -4, false, -4},
    };
    for (const Case &c : cases) {
        std::unique_ptr<QDevDataEvent> e(QDevDataEvent::namedBytes(DevEventType::FaceAlarmReport, "face", c.bytes, c.length, nullptr));
        EXPECT_EQ(e->data != nullptr, c.hasData) << c.what;
        EXPECT_EQ(e->length, c.length2) << c.what;
        EXPECT_EQ(e->name, QString("face"));
        if (c.hasData) {
            EXPECT_EQ(QByteArray(e->data, e->length), QByteArray(bytes, 5));
            EXPECT_EQ(e->data[5], 0);
            EXPECT_EQ(e->data[6], 0);
        }
    }
}

TEST(DevEvents, ReportAndPictureEventsHoldTheirBounds)
{
    std::string big(size_t(kDevEventMaxCopy) + 100, '\x07');
    QAlaramEvent a(DevEventType::DeviceReport, 610, big.data(), int(big.size()), nullptr);
    EXPECT_EQ(a.length, kDevEventMaxCopy);
    EXPECT_EQ(a.data[kDevEventMaxCopy], 0);
    EXPECT_EQ(a.data[kDevEventMaxCopy + 1], 0);

    QAlaramEvent negative(DevEventType::DeviceReport, 113, big.data(), -5, nullptr);
    EXPECT_EQ(negative.length, 0);
    ASSERT_NE(negative.data, nullptr);
    EXPECT_EQ(negative.data[0], 0);

    const char frame[3] = {'\xff', '\xd8', '\xff'};
    int owner = 0;
    QPicDataEvent p(DevEventType::PictureFrame, frame, 3, nullptr, &owner);
    EXPECT_EQ(p.length, 3);
    EXPECT_EQ(QByteArray(p.data, 3), QByteArray(frame, 3));
    EXPECT_EQ(p.owner, &owner);
}

// ---- registries and callbacks, no SDK behind them -------------------------------------

// The device layer's alarm handling, recorded while the test runs.
struct InstalledAlarms : AlarmRecorder {
    InstalledAlarms() { yd_dev_set_alarm_handling(this); }
    ~InstalledAlarms() override { yd_dev_set_alarm_handling(nullptr); }
};

// A device object of a login type no SDK family serves: registered like any
// other, but every facade call answers "unsupported".
struct Unserved {
    ydDev *device = yd_dev_create(99);
    ~Unserved() { yd_dev_destroy(reinterpret_cast<devBase **>(&device)); }
};

TEST(DevRegistry, MessagesGoToTheAlarmHandlingByExactNameOtherwiseToTheReceiver)
{
    InstalledAlarms alarms;
    EventSink sink;
    Unserved u;
    ydLoginParam login;
    login.receiver = &sink;
    u.device->login(login); // stores the receiver; the unsupported family refuses the start

    struct Case {
        const char *name;
        int alarmCode;   // -1: posted as event 1044
    } cases[] = {{"MsgHttpAlarmInfo", 65502}, {"OtherSDKAlarmStatus", 0}, {"msghttpalarminfo", -1},
                 {"YdSDKChannelStatusEx", -1}};
    for (const Case &c : cases)
        yd_dev_message_callback(c.name, "{\"a\": 1}", u.device);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(alarms.alarmCodes(), (std::vector<int>{65502, 0}));
    const auto posted = sink.ofType(DevEventType::VendorMessage);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].name, QString("msghttpalarminfo"));
    EXPECT_EQ(posted[1].name, QString("YdSDKChannelStatusEx"));
    EXPECT_EQ(posted[1].payload, QByteArray("{\"a\": 1}"));
    EXPECT_EQ(posted[1].user, u.device);
}

TEST(DevRegistry, ReportsOfAnUnregisteredDeviceAreDroppedButAlarmsStillReachTheAlarmHandling)
{
    InstalledAlarms alarms;
    EventSink sink;
    // Constructed without the registry: as a device object is between its
    // unregistration and its deletion.
    ydDev unregistered(99);
    Unserved u;
    ydLoginParam login;
    login.receiver = &sink;
    u.device->login(login);
    unregistered.login(login);

    const char report[] = {1, 2, 3, 0, 5};
    for (devBase *d : {static_cast<devBase *>(u.device), static_cast<devBase *>(&unregistered)}) {
        yd_dev_alarm_callback(610, report, 5, d);
        yd_dev_alarm_callback(861, report, 5, d);
        yd_dev_alarm_callback(4242, report, 5, d); // neither list: ignored
    }
    yd_dev_alarm_callback(610, report, 5, nullptr);
    QCoreApplication::sendPostedEvents();
    const auto reports = sink.ofType(DevEventType::DeviceReport);
    ASSERT_EQ(reports.size(), 1u) << "610 only for the registered device";
    EXPECT_EQ(reports[0].alarmType, 610);
    EXPECT_EQ(reports[0].payload, QByteArray(report, 5));
    EXPECT_EQ(reports[0].device, u.device);
    EXPECT_EQ(alarms.alarmCodes(), (std::vector<int>{861, 861}));
}

TEST(DevRegistry, DestroyOnANullReferenceDoesNothing)
{
    yd_dev_destroy(nullptr);
    devBase *none = nullptr;
    yd_dev_destroy(&none);
    Unserved u;
    devBase *d = u.device;
    EXPECT_TRUE(yd_dev_is_registered(d));
    yd_dev_destroy(&d);
    EXPECT_EQ(d, nullptr);
    EXPECT_FALSE(yd_dev_is_registered(u.device));
    u.device = nullptr;
}

// A device object whose information read waits until the test lets it go,
// as a slow device information copy at a burst of logins.
class SlowInfoDevice : public ydDev {
public:
    SlowInfoDevice() : ydDev(99) {}
    bool getDeviceInfo(QJsonObject &out) override
    {
        entered.set_value();
        release.wait_for(std::chrono::seconds(20));
        out = QJsonObject{{"GetAlarmChns", 3}};
        return true;
    }
    std::promise<void> entered;
    std::shared_future<void> release;
};

// Registers the device as yd_dev_create does.
void registerDevice(devBase *d)
{
    std::lock_guard<std::mutex> g(yddev::registries().deviceLock);
    yddev::registries().devices[d] = 1;
}

// A slow device logged in for `sink` and registered, whose login callback
// runs on its own thread and is held inside its read of the device until
// finish().
struct LoginCallbackRun {
    std::promise<void> releaser;
    std::thread thread;
    void start(SlowInfoDevice *d, EventSink &sink)
    {
        ydLoginParam login;
        login.receiver = &sink;
        d->login(login);
        registerDevice(d);
        d->release = releaser.get_future().share();
        std::future<void> entered = d->entered.get_future();
        thread = std::thread([d] { yd_dev_login_callback("{\"status\": \"success\"}", d); });
        entered.wait();
    }
    void finish()
    {
        releaser.set_value();
        thread.join();
    }
};

TEST(DevRegistry, LoginCallbackReadsTheDeviceWithoutHoldingTheDeviceLock)
{
    InstalledAlarms alarms;
    EventSink sink;
    auto *slow = new SlowInfoDevice;
    LoginCallbackRun run;
    run.start(slow, sink);
    // While the callback reads the device, the GUI thread can still create
    // and look up device objects.
    auto created = std::async(std::launch::async, [] {
        Unserved u;
        return yd_dev_is_registered(u.device);
    });
    const bool free = created.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    run.finish();
    EXPECT_TRUE(free) << "yd_dev_create waited for the login callback";
    EXPECT_TRUE(created.get());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(sink.ofType(DevEventType::LoginResult).size(), 1u);
    {
        std::lock_guard<std::mutex> g(alarms.mu);
        ASSERT_EQ(alarms.registrations.size(), 1u);
        EXPECT_EQ(alarms.registrations[0].alarmChannels, 3);
    }
    devBase *b = slow;
    yd_dev_destroy(&b);
}

TEST(DevRegistry, DestroyWaitsForALoginCallbackReadingTheDeviceWhichThenPostsNothing)
{
    InstalledAlarms alarms;
    EventSink sink;
    auto *slow = new SlowInfoDevice;
    LoginCallbackRun run;
    run.start(slow, sink);
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        devBase *b = slow;
        yd_dev_destroy(&b);
        destroyed = true;
    });
    // Unregistered at once, freed only after the callback is done with it.
    const bool unregistered = waitUntil([&] { return !yd_dev_is_registered(slow); });
    EXPECT_FALSE(destroyed.load());
    run.finish();
    destroyer.join();
    EXPECT_TRUE(unregistered) << "yd_dev_destroy waited for the lock instead of unregistering";
    EXPECT_TRUE(destroyed.load());
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(sink.ofType(DevEventType::LoginResult).empty());
    {
        std::lock_guard<std::mutex> g(alarms.mu);
        EXPECT_TRUE(alarms.registrations.empty());
    }
}

TEST(DevRegistry, NullHandlesAreNeverSessions)
{
    EXPECT_FALSE(yd_dev_session_exists(nullptr));
    EXPECT_EQ(yd_dev_unregister_session(nullptr), nullptr);
    Unserved u;
    // Opens that the SDK refuses free their context and register nothing.
    const int before = yd_dev_session_count();
    ydTaskParam task;
    EXPECT_EQ(u.device->searchRecordByDay(task), nullptr);
    EXPECT_EQ(u.device->openPreview(ydSessionParam()), nullptr);
    EXPECT_EQ(yd_dev_session_count(), before);
}

TEST(DevRegistry, P2pProgressGoesToTheRegisteredReceiverOnly)
{
    yd_dev_p2p_progress_callback("nobody listens");
    EventSink sink;
    yd_dev_set_p2p_progress_receiver(&sink);
    yd_dev_p2p_progress_callback("p2p connecting");
    yd_dev_set_p2p_progress_receiver(nullptr);
    yd_dev_p2p_progress_callback("after");
    QCoreApplication::sendPostedEvents();
    const auto got = sink.ofType(DevEventType::P2pProgress);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, QString("p2p connecting"));
    EXPECT_FALSE(got[0].hasData);
    EXPECT_EQ(got[0].user, nullptr);
}

// ---- device worker thread ----------------------------------------------------------------

TEST(DevThread, ItemsRunInOrderOnTheWorkerAndReportWhenTheTicketAsks)
{
    ydDevThread t;
    QSignalSpy finished(&t, &ydDevThread::finishedSig);
    QSignalSpy reset(&t, &ydDevThread::resetWorkSig);
    std::vector<int> order;
    std::mutex mu;
    std::atomic<bool> onWorker{true};
    const Qt::HANDLE gui = QThread::currentThreadId();
    auto item = [&](int n) {
        return [&, n](QSharedPointer<ydconRef>) {
            if (QThread::currentThreadId() == gui)
                onWorker = false;
            std::lock_guard<std::mutex> g(mu);
            order.push_back(n);
            return n * 10;
        };
    };
    auto ticket = [](int id, int notify) {
        auto r = QSharedPointer<ydconRef>::create();
        r->id = id;
        r->notify = notify;
        return r;
    };
    t.postWork(item(1), ticket(7, 1));
    t.postWork(item(2), ticket(8, 0)); // no report
    t.postWork(item(3));               // no ticket, no report
    t.postWork(ydDevCallback());       // empty: reset signal only
    t.postWork(item(4), ticket(9, 1));
    ASSERT_TRUE(waitUntil([&] { return finished.size() == 2 && reset.size() == 1; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(onWorker);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 7);
    EXPECT_EQ(finished.at(0).at(1).toInt(), 10);
    EXPECT_EQ(finished.at(1).at(0).toInt(), 9);
    EXPECT_EQ(finished.at(1).at(1).toInt(), 40);
}

TEST(DevThread, NothingRunsOnceQuittingAndQueuedItemsRunBeforeTheStop)
{
    std::atomic<bool> quitting{false};
    ydDevThread::setQuittingFlag(&quitting);
    {
        ydDevThread t;
        QSignalSpy finished(&t, &ydDevThread::finishedSig);
        std::atomic<int> ran{0};
        auto before = QSharedPointer<ydconRef>::create();
        t.postWork([&](QSharedPointer<ydconRef>) { return ++ran; }, before);
        quitting = true;
        auto after = QSharedPointer<ydconRef>::create();
        QWeakPointer<ydconRef> afterWeak = after;
        t.postWork([&](QSharedPointer<ydconRef>) { return ran += 100; }, after);
        after.reset();
        EXPECT_TRUE(afterWeak.isNull()) << "the refused item's ticket is released";
        emit t.stopWorkSig();
        ASSERT_TRUE(waitUntil([&] { return !t.isRunning(); }));
        EXPECT_EQ(ran.load(), 1) << "the item posted before the stop ran, the one after the flag did not";
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(finished.size(), 1);
        // The destructor's second exit returns at once on a stopped thread.
    }
    ydDevThread::setQuittingFlag(nullptr);
}

TEST(DevThread, SentWorkBlocksTheCallerUntilItRan)
{
    ydDevThread t;
    std::atomic<int> ran{0};
    emit t.sendWorkSig([&](QSharedPointer<ydconRef>) { return ++ran; }, {});
    EXPECT_EQ(ran.load(), 1);
}

// Items posted from threads of their own (login callbacks, stream threads):
// each sees what its poster wrote before posting, and the receiver of the
// result reads the ticket as the item left it, on the owner's thread.
TEST(DevThread, ItemsFromOtherThreadsSeeTheirPostersWritesAndTheReceiverSeesTheTicket)
{
    struct Filled {
        QString text;
        int value = 0;
    };
    ydDevThread t;
    constexpr int kPosters = 4;
    std::vector<Filled> before(kPosters); // written by each poster, read by its item
    std::vector<Filled> after(kPosters);  // written by each item, read on this thread
    std::vector<int> seen(kPosters, -1);
    std::map<int, QString> delivered;
    QObject::connect(&t, &ydDevThread::finishedSig, &t, [&](int id, int, QSharedPointer<ydconRef> ref) {
        auto *f = static_cast<Filled *>(ref->p1);
        delivered[id] = f->text + QString::number(f->value);
    });
    std::vector<std::thread> posters;
    for (int i = 0; i < kPosters; ++i) {
        posters.emplace_back([&, i] {
            before[i].value = 100 + i;
            auto ticket = QSharedPointer<ydconRef>::create();
            ticket->id = i;
            ticket->p1 = &after[i];
            t.postWork(
                [&, i](QSharedPointer<ydconRef> ref) {
                    seen[i] = before[i].value;
                    auto *f = static_cast<Filled *>(ref->p1);
                    f->text = QStringLiteral("item");
                    f->value = i;
                    return 0;
                },
                ticket);
        });
    }
    for (auto &p : posters)
        p.join();
    // Only the posted events are delivered here, not the event loop's wake-up
    // (whose descriptor the sanitizer would take as the hand-over).
    QElapsedTimer waited;
    waited.start();
    while (delivered.size() < size_t(kPosters) && waited.elapsed() < 10000) {
        QCoreApplication::sendPostedEvents();
        QThread::yieldCurrentThread();
    }
    ASSERT_EQ(delivered.size(), size_t(kPosters));
    for (int i = 0; i < kPosters; ++i) {
        EXPECT_EQ(seen[i], 100 + i) << "poster " << i;
        EXPECT_EQ(delivered[i], QStringLiteral("item%1").arg(i)) << "poster " << i;
    }
}

// The sender of a blocking item waits for it: the item sees what the sender
// wrote, and the sender what the item wrote, with no lock of their own.
TEST(DevThread, SentWorkSeesTheSendersWritesAndHandsItsOwnBack)
{
    ydDevThread t;
    for (int round = 0; round < 3; ++round) {
        std::vector<int> plain(8, round);
        int sum = -1;
        emit t.sendWorkSig(
            [&](QSharedPointer<ydconRef>) {
                sum = 0;
                for (int &v : plain)
                    sum += v++;
                return sum;
            },
            {});
        EXPECT_EQ(sum, 8 * round);
        EXPECT_EQ(plain, std::vector<int>(8, round + 1));
    }
}

// A worker thread object destroyed after its thread ended (the shutdown stops
// the thread first) goes whole, its worker included: the memory it took is
// free for the next use the moment the destructor returns (here: the same
// stack, written again).
namespace {
__attribute__((noinline)) int runAndDestroyAWorkerOnTheStack()
{
    ydDevThread t;
    std::atomic<int> ran{0};
    t.postWork([&](QSharedPointer<ydconRef>) { return ++ran; });
    emit t.sendWorkSig([&](QSharedPointer<ydconRef>) { return ++ran; }, {});
    // The thread ends on its own, before its owner is destroyed.
    t.postWork([](QSharedPointer<ydconRef>) {
        QThread::currentThread()->quit();
        return 0;
    });
    if (!waitUntil([&] { return !t.isRunning(); }))
        return -1;
    return ran.load();
}

__attribute__((noinline)) int writeTheStackAgain()
{
    volatile char area[4 * sizeof(ydDevThread)];
    for (size_t i = 0; i < sizeof(area); ++i)
        area[i] = char(i);
    int sum = 0;
    for (size_t i = 0; i < sizeof(area); ++i)
        sum += area[i];
    return sum;
}
} // namespace

TEST(DevThread, AThreadObjectDestroyedAfterItsThreadEndedGoesWhole)
{
    int expected = 0;
    for (size_t i = 0; i < 4 * sizeof(ydDevThread); ++i)
        expected += char(i);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(runAndDestroyAWorkerOnTheStack(), 2) << "round " << round;
        EXPECT_EQ(writeTheStackAgain(), expected);
    }
}

// Records on which thread the connection stop and the deletion ran.
class ThreadProbe : public ydDev {
public:
    using ydDev::ydDev;
    static std::atomic<Qt::HANDLE> stopThread, deleteThread;
    static std::atomic<int> order; // 1 stop first, then 2 delete
    int stopConnection() override
    {
        stopThread = QThread::currentThreadId();
        order = 1;
        return ydDev::stopConnection();
    }
    ~ThreadProbe() override
    {
        deleteThread = QThread::currentThreadId();
        if (order == 1)
            order = 2;
    }
};
std::atomic<Qt::HANDLE> ThreadProbe::stopThread{nullptr};
std::atomic<Qt::HANDLE> ThreadProbe::deleteThread{nullptr};
std::atomic<int> ThreadProbe::order{0};

TEST(DevThread, LogoutStopsAndDeletesTheDeviceOnTheWorker)
{
    ydDevThread t;
    auto *probe = new ThreadProbe(99);
    t.postDestroyDevice(probe);
    ASSERT_TRUE(waitUntil([] { return ThreadProbe::order == 2; }));
    EXPECT_NE(ThreadProbe::stopThread.load(), QThread::currentThreadId());
    EXPECT_EQ(ThreadProbe::stopThread.load(), ThreadProbe::deleteThread.load());
}

// ---- connection starts -------------------------------------------------------------

// A device object whose connection start notes its order and thread and, when
// told to, waits inside the start until the test lets it go.
class StartProbe : public ydDev {
public:
    StartProbe(std::vector<int> *log, std::mutex *logLock, int id) : ydDev(99), m_log(log), m_logLock(logLock), m_id(id) {}
    int login(const ydLoginParam &) override
    {
        thread = QThread::currentThreadId();
        started.set_value();
        if (held)
            release.wait_for(std::chrono::seconds(20));
        std::lock_guard<std::mutex> g(*m_logLock);
        m_log->push_back(m_id);
        return 0;
    }
    int stopConnection() override
    {
        std::lock_guard<std::mutex> g(*m_logLock);
        m_log->push_back(-m_id);
        return 0;
    }
    std::atomic<Qt::HANDLE> thread{nullptr};
    bool held = false;
    std::promise<void> started;
    std::shared_future<void> release;

private:
    std::vector<int> *m_log;
    std::mutex *m_logLock;
    int m_id;
};

// Starts run off the caller's thread in the order asked for. Destroying a
// device object whose start has not begun drops the start; destroying one
// whose start is running waits for it, and only then stops the connection.
TEST(DevStart, StartsRunInOrderAndDestructionDropsOrAwaitsThem)
{
    std::vector<int> log;
    std::mutex logLock;
    const auto logged = [&] {
        std::lock_guard<std::mutex> g(logLock);
        return log;
    };
    std::promise<void> releaser;
    auto *first = new StartProbe(&log, &logLock, 1);
    first->held = true;
    first->release = releaser.get_future().share();
    auto *second = new StartProbe(&log, &logLock, 2);
    auto *third = new StartProbe(&log, &logLock, 3);
    for (StartProbe *d : {first, second, third}) {
        registerDevice(d);
        yd_dev_start_login(d, ydLoginParam{});
    }
    ASSERT_EQ(first->started.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_NE(first->thread.load(), QThread::currentThreadId());

    // The second is still queued behind the first: dropped, never started.
    devBase *gone = second;
    yd_dev_destroy(&gone);
    EXPECT_EQ(logged(), (std::vector<int>{-2}));

    // The first is inside its start: its destruction waits for it.
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        devBase *d = first;
        yd_dev_destroy(&d);
        destroyed = true;
    });
    EXPECT_FALSE(waitUntil([&] { return destroyed.load(); }, 200));
    releaser.set_value();
    destroyer.join();
    // The third starts once the first's start returned, maybe before the
    // first's connection is stopped.
    ASSERT_TRUE(waitUntil([&] { return logged().size() == 4; }));
    const std::vector<int> seen = logged();
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 2), (std::vector<int>{-2, 1}));
    EXPECT_EQ(std::set<int>(seen.begin() + 2, seen.end()), (std::set<int>{-1, 3}));
    devBase *last = third;
    yd_dev_destroy(&last);
}

} // namespace
