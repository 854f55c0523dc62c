#include "payload_aac.h"

#include "rtsp_log.h"

#include <cstdlib>

namespace rtsp::rtsp_client {
namespace {
const std::string k_op_aac = "rtsp::rtsp_client::stream_handler::parse_au";
const uint32_t k_rates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
} // namespace

bool fmtp_value(const std::string &line, const std::string &key, std::string &value)
{
    auto at = line.find(key);
    if (at == std::string::npos)
        return false;
    at += key.size();
    auto semi = line.find(';', at);
    value = line.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
    return true;
}

int aac_sampling_index(uint32_t rate)
{
    for (int i = 0; i < 13; ++i)
        if (k_rates[i] == rate)
            return i;
    return 13;
}

bool parse_au(const uint8_t *payload, uint32_t length, uint32_t sample_rate, uint32_t bits, const std::string &fmtp,
              std::string &adts, uint32_t &header_bytes, uint32_t channel, uint32_t stream)
{
    if (length < 4 || payload[0] == 0xFF)
        return false;
    const uint32_t section_bits = (uint32_t(payload[0]) << 8) | payload[1];
    const uint32_t section = section_bits / 8;
    if (section < 2 || 2 + uint64_t(section) > length) {
        RTSP_LOG(k_op_aac, "chn%1%-stream%2% au len error: auHeaderLen=%3%, currentAUSize=%4%, rtpDataSize=%5%",
                 channel, stream, section, 0, length);
        return false;
    }
    const uint32_t au_size = ((uint32_t(payload[2]) << 8) | payload[3]) >> 3;
    if (length != 2 + section + au_size) {
        RTSP_LOG(k_op_aac, "chn%1%-stream%2% au len error: auHeaderLen=%3%, currentAUSize=%4%, rtpDataSize=%5%",
                 channel, stream, section, au_size, length);
        return false;
    }
    const uint8_t *au = payload + 2 + section;
    if (au_size >= 2 && au[0] == 0xFF && (au[1] == 0xF0 || au[1] == 0xF1)) {
        header_bytes = 2 + section;
        return true;
    }
    uint64_t config = (2u << 11) | (uint32_t(aac_sampling_index(sample_rate)) << 7) | ((bits / 16) << 3);
    int profile = 1;
    if (!fmtp.empty()) {
        std::string v;
        if (fmtp_value(fmtp, "config=", v))
            config = std::strtoull(v.substr(0, 16).c_str(), nullptr, 16);
        if (fmtp_value(fmtp, "Profile=", v)) {
            char *endp = nullptr;
            long p = std::strtol(v.c_str(), &endp, 10);
            if (endp == v.c_str() || *endp != '\0')
                RTSP_LOG(k_op_aac, "chn%1%-stream%2% %3% failed, %4%, %5%", channel, stream,
                         std::string("profile conversion"), fmtp, v);
            else
                profile = static_cast<int>(p);
        }
    }
    // An AudioSpecificConfig longer than 16 bits carries the fields we need in
    // its first two bytes.
    while (config > 0xFFFF)
        config >>= 8;
    const uint32_t index = static_cast<uint32_t>((config >> 7) & 0x0F);
    const uint32_t chan = static_cast<uint32_t>((config >> 3) & 0x0F);
    const uint32_t frame_length = (au_size + 7) & 0x1FFF;
    adts.resize(7);
    adts[0] = static_cast<char>(0xFF);
    adts[1] = static_cast<char>(0xF1);
    adts[2] = static_cast<char>(((profile & 3) << 6) | (index << 2) | (chan >> 2));
    adts[3] = static_cast<char>(((chan & 3) << 6) | (frame_length >> 11));
    adts[4] = static_cast<char>((frame_length >> 3) & 0xFF);
    adts[5] = static_cast<char>(((frame_length & 7) << 5) | 0x1F);
    adts[6] = static_cast<char>(0xFC);
    header_bytes = 2 + section;
    return true;
}

} // namespace rtsp::rtsp_client
