#pragma once
// The search tab tests against simulated recorders: the tunnel recorder
// (SDK only) of the live fixture and two recorders of the web API, each in
// the device list and the channel tree with two channels, the tab's
// features and hooks put back after every test.

#include "aisframe_support.h"
#include "preview_fixture.h"

#include "deviceapienv.h"
#include "dialog_base.h"
#include "devevents.h"
#include "httpobj.h"
#include "yddatetimeedit.h"
#include "ydfaceid_results.h"
#include "ydnetworkserial.h"
#include "ydsearchpicwidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <memory>
#include <vector>

namespace aistest {

// The day the simulated recorders hold their records on.
inline const QString kDay = QStringLiteral("2026-12-19");

// Tunnel replies go to the recorder's face object, as the program routes them.
class SiteRecordEnv : public previewtest::TestRecordEnv {
public:
    FaceOperateObj *createFaceOperate(DeviceIteminfo *d) override { return FaceOperateObj::createForDevice(d); }
    void faceHttpClientReply(DeviceIteminfo *device, QDevDataEvent *event) override
    {
        ++tunnelAnswers;
        if (device && device->m_faceOperate)
            device->m_faceOperate->routeTunnelReply(event->payload(), device);
    }
    // An answer no one can read comes here.
    void picPlaybackReply(QDevDataEvent *) override { ++tunnelAnswers; }
    // The tunnel's answers the program has taken, read or not.
    int tunnelAnswers = 0;
};

// The web recorders' requests the program has made and that have neither
// finished nor gone.
class CountingNam : public QNetworkAccessManager {
public:
    QSet<QNetworkReply *> open;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, data);
        open.insert(reply);
        QObject::connect(reply, &QNetworkReply::finished, &m_context, [this, reply] { open.remove(reply); });
        QObject::connect(reply, &QObject::destroyed, &m_context, [this, reply] { open.remove(reply); });
        return reply;
    }

private:
    // Declared after the set, so it goes first and takes the connections
    // that update the set with it: the manager's own end, which frees the
    // replies still open, comes after the set is gone.
    QObject m_context;
};

// Counts the messages the program puts on the SDK sessions.
class SiteApiEnv : public DeviceApiEnv {
public:
    int sendSessionData(DeviceIteminfo *d, void *session, const char *bytes, int length) override
    {
        const int r = DeviceApiEnv::sendSessionData(d, session, bytes, length);
        if (r == 0)
            ++sent;
        return r;
    }
    int sent = 0;
};

class SiteSim : public previewtest::LiveSim {
protected:
    // The site's waits are announced by the program's events, or ask the
    // simulators (simUntil): a condition is looked at every 10 ms between
    // events, not every millisecond of its wait.
    yd::test::WaitTick waitTick{10};
    // Waits until `done`, a condition read from the simulators, holds: it is
    // asked at most every 10 ms, not after each of the program's events (each
    // asking is a command the simulator answers with its whole record).
    static bool simUntil(const std::function<bool()> &done, int timeoutMs)
    {
        return yd::test::waitUntilAsking(done, 10, timeoutMs);
    }
    void SetUp() override
    {
        LiveSim::SetUp();
        loadTexts();
        DeviceRecordEnv::install(&siteEnv);
        DeviceApiEnv::install(&apiEnv);
        saved = YdFaceIDFeatures::get();
    }
    void TearDown() override
    {
        tab.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        YdFaceIDFeatures::get() = saved;
        hooks.reset();
        for (auto &d : web) {
            QList<quint64> removed;
            if (tree)
                tree->removeDeviceChannels(quint64(d->m_id), removed);
        }
        deviceList.reset();
        web.clear();
        LiveSim::TearDown();
        sim1.stop();
        sim2.stop();
        DeviceApiEnv::install(nullptr);
    }
    // The tunnel recorder, then "NVR-Web-1" and "NVR-Web-2"; extra: more of
    // the tunnel recorder's configuration.
    void startSite(const QJsonObject &extra = {})
    {
        QJsonObject config{{"device_info", QJsonObject{{"ControlBitArray0", 1 << 11}}}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            config.insert(it.key(), it.value());
        ASSERT_TRUE(startDevice(2, config));
        siteEnv.channels = recEnv.channels;
        ASSERT_TRUE(yd::test::waitUntil([&] { return device->m_httpClientSession != nullptr && device->m_faceOperate; }, 20000));
        ASSERT_EQ(device->m_portType, YdFaceID::kAccessSdkOnly);
        device->m_name = "NVR-Tunnel";
        buildTree();
        tree->findGroup(70)->faceCapability = 1;
        tree->findGroup(70)->humanVehicleCapability = 1;
        ASSERT_TRUE(sim1.start({"http_api"})) << sim1.error().toStdString();
        ASSERT_TRUE(sim2.start({"http_api"})) << sim2.error().toStdString();
        addWebRecorder("NVR-Web-1", sim1);
        addWebRecorder("NVR-Web-2", sim2);
        deviceList = std::make_unique<YdEquipmentModel>();
        deviceList->addDevice(device.get(), false);
        for (auto &d : web)
            deviceList->addDevice(d.get(), false);
        hooks = std::make_unique<HookRecorder>(tree.get());
    }
    void addWebRecorder(const QString &name, yd::test::DevSimProcess &s)
    {
        const int n = int(web.size()) + 1;
        auto d = std::make_unique<DeviceIteminfo>(true);
        d->m_id = 7 + n;
        d->m_groupId = 70 + n;
        d->m_name = name;
        d->m_portType = 0;
        d->m_devType = 3;
        d->m_connStatus = 1;
        d->m_loggedIn = true;
        d->m_address = "127.0.0.1";
        d->m_webPort = s.port("http_api");
        d->m_password = "Admin123!";
        d->m_httpObj = new httpObj(d.get(), d.get(), &nam);
        d->m_serial = new YdNetworkSerial(d.get(), d->m_httpObj);
        QObject::connect(d->m_httpObj, &httpObj::HttpResp, d.get(), &DeviceIteminfo::recHttpResp);
        QObject::connect(d->m_httpObj, &httpObj::httpRespWithParam, d.get(), &DeviceIteminfo::recHttpRespWithParam);
        d->m_faceOperate = FaceOperateObj::createForDevice(d.get());
        addRecorderGroup(*tree, *d, name, 2, quint64(2000 + n * 10));
        web.push_back(std::move(d));
    }
    DeviceIteminfo *web1() const { return web.at(0).get(); }
    DeviceIteminfo *web2() const { return web.at(1).get(); }
    void setState(yd::test::DevSimProcess &s, const QJsonObject &set) { s.command("http_api", "device", {{"set", set}}); }
    void setTunnel(const QJsonObject &set) { sim.command("sdk", "ai_state", {{"set", set}}); }
    // Nothing of any recorder's is on its way: the tunnel recorder has read
    // every request the program sent, holds no answer back, and the program
    // has taken every answer it sent; every request to the web recorders has
    // its answer (or was given up); and what those answers set off has run.
    bool allSettled(int timeoutMs = 20000)
    {
        // The simulator is asked every few milliseconds, not at each event.
        const bool settled = yd::test::waitUntilAsking([&] {
            if (!nam.open.isEmpty())
                return false;
            const QJsonObject answers = sim.command("sdk", "ai_answers");
            return answers.value("due").toInt(-1) == 0 && answers.value("asked").toInt() >= apiEnv.sent &&
                   answers.value("sent").toInt() == siteEnv.tunnelAnswers;
        }, 20, timeoutMs);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return settled;
    }
    QJsonObject httpState(yd::test::DevSimProcess &s) { return s.command("http_api", "device").value("device").toObject(); }
    // The operator ticks the first `perDevice` channels of these devices in
    // the tab's tree.
    void tick(const QList<DeviceIteminfo *> &devs, int perDevice = 2)
    {
        for (DeviceIteminfo *d : devs) {
            QList<ydChannelData *> ch;
            tree->channelsOfDevice(quint64(d->m_id), ch, -1, 2);
            ASSERT_GE(ch.size(), perDevice);
            for (int i = 0; i < perDevice; ++i)
                clickCheck(*tab, tree.get(), ch.at(i));
        }
    }
    // The face (or human-vehicle) tab, shown, searching all of kDay.
    void openTab(bool face = true)
    {
        tab = std::make_unique<YdFaceID>(face, nullptr);
        tab->resize(1400, 950);
        tab->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
        QCoreApplication::processEvents();
        const YdFaceID::Form &f = tab->form();
        f.m_pDateStart->setDateTime(QDateTime(QDate::fromString(kDay, Qt::ISODate), QTime(0, 0, 0)));
        f.m_pDateEnd->setDateTime(QDateTime(QDate::fromString(kDay, Qt::ISODate), QTime(23, 59, 59)));
    }
    // Clicks as the operator, once the widget is laid out and shown.
    void click(QWidget *w)
    {
        yd::test::waitUntil([w] { return w->isVisible() && !w->size().isEmpty(); }, 3000);
        QTest::mouseClick(w, Qt::LeftButton);
    }
    // Clicks a check box on its box: the middle of one wider than its text
    // is no part of it.
    static void clickBox(QCheckBox *box)
    {
        QStyleOptionButton o;
        o.initFrom(box);
        QTest::mouseClick(box, Qt::LeftButton, {}, box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &o, box).center());
    }
    YdSearchPicWidget *grid() const { return qobject_cast<YdSearchPicWidget *>(tab->form().m_pSearchPic); }

    SiteRecordEnv siteEnv;
    SiteApiEnv apiEnv;
    yd::test::DevSimProcess sim1, sim2;
    CountingNam nam;
    std::vector<std::unique_ptr<DeviceIteminfo>> web;
    std::unique_ptr<YdEquipmentModel> deviceList;
    std::unique_ptr<HookRecorder> hooks;
    std::unique_ptr<YdFaceID> tab;
    YdFaceIDFeatures saved;
};

// What the result actions handed to their dialogs.
struct DialogLog {
    QList<QVariant> exportIds;
    QList<QJsonObject> exportRecords, downloadRecords;
    int exportKind = -1, exports = 0, downloads = 0;
    DeviceIteminfo *downloadDevice = nullptr;
    QStringList titles;
    QString shotName;
    FaceResultDialogs saved = FaceResultDialogs::get();
    DialogLog()
    {
        FaceResultDialogs &d = FaceResultDialogs::get();
        d.exportPictures = [this](YdFaceID *, DeviceIteminfo *, const QList<QVariant> &ids,
                                  const QList<QJsonObject> &records, int kind) {
            ++exports;
            exportIds = ids;
            exportRecords = records;
            exportKind = kind;
        };
        d.downloadRecords = [this](YdFaceID *, DeviceIteminfo *device, const QList<QJsonObject> &records) {
            ++downloads;
            downloadDevice = device;
            downloadRecords = records;
        };
        d.run = [this](QWidget *content, const QString &title, QWidget *parent) {
            titles << title;
            Dialog_Base frame(content, title, parent);
            frame.show();
            QCoreApplication::processEvents();
            if (!shotName.isEmpty())
                frame.grab().save(screenshotDir() + "/" + shotName);
            return 0;
        };
    }
    ~DialogLog() { FaceResultDialogs::get() = saved; }
};

} // namespace aistest
