// DESCRIBE answers with their SDP bodies, for the stream and for the back channel.
#include "fuzz_rtsp_common.h"
#include "rtsp_message_handler.h"
#include "stream_handler.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_rtsp::silence_stdout();
    rtsp::connect_param p = fuzz_rtsp::camera();
    p.audio = true;
    std::string body(reinterpret_cast<const char *>(data), size);
    std::string text = "RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Base: rtsp://192.0.2.1/stream/\r\n\r\n" + body;
    for (bool talk : {false, true}) {
        rtsp::rtsp_client::message_handler h(p, 1, 0);
        if (h.parse(text.data(), text.size()) < 0)
            continue;
        h.check_describe(talk);
        // The description feeds the depacketiser: its parameter sets are parsed there.
        rtsp::rtsp_client::stream_handler sh(p);
        sh.set_stream_info(h.get_stream_info());
    }
    return 0;
}
