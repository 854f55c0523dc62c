#pragma once
// The image control of each channel (IR-cut filter, mirror, flip, rotation,
// backlight, noise reduction, wide dynamic range, gain, white balance,
// shutter, flicker, defog, iris, focus, LEDs, anti-shake, highlight
// compensation, IR LEDs, a start and end time), and the same settings in
// three items with a mode byte (the 900 read and the set whose first element
// carries "mode").

#include "channelrefresh.h"
#include "parampage.h"

class ImgCtrl : public CParamBase {
public:
    static constexpr int32_t kMessageId = 587;
    static constexpr int32_t kParamType = 587;
    static constexpr int32_t kModeParamType = 712;
    static constexpr size_t kSize = 104;
    static constexpr size_t kModeSize = 336;

    ImgCtrl();
    std::string query(bool defaults) override;
    // {"isDefault": bool}: the three-item form of every channel.
    std::string queryWithData(std::string data) override;
    std::string queryIndex(int32_t index) override;
    // The first element chooses the form: with "mode" the three-item
    // records; without, one channel ("ch" of a lone element) or every
    // cached channel. An empty array fails.
    int32_t set(std::string data) override;

private:
    int32_t setChannels(const Json::Value &v);
    int32_t setModes(const Json::Value &v);

    parampage::RecordCache m_channels;
    parampage::RecordCache m_modes;
    // The devices whose records the two caches hold.
    channelrefresh::Owner m_channelsOf;
    channelrefresh::Owner m_modesOf;
};
