#pragma once
// The cloud upload page of one device-wide record (196 bytes) and one record
// per channel (164 bytes each), both of ParamType 805, answered as an array
// with one object per channel record: "ch", the device-wide keys (the same
// in every object) and that channel's keys. A write takes each channel's
// keys from its element (only the channels of the last read) and the
// device-wide keys from the element that "curCh" of element 0 names; data
// whose "curCh" names no element is refused.

#include "cparambase.h"

#include <array>
#include <cstdint>
#include <vector>

class KoralCloSto : public CParamBase {
public:
    static constexpr int32_t kMessageId = 805;
    static constexpr int32_t kParamType = 805;
    static constexpr uint32_t kDeviceSize = 196, kChannelSize = 164;
    using Channel = std::array<uint8_t, kChannelSize>;

    KoralCloSto();

    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    static void onDevice(const void *record, void *user);
    static void onChannel(const void *record, void *user);

    std::array<uint8_t, kDeviceSize> m_device{};
    std::vector<Channel> m_channels;
};
