// RTSP answers: header parsing, CSeq and status checks, OPTIONS, SETUP and
// the authorization built from a challenge.
#include "fuzz_rtsp_common.h"
#include "rtsp_message_handler.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_rtsp::silence_stdout();
    rtsp::connect_param p = fuzz_rtsp::camera();
    p.user = "user";
    p.password = "pass";
    p.transport = size && (data[0] & 1) ? rtsp::transport_http : rtsp::transport_tcp;
    rtsp::rtsp_client::message_handler h(p, 1, 0);
    h.frame_request("OPTIONS", {}, "");
    if (h.parse(reinterpret_cast<const char *>(data), size) < 0)
        return 0;
    h.is_cur_cseq();
    h.check_option();
    h.check_setup(true);
    h.check_setup(false);
    h.check_setup_talk();
    h.save_challenge();
    h.build_authorization("DESCRIBE", "");
    h.build_authorization("PLAY", "rtsp://192.0.2.1/x");
    return 0;
}
