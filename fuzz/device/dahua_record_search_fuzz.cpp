// A Dahua record search: the caller's request as the search runs it, and each
// record the device's find hands back as the row the caller is given.
// Input: one byte (even: the rest is the request; odd: the rest fills found
// records one after another). Rows read back as JSON objects with their four
// keys and a time text of the record's two times.

#include "dh_device.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] % 2 == 0) {
        const std::string json(reinterpret_cast<const char *>(data + 1), size - 1);
        ydh::dh_search_request r;
        if (ydh::read_search_request(json.c_str(), r) == 0 && (r.stream_mode < 0 || r.stream_mode > 2))
            std::abort();
        return 0;
    }
    uint32_t index = 0;
    for (size_t at = 1; at < size; at += sizeof(dhnet_record_file)) {
        dhnet_record_file rec;
        std::memset(&rec, 0, sizeof rec);
        std::memcpy(&rec, data + at, std::min(size - at, sizeof rec));
        Json::Value row;
        if (!ydw::parse_object(ydh::found_record_row(rec, index++).c_str(), row) || !row.isMember("index") ||
            !row.isMember("time") || !row.isMember("size") || !row.isMember("type") ||
            row["time"].asString().find(" - ") == std::string::npos)
            std::abort();
    }
    return 0;
}
