// The device menu of the live page's tree reads the device's mobile-device
// switch (over the web API, or through the SDK for a device reached by its
// own protocol), so that the entry names the switch's state.
#include "devctl_fixture.h"

#include "httpobj.h"
#include "language_text.h"
#include "passwordprompts.h"
#include "previewtree.h"
#include "dialog_base.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydtreeenv.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace devctltest;

namespace {

class TreeMenu : public DevCtlTreeSim {
protected:
    void TearDown() override
    {
        page.reset();
        view.reset();
        proxy.reset();
        DevCtlTreeSim::TearDown();
    }
    void showTree()
    {
        tree = previewtest::makeSimTree(channels, true);
        proxy = std::make_unique<ydTreeModelProxy>();
        proxy->setSourceModel(tree.get());
        proxy->setFilterMode(15);
        proxy->update();
        view = std::make_unique<PreviewTree>();
        view->setProxyModel(proxy.get());
        view->resize(300, 400);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->expandAll();
    }
    QPoint deviceRow() const { return view->visualRect(view->proxyIndexOf(tree->findGroup(70))).center(); }

    std::unique_ptr<ydTreeModelProxy> proxy;
    std::unique_ptr<PreviewTree> view;
};

TEST_F(TreeMenu, TheMobileDeviceEntryFollowsTheStateTheDeviceReports)
{
    env.settings["build/mobileDevEntry"] = true;
    ASSERT_TRUE(startDevice(2, true));
    ASSERT_NO_FATAL_FAILURE(showTree());
    QAction *entry = view->menuAction(3);
    struct Case {
        const char *state;
        int expected;
        int text;
    } cases[] = {{"1", 1, 1148}, {"0", 0, 1147}, {"on", 0, 1147}};
    for (const Case &c : cases) {
        setDeviceState(QJsonObject{{"mobile_dev", QJsonObject{{"MobileDevEnable", c.state}}}});
        view->mobileDevState = -1;
        ASSERT_TRUE(view->prepareMenu(deviceRow())) << c.state;
        EXPECT_TRUE(entry->isVisible()) << c.state;
        ASSERT_TRUE(waitFor([&] { return view->mobileDevState != -1; })) << c.state;
        EXPECT_EQ(view->mobileDevState, c.expected) << c.state;
        EXPECT_EQ(entry->text(), languageText(c.text)) << c.state;
    }
    // Each menu asks once.
    EXPECT_EQ(httpPaths("/API/Maintenance/MobileDevInfo/Get").size(), 3);
}

// Each menu reads the state anew: until this read is answered the entry
// neither offers the switch nor names a state, which may be another device's
// or an old one (a switch picked then went the wrong way).
TEST_F(TreeMenu, TheMobileDeviceEntryWaitsForThisMenusRead)
{
    env.settings["build/mobileDevEntry"] = true;
    ASSERT_TRUE(startDevice(2, true));
    device->m_supportSetMobiledev = true; // as its login reports
    ASSERT_NO_FATAL_FAILURE(showTree());
    QAction *entry = view->menuAction(3);
    setDeviceState(QJsonObject{{"mobile_dev", QJsonObject{{"MobileDevEnable", "1"}}}});
    ASSERT_TRUE(view->prepareMenu(deviceRow()));
    ASSERT_TRUE(waitFor([&] { return view->mobileDevState == 1; }));
    ASSERT_TRUE(entry->isEnabled());
    // Switched off meanwhile from elsewhere (the device's own page).
    setDeviceState(QJsonObject{{"mobile_dev", QJsonObject{{"MobileDevEnable", "0"}}}});
    ASSERT_TRUE(view->prepareMenu(deviceRow()));
    EXPECT_FALSE(entry->isEnabled()) << "offered before the device answered";
    EXPECT_EQ(view->mobileDevState, -1) << "the state of the last menu";
    ASSERT_TRUE(waitFor([&] { return view->mobileDevState != -1; }));
    EXPECT_EQ(view->mobileDevState, 0);
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_EQ(entry->text(), languageText(1147));
    // A read that gets no answer leaves the entry off.
    device->recHttpResp(248, QJsonObject(), httpObj::ResultFailed);
    ASSERT_TRUE(view->prepareMenu(deviceRow()));
    device->recHttpResp(248, QJsonObject(), httpObj::ResultFailed);
    EXPECT_FALSE(entry->isEnabled());
    EXPECT_EQ(view->mobileDevState, -1);
}

// A read that fails or times out (the web client reports it with an empty
// reply) is no answer: the entry keeps the state last read.
TEST_F(TreeMenu, AFailedMobileDeviceReadLeavesTheLastState)
{
    env.settings["build/mobileDevEntry"] = true;
    ASSERT_TRUE(startDevice(2, true));
    ASSERT_NO_FATAL_FAILURE(showTree());
    setDeviceState(QJsonObject{{"mobile_dev", QJsonObject{{"MobileDevEnable", "1"}}}});
    view->mobileDevState = -1;
    ASSERT_TRUE(view->prepareMenu(deviceRow()));
    ASSERT_TRUE(waitFor([&] { return view->mobileDevState != -1; }));
    ASSERT_EQ(view->mobileDevState, 1);
    device->recHttpResp(248, QJsonObject(), httpObj::ResultFailed);
    EXPECT_EQ(view->mobileDevState, 1);
    EXPECT_EQ(view->menuAction(3)->text(), languageText(1148));
}

TEST_F(TreeMenu, ADeviceReachedThroughTheSdkAnswersTheMobileDeviceQuery)
{
    env.settings["build/mobileDevEntry"] = true;
    ASSERT_TRUE(startDevice(2, false, QJsonObject{{"mobiledev_enable", "1"}}));
    ASSERT_EQ(device->m_portType, devctl::kSdkOnlyProtocol);
    ASSERT_NO_FATAL_FAILURE(showTree());
    QAction *entry = view->menuAction(3);
    view->mobileDevState = -1;
    ASSERT_TRUE(view->prepareMenu(deviceRow()));
    EXPECT_FALSE(entry->isEnabled()) << "off until the device answers";
    ASSERT_TRUE(waitFor([&] { return view->mobileDevState != -1; }));
    EXPECT_EQ(view->mobileDevState, 1);
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_EQ(entry->text(), languageText(1148));
}

// The first switch after the tree's menu read the port's state ignored that
// read: the controls had not heard it, took the port for off, enabled an
// enabled port and said they had switched it on.
TEST_F(TreeMenu, TheFirstUsbSwitchInvertsTheStateThePagesTreeMenuRead)
{
    env.settings["build/mobileDevEntry"] = true;
    struct Case {
        const char *road;
        bool httpApi;
        const char *state;   // what the device reports
        const char *sent;    // MobileDevEnable the switch sends
        int toast;
    } cases[] = {
        {"web API, enabled", true, "1", "0", 1150},
        {"SDK only, enabled", false, "1", "0", 1150},
        {"web API, disabled", true, "0", "1", 1149},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.road);
        env.toasts.clear();
        ASSERT_TRUE(startDevice(1, c.httpApi, QJsonObject{{"mobiledev_enable", c.state}}));
        if (c.httpApi)
            setDeviceState(QJsonObject{{"mobile_dev", QJsonObject{{"MobileDevEnable", c.state}}}});
        tree = previewtest::makeSimTree(channels, true);
        makePage();
        auto *pageTree = qobject_cast<PreviewTree *>(page->deviceTreeWidget());
        ASSERT_NE(pageTree, nullptr);
        pageTree->expandAll();
        pageTree->mobileDevState = -1;
        ASSERT_TRUE(pageTree->prepareMenu(pageTree->visualRect(pageTree->proxyIndexOf(tree->findGroup(70))).center()));
        ASSERT_TRUE(waitFor([&] { return pageTree->mobileDevState != -1; }));

        scriptDialogs([](Dialog_Base *d) {
            auto *gate = d->findChild<CheckCurrentPassword *>();
            QTest::keyClicks(gate->lineEdit(), QStringLiteral("admin"));
            QTest::mouseClick(gate->okButton(), Qt::LeftButton);
        });
        device->m_password = "admin";
        ctl->devUSBControl(device.get());
        EXPECT_EQ(ctl->usbText(), QLatin1String(c.sent));
        ASSERT_TRUE(waitFor([&] { return toastCount(c.toast) == 1; }));
        if (c.httpApi) {
            EXPECT_EQ(httpPaths("/API/Maintenance/MobileDevInfo/Set").size(), 1);
            EXPECT_EQ(deviceState()["mobile_dev"].toObject()["MobileDevEnable"].toString(), c.sent);
        } else {
            const QJsonArray sets = sim.command("sdk", "stats").value("mobiledev_sets").toArray();
            ASSERT_EQ(sets.size(), 1);
            EXPECT_EQ(sets.at(0).toObject().value("MobileDevEnable").toString(), c.sent);
        }
        // The switch's outcome is the state the next switch inverts.
        EXPECT_EQ(pageTree->mobileDevState, QLatin1String(c.sent) == QLatin1String("1") ? 1 : 0);
        TearDown();
        SetUp();
    }
}

// The device menu's "Remote Playback" and "Remote Configuration" entries of
// the live page's tree reach what opens them: the remote playback page on
// the device's group, and the configuration window the device list's row
// button opens.
TEST_F(TreeMenu, ThePlaybackAndConfigurationEntriesOpenTheirWindows)
{
    struct Opened : YdDevCtlTools, YdTreeEnv {
        void openRemotePlayback(quint64 group) override { playback << group; }
        void openRemoteConfig(DeviceIteminfo *d) override { config << d; }
        QList<quint64> playback;
        QList<DeviceIteminfo *> config;
    } opened;
    YdPreviewCellTools::install(&opened);
    YdTreeEnv::install(&opened);
    ASSERT_TRUE(startDevice(2, true));
    tree = previewtest::makeSimTree(channels, true);
    makePage();
    auto *pageTree = qobject_cast<PreviewTree *>(page->deviceTreeWidget());
    ASSERT_NE(pageTree, nullptr);
    pageTree->expandAll();
    const QPoint row = pageTree->visualRect(pageTree->proxyIndexOf(tree->findGroup(70))).center();
    ASSERT_TRUE(pageTree->prepareMenu(row));
    ASSERT_TRUE(pageTree->contextMenu()->actions().contains(pageTree->menuAction(5)));
    pageTree->menuAction(5)->trigger();
    ASSERT_TRUE(pageTree->prepareMenu(row));
    ASSERT_TRUE(pageTree->contextMenu()->actions().contains(pageTree->menuAction(10)));
    pageTree->menuAction(10)->trigger();
    EXPECT_EQ(opened.playback, QList<quint64>{70});
    EXPECT_EQ(opened.config, QList<DeviceIteminfo *>{device.get()});
    page.reset();
    YdTreeEnv::install(nullptr);
    YdPreviewCellTools::install(&tools);
}

} // namespace
