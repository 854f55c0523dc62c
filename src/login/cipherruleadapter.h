#pragma once
// The change-password widget's view of a password rule with its key pair.
#include "passwordcipher.h"
#include "widget_changepwd.h"

namespace ydlogin {

// The widget's view of the window's password rule and key pair.
class CipherRuleAdapter : public DevicePasswordRule {
public:
    explicit CipherRuleAdapter(PasswordCipher &c) : m_c(c) {}
    bool isLoaded() const override { return m_c.ruleReceived(); }
    QString hintText() const override { return m_c.hintText(); }
    QString publicKey() const override { return QString::fromLatin1(m_c.publicKey()); }
    quint32 sequence() const override { return quint32(m_c.peerSeq()); }

private:
    PasswordCipher &m_c;
};

} // namespace ydlogin
