#pragma once
// The decoder over FFmpeg's send/receive interface: H.264, H.265 and Motion
// JPEG, a hardware device first where the platform has one, and software
// decoding from the first failure on.

#include <string>

#include "decoder_base.h"

struct AVBufferRef;
struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace yd_cloud {

class decoder_ffmpeg : public decoder_base {
public:
    // The hardware device type tried first. This platform has no DXVA2, so
    // the lookup fails and decoding runs in software.
    static constexpr const char *default_hardware_device = "dxva2";

    explicit decoder_ffmpeg(int32_t mode, std::string hardware_device = default_hardware_device);
    ~decoder_ffmpeg() override;

    int open(const yd_frame &frame) override;
    int close() override;
    int decode(yd_frame &frame, yd_picture &out) override;

    int hardware_pixel_format() const { return m_hw_pix_fmt; }

private:
    bool open_hardware(const yd_frame_header &h, const uint8_t *payload, size_t length);
    bool open_software(int codec_id);
    bool open_common();
    int decode_once(yd_frame &frame, yd_picture &out);
    int fall_back(yd_frame &frame, yd_picture &out);

    std::string m_hw_device_name;
    int m_hw_pix_fmt = -1;
    const AVCodec *m_codec = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    AVFrame *m_transfer = nullptr;
    AVCodecContext *m_context = nullptr;
    AVBufferRef *m_hw_device = nullptr;
};

} // namespace yd_cloud
