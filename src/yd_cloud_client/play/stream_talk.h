#pragma once
// The stream behind two-way audio with a device or with one channel of a
// recorder: the device's audio is played, the microphone (or the sound the
// application pushes) is encoded into audio frames by the audio pump, and
// each finished frame goes to the owner's transport, which sends it to the
// device once it may (at once in full duplex, while the caller holds the
// floor in half duplex).

#include <cstdint>
#include <memory>

#include "audio_wrapper.h"
#include "stream_base.h"

namespace yd_cloud {

class client_impl;
class stream_net;

// The floor of a half-duplex talk, held through the facade's transport
// (`take` true: start sending, false: stop). Taking it also opens the
// microphone of the facade's talk stream, which until then waits. 0, the
// transport's result, or -16 when the facade has no transport.
int32_t talk_floor(client_impl &facade, bool take);

class stream_talk : public stream_base {
public:
    stream_talk(io_context &ctx, int32_t kind, const stream_params &params);
    ~stream_talk() override;

    int32_t start(const Json::Value &json, const p2p_device_info &dev) override;
    int32_t stop(const Json::Value &json) override;
    void input_frame(yd_frame &&frame) override;
    int32_t open_talk_record() override;
    int32_t close_talk_record() override;
    // 0, -3 for a missing or malformed JSON text, -33 while stopped.
    int32_t talk_voice_change(const yd_cloud_callback_param *record) override;
    // 16-bit PCM in the capture format, sent like microphone sound; -33
    // while stopped.
    int32_t send_talk_data(const uint8_t *data, int32_t length) override;

    // The pump's packet sink: one finished audio frame, on its capture
    // thread.
    void send_packet(buffer &&packet);

    audio_wrapper &audio() { return m_audio; }

protected:
    // Where finished frames go: the owner's transport, while the owner
    // exists and runs; null drops them.
    virtual std::shared_ptr<stream_net> talk_transport();

private:
    void input_step(yd_frame &frame);

    audio_wrapper m_audio;
};

} // namespace yd_cloud
