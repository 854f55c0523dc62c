// A Hikvision record search: the caller's request as the device's find takes
// it, and what the device's finds hand back, each found file's record as the
// row the caller is given and each camera-form record as a day of the month.
// Input: one byte (even: the rest is the request; odd: the rest fills found
// records, a file record then a camera-form record, round after round). Rows
// read back as JSON objects with their four keys; a day is within the month.

#include "hik_device.h"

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
        ydhik::hik_search_request r;
        if (ydhik::read_search_request(json.c_str(), r) == 0) {
            const int last = ydhik::last_day(r.year, r.month);
            if (last < 28 || last > 31 || r.stream_type > 2)
                std::abort();
        }
        return 0;
    }
    size_t at = 1;
    int32_t index = 0;
    while (at < size) {
        hik_find_data file;
        std::memset(&file, 0, sizeof file);
        std::memcpy(&file, data + at, std::min(size - at, sizeof file));
        at += sizeof file;
        Json::Value row;
        if (!ydhik::parse_json(ydhik::found_file_row(file, index++).c_str(), row) || !row.isMember("index") ||
            !row.isMember("time") || !row.isMember("size") || !row.isMember("type"))
            std::abort();
        if (at >= size)
            break;
        hik_find_data_ex camera;
        std::memset(&camera, 0, sizeof camera);
        std::memcpy(&camera, data + at, std::min(size - at, sizeof camera));
        at += sizeof camera;
        const int day = ydhik::found_day(camera, int(camera.start.year), int(camera.start.month));
        if (day < 0 || day > 31)
            std::abort();
    }
    return 0;
}
