// A device's answer on the raw upgrade connection is whatever bytes arrive:
// reading it must take any of them without crashing, never claim more than
// the buffer holds, and turn any error text into a known status code.
#include "upgradereply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    for (qint64 limit : {qint64(64), qint64(1) << 20}) {
        const upgradereply::RawReply r = upgradereply::parseRawReply(bytes, limit);
        if (r.state == upgradereply::RawReply::Complete
            && (r.consumed > bytes.size() || r.body.size() > bytes.size() || r.status < 0 || r.status > 999))
            std::abort();
        if (r.state == upgradereply::RawReply::TooLarge && bytes.size() <= limit && !bytes.contains("\r\n\r\n"))
            std::abort();
    }
    const QString text = QString::fromUtf8(bytes);
    for (int code : {upgradereply::rawHttpErrorStatus(text), upgradereply::httpsErrorStatus(text)})
        if (code < 0 || code > 20)
            std::abort();
    return 0;
}
