// The parameter message worker: answers as events to registered receivers,
// dropped requests of removed devices, and no passwords in the debug output.

#include "device_fixture.h"

#include "devevents.h"
#include "device_login_mode.h"
#include "wrapper_context.h"
#include "yddev.h"
#include "yddevregistry.h"
#include "yddevwrap.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace devtest;
using yd::test::waitUntil;

namespace {

// A receiver on the GUI thread that keeps the events it gets.
class Receiver : public QObject {
public:
    struct Got {
        int type;
        qint32 messageId;
        qint32 result;
        QByteArray text;
    };
    std::vector<Got> got;
    bool event(QEvent *e) override
    {
        if (e->type() >= QEvent::Type(1027) && e->type() <= QEvent::Type(1029)) {
            auto *r = static_cast<QDevDataEvent *>(e);
            got.push_back({int(e->type()), r->msgId, r->result, r->payload()});
            return true;
        }
        return QObject::event(e);
    }
};

// Parameter entries of the test: a query answers with the request itself; a
// request whose message is "block" waits until the test opens the gate.
struct Entries {
    static std::mutex mu;
    static std::condition_variable cv;
    static bool open;
    static bool blocked;
    static std::atomic<int> queries;
    static std::atomic<int> sets;
    static void waitIfBlocked(const char *request)
    {
        if (!std::strstr(request, "block"))
            return;
        std::unique_lock<std::mutex> g(mu);
        blocked = true;
        cv.notify_all();
        cv.wait(g, [] { return open; });
    }
    static int query(void *, const char *request, char *buffer, int size)
    {
        waitIfBlocked(request);
        ++queries;
        std::snprintf(buffer, size_t(size), "{\"echo\": %s}", request);
        return 0;
    }
    static int set(void *, const char *request, const char *)
    {
        waitIfBlocked(request);
        ++sets;
        return 0;
    }
    static void reset()
    {
        std::lock_guard<std::mutex> g(mu);
        open = false;
        blocked = false;
        queries = 0;
        sets = 0;
    }
    static void waitBlocked()
    {
        std::unique_lock<std::mutex> g(mu);
        cv.wait(g, [] { return blocked; });
    }
    static void release()
    {
        std::lock_guard<std::mutex> g(mu);
        open = true;
        cv.notify_all();
    }
};
std::mutex Entries::mu;
std::condition_variable Entries::cv;
bool Entries::open = false;
bool Entries::blocked = false;
std::atomic<int> Entries::queries{0};
std::atomic<int> Entries::sets{0};

class MsgWrap : public ::testing::Test {
protected:
    void SetUp() override
    {
        Entries::reset();
        ydw::set_param_entries(&Entries::query, &Entries::set);
        wrap = ydDevWrap::instance();
        ASSERT_NE(wrap, nullptr);
        context = sdk_create_device_context(0);
        DeviceLoginMode = 0;
    }
    void TearDown() override
    {
        Entries::release();
        wrap->removeReceiver(&receiver);
        // Let the worker finish what is queued before the context goes.
        Receiver probe;
        wrap->queryTempParam(nullptr, 0, 0, nullptr, 0, 99, &probe, nullptr, 0);
        waitUntil([&] { return !probe.got.empty(); });
        // A direct query runs on a thread of its own and lets its context go
        // after its answer; the next test's context may get the same address.
        waitUntil([&] { return !wrap->hasContext(context); }, 5000);
        wrap->removeReceiver(&probe);
        wrap->removeContext(context);
        sdk_destroy_device_context(0, context);
        ydw::set_param_entries(nullptr, nullptr);
        ydDevWrap::setCompletionNotifier(nullptr);
    }
    ydDevWrap *wrap = nullptr;
    void *context = nullptr;
    Receiver receiver;
};

TEST_F(MsgWrap, QueryAndSetAnswerAsEvents)
{
    wrap->queryParam(0, context, 41, "{\"message\": 41, \"type\": 1}", &receiver);
    wrap->setParam(6, context, 42, "{\"message\": 42, \"type\": 2}", "{\"v\": 1}", &receiver);
    wrap->queryParam(4, context, 43, "{\"message\": 43}", &receiver);
    ASSERT_TRUE(waitUntil([&] { return receiver.got.size() == 3; }));
    EXPECT_EQ(receiver.got[0].type, 1027);
    EXPECT_EQ(receiver.got[0].messageId, 41);
    EXPECT_EQ(receiver.got[0].result, 0);
    EXPECT_EQ(parse(receiver.got[0].text.toStdString())["echo"]["type"].asInt(), 1);
    EXPECT_EQ(receiver.got[1].type, 1028);
    EXPECT_EQ(receiver.got[1].messageId, 42);
    EXPECT_TRUE(receiver.got[1].text.isEmpty());
    EXPECT_EQ(receiver.got[2].result, -1) << "unsupported login type still answers";
    // The worker lets the context go after it posted the last answer.
    EXPECT_TRUE(waitUntil([&] { return !wrap->isContextRegistered(context); }));
}

// The application's end stops the worker, so that no worker thread is left
// running (and logging) while the process's statics are destroyed; a request
// made afterwards (a second application in one process) starts it again.
TEST_F(MsgWrap, TheWorkerStopsAtTheApplicationsEndAndStartsAgainOnUse)
{
    ASSERT_TRUE(wrap->workerRunning());
    ydDevWrap::stopWorker();
    EXPECT_FALSE(wrap->workerRunning());
    ydDevWrap::stopWorker(); // a second end is harmless

    ydDevWrap *again = ydDevWrap::instance();
    ASSERT_EQ(again, wrap);
    EXPECT_TRUE(again->workerRunning());
    again->queryParam(0, context, 44, "{\"message\": 44}", &receiver);
    ASSERT_TRUE(waitUntil([&] { return receiver.got.size() == 1; }));
    EXPECT_EQ(receiver.got[0].messageId, 44);
}

// The end comes while the worker still has messages to take: each of them
// asks for the instance on the worker's thread, which the stop waits for, so
// the stop must not hold what those calls take (a hang at the program's exit).
TEST_F(MsgWrap, TheWorkersEndWaitsOutTheMessagesItStillTakes)
{
    for (int round = 0; round < 200; ++round) {
        ydDevWrap *w = ydDevWrap::instance();
        ASSERT_TRUE(w->workerRunning());
        for (int i = 0; i < 20; ++i)
            emit w->postSimpleMsg(0, nullptr, 0, 0, nullptr, 0); // no such request: answered by no one
        std::atomic<bool> ended{false};
        std::thread watchdog([&ended, round] {
            for (int waited = 0; waited < 10000 && !ended; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!ended) {
                std::fprintf(stderr, "the worker's end hung in round %d\n", round);
                std::_Exit(1);
            }
        });
        ydDevWrap::stopWorker();
        ended = true;
        watchdog.join();
        EXPECT_FALSE(w->workerRunning());
    }
}

// A query entry that answers the size of the buffer it was given.
int answerBufferSize(void *, const char *, char *buffer, int size)
{
    std::snprintf(buffer, size_t(size), "{\"size\": %d}", size);
    return 0;
}

TEST_F(MsgWrap, ADirectQueryRunsBesideTheWorkerIntoItsOwnBuffer)
{
    wrap->queryParam(0, context, 1, "{\"message\": \"block\"}", &receiver);
    Entries::waitBlocked();
    ydw::set_param_entries(&answerBufferSize, &Entries::set);
    wrap->queryParamDirect(0, context, 508, "{\"message\": 508, \"type\": 0}", &receiver, 1 << 20);
    ASSERT_TRUE(waitUntil([&] { return !receiver.got.empty(); })) << "answered while the worker is busy";
    EXPECT_EQ(receiver.got[0].type, 1027);
    EXPECT_EQ(receiver.got[0].messageId, 508);
    EXPECT_EQ(parse(receiver.got[0].text.toStdString())["size"].asInt(), 1 << 20);
    Entries::release();
    ASSERT_TRUE(waitUntil([&] { return receiver.got.size() == 2; }));

    // A removed device's direct query never runs.
    void *other = sdk_create_device_context(0);
    wrap->removeContext(other);
    Receiver later;
    wrap->queryParamDirect(0, other, 508, "{\"message\": 508}", &later, 1 << 20);
    wrap->queryParamDirect(0, context, 509, "{\"message\": 509}", &later, 1 << 20);
    ASSERT_TRUE(waitUntil([&] { return !later.got.empty(); }));
    EXPECT_EQ(later.got.size(), 1u);
    EXPECT_EQ(later.got[0].messageId, 509) << "direct queries run in order, the removed device's not at all";
    wrap->removeReceiver(&later);
    sdk_destroy_device_context(0, other);
}

TEST_F(MsgWrap, SetForARemovedReceiverIsCarriedOutSilently)
{
    Receiver first;
    wrap->queryParam(0, context, 1, "{\"message\": \"block\"}", &first);
    Entries::waitBlocked();
    EXPECT_TRUE(wrap->isContextRegistered(context));
    wrap->setParam(0, context, 2, "{\"message\": 2}", "{}", &receiver);
    wrap->removeReceiver(&receiver);
    Entries::release();
    ASSERT_TRUE(waitUntil([&] { return Entries::sets == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !first.got.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(receiver.got.empty());
    wrap->removeReceiver(&first);
}

TEST_F(MsgWrap, RequestsOfARemovedDeviceAreDropped)
{
    wrap->queryParam(0, context, 1, "{\"message\": \"block\"}", &receiver);
    wrap->queryParam(0, context, 2, "{\"message\": 2}", &receiver);
    Entries::waitBlocked();
    wrap->removeContext(context);
    EXPECT_FALSE(wrap->isContextRegistered(context));
    Entries::release();
    ASSERT_TRUE(waitUntil([&] { return !receiver.got.empty(); }));
    // A later request of another device proves the second one was passed over.
    void *other = sdk_create_device_context(0);
    Receiver later;
    wrap->queryParam(0, other, 3, "{\"message\": 3}", &later);
    ASSERT_TRUE(waitUntil([&] { return !later.got.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.got.size(), 1u);
    EXPECT_EQ(receiver.got[0].messageId, 1);
    EXPECT_EQ(Entries::queries.load(), 2);
    wrap->removeReceiver(&later);
    sdk_destroy_device_context(0, other);
}

// A page that still holds a removed device's context and asks afterwards: the
// request is refused, never run on the context (gone by then) and leaves no
// entry; a context made again at that address is a new device and is served.
TEST_F(MsgWrap, RequestQueuedAfterItsContextWasRemovedNeverRuns)
{
    wrap->removeContext(context);
    wrap->queryParam(0, context, 1, "{\"message\": 1}", &receiver);
    wrap->setParam(0, context, 2, "{\"message\": 2}", "{}", &receiver);
    wrap->querySimpleParam(0, context, 0, 3, &receiver);
    EXPECT_FALSE(wrap->hasContext(context)) << "a refused request left an entry";
    // A later request of another device proves the worker passed them over.
    void *other = sdk_create_device_context(0);
    Receiver later;
    wrap->queryParam(0, other, 4, "{\"message\": 4}", &later);
    ASSERT_TRUE(waitUntil([&] { return !later.got.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(receiver.got.empty());
    EXPECT_EQ(Entries::queries.load(), 1);
    EXPECT_EQ(Entries::sets.load(), 0);
    wrap->removeReceiver(&later);
    wrap->removeContext(other);
    sdk_destroy_device_context(0, other);

    // The address made again: the refusal ends with the old device.
    sdk_destroy_device_context(0, context);
    context = sdk_create_device_context(0);
    EXPECT_FALSE(wrap->isContextRemoved(context));
    wrap->queryParam(0, context, 5, "{\"message\": 5}", &receiver);
    ASSERT_TRUE(waitUntil([&] { return !receiver.got.empty(); }));
    EXPECT_EQ(receiver.got[0].messageId, 5);
}

// A set queued for device X while the worker is busy elsewhere; X is deleted
// and the next device Z gets a context at X's old address, and asks for its
// first page. X's set must never reach Z, and Z's own query must be answered.
TEST_F(MsgWrap, WorkQueuedForADeletedDeviceNeverRunsOnTheNextDeviceAtItsAddress)
{
    void *x = sdk_create_device_context(0);
    Receiver pageOfX, pageOfZ;
    wrap->queryParam(0, context, 1, "{\"message\": \"block\"}", &receiver);
    Entries::waitBlocked();
    wrap->setParam(0, x, 2, "{\"message\": 2}", "{\"v\": 1}", &pageOfX);
    wrap->querySimpleParam(0, x, 0, 3, &pageOfX);
    wrap->removeContext(x);
    // Z made at the same address (the allocator hands it out again).
    ydDevWrap::contextCreated(x);
    void *z = x;
    wrap->queryParam(0, z, 4, "{\"message\": 4}", &pageOfZ);
    Entries::release();
    ASSERT_TRUE(waitUntil([&] { return !pageOfZ.got.empty(); })) << "Z's own query was dropped";
    QCoreApplication::processEvents();
    EXPECT_EQ(pageOfZ.got[0].messageId, 4);
    EXPECT_EQ(Entries::sets.load(), 0) << "the deleted device's set was written to the next device";
    EXPECT_TRUE(pageOfX.got.empty());
    EXPECT_TRUE(waitUntil([&] { return !wrap->hasContext(z); }));
    wrap->removeReceiver(&pageOfX);
    wrap->removeReceiver(&pageOfZ);
    wrap->removeContext(z);
    sdk_destroy_device_context(0, x);
}

// Removing a device drops its entries at once, a running one too; but the
// running request still uses the context, so the device's destruction waits
// for it, and a request whose entry went between its check and its start
// does not run at all.
TEST_F(MsgWrap, ARemovedDeviceGoesOnlyAfterItsRunningRequestReturns)
{
    wrap->queryParam(0, context, 1, "{\"message\": \"block\"}", &receiver);
    Entries::waitBlocked();
    wrap->removeContext(context);
    std::atomic<bool> idle{false};
    std::atomic<int> queriesWhenIdle{-1};
    std::thread waiter([&] {
        wrap->waitContextIdle(context);
        queriesWhenIdle = Entries::queries.load();
        idle = true;
    });
    EXPECT_FALSE(waitUntil([&] { return idle.load(); }, 100)) << "the context went while its request was running";
    Entries::release();
    waiter.join();
    EXPECT_EQ(queriesWhenIdle.load(), 1) << "idle before the running request had returned";

    // No entry left: a request that finds none when it starts is dropped.
    EXPECT_FALSE(wrap->hasContext(context));
    ASSERT_FALSE(wrap->beginContextRequest(context, 1));
    wrap->waitContextIdle(context); // nothing running: returns at once
}

// The device layer destroys a device object only after the request running
// on its context has returned.
TEST_F(MsgWrap, DestroyingADeviceWaitsForItsRunningRequest)
{
    ydDev *device = yd_dev_create(0);
    ASSERT_NE(device, nullptr);
    void *deviceContext = device->context();
    wrap->queryParam(0, deviceContext, 1, "{\"message\": \"block\"}", &receiver);
    Entries::waitBlocked();
    std::atomic<bool> destroyed{false};
    std::atomic<int> queriesWhenDestroyed{-1};
    std::thread destroyer([&] {
        devBase *d = device;
        yd_dev_destroy(&d);
        queriesWhenDestroyed = Entries::queries.load();
        destroyed = true;
    });
    // Past the removal of its entries, then held until the request returns.
    // (No ASSERT before the join: the thread must be joined on every path.)
    EXPECT_TRUE(waitUntil([&] { return !wrap->hasContext(deviceContext); }));
    EXPECT_FALSE(waitUntil([&] { return destroyed.load(); }, 100));
    Entries::release();
    destroyer.join();
    EXPECT_EQ(queriesWhenDestroyed.load(), 1) << "destroyed before the running request had returned";
}

TEST_F(MsgWrap, CompletionIsSignalledOutsideDeviceLoginMode)
{
    std::atomic<int> done{0};
    ydDevWrap::setCompletionNotifier([&] { ++done; });
    for (int mode : {0, 1}) {
        DeviceLoginMode = mode;
        done = 0;
        receiver.got.clear();
        wrap->queryParam(0, context, 5, "{\"message\": 5}", &receiver);
        // The worker finishes a request after posting its answer; a later
        // request's answer shows that the first one is finished.
        wrap->queryTempParam(nullptr, 0, 0, nullptr, 0, 6, &receiver, nullptr, 0);
        ASSERT_TRUE(waitUntil([&] { return receiver.got.size() == 2; }));
        EXPECT_EQ(done.load(), mode == 0 ? 1 : 0) << "mode " << mode;
    }
    DeviceLoginMode = 0;
}

TEST_F(MsgWrap, TemporaryQueryAlwaysGoesToTheMakersWrapper)
{
    char reply[32] = "untouched";
    // A null context: the wrapper's own answer (-4) shows which road it took.
    wrap->queryTempParam(nullptr, 890, 1, reply, sizeof reply, 77, &receiver, nullptr, 0);
    wrap->queryTempParam(context, 890, 1, reply, sizeof reply, 78, &receiver, nullptr, 0);
    ASSERT_TRUE(waitUntil([&] { return receiver.got.size() == 2; }));
    EXPECT_EQ(receiver.got[0].type, 1029);
    EXPECT_EQ(receiver.got[0].messageId, 77);
    EXPECT_EQ(receiver.got[0].result, -4);
    EXPECT_EQ(receiver.got[1].result, 0);
    EXPECT_EQ(receiver.got[1].text, QByteArray("untouched"));
}

TEST_F(MsgWrap, PasswordsNeverReachTheDebugOutput)
{
    static QStringList lines;
    static std::mutex linesLock;
    lines.clear();
    QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        std::lock_guard<std::mutex> g(linesLock);
        lines << m;
    });
    wrap->queryParam(0, context, 9, "{\"message\": 9, \"data\": {\"user\": \"admin\", \"password\": \"S3cret!\", "
                                    "\"list\": [{\"new_pwd\": \"S3cret!\"}]}}", &receiver);
    ASSERT_TRUE(waitUntil([&] { return !receiver.got.empty(); }));
    qInstallMessageHandler(previous);
    std::lock_guard<std::mutex> g(linesLock);
    const QString all = lines.join('\n');
    EXPECT_TRUE(all.contains("ydMsgWrap::recvMsg"));
    EXPECT_TRUE(all.contains("admin"));
    EXPECT_FALSE(all.contains("S3cret!"));
}

TEST(RedactSecrets, MasksSecretValuesAtAnyDepth)
{
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"{\"password\":\"x\"}", "{\"password\":\"***\"}"},
        {"{\"Old_Passwd\":\"x\",\"n\":1}", "{\"Old_Passwd\":\"***\",\"n\":1}"},
        {"{\"d\":[{\"pwd\":\"x\"}]}", "{\"d\":[{\"pwd\":\"***\"}]}"},
        {"{\"token\":{\"a\":1}}", "{\"token\":\"***\"}"},
        {"[{\"user\":\"u\"}]", "[{\"user\":\"u\"}]"},
        {"[{\"UserPW\":\"x\",\"UserName\":\"u\"}]", "[{\"UserName\":\"u\",\"UserPW\":\"***\"}]"},
        // A query's "data" is JSON text of its own (the JSON page's device texts).
        {"{\"message\":429,\"type\":900,\"data\":\"{\\\"user\\\":\\\"u\\\",\\\"password\\\":\\\"x\\\"}\"}",
         "{\"data\":\"{\\\"password\\\":\\\"***\\\",\\\"user\\\":\\\"u\\\"}\",\"message\":429,\"type\":900}"},
        {"{\"data\":\"[{\\\"pwd\\\":\\\"x\\\"}]\"}", "{\"data\":\"[{\\\"pwd\\\":\\\"***\\\"}]\"}"},
        {"{\"data\":\"plain text\"}", "{\"data\":\"plain text\"}"},
        // A query's "data" is JSON in a text: the camera password inside it is masked too.
        {"{\"message\":161121,\"type\":900,\"data\":\"[{\\\"UserPW\\\":\\\"x\\\"}]\"}",
         "{\"data\":\"[{\\\"UserPW\\\":\\\"***\\\"}]\",\"message\":161121,\"type\":900}"},
        {"{\"data\":\"not json\"}", "{\"data\":\"not json\"}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(redactSecrets(c.in).toStdString(), c.out) << c.in;
    EXPECT_FALSE(redactSecrets("{\"password\": \"x\"").contains("x\"")) << "unreadable JSON is not echoed";
}

class MsgWrapSim : public SimDevice {};

TEST_F(MsgWrapSim, SimpleQueryWithoutMainCommandSends890)
{
    ASSERT_TRUE(startSim({{"kind", "ipc"}, {"channels", 1}}));
    ASSERT_TRUE(login());
    ASSERT_TRUE(waitUntil([&] { return stats().value("simple_cmds").toArray().size() >= 1; }));
    ydDevWrap *wrap = ydDevWrap::instance();
    Receiver receiver;
    wrap->querySimpleParam(0, context, 0, 615, &receiver);
    ASSERT_TRUE(waitUntil([&] { return !receiver.got.empty(); }));
    EXPECT_EQ(receiver.got[0].messageId, 615);
    EXPECT_EQ(receiver.got[0].result, 0);
    ASSERT_TRUE(waitUntil([&] { return stats().value("simple_cmds").toArray().size() >= 2; }));
    const QJsonArray last = stats().value("simple_cmds").toArray().last().toArray();
    EXPECT_EQ(last.at(0).toInt(), 890);
    EXPECT_EQ(last.at(1).toInt(), 615);
    wrap->removeReceiver(&receiver);
    wrap->removeContext(context);
}

// The worker sends the record as it was when it was handed over, even when
// the caller's buffer is gone by the time the worker comes to it (a cell
// closed meanwhile).
TEST_F(MsgWrapSim, ASetRecordIsSentAsHandedOverThoughItsBufferWentAtOnce)
{
    ASSERT_TRUE(startSim({{"kind", "ipc"}, {"channels", 1}}));
    ASSERT_TRUE(login());
    ydDevWrap *wrap = ydDevWrap::instance();
    // Another device's request holds the worker, so the record waits in its
    // queue while its buffer goes.
    Entries::reset();
    ydw::set_param_entries(&Entries::query, &Entries::set);
    void *other = sdk_create_device_context(0);
    Receiver receiver;
    wrap->queryParam(0, other, 1, "{\"message\": \"block\"}", &receiver);
    Entries::waitBlocked();
    QByteArray record(32, '\0');
    for (int i = 0; i < record.size(); ++i)
        record[i] = char(0x40 + i);
    auto *buffer = new char[32];
    std::memcpy(buffer, record.constData(), 32);
    wrap->setSimpleParam(0, context, 890, 77, buffer, 32, &receiver);
    std::memset(buffer, 0x5a, 32);
    delete[] buffer;
    Entries::release();
    ASSERT_TRUE(waitUntil([&] { return receiver.got.size() >= 2; }));
    QString sent;
    ASSERT_TRUE(waitUntil([&] {
        for (const QJsonValue &v : stats().value("simple_cmd_data").toArray())
            if (v.toObject().value("sub").toInt() == 77)
                sent = v.toObject().value("data_hex").toString();
        return !sent.isEmpty();
    }));
    EXPECT_EQ(sent.toLower().toStdString(), record.toHex().toStdString());
    wrap->removeReceiver(&receiver);
    wrap->removeContext(other);
    sdk_destroy_device_context(0, other);
    ydw::set_param_entries(nullptr, nullptr);
    wrap->removeContext(context);
}

} // namespace
