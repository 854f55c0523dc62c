// Feeds arbitrary bytes to the readers of recordings (private record file,
// plain frame records, frame headers) and of the merged container header.
#include "comv_container.h"
#include "record_probe.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *p = reinterpret_cast<const char *>(data);
    recjoin::kindByContent(p, size);

    const recjoin::RecordFileSummary s = recjoin::probeRecordFile(p, size);
    // What the walk reports must lie inside what it was given.
    if (s.framesEnd > size || (s.ok && s.firstFrame > size))
        std::abort();
    for (const recjoin::RecordIndexEntry &e : s.index)
        if (e.offset + recjoin::kFrameHeaderSize > size)
            std::abort();

    recjoin::FrameHeader h;
    if (recjoin::parseFrameHeader(p, size, h) && recjoin::frameRecordLength(h.payloadLength) % 8 != 0)
        std::abort();

    const recjoin::ComvParse c = recjoin::parseComvHeader(p, size);
    if (c.ok) {
        if (c.needed > size || c.entries.size() > recjoin::kComvMaxSources)
            std::abort();
        // A header that reads back must build back to the same bytes.
        const QByteArray again = recjoin::buildComvHeader(c.entries);
        if (size_t(again.size()) != c.needed || memcmp(again.constData(), p, c.needed) != 0)
            std::abort();
    }
    return 0;
}
