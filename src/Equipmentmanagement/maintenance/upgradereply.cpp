#include "upgradereply.h"

#include "upgradebase.h"
#include "upgradefile.h"

#include "devauthcontext.h"

#include <QList>
#include <QPair>

namespace upgradereply {

int rawHttpErrorStatus(const QString &errorCode)
{
    // Order matters: the keys are matched by containment.
    static const QList<QPair<QLatin1String, int>> keys = {
        {QLatin1String("file_error"), UpgradeFileError},
        {QLatin1String("no_need_upgrade"), UpgradeNotNeeded},
        {QLatin1String("token_invalid"), UpgradeTokenInvalid},
        {QLatin1String("file_invalid"), UpgradeFileInvalid},
        {QLatin1String("in_user_interface"), UpgradeDeviceMenuOpen},
        {QLatin1String("size_error"), UpgradeSizeError},
        {QLatin1String("lack_memory"), UpgradeLackMemory},
        {QLatin1String("updating"), UpgradeAlreadyRunning},
        {QLatin1String("current_pwd_error"), UpgradePasswordRefused},
        {QLatin1String("payload_too_large"), UpgradePayloadTooLarge},
    };
    for (const auto &k : keys)
        if (errorCode.contains(k.first))
            return k.second;
    return UpgradeOtherDeviceError;
}

int httpsErrorStatus(const QString &errorCode)
{
    static const QList<QPair<QLatin1String, int>> names = {
        {QLatin1String("in_user_interface"), UpgradeDeviceMenuOpen},
        {QLatin1String("lack_memory"), UpgradeLackMemory},
        {QLatin1String("file_error"), UpgradeFileError},
        {QLatin1String("no_need_upgrade"), UpgradeNotNeeded},
        {QLatin1String("size_error"), UpgradeSizeError},
        {QLatin1String("file_invalid"), UpgradeFileInvalid},
        {QLatin1String("updating"), UpgradeAlreadyRunning},
        {QLatin1String("current_pwd_error"), UpgradePasswordRefused},
        {QLatin1String("payload_too_large"), UpgradePayloadTooLarge},
    };
    for (const auto &n : names)
        if (errorCode == n.first)
            return n.second;
    return UpgradeOtherDeviceError;
}

int sdkMessageStatus(int message)
{
    switch (message) {
    case 390: return UpgradeTransferFailed;
    case 391: return UpgradeAccepted;
    case 392: return UpgradeFileError;
    case 393: return UpgradeFileInvalid;
    case 394:
    case 402: return -1;
    case 395: return UpgradeSdkVersionError;
    case 396: return UpgradeAlreadyRunning;
    case 397: return UpgradeSdkSameVersion;
    case 398: return UpgradeSdkLanguageError;
    case 399: return UpgradeDeviceMenuOpen;
    case 764: return UpgradeWritingFlash;
    default: return UpgradeWriteFailed;
    }
}

QJsonObject secondaryAuthentication(const UpgradeTask &task, const QJsonArray &keyLists, bool *ok)
{
    *ok = true;
    if (!task.saltedAuth)
        return QJsonObject{{"secondary_authentication", task.password}};
    const QJsonObject first = keyLists.isEmpty() ? QJsonObject() : keyLists.first().toObject();
    const int seq = first.value(QLatin1String("seq")).toInt();
    DevAuthContext ctx;
    ctx.setSalt(first.value(QLatin1String("key")).toString().toLatin1(), seq,
                first.value(QLatin1String("iter")).toInt(), true);
    const QByteArray cipher = ctx.enc_salt(task.password.toUtf8(), true);
    if (cipher.isEmpty()) {
        *ok = false;
        return QJsonObject();
    }
    return QJsonObject{
        {"base_secondary_authentication", QJsonObject{{"seq", seq}, {"cipher", QString::fromLatin1(cipher)}}}};
}

QJsonObject tokenData(const UpgradeFile &file, const QJsonObject &authentication)
{
    QJsonObject data{{"file_name", file.fileName()},
                     {"file_size", double(file.size())},
                     {"upgrade_head", file.head()}};
    for (auto it = authentication.begin(); it != authentication.end(); ++it)
        data.insert(it.key(), it.value());
    return data;
}

QByteArray headerValue(const QString &text)
{
    QByteArray v = text.toLatin1();
    v.replace('\r', QByteArray()).replace('\n', QByteArray());
    return v;
}

RawReply parseRawReply(const QByteArray &buffer, qint64 maxBytes)
{
    RawReply r;
    const int blank = buffer.indexOf("\r\n\r\n");
    if (blank < 0) {
        if (buffer.size() > maxBytes)
            r.state = RawReply::TooLarge;
        return r;
    }
    const QByteArray head = buffer.left(blank);
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    if (statusLine.size() >= 2 && statusLine.at(0).startsWith("HTTP/")) {
        bool ok = false;
        const int code = statusLine.at(1).toInt(&ok);
        r.status = ok && code >= 100 && code <= 999 ? code : 0;
    }
    qint64 length = -1;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0 || line.left(colon).trimmed().toLower() != "content-length")
            continue;
        bool ok = false;
        const qint64 n = line.mid(colon + 1).trimmed().toLongLong(&ok);
        if (ok && n >= 0)
            length = n;
    }
    const qint64 bodyStart = blank + 4;
    const qint64 available = buffer.size() - bodyStart;
    if (length > maxBytes) {
        r.state = RawReply::TooLarge;
        return r;
    }
    if (length >= 0 && available < length) {
        if (buffer.size() > maxBytes)
            r.state = RawReply::TooLarge;
        return r;
    }
    const qint64 take = length >= 0 ? length : available;
    r.body = buffer.mid(int(bodyStart), int(take));
    r.consumed = bodyStart + take;
    r.state = RawReply::Complete;
    return r;
}

} // namespace upgradereply
