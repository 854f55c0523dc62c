#pragma once
// What the tests of the face, human and vehicle board share: the program's
// environments of the live video (through the live-view fixture), a fresh
// copy of the template base database for the scene table, the toasts, and
// readers of the board's counters and cards.

#include "aiscene_cards_support.h"
#include "preview_fixture.h"

#include "databasewrap.h"
#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "model_msghelper.h"
#include "widget_popup.h"
#include "ydaisceneattendancewid.h"
#include "ydaisceneface.h"
#include "ydaiscenefacelist.h"
#include "ydalarmhandling.h"
#include "ydequipmenttable.h"

#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>

namespace boardtest {

// A web server on loopback that cuts the board's requests out of their
// connections (headers, then a body of the Content-Length) and hands each
// to `onRequest`; what it answers is the test's.
class RequestServer : public QObject {
public:
    RequestServer()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { take(s); });
        });
    }
    quint16 port() const { return server.serverPort(); }

protected:
    virtual void onRequest(QTcpSocket *s, const QByteArray &body) = 0;
    static void reply(QTcpSocket *s, const QByteArray &json)
    {
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                 + QByteArray::number(json.size()) + "\r\n\r\n" + json);
    }

private:
    void take(QTcpSocket *s)
    {
        QByteArray &buf = pending[s];
        buf += s->readAll();
        for (;;) {
            const int end = buf.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            int length = 0;
            for (const QByteArray &line : buf.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toInt();
            if (buf.size() < end + 4 + length)
                return;
            const QByteArray body = buf.mid(end + 4, length);
            buf.remove(0, end + 4 + length);
            onRequest(s, body);
        }
    }
    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> pending;
};

class BoardFixture : public previewtest::LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        aiscenetest::loadTexts();
        DataBaseWrap::setDatabaseKey("TestKey0123456789abc");
        YdEquipmentTable::setApplicationKey("0123456789abcdef");
        const QString target = dbDir.file("base.db");
        ASSERT_TRUE(QFile::copy(yd::test::binDir() + "/sqldatabase/base.db", target));
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        DataBaseWrap *w = DataBaseWrap::instance("base");
        w->setCreateKey(true);
        w->open(target);
        Model_MsgHelper::setInstance(&toasts);
    }
    void TearDown() override
    {
        Model_MsgHelper::setInstance(nullptr);
        DataBaseWrap::release("base");
        LiveSim::TearDown();
    }
    QString toastText() const
    {
        return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
    }
    bool execBase(const QString &sql)
    {
        bool ok = false;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) { ok = QSqlQuery(db->database()).exec(sql); });
        return ok;
    }
    QVariant scalarBase(const QString &sql)
    {
        QVariant v;
        DataBaseWrap::instance("base")->sendSql([&](ydDataBase *db) {
            QSqlQuery q(db->database());
            if (q.exec(sql) && q.next())
                v = q.value(0);
        });
        return v;
    }

    yd::test::TempDir dbDir;
    Model_MsgHelper toasts;
};

// The recorder of the boards' unit tests: device 7, "lobby", logged in,
// with its own hub.
inline std::unique_ptr<DeviceIteminfo> lobbyRecorder()
{
    auto dev = std::make_unique<DeviceIteminfo>(false);
    dev->m_id = 7;
    dev->m_name = "lobby";
    dev->m_devType = 3;
    dev->m_loggedIn = true;
    dev->m_connStatus = 1;
    dev->m_faceOperate = FaceOperateObj::createForDevice(dev.get());
    return dev;
}

// Its four channels "CH1" to "CH4" (numbers 0 to 3), for a tree to own.
inline QList<ydChannelData *> lobbyChannels()
{
    QList<ydChannelData *> chans;
    for (int i = 0; i < 4; ++i) {
        auto *ch = new ydChannelData;
        ch->row.ID = 2000 + i;
        ch->row.DeviceID = 7;
        ch->row.GroupID = 70;
        ch->row.NO = i;
        ch->row.Name = QStringLiteral("CH%1").arg(i + 1);
        chans << ch;
    }
    return chans;
}

// Starts the program's alarm distributor and hands the recorder's SDK pushes
// it delivers to the device `device` holds at the time (none when empty or
// another device's). The caller disconnects before the device goes.
inline QMetaObject::Connection routePushesTo(QObject *context, const std::unique_ptr<DeviceIteminfo> &device)
{
    installAlarmHandling();
    YdAlarmHandling::instance()->startWorker();
    return QObject::connect(YdAlarmHandling::instance(), &YdAlarmHandling::processFinished, context,
                            [&device](quint64 id, int type, QJsonObject json) {
                                if (device && quint64(device->m_id) == id)
                                    device->dispatchDeviceMessage(type, json);
                            });
}

// The four counters' texts: faces, humans, motor and non-motor vehicles.
inline QStringList counters(const ydAISceneFace &b)
{
    const ydAISceneFace::Form &f = b.form();
    return {f.m_pLabFaceCount->text(), f.m_pLabHumanCount->text(), f.m_pLabVehicleCount->text(),
            f.m_pLabNoVehicleCount->text()};
}

inline ydAISceneFaceList *listOf(const ydAISceneFace &b, int category)
{
    const ydAISceneFace::Form &f = b.form();
    ydAISceneFaceList *lists[] = {f.m_AIsceneFace, f.m_AIsceneHuman, f.m_AIsceneVehicle, f.m_AIsceneNovehicle};
    return lists[category];
}

// The card on top of `list` (the newest), or null.
inline ydAISceneAttendanceWid *newestCard(ydAISceneFaceList *list)
{
    return list->count() ? qobject_cast<ydAISceneAttendanceWid *>(list->itemWidget(list->item(0))) : nullptr;
}

} // namespace boardtest
