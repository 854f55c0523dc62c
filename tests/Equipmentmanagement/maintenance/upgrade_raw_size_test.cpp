// Firmware of 2 GiB or more over the raw HTTP transport: the token request
// and the upload header announce the whole 64-bit size, and the body starts
// with the file's first bytes. A small device on 127.0.0.1 takes the exchange
// as written by hand; a sparse file costs no disk.
#include "upgrade_fixture.h"

#include "ydhttpupgrade.h"

#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

using namespace upgradetest;

// Answers the token request and keeps what the upload sends.
class RawUpgradeDevice : public QObject {
public:
    RawUpgradeDevice()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [this] { onData(); });
        });
    }
    void onData()
    {
        buffer += socket->readAll();
        if (tokenRequest.isEmpty()) {
            const int blank = buffer.indexOf("\r\n\r\n");
            if (blank < 0)
                return;
            const QByteArray head = buffer.left(blank);
            const int at = head.toLower().indexOf("content-length:");
            const int length = head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
            if (buffer.size() < blank + 4 + length)
                return;
            tokenRequest = QJsonDocument::fromJson(buffer.mid(blank + 4, length)).object();
            buffer.remove(0, blank + 4 + length);
            const QByteArray body = R"({"result":"success","data":{"upgrade_token":"tok-9"}})";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
            return;
        }
        const int blank = buffer.indexOf("\r\n\r\n");
        if (uploadHead.isEmpty() && blank >= 0) {
            uploadHead = buffer.left(blank);
            buffer.remove(0, blank + 4);
        }
        if (!uploadHead.isEmpty())
            body += std::exchange(buffer, QByteArray());
    }

    QTcpServer server;
    QTcpSocket *socket = nullptr;
    QByteArray buffer;
    QJsonObject tokenRequest;
    QByteArray uploadHead;
    QByteArray body;
};

TEST(RawUpgradeSize, AFileOf3GiBIsAnnouncedWholeAndItsBodyStartsAtItsFirstByte)
{
    yd::test::TempDir dir;
    const qint64 size = qint64(3) << 30;
    const QString path = dir.file("huge_fw.bin");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(firmwareBytes(4096)), 4096);
        ASSERT_TRUE(f.resize(size));
    }
    ASSERT_TRUE(loadUpgradeFile(path));

    RawUpgradeDevice device;
    YdHttpUpgrade raw;
    StatusLog log(&raw);
    UpgradeTask t;
    t.id = 3;
    t.protocol = UpgradeTask::RawHttp;
    t.host = "127.0.0.1";
    t.port = device.server.serverPort();
    t.password = kPassword;
    t.saltedAuth = false;
    raw.setTask(t);
    raw.start();
    ASSERT_TRUE(yd::test::waitUntil([&] { return device.body.size() >= 16384; }, 15000));
    // The position past 2 GiB would wrap in 32 bits; here it is only counted.
    EXPECT_GE(raw.position(), 16384);
    raw.stop();

    const QJsonObject data = device.tokenRequest.value("data").toObject();
    EXPECT_EQ(data.value("file_name").toString(), "huge_fw.bin");
    EXPECT_EQ(qint64(data.value("file_size").toDouble()), size);
    EXPECT_TRUE(device.uploadHead.startsWith("POST /API/Maintenance/SystemUpgrade/Upgrade HTTP/1.1\r\n"));
    EXPECT_TRUE(device.uploadHead.contains("\r\nX-Upgrade-Token: tok-9\r\n"));
    EXPECT_TRUE(device.uploadHead.contains("\r\nContent-Length: 3221225472")) << device.uploadHead.toStdString();
    EXPECT_EQ(device.body.left(4096), firmwareBytes(4096));
    EXPECT_EQ(raw.position(), 0) << "stopped: the position returns to the start";
    EXPECT_TRUE(log.codes.isEmpty()) << "stopping reports nothing";
    release_upgrade_file();
}

} // namespace
