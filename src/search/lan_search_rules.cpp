#include "lan_search_rules.h"
#include "recovererrors.h"

#include "dev_info.h"
#include "passwordcipher.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

namespace yd_lansearch {

ResultMeaning setPasswordResult(int result)
{
    switch (result) {
    case 0:
    case 6: return {true, 0};
    case 1: return {false, 1822};
    case 2: return {false, 1823};
    case 3: return {false, 1825};
    case 4: return {false, 1826};
    case 5: return {false, 1827};
    case 8: return {false, 2828};
    default: return {false, 0};
    }
}

ResultMeaning updateInfoResult(int result)
{
    switch (result) {
    case 0:
    case 4: return {true, 0};
    case 1: return {false, 1822};
    case 2: return {false, 1823};
    case 3: return {false, 1824};
    default: return {false, 0};
    }
}

ResultMeaning recoverSetResult(const QJsonObject &reply)
{
    if (reply.value(QLatin1String("result")).toString() == QLatin1String("success"))
        return {true, 273};
    return {false, yd::comm::recoverErrorText(reply.value(QLatin1String("error_code")).toVariant().toString())};
}

namespace {
int digitValue(const QString &s, int i)
{
    return i < s.size() && s.at(i).isDigit() ? s.at(i).digitValue() : -1;
}
} // namespace

bool canSyncIpcPassword(quint64 deviceTypeCode, const QString &version)
{
    const int kind = int((deviceTypeCode >> 40) & 0xF);
    if (deviceTypeCode != 0 && (kind == 4 || kind == 7))
        return false;
    if (version.contains(QLatin1String("VC"), Qt::CaseInsensitive))
        return true;
    const int at = version.indexOf(QLatin1String("8."));
    if (at >= 0) {
        const QString after = version.mid(at + 2, 3);
        if (after.isEmpty())
            return false;
        const int d0 = digitValue(after, 0), d2 = digitValue(after, 2);
        return d0 > 2 || (d0 == 2 && d2 > 3);
    }
    // The build date's year: the first two of the last six characters (of
    // the whole version when it is shorter).
    bool ok = false;
    const int year = version.right(6).left(2).toInt(&ok, 10);
    return ok && year > 23;
}

namespace {
DiscoveredPasswordRule ruleOf(const DEV_INFO_S &device)
{
    DiscoveredPasswordRule rule;
    rule.minLength = device.pwdMinLength;
    rule.maxLength = device.pwdMaxLength;
    rule.combinations = device.pwdCharTypes;
    rule.combinationNum = unsigned(qMax(0, device.pwdMinCombinations));
    rule.specialChars = device.pwdSpecialChars;
    return rule;
}
} // namespace

QString deviceRuleHint(const DEV_INFO_S &device)
{
    PasswordRule rule;
    rule.fromRecord(ruleOf(device));
    return rule.hintText();
}

bool meetsDeviceRule(const DEV_INFO_S &device, const QString &user, const QString &password, QString &message)
{
    DiscoveredPasswordRule rule;
    rule.minLength = device.pwdMinLength;
    rule.maxLength = device.pwdMaxLength;
    rule.combinations = device.pwdCharTypes;
    rule.combinationNum = unsigned(qMax(0, device.pwdMinCombinations));
    rule.specialChars = device.pwdSpecialChars;
    PasswordCipher cipher;
    cipher.fromRecord(rule);
    cipher.setUserName(user);
    cipher.encryptPassword(password); // the rule checks the password it last took
    return cipher.check(message);
}

QByteArray passwordDigest(const QString &password, const QByteArray &nonce)
{
    return QCryptographicHash::hash(password.toUtf8() + nonce, QCryptographicHash::Sha256);
}

QString deviceUrl(const QString &ip, quint16 webPort, const QString &path)
{
    const QString form = webPort == 443 ? QStringLiteral("https://%1:%2/%3") : QStringLiteral("http://%1:%2/%3");
    return form.arg(ip).arg(webPort).arg(path);
}

bool isIpv4Text(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b$"));
    return re.match(text).hasMatch();
}

namespace {
quint32 toNumber(const QString &text)
{
    quint32 v = 0;
    for (const QString &p : text.split(QLatin1Char('.')))
        v = (v << 8) | quint32(p.toUInt());
    return v;
}
} // namespace

int checkNetworkSettings(const QString &ip, const QString &mask, const QString &gateway)
{
    if (!isIpv4Text(ip))
        return kTextBadAddress;
    if (!isIpv4Text(mask))
        return kTextBadMask;
    const quint32 m = toNumber(mask);
    // Contiguous ones from the top: the inverted mask plus one is a power of two.
    if (m == 0 || ((~m + 1) & ~m) != 0)
        return kTextBadMask;
    const quint32 a = toNumber(ip);
    const quint32 host = a & ~m;
    if (a == 0 || (m != 0xFFFFFFFFu && m != 0xFFFFFFFEu && (host == 0 || host == ~m)))
        return kTextBadAddress;
    if (gateway.isEmpty())
        return 0;
    if (!isIpv4Text(gateway))
        return kTextBadGateway;
    const quint32 g = toNumber(gateway);
    if (g == a || (g & m) != (a & m))
        return kTextBadGateway;
    return 0;
}

bool isUsablePort(const QString &text)
{
    bool ok = false;
    const uint v = text.trimmed().toUInt(&ok, 10);
    return ok && v >= 1 && v <= 65535;
}

} // namespace yd_lansearch
