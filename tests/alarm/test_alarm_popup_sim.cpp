// The alarm pop-up window's volume controls against the simulated
// recorder's web API: the shown channel's volumes come from its own device;
// a query the device fails, or cannot be sent, leaves the controls off with
// the reason; a refused save is told; another device's values are never
// shown or sent.

#include "deviceapi_test_support.h"

#include "alarmvideonewscreen.h"
#include "localrecord_fixture.h"
#include "previewenv.h"
#include "ydchanneldata.h"

#include <QApplication>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

class PopupAudioSim : public apitest::DeviceApiTest {
protected:
    void SetUp() override
    {
        apitest::DeviceApiTest::SetUp();
        if (HasFatalFailure())
            return;
        lrtest::installLocalEnvironment(dir, &pictureRoot, &videoRoot);
        for (int i = 0; i < 2; ++i) {
            auto c = std::make_unique<ydChannelData>();
            c->row.ID = 300 + quint64(i);
            c->row.DeviceID = i == 0 ? 77 : 78;
            c->row.NO = 0;
            c->row.Name = QStringLiteral("Gate %1").arg(i);
            channels.push_back(std::move(c));
        }
        other.m_name = QStringLiteral("Yard recorder");
        other.m_id = 78;
        // The window's live cell finds the channels' devices in the live view's list.
        YdPreviewEnv::instance()->addDevice(dev);
        YdPreviewEnv::instance()->addDevice(&other);
        window = std::make_unique<AlarmVideoNewScreen>(AlarmPopupOptions{true, 0});
        AlarmPopupHooks &h = window->hooks();
        h.deviceOf = [this](ydChannelData *c) { return c->row.DeviceID == 77 ? dev : &other; };
        h.hasCapabilities = [](DeviceIteminfo *) { return true; };
        h.supportTalk = [](DeviceIteminfo *, int) { return true; };
        h.channelKey = [](DeviceIteminfo *, int index) { return QStringLiteral("CH%1").arg(index + 1); };
        h.toast = [this](const QString &text, bool ok) { toasts << (ok ? "ok " : "fail ") + text; };
    }
    void TearDown() override
    {
        window.reset();
        channels.clear();
        YdPreviewEnv::instance()->removeDevice(&other);
        YdPreviewEnv::instance()->removeDevice(dev);
        lrtest::leaveLocalEnvironment();
        apitest::DeviceApiTest::TearDown();
    }
    template <typename T> T *child(const char *name) const { return window->findChild<T *>(QLatin1String(name)); }
    QList<QWidget *> controls() const
    {
        return {child<QSlider>("m_pSliderVolmeIn"), child<QSlider>("m_pSliderVolmeOut"),
                child<QSpinBox>("m_pSpinBoxVolmeIn"), child<QSpinBox>("m_pSpinBoxVolmeOut")};
    }
    bool controlsOn() const
    {
        for (QWidget *w : controls())
            if (!w || !w->isEnabled())
                return false;
        return true;
    }
    int audioSets() { return int(paths().count("/API/DeviceConfig/Audio/Set")); }
    static QJsonObject volumes(int in, int out)
    {
        return QJsonObject{{"result", "success"},
                           {"data", QJsonObject{{"channel_info", QJsonObject{{"CH1", QJsonObject{{"in_volume", in},
                                                                                               {"out_volume", out}}}}}}}};
    }

    yd::test::TempDir dir;
    QString pictureRoot, videoRoot;
    std::vector<std::unique_ptr<ydChannelData>> channels;
    DeviceIteminfo other{false};
    std::unique_ptr<AlarmVideoNewScreen> window;
    QStringList toasts;
};

} // namespace

TEST_F(PopupAudioSim, TheVolumesAreTheShownDevicesOwnAndAFailureLeavesThemOffWithItsReason)
{
    const QString get = "/API/DeviceConfig/Audio/Get";
    struct Case {
        const char *name;
        const char *mode;
        QJsonObject extra;
        bool on;
        int in;
    };
    const Case cases[] = {
        {"answered", "reply", {{"body", volumes(4, 6)}}, true, 4},
        {"the device fails", "error", {{"status", 500}}, false, 0},
        {"not JSON", "nonjson", {}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mode(get, c.mode, c.extra);
        window->showChannel(channels[1].get()); // away, then back: a fresh query
        window->showChannel(channels[0].get());
        ASSERT_TRUE(settle());
        QApplication::processEvents();
        EXPECT_EQ(controlsOn(), c.on);
        EXPECT_EQ(child<QSlider>("m_pSliderVolmeIn")->value(), c.on ? c.in : child<QSlider>("m_pSliderVolmeIn")->value());
        if (!c.on) {
            EXPECT_EQ(controls().first()->toolTip(), languageText(226));
        }
    }
    EXPECT_EQ(audioSets(), 0) << "nothing is saved without a change";
}

TEST_F(PopupAudioSim, ALateAnswerOfTheDeviceShownBeforeLandsNowhereAndARefusedSaveIsTold)
{
    const QString get = "/API/DeviceConfig/Audio/Get";
    // The gate's answer comes after the operator moved to the yard recorder,
    // which has no link: its controls stay off, and the gate's values are
    // neither shown nor sent to the yard.
    mode(get, "reply", {{"body", volumes(7, 8)}, {"delay", 0.5}});
    window->showChannel(channels[0].get());
    window->showChannel(channels[1].get());
    EXPECT_FALSE(controlsOn());
    EXPECT_EQ(controls().first()->toolTip(), languageText(226)) << "the yard cannot be asked";
    ASSERT_TRUE(settle());
    QApplication::processEvents();
    EXPECT_FALSE(controlsOn());
    EXPECT_NE(child<QSlider>("m_pSliderVolmeIn")->value(), 7);
    child<QSlider>("m_pSliderVolmeIn")->setValue(3);
    if (window->volumeSaveTimer().isActive())
        window->volumeSaveTimer().setInterval(1);
    QTest::qWait(50);
    EXPECT_EQ(audioSets(), 0);

    // Back on the gate: its values, and a save the gate refuses is told.
    mode(get, "reply", {{"body", volumes(7, 8)}});
    mode("/API/DeviceConfig/Audio/Set", "error", {{"status", 500}});
    window->showChannel(channels[0].get());
    ASSERT_TRUE(settle());
    ASSERT_TRUE(yd::test::waitUntil([&] { return controlsOn(); }, 5000));
    EXPECT_EQ(child<QSlider>("m_pSliderVolmeIn")->value(), 7);
    child<QSlider>("m_pSliderVolmeIn")->setValue(2);
    ASSERT_TRUE(window->volumeSaveTimer().isActive());
    window->volumeSaveTimer().setInterval(1);
    window->volumeSaveTimer().start();
    ASSERT_TRUE(yd::test::waitUntil([&] { return audioSets() == 1; }, 5000));
    ASSERT_TRUE(yd::test::waitUntil([&] { return !toasts.isEmpty(); }, 5000));
    EXPECT_EQ(toasts, QStringList{"fail " + languageText(691)});
}
