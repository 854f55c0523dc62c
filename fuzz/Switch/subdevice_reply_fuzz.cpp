// Feeds arbitrary replies of a device on a switch port (inflation chosen by
// the first byte, the rest as the body) through the sub-device client's
// reply handling.
#include "ydswsubhttpobj.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool inflate = data[0] & 1;
    const int status = (data[0] & 2) ? 400 : 200;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), int(size - 1));
    // Small cap so that expanding streams hit it.
    const SubDeviceReply r = decodeSubDeviceReply(181, body, inflate, status, "tok", 1 << 16);
    if (r.result < 0 || r.result > 2)
        std::abort();
    if (r.result != 2 && (r.obj.value("currentIndex").toInt() != 181 || r.obj.value("htt_status").toInt() != status))
        std::abort();
    if (r.result == 2 && !r.obj.isEmpty())
        std::abort();
    return 0;
}
