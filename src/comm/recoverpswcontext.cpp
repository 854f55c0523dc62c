#include "recoverpswcontext.h"

#include "x25519.h"

#include <QJsonArray>

RecoverPswContext::RecoverPswContext()
{
    m_ctx = createX25519();
    m_ownPublicKey = QByteArray::fromStdString(getPublicKey(m_ctx, true));
}

RecoverPswContext::~RecoverPswContext()
{
    if (m_ctx)
        destroyX25519(m_ctx);
}

void RecoverPswContext::setRecoverRange(const QJsonObject &data)
{
    // Presence of the key is what counts, not its value.
    if (data.contains("answer_flag"))
        m_answer = true;
    if (data.contains("certificate_flag"))
        m_certificate = true;
    if (data.contains("super_pwd_flag"))
        m_superCode = true;
    const QJsonObject answers =
        data.contains("enc_answers") ? data.value("enc_answers").toObject() : data.value("answers").toObject();
    const QJsonArray items = answers.value("items").toArray();
    if (!items.isEmpty()) {
        const QJsonObject first = items.first().toObject();
        if (first.contains("min_len") && first.contains("max_len")) {
            m_answerMin = first.value("min_len").toInt();
            m_answerMax = first.value("max_len").toInt();
        }
    }
    const QJsonArray questions = data.value("questions").toObject().value("items").toArray();
    if (!questions.isEmpty()) {
        const QJsonArray ids = questions.first().toObject().value("items").toArray();
        for (int i = 0; i < ids.size() && i < kQuestionSlots; ++i)
            m_questions[size_t(i)] = ids.at(i).toInt();
    }
}

void RecoverPswContext::setPeerKey(const QByteArray &key, int seq)
{
    m_devicePublicKey = key;
    m_peerSeq = seq;
}

QByteArray RecoverPswContext::encrypt(const QByteArray &plain) const
{
    std::string out;
    ::encrypt(m_ctx, m_devicePublicKey.toStdString(), plain.toStdString(), out, true);
    return QByteArray::fromStdString(out);
}

void RecoverPswContext::clearFlags()
{
    m_answer = m_certificate = m_superCode = false;
}
