#pragma once
// A recording stand-in for what the device record needs of the rest of the
// program, a device worker thread for the destruction of device objects,
// and a fixture that runs records against the device simulator.

#include "deviceiteminfo.h"
#include "devicerecordenv.h"
#include "devsim_process.h"
#include "test_support.h"

#include "databasewrap.h"
#include "device_login_mode.h"
#include "ydequipmenttable.h"
#include "ydnet.h"

#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace rectest {

// Opens encrypted copies of the template "base" and "Alarm" databases in
// `dir` under the program's connection names.
inline void openMainDatabases(const yd::test::TempDir &dir)
{
    DataBaseWrap::setDatabaseKey("TestKey0123456789abc");
    YdEquipmentTable::setApplicationKey("0123456789abcdef");
    for (const char *name : {"base", "Alarm"}) {
        const QString file = QString::fromLatin1(name) + ".db";
        const QString target = dir.file(file);
        ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/" + file, target));
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        DataBaseWrap *w = DataBaseWrap::instance(name);
        w->setCreateKey(QLatin1String(name) == QLatin1String("base"));
        w->open(target);
    }
}

// Runs posted work on one thread of its own, in order, as the device worker
// thread does.
class Worker {
public:
    Worker() : m_thread([this] { run(); }) {}
    ~Worker()
    {
        {
            std::lock_guard<std::mutex> g(m_mu);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    void post(std::function<void()> work)
    {
        {
            std::lock_guard<std::mutex> g(m_mu);
            m_queue.push_back(std::move(work));
            ++m_posted;
        }
        m_cv.notify_all();
    }
    // While held, posted work waits (a device worker thread that is busy).
    void hold(bool on)
    {
        {
            std::lock_guard<std::mutex> g(m_mu);
            m_held = on;
        }
        m_cv.notify_all();
    }
    int posted()
    {
        std::lock_guard<std::mutex> g(m_mu);
        return m_posted;
    }
    int done()
    {
        std::lock_guard<std::mutex> g(m_mu);
        return m_done;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> g(m_mu);
        for (;;) {
            m_cv.wait(g, [this] { return m_stop || (!m_held && !m_queue.empty()); });
            if (m_queue.empty())
                return;
            auto work = std::move(m_queue.front());
            m_queue.pop_front();
            g.unlock();
            work();
            g.lock();
            ++m_done;
        }
    }
    std::mutex m_mu;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_queue;
    bool m_stop = false;
    bool m_held = false;
    int m_posted = 0;
    int m_done = 0;
    std::thread m_thread;
};

// Records what the record told the program.
class RecordingEnv : public DeviceRecordEnv {
public:
    struct Alarm {
        int kind, channel, state;
    };
    QList<Alarm> alarms;
    QList<QJsonObject> logInfos;
    QStringList toasts;
    QList<QPair<qint64, int>> served;      // (group id, mark)
    int refreshes = 0;
    int offlineAnnouncements = 0;          // updateDeviceOffline for all channels
    int onlineAnnouncements = 0;           // updateDeviceChannelState online for all channels
    int alarmListRemovals = 0;
    int watchdogConnects = 0;
    int faceGroupRequests = 0;
    Worker *worker = nullptr;              // null: the default (at once)
    int faceSessionsOpened = 0;
    QList<QPair<void *, bool>> faceSessionsClosed; // (session, checked)
    int faceSessionToken = 0;

    void refreshDevice(DeviceIteminfo *, int) override { ++refreshes; }
    void markChannelServedBy(qint64 groupId, int servedBy) override { served.append({groupId, servedBy}); }
    void updateDeviceChannelState(DeviceIteminfo *, int chNo, bool online, int) override
    {
        if (chNo == -1 && online)
            ++onlineAnnouncements;
    }
    void updateDeviceOffline(DeviceIteminfo *, int chNo, int state) override
    {
        if (chNo == -1 && state == 1)
            ++offlineAnnouncements;
    }
    void pushAlarm(QObject *, int kind, int channel, int state, const QDateTime &) override
    {
        alarms.append({kind, channel, state});
    }
    void pushLogInfo(QObject *, const QJsonObject &msg) override { logInfos.append(msg); }
    void alarmListRemoveDevice(DeviceIteminfo *, bool) override { ++alarmListRemovals; }
    void showToast(const QString &text, bool) override { toasts << text; }
    void connectP2pWatchdog(DeviceIteminfo *) override { ++watchdogConnects; }
    void requestFaceGroupConfig(DeviceIteminfo *, const QString &, int) override { ++faceGroupRequests; }
    void *openFaceAlarmReport(DeviceIteminfo *) override
    {
        ++faceSessionsOpened;
        return &faceSessionToken;
    }
    void closeFaceSession(DeviceIteminfo *d, void *session, bool checked) override
    {
        faceSessionsClosed.append({session, checked});
        // Sessions the device object really opened (the information query's
        // face parameter session) are really closed.
        if (session != &faceSessionToken)
            DeviceRecordEnv::closeFaceSession(d, session, checked);
    }
    void postDeviceWork(std::function<void()> work) override
    {
        if (DeviceRecordEnv::quitting())
            return;
        if (worker)
            worker->post(std::move(work));
        else
            work();
    }
};

// Installs a recording environment for one test and restores the defaults.
class RecordTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { YdNetStandInSetRetryInterval(50); }
    void SetUp() override
    {
        // The program-wide network access manager the HTTP clients share.
        QNetworkAccessManager *manager = yd::test::processNetworkManager();
        httpObj::setSharedNetworkManager(manager);
        DeviceRecordEnv::install(&env);
        DeviceRecordEnv::setQuitting(false);
        DeviceLoginMode = 0;
        env.worker = &worker;
    }
    void TearDown() override
    {
        // Every device object is destroyed before the records go.
        yd::test::waitUntil([&] { return worker.done() == worker.posted(); });
        DeviceRecordEnv::setQuitting(false);
        DeviceLoginMode = 0;
        DeviceRecordEnv::install(nullptr);
        // The manager stays for the process, but a client made by a later
        // test makes its own, as in a program without one: a connection
        // kept from this test would otherwise carry that test's requests.
        httpObj::setSharedNetworkManager(nullptr);
    }

    RecordingEnv env;
    Worker worker;
};

// A record against one simulated device of the SDK protocol.
class SimRecordTest : public RecordTest {
protected:
    bool startSim(const QJsonObject &config = {}, const QJsonObject &httpConfig = {}, bool withHttpApi = false)
    {
        m_config = config;
        QStringList faces{"sdk"};
        QJsonObject all{{"sdk", config}};
        if (withHttpApi) {
            faces << "http_api";
            all["http_api"] = httpConfig;
        }
        if (!sim.startOrFail(faces, all))
            return false;
        port = sim.port("sdk");
        return port != 0;
    }
    bool restartSim()
    {
        QJsonObject cfg = m_config;
        cfg["port"] = int(port);
        return sim.start({"sdk"}, QJsonObject{{"sdk", cfg}});
    }
    // A record of an address device of the maker's SDK on the simulator's port.
    void setUpRecord(DeviceIteminfo &d, const QString &password = "admin")
    {
        d.m_id = 7;
        d.m_groupId = 70;
        d.m_address = "127.0.0.1";
        d.m_loginType = 0;
        d.m_loginPortType = 2;
        d.m_mediaPort = port;
        d.m_port = port;
        d.m_user = "admin";
        d.m_password = password;
        d.m_name = "sim";
    }
    void TearDown() override
    {
        RecordTest::TearDown();
        sim.stop();
    }

    yd::test::DevSimProcess sim;
    quint16 port = 0;

private:
    QJsonObject m_config;
};

} // namespace rectest
