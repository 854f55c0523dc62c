// The parameter file flows of the device list take a device's answers and an
// operator's file as they come. The first byte picks what the rest is:
//   0  the body of the device's parameter file answer
//   1  the body of the device's salt answer (the password proof is made)
//   2  a parameter file the operator imports
//   3  the body of the device's answer to an imported file
// Answers go through the device layer's reply handling first, so the readers
// get exactly the object the device record hands them.
#include "devauthcontext.h"
#include "httpobj.h"
#include "ydparamfile.h"

#include <QJsonObject>
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Iteration counts above this are skipped: a count the devices really use
// takes long under the sanitizers and adds nothing to what is read.
constexpr int kFuzzIterations = 2000;

QJsonObject replyOf(const QByteArray &body)
{
    const DeviceReply r = buildDeviceReply(258, body, "application/json;charset=UTF-8", "", 200, false, "", 1 << 20);
    return r.obj;
}

// What a device sends back of a file carried to it: the same base64 text,
// with or without a "prefix," in front.
QByteArray roundTrip(const QByteArray &file, bool prefixed)
{
    const QJsonObject data = YdParamFile::importData(
        file, QJsonObject{{"base_secondary_authentication", QJsonObject{{"seq", 3}, {"cipher", "proof"}}}});
    QString param = data.value(QLatin1String("param")).toString();
    if (prefixed)
        param.prepend(QStringLiteral("data:application/octet-stream;base64,"));
    return YdParamFile::exportedFile(QJsonObject{{"data", QJsonObject{{"param", param}}}});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool init = [] {
        qInstallMessageHandler(quiet);
        return true;
    }();
    (void)init;
    if (size < 1)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), int(size - 1));
    switch (data[0] % 4) {
    case 0: {
        const QByteArray file = YdParamFile::exportedFile(replyOf(body));
        // What was written out imports back unchanged.
        if (!file.isEmpty() && (roundTrip(file, false) != file || roundTrip(file, true) != file))
            std::abort();
        break;
    }
    case 1: {
        const YdParamFile::Salt salt = YdParamFile::saltOf(replyOf(body));
        if (salt.iterations > kFuzzIterations && salt.iterations <= 1000000)
            break;
        DevAuthContext ctx;
        ctx.setSalt(salt.key, salt.seq, salt.iterations, true);
        const QByteArray proof = ctx.enc_salt("Admin123!", true);
        // Either no proof (no usable salt) or the base64 text of 32 bytes.
        if (!proof.isEmpty() && proof.size() != 44)
            std::abort();
        // Outside verified TLS the password itself never goes, whatever
        // the salt answer holds.
        if (YdParamFile::authentication(salt, QStringLiteral("Admin123!"), false)
                .contains(QLatin1String("secondary_authentication")))
            std::abort();
        break;
    }
    case 2:
        if (!body.isEmpty() && (roundTrip(body, false) != body || roundTrip(body, true) != body))
            std::abort();
        break;
    default: {
        const QJsonObject reply = replyOf(body);
        (void)YdParamFile::answered(reply);
        (void)YdParamFile::importAccepted(reply);
        break;
    }
    }
    return 0;
}
