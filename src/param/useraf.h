#pragma once
// The focus settings of each channel: auto-focus mode, power mode and the
// day/night auto-focus switch, for every channel at once or one channel.

#include "cparambase.h"

#include <array>
#include <vector>

class UserAF : public CParamBase {
public:
    static constexpr int32_t kMessageId = 714;
    static constexpr int32_t kParamType = 714;
    static constexpr int32_t kSize = 32;
    using Record = std::array<unsigned char, kSize>;

    std::string query(bool defaults) override; // 1200 answers the current values too
    std::string queryIndex(int32_t index) override;
    // Writes element j of the array into cached record j; an array with
    // more elements than the device has records is refused.
    int32_t set(std::string data) override;
    int32_t setIndex(int32_t index, std::string data) override;

private:
    static void onElement(const void *record, void *user);
    static void onSingle(const void *record, void *user);
    std::string ask(int channel);

    std::vector<Record> m_cache;
    const void *m_cacheOwner = nullptr;  // the device of the last good every-channel read
    Record m_single{};
    const void *m_singleOwner = nullptr; // the device and channel of the last good one-channel read
    int32_t m_singleChannel = -1;
    bool m_singleDelivered = false;
};
