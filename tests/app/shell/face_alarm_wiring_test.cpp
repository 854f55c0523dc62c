// The program's routing of live AI pushes: a device record's face alarm
// reports and "ai_snap_picture" arrays reach the program's AI hub, the
// scene pictures the device's own hub, and the build's flags decide
// whether reports are taken and whether alarms go on to the alarm list.

#include "alarm_tablemodel.h"
#include "alarmvideonewscreen.h"
#include "databasewrap.h"
#include "dialog_base.h"
#include "dbrecords.h"
#include "deviceiteminfo.h"
#include "devicerecordenv.h"
#include "faceoperateobj.h"
#include "listed_recorder.h"
#include "model_servicelocator.h"
#include "model_settings.h"
#include "program_alarms.h"
#include "program_device_models.h"
#include "shell_fixture.h"
#include "ydchannelalarmconfig.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "ydtreemodel.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>

#include <QJsonArray>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using shelltest::addRecorder;
using shelltest::loadedChannel;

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
        auto c = QObject::connect(hub, &FaceOperateObj::previewFaceAlarm,
                                  [&](const LiveFaceAlarm &o) { out.append(o.toJson()); });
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

QList<QPair<int, qint64>> alarmLogRows()
{
    QList<QPair<int, qint64>> rows;
    DataBaseWrap::instance("Alarm")->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        if (!q.exec("SELECT LogType, GroupChannelID FROM TAlarmLog ORDER BY ID"))
            qWarning() << "alarm log query" << q.lastError().text();
        else
            while (q.next())
                rows.append({q.value(0).toInt(), q.value(1).toLongLong()});
    });
    return rows;
}

// The channel's alarm linkage decides, and the accepted alarms of a linked
// channel become rows of the alarm log in one batch.
TEST_F(FaceAlarmWiring, LinkedChannelsLogTheirAcceptedAlarmsInTheAlarmDatabase)
{
    const QString alarmDb = dir.file("Alarm.db");
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/Alarm.db", alarmDb));
    QFile::setPermissions(alarmDb, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap::instance("Alarm")->open(alarmDb);
    const quint64 id = addRecorder();
    ASSERT_GT(id, 0u);
    ProgramDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    YdChannelAlarmConfig *config = nullptr;
    {
        Model_ServiceLocator inner;
        ydChannelData *second = loadedChannel(inner, id, 1);
        ASSERT_NE(second, nullptr);
        DeviceIteminfo *record = Model_ServiceLocator::equipmentModel()->findDevice(id);
        ASSERT_NE(record, nullptr);
        // Channel 2 captures faces at all times, not plates; channel 1 has
        // no linkage at all.
        config = new YdChannelAlarmConfig(second->id(), true);
        config->fillDefaults();
        config->TriggerCapture.set(35);
        config->TriggerCapture.set(34, false);
        config->ScheduleID[35] = kScheduleAlways;
        channelAlarmConfigMap().insert(ChannelConfigKey(second->id(), true), config);

        FaceOperateObj *hub = Model_ServiceLocator::faceOperateObj();
        const QByteArray report = R"({"FaceInfo": [{"SnapId": 1, "Chn": 1}, {"SnapId": 2, "Chn": 0}],
                                      "PlateInfo": [{"SnapId": 3, "Chn": 1}]})";
        yd::shell::programRecordEnv()->faceAlarmPush(report, R"({"report type": 1})", record);
        QList<int> snaps;
        for (const QJsonObject &o : drain(hub))
            snaps << o.value("SnapId").toInt();
        EXPECT_EQ(snaps, (QList<int>{1, 2})) << "the plate is not captured on channel 2";
        EXPECT_EQ(hub->pendingLogRowCount(), 1) << "only the linked channel logs";
        hub->addAIAlarmLog();
        // The alarm connection writes its batches every 5 s.
        ASSERT_TRUE(yd::test::waitUntil([] { return alarmLogRows().size() == 1; }, 15000));
        EXPECT_EQ(alarmLogRows()[0].first, 59) << "the face alarm's log type";
        EXPECT_EQ(alarmLogRows()[0].second, qint64(second->id()));
        channelAlarmConfigMap().remove(ChannelConfigKey(second->id(), true));
    }
    delete config;
    Model_ServiceLocator::installDeviceModels(nullptr);
    DataBaseWrap::release("Alarm");
}

// A channel whose linkage asks for the pop-up, with the pop-up window mode
// chosen on the alarm bar: an alarm start of the channel, taken in by the
// program's alarm list, shows the pop-up window with the channel's entry.
TEST_F(FaceAlarmWiring, AnAlarmOfAChannelLinkedToThePopupShowsThePopupWindow)
{
    const quint64 id = addRecorder();
    ASSERT_GT(id, 0u);
    ProgramDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    QSettings *settings = Model_Settings::qsettings();
    ASSERT_NE(settings, nullptr);
    settings->setValue(QStringLiteral("function-customize/AlarmPopupMode"), 1);
    QObject mainWindow;
    Model_ServiceLocator::setMainWindow(&mainWindow);
    YdChannelAlarmConfig *config = nullptr;
    {
        Model_ServiceLocator inner;
        ydChannelData *first = loadedChannel(inner, id, 0);
        ASSERT_NE(first, nullptr);
        DeviceIteminfo *record = Model_ServiceLocator::equipmentModel()->findDevice(id);
        ASSERT_NE(record, nullptr);
        config = new YdChannelAlarmConfig(first->id(), true);
        config->fillDefaults();
        config->TriggerPopup.set(0);
        config->ScheduleID[0] = kScheduleAlways;
        channelAlarmConfigMap().insert(ChannelConfigKey(first->id(), true), config);

        alarm_tablemodel *list = alarm_tablemodel::instance();
        ASSERT_NE(list, nullptr);
        AlarmCacheEntry e;
        e.kind = 0;
        e.channel = 0;
        e.state = 1;
        e.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
        list->addAlarm(record, e);
        AlarmVideoNewScreen *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dlg = qobject_cast<Dialog_Base *>(w))
                if (auto *content = qobject_cast<AlarmVideoNewScreen *>(dlg->content()))
                    if (dlg->isVisible())
                        window = content;
        ASSERT_NE(window, nullptr) << "no pop-up window shows";
        EXPECT_EQ(window->shownChannel(), first);
        EXPECT_TRUE(list->popupHeld(first));
        window->stopPreview();
        channelAlarmConfigMap().remove(ChannelConfigKey(first->id(), true));
        list->removeChannel(first);
    }
    delete config;
    Model_ServiceLocator::setMainWindow(nullptr);
    settings->remove(QStringLiteral("function-customize/AlarmPopupMode"));
    Model_ServiceLocator::installDeviceModels(nullptr);
}

} // namespace
