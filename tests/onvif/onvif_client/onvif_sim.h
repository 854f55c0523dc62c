#pragma once
// A simulated ONVIF device for the tests: the devsim "onvif" face, plus the
// schema check of every request body our library sent to it.

#include "devsim_process.h"
#include "loopback_listener.h"
#include "nvc_api.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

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

// A device context opened on a simulator the fixture starts; closed at the end.
struct OpenedDevice {
    OnvifSim sim;
    nvc_dev *dev = nullptr;
    OpenedDevice() = default;
    OpenedDevice(const OpenedDevice &) = delete;
    OpenedDevice &operator=(const OpenedDevice &) = delete;
    ~OpenedDevice() { nvc_dev_close(dev); }
    // Starts the simulator with `config` and opens a context on it; with
    // `profiles`, reads the media profiles too. False when a step fails.
    bool open(const QJsonObject &config = {}, bool profiles = true);
};

// A server on a loopback address standing for one that a device's answer
// points at (what it received and how many connections came, as
// yd::test::LoopbackListener keeps them). As an FTP server it greets and asks
// for the password after the user name; as an HTTP server it answers every
// request with a Digest challenge, so that a client holding credentials would
// send them.
class RecordingListener : public yd::test::LoopbackListener {
public:
    enum Kind { Ftp, Http };
    RecordingListener(const char *address, Kind kind);
};

// Validates every request body recorded by `sim` against the ONVIF schemas;
// adds a test failure per invalid body. Does nothing when the schema folder
// is not on this machine.
void expectValidBodies(OnvifSim &sim);
// The schema folder, empty when absent.
QString schemaDir();

} // namespace onvif_test
