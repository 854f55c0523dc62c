// The title bar's firmware notices of device-login mode: when the upgrade
// button shows, how it lights up, which answers of the device's firmware
// checks open the prompt and with what, and a declined offer.
#include "titlebar.h"
#include "titlebardevice.h"
#include "window_fixture.h"

#include "ydclientsvgpushbtn.h"

#include <QTest>

using namespace wintest;

namespace {

// The device-login record as the title bar sees it, recorded.
class FakeDevice : public TitleBarDevice {
public:
    bool supports = true;
    // With 0, news of firmware opens the prompt at once and the button keeps its plain picture.
    // With 1 the button lights up instead, and the prompt opens only for an answer that was asked
    // for or under customer flag 5.
    int state = 0;
    // Returned by each runPrompt() call; the tests set -1 for a declined offer.
    int promptResult = 0;
    bool pending = false;
    int waitsStopped = 0;
    QList<QPair<QJsonObject, bool>> stored;
    QList<TitleBarUpgradePrompt> prompts;
    QList<bool> handled;

    bool supportsUpgrade() const override { return supports; }
    int noticeState() const override { return state; }
    void stopUpgradeWait() override { ++waitsStopped; }
    // The flag tells the two checks apart: answers from upgradeAnswer are expected with true,
    // those from ftpUpgradeAnswer with false.
    void storeAnswer(const QJsonObject &a, bool online) override { stored.append({a, online}); }
    bool upgradePending() const override { return pending; }
    void setUpgradePending(bool p) override { pending = p; }
    void handleUpgradeState(bool p) override { handled << p; }
    // Returns at once instead of waiting for a user, so the tests can look at the recorded prompt
    // as soon as the emit comes back.
    int runPrompt(const TitleBarUpgradePrompt &p, QWidget *) override
    {
        prompts << p;
        return promptResult;
    }
};

class TitleBarFirmware : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepareProcess();
        DeviceLoginMode = 1;
        // The callback hands out the fixture's own device, so a test can change the device's
        // fields at any time and the bar sees the new values through the same object.
        TitleBarDevice::setSource([this] { return &device; });
    }
    void TearDown() override
    {
        // The bar goes first, while the source still answers and the device it was tied to is
        // alive.
        bar.reset();
        // The callback captured this fixture, which is destroyed after the test; left installed,
        // it would hand a dangling pointer to the next bar built.
        TitleBarDevice::setSource(nullptr);
        DeviceLoginMode = 0;
    }
    TitleBar *makeBar()
    {
        bar = std::make_unique<TitleBar>();
        return bar.get();
    }
    static QJsonObject answer(const QString &oldV, const QString &newV, bool hasNew, const QJsonObject &langs = {})
    {
        // The blanks around the model are deliberate: the prompt is expected to read "text
        // 554NVR-8", so the title bar has to trim the name.
        QJsonObject a{{"OldVersion", oldV}, {"NewVersion", newV}, {"model", " NVR-8 "}, {"message", "fixes"}};
        // Without news the key is left out rather than set to false, so the bar has to cope with
        // its absence.
        if (hasNew)
            a["has_new_firmware"] = true;
        if (!langs.isEmpty())
            a["lang_strs"] = langs;
        return a;
    }
    static QJsonObject ftpAnswer(int n)
    {
        return QJsonObject{{"msgType", "getFtpUpgradeInfo"}, {"data", QJsonObject{{"NewFtpUpgradeFile", n}}}};
    }

    FakeDevice device;
    std::unique_ptr<TitleBar> bar;
};

TEST_F(TitleBarFirmware, TheButtonShowsForAnUpgradableDeviceOfDeviceLoginModeOnly)
{
    struct Case {
        int mode;
        bool supports;
        bool shown;
    } cases[] = {{1, true, true}, {1, false, false}, {0, true, false}};
    for (const Case &c : cases) {
        DeviceLoginMode = c.mode;
        device.supports = c.supports;
        // The bar is never shown, so isVisible() would be false in every case; isVisibleTo() asks
        // whether the button would appear once the bar does.
        EXPECT_EQ(makeBar()->upgradeButton()->isVisibleTo(bar.get()), c.shown) << c.mode << c.supports;
    }
}

TEST_F(TitleBarFirmware, OnlineCheckAnswersLightTheButtonAndOpenThePromptWhenNotQuiet)
{
    struct Case {
        const char *what;
        int state;
        QJsonObject answer;
        bool popup;
        bool lit;
        bool prompted;
        bool messageOnly;
    } cases[] = {
        {"new firmware, quiet notice", 1, answer("V1", "V2", false), false, true, false, false},
        {"new firmware, quiet notice, asked", 1, answer("V1", "V2", false), true, true, true, false},
        {"same firmware, asked", 1, answer("V2", "V2", false), true, false, true, true},
        {"new firmware, full notice", 0, answer("V1", "V2", false), false, false, true, false},
        {"server says new", 0, answer("", "", true), false, false, true, false},
    };
    // One bar serves all the cases in order, so the third also checks that the light left on by
    // the second goes out again when the versions match.
    makeBar();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        device.state = c.state;
        device.prompts.clear();
        emit device.upgradeAnswer(c.answer, c.popup);
        EXPECT_EQ(bar->upgradeImage(), c.lit ? "home/Header/Upgrade_on" : "home/Header/Upgrade");
        ASSERT_EQ(device.prompts.size(), c.prompted ? 1 : 0);
        EXPECT_EQ(device.stored.last(), qMakePair(c.answer, true));
        if (c.prompted) {
            EXPECT_EQ(device.prompts[0].messageOnly, c.messageOnly);
        }
    }
    // One stop for each of the five answers, whether or not it opened a prompt.
    EXPECT_EQ(device.waitsStopped, 5);
    // The lines of new firmware; the message of the same firmware.
    device.state = 0;
    device.prompts.clear();
    // The device reports news but no version number, so the new version line must fall back to
    // text 2470 behind its label, text 556.
    emit device.upgradeAnswer(answer("V1", "", true), false);
    emit device.upgradeAnswer(answer("V2", "V2", false), true);
    ASSERT_EQ(device.prompts.size(), 2);
    EXPECT_EQ(device.prompts[0].model, "text 554NVR-8");
    EXPECT_EQ(device.prompts[0].oldVersion, "text 555V1");
    EXPECT_EQ(device.prompts[0].newVersion, "text 556text 2470");
    EXPECT_EQ(device.prompts[0].notes, "fixes");
    EXPECT_FALSE(device.prompts[0].ftp);
    EXPECT_EQ(device.prompts[1].message, "text 553");
    // An answer without versions and without news changes nothing.
    device.prompts.clear();
    // Even an answer that was asked for opens nothing here, because there is no new version to
    // compare with V1.
    emit device.upgradeAnswer(answer("V1", "", false), true);
    EXPECT_TRUE(device.prompts.isEmpty());
}

TEST_F(TitleBarFirmware, CustomerFlagsMakeTheNoticeLoudAndChooseTheTexts)
{
    makeBar();
    device.state = 1;
    {
        // The flag holds only inside this block. In state 1 the first answer would merely light
        // the button, as the quiet case of the test above shows; under flag 5 it must open the
        // prompt as well.
        FlagScope flags({5});
        emit device.upgradeAnswer(answer("V1", "V2", false), false);
        emit device.upgradeAnswer(answer("V2", "V2", false), true);
    }
    ASSERT_EQ(device.prompts.size(), 2);
    EXPECT_EQ(device.prompts[1].message, "text 2681");
    // Texts of the device's own languages: ours, else English.
    device.state = 0;
    device.prompts.clear();
    emit device.upgradeAnswer(answer("V1", "V2", false, QJsonObject{{"ENU", "New image"}, {"FRA", "Nouveau"}}), false);
    ASSERT_EQ(device.prompts.size(), 1);
    EXPECT_EQ(device.prompts[0].newVersion, "New image");
    // The device's own text takes the place of the composed lines, so the model and old version
    // stay empty.
    EXPECT_TRUE(device.prompts[0].model.isEmpty() && device.prompts[0].oldVersion.isEmpty());
}

TEST_F(TitleBarFirmware, ADeclinedOfferStaysOnTheButtonAndThePressOffersItAgain)
{
    makeBar();
    device.promptResult = -1;
    emit device.upgradeAnswer(answer("V1", "V2", true), false);
    EXPECT_TRUE(device.pending);
    // The state is 0, where news alone leaves the picture plain; it is the declined offer that
    // lights the button.
    EXPECT_EQ(bar->upgradeImage(), "home/Header/Upgrade_on");

    QTest::mouseClick(bar->upgradeButton(), Qt::LeftButton);
    // The press passes the pending mark on and clears it, so the first press reports true and the
    // second false.
    EXPECT_EQ(device.handled, QList<bool>({true}));
    EXPECT_FALSE(device.pending);
    QTest::mouseClick(bar->upgradeButton(), Qt::LeftButton);
    EXPECT_EQ(device.handled, QList<bool>({true, false}));
    // Declining without the device's own news keeps nothing pending.
    emit device.upgradeAnswer(answer("V1", "V2", false), false);
    EXPECT_FALSE(device.pending);
}

TEST_F(TitleBarFirmware, FtpCheckAnswersOfferTheServersFirmware)
{
    makeBar();
    struct Case {
        int state;
        int code;
        bool lit;
        int prompts;
        const char *text;
    } cases[] = {
        {0, 3, false, 1, "text 557"}, {1, 3, true, 0, ""}, {0, 0, false, 1, "text 533"}, {1, 0, false, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + "/" + std::to_string(c.code));
        device.state = c.state;
        device.prompts.clear();
        bar->recvUpdateInfo(answer("V2", "V2", false), false); // resets the picture
        // The resetting answer may itself open a prompt when the state is 0, so the list is
        // emptied again before the answer under test.
        device.prompts.clear();
        emit device.ftpUpgradeAnswer(ftpAnswer(c.code));
        EXPECT_EQ(device.stored.last(), qMakePair(ftpAnswer(c.code), false));
        EXPECT_EQ(bar->upgradeImage(), c.lit ? "home/Header/Upgrade_on" : "home/Header/Upgrade");
        ASSERT_EQ(device.prompts.size(), c.prompts);
        // The quiet cases expect no prompt, and reading the first entry of an empty list would be
        // out of bounds.
        if (c.prompts) {
            EXPECT_TRUE(device.prompts[0].ftp);
            EXPECT_EQ(device.prompts[0].messageOnly ? device.prompts[0].message : device.prompts[0].model, c.text);
        }
    }
}

} // namespace
