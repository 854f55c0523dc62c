// The framing of RTSP answers in the receive buffer (the stream and the
// talk-back sessions share it): the bytes arrive in chunks of any size, and
// each complete answer is handed to the message parser and taken off the
// buffer. Whatever arrives, an answer never reaches past the bytes received,
// and a buffer that fills without an answer is given up.
// Input: the bytes; each byte of value 0x7f ends a chunk of arrival.
#include "fuzz_rtsp_common.h"
#include "header_parser.h"
#include "rtsp_message_handler.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_rtsp::silence_stdout();
    // As the sessions do: a fixed buffer, one byte kept for the terminator.
    std::vector<uint8_t> buf(4096);
    size_t total = 0;
    rtsp::rtsp_client::message_handler h(fuzz_rtsp::camera(), 1, 0);
    h.frame_request("OPTIONS", {}, "");
    size_t i = 0;
    while (i < size) {
        size_t chunk = 0;
        while (i + chunk < size && data[i + chunk] != 0x7f)
            ++chunk;
        const size_t take = std::min(chunk, buf.size() - total);
        std::memcpy(buf.data() + total, data + i, take);
        total += take;
        i += chunk + 1;
        if (total >= buf.size())
            return 0; // the sessions close on a full buffer
        for (;;) {
            buf[total] = 0;
            size_t need = 0;
            const auto frame = rtsp::helper::frame_answer(reinterpret_cast<const char *>(buf.data()), total, &need);
            if (frame != rtsp::helper::answer_frame::complete) {
                if (frame == rtsp::helper::answer_frame::not_rtsp)
                    return 0;
                break;
            }
            if (need < 4 || need > total)
                std::abort();
            if (h.parse(reinterpret_cast<const char *>(buf.data()), need) < 0)
                return 0;
            h.is_cur_cseq();
            std::memmove(buf.data(), buf.data() + need, total - need);
            total -= need;
        }
    }
    return 0;
}
