// Interleaved RTP bytes through the depacketiser for every payload format.
// The first byte picks the video codec and the audio codec and options.
#include "fuzz_rtsp_common.h"
#include "stream_handler.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_rtsp::silence_stdout();
    if (size < 2)
        return 0;
    const uint8_t sel = data[0];
    rtsp::connect_param p;
    p.audio = (sel & 0x10) != 0;
    p.custom_flags = (sel & 0x20) ? rtsp::custom_flag_pt_filter : rtsp::custom_flag_end_on_bye;
    rtsp::stream_info info;
    static const char *codecs[] = {"H264", "H265", "JPEG", "H264"};
    info.video.codec = codecs[sel & 3];
    info.video.payload_type = 96;
    info.audio.payload_type = 97;
    static const uint32_t audio_codecs[] = {rtsp::audio_aac, rtsp::audio_pcma, rtsp::audio_pcmu, rtsp::audio_g726_32};
    info.audio.codec = audio_codecs[(sel >> 2) & 3];
    info.audio.sample_rate = (sel & 0x40) ? 16000 : 8000;
    info.audio.bits = 16;
    if (sel & 0x80)
        info.audio.fmtp = "a=fmtp:97 mode=AAC-hbr;config=1408";
    rtsp::rtsp_client::stream_handler sh(p);
    sh.set_stream_info(info);

    // Feed in two halves, as a socket would, through a buffer the handler may compact.
    std::vector<uint8_t> buf(size + 16);
    uint64_t held = 0;
    size_t off = 1;
    hl::frame_record frame;
    bool flags[2] = {true, false};
    const size_t cut = 1 + (size - 1) / 2;
    for (size_t end : {cut, size}) {
        std::memcpy(buf.data() + held, data + off, end - off);
        held += end - off;
        off = end;
        for (int guard = 0; guard < 100000; ++guard) {
            int64_t r = sh.parse(buf.data(), held, frame, flags);
            flags[0] = false;
            if (r < 0)
                return 0;
            if (r == 0 && !frame.empty()) {
                uint64_t total = 0;
                for (const auto &v : frame) {
                    // Every view must lie in memory we own; touch its ends.
                    if (v.size) {
                        volatile uint8_t a = v.data[0], b = v.data[v.size - 1];
                        (void)a;
                        (void)b;
                    }
                    total += v.size;
                }
                uint32_t declared = 0;
                std::memcpy(&declared, frame[0].data + 12, 4);
                if (frame[0].data[4] != 'A' && declared != total - 40)
                    __builtin_trap();
                frame.clear();
                flags[0] = true;
                continue;
            }
            held = static_cast<uint64_t>(r);
            break;
        }
    }
    return 0;
}
