// An IP speaker's RTSP reply as the link reads it: the head up to its blank
// line (as the link collects it, at most 16 KiB), the challenge's parameters
// and the body length. A status read is three digits, a length read is
// within its limit, and no parameter is longer than its bound.
#include "rtsp_reply.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16 * 1024 + 4)
        return 0;
    const std::string head(reinterpret_cast<const char *>(data), size);
    ydipsound::RtspReply reply;
    if (!ydipsound::parseReplyHead(head, &reply))
        return 0;
    if (reply.status < 0 || reply.status > 999)
        std::abort();
    std::size_t length = 0;
    if (ydipsound::bodyLength(reply, 64 * 1024, &length) && length > 64 * 1024)
        std::abort();
    for (const char *key : {"realm", "nonce", "qop", "opaque"}) {
        const std::string v = ydipsound::headerParam(reply.headers["www-authenticate"], key);
        if (v.size() > 256)
            std::abort();
    }
    const std::string session = reply.headers["session"];
    (void)session.substr(0, session.find(';')).substr(0, 128);
    return 0;
}
