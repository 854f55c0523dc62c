// The serial request queue against the simulated device: one request of a
// record in flight at a time, advanced by replies and by the client's
// time-out, with cancellation by index and message id.
#include "ydnetworkserial.h"

#include "devsim_process.h"
#include "httpobj.h"
#include "test_support.h"
#include "yd_clock.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

namespace {

struct Session : HttpSessionOwner {
    HttpSessionInfo info;
    HttpSessionInfo httpSessionInfo() const override { return info; }
};

class SerialQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start({"http_api"})) << sim.error().toStdString();
        session.info.kind = 0;
        session.info.address = "127.0.0.1";
        session.info.port = sim.port("http_api");
        client = new httpObj(nullptr, &session, &nam);
        queue = new YdNetworkSerial(nullptr, client);
        // The record advances the queue before it routes each reply.
        QObject::connect(client, &httpObj::HttpResp, [this](int index, QJsonObject, int res) {
            replies.append({index, res});
            queue->onHttpReply(index);
        });
    }
    void TearDown() override
    {
        delete queue;
        delete client;
    }
    void post(const QString &path, int index, const QString &msgId = QString())
    {
        QJsonObject body{{"version", "1.0"}};
        if (!msgId.isEmpty())
            body.insert("data", QJsonObject{{"MsgId", msgId}});
        if (queue->enqueue(path, body, index, 20))
            queue->sendHead();
    }
    QStringList receivedPaths()
    {
        QStringList out;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
            out << v.toObject().value("path").toString();
        return out;
    }
    QList<int> queuedIndexes() const
    {
        QList<int> out;
        for (const auto &e : queue->entries())
            out << e.index;
        return out;
    }

    yd::test::DevSimProcess sim;
    Session session;
    QNetworkAccessManager nam;
    httpObj *client = nullptr;
    YdNetworkSerial *queue = nullptr;
    QList<QPair<int, int>> replies;
};

TEST_F(SerialQueueTest, ThreeRequestsGoOutOneAfterTheOtherEvenWhenTheFirstTimesOut)
{
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    sim.command("http_api", "mode", {{"path", "/API/First"}, {"mode", "silence"}});
    post("/API/First", 1);
    post("/API/Second", 2);
    post("/API/Third", 3);
    ASSERT_TRUE(yd::test::waitUntil([&] { return receivedPaths().size() == 1; }));
    EXPECT_EQ(client->pendingCount(), 1);
    EXPECT_EQ(queuedIndexes(), (QList<int>{1, 2, 3}));

    // The silent device: the client's time-out answers the head with result 2.
    clock.advance(21000);
    client->httpTimeout();
    ASSERT_TRUE(yd::test::waitUntil([&] { return replies.size() == 3; }));
    EXPECT_EQ(replies, (QList<QPair<int, int>>{{1, 2}, {2, 0}, {3, 0}}));
    EXPECT_EQ(receivedPaths(), (QStringList{"/API/First", "/API/Second", "/API/Third"}));
    EXPECT_TRUE(queue->isEmpty());
}

TEST_F(SerialQueueTest, ReplyOfAnotherIndexLeavesTheQueueAlone)
{
    sim.command("http_api", "mode", {{"path", "/API/First"}, {"mode", "silence"}});
    post("/API/First", 1);
    post("/API/Second", 2);
    queue->onHttpReply(2);
    queue->onHttpReply(99);
    EXPECT_EQ(queuedIndexes(), (QList<int>{1, 2}));
    EXPECT_EQ(client->pendingCount(), 1);
}

TEST_F(SerialQueueTest, RemovingByIndexAndMessageId)
{
    struct Case {
        const char *what;
        int index;
        const char *msgId;
        QList<int> left;
    };
    const Case cases[] = {
        {"every entry of the index", 100, "", {101}},
        {"only the entries whose data carries the id", 100, "B", {100, 100, 101}},
        {"no entry of that index", 103, "", {100, 100, 100, 101}},
    };
    for (const Case &c : cases) {
        queue->clear();
        sim.command("http_api", "mode", {{"path", "/API/Head"}, {"mode", "silence"}});
        // The head is in flight; what stands behind it is only queued.
        post("/API/Head", 100, "A");
        post("/API/Queued", 100, "B");
        post("/API/Queued", 100, "C");
        post("/API/Queued", 101, "B");
        queue->removeQueued(c.index, c.msgId);
        EXPECT_EQ(queuedIndexes(), c.left) << c.what;
    }
}

// The page drops the request that is out: the device still answers it, so
// the next entry waits for that answer (or the time-out) instead of going
// out beside it, and the late answer does not release the next entry.
TEST_F(SerialQueueTest, RemovingTheInFlightHeadKeepsOneRequestInFlight)
{
    yd::ManualClock clock;
    yd::ScopedClock guard(clock);
    sim.command("http_api", "mode", {{"path", "/API/Search"}, {"mode", "silence"}});
    post("/API/Search", 100, "A");
    post("/API/Queued", 100, "B");
    post("/API/Next", 8);
    ASSERT_TRUE(yd::test::waitUntil([&] { return receivedPaths().size() == 1; }));
    queue->removeQueued(100, "A");
    QCoreApplication::processEvents();
    EXPECT_EQ(client->pendingCount(), 1);
    EXPECT_EQ(queuedIndexes(), (QList<int>{100, 8}));
    EXPECT_FALSE(queue->headOut());

    clock.advance(21000);
    client->httpTimeout();
    ASSERT_TRUE(yd::test::waitUntil([&] { return replies.size() == 3; }));
    EXPECT_EQ(replies, (QList<QPair<int, int>>{{100, 2}, {100, 0}, {8, 0}}));
    EXPECT_EQ(receivedPaths(), (QStringList{"/API/Search", "/API/Queued", "/API/Next"}));
    EXPECT_TRUE(queue->isEmpty());
}

TEST_F(SerialQueueTest, HeadTheClientRefusesIsDroppedInsteadOfBlockingTheQueue)
{
    QList<int> refused;
    queue->setRefusedHandler([&](const YdNetworkSerial::Entry &e) { refused << e.index; });
    session.info.kind = 2; // no usable web API: the client sends nothing and never answers
    post("/API/A", 1);
    post("/API/B", 2);
    EXPECT_TRUE(queue->isEmpty());
    EXPECT_EQ(refused, (QList<int>{1, 2}));
    session.info.kind = 0;
    post("/API/C", 3);
    ASSERT_TRUE(yd::test::waitUntil([&] { return replies.size() == 1; }));
    EXPECT_EQ(replies.at(0).first, 3);
}

TEST_F(SerialQueueTest, NothingIsSentWhileHeld)
{
    bool closing = true;
    queue->setHoldCheck([&] { return closing; });
    post("/API/A", 1);
    post("/API/B", 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(client->pendingCount(), 0);
    EXPECT_EQ(queuedIndexes(), (QList<int>{1, 2}));
    closing = false;
    queue->sendHead();
    ASSERT_TRUE(yd::test::waitUntil([&] { return replies.size() == 2; }));
}

} // namespace
