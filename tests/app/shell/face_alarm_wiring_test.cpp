// The program's routing of live AI pushes: a device record's face alarm
// reports and "ai_snap_picture" arrays reach the program's AI hub, the
// scene pictures the device's own hub, and the build's flags decide
// whether reports are taken and whether alarms go on to the alarm list.

#include "deviceiteminfo.h"
#include "devicerecordenv.h"
#include "faceoperateobj.h"
#include "model_servicelocator.h"
#include "model_settings.h"
#include "program_alarms.h"
#include "shell_fixture.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class FaceAlarmWiring : public ShellDatabaseTest {
protected:
    void SetUp() override
    {
        ShellDatabaseTest::SetUp();
        yd::shell::installProgramAlarms();
        device.m_id = 5;
        device.m_name = "Lobby";
        device.m_faceOperate = FaceOperateObj::createForDevice(&device);
    }
    void TearDown() override
    {
        Model_Settings::instance()->faceAlarmReportFlag = true;
        ShellDatabaseTest::TearDown();
    }
    // Everything the program's hub has queued, oldest first.
    static QList<QJsonObject> drain(FaceOperateObj *hub)
    {
        QList<QJsonObject> out;
        auto c = QObject::connect(hub, &FaceOperateObj::previewFaceAlarm, [&](QJsonObject o) { out.append(o); });
        while (hub->queuedAlarmCount() > 0)
            hub->onFacePicShow();
        QObject::disconnect(c);
        return out;
    }
    Model_ServiceLocator locator;
    DeviceIteminfo device{false};
};

TEST_F(FaceAlarmWiring, ReportsAndSnapshotsOfARecordReachTheProgramsHub)
{
    DeviceRecordEnv *env = yd::shell::programRecordEnv();
    FaceOperateObj *hub = Model_ServiceLocator::faceOperateObj();
    ASSERT_NE(hub, nullptr);
    ASSERT_NE(hub, device.m_faceOperate);
    EXPECT_TRUE(DeviceRecordEnv::config().aiAlarmPush) << "the program takes the records' reports";
    EXPECT_FALSE(Model_Settings::instance()->aiAlarmForwardFlag) << "off unless the build sets it";
    ASSERT_TRUE(Model_Settings::instance()->faceAlarmReportFlag);

    const QByteArray report = R"({"FaceInfo": [{"SnapId": 1, "Chn": 0}]})";
    env->faceAlarmPush(report, R"({"report type": 1})", &device);
    QList<QJsonObject> fed = drain(hub);
    ASSERT_EQ(fed.size(), 1);
    EXPECT_EQ(fed[0].value("devId").toString(), "5");
    EXPECT_EQ(fed[0].value("DeviceName").toString(), "Lobby");

    // The build's flag off: reports are not taken.
    Model_Settings::instance()->faceAlarmReportFlag = false;
    env->faceAlarmPush(report, R"({"report type": 1})", &device);
    EXPECT_EQ(hub->queuedAlarmCount(), 0);
    Model_Settings::instance()->faceAlarmReportFlag = true;
    // Not from something that is no device record.
    QObject stranger;
    env->faceAlarmPush(report, R"({"report type": 1})", &stranger);
    EXPECT_EQ(hub->queuedAlarmCount(), 0);

    // "ai_snap_picture": the scene picture to the device's boards, the
    // arrays (1 faces, 0 objects, 7 plates) to the intake.
    QSignalSpy scene(device.m_faceOperate, &FaceOperateObj::AISceneShowPic);
    const QJsonObject message{{"SnapedObjInfo", QJsonArray{QJsonObject{{"Type", 10}}}}};
    env->aiScenePicture(&device, 0, message);
    ASSERT_EQ(scene.size(), 1);
    EXPECT_EQ(scene[0][0].toInt(), 0);
    EXPECT_EQ(scene[0][1].toJsonObject(), message);
    const QJsonArray one{QJsonObject{{"SnapId", 9}}};
    env->aiSnapshot(&device, 1, one);
    env->aiSnapshot(&device, 0, one);
    env->aiSnapshot(&device, 7, one);
    env->aiSnapshot(&device, 3, one); // no such array
    QStringList arrays;
    for (const QJsonObject &o : drain(hub))
        arrays << o.value("alarmType").toString();
    EXPECT_EQ(arrays, (QStringList{"FaceInfo", "SnapedObjInfo", "PlateInfo"}));
    EXPECT_EQ(scene.size(), 1) << "the snapshot arrays show no scene picture";
}

} // namespace
