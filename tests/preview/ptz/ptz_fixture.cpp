/*
 * Runs each web API test against a live simulator process. SetUp installs the stub environments,
 * starts the simulator, then builds a device record and three channels that point at its port.
 * Tests drive that record, use settle() to wait until the client has nothing pending, and read
 * back what the simulator received through its command interface. TearDown unregisters the
 * channels and the device before deleting them, so the preview environment is not left holding a
 * dead pointer.
 */
#include "ptz_fixture.h"

#include "device_login_mode.h"
#include "devicerecordenv.h"
#include "httpobj.h"
#include "language_text.h"
#include "test_support.h"
#include "ydchannelright.h"
#include "ydnetworkserial.h"
#include "ydusertable.h"

#include <QJsonDocument>

namespace ptztest {

void loadTexts()
{
    if (!languageTextTable() || languageTextTable()->count == 0)
        loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
}

void PtzHttpSim::SetUpTestSuite() { loadTexts(); }

void PtzHttpSim::SetUp()
{
    DeviceRecordEnv::install(&recEnv);
    DeviceRecordEnv::setQuitting(false);
    DeviceLoginMode = 0;
    YdPreviewEnv::install(&env);
    // A failed ASSERT returns from SetUp at once, leaving device null and channels empty; TearDown
    // still runs and has to cope with that.
    ASSERT_TRUE(sim.start({"http_api"})) << sim.error().toStdString();
    device = new DeviceIteminfo(true);
    DeviceIteminfo *d = device;
    d->m_portType = 0;
    d->m_devType = 3;
    d->m_id = 9;
    d->m_address = "127.0.0.1";
    d->m_webPort = sim.port("http_api");
    d->m_password = "Admin123!";
    d->m_channelNum = 3;
    d->m_httpObj = new httpObj(d, d, &nam);
    d->m_serial = new YdNetworkSerial(d, d->m_httpObj);
    QObject::connect(d->m_httpObj, &httpObj::HttpResp, d, &DeviceIteminfo::recHttpResp);
    env.addDevice(d);
    for (int i = 0; i < 3; ++i) {
        auto *ch = new ydChannelData;
        ch->row.ID = 2000 + i;
        ch->row.DeviceID = 9;
        ch->row.GroupID = 90;
        ch->row.NO = i;
        ch->row.Name = QStringLiteral("cam %1").arg(i + 1);
        channels << ch;
        env.addChannel(ch);
    }
}

void PtzHttpSim::TearDown()
{
    for (ydChannelData *ch : channels) {
        env.removeChannel(ch);
        delete ch;
    }
    channels.clear();
    if (device)
        env.removeDevice(device);
    delete device;
    device = nullptr;
    sim.stop();
    YdPreviewEnv::install(nullptr);
    DeviceRecordEnv::install(nullptr);
}

bool PtzHttpSim::settle(int ms)
{
    return yd::test::waitUntil([&] { return device->m_httpObj->pendingCount() == 0; }, ms);
}

QJsonArray PtzHttpSim::commands() { return sim.command("http_api", "ptz").value("commands").toArray(); }

QJsonObject PtzHttpSim::channelState(const QString &channel)
{
    return sim.command("http_api", "ptz").value("channels").toObject().value(channel).toObject();
}

int PtzHttpSim::requestCount(const QString &path)
{
    int n = 0;
    // The path must match exactly; each comparison adds 1 or 0 to the count.
    for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
        n += v.toObject().value("path").toString() == path;
    return n;
}

void PtzHttpSim::setFail(const QJsonObject &fail)
{
    sim.command("http_api", "ptz", {{"set", QJsonObject{{"fail", fail}}}});
}

void denyPtz(previewtest::TestPreviewEnv &env, const QList<quint64> &ids)
{
    // A plain user with every right except PTZ on `ids`.
    static YdUser user;
    // The user and the rights are static because env.userRights keeps only a raw pointer after
    // this function returns. A later call replaces the rights object, so the newest refusal list
    // is the one in force.
    user.Type = 1;
    user.ID = 6;
    static std::unique_ptr<YdCurUserRight> rights;
    rights = std::make_unique<YdCurUserRight>(&user);
    for (quint64 id = 1000; id < 2100; ++id) {
        auto *r = new YdChannelRight;
        r->init(6, qint64(id));
        r->PTZControl = !ids.contains(id);
        rights->addChannelRight(qint64(id), r);
    }
    env.userRights = rights.get();
}

} // namespace ptztest
