#include "passwordcipher.h"

#include "comm_texts.h"
#include "x25519.h"

namespace {
// Customer profile whose devices do not enforce the character kinds.
constexpr int kNoKindCountProfileFlag = 5;
}

void PasswordRule::fromJson(const QJsonObject &rule)
{
    m_received = true;
    m_rule.readJson(rule);
}

void PasswordRule::fromRecord(const DiscoveredPasswordRule &r)
{
    m_rule.minLength = r.minLength;
    m_rule.maxLength = r.maxLength;
    m_rule.combinations = r.combinations;
    m_rule.combinationNum = r.combinationNum;
    m_rule.specialChars = r.specialChars;
    for (const QString &k : r.combinations) {
        if (k == QLatin1String("ALPHA"))
            m_rule.ALPHA = true;
        else if (k == QLatin1String("alpha"))
            m_rule.alpha = true;
        else if (k == QLatin1String("ALLAlpha"))
            m_rule.ALLAlpha = true;
        else if (k == QLatin1String("digit"))
            m_rule.digit = true;
        else if (k == QLatin1String("special"))
            m_rule.special = true;
    }
}

QString PasswordRule::hintText() const { return m_rule.hint(true); }

bool PasswordRule::check(QString &message) const
{
    return m_rule.check(m_password, m_userName, message, yd::comm::customerFlag(kNoKindCountProfileFlag));
}

bool PasswordRule::hasLowercase() const { return PasswordRuleData::hasLowercase(m_password); }
bool PasswordRule::hasUppercase() const { return PasswordRuleData::hasUppercase(m_password); }

void PasswordRule::resetRule()
{
    m_rule = PasswordRuleData{};
    m_received = false;
    m_password.clear();
    m_userName.clear();
}

PasswordCipher::PasswordCipher()
{
    m_ctx = createX25519();
    m_ownPublicKey = QByteArray::fromStdString(getPublicKey(m_ctx, true));
    reset();
}

PasswordCipher::~PasswordCipher()
{
    if (m_ctx)
        destroyX25519(m_ctx);
}

void PasswordCipher::reset()
{
    m_peerSeq = 0;
    m_devicePublicKey.clear();
    // encryptPassword hands back its last result when sealing fails: a
    // cipher of an earlier flow must not stand in for a later password.
    m_encrypted.clear();
    resetRule();
    m_rule.specialChars = QString("");
}

void PasswordCipher::renewKeyPair()
{
    if (m_ctx)
        destroyX25519(m_ctx);
    m_ctx = createX25519();
    m_ownPublicKey = QByteArray::fromStdString(getPublicKey(m_ctx, true));
}

void PasswordCipher::assignPeerKey(const QByteArray &key, int seq)
{
    m_devicePublicKey = key;
    m_peerSeq = seq;
}

QString PasswordCipher::encryptPassword(const QString &password)
{
    m_password = password;
    std::string out;
    const QByteArray plain = password.toUtf8();
    // A failed seal gives nothing: handing back an earlier cipher would send
    // another password than the one the caller stores as sent.
    if (::encrypt(m_ctx, m_devicePublicKey.toStdString(), plain.toStdString(), out, true))
        m_encrypted = QString::fromStdString(out);
    else
        m_encrypted.clear();
    return m_encrypted;
}
