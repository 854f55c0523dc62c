#pragma once
// A simulated device of the web API (plain and TLS ports) for the firmware
// upgrade, a firmware file, and a log of what a transport or job reported.

#include "test_cert.h"
#include "upgradebase.h"
#include "upgradefile.h"

#include "devsim_process.h"
#include "httpobj.h"
#include "test_support.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace upgradetest {

constexpr const char *kPassword = "Admin123!";

// What one transport or job reported, in order.
struct StatusLog {
    template <class T>
    explicit StatusLog(T *source)
    {
        QObject::connect(source, &T::upgradeStatus, [this](int id, int code) {
            ids << id;
            codes << code;
        });
        QObject::connect(source, &T::currentProgress, [this](int, int value) { progress << value; });
    }
    // A status that ends the run (12 keeps the device working).
    bool ended() const
    {
        for (int c : codes)
            if (c != UpgradeWritingFlash)
                return true;
        return false;
    }
    bool waitForEnd(int timeoutMs = 15000) const { return yd::test::waitUntil([this] { return ended(); }, timeoutMs); }
    int last() const { return codes.isEmpty() ? -1 : codes.last(); }
    bool progressRises() const
    {
        for (int i = 1; i < progress.size(); ++i)
            if (progress[i] <= progress[i - 1])
                return false;
        return true;
    }
    QList<int> ids, codes, progress;
};

// Firmware the simulated devices take: their magic, then counting bytes.
inline QByteArray firmwareBytes(int size, const QByteArray &magic = "YDFW")
{
    QByteArray b(size, '\0');
    char *d = b.data(); // one detach, not one a byte (16 MiB in one case)
    for (int i = 0; i < size; ++i)
        d[i] = char((i * 13 + 5) & 0xff);
    b.replace(0, magic.size(), magic);
    return b;
}

inline QString sha256Hex(const QByteArray &b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

class UpgradeSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QNetworkAccessManager *manager = yd::test::processNetworkManager();
        httpObj::setSharedNetworkManager(manager);
    }
    void TearDown() override
    {
        release_upgrade_file();
        sim.stop();
        // A later test's clients must not reuse connections this one's
        // devices kept open.
        httpObj::setSharedNetworkManager(nullptr);
    }
    // The web API face with a fresh self-signed certificate on its TLS port.
    bool startSim(const QJsonObject &upgrade = {})
    {
        if (!yd::test::writeSelfSignedCert(dir.file("dev.pem"), dir.file("dev.key"), -1, 30, "device")) {
            ADD_FAILURE() << "no certificate";
            return false;
        }
        const QJsonObject config{{"cert", dir.file("dev.pem")}, {"key", dir.file("dev.key")},
                                 {"password", kPassword}, {"upgrade", upgrade}};
        return sim.startOrFail({"http_api"}, QJsonObject{{"http_api", config}});
    }
    quint16 plainPort() { return sim.port("http_api"); }
    quint16 tlsPort() { return sim.port("http_api", "tls_port"); }
    // Writes and loads firmware of `size` bytes; returns its bytes.
    QByteArray loadFirmware(int size, const QByteArray &magic = "YDFW", const QString &name = "nvr_fw.bin")
    {
        const QByteArray b = firmwareBytes(size, magic);
        EXPECT_TRUE(loadUpgradeFile(dir.write(name, b)));
        return b;
    }
    UpgradeTask task(int protocol)
    {
        UpgradeTask t;
        t.id = 41;
        t.protocol = protocol;
        t.host = "127.0.0.1";
        t.port = protocol == UpgradeTask::Https ? tlsPort() : plainPort();
        t.password = kPassword;
        t.csrfToken = "csrf-1";
        t.session = "sess-1";
        t.saltedAuth = true;
        return t;
    }
    QJsonObject upgradeState() { return sim.command("http_api", "upgrade"); }
    void setUpgrade(const QJsonObject &set) { sim.command("http_api", "upgrade", {{"set", set}}); }
    void setMode(const QString &path, const QJsonObject &mode)
    {
        QJsonObject m = mode;
        m["path"] = path;
        sim.command("http_api", "mode", m);
    }

    yd::test::TempDir dir;
    yd::test::DevSimProcess sim;
};

} // namespace upgradetest
