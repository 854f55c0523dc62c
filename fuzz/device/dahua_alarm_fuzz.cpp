// Alarm messages of the Dahua network SDK: an event code, a buffer and its
// length as the device sent them. The adapter must read nothing past the
// buffer, report only channels the device has, and keep the alarm states of
// the first channels in step with what it reports.
// Bytes 0 and 1 pick the event and the device's channel count; the rest is
// the buffer.

#include "dh_device.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const int32_t events[] = {DH_ALARM_ALARM_EX,        DH_MOTION_ALARM_EX,    DH_VIDEOLOST_ALARM_EX,
                                     DH_SHELTER_ALARM_EX,      DH_DISKFULL_ALARM_EX,  DH_DISKERROR_ALARM_EX,
                                     DH_ALARM_FRONTDISCONNECT, DH_EVENT_MOTIONDETECT, DH_ALARM_VIDEO_LOSS,
                                     0};
    const int32_t event = events[data[0] % 10];
    // 0 to 1020 channels: above the alarm table's 64 as well as below it.
    const int channels = data[1] * 4;
    // The buffer as long as the input says: the reading takes no more.
    const std::vector<char> buffer(data + 2, data + size);
    ydh::alarm_table alarms{};
    const Json::Value list =
        ydh::alarm_entries(event, buffer.empty() ? nullptr : buffer.data(), uint32_t(buffer.size()), channels, alarms);
    if (!list.isArray() || list.size() > Json::ArrayIndex(channels))
        std::abort();
    for (const Json::Value &e : list) {
        const Json::Value &c = e["channel"];
        if (!c.isInt() || c.asInt() < 0 || c.asInt() >= channels)
            std::abort(); // only the device's channels
        const int flag = e.isMember("io") ? e["io"].asInt() : e.isMember("motion") ? e["motion"].asInt()
                                                                                    : e["video loss"].asInt();
        if (flag != 0 && flag != 1)
            std::abort();
        if (c.asInt() < ydh::kAlarmChannels) {
            const ydh::dh_alarm_flags &kept = alarms[size_t(c.asInt())];
            const int stored = e.isMember("io") ? kept.io : e.isMember("motion") ? kept.motion : kept.video_loss;
            if (stored != flag)
                std::abort(); // the kept state is the reported one
        }
    }
    Json::Value msg(Json::objectValue);
    msg["data"] = list;
    Json::Value again;
    const std::string text = ydw::write_styled(msg);
    if (!ydw::parse_object(text.c_str(), text.size(), again))
        std::abort();
    return 0;
}
