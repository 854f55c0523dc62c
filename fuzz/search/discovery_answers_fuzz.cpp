// The answers a LAN device gives to the requests of the search page that
// change it: the first password (activation), the two-step network change
// (a nonce, then the result) and the web answers of the password recovery.
// The first byte picks the kind; the rest is what the device sends.
//
// 0: the plain answer the device seals (a DecReply). It is sealed to our key
//    with a device key and framed as the device frames it, so that the real
//    reader opens and parses it, and what opened is read as the page reads
//    an activation or network-change answer.
// 1: a JSON answer of the recovery, read into the recovery context and as
//    the result of the recovery's set request.
#include "devauthcontext.h"
#include "lan_search_rules.h"
#include "x25519.h"
#include "yd_discovery_datagram.h"

#include <QJsonDocument>
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Keys {
    X25519Context *own = nullptr;
    X25519Context *device = nullptr;
    std::string ownPublic;
    std::string devicePublic;
};

const Keys &keys()
{
    static const Keys k = [] {
        qInstallMessageHandler(quiet);
        Keys r;
        r.own = createX25519();
        r.device = createX25519();
        r.ownPublic = getPublicKey(r.own, false);
        r.devicePublic = getPublicKey(r.device, false);
        return r;
    }();
    return k;
}

// Known result codes: the ones the page treats as accepted.
bool acceptedSetPassword(int code) { return code == 0 || code == 6; }
bool acceptedUpdateInfo(int code) { return code == 0 || code == 4; }

void readSealedAnswer(const std::string &plain)
{
    const Keys &k = keys();
    std::string sealed;
    if (!encrypt(k.device, k.ownPublic, plain, sealed, false))
        std::abort(); // our own keys always seal
    multicast::Multicast envelope;
    envelope.set_public_key(k.devicePublic);
    envelope.mutable_reply()->set_enc_data(sealed);
    envelope.mutable_reply()->set_public_key(k.devicePublic);
    const yd_discovery::OpenedReply r = yd_discovery::openReply(k.own, yd_discovery::frame(envelope));
    if (r.status == yd_discovery::OpenedReply::DecryptFailed || r.status == yd_discovery::OpenedReply::NotAReply)
        std::abort(); // sealed to us, framed as a reply: it must open
    if (r.status != yd_discovery::OpenedReply::Opened)
        return;
    if (r.reply.has_set_password()) {
        const int code = int(r.reply.set_password().result());
        const yd_lansearch::ResultMeaning m = yd_lansearch::setPasswordResult(code);
        if (m.success != acceptedSetPassword(code))
            std::abort(); // an unknown code must never count as accepted
    }
    if (r.reply.has_update_info()) {
        const QByteArray nonce = QByteArray::fromStdString(r.reply.update_info().nonce());
        if (!nonce.isEmpty() && yd_lansearch::passwordDigest(QStringLiteral("Admin123"), nonce).size() != 32)
            std::abort();
        const int code = int(r.reply.update_info().result());
        if (yd_lansearch::updateInfoResult(code).success != acceptedUpdateInfo(code))
            std::abort();
    }
}

void readRecoveryAnswer(const QByteArray &text)
{
    const QJsonObject reply = QJsonDocument::fromJson(text).object();
    DevAuthContext ctx;
    ctx.setRecoverPswAuthRange(reply);
    ctx.setRecoverPswAuth(reply);
    (void)ctx.recoverModes();
    (void)ctx.questionIds();
    const yd_lansearch::ResultMeaning m = yd_lansearch::recoverSetResult(reply);
    if (m.success && reply.value(QLatin1String("result")).toString() != QLatin1String("success"))
        std::abort();
}

} // namespace

// Qt 5's JSON parser loses the earlier value of a repeated key (fuzz/lsan.supp
// names it). Qt is built without frame pointers, so only the full unwinder
// sees the frames that suppression matches; a leak of ours still stops the run.
extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const char *body = reinterpret_cast<const char *>(data + 1);
    const size_t n = size - 1;
    switch (data[0] % 2) {
    case 0: readSealedAnswer(std::string(body, n)); break;
    default: readRecoveryAnswer(QByteArray(body, int(n))); break;
    }
    return 0;
}
