#pragma once
// What the playback tests of the vendor roads share over a road's own fixture
// (the Hikvision or ONVIF stand-in): the playback environment, a sink that
// sees the login's result, and the device object and record of the test,
// released before the road stops.
#include "playback_fixture.h"

#include "devevents.h"
#include "deviceiteminfo.h"
#include "ydchanneldata.h"
#include "yddev.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

#include <memory>

namespace playbacktest {

class RoadLoginSink : public QObject {
public:
    bool success = false;
    bool event(QEvent *e) override
    {
        if (int(e->type()) != DevEventType::LoginResult)
            return QObject::event(e);
        auto *d = static_cast<QDevDataEvent *>(e);
        success |= QJsonDocument::fromJson(d->payload()).object().value("status").toString() == "success";
        return true;
    }
};

template <class Road>
class RoadPlayback : public Road {
protected:
    void TearDown() override
    {
        if (record)
            record->m_conn = nullptr;
        record.reset();
        if (dev) {
            devBase *b = dev;
            yd_dev_destroy(&b);
        }
        Road::TearDown();
    }
    // The logged-in device as the device list's record `id` (online), with
    // the test's channel 0 on it.
    void bindLoggedInDevice(quint64 id, int loginType)
    {
        record = std::make_unique<DeviceIteminfo>(false);
        record->m_id = id;
        record->m_loginType = loginType;
        record->m_connStatus = 1;
        record->m_conn = dev;
        channel.row.ID = id * 100;
        channel.row.DeviceID = id;
        channel.row.NO = 0;
        env.deviceFor[&channel] = record.get();
    }
    TestPlaybackEnv env;
    RoadLoginSink sink;
    ydDev *dev = nullptr;
    std::unique_ptr<DeviceIteminfo> record;
    ydChannelData channel;
};

} // namespace playbacktest
