#pragma once
// A real SMTP server (aiosmtpd) on 127.0.0.1 for the e-mail tests, accepting
// "mailer" / "S3cret!"; mode "plain", "starttls" or "tls" (the last two with
// a certificate and key). The messages it received come back as JSON lines.

#include "test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>

namespace yd::test {

class SmtpServer {
public:
    bool start(const QString &mode = QStringLiteral("plain"), const QString &cert = {}, const QString &key = {})
    {
        QStringList args{sourceDir() + "/tests/services/smtp_server.py", mode, "mailer", "S3cret!"};
        if (!cert.isEmpty())
            args << cert << key;
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start("/usr/bin/python3", args);
        if (!waitUntil([&] { return m_proc.canReadLine(); }, 20000))
            return false;
        const QByteArray line = m_proc.readLine().trimmed();
        port = quint16(line.mid(6).toInt());
        return line.startsWith("READY ") && port != 0;
    }
    ~SmtpServer()
    {
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(3000))
            m_proc.kill();
        m_proc.waitForFinished(3000);
    }
    // The messages received so far.
    QList<QJsonObject> messages()
    {
        while (m_proc.canReadLine())
            m_received << QJsonDocument::fromJson(m_proc.readLine()).object();
        return m_received;
    }
    quint16 port = 0;

private:
    QProcess m_proc;
    QList<QJsonObject> m_received;
};

} // namespace yd::test
