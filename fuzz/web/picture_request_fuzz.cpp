// The request line a viewer sends the web window's local picture server (at
// most 2049 bytes, as the server reads it). Only a line carrying the
// window's token is a viewer; the numbers it asks for are read as ints.
#include "webwire.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 2049)
        return 0;
    static const QByteArray token("0123456789abcdef0123456789abcdef");
    const QByteArray line(reinterpret_cast<const char *>(data), int(size));
    const webwire::PictureRequest r = webwire::readPictureRequest(line, token);
    if (r.tokenOk && (!r.wellFormed || !line.contains(QByteArray("token=") + token)))
        std::abort();
    if (!r.wellFormed && (r.values[0] || r.values[1] || r.values[2] || r.values[3]))
        std::abort();
    return 0;
}
