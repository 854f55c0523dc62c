// The program's switch alarm model: the locator makes it with the other
// models, the device list's load brings in the stored rows, a switch's
// record hands it the pushed messages through the program's device hooks,
// deleting the switch from the list forgets its rows, and the shut-down
// writes what is left.

#include "databasewrap.h"
#include "deviceapienv.h"
#include "deviceiteminfo.h"
#include "model_servicelocator.h"
#include "program_device_models.h"
#include "program_logs.h"
#include "program_startup.h"
#include "program_switch_alarms.h"
#include "shell_fixture.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "ydeventhandlingmodel.h"
#include "ydswitchalarmeventtable.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"
#include "test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// A listed switch of kind 7 with its group, as the device page stores one.
quint64 addListedSwitch(const QString &name)
{
    YdEquipmentTable::NewDeviceMap entries;
    auto *dev = new YdDeviceRecord;
    dev->Name = name;
    dev->DevType = 7;
    dev->Address = QStringLiteral("127.0.0.1");
    dev->Port = 1;
    dev->ChannelNum = 8;
    auto *group = new YdGroupRecord;
    group->Name = name;
    group->parentID = 1;
    group->GroupType = 1;
    entries.insert(0, {dev, group, {}});
    YdEquipmentTable().addDevices(&entries, nullptr);
    // sendSql comes back only after its job has run, which storedSwitchRows relies on as well. The
    // empty job holds this function until work queued before it on the base database is through,
    // and only then is the ID read.
    DataBaseWrap::instance(QStringLiteral("base"))->sendSql({});
    // The ID is copied out first because it is read from the record deleted on the next line.
    const quint64 id = quint64(dev->ID);
    delete dev;
    delete group;
    return id;
}

int storedSwitchRows(qint64 deviceId)
{
    // Stays at -1 when the query fails, so a failed query cannot pass for the count of 0 expected
    // of the deleted switch.
    int n = -1;
    DataBaseWrap::instance("Alarm")->sendSql([&](ydDataBase *db) {
        QSqlQuery q(db->database());
        q.prepare("SELECT count(*) FROM TSwitchAlarmEvent WHERE DeviceID = ?");
        q.addBindValue(deviceId);
        if (q.exec() && q.next())
            n = q.value(0).toInt();
    });
    return n;
}

class SwitchAlarmWiring : public ShellDatabaseTest {
protected:
    void TearDown() override
    {
        // The test registers a pointer to its own local models object, so the registration is
        // cleared before the next test. The Alarm database is opened on a file in the fixture's
        // directory and is released before the base fixture's own teardown.
        Model_ServiceLocator::installDeviceModels(nullptr);
        DeviceApiEnv::install(nullptr);
        YdTreeEnv::install(nullptr);
        DataBaseWrap::release("Alarm");
        ShellDatabaseTest::TearDown();
    }
};

TEST_F(SwitchAlarmWiring, TheLocatorsModelFollowsTheDeviceList)
{
    const QString alarm = dir.file("Alarm.db");
    ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/Alarm.db", alarm));
    // QFile::copy carries the source's permissions over, so a read-only template would otherwise
    // give a database that cannot be written.
    QFile::setPermissions(alarm, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DataBaseWrap::instance("Alarm")->open(alarm);
    const qint64 core = qint64(addListedSwitch(QStringLiteral("core")));
    const qint64 edge = qint64(addListedSwitch(QStringLiteral("edge")));
    ASSERT_TRUE(core > 0 && edge > 0);
    // One link-down alarm on port 4 at 08:00:00 goes to both switches. The message pushed later
    // reports port 4 online at 08:00:09, so it answers exactly this row.
    SwitchAlarmEvent stored;
    stored.port = 4;
    stored.time = "2026-12-01 08:00:00";
    stored.deviceText = "Switch Device:core";
    stored.portText = "Port:Eth4";
    stored.eventText = "Network port disconnection alarm";
    stored.kind = SwitchLinkDown;
    // Written before the locator exists, so the model can get these rows only through the load
    // started below.
    ASSERT_TRUE(ydSwitchAlarmEventTable::writeSwitchRows({{core, {stored}}, {edge, {stored}}}));

    ProgramDeviceModels models;
    Model_ServiceLocator::installDeviceModels(&models);
    DeviceApiEnv::install(yd::shell::programDeviceApiEnv());
    yd::shell::installProgramTreeHooks();
    {
        // The inner scope ends the locator before the last two checks, which expect both ways to
        // the model to give null by then.
        Model_ServiceLocator locator;
        locator.createModels();
        ydEventHandlingModel *m = Model_ServiceLocator::eventHandlingModel();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->parent(), &locator);
        EXPECT_EQ(ydEventHandlingModel::programModel(), m) << "the switch pages find the same model";
        YdEquipmentModel *list = Model_ServiceLocator::equipmentModel();
        Model_ServiceLocator::startLoading(&locator);
        // Both conditions are needed: the two list rows give the records looked up next, and
        // isLoaded covers the stored alarms that are counted straight after.
        ASSERT_TRUE(yd::test::waitUntil([&] { return list->rowCount() == 2 && m->isLoaded(); }, 10000));
        DeviceIteminfo *coreRecord = list->findDevice(quint64(core));
        DeviceIteminfo *edgeRecord = list->findDevice(quint64(edge));
        ASSERT_TRUE(coreRecord && edgeRecord);
        ASSERT_EQ(m->storedEvents(coreRecord).size(), 1);
        // The one stored row of port 4 is an unanswered link-down, so the port starts in alarm.
        EXPECT_EQ(m->portStates(coreRecord).value(4).status, "alarm");

        // A pushed message of the switch's record reaches the model.
        const QJsonObject up{{"data", QJsonObject{{"first_flag", false},
                                                  {"alarm_list", QJsonArray{QJsonObject{
                                                                     {"time", "2026-12-01 08:00:09"},
                                                                     {"port_alarm", QJsonArray{QJsonObject{
                                                                                        {"port", 4},
                                                                                        {"port_category", "poe"},
                                                                                        {"link_state", "online"}}}}}}}}}};
        coreRecord->dispatchDeviceMessage(3, up);
        // The stored row and the pushed one make two, newest first: index 0 is the link-up of
        // 08:00:09, index 1 the link-down of 08:00:00.
        ASSERT_EQ(m->storedEvents(coreRecord).size(), 2);
        EXPECT_EQ(m->storedEvents(coreRecord)[0].kind, int(SwitchLinkUp));
        EXPECT_TRUE(m->storedEvents(coreRecord)[1].resolved) << "the stored alarm is answered";
        // Not from a disabled device.
        edgeRecord->m_enabled = false;
        edgeRecord->dispatchDeviceMessage(3, up);
        // Had the message been taken, a link-up would stand at index 0, as it does for the core
        // switch.
        EXPECT_EQ(m->storedEvents(edgeRecord)[0].kind, int(SwitchLinkDown));
        edgeRecord->m_enabled = true;

        // Deleting the edge switch forgets its rows, in the table as well.
        ASSERT_TRUE(list->deleteDevice(-1, nullptr, edgeRecord));
        EXPECT_FALSE(m->hasEntry(edgeRecord));
        // The rows are counted only after this save: none for edge, and two for core, the stored
        // alarm and the pushed link-up.
        yd::shell::saveSwitchAlarms();
        EXPECT_EQ(storedSwitchRows(edge), 0);
        EXPECT_EQ(storedSwitchRows(core), 2);
    }
    EXPECT_EQ(Model_ServiceLocator::eventHandlingModel(), nullptr);
    EXPECT_EQ(ydEventHandlingModel::programModel(), nullptr);
}

} // namespace
