// Feeds arbitrary device replies (headers chosen by the first bytes, the rest
// as the body, gzip or not) through the reply handling of the device client.
#include "gzip_codec.h"
#include "httpobj.h"

#include <QJsonDocument>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    const int index = (data[1] & 1) ? 163 : (data[1] & 2) ? 88 : 5;
    const QByteArray body(reinterpret_cast<const char *>(data + 2), int(size - 2));
    const QByteArray type = (mode & 1) ? "application/json;charset=UTF-8" : "image/jpeg";
    const QByteArray encoding = (mode & 2) ? "gzip" : "";
    const bool gzipFlag = mode & 4;
    const int status = (mode & 8) ? 500 : 200;
    // Small cap so that expanding streams hit it.
    const DeviceReply r = buildDeviceReply(index, body, type, encoding, status, gzipFlag, "tok", 1 << 16);
    if (r.result < 0 || r.result > 2 || r.obj.value("currentIndex").toInt() != index)
        std::abort();
    if (r.result != 2 && r.obj.value("htt_status").toInt() != status)
        std::abort();
    // The codec itself: what it compresses comes back.
    if (mode & 16) {
        const QByteArray z = gzip_compress(body);
        if (!body.isEmpty() && gzip_uncompress(z) != body)
            std::abort();
    }
    return 0;
}
