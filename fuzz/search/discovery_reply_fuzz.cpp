// Whatever a LAN peer sends, the reply reader must not crash or read past the
// datagram: parse the envelope, try to open it, and read what opened.
#include "x25519.h"
#include "yd_discovery_datagram.h"

#include <QtGlobal>
#include <cstdint>

static void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static X25519Context *ctx = [] {
        qInstallMessageHandler(quiet);
        return createX25519();
    }();
    const QByteArray datagram(reinterpret_cast<const char *>(data), int(size));
    const auto r = yd_discovery::openReply(ctx, datagram);
    if (r.status == yd_discovery::OpenedReply::Opened && r.reply.has_search_device())
        (void)yd_discovery::characterRuleTexts(r.reply.search_device().dev_limit().password_rule());
    // The sealed-data opener on its own, with the datagram as both key and data.
    std::string out;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    (void)decrypt(ctx, bytes, bytes, out, false);
    (void)decrypt(ctx, bytes, bytes, out, true);
    return 0;
}
