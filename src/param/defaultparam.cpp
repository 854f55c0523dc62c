#include "defaultparam.h"

#include "paramrecord.h"

#include <array>

using namespace paramrec;

int32_t Defaultparam::set(std::string data)
{
    static const char *const flags[] = {"DisplaySet_flag",  "RecordSet_flag",  "NetworkSet_flag",
                                        "AlarmSet_flag",    "DeviceSet_flag",  "SystemSet_flag",
                                        "AdvanceSet_flag",  "IntelligentSet_flag", "Pairing_flag"};
    Json::Value v;
    if (!parseSetData(data, v))
        return 0;
    std::array<unsigned char, kSize> record{};
    for (size_t i = 0; i < std::size(flags); ++i) {
        int64_t on;
        if (!byteOf(v, flags[i], on))
            return 0;
        record[4 + i] = uint8_t(on);
    }
    put<int32_t>(record.data(), 0, kSize);
    return sendRecord(sessionHandle(), kParamType, record.data());
}
