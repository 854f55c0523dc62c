#pragma once
// Long-lived credential helper of the pages that set device passwords: an own
// key pair, the device's public key and password rule, the last encrypted
// password.
#include "passwordrule.h"

#include <QByteArray>
#include <QString>

struct X25519Context;

// A found device's record as the rule reader needs it (the discovery record's
// password rule).
struct DiscoveredPasswordRule {
    int minLength = 0;
    int maxLength = 0;
    QStringList combinations;
    unsigned combinationNum = 0;
    QString specialChars;
};

class PasswordRule {
public:
    void fromJson(const QJsonObject &rule);
    void fromRecord(const DiscoveredPasswordRule &record);
    QString hintText() const;
    bool check(QString &message) const;
    bool hasLowercase() const;
    bool hasUppercase() const;
    bool ruleReceived() const { return m_received; }
    // Lets go of the password kept for the check once the check is done.
    void forgetPassword() { m_password.clear(); }
    const PasswordRuleData &data() const { return m_rule; }

protected:
    void resetRule();
    PasswordRuleData m_rule;
    bool m_received = false;
    QString m_password;
    QString m_userName;
};

class PasswordCipher : public PasswordRule {
public:
    PasswordCipher();
    ~PasswordCipher();
    PasswordCipher(const PasswordCipher &) = delete;
    PasswordCipher &operator=(const PasswordCipher &) = delete;

    void reset();
    void renewKeyPair();
    QByteArray publicKey() const { return m_ownPublicKey; }
    // Stores the last password; returns its encrypted form for the device, or
    // an empty text when encryption failed.
    QString encryptPassword(const QString &password);
    void setUserName(const QString &u) { m_userName = u; }
    QString userName() const { return m_userName; }
    QString password() const { return m_password; }
    int peerSeq() const { return m_peerSeq; }
    QByteArray devicePublicKey() const { return m_devicePublicKey; }

    // The device key half (called PeerKey::assign by the pages).
    void assignPeerKey(const QByteArray &key, int seq);

private:
    int m_peerSeq = 0;
    QString m_encrypted;
    QByteArray m_devicePublicKey;
    QByteArray m_ownPublicKey;
    X25519Context *m_ctx = nullptr;
};

namespace PeerKey {
inline void assign(PasswordCipher &cipher, const QByteArray &key, int seq) { cipher.assignPeerKey(key, seq); }
}
