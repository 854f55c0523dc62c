#pragma once
// Debian's nginx as the cloud-storage object store of a test: it serves the
// files a test writes under its site folder over HTTPS, with the test CA's
// server certificate (good for every *.iot.test name), byte ranges and
// keep-alive as a real store does. Started on a free port of 127.0.0.1, or
// on an address and port of the test's choosing under a launcher (a network
// namespace). Stopped with the object.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <string>
#include <vector>

#include "../cloud_test_env.h"
#include "test_support.h"

namespace cs_test {

class NginxSite {
public:
    ~NginxSite()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.terminate();
            if (!m_proc.waitForFinished(5000)) {
                m_proc.kill();
                m_proc.waitForFinished(3000);
            }
        }
    }
    // Before start: the command nginx runs under (e.g. {"ip", "netns",
    // "exec", ns}).
    void set_launcher(const QStringList &launcher) { m_launcher = launcher; }
    // Before start: more directives of the server block (locations).
    void set_server_extra(const QString &directives) { m_server_extra = directives; }
    // A file the site serves, at `path` below its root ("cid/0/1.seg");
    // also while it runs.
    void add(const QString &path, const QByteArray &bytes) { m_dir.write("site/" + path, bytes); }
    // `port` 0: a free port of 127.0.0.1 (only without a launcher). With
    // `access_log` the requests are kept for `served`.
    bool start(const QString &address = "127.0.0.1", quint16 port = 0, bool access_log = false)
    {
        const ydc_test::TestCerts &c = ydc_test::test_certs();
        if (!c.error.isEmpty())
            return fail("test CA: " + c.error);
        if (port == 0) {
            QTcpServer s;
            if (!s.listen(QHostAddress::LocalHost, 0))
                return fail("no free port");
            port = s.serverPort();
        }
        m_port = port;
        const QString log = access_log ? QString("access_log %1/access.log;").arg(m_dir.path()) : "access_log off;";
        const QString conf = QString(R"(user root;
daemon off;
pid %1/nginx.pid;
error_log %1/error.log;
events { worker_connections 64; }
http {
  %5
  client_body_temp_path %1; proxy_temp_path %1; fastcgi_temp_path %1; uwsgi_temp_path %1; scgi_temp_path %1;
  server { listen %6:%2 ssl; server_name cs.iot.test; ssl_certificate %3; ssl_certificate_key %4;
           root %1/site; keepalive_requests 1000;
           %7 }
}
)")
                                 .arg(m_dir.path())
                                 .arg(port)
                                 .arg(c.server_cert, c.server_key, log, address, m_server_extra);
        m_dir.write("nginx.conf", conf.toUtf8());
        QStringList cmd = m_launcher;
        cmd << "nginx"
            << "-p" << m_dir.path() << "-c" << m_dir.file("nginx.conf");
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(cmd.first(), cmd.mid(1));
        if (!m_proc.waitForStarted(5000))
            return fail("nginx did not start");
        // The pid file is written once the listening socket is open, in
        // whatever namespace nginx runs.
        if (!yd::test::waitUntil([&] { return QFile::exists(m_dir.file("nginx.pid")); }, 10000))
            return fail("nginx is not listening: " + error_log());
        if (m_launcher.isEmpty() && !yd::test::waitUntil(
                                        [&] {
                                            QTcpSocket s;
                                            s.connectToHost(address, port);
                                            return s.waitForConnected(200);
                                        },
                                        10000))
            return fail("nginx takes no connection");
        return true;
    }
    quint16 port() const { return m_port; }
    QString error() const { return m_error; }
    QString error_log() const
    {
        QFile f(m_dir.file("error.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The names of the files below `folder` ("cid/0/") served so far, in
    // order (with the access log).
    std::vector<std::string> served(const std::string &folder) const
    {
        QFile f(m_dir.file("access.log"));
        std::vector<std::string> out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QByteArray key = QByteArray::fromStdString("/" + folder);
        for (const QByteArray &line : f.readAll().split('\n')) {
            const int at = line.indexOf(key);
            if (at >= 0) {
                const int from = at + key.size();
                out.push_back(line.mid(from, line.indexOf('?', from) - from).toStdString());
            }
        }
        return out;
    }

private:
    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }
    yd::test::TempDir m_dir;
    QProcess m_proc;
    QStringList m_launcher;
    QString m_server_extra;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace cs_test
