#pragma once
// The topology page against the switch face of the device simulator, with a
// scenario of the test's choosing: its switches (and recorders) become
// devices of the list, online over HTTPS, and the page draws their reports.
#include "test_cert.h"
#include "deviceapienv.h"
#include "qstring_print.h"
#include "deviceiteminfo.h"
#include "devsim_process.h"
#include "switch_sim_records.h"
#include "httpobj.h"
#include "language_text.h"
#include "model_settings.h"
#include "switchbroadcastrelay.h"
#include "test_support.h"
#include "ydequipmentmodel.h"
#include "ydgraphicsview.h"
#include "ydlineitem.h"
#include "ydnettopology.h"
#include "ydrectitem.h"
#include "ydtopologydialogs.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace topo {

constexpr qint64 kSwitch8 = (qint64(7) << 40) | 0x0108, kSwitch4 = (qint64(7) << 40) | 0x0104,
                 kSwitch16 = (qint64(7) << 40) | 0x0110, kCamera = (qint64(4) << 40) | 1,
                 kNvr = (qint64(3) << 40) | 1;

struct RelayEnv : DeviceApiEnv {
    DeviceAiReplyReceiver *globalAiHub() override { return SwitchBroadcastRelay::instance(); }
};

// A scenario in the face's terms: switches, devices and who hangs where.
struct Scenario {
    QJsonArray switches, devices, links;
    Scenario &sw(const QString &name, const QString &mac, int ports)
    {
        const qint64 type = ports == 4 ? kSwitch4 : ports == 16 ? kSwitch16 : kSwitch8;
        switches.append(QJsonObject{{"name", name}, {"mac", mac}, {"ports", ports}, {"type", double(type)}});
        return *this;
    }
    Scenario &dev(const QString &name, const QString &mac, const QString &ip, qint64 type = kCamera,
                  const QStringList &channels = {})
    {
        QJsonObject d{{"name", name}, {"mac", mac}, {"ip", ip}, {"type", double(type)}};
        if (!channels.isEmpty())
            d.insert("channels", QJsonArray::fromStringList(channels));
        devices.append(d);
        return *this;
    }
    Scenario &link(const QString &sw, int port, const QString &to)
    {
        links.append(QJsonObject{{"switch", sw}, {"port", port}, {"to", to}});
        return *this;
    }
    QJsonObject json() const { return {{"switches", switches}, {"devices", devices}, {"links", links}}; }
};

// Runs `act` on the first modal frame that shows up, once.
inline void onModal(std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        QWidget *w = QApplication::activeModalWidget();
        if (w || ++*tries > 200) {
            timer->stop();
            timer->deleteLater();
            if (w)
                act(w);
        }
    });
    timer->start(25);
}

class TopologyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool loaded = false;
        if (!loaded) {
            loadLanguageTable(yd::test::binDir() + "/Language/ENU.xml");
            loaded = true;
        }
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        Model_Settings::resetStore();
        ASSERT_TRUE(yd::test::writeSelfSignedCert(certDir.path() + "/sw.pem", certDir.path() + "/sw.key",
                                                  -1, 30, "switch")) << "no certificate";
        DeviceApiEnv::install(&env);
        installHooks();
        list = std::make_unique<YdEquipmentModel>();
    }
    void TearDown() override
    {
        page.reset();
        list.reset();
        sim.stop();
        TopologyHooks::get() = TopologyHooks();
        DeviceApiEnv::install(nullptr);
        Model_Settings::resetStore();
    }
    // Busy indicator and toasts are recorded; the dialogs are the real ones.
    void installHooks()
    {
        TopologyHooks::get() = TopologyHooks();
        installTopologyDialogs();
        TopologyHooks &h = TopologyHooks::get();
        h.showBusy = [](QWidget *, int) {};
        h.hideBusy = [] {};
        h.toast = [this](const QString &text, bool success) { toasts << text; successes << success; };
    }
    DeviceIteminfo *addDevice(const QJsonObject &s, int kind, int port)
    {
        auto *d = new DeviceIteminfo(true);
        d->m_id = nextId++;
        d->m_name = s.value("name").toString();
        d->m_mac = s.value("mac").toString();
        d->m_address = "127.0.0.1";
        d->m_webPort = port;
        d->m_portType = 1;
        d->m_devType = kind;
        d->m_connStatus = 1;
        switchtest::forgetEarlierCertificate(port);
        d->m_httpObj = new httpObj(d, d, &nam);
        QObject::connect(d->m_httpObj, &httpObj::HttpResp, d, &DeviceIteminfo::recHttpResp);
        QObject::connect(d->m_httpObj, &httpObj::httpRespWithParam, d, &DeviceIteminfo::recHttpRespWithParam);
        list->adoptDevice(d, false);
        return d;
    }
    // Starts the face (the built-in scenario when `scenario` is empty) and
    // lists its switches and recorders.
    void start(const QJsonObject &scenario = {})
    {
        QJsonObject config{{"cert", certDir.path() + "/sw.pem"}, {"key", certDir.path() + "/sw.key"}};
        if (!scenario.isEmpty())
            config.insert("scenario", scenario);
        ASSERT_TRUE(sim.start({"http_api_switch"}, {{"http_api_switch", config}})) << sim.error().toStdString();
        for (const QJsonValue &v : sim.command("http_api_switch", "switches").value("switches").toArray()) {
            const QJsonObject s = v.toObject();
            DeviceIteminfo *d = addDevice(s, 7, s.value("port").toInt());
            d->m_devTypeCode = qint64(s.value("type").toDouble());
            // The electric ports and the uplinks.
            const int ports = s.value("ports").toInt();
            d->m_channelNum = uint(ports + (ports == 16 ? 2 : 1));
        }
        for (const QJsonValue &v : sim.command("http_api_switch", "recorders").value("recorders").toArray())
            addDevice(v.toObject(), 3, v.toObject().value("port").toInt());
    }
    void openPage(const QString &root = {})
    {
        page = std::make_unique<YdNetTopology>();
        page->resize(1280, 800);
        page->show();
        ASSERT_TRUE(yd::test::waitUntil([&] { return settled(); }, 30000));
        if (!root.isEmpty() && page->root()->key() != root)
            page->ResettoMap(page->placedNode(root));
        ASSERT_EQ(page->root()->key(), root.isEmpty() ? page->root()->key() : root);
    }
    bool settled()
    {
        ydGraphicsView *v = page->view();
        return v->requestsSent() > 0 && v->repliesCounted() == v->requestsSent() && !page->levels().isEmpty();
    }
    DeviceIteminfo *device(const QString &name)
    {
        for (DeviceIteminfo *d : list->allDevices())
            if (d->m_name == name)
                return d;
        return nullptr;
    }
    QPoint viewPosOf(ydRectItem *node, QPointF local = QPointF(-100, 0))
    {
        return page->view()->mapFromScene(node->mapToScene(local));
    }
    static ydLineItem *linkOf(ydRectItem *node)
    {
        QGraphicsItem *p = node ? node->parentItem() : nullptr;
        return p && p->type() == ydLineItem::Type ? static_cast<ydLineItem *>(p) : nullptr;
    }
    static QString screenshotPath(const QString &name)
    {
        QDir().mkpath(yd::test::binDir() + "/../screenshots");
        return yd::test::binDir() + "/../screenshots/" + name;
    }

    QTemporaryDir certDir, settingsDir;
    yd::test::DevSimProcess sim;
    QNetworkAccessManager nam;
    RelayEnv env;
    std::unique_ptr<YdEquipmentModel> list;
    std::unique_ptr<YdNetTopology> page;
    QStringList toasts;
    QList<bool> successes;
    int nextId = 1;
};

} // namespace topo
