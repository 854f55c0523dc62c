// Media frame headers: a header the reader takes must describe bytes that
// are there, write back to the same fields, and the audio unit prefix it
// skips must lie inside the payload.

#include "media_frame.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ydplay::FrameHeader h;
    if (!ydplay::parseFrame(data, size, h))
        return 0;
    if (size < ydplay::kFrameHeaderSize || h.payload_length > size - ydplay::kFrameHeaderSize)
        std::abort();
    if (h.isEnd() && (h.isVideo() || h.isAudio()))
        std::abort();
    std::vector<uint8_t> copy(data, data + ydplay::kFrameHeaderSize + h.payload_length);
    ydplay::writeFrameHeader(h, copy.data());
    ydplay::FrameHeader again;
    if (!ydplay::parseFrame(copy.data(), copy.size(), again))
        std::abort();
    if (again.type != h.type || again.codec != h.codec || again.channel != h.channel || again.flags != h.flags ||
        again.sequence != h.sequence || again.payload_length != h.payload_length ||
        again.absolute_time != h.absolute_time || again.time_stamp != h.time_stamp || again.width != h.width ||
        again.height != h.height || again.video_flags != h.video_flags || again.sample_rate != h.sample_rate ||
        again.channels != h.channels || again.bits != h.bits || again.unit_length != h.unit_length)
        std::abort();
    if (h.isAudio()) {
        const uint8_t *payload = data + ydplay::kFrameHeaderSize;
        if (ydplay::audioUnitPrefix(payload, h.payload_length) > h.payload_length)
            std::abort();
    }
    return 0;
}
