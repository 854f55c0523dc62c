#pragma once
// What the AI scene window's tests against the simulated crowd-control
// recorder share: the recorder logged in over its SDK with its web API
// beside, the window's toasts and busy indicator, the web API's requests
// and state, the window opened on the recorder and one poll by hand.

#include "../aiscene_page_support.h"
#include "preview_fixture.h"
#include "test_support.h"

#include "ydequipmentmodel.h"
#include "ydscenegroupchannel.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QSize>
#include <QTest>

#include <memory>

namespace crowdsimtest {

class CrowdSceneSim : public previewtest::LiveSim {
protected:
    void SetUp() override
    {
        LiveSim::SetUp();
        aiscenetest::loadTexts();
        otherFaces["http_api"] = QJsonObject{};
        loginOverWebApi = true;
        Model_MsgHelper::setInstance(&toasts);
        ydAIScene::installBusyIndicator(&busy);
    }
    void TearDown() override
    {
        page.reset();
        deviceList.reset();
        ydAIScene::installBusyIndicator(nullptr);
        Model_MsgHelper::setInstance(nullptr);
        LiveSim::TearDown();
    }
    // A recorder of the web API kind whose login says it has the scenario,
    // in the channel tree (for the list's device icons) and the device list.
    bool startRecorder()
    {
        const QJsonObject info{{"result", "success"}, {"data", QJsonObject{{"support_cc_scenario", true}}}};
        if (!startDevice(4, QJsonObject{{"login_code", 151},
                                        {"device_info_text", QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact))}}))
            return false;
        buildTree();
        deviceList = std::make_unique<YdEquipmentModel>();
        deviceList->addDevice(device.get(), false);
        return true;
    }
    void showPage(QSize size)
    {
        page = std::make_unique<ydAIScene>();
        page->resize(size);
        page->show();
    }
    // Picks the one recorder the window lists.
    void clickDevice()
    {
        QListWidget *list = page->form().m_pListGroup;
        ASSERT_EQ(list->count(), 1);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    }
    // The poll runs; the tests then poll by hand, so that no tick of the
    // 5000 ms timer crosses the requests they compare.
    void stopPollTimer()
    {
        ASSERT_TRUE(page->pollTimer()->isActive());
        page->pollTimer()->stop();
    }
    void poll()
    {
        ASSERT_TRUE(yd::test::waitUntil([&] { return !page->realTimePending(); }, 10000));
        const int before = live()->realTimeReplies();
        page->getCCScenario();
        ASSERT_TRUE(yd::test::waitUntil([&] { return live()->realTimeReplies() > before; }, 10000));
    }
    ydSceneGroupChannel *live() const { return page->form().m_pGroupChanelScene; }

    // The web API's requests of `path`, in order, and their bodies.
    QList<QJsonObject> requests(const char *path)
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : sim.command("http_api", "requests").value("requests").toArray())
            if (v.toObject().value("path").toString() == QLatin1String(path))
                out << v.toObject();
        return out;
    }
    QList<QJsonObject> bodies(const char *path)
    {
        QList<QJsonObject> out;
        for (const QJsonObject &r : requests(path))
            out << QJsonDocument::fromJson(r.value("body").toString().toUtf8()).object();
        return out;
    }
    void setState(const QJsonObject &set) { sim.command("http_api", "device", {{"set", set}}); }
    QJsonObject state() { return sim.command("http_api", "device", {}).value("device").toObject(); }
    void setMode(const char *path, const QJsonObject &mode)
    {
        QJsonObject m = mode;
        m["path"] = path;
        sim.command("http_api", "mode", m);
    }

    Model_MsgHelper toasts;
    scenepagetest::CountingBusy busy;
    std::unique_ptr<YdEquipmentModel> deviceList;
    std::unique_ptr<ydAIScene> page;
};

} // namespace crowdsimtest
