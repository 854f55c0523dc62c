// A device's answer to the record tag's time request, through the device
// layer's reply handling, as the live cell reads it: the first byte picks the
// reply's result code, the rest is the reply body. A time read from it must
// be a valid one that prints back in the tag's own formats.
#include "devicetimereply.h"
#include "date_text.h"
#include "httpobj.h"

#include <cstdint>
#include <cstdlib>

// Qt's JSON parser keeps a few allocations the leak checker can only match
// against fuzz/lsan.supp with the full unwinder.
extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), int(size - 1));
    const DeviceReply r = buildDeviceReply(142, body, "application/json;charset=UTF-8", "", 200, false, "", 1 << 20);
    const int result = data[0] % 3 == 0 ? r.result : int(data[0] % 3);
    QDateTime time;
    if (!readDeviceTimeReply(r.obj, result, time))
        return 0;
    if (result != 0 || !time.isValid())
        std::abort();
    // The tag carries the date and the time in fixed formats: they read back.
    const QDate date = parseDate(formatDateTime(time, QStringLiteral("MM/dd/yyyy")), QStringLiteral("MM/dd/yyyy"));
    if (date.isValid() && date != time.date())
        std::abort();
    if (parseTime(formatDateTime(time, QStringLiteral("hh:mm:ss")), QStringLiteral("hh:mm:ss")) != time.time())
        std::abort();
    return 0;
}
