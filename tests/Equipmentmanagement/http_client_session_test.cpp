// The device record's HTTP-client sessions of the SDK wrapper (ONVIF ability
// list, deterrence light) against the simulated device over loopback: the
// answers arrive, and a logout or a deletion while a request is in flight
// neither crashes nor delivers anything.
#include "deviceapi_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

using apitest::DeviceApiTest;
using yd::test::waitUntil;

const QString kAbilityPath = QStringLiteral("/API/ChannelConfig/AbilitySetting/Get");
const QString kLightGetPath = QStringLiteral("/API/ChannelConfig/Deterrence/Control/Get");
const QString kLightSetPath = QStringLiteral("/API/ChannelConfig/Deterrence/Control/Set");

// Replies handed to a light request's callback (an SDK thread). A standard
// mutex, which ThreadSanitizer sees, unlike Qt's own.
struct LightReplies {
    std::mutex mu;
    QList<QJsonObject> replies;
    static void callback(const char *reply, void *context)
    {
        auto *self = static_cast<LightReplies *>(context);
        std::lock_guard<std::mutex> g(self->mu);
        self->replies << QJsonDocument::fromJson(QByteArray(reply)).object();
    }
    int count()
    {
        std::lock_guard<std::mutex> g(mu);
        return replies.size();
    }
    QJsonObject last()
    {
        std::lock_guard<std::mutex> g(mu);
        return replies.last();
    }
};

class HttpClientSessionTest : public DeviceApiTest {
protected:
    void SetUp() override
    {
        DeviceApiTest::SetUp();
        // A camera logged in through ONVIF: its web API listens on the login port.
        dev->m_loginType = 3;
        dev->m_devType = 4;
        dev->m_port = sim.port("http_api");
        watchEmissions(dev);
    }
    // Counts the record's ability signal where it is emitted (the SDK thread),
    // without the event loop.
    void watchEmissions(DeviceIteminfo *d)
    {
        QObject::connect(d, &DeviceIteminfo::stopHttpClientOnvifParam, &guard, [this](QJsonObject) { ++emitted; },
                         Qt::DirectConnection);
    }
    // The simulated device's record of the request on `path` (empty until it came).
    QJsonObject request(const QString &path)
    {
        for (const QJsonValue &v : requests())
            if (v.toObject().value("path").toString() == path)
                return v.toObject();
        return {};
    }
    bool arrived(const QString &path) { return !request(path).isEmpty(); }
    // The device wrote its answer (or found the client gone).
    bool answered(const QString &path)
    {
        const QJsonObject r = request(path);
        return r.value("done").toBool() || r.value("write_failed").toBool();
    }
    // Waits for the ability callback without running the event loop, so
    // that its queued signal stays queued.
    bool waitForEmission(int n)
    {
        QElapsedTimer t;
        t.start();
        while (emitted.load() < n) {
            if (t.elapsed() > 10000)
                return false;
            QThread::yieldCurrentThread();
        }
        return true;
    }

    QObject guard;
    std::atomic<int> emitted{0};
};

TEST_F(HttpClientSessionTest, OnvifCameraTakesItsAbilitiesAndClosesTheSession)
{
    // What login success does for an ONVIF camera.
    dev->updateInfoBySuccess(QJsonObject{{"status", "success"}}, nullptr);
    ASSERT_NE(dev->m_onvifHttpSession, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !dev->m_onvifAbilities.isEmpty(); }));
    EXPECT_EQ(dev->m_onvifAbilities, (QJsonArray{"FloodLight", "Ptz"}));
    EXPECT_EQ(dev->m_paramWrap->onvifServices, dev->m_onvifAbilities);
    EXPECT_EQ(dev->m_onvifHttpSession, nullptr);
    EXPECT_EQ(request(kAbilityPath).value("method").toString(), "GET");
    EXPECT_EQ(emitted.load(), 1);

    // The next query takes the device's list as it is now.
    setDevice({{"onvif_abilities", QJsonArray{"Ptz"}}});
    dev->queryOnvifAbility();
    ASSERT_TRUE(waitUntil([&] { return dev->m_onvifAbilities == QJsonArray{"Ptz"}; }));
    EXPECT_EQ(dev->m_paramWrap->onvifServices, QJsonArray{"Ptz"});
    EXPECT_EQ(dev->m_onvifHttpSession, nullptr);
}

TEST_F(HttpClientSessionTest, UnusableRepliesLeaveTheListAndTheSession)
{
    dev->m_onvifAbilities = QJsonArray{"Ptz"};
    // Nothing listens: the SDK reports a failure, which is not taken.
    const quint16 closed = yd::test::closedTcpPort();
    dev->m_port = closed;
    dev->queryOnvifAbility();
    void *first = dev->m_onvifHttpSession;
    ASSERT_NE(first, nullptr);
    // A body that is not JSON: the reply is handed over but not taken.
    dev->m_port = sim.port("http_api");
    mode(kAbilityPath, "nonjson");
    dev->queryOnvifAbility(); // closes the first session before opening its own
    ASSERT_NE(dev->m_onvifHttpSession, nullptr);
    ASSERT_TRUE(waitUntil([&] { return emitted.load() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(dev->m_onvifAbilities, QJsonArray{"Ptz"});
    EXPECT_NE(dev->m_onvifHttpSession, nullptr);
}

TEST_F(HttpClientSessionTest, LogoutOrDeletionWhileTheRequestIsInFlightDeliversNothing)
{
    mode(kAbilityPath, "auto", {{"delay", 0.4}});
    for (bool deleteRecord : {false, true}) {
        sim.command("http_api", "clear");
        emitted = 0;
        dev->queryOnvifAbility();
        ASSERT_TRUE(waitUntil([&] { return arrived(kAbilityPath); })) << deleteRecord;
        if (deleteRecord) {
            delete dev;
            dev = nullptr;
        } else {
            dev->logout(false, false, false, false);
            EXPECT_EQ(dev->m_onvifHttpSession, nullptr);
        }
        // The device answers after all; nobody hears it.
        ASSERT_TRUE(waitUntil([&] { return answered(kAbilityPath); })) << deleteRecord;
        QCoreApplication::processEvents();
        EXPECT_EQ(emitted.load(), 0) << deleteRecord;
        if (dev) {
            EXPECT_TRUE(dev->m_onvifAbilities.isEmpty());
        }
    }
}

TEST_F(HttpClientSessionTest, AnswerQueuedBeforeLogoutOrALightRequestIsDropped)
{
    // Logout after the callback handed the answer over but before the GUI
    // thread took it: the queued answer neither stores nor stops anything.
    dev->queryOnvifAbility();
    ASSERT_TRUE(waitForEmission(1));
    dev->logout(false, false, false, false);
    EXPECT_EQ(dev->m_onvifHttpSession, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dev->m_onvifAbilities.isEmpty());
    EXPECT_EQ(dev->m_onvifHttpSession, nullptr);

    // A light request replacing an answered ability query keeps its own
    // session open; the stale answer does not close it.
    LightReplies light;
    dev->queryOnvifAbility();
    ASSERT_TRUE(waitForEmission(2));
    dev->getOnvifLightParam(&LightReplies::callback, &light);
    void *lightSession = dev->m_onvifHttpSession;
    ASSERT_NE(lightSession, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dev->m_onvifAbilities.isEmpty());
    EXPECT_EQ(dev->m_onvifHttpSession, lightSession);
    ASSERT_TRUE(waitUntil([&] { return light.count() == 1; }));

    // The next query's answer is taken again.
    dev->queryOnvifAbility();
    ASSERT_TRUE(waitUntil([&] { return !dev->m_onvifAbilities.isEmpty(); }));
    EXPECT_EQ(dev->m_onvifHttpSession, nullptr);
}

TEST_F(HttpClientSessionTest, DeterrenceLightRequestsReachTheCamera)
{
    LightReplies light;
    dev->getOnvifLightParam(&LightReplies::callback, &light);
    ASSERT_TRUE(waitUntil([&] { return light.count() == 1; }));
    QJsonObject reply = light.last();
    EXPECT_EQ(reply.value("status").toString(), "success");
    EXPECT_EQ(reply.value("http_code").toInt(), 200);
    const QJsonObject got = QJsonDocument::fromJson(reply.value("http_body").toString().toUtf8()).object();
    EXPECT_EQ(got.value("channel_info").toArray().first().toObject().value("light_enable"), QJsonValue(false));
    EXPECT_EQ(request(kLightGetPath).value("method").toString(), "POST");

    const QJsonObject settings{{"channel", "CH1"}, {"light_enable", true}, {"light_duration", 30}};
    dev->setOnvifLightParam(settings, &LightReplies::callback, &light);
    ASSERT_TRUE(waitUntil([&] { return light.count() == 2; }));
    EXPECT_EQ(light.last().value("http_code").toInt(), 200);
    const QJsonObject sent = QJsonDocument::fromJson(request(kLightSetPath).value("body").toString().toUtf8()).object();
    EXPECT_EQ(sent, (QJsonObject{{"version", "1.0"}, {"channel_info", QJsonArray{settings}}}));
    const QJsonObject state = sim.command("http_api", "device").value("device").toObject();
    EXPECT_EQ(state.value("deterrence").toObject().value("light_duration").toInt(), 30);
    EXPECT_TRUE(state.value("deterrence").toObject().value("light_enable").toBool());
    // The session stays open until the next request, logout or deletion.
    EXPECT_NE(dev->m_onvifHttpSession, nullptr);
}

} // namespace
