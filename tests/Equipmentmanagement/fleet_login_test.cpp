// Many simulated devices (the simulator's fleet face) configured in the
// database, loaded into list and tree, logged in at the paced rate: every
// one reaches online, no tick starts more than 20, and the tree's device
// nodes follow. It takes about ten seconds, most of it the simulator
// bringing up and serving 500 devices: the pacing of a fleet of this size
// is what it checks, a smaller one would not show it.
#include "tree_fixture.h"

#include "devsim_process.h"
#include "ydmodelrecordenv.h"
#include "yd_clock.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace {

using treetest::TreeTest;

// The program's forwarding of record hooks to list and tree, with the
// test's device worker and without the P2P watchdog.
class FleetEnv : public YdModelRecordEnv {
public:
    rectest::Worker *worker = nullptr;
    void connectP2pWatchdog(DeviceIteminfo *) override {}
    void postDeviceWork(std::function<void()> work) override { worker->post(std::move(work)); }
};

class FleetLoginTest : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        fenv.worker = &worker;
        DeviceRecordEnv::install(&fenv);
    }
    FleetEnv fenv;
};

TEST_F(FleetLoginTest, FiveHundredDevicesLogInAtThePacedRateAndAllReachOnline)
{
    constexpr int kDevices = 500;
    yd::test::DevSimProcess sim;
    ASSERT_TRUE(sim.start({"sdk_fleet"}, QJsonObject{{"sdk_fleet", QJsonObject{{"count", kDevices}}}}, 60000))
        << sim.error().toStdString();
    const QJsonArray ports = sim.ready()["sdk_fleet"].toObject()["ports"].toArray();
    ASSERT_EQ(ports.size(), kDevices);
    exec("BEGIN");
    const quint64 folder = addGroupRow("Fleet", 1);
    for (int i = 0; i < kDevices; ++i) {
        const quint64 g = addGroupRow(QStringLiteral("fleet%1").arg(i), folder);
        // The simulated devices have four channels each; rows for all of them.
        const qint64 id =
            exec("INSERT INTO TDevice(Name,Address,Port,User,Password,GroupID,DevType,ChannelNum,FactoryType,"
                 "LoginType,MediaPort,LoginPortType) VALUES(?,'127.0.0.1',?,?,?,?,10,4,0,0,?,2)",
                 {QStringLiteral("fleet%1").arg(i), ports[i].toInt(),
                  YdEquipmentTable::encryptCredential("admin"), YdEquipmentTable::encryptCredential("admin"), g,
                  ports[i].toInt()})
                .toLongLong();
        for (int c = 0; c < 4; ++c)
            addChannelRow(QStringLiteral("fleet%1 ch%2").arg(i).arg(c + 1), g, id, c);
    }
    exec("COMMIT");
    loadAll(false);
    ASSERT_EQ(list->rowCount(), kDevices);

    yd::ManualClock clock;
    yd::ScopedClock scoped(clock);
    const auto started = [&] {
        QCoreApplication::processEvents();
        int n = 0;
        for (DeviceIteminfo *d : list->allDevices())
            n += d->connection() != nullptr;
        return n;
    };
    list->autoLoginAtStartup();
    EXPECT_EQ(started(), 0); // more than 30: all through the batch run
    int ticks = 0;
    while (list->batchLoginActive()) {
        const int before = started();
        clock.advance(YdEquipmentModel::kLoginTickMs);
        for (int k = 0; k <= YdEquipmentModel::kLoginsPerTick; ++k)
            list->loginDevice();
        ++ticks;
        EXPECT_LE(started() - before, YdEquipmentModel::kLoginsPerTick);
        QCoreApplication::processEvents();
    }
    // 25 ticks of 20: the run ends as soon as its cursor passes the last device.
    EXPECT_EQ(ticks, kDevices / YdEquipmentModel::kLoginsPerTick);
    EXPECT_EQ(started(), kDevices);
    ASSERT_TRUE(yd::test::waitUntil(
        [&] {
            for (DeviceIteminfo *d : list->allDevices())
                if (!d->isOnline())
                    return false;
            return true;
        },
        60000));
    // The tree's device nodes follow their devices.
    for (DeviceIteminfo *d : list->allDevices())
        EXPECT_EQ(tree->findGroup(quint64(d->m_groupId))->offline, 0) << d->m_name.toStdString();
    for (DeviceIteminfo *d : list->allDevices())
        d->logout(false, false, true, true);
}

} // namespace
