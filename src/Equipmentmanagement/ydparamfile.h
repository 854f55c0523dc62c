#pragma once
// The device answers of the parameter file flows of the device list, read as
// pure functions: the parameter file a device hands out, the salt it proves
// the password with, the request that carries a file back to a device and
// the device's verdict on it. The file itself is the device's own format:
// its bytes are carried unchanged and never read.

#include <QByteArray>
#include <QJsonObject>

class YdParamFile {
public:
    // The largest parameter file: what an export writes is the base64 of a
    // device's reply, which the HTTP client takes up to 64 MiB. A larger
    // file is not one of a device's; it is refused before it is read.
    static constexpr qint64 kMaxFileBytes = qint64(48) << 20;

    // The salt entry of a key reply: the first element of data."Key_lists"
    // (salt as base64 text, its sequence number and PBKDF2 iteration count).
    struct Salt {
        QByteArray key;
        int seq = 0;
        int iterations = 0;
    };
    static Salt saltOf(const QJsonObject &keyReply);

    // The parameter file in a reply of "/API/Maintenance/ParamManagement/Get":
    // data."param" is base64, or "prefix,base64[,...]" (the piece after the
    // first comma). Empty when the reply has no data or the payload is not
    // base64 or decodes to nothing: nothing is written then.
    static QByteArray exportedFile(const QJsonObject &reply);

    // How the stored password is proved to the device: a PBKDF2 proof under
    // its salt ("base_secondary_authentication"); or, from a device that
    // offers no salt, the password itself ("secondary_authentication"), but
    // only inside a verified TLS channel. Empty when neither may be sent.
    static QJsonObject authentication(const Salt &salt, const QString &password, bool verifiedTls);

    // The data of "/API/Maintenance/ParamManagement/Set" carrying `file` to a
    // device, with the `authentication` above.
    static QJsonObject importData(const QByteArray &file, const QJsonObject &authentication);

    // The device layer delivered the answer with HTTP status 200.
    static bool answered(const QJsonObject &reply);
    // The device took the file: data."state" is a verdict other than
    // "Failed". A reply that gives no verdict (no text "state") is not
    // taken as success: the file may not have been applied.
    static bool importAccepted(const QJsonObject &reply);
};
