#include "devauthcontext.h"

#include "pbkdf.h"
#include "x25519.h"

#include <QJsonArray>
#include <QtDebug>

namespace {
constexpr int kSaltBytes = 32;
constexpr int kProofBytes = 32;
// The iteration count comes from the device and the derivation runs on the
// caller's (often the GUI) thread: a count far past what any device uses
// would freeze the program for minutes, so it is refused like a short salt.
constexpr int kMaxIterations = 1000000;
// The device chooses the count too, and a low one makes the proof it is sent
// cheap to turn back into the password by trying candidates. Devices give
// 1000 (the count of their salt entries by default, and the one the
// switches use), and this program's own derivations use 10096: no honest
// device asks for fewer than 1000, so a smaller count is taken as a device
// weakening the proof and the authentication is refused.
constexpr int kMinIterations = 1000;

QByteArray qb(const std::string &s) { return QByteArray(s.data(), int(s.size())); }
std::string ss(const QByteArray &b) { return std::string(b.constData(), size_t(b.size())); }
} // namespace

DevAuthContext::DevAuthContext()
{
    m_rule.minLength = 8;
    m_rule.maxLength = 15;
    m_ctx = createX25519();
    m_ownPublicKey = qb(getPublicKey(m_ctx, true));
}

DevAuthContext::DevAuthContext(const DevAuthContext &other)
    : DevAuthContext()
{
    *this = other;
}

DevAuthContext &DevAuthContext::operator=(const DevAuthContext &o)
{
    if (this == &o)
        return *this;
    m_recoverModes = o.m_recoverModes;
    m_questionIds = o.m_questionIds;
    m_answerMax = o.m_answerMax;
    m_answerMin = o.m_answerMin;
    m_certMax = o.m_certMax;
    m_certMin = o.m_certMin;
    m_superMax = o.m_superMax;
    m_superMin = o.m_superMin;
    m_devicePublicKey = o.m_devicePublicKey;
    m_deviceSalt = o.m_deviceSalt;
    m_peerSeq = o.m_peerSeq;
    m_saltSeq = o.m_saltSeq;
    m_iterations = o.m_iterations;
    m_rule = o.m_rule;
    m_systemTime = o.m_systemTime;
    m_mac = o.m_mac;
    m_passwordEnc = o.m_passwordEnc;
    return *this;
}

DevAuthContext::~DevAuthContext()
{
    if (m_ctx)
        destroyX25519(m_ctx);
}

QPair<QByteArray, int> DevAuthContext::peerKey() const
{
    if (m_devicePublicKey.isEmpty())
        return {QByteArray(), 0};
    return {m_devicePublicKey, m_peerSeq};
}

QPair<QByteArray, int> DevAuthContext::salt() const
{
    if (m_deviceSalt.isEmpty())
        return {QByteArray(), 0};
    return {m_deviceSalt, m_saltSeq};
}

void DevAuthContext::setPeerKey(const QByteArray &key, int seq)
{
    m_devicePublicKey = key;
    m_peerSeq = seq;
}

void DevAuthContext::setSalt(const QByteArray &salt, int seq, int iterations, bool isBase64)
{
    if (isBase64) {
        std::string out;
        base64_decode(m_ctx, ss(salt), out);
        m_deviceSalt = qb(out);
    } else {
        m_deviceSalt = salt;
    }
    m_saltSeq = seq;
    m_iterations = iterations;
}

QByteArray DevAuthContext::enc_salt(const QByteArray &password, bool base64Output) const
{
    qDebug() << "salt size" << m_deviceSalt.size();
    if (m_deviceSalt.size() < kSaltBytes)
        return {};
    if (m_iterations < kMinIterations) {
        qWarning() << "device salt refused: iteration count" << m_iterations << "below" << kMinIterations;
        return {};
    }
    if (m_iterations > kMaxIterations) {
        qWarning() << "device salt refused: iteration count" << m_iterations << "above" << kMaxIterations;
        return {};
    }
    unsigned char key[kProofBytes];
    pbkdfDerive(reinterpret_cast<const unsigned char *>(password.constData()), size_t(password.size()),
                reinterpret_cast<const unsigned char *>(m_deviceSalt.constData()), kSaltBytes, m_iterations, key,
                sizeof key);
    const QByteArray raw(reinterpret_cast<const char *>(key), kProofBytes);
    if (!base64Output)
        return raw;
    std::string out;
    base64_encode(m_ctx, ss(raw), out);
    return qb(out);
}

QByteArray DevAuthContext::encrypt(const QByteArray &plain) const
{
    std::string out;
    ::encrypt(m_ctx, ss(m_devicePublicKey), ss(plain), out, true);
    return qb(out);
}

void DevAuthContext::setRecoverPswAuth(const QJsonObject &reply)
{
    const QJsonObject data = reply.value("data").toObject();
    if (data.value("mode").toString() == QLatin1String("Answer")) {
        for (const QJsonValue &v : data.value("questions").toArray())
            m_questionIds << v.toInt();
    }
    m_mac = data.value("mac_address").toString();
    m_systemTime = data.value("system_time").toString();
}

void DevAuthContext::setRecoverPswAuthRange(const QJsonObject &reply)
{
    m_recoverModes.clear();
    const QJsonObject data = reply.value("data").toObject();
    for (const QJsonValue &v : data.value("mode").toObject().value("items").toArray())
        m_recoverModes << v.toString();
    const QJsonObject answers =
        data.contains("enc_answers") ? data.value("enc_answers").toObject() : data.value("answers").toObject();
    const QJsonArray items = answers.value("items").toArray();
    if (!items.isEmpty()) {
        const QJsonObject first = items.first().toObject();
        m_answerMax = first.value("max_len").toInt();
        m_answerMin = first.value("min_len").toInt();
    }
    const QJsonObject cert = data.value("certificate").toObject();
    m_certMax = cert.value("max_len").toInt();
    m_certMin = cert.value("min_len").toInt();
    const QJsonObject super = data.value("super_pwd").toObject();
    m_superMax = super.value("max_len").toInt();
    m_superMin = super.value("min_len").toInt();
}

void DevAuthContext::clearRecoverInfo()
{
    m_answerMax = 64;
    m_answerMin = 1;
    m_certMax = 128;
    m_certMin = 1;
    m_superMax = 16;
    m_superMin = 1;
    m_rule = PasswordRuleData{};
    m_rule.minLength = 8;
    m_rule.maxLength = 15;
    m_recoverModes.clear();
    m_questionIds.clear();
    m_systemTime.clear();
    m_mac.clear();
}

void DevAuthContext::setAccountRules(const QJsonObject &rule) { m_rule.readJson(rule); }
QString DevAuthContext::ruleHintText() const { return m_rule.hint(false); }
bool DevAuthContext::checkPassword(QString &message) const
{
    return m_rule.check(m_password, m_userName, message, false);
}
bool DevAuthContext::hasLowercase() const { return PasswordRuleData::hasLowercase(m_password); }
bool DevAuthContext::hasUppercase() const { return PasswordRuleData::hasUppercase(m_password); }
