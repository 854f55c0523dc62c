#pragma once

#include <functional>
// Test environment of the cloud library: a test CA with a server
// certificate for the simulated platform, the cloud-platform simulator
// process, the name-resolution seam pointed at it, and a manual clock.

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "clock.h"
#include "devsim_process.h"
#include "test_support.h"

namespace ydc_test {

// The platform host of the simulated cloud and its app name.
constexpr const char *k_host = "iot.test";
constexpr const char *k_app = "app1";

struct TestCerts {
    QString dir;
    QString ca_pem;       // CA certificate text
    QString server_cert;  // signed by the CA: iot.test, *.iot.test, 127.0.0.1
    QString server_key;
    QString self_cert;    // self-signed, same names
    QString self_key;
    QString error;
};
// Made once per test process with the openssl tool.
const TestCerts &test_certs();

class CloudSim {
public:
    ~CloudSim();
    bool start(const QJsonObject &config = {}, bool self_signed = false, const QString &max_tls = {});
    // Before start: a command the simulator runs under (e.g. {"ip", "netns",
    // "exec", ns}) and the fixed port of its discovery server (0: a free one).
    void set_launcher(const QStringList &launcher, quint16 https_port = 0)
    {
        m_launcher = launcher;
        m_fixed_https = https_port;
    }
    QJsonObject command(const QString &cmd, QJsonObject args = {});
    quint16 https_port() const { return m_https; }
    quint16 iot_port() const { return m_iot; }
    void stop();
    QString error() const { return m_error; }

    // Whether the running simulator came from the fork server.
    bool forked() const { return m_proc.forked(); }

private:
    yd::test::DevSimProcess m_proc;
    QStringList m_launcher;
    quint16 m_fixed_https = 0;
    quint16 m_https = 0, m_iot = 0;
    QString m_error;
    std::unique_ptr<yd::test::TempDir> m_tmp;
};

// Routes every "*.iot.test" name (port 443) to the simulator's HTTPS port
// at `address`.
void point_platform_at(quint16 https_port, const char *address = "127.0.0.1");
void clear_platform_override();

// Trust the test CA (or the system bundle again).
void trust_test_ca();
void trust_system_ca();

// Moves the manual clock by whole seconds, letting the io threads work
// through what each second fired.
void advance_seconds(yd_cloud::manual_clock &clk, int seconds);
// Moves the manual clock 10 ms at a time, pausing `pause_ms` of real time
// after each step, until `done` holds or `budget_ms` of manual time is used
// (30 s of real time at most); whether `done` held.
bool advance_until(yd_cloud::manual_clock &clk, const std::function<bool()> &done, uint64_t budget_ms,
                   int pause_ms = 2);
// Waits until every handler queued on the net pool so far has run.
void drain_net_pool();

// A thread-safe list of callback records.
template <class T> class Recorder {
public:
    void add(T v)
    {
        std::lock_guard<std::mutex> l(m);
        items.push_back(std::move(v));
    }
    std::vector<T> all() const
    {
        std::lock_guard<std::mutex> l(m);
        return items;
    }
    size_t size() const
    {
        std::lock_guard<std::mutex> l(m);
        return items.size();
    }
    void clear()
    {
        std::lock_guard<std::mutex> l(m);
        items.clear();
    }

private:
    mutable std::mutex m;
    std::vector<T> items;
};

} // namespace ydc_test
