#pragma once
#include "test_cert.h"
#include "switch_test_texts.h"
// A device on a switch port as the sub-device session meets it: the web API
// face (plain and TLS ports, the firmware upgrade paths) and the SDK face
// whose login reports where that web API answers, the local P2P server
// stand-in that tells the device's media port, and a firmware file.
#include "devicecertpins.h"
#include "devsim_process.h"
#include "httpobj.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "test_support.h"
#include "widget_popup.h"
#include "ydnet.h"
#include "ydsubdevinfo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <gtest/gtest.h>

namespace subdevtest {

const QString kDevicePassword = QStringLiteral("Cam-pw-77");

// Firmware the simulated devices take: their magic, then counting bytes.
inline QByteArray subFirmware(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + 3) & 0xff);
    b.replace(0, 4, "YDFW");
    return b;
}

inline QString subSha256(const QByteArray &b)
{
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

// How the device's login describes its web API.
struct WebAccess {
    bool https = false;
    bool passwordEnc = false;
    bool gzip = false;
};

class SubDeviceSim : public ::testing::Test {
protected:
    static void SetUpTestSuite() { YdNetStandInSetRetryInterval(50); }
    void SetUp() override
    {
        QNetworkAccessManager *manager = yd::test::processNetworkManager();
        httpObj::setSharedNetworkManager(manager);
        switch_test::useTextsAndToasts();
        setToast(QString());
    }
    void TearDown() override
    {
        if (p2p.state() != QProcess::NotRunning) {
            p2p.terminate();
            p2p.waitForFinished(5000);
        }
        sdk.stop();
        web.stop();
        YdSubDevInfo::setCheckPort(YdSubDevInfo::kDefaultCheckPort);
        // A later test's clients must not reuse connections this one's
        // devices kept open.
        httpObj::setSharedNetworkManager(nullptr);
    }

    // The web API face with a fresh certificate; `upgrade` sets its upgrade state.
    bool startWeb(const QJsonObject &upgrade = {}) { return startWebOn(web, upgrade); }
    bool startWebOn(yd::test::DevSimProcess &face, const QJsonObject &upgrade)
    {
        if (!yd::test::writeSelfSignedCert(dir.file("dev.pem"), dir.file("dev.key"), -1, 30, "device")) {
            ADD_FAILURE() << "no certificate";
            return false;
        }
        // A port an earlier test's face used carries no pin into this one.
        if (!face.startOrFail({"http_api"}, QJsonObject{{"http_api", QJsonObject{{"cert", dir.file("dev.pem")},
                                                                               {"key", dir.file("dev.key")},
                                                                               {"password", kDevicePassword},
                                                                               {"upgrade", upgrade}}}}))
            return false;
        DeviceCertPins::shared().forget("127.0.0.1", face.port("http_api", "tls_port"));
        return true;
    }
    quint16 webPort(bool https) { return https ? web.port("http_api", "tls_port") : web.port("http_api"); }

    // The SDK face; `loginCode` 151 logs in with the web access data of
    // `access`, 101 through the SDK alone.
    bool startSdk(int loginCode, const WebAccess &access = {}, const QJsonObject &extra = {})
    {
        return startSdkOn(sdk, web, loginCode, access, extra);
    }
    bool startSdkOn(yd::test::DevSimProcess &device, yd::test::DevSimProcess &webFace, int loginCode,
                    const WebAccess &access, const QJsonObject &extra)
    {
        QJsonObject cfg{{"login_code", loginCode}, {"kind", "ipc"}, {"channels", 1}};
        if (loginCode == 151 || loginCode == 152) {
            const quint16 port = access.https ? webFace.port("http_api", "tls_port") : webFace.port("http_api");
            cfg["http_info"] = QJsonObject{{"ip", "127.0.0.1"}, {"port", int(port)},
                                           {"is_https", access.https ? 1 : 0},
                                           {"password_enc", access.passwordEnc ? 1 : 0},
                                           {"token", "csrf-sub-1"}, {"cookie", "session=sub-1"}};
            const QJsonObject info{
                {"data", QJsonObject{{"accepted_compress_encoding",
                                      access.gzip ? QJsonArray{"gzip"} : QJsonArray{"identity"}}}}};
            cfg["device_info_text"] = QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact));
        }
        for (auto it = extra.begin(); it != extra.end(); ++it)
            cfg[it.key()] = it.value();
        return device.startFace("sdk", cfg) != 0;
    }
    quint16 sdkPort() { return sdk.port("sdk"); }

    // The P2P server stand-in, telling `mediaPort` for 127.0.0.1:`webPort`.
    bool startP2p(int webPortNumber, int mediaPort)
    {
        const QString table = dir.write("check", QStringLiteral("127.0.0.1 %1 %2\n").arg(webPortNumber).arg(mediaPort).toLatin1());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("YDP2P_HTTP_PORT", "0");
        env.insert("YDP2P_PORT_FILE", dir.file("p2pport"));
        env.insert("YDP2P_CHECK_FILE", table);
        QFile::remove(dir.file("p2pport"));
        p2p.setProcessEnvironment(env);
        p2p.start(yd::test::binDir() + "/YDP2PServer", QStringList());
        if (!p2p.waitForStarted(10000)
            || !yd::test::waitUntil([&] { return QFile::exists(dir.file("p2pport")); }, 10000)) {
            ADD_FAILURE() << "no P2P server stand-in";
            return false;
        }
        QFile f(dir.file("p2pport"));
        f.open(QIODevice::ReadOnly);
        YdSubDevInfo::setCheckPort(f.readAll().trimmed().toInt());
        return true;
    }

    // A session for the device as the upgrade dialog makes it.
    std::unique_ptr<YdSubDevInfo> session(int port)
    {
        auto s = std::make_unique<YdSubDevInfo>();
        s->m_address = QStringLiteral("127.0.0.1");
        s->m_name = QStringLiteral("cam-on-port-2");
        s->m_mac = QStringLiteral("00-11-22-33-44-55");
        s->m_kind = 4;
        s->m_port = port;
        s->m_switchPort = 2;
        return s;
    }
    // Starts the session's upgrade with `firmware` written to a file.
    void upgrade(YdSubDevInfo &s, const QByteArray &firmware, const QString &password = kDevicePassword)
    {
        const QString path = dir.write("ipc_fw.bin", firmware);
        s.startUpgrade("admin", password, path, "ipc_fw.bin", firmware, firmware.size());
    }
    static bool waitEnded(const YdSubDevInfo &s, int timeoutMs = 30000)
    {
        return yd::test::waitUntil(
            [&] {
                return (s.m_status >= YdSubDevInfo::UpgradeDone && s.m_status != YdSubDevInfo::Upgrading)
                    || (s.m_status >= 3 && s.m_status <= 17);
            },
            timeoutMs);
    }

    QJsonObject upgradeState() { return web.command("http_api", "upgrade"); }
    QList<QJsonObject> webRequests(const QString &path)
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : web.command("http_api", "requests").value("requests").toArray())
            if (v.toObject().value("path").toString() == path)
                out << v.toObject();
        return out;
    }
    void webMode(const QString &path, const QJsonObject &mode)
    {
        QJsonObject m = mode;
        m["path"] = path;
        web.command("http_api", "mode", m);
    }

    QString toast() const
    {
        Model_MsgHelper *m = Model_MsgHelper::instance();
        return m && m->popup() ? m->popup()->messageText() : QString();
    }
    void setToast(const QString &t)
    {
        Model_MsgHelper *m = Model_MsgHelper::instance();
        if (m && m->popup())
            m->popup()->setMessage(t, 0);
    }

    yd::test::TempDir dir;
    yd::test::DevSimProcess web;
    yd::test::DevSimProcess sdk;
    QProcess p2p;
};

} // namespace subdevtest
