// What the Hikvision SDK hands the adapter from a device: alarm messages (a
// buffer and its length, read into the SDK's two alarm layouts) with the
// device's login record behind them, and the discovery library's
// announcements. Neither reading may go past what it was given, an alarm
// message names no more entries than its layout has flags, and every text the
// adapter writes must read back as a JSON object.
// Byte 0 picks the reading. Alarm: byte 1 picks the command, the next 80
// bytes are the device information, the rest is the buffer. Announcement:
// the rest fills the announcement record.

#include "hik_device.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void readsBack(const std::string &text)
{
    Json::Value again;
    if (!ydhik::parse_json(text.c_str(), again))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    if (data[0] % 2) {
        hik_sadp_device d;
        std::memset(&d, 0, sizeof d);
        std::memcpy(&d, data + 1, std::min(size - 1, sizeof d));
        readsBack(ydhik::lan_search_json(d));
        return 0;
    }
    static const int32_t commands[] = {HIK_MSG_ALARM, HIK_MSG_ALARM_V30, HIK_MSG_EXCEPTION};
    const int32_t command = commands[data[1] % 3];
    hik_device_info info;
    std::memset(&info, 0, sizeof info);
    size_t at = 2;
    const size_t infoBytes = std::min(size - at, sizeof info);
    std::memcpy(&info, data + at, infoBytes);
    at += infoBytes;
    // The buffer as long as the input says: the reading takes no more.
    const std::vector<char> buffer(data + at, data + size);
    const Json::Value list = ydhik::alarm_entries(command, buffer.data(), uint32_t(buffer.size()), info);
    const size_t flags = command == HIK_MSG_ALARM ? 16 : command == HIK_MSG_ALARM_V30 ? 96 : 0;
    if (!list.isArray() || list.size() > flags)
        std::abort();
    Json::Value o(Json::objectValue);
    o["data"] = list;
    readsBack(ydhik::write_json(o));
    return 0;
}
