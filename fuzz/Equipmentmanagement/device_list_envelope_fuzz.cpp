// The encrypted device-list file: its outer JSON and base64 come from
// anywhere, and what its sealed text holds is whatever the one who sealed it
// wrote. The key is fixed here so that a run reaches past the slow PIN step.
// The first byte picks the way in:
//  - even: the input is a whole file, read and opened under the fixed key;
//  - odd: the rest is the text to seal; sealed under the fixed key, it must
//    open again, as a document exactly when the text is a JSON object.
#include "devicelistfile.h"

#include <QJsonDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
const QByteArray kKey(32, 'k');
const QByteArray kSalt(YdDeviceListFile::kSaltChars, 's');
const QByteArray kNonce(YdDeviceListFile::kNonceChars, 'n');

void readDocument(const QJsonObject &plain)
{
    YdDeviceList list;
    if (YdDeviceListFile::readPlainDocument(plain, false, list) == YdDeviceListFile::ReadResult::Ok
        && list.devices.isEmpty())
        std::abort(); // an accepted document always holds a device
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace YdDeviceListFile;
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), int(size - 1));
    QJsonObject plain;
    Envelope envelope;
    if (data[0] % 2 == 0) {
        if (readEnvelope(rest, envelope) == OpenResult::Ok) {
            if (envelope.salt.size() != kSaltChars)
                std::abort();
            if (openEnvelope(envelope, kKey, plain) == OpenResult::Ok)
                readDocument(plain);
        }
        return 0;
    }
    const QByteArray file = sealText(rest, kSalt, kNonce, kKey);
    if (file.isEmpty() || readEnvelope(file, envelope) != OpenResult::Ok || envelope.salt != kSalt)
        std::abort(); // what was sealed is always a readable file
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(rest, &e);
    const bool object = e.error == QJsonParseError::NoError && d.isObject();
    const OpenResult opened = openEnvelope(envelope, kKey, plain);
    if (opened != (object ? OpenResult::Ok : OpenResult::NotJson))
        std::abort();
    if (opened == OpenResult::Ok) {
        if (plain != d.object())
            std::abort();
        readDocument(plain);
    }
    return 0;
}
