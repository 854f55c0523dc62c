#pragma once
// The IP filter page: a switch (an 8-byte device-wide record) and a list of
// single IPv4 addresses with an enable flag each (16-byte entries), both of
// ParamType 547, as {"Count", "FilterSwitch", "IpInfo": [{"IPAddr_0" ...
// "IPAddr_3", "Enable"}]}. The list is in use up to its first entry whose
// first address byte is 0. 1200 answers the current values; 900 takes
// {"ch"}: 0 (or none) asks channels 0 to 15, any other value every channel.
// A write changes only the entries of the last read, marks those the data
// no longer lists as empty, and sends them all.

#include "cparambase.h"
#include "ydnet_param.h"

#include <array>
#include <cstdint>
#include <vector>

class IPFilter : public CParamBase {
public:
    static constexpr int32_t kMessageId = 547;
    static constexpr int32_t kParamType = 547;
    static constexpr uint32_t kSwitchSize = 8, kEntrySize = 16;
    using Entry = std::array<uint8_t, kEntrySize>;

    IPFilter();

    std::string queryWithData(std::string data) override;
    std::string query(bool defaults) override;
    int32_t set(std::string data) override;

private:
    std::string read(const ChannelMask &mask);
    static void onSwitch(const void *record, void *user);
    static void onEntry(const void *record, void *user);

    std::array<uint8_t, kSwitchSize> m_switch{};
    std::vector<Entry> m_entries;
};
