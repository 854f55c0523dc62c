#pragma once
// Two simulated recorders for the repeat-visitor page: "Hall" over HTTP and
// "Gate" reached only through the SDK tunnel (whose far end is a simulator
// that finds the path by the envelope's msgType and keys). Both sit in a
// device list and channel tree of the test's own; the page's hooks record
// the toasts. The tests run in a zone east of UTC, so a time read in the
// wrong zone lands on another snapshot.

#include "deviceapi_test_support.h"
#include "facepage_support.h"

#include "faceoperateobj.h"
#include "repeatvisitorshooks.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "ydgroupdata.h"
#include "ydrepeatvisitors.h"
#include "yddev.h"
#include "yddatetimeedit.h"
#include "ydfacedevbtn.h"
#include "ydtreemodel.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <ctime>
#include <memory>

namespace repeattest {

// The tunnel of one device: every session message goes to the simulator's
// tunnel path and the reply comes back as the tunnel's reply.
class TunnelEnv : public apitest::RecordingApiEnv {
public:
    DeviceIteminfo *device = nullptr;
    quint16 port = 0;
    QNetworkAccessManager nam;
    QList<QJsonObject> sent;
    // How many of the replies to `sent` the device's record has been given.
    int delivered = 0;
    // The program's AI hub, which gets the replies of index 123.
    FaceOperateObj *appHub = nullptr;
    DeviceAiReplyReceiver *globalAiHub() override { return appHub; }
    int sendSessionData(DeviceIteminfo *d, void *, const char *bytes, int length) override
    {
        if (d != device)
            return -1;
        sent << QJsonDocument::fromJson(QByteArray(bytes, length)).object();
        QNetworkRequest post(QUrl(QString("http://127.0.0.1:%1/API/AI/SdkTunnel").arg(port)));
        post.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = nam.post(post, QByteArray(bytes, length));
        QPointer<DeviceIteminfo> target(device);
        QObject::connect(reply, &QNetworkReply::finished, [this, target, reply] {
            reply->deleteLater();
            if (target && target->m_faceOperate)
                target->m_faceOperate->routeTunnelReply(reply->readAll(), target);
            ++delivered;
        });
        return 0;
    }
};

// A snapshot day: the times are wall-clock texts that the recorder reads as
// UTC, as the page sends them.
inline qint64 at(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 12, 3), QTime(hour, minute, second), Qt::UTC).toSecsSinceEpoch();
}

// Visitor v seen `times` times on channel `chn`, ten minutes apart from
// `firstHour`:`v`, matched to added face `faceId` (-1: a stranger).
inline QJsonObject visitor(int v, int times, int faceId = -1, int chn = 0, int firstHour = 9)
{
    QJsonArray snaps;
    for (int j = 0; j < times; ++j) {
        const qint64 t = at(firstHour, 0) + v * 7 + j * 600;
        snaps << QJsonObject{{"UUId", QString("v%1-s%2").arg(v, 3, 10, QChar('0')).arg(j, 3, 10, QChar('0'))},
                             {"SnapId", v * 1000 + j},
                             {"Chn", chn},
                             {"StartTime", double(t)},
                             {"EndTime", double(t + 3)}};
    }
    return QJsonObject{{"FaceId", faceId}, {"snaps", snaps}};
}

class RepeatTest : public apitest::DeviceApiTest {
protected:
    void SetUp() override
    {
        oldTz = qgetenv("TZ");
        qputenv("TZ", "Asia/Tehran");
        tzset();
        DeviceApiTest::SetUp();
        facepagetest::loadTexts();
        qRegisterMetaType<DeviceIteminfo *>("DeviceIteminfo*");
        tree = std::make_unique<ydTreeModel>();
        list = std::make_unique<YdEquipmentModel>();
        saved = RepeatVisitorsHooks::get();
        RepeatVisitorsHooks::get().toast = [this](const QString &t) { toasts << t; };
        RepeatVisitorsHooks::get().showBusy = [this](QWidget *, int) { ++busyShown; };
        RepeatVisitorsHooks::get().hideBusy = [this] { ++busyHidden; };
        RepeatVisitorsHooks::get().treeModel = [this] { return tree.get(); };

        hall = dev;
        hall->m_id = 301;
        setUp(hall, "Hall");
        ASSERT_TRUE(gateSim.start({"http_api"})) << gateSim.error().toStdString();
        gate = new DeviceIteminfo(true);
        wire(gate);
        gate->m_webPort = gateSim.port("http_api");
        gate->m_id = 302;
        setUp(gate, "Gate");
        gate->m_portType = 2;
        gate->m_loginPortType = 2;
        gate->m_conn = &gateConn;
        gate->m_httpClientSession = &gateSession;
        tunnel.device = gate;
        appHub = std::make_unique<FaceOperateObj>();
        tunnel.appHub = appHub.get();
        tunnel.port = gateSim.port("http_api");
        DeviceApiEnv::install(&tunnel);
    }
    void TearDown() override
    {
        RepeatVisitorsHooks::get() = saved;
        tunnel.device = nullptr;
        tunnel.appHub = nullptr;
        appHub.reset();
        for (DeviceIteminfo *d : {hall, gate}) {
            delete d->m_faceOperate;
            d->m_faceOperate = nullptr;
        }
        list.reset();
        tree.reset();
        // The session and connection are the test's own.
        gate->m_conn = nullptr;
        gate->m_httpClientSession = nullptr;
        delete gate;
        DeviceApiTest::TearDown();
        if (oldTz.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldTz);
        tzset();
    }
    void setUp(DeviceIteminfo *d, const QString &name)
    {
        d->m_name = name;
        d->m_groupId = 1000 + d->m_id;
        d->m_devType = 0;
        d->m_onlineState = 0;
        d->m_loggedIn = true;
        d->m_supportFaceOp = true;
        d->m_connStatus = 1;
        d->m_faceOperate = FaceOperateObj::createForDevice(d);
        list->addDevice(d, false);
        if (!tree->findGroup(1)) {
            auto *top = new ydGroupData;
            top->setId(1);
            top->setItemType(YdItemType::DefaultGroup);
            top->setName(QStringLiteral("All"));
            top->offline = 0;
            tree->addGroup(top, false);
            tree->insertChildren({top}, nullptr);
        }
        auto *group = new ydGroupData;
        group->setId(quint64(d->m_groupId));
        group->parentId = 1;
        group->setName(name);
        group->offline = 0;
        group->faceCapability = 1;
        tree->addGroup(group, false);
        QList<ydChannelData *> channels;
        for (int c = 0; c < 2; ++c) {
            auto *ch = new ydChannelData;
            ch->row.ID = quint64(d->m_id * 100 + c);
            ch->row.DeviceID = quint64(d->m_id);
            ch->row.GroupID = quint64(d->m_groupId);
            ch->row.NO = c;
            ch->row.Name = QString("%1 %2").arg(name).arg(c + 1);
            channels << ch;
        }
        tree->addChannels(channels);
    }
    yd::test::DevSimProcess &simOf(DeviceIteminfo *d) { return d == gate ? gateSim : sim; }
    // A simulator starved by a loaded machine answers late (its start allows
    // a minute for the same reason): its answer is waited for, and a state
    // it did not take fails the test where it was set, not as an empty
    // search later on.
    static constexpr int kCommandMs = 60000;
    void setState(DeviceIteminfo *d, const QJsonObject &state)
    {
        const QJsonObject reply = simOf(d).command("http_api", "device", {{"set", state}}, kCommandMs);
        if (!reply.value("ok").toBool())
            ADD_FAILURE() << "the simulator of " << d->m_name.toStdString() << " did not take the state";
    }
    QJsonObject deviceState(DeviceIteminfo *d)
    {
        return simOf(d).command("http_api", "device", {}, kCommandMs).value("device").toObject();
    }
    // The "data" of every request the recorder got for `path` (the tunnel's
    // requests are found by what they stand for).
    QList<QJsonObject> bodies(DeviceIteminfo *d, const QString &path, const QString &msgId = QString())
    {
        QList<QJsonObject> out;
        if (d == gate) {
            for (const QJsonObject &o : tunnel.sent)
                if (msgId.isEmpty() || o.value("data").toObject().value("MsgId").toString() == msgId)
                    out << o;
            return out;
        }
        for (const QJsonValue &v : simOf(d).command("http_api", "requests", {}, kCommandMs).value("requests").toArray()) {
            if (v.toObject().value("path").toString() != path)
                continue;
            const QJsonObject body = QJsonDocument::fromJson(v.toObject().value("body").toString().toUtf8()).object();
            if (msgId.isEmpty() || body.value("data").toObject().value("MsgId").toString() == msgId)
                out << body;
        }
        return out;
    }
    // Marks channel `chn` of `d` in the shared tree, as the page's tree
    // check box does.
    void mark(DeviceIteminfo *d, int chn, int state = 2)
    {
        ydChannelData *c = tree->findDeviceChannel(quint64(d->m_id), quint64(chn), false);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(tree->setData(tree->indexOfItem(c), state, YdCheckRole::RepeatVisitors));
    }
    void day(YdRepeatVisitors &page)
    {
        page.m_pDateStart->setDateTime(QDateTime(QDate(2026, 12, 3), QTime(0, 0, 0)));
        page.m_pDateEnd->setDateTime(QDateTime(QDate(2026, 12, 3), QTime(23, 59, 59)));
    }
    bool done(YdRepeatVisitors &page, int ms = 20000)
    {
        return yd::test::waitUntil([&] { return !page.searching(); }, ms);
    }
    bool toasted(int id) const { return toasts.contains(languageText(id)); }

    QByteArray oldTz;
    std::unique_ptr<ydTreeModel> tree;
    std::unique_ptr<YdEquipmentModel> list;
    RepeatVisitorsHooks saved;
    yd::test::DevSimProcess gateSim;
    DeviceIteminfo *hall = nullptr;
    DeviceIteminfo *gate = nullptr;
    ydDev gateConn{99};
    int gateSession = 0;
    TunnelEnv tunnel;
    std::unique_ptr<FaceOperateObj> appHub;
    QStringList toasts;
    int busyShown = 0;
    int busyHidden = 0;
};

} // namespace repeattest
