#pragma once
// A live page with its device controls attached, over a simulated device
// that serves both the SDK protocol and the web API (or the SDK protocol
// only), with a text table whose every text is distinct ("T<number>") so
// that toasts can be told apart.

#include "preview_fixture.h"

#include "devctlcommon.h"
#include "ydpreviewdevctl.h"
#include "ydpreview.h"

#include <QJsonArray>
#include <functional>
#include <memory>

class Dialog_Base;
class YdPreview;

namespace devctltest {

QString screenshotPath(const QString &name);

class DevCtlSim : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts the simulator and logs a record in. withHttpApi: the device
    // reports its web API on the simulator's HTTP face; otherwise it is
    // reached through the SDK only.
    bool startDevice(int channels, bool withHttpApi = true, const QJsonObject &sdkExtra = {});
    // Web API state the simulated device has before the record logs in
    // (what the login's follow-up requests read).
    QJsonObject deviceStateAtLogin;
    // The live page with the controls attached, shown at 1280 x 800.
    void makePage();
    // Plays the first channels in the first cells and selects cell 0.
    void playAndSelect(int count = 1);
    // The web API state of the simulated device ("lights", "light_sets" ...).
    QJsonObject deviceState();
    void setDeviceState(const QJsonObject &set);
    QJsonArray httpPaths(const QString &path);
    // Toasts whose text is that of `id`.
    int toastCount(int id) const;
    // Lets replies of the device arrive until `done` holds.
    bool waitFor(const std::function<bool()> &done, int ms = 10000);
    // Runs the next modal dialogs through `script` (it gets the dialog while
    // it runs, and must end it).
    void scriptDialogs(std::function<void(Dialog_Base *)> script);
    int dialogsRun = 0;
    // A plain user who may view every channel but not operate devices.
    void useUserWithoutDeviceRight();

    previewtest::TestPreviewEnv env;
    previewtest::TestRecordEnv recEnv;
    yd::test::DevSimProcess sim;
    std::unique_ptr<DeviceIteminfo> device;
    QList<ydChannelData *> channels;
    YdDevCtlTools tools;
    std::unique_ptr<YdPreview> page;
    YdPreviewDevCtl *ctl = nullptr;
    yd::test::TempDir dir;

private:
    std::unique_ptr<YdUser> m_plainUser;
    std::unique_ptr<YdCurUserRight> m_plainRights;
};

// With the shared device tree of the simulated device (makeSimTree), which
// gives the channels back before the fixture deletes them.
class DevCtlTreeSim : public DevCtlSim {
protected:
    void TearDown() override;
    std::unique_ptr<ydTreeModel> tree;
};

// Talks against the simulated device: the players' sound goes nowhere, the
// microphone is a 440 Hz tone, and the talk bar is hidden after each test.
class TalkSim : public DevCtlSim {
protected:
    void SetUp() override;
    void TearDown() override;
    // The simulated device's talk counters ("talks", "talk_frames" ...).
    QJsonObject talk();
};

} // namespace devctltest
