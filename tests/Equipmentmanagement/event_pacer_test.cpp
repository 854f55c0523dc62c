// The pacing of device reports on the GUI thread: a burst is handed on over
// several turns of the event loop, never more than a turn's budget at once,
// in the order it arrived; and a fleet of records logging in at once through
// it ends in the same state as records that get every report at once.
#include "record_fixture.h"

#include "deviceeventrelay.h"
#include "devevents.h"
#include "devsim_process.h"

#include <QCoreApplication>
#include <QThread>
#include <QElapsedTimer>
#include <QJsonArray>

#include <memory>
#include <vector>

namespace {

using rectest::RecordTest;
using yd::test::waitUntil;

// A record stand-in that notes every report it gets and spends `costMs` on
// each, as the login processing of a real record does.
class Receiver : public QObject {
public:
    explicit Receiver(std::vector<QByteArray> *log, int costMs = 0) : m_log(log), m_costMs(costMs) {}

protected:
    void customEvent(QEvent *e) override
    {
        QByteArray entry = QByteArray::number(int(e->type())) + ":";
        if (auto *d = dynamic_cast<QDevDataEvent *>(e))
            entry += d->payload() + "/" + QByteArray::number(d->msgId);
        else if (auto *a = dynamic_cast<QAlaramEvent *>(e))
            entry += QByteArray(a->data, a->length) + "/" + QByteArray::number(a->alarmType);
        m_log->push_back(entry);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < m_costMs) {
        }
    }

private:
    std::vector<QByteArray> *m_log;
    int m_costMs;
};

// A receiver that hands an event on later takes its content over: the new
// event has every field, the buffer itself moves (no copy of a 4 MiB report),
// the original is left empty. Other events are not taken.
TEST(PacerTakeOver, MovesTheContentAndLeavesTheOriginalEmpty)
{
    int user = 0;
    QDevDataEvent text(DevEventType::ParamQuery, 17, -3, "{\"a\":1}", &user);
    std::unique_ptr<QDevDataEvent> named(
        QDevDataEvent::namedBytes(DevEventType::FaceAlarmReport, "FaceAlarm", "\x01\x00\x02", 3, &user));
    for (QDevDataEvent *from : {&text, named.get()}) {
        const char *buffer = from->data;
        const QByteArray payload = from->payload();
        const QString name = from->name;
        const int msgId = from->msgId, result = from->result, type = int(from->type());
        std::unique_ptr<QEvent> taken(DeviceEventPacer::takeOver(from));
        auto *to = dynamic_cast<QDevDataEvent *>(taken.get());
        ASSERT_NE(to, nullptr);
        EXPECT_EQ(int(to->type()), type);
        EXPECT_EQ(to->data, buffer);
        EXPECT_EQ(to->payload(), payload);
        EXPECT_EQ(to->name, name);
        EXPECT_EQ(to->msgId, msgId);
        EXPECT_EQ(to->result, result);
        EXPECT_EQ(to->user, &user);
        EXPECT_EQ(from->data, nullptr);
        EXPECT_TRUE(from->payload().isEmpty());
    }

    QAlaramEvent report(DevEventType::DeviceReport, 610, "abc", 3, reinterpret_cast<devBase *>(&user));
    const char *buffer = report.data;
    std::unique_ptr<QEvent> taken(DeviceEventPacer::takeOver(&report));
    auto *to = dynamic_cast<QAlaramEvent *>(taken.get());
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(int(to->type()), int(DevEventType::DeviceReport));
    EXPECT_EQ(to->data, buffer);
    EXPECT_EQ(to->length, 3);
    EXPECT_EQ(to->alarmType, 610);
    EXPECT_EQ(static_cast<void *>(to->device), static_cast<void *>(&user));
    EXPECT_EQ(report.data, nullptr);
    EXPECT_EQ(report.length, 0);

    QEvent other(QEvent::User);
    EXPECT_EQ(DeviceEventPacer::takeOver(&other), nullptr);
}

// Sets the pacer's budget for one test and restores it.
class PacerTest : public ::testing::Test {
protected:
    void SetUp() override { saved = DeviceEventPacer::instance().turnBudgetMs(); }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        DeviceEventPacer::instance().setTurnBudgetMs(saved);
    }
    int saved = 0;
};

// Four devices report at once, interleaved: login results and raw reports.
// Each report costs 3 ms: a turn with an 8 ms budget hands on at most three,
// and all arrive, each device's in its order and all in the order posted.
// The pacer serves the whole process: the test looks at what it keeps of its
// own relays, and then at the whole pacer, which nothing else may be feeding
// (the tree fixture's teardown stops the records earlier tests logged in).
TEST_F(PacerTest, BurstIsSpreadOverTurnsInArrivalOrder)
{
    DeviceEventPacer &pacer = DeviceEventPacer::instance();
    pacer.setTurnBudgetMs(8);
    std::vector<QByteArray> log;
    std::vector<std::unique_ptr<Receiver>> records;
    std::vector<std::unique_ptr<DeviceEventRelay>> relays;
    for (int i = 0; i < 4; ++i) {
        records.push_back(std::make_unique<Receiver>(&log, 3));
        relays.push_back(std::make_unique<DeviceEventRelay>(records.back().get()));
    }
    std::vector<QByteArray> expected;
    for (int n = 0; n < 24; ++n) {
        const QByteArray text = QByteArray::number(n);
        QObject *relay = relays[n % 4].get();
        if (n % 3 == 2) {
            QCoreApplication::postEvent(relay, new QAlaramEvent(DevEventType::DeviceReport, 40 + n, text.constData(),
                                                                text.size(), nullptr));
            expected.push_back("1007:" + text + "/" + QByteArray::number(40 + n));
        } else {
            QCoreApplication::postEvent(relay, new QDevDataEvent(DevEventType::ParamQuery, n, 0, text.constData(),
                                                                 nullptr));
            expected.push_back("1027:" + text + "/" + QByteArray::number(n));
        }
    }
    std::vector<size_t> perTurn;
    for (int turn = 0; turn < 100 && log.size() < expected.size(); ++turn) {
        const size_t before = log.size();
        QCoreApplication::sendPostedEvents();
        perTurn.push_back(log.size() - before);
    }
    EXPECT_EQ(log, expected);
    ASSERT_GE(perTurn.size(), 8u);
    for (size_t n : perTurn)
        EXPECT_LE(n, 3u);
    for (const auto &relay : relays)
        EXPECT_EQ(pacer.backlogOf(relay.get()), 0);
    EXPECT_EQ(pacer.backlog(), 0);
}

// Reports kept for a later turn reach nobody once their login ended (relay
// retired) or their relay is gone; the others still arrive in order. With
// no budget every report is handed on at once.
TEST_F(PacerTest, KeptReportsOfEndedLoginsAreDropped)
{
    struct Case {
        const char *name;
        int budgetMs;
        bool retireFirst, deleteSecond;
        std::vector<QByteArray> expected;
    } cases[] = {
        {"retired and deleted", 1, true, true, {"1027:c0/0", "1027:c1/1", "1027:c2/2"}},
        {"no budget", 0, false, false,
         {"1027:a0/0", "1027:b0/0", "1027:c0/0", "1027:a1/1", "1027:b1/1", "1027:c1/1", "1027:a2/2", "1027:b2/2",
          "1027:c2/2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceEventPacer::instance().setTurnBudgetMs(c.budgetMs);
        std::vector<QByteArray> log;
        // The first report costs more than the budget: the rest are kept.
        Receiver slow(&log, 2), a(&log), b(&log), cc(&log);
        auto starter = std::make_unique<DeviceEventRelay>(&slow);
        auto ra = std::make_unique<DeviceEventRelay>(&a);
        auto rb = std::make_unique<DeviceEventRelay>(&b);
        auto rc = std::make_unique<DeviceEventRelay>(&cc);
        QCoreApplication::postEvent(starter.get(), new QDevDataEvent(DevEventType::ParamQuery, 9, 0, "s", nullptr));
        for (int n = 0; n < 3; ++n)
            for (auto &[relay, name] : {std::make_pair(ra.get(), "a"), std::make_pair(rb.get(), "b"),
                                        std::make_pair(rc.get(), "c")})
                QCoreApplication::postEvent(relay, new QDevDataEvent(DevEventType::ParamQuery, n, 0,
                                                                     (name + QByteArray::number(n)).constData(),
                                                                     nullptr));
        QCoreApplication::sendPostedEvents();
        if (c.retireFirst)
            ra->retire();
        if (c.deleteSecond)
            rb.reset();
        ASSERT_TRUE(waitUntil([&] { return DeviceEventPacer::instance().backlog() == 0; }));
        QCoreApplication::processEvents();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "1027:s/9");
        EXPECT_EQ(std::vector<QByteArray>(log.begin() + 1, log.end()), c.expected);
    }
}

// Forty records of simulated devices log in in the same turn, with a budget
// so small that nearly every login result waits for a later turn: each one
// still ends online, connected, with its channels, as without pacing.
class PacedFleetTest : public RecordTest {};

TEST_F(PacedFleetTest, RecordsLoggingInAtOnceAllEndOnline)
{
    constexpr int kDevices = 40;
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.start({"sdk_fleet"}, QJsonObject{{"sdk_fleet", QJsonObject{{"count", kDevices}}}}, 60000))
        << sim.error().toStdString();
    const QJsonArray ports = sim.ready()["sdk_fleet"].toObject()["ports"].toArray();
    ASSERT_EQ(ports.size(), kDevices);
    const int saved = DeviceEventPacer::instance().turnBudgetMs();
    DeviceEventPacer::instance().setTurnBudgetMs(1);
    DeviceEventPacer::instance().resetPeakBacklog();
    std::vector<std::unique_ptr<DeviceIteminfo>> records;
    for (int i = 0; i < kDevices; ++i) {
        auto d = std::make_unique<DeviceIteminfo>(true);
        d->m_id = i + 1;
        d->m_groupId = 100 + i;
        d->m_address = "127.0.0.1";
        d->m_loginPortType = 2;
        d->m_mediaPort = quint16(ports[i].toInt());
        d->m_user = "admin";
        d->m_password = "admin";
        d->m_channelNum = 4;
        records.push_back(std::move(d));
    }
    for (auto &d : records)
        d->login(true, true, QString());
    // The logins run on the device worker; the GUI thread takes in no event
    // until the simulator has seen them all, so that their results meet in
    // the same turns however slowly a loaded machine lets them come.
    QElapsedTimer held;
    held.start();
    while (sim.command("sdk_fleet", "stats").value("logins").toInt() < kDevices && held.elapsed() < 15000)
        QThread::yieldCurrentThread();
    const bool online = waitUntil(
        [&] {
            for (auto &d : records)
                if (!d->isOnline())
                    return false;
            return true;
        },
        60000);
    DeviceEventPacer::instance().setTurnBudgetMs(saved);
    EXPECT_TRUE(online);
    // The pacing was at work (sampling the backlog between turns could miss
    // one that built and drained in between).
    EXPECT_GT(DeviceEventPacer::instance().peakBacklog(), 0);
    for (auto &d : records) {
        EXPECT_EQ(d->m_connStatus, 1) << d->m_id;
        EXPECT_TRUE(d->m_loggedIn) << d->m_id;
        EXPECT_EQ(d->m_onlineState, 0) << d->m_id;
        EXPECT_EQ(d->m_channelNum, 4u) << d->m_id;
    }
    for (auto &d : records)
        d->logout(false, false, true, true);
}

} // namespace
