#include "passwordrule.h"

#include "comm_texts.h"
#include "json_fields.h"

#include <QJsonArray>

#include <limits>

namespace {
QStringList stringList(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &e : v.toArray())
        out << e.toString();
    return out;
}

bool anyByte(const QString &password, bool (*pred)(unsigned char))
{
    const QByteArray bytes = password.toUtf8();
    for (char c : bytes)
        if (pred(static_cast<unsigned char>(c)))
            return true;
    return false;
}
bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
} // namespace

void PasswordRuleData::readJson(const QJsonObject &rule)
{
    // Lengths and the kind count are counts: a device's number that is none
    // (negative, a fraction, past an int) reads as missing, which is 0,
    // instead of wrapping into a rule nobody can meet or one that asks for
    // nothing.
    constexpr char kContext[] = "password rule";
    const int most = std::numeric_limits<int>::max();
    minLength = yd::json::wholeOr(rule, "min_length", 0, kContext, 0, most);
    maxLength = yd::json::wholeOr(rule, "max_length", 0, kContext, 0, most);
    not_same_username = rule.value("not_same_username").toBool();
    combinationNum = yd::json::wholeOr(rule, "character_combinations_num", 0u, kContext);
    combinations = stringList(rule.value("character_combinations"));
    denyPasswords = stringList(rule.value("deny_password"));
    specialChars = rule.value("special").toString();
    for (const QString &k : combinations) {
        if (k == QLatin1String("ALPHA"))
            ALPHA = true;
        else if (k == QLatin1String("alpha"))
            alpha = true;
        else if (k == QLatin1String("digit"))
            digit = true;
        else if (k == QLatin1String("special"))
            special = true;
        else if (k == QLatin1String("Alpha"))
            Alpha = true;
    }
}

bool PasswordRuleData::hasLowercase(const QString &password) { return anyByte(password, isLower); }
bool PasswordRuleData::hasUppercase(const QString &password) { return anyByte(password, isUpper); }

bool PasswordRuleData::check(const QString &password, const QString &user, QString &message,
                             bool customerException) const
{
    using yd::comm::uiText;
    // The text names both bounds: a password past the device's maximum is
    // refused here too, or the device would refuse it with no reason given.
    if (password.size() < minLength || (maxLength > 0 && unsigned(password.size()) > unsigned(maxLength))) {
        message = uiText(1733).arg(minLength).arg(maxLength);
        return false;
    }
    if (not_same_username && password == user) {
        message = uiText(1734);
        return false;
    }
    if (!denyPasswords.isEmpty() && denyPasswords.contains(password)) {
        message = uiText(1735) + denyPasswords.join(QLatin1Char(','));
        return false;
    }
    unsigned count = 0;
    bool specialMatched = false;
    if (special) {
        const QByteArray bytes = password.toUtf8();
        const QByteArray specials = specialChars.toUtf8();
        for (char c : bytes) {
            if (static_cast<unsigned char>(c) < 0x80 && specials.contains(c)) {
                specialMatched = true;
                break;
            }
        }
        if (specialMatched)
            count = 1;
    }
    if (digit && anyByte(password, isDigit))
        count = specialMatched ? 2 : 1;
    const bool lower = hasLowercase(password);
    const bool upper = hasUppercase(password);
    if (alpha && lower)
        ++count;
    if (ALPHA && upper)
        ++count;
    if (ALLAlpha && (upper || lower))
        ++count;
    if (Alpha && (lower || upper))
        ++count;
    if (customerException)
        return true;
    if (count >= combinationNum)
        return true;
    message = uiText(1736).arg(combinationNum).arg(combinations.size());
    return false;
}

QString wrapHintText(QString hint)
{
    int pos = 40;
    for (int i = 0; i < 10 && pos < hint.size(); ++i, pos += 41)
        hint.insert(pos, QLatin1Char('\n'));
    return hint;
}

QString PasswordRuleData::hint(bool honourAllAlpha) const
{
    using yd::comm::uiText;
    const QString a = uiText(1737).arg(minLength).arg(maxLength);
    QString b = uiText(1738).arg(combinationNum);
    const QString c = uiText(1739).arg(specialChars);
    const QString d = uiText(1740);
    const bool anyLetter = combinations.contains(QLatin1String("Alpha"))
        || (honourAllAlpha && combinations.contains(QLatin1String("ALLAlpha")));
    auto drop = [&b](int n) {
        const QString t = uiText(n);
        if (!t.isEmpty())
            b.remove(t);
    };
    if (!anyLetter) {
        if (!combinations.contains(QLatin1String("alpha")))
            drop(1741);
        if (!combinations.contains(QLatin1String("ALPHA")))
            drop(1742);
    }
    if (!combinations.contains(QLatin1String("digit")))
        drop(1743);
    if (specialChars.isEmpty())
        drop(1744);
    QString out;
    if (minLength != 0 && maxLength != 0)
        out += a;
    if (!combinations.isEmpty())
        out += b;
    if (!specialChars.isEmpty())
        out += c;
    if (not_same_username)
        out += d;
    return wrapHintText(out);
}
