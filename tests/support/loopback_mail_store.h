#pragma once
// Mail settings pointing at the test's SMTP server on 127.0.0.1 (its account
// "mailer" / "S3cret!", plain SMTP), for tests that send through the
// program's mail manager.

#include "mailsettingsstore.h"
#include "ydsmtpclient.h"

#include <QStringList>

namespace yd::test {

class LoopbackMailStore : public MailSettingsStore {
public:
    explicit LoopbackMailStore(quint16 port, bool enabled = true) : m_port(port), m_enabled(enabled) {}
    void load(std::function<void(bool, MailInfo)> done) override
    {
        MailInfo m;
        m.enabled = m_enabled;
        m.encryption = YdSmtpClient::TcpConnection;
        m.port = m_port;
        m.server = QStringLiteral("127.0.0.1");
        m.userName = QStringLiteral("mailer");
        m.password = QStringLiteral("S3cret!");
        m.sender = QStringLiteral("vms@example.test");
        m.receivers = QStringList{QStringLiteral("guard@example.test")};
        done(true, m);
    }
    bool save(const MailInfo &) override { return true; }

private:
    quint16 m_port;
    bool m_enabled;
};

} // namespace yd::test
