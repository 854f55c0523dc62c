// Pictures reach the client from devices, alarm and face reports, imported
// maps and face libraries: any bytes. Whatever they are, the bounded decode
// must never crash or hang, and a picture it gives back must lie within the
// bound.
#include "bounded_picture.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void check(bool ok)
{
    if (!ok)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quietened = [] {
        qInstallMessageHandler(quiet);
        return true;
    }();
    (void)quietened;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const boundedpicture::Result r = boundedpicture::decode(bytes, "fuzzed picture");
    check(r.ok() != r.image.isNull());
    if (r.ok())
        check(boundedpicture::withinBound(r.image.size()));
    if (r.refusal == boundedpicture::Refusal::TooLarge)
        check(!boundedpicture::withinBound(r.claimedSize));
    // A card's decode at the size it paints: a picture exactly when it says
    // so, and one that fits the limit.
    const QSize atMost(64, 48);
    const boundedpicture::Result small = boundedpicture::decode(bytes, "fuzzed picture", nullptr, atMost);
    check(small.ok() != small.image.isNull());
    if (small.ok())
        check(small.image.width() <= atMost.width() && small.image.height() <= atMost.height());
    return 0;
}
