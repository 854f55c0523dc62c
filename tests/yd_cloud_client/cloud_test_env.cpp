/*
 * Supplies the pieces a cloud test runs on: certificates made with openssl, the simulator process,
 * and control over name lookup, trusted CAs and time. The certificates are created on first use
 * and shared by the whole process, and both the simulator and the CA switch draw on them. The
 * resolve override and the CA bundle are process-wide too, so a test that sets them has to put
 * them back.
 */
#include "cloud_test_env.h"

#include <chrono>
#include <thread>

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include "io_pool.h"
#include "net_resolve.h"
#include "ssl_context_manager.h"

namespace ydc_test {

namespace {

// A failed start, a run over 30 seconds and a nonzero exit code all count as failure. Merged
// channels bring openssl's error output into `err`.
bool run_openssl(const QStringList &args, QString *err)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("openssl", args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        *err = "openssl " + args.join(' ') + ": " + QString::fromUtf8(p.readAll());
        return false;
    }
    return true;
}

QString read_text(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace

const TestCerts &test_certs()
{
    // Declared before `certs` so the folder exists when the initialiser runs and is destroyed
    // after it. A failed attempt is cached as well: later callers get the same error, with no
    // retry.
    static yd::test::TempDir tmp;
    static TestCerts certs = [] {
        TestCerts c;
        c.dir = tmp.path();
        const QString d = c.dir + "/";
        // The wildcard does not match the bare "iot.test", so both names are listed; the IP entry
        // serves clients that connect by address.
        const QString san = "subjectAltName=DNS:iot.test,DNS:*.iot.test,IP:127.0.0.1";
        QString err;
        // Order matters: signing the server request needs the CA's key and certificate, and &&
        // stops at the first failure so `err` describes that command. Without -copy_extensions the
        // signed certificate would lose the subjectAltName of the request. The last certificate is
        // its own issuer, so trusting ca.pem does not cover it.
        bool ok = run_openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", d + "ca.key", "-out",
                               d + "ca.pem", "-days", "30", "-subj", "/CN=ZEZ Test CA", "-addext",
                               "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                              &err) &&
                  run_openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", d + "server.key", "-out",
                               d + "server.csr", "-subj", "/CN=iot.test", "-addext", san},
                              &err) &&
                  run_openssl({"x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.pem", "-CAkey", d + "ca.key",
                               "-CAcreateserial", "-out", d + "server.pem", "-days", "30", "-copy_extensions",
                               "copy"},
                              &err) &&
                  run_openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", d + "self.key", "-out",
                               d + "self.pem", "-days", "30", "-subj", "/CN=iot.test", "-addext", san},
                              &err);
        if (!ok) {
            c.error = err;
            return c;
        }
        c.ca_pem = read_text(d + "ca.pem");
        c.server_cert = d + "server.pem";
        c.server_key = d + "server.key";
        c.self_cert = d + "self.pem";
        c.self_key = d + "self.key";
        return c;
    }();
    return certs;
}

CloudSim::~CloudSim()
{
    stop();
}

bool CloudSim::start(const QJsonObject &config, bool self_signed, const QString &max_tls)
{
    const TestCerts &c = test_certs();
    if (!c.error.isEmpty()) {
        m_error = c.error;
        return false;
    }
    // Held in a member because the simulator is given a path inside this folder, which must
    // outlast the call.
    m_tmp = std::make_unique<yd::test::TempDir>();
    QStringList args{"--cert", self_signed ? c.self_cert : c.server_cert, "--key",
                     self_signed ? c.self_key : c.server_key};
    if (!config.isEmpty())
        args << "--config" << m_tmp->write("sim.json", QJsonDocument(config).toJson());
    if (!max_tls.isEmpty())
        args << "--max-tls" << max_tls;
    if (m_fixed_https)
        args << "--https-port" << QString::number(m_fixed_https);
    // Started as the device simulator is: a child of the fork server when
    // one runs (a suite starts the simulator over a hundred times, and an
    // interpreter's start with its imports was most of each start's
    // processor time), an interpreter of its own otherwise and always under
    // a launcher.
    m_proc.setLauncher(m_launcher);
    if (!m_proc.startProgram(yd::test::sourceDir() + "/tools/cloudsim/cloudsim.py", args, 20000)) {
        m_error = m_proc.error();
        return false;
    }
    // A port missing from the ready message reads as 0, which makes start return false.
    m_https = quint16(m_proc.ready().value("https").toInt());
    m_iot = quint16(m_proc.ready().value("iot").toInt());
    return m_https && m_iot;
}

QJsonObject CloudSim::command(const QString &cmd, QJsonObject args)
{
    // `args` is a copy, so the caller's object stays unchanged; a "cmd" entry already in it is
    // replaced.
    args.insert("cmd", cmd);
    return m_proc.request(args, 10000);
}

void CloudSim::stop()
{
    m_proc.stop();
}

void point_platform_at(quint16 https_port, const char *address)
{
    // Parsed here so that a malformed address throws at the call rather than during a lookup. The
    // lambda holds port and address by value, so a simulator restarted on another port needs a new
    // call.
    const auto ip = boost::asio::ip::make_address(address);
    yd_cloud::set_resolve_override(
        [https_port, ip](const std::string &host, uint16_t port) -> std::optional<boost::asio::ip::tcp::endpoint> {
            // The leading dot keeps lookalikes out: "a.iot.test" matches from index 1, while
            // "myiot.test" ends in "yiot.test" and does not.
            const std::string suffix = std::string(".") + k_host;
            const bool ours = host == k_host ||
                              (host.size() > suffix.size() && host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0);
            if (!ours)
                return std::nullopt;
            // Only 443 is translated; a lookup for port 8000 keeps 8000 and changes address alone.
            return boost::asio::ip::tcp::endpoint(ip, port == 443 ? https_port : port);
        });
}

void clear_platform_override()
{
    yd_cloud::set_resolve_override(nullptr);
}

void trust_test_ca()
{
    yd_cloud::ssl_context_manager::instance().set_ca_bundle(test_certs().ca_pem.toStdString());
}

void trust_system_ca()
{
    QFile f("/etc/ssl/certs/ca-certificates.crt");
    f.open(QIODevice::ReadOnly);
    yd_cloud::ssl_context_manager::instance().set_ca_bundle(f.readAll().toStdString());
}

void drain_net_pool()
{
    auto &pool = yd_cloud::net_pool();
    if (!pool.running())
        return;
    // One round is not enough when a handler on a later thread posts to one already passed; the
    // second round waits for that work. Longer chains of posts between threads may still be under
    // way on return.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < pool.size(); ++i)
            pool.at(i).sync_post([] {}, "drain_net_pool", __LINE__);
}

void advance_seconds(yd_cloud::manual_clock &clk, int seconds)
{
    // Draining after each second lets handlers re-arm their timers before time moves on. In a
    // single five-second jump, a one-second timer re-armed by its handler would count from the end
    // of the jump.
    for (int i = 0; i < seconds; ++i) {
        clk.advance(1000);
        drain_net_pool();
    }
}

bool advance_until(yd_cloud::manual_clock &clk, const std::function<bool()> &done, uint64_t budget_ms, int pause_ms)
{
    uint64_t spent = 0;
    return yd::test::waitUntil(
        [&] {
            // Checked before the step so a condition that already holds costs no manual time, and
            // again after it. `done` can therefore run twice per poll and must tolerate that.
            if (done())
                return true;
            // Steps are whole, so a budget of 25 moves the clock 30 ms. Once it is spent the clock
            // stands still, but polling goes on in real time so late handlers can still satisfy
            // `done`.
            if (spent < budget_ms) {
                clk.advance(10);
                spent += 10;
                std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
            }
            return done();
        },
        30000);
}

} // namespace ydc_test
