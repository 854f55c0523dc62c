// What the ONVIF library hands the ONVIF adapter: parameter reply records,
// the preset list text, the channel state report, motion event records,
// found-device records of the LAN search and the device information record.
// Their texts and numbers come from the cameras. Every reading must stay
// inside its record, and every message the adapter writes from one must read
// back as a JSON object (the device layer parses them). The first byte picks
// the reading, the second a kind or a channel count, the rest is the record.

#include "onvif_device.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kLargestRecord = 1696; // the live parameter record
constexpr size_t kLanRecordSize = 452;

// The record as the library would hand it: exactly `size` bytes, the input
// first and zeros after it.
std::vector<unsigned char> record(const uint8_t *data, size_t size, size_t width)
{
    std::vector<unsigned char> r(width, 0);
    std::memcpy(r.data(), data, std::min(size, width));
    return r;
}

void readsBack(const Json::Value &v)
{
    Json::Value again;
    const std::string text = ydo::write_styled(v);
    if (!ydo::parse_object(text.c_str(), text.size(), again))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t pick = data[1];
    const uint8_t *body = data + 2;
    const size_t n = size - 2;
    switch (data[0] % 6) {
    case 0: {
        static const int32_t kinds[] = {502, 573, 331, 0};
        const std::vector<unsigned char> r = record(body, n, kLargestRecord);
        Json::Value out(Json::objectValue);
        if (!ydo::param_reply_data(kinds[pick % 4], r.data(), out["data"]))
            std::abort(); // only the preset text can be refused
        readsBack(out);
        break;
    }
    case 1: {
        std::string text(reinterpret_cast<const char *>(body), n); // zero-terminated, as the library's
        Json::Value out(Json::objectValue);
        if (ydo::param_reply_data(510, text.c_str(), out["data"]))
            readsBack(out);
        break;
    }
    case 2: {
        Json::Value msg;
        const int channels = pick == 255 ? 256 : pick;
        if (ydo::channel_states_message(reinterpret_cast<const char *>(body), n, channels, msg)) {
            if (channels == 0 || msg["channel status"].size() != Json::ArrayIndex(channels))
                std::abort(); // one entry per channel
            readsBack(msg);
        }
        break;
    }
    case 3: {
        // The event record as long as the input: the reading takes no more.
        const std::vector<unsigned char> r(body, body + n);
        readsBack(ydo::motion_message(r.data(), r.size()));
        break;
    }
    case 4: {
        const std::vector<unsigned char> r = record(body, n, kLanRecordSize);
        Json::Value again;
        const std::string text = ydo::lan_search_json(r.data());
        if (!ydo::parse_object(text.c_str(), text.size(), again))
            std::abort();
        break;
    }
    default: {
        static const int32_t kinds[] = {511, 524, 0};
        const std::vector<unsigned char> r = record(body, n, kLargestRecord);
        Json::Value out(Json::objectValue);
        out["data"] = ydo::extended_record_json(kinds[pick % 3], r.data());
        readsBack(out);
        Json::Value info(Json::objectValue);
        const std::vector<unsigned char> rec = record(body, n, ydo::kDeviceInfoSize);
        const int channels = rec[ydo::kChannelCountOffset] == 255 ? 256 : rec[ydo::kChannelCountOffset];
        ydw::device_record_rows(rec.data(), channels, info);
        readsBack(info);
        break;
    }
    }
    return 0;
}
