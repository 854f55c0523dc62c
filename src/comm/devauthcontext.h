#pragma once
// Client side of the credential exchange with a device: an own X25519 key
// pair, the device's public key and salt, the device's account password rule
// and its password-recovery choices.
#include "passwordrule.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>

struct X25519Context;

class DevAuthContext {
public:
    DevAuthContext();
    DevAuthContext(const DevAuthContext &other);
    DevAuthContext &operator=(const DevAuthContext &other);
    ~DevAuthContext();

    QByteArray publicKey() const { return m_ownPublicKey; }
    QPair<QByteArray, int> peerKey() const;
    QPair<QByteArray, int> salt() const;
    void setPeerKey(const QByteArray &key, int seq);
    // Stores the salt (base64-decoded when `isBase64`), its sequence number
    // and iteration count. A salt that is not valid base64 is stored empty.
    void setSalt(const QByteArray &salt, int seq, int iterations, bool isBase64);

    // The salted proof of `password`: 32 derived bytes (base64 text when
    // asked). Empty when the device salt is shorter than 32 bytes (refused
    // rather than padded) or its iteration count lies outside 1000 to
    // 1000000 (logged): a proof too cheap or too dear to derive is not made.
    QByteArray enc_salt(const QByteArray &password, bool base64Output) const;
    // `plain` encrypted for the device; empty on failure (no device key).
    QByteArray encrypt(const QByteArray &plain) const;

    void setRecoverPswAuth(const QJsonObject &reply);
    void setRecoverPswAuthRange(const QJsonObject &reply);
    void clearRecoverInfo();
    // The device takes its secrets in protected form (it said so with
    // "password_enc"): recovery answers then travel as salted proofs, never
    // as text. Set by the opener of a recovery before its queries; copied
    // with the context and left alone by clearRecoverInfo.
    void setPasswordEncryption(bool on) { m_passwordEnc = on; }
    bool passwordEncryption() const { return m_passwordEnc; }

    // Account rule.
    void setAccountRules(const QJsonObject &rule);
    QString ruleHintText() const;
    bool checkPassword(QString &message) const;
    bool hasLowercase() const;
    bool hasUppercase() const;
    void setPasswordUnderTest(const QString &p) { m_password = p; }
    void setUserName(const QString &u) { m_userName = u; }
    QString userName() const { return m_userName; }

    QStringList recoverModes() const { return m_recoverModes; }
    QList<int> questionIds() const { return m_questionIds; }
    QString macAddress() const { return m_mac; }
    QString systemTime() const { return m_systemTime; }
    int answerMaxLen() const { return m_answerMax; }
    int answerMinLen() const { return m_answerMin; }
    int certMaxLen() const { return m_certMax; }
    int certMinLen() const { return m_certMin; }
    int superMaxLen() const { return m_superMax; }
    int superMinLen() const { return m_superMin; }
    const PasswordRuleData &rule() const { return m_rule; }
    int iterations() const { return m_iterations; }

private:
    QStringList m_recoverModes;
    QList<int> m_questionIds;
    QString m_mac;
    QString m_systemTime;
    int m_answerMax = 64, m_answerMin = 1;
    int m_certMax = 128, m_certMin = 1;
    int m_superMax = 16, m_superMin = 1;
    QByteArray m_ownPublicKey;
    QByteArray m_devicePublicKey;
    QByteArray m_deviceSalt;
    X25519Context *m_ctx = nullptr;
    int m_peerSeq = 0;
    int m_saltSeq = 0;
    int m_iterations = 0;
    PasswordRuleData m_rule; // lengths default to 8 and 15 here
    QString m_password;
    QString m_userName = QStringLiteral("admin");
    bool m_passwordEnc = false;
};
