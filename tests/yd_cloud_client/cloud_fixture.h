/*
 * Builds and tears down the environment around each test. SetUp installs process-wide state in
 * turn (clock, trusted CA, name override), starts the simulator, feeds it routes through commands
 * and only then starts the library; TearDown stops the library before it removes that state. Tests
 * move time through `clk`, script the platform through `sim` and get managers from make_manager,
 * which the fixture holds until stop_library.
 */
#pragma once
// A started library on a manual clock, trusting the test CA, with the
// simulated platform running and its names pointed at 127.0.0.1 (or where
// a fixture says it is).

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <fmt/format.h>

#include "client_mng_iot.h"
#include "cloud_test_env.h"
#include "global_config.h"
#include "io_pool.h"
#include "yd_cloud_lifecycle.h"

namespace ydc_test {

class CloudFixture : public ::testing::Test {
protected:
    // Override to change what the platform answers. SetUp reads only "routes" and "region" from
    // the result; the simulator has already been started with k_host and k_app by then.
    virtual QJsonObject sim_config() const
    {
        QJsonObject routes{{"eu-DE", QJsonObject{{"status", 200}, {"body", route_body({"127.0.0.1"})}}},
                           {"eu-FR", QJsonObject{{"status", 200}, {"body", route_body({"127.0.0.1"})}}}};
        return QJsonObject{{"host", k_host}, {"app", k_app}, {"routes", routes}};
    }
    // A negative `port` selects iot_port_hint, so a body built before SetUp has stored the hint
    // would carry port 0.
    QString route_body(const QStringList &ips, int port = -1) const
    {
        QJsonArray arr;
        for (const auto &ip : ips)
            arr.append(ip);
        return QString::fromUtf8(
            QJsonDocument(QJsonObject{{"ip_list", arr}, {"port", port < 0 ? int(iot_port_hint) : port}})
                .toJson(QJsonDocument::Compact));
    }

    // Where the library finds the simulated platform.
    virtual const char *platform_address() const { return "127.0.0.1"; }

    void SetUp() override
    {
        clk = std::make_shared<yd_cloud::manual_clock>();
        yd_cloud::clock::set_instance(clk);
        trust_test_ca();
        yd_cloud::global_config::instance().reset_countries();
        // The route lists need the IoT port, known only once the simulator
        // runs: start it, then load the routes.
        ASSERT_TRUE(sim.start(QJsonObject{{"host", k_host}, {"app", k_app}})) << sim.error().toStdString();
        iot_port_hint = sim.iot_port();
        const QJsonObject cfg = sim_config();
        if (cfg.contains("routes")) {
            const QJsonObject routes = cfg.value("routes").toObject();
            for (auto it = routes.begin(); it != routes.end(); ++it) {
                // The key needs a hyphen, since both halves are indexed: "eu-DE" becomes area "eu"
                // and country "DE".
                const QStringList key = it.key().split('-');
                QJsonObject args = it.value().toObject();
                args.insert("area", key[0]);
                args.insert("country", key[1]);
                sim.command("set_route", args);
            }
        }
        if (cfg.contains("region"))
            sim.command("set_region", cfg.value("region").toObject());
        // The override must be in place before the library starts, so that its first lookup
        // already leads to the simulator.
        point_platform_at(sim.https_port(), platform_address());
        start_library();
    }

    void start_library()
    {
        yd_cloud::set_uninit_grace_ms(2000);
        const std::string json = fmt::format(R"({{"cache_directory": "{}", "log_level": "info"}})",
                                             cache.path().toStdString());
        const yd_cloud_init_param p{json.c_str()};
        ASSERT_EQ(yd_cloud::client_init(&p), 0);
    }

    // Managers are stopped and released while the library is still initialised. The list is left
    // empty, so when TearDown runs this again after a test's own call, no manager is stopped
    // twice.
    void stop_library()
    {
        for (auto &m : managers)
            m->stop();
        managers.clear();
        yd_cloud::client_uninit(nullptr);
    }

    void TearDown() override
    {
        stop_library();
        clear_platform_override();
        yd_cloud::clock::set_instance(nullptr);
        trust_system_ca();
    }

    std::shared_ptr<yd_cloud::client_mng_iot> make_manager(const std::string &server = "DE:iot.test",
                                                           yd_cloud_queue_callback cb = nullptr, void *user = nullptr)
    {
        // `server` goes into the JSON unescaped, so it must hold no quotes or backslashes. The
        // default gives {"server":"DE:iot.test","app name":"app1"}.
        const std::string json = fmt::format(R"({{"server":"{}","app name":"{}"}})", server, k_app);
        const yd_cloud_operate_queue_param qp{json.c_str(), cb, user};
        auto m = yd_cloud::client_mng_iot::create(&qp);
        // A failed create is handed to the test as null and kept out of the list, which
        // stop_library dereferences without a check.
        if (m)
            managers.push_back(m);
        return m;
    }

    QStringList cache_files() const
    {
        return QDir(cache.path()).entryList(QDir::Files, QDir::Name);
    }

    std::shared_ptr<yd_cloud::manual_clock> clk;
    CloudSim sim;
    quint16 iot_port_hint = 0;
    yd::test::TempDir cache;
    std::vector<std::shared_ptr<yd_cloud::client_mng_iot>> managers;
};

} // namespace ydc_test
