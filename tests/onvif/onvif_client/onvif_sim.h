#pragma once
// A simulated ONVIF device for the tests: the devsim "onvif" face, plus the
// schema check of every request body our library sent to it.

#include "devsim_process.h"
#include "nvc_api.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace onvif_test {

class OnvifSim {
public:
    // Starts the face with `config`; the test fails when it does not come up.
    bool start(const QJsonObject &config = {});
    quint16 port() const { return m_sim.port("onvif"); }
    void set(const QJsonObject &values) { m_sim.command("onvif", "set", {{"values", values}}); }
    void clear() { m_sim.command("onvif", "clear"); }
    // Every request since the last clear: {"service","op","path","body","auth"}.
    QJsonArray requests() { return m_sim.command("onvif", "requests").value("requests").toArray(); }
    // The operation names in order, e.g. "GetStreamUri".
    QStringList ops();
    // The authentication each request of `op` carried ("none", "digest", "wsse").
    QStringList auths(const QString &op);
    QJsonObject command(const QString &cmd, const QJsonObject &args = {}) { return m_sim.command("onvif", cmd, args); }

    // Opens a device context on the simulator.
    nvc_dev *open(const char *user = "admin", const char *password = "admin", int *error = nullptr);

private:
    yd::test::DevSimProcess m_sim;
};

// Validates every request body recorded by `sim` against the ONVIF schemas;
// adds a test failure per invalid body. Does nothing when the schema folder
// is not on this machine.
void expectValidBodies(OnvifSim &sim);
// The schema folder, empty when absent.
QString schemaDir();

} // namespace onvif_test
