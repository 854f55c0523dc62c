// A device object of login type 1: the same device-object code as the
// maker's devices logs it in, registers it with the alarm handling, and
// hands its alarms and channel states on.

#include "hik_fixture.h"

#include "../session_fixture.h"
#include "test_support.h"
#include "yddev.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

using namespace hiktest;
using devtest::AlarmRecorder;
using devtest::EventSink;
using yd::test::waitUntil;

// The sink, the alarm recorder and the device share this test's stack frame, so the device has to
// be destroyed before the objects it reports to go away.
TEST_F(HikRoad, DeviceObjectLogsInAndPassesAlarmsOn)
{
    AlarmRecorder alarms;
    yd_dev_set_alarm_handling(&alarms);
    EventSink sink;
    hiksdk::device d = nvr(0, 4);
    hiksdk::add_device(d);
    // Events are looked through, not consumed: a text counts as reached once one login event so
    // far carries it.
    auto status = [&](const QString &text) {
        return waitUntil([&] {
            for (const auto &e : sink.ofType(DevEventType::LoginResult))
                if (QJsonDocument::fromJson(e.payload).object().value("status").toString() == text)
                    return true;
            return false;
        });
    };
    struct Case {
        const char *password;
        const char *status;
    } cases[] = {{"nope", "password error"}, {"12345", "success"}};
    ydDev *dev = yd_dev_create(kHik);
    // The refused password comes first, so the second pass also shows that the same object can log
    // in after a failure.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        ydLoginParam p;
        p.receiver = &sink;
        p.user = &sink;
        p.deviceKey = 91;
        p.json = QByteArray::fromStdString("{\"ip or id\": \"127.0.0.1\", \"media port\": 8000, \"user\": \"admin\", "
                                           "\"password\": \"" + std::string(c.password) + "\"}");
        ASSERT_EQ(dev->login(p), 0);
        ASSERT_TRUE(status(c.status));
    }
    // The login event alone doesn't prove the registration, so it is waited for separately.
    ASSERT_TRUE(waitUntil([&] { return alarms.registrationCount() == 1; }));
    {
        std::lock_guard<std::mutex> g(alarms.mu);
        EXPECT_EQ(alarms.registrations[0].key, 91u);
        EXPECT_EQ(alarms.registrations[0].channels, 4);
    }
    std::vector<uint8_t> motion(kHikAlarmV30Size, 0);
    const uint32_t type = 3;
    std::memcpy(motion.data(), &type, 4);
    // Flags count from 0, so index 33 is channel 34; digital channels begin at 33, which makes it
    // place 1 in the tree, the channel expected below.
    motion[168 + 33] = 1; // the second digital channel
    hiksdk::send_message(d.address, d.port, HIK_MSG_ALARM_V30, motion);
    ASSERT_TRUE(waitUntil([&] { return !alarms.alarmCodes().empty(); }));
    {
        std::lock_guard<std::mutex> g(alarms.mu);
        const Json::Value v = parse(alarms.alarms[0].second.toStdString());
        EXPECT_EQ(alarms.alarms[0].first, 0) << "vendor alarms go to the alarm handling with code 0";
        EXPECT_EQ(v["data"][0]["channel"].asInt(), 1);
        EXPECT_EQ(v["data"][0]["motion"].asInt(), 1);
    }
    hiksdk::set_online(d.address, d.port, false);
    ASSERT_TRUE(waitUntil([&] {
        for (const auto &e : sink.got)
            if (e.name == "YdSDKChannelStatusEx")
                return true;
        return false;
    })) << "the channel states reach the device's receiver";
    // yd_dev_destroy takes the address of a base pointer, hence the extra variable. The alarm
    // handling is unhooked only after the device is gone.
    devBase *b = dev;
    yd_dev_destroy(&b);
    alarms.release();
    yd_dev_set_alarm_handling(nullptr);
}
