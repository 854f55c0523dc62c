#pragma once
// The colour settings of each channel: chroma, brightness, contrast,
// saturation, sharpness and gamma in a day and a second set, with the
// sunrise and sunset times that switch between them. Every channel at once
// (1000, 1200, 2000) or one channel (0 to 254), where the answer also
// carries the local player's volume as "sound" and a set changes the one
// value its "key" names.

#include "cparambase.h"
#include "parampage.h"

#include <array>
#include <vector>

class VideoSet : public CParamBase {
public:
    static constexpr int32_t kMessageId = 508;
    static constexpr int32_t kParamType = 508;
    static constexpr int32_t kSize = 96;
    using Record = std::array<unsigned char, kSize>;

    // The per-channel set's keys: which value of the data changes.
    enum Key : int32_t {
        KeyBrightness = 1, KeyContrast = 2, KeySaturation = 3, KeyChroma = 4, KeyVolume = 5, KeyDefaults = 6,
        KeySharpness = 7, KeyLoadBalancing = 8, KeyGamma = 9, KeyBrightness2 = 10, KeyContrast2 = 11,
        KeySaturation2 = 12, KeyChroma2 = 13, KeySharpness2 = 14,
    };
    // The player's volume runs from 0 to 100; a set outside is bounded.
    static constexpr int kVolumeMax = 100;

    std::string query(bool defaults) override;
    std::string queryIndex(int32_t index) override;
    int32_t set(std::string data) override;
    int32_t setIndex(int32_t index, std::string data) override;

private:
    static void onSingle(const void *record, void *user);

    parampage::RecordCache m_cache{kSize};
    Record m_single{};
    bool m_singleDelivered = false;
};
