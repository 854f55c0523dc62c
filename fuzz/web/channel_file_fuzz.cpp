// A recorder's answer to the parameter export of one of its IP cameras, as
// the web window turns it into the channel's file: the byte array or the
// base64 text of "Param"[0]."Info". A blob read is never over its bound.
#include "webwire.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the bound, so that a blob at it is reached too.
    const int bound = data[0] % 2 ? 393216 : int(data[0]);
    // The export reads a C string from its reply buffer.
    const std::string reply(reinterpret_cast<const char *>(data + 1), size - 1);
    QByteArray blob;
    const bool ok = webwire::channelFileBlob(reply.c_str(), std::strlen(reply.c_str()), bound, &blob);
    if (blob.size() > bound || (!ok && !blob.isEmpty()))
        std::abort();
    return 0;
}
