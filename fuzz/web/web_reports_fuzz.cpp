// The status reports a device sends the web window (190, 610, 611), read
// from any bytes. The first byte picks the report and its parameters; the
// rest is the report as the device sent it.
#include "webreports.h"

#include <QtGlobal>
#include <cstddef>
#include <cstdint>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    switch (pick % 3) {
    case 0:
        webui::report190(bytes, (pick & 4) != 0, (pick >> 3) & 7);
        break;
    case 1:
        webui::report610(bytes, (pick >> 2) & 7);
        break;
    default:
        webui::report611(bytes, int(pick >> 2));
        break;
    }
    return 0;
}
