#pragma once
// State of a password-recovery set-up: the ways the device offers, answer
// lengths, question ids, and the device key for encrypted answers.
#include <QByteArray>
#include <QJsonObject>
#include <array>

struct X25519Context;

class RecoverPswContext {
public:
    static constexpr int kQuestionSlots = 15;

    RecoverPswContext();
    ~RecoverPswContext();
    RecoverPswContext(const RecoverPswContext &) = delete;
    RecoverPswContext &operator=(const RecoverPswContext &) = delete;

    void setRecoverRange(const QJsonObject &data);
    void setPeerKey(const QByteArray &key, int seq);
    QByteArray encrypt(const QByteArray &plain) const;
    void clearFlags();

    QByteArray publicKey() const { return m_ownPublicKey; }
    const std::array<int, kQuestionSlots> &questionIds() const { return m_questions; }
    int answerMinLen() const { return m_answerMin; }
    int answerMaxLen() const { return m_answerMax; }
    bool answerFlag() const { return m_answer; }
    bool certificateFlag() const { return m_certificate; }
    bool superCodeFlag() const { return m_superCode; }
    int peerSeq() const { return m_peerSeq; }

private:
    std::array<int, kQuestionSlots> m_questions{};
    int m_answerMin = 1;
    int m_answerMax = 64;
    X25519Context *m_ctx = nullptr;
    QByteArray m_ownPublicKey;
    QByteArray m_devicePublicKey;
    int m_peerSeq = 0;
    bool m_answer = false;
    bool m_certificate = false;
    bool m_superCode = false;
};
