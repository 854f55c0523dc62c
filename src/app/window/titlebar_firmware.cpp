// The title bar's firmware notices of device-login mode: the upgrade button
// lights up when the device has new firmware, the prompt offers it, and a
// declined offer stays on the button.
#include "titlebar.h"

#include "language_text.h"
#include "model_settings.h"
#include "skin_paths.h"
#include "titlebardevice.h"
#include "window_common.h"
#include "ydclientsvgpushbtn.h"

#include <QPointer>

namespace {
// A function-local static is built on first use, so installing a source works however early in
// start-up it happens. Until then it holds an empty function.
std::function<TitleBarDevice *()> &source()
{
    static std::function<TitleBarDevice *()> s;
    return s;
}

// The notice state that asks for the quiet notice.
constexpr int kQuietNoticeState = 1;
// FTP check: "NewFtpUpgradeFile" of the normalised answer; -1 for another answer.
int ftpUpgradeCode(const QJsonObject &answer)
{
    // -1 marks an answer to another request. A matching answer without NewFtpUpgradeFile gives 0,
    // since toInt() of a missing value is 0, and recvFtpUpdateInfo treats both as no new firmware.
    if (answer.value(QLatin1String("msgType")).toString() != QLatin1String("getFtpUpgradeInfo"))
        return -1;
    return answer.value(QLatin1String("data")).toObject().value(QLatin1String("NewFtpUpgradeFile")).toInt();
}

QString languageCode()
{
    // The code is a key into lang_strs, so missing settings or an empty code must still give a
    // usable key.
    const Model_Settings *s = Model_Settings::instance();
    return s && !s->languageCode.isEmpty() ? s->languageCode : QStringLiteral("ENU");
}
} // namespace

void TitleBarDevice::setSource(std::function<TitleBarDevice *()> s) { source() = std::move(s); }

// An empty std::function throws when called, so it is tested first. The source is asked anew on
// every call.
TitleBarDevice *TitleBarDevice::current() { return source() ? source()() : nullptr; }

void TitleBar::connectLoginDevice()
{
    // Outside device-login mode the member becomes null, and the three handlers below return at
    // once on null. The connections are not unique ones, so a second call for the same device
    // would handle a click twice.
    TitleBarDevice *device = ydwin::deviceLoginMode() ? TitleBarDevice::current() : nullptr;
    m_loginDevice = device;
    if (!device)
        return;
    m_upgradeButton->setVisible(device->supportsUpgrade());
    connect(device, &TitleBarDevice::upgradeAnswer, this, &TitleBar::recvUpdateInfo);
    connect(device, &TitleBarDevice::ftpUpgradeAnswer, this, &TitleBar::recvFtpUpdateInfo);
    connect(m_upgradeButton, &QPushButton::clicked, this, &TitleBar::updateDevice);
}

void TitleBar::setUpgradeImage(bool on)
{
    m_upgradeImage = on ? QStringLiteral("home/Header/Upgrade_on") : QStringLiteral("home/Header/Upgrade");
    m_upgradeButton->setImage(imagePath(m_upgradeImage), QString(), 4, 2);
}

void TitleBar::updateDevice()
{
    TitleBarDevice *device = m_loginDevice;
    if (!device)
        return;
    // The flag is cleared before the call, so a decline recorded while the call runs is not wiped
    // afterwards.
    if (device->upgradePending()) {
        device->setUpgradePending(false);
        device->handleUpgradeState(true);
    } else {
        device->handleUpgradeState(false);
    }
}

void TitleBar::recvUpdateInfo(QJsonObject answer, bool popup)
{
    TitleBarDevice *device = m_loginDevice;
    if (!device)
        return;
    // The wait ends for any answer, including one that is dropped further down.
    device->stopUpgradeWait();
    const QString oldVersion = answer.value(QLatin1String("OldVersion")).toString();
    const QString newVersion = answer.value(QLatin1String("NewVersion")).toString();
    const QString model = answer.value(QLatin1String("model")).toString();
    const QString message = answer.value(QLatin1String("message")).toString();
    const bool hasNew = answer.value(QLatin1String("has_new_firmware")).toBool();
    const QJsonObject langs = answer.value(QLatin1String("lang_strs")).toObject();
    device->storeAnswer(answer, true);
    // Without the has_new_firmware flag both versions must be known: "1.0" with an empty
    // NewVersion stops here, though the answer is already stored.
    if (!((!oldVersion.isEmpty() && !newVersion.isEmpty()) || hasNew))
        return;

    // Versions are compared for difference, not order, so "1.2" against "1.1" counts as new.
    const bool newer = oldVersion != newVersion || hasNew;
    bool quiet = false;
    // In the quiet state the button tells the news. The prompt follows unasked only when there is
    // new firmware and customer flag 2 or 5 is set; popup overrides the silence.
    if (device->noticeState() == kQuietNoticeState) {
        setUpgradeImage(newer);
        quiet = !newer;
        if (!ydwin::customerFlag(2) && !ydwin::customerFlag(5))
            quiet = true;
    } else {
        setUpgradeImage(false);
    }
    if (!popup && quiet)
        return;

    TitleBarUpgradePrompt prompt;
    if (newer) {
        if (langs.isEmpty()) {
            const QString trimmed = model.trimmed();
            prompt.model = trimmed.isEmpty() ? QString() : languageText(554) + trimmed;
            prompt.oldVersion = oldVersion.isEmpty() ? QString() : languageText(555) + oldVersion;
            prompt.newVersion = languageText(556) + (newVersion.isEmpty() ? languageText(2470) : newVersion);
            prompt.notes = message;
        } else {
            // The translated text goes into the new-version line alone; the other lines stay empty
            // and are therefore hidden.
            QString text = langs.value(languageCode()).toString();
            if (text.isEmpty())
                text = langs.value(QLatin1String("ENU")).toString();
            prompt.newVersion = text;
        }
    } else {
        prompt.messageOnly = true;
        prompt.message = languageText(ydwin::customerFlag(5) ? 2681 : 553);
    }
    // The prompt runs modally, so events go on and the device may be destroyed meanwhile; the
    // QPointer then turns null.
    const QPointer<TitleBarDevice> guard(device);
    const int result = device->runPrompt(prompt, this);
    // Declined new firmware stays on offer at the button.
    if (guard && result == -1 && oldVersion != newVersion && hasNew) {
        guard->setUpgradePending(true);
        setUpgradeImage(true);
    }
}

void TitleBar::recvFtpUpdateInfo(QJsonObject answer)
{
    TitleBarDevice *device = m_loginDevice;
    if (!device)
        return;
    device->stopUpgradeWait();
    const int code = ftpUpgradeCode(answer);
    device->storeAnswer(answer, false);
    const bool quietState = device->noticeState() == kQuietNoticeState;
    TitleBarUpgradePrompt prompt;
    prompt.ftp = true;
    // A real FTP upgrade code lights the button in the quiet state and unlights it otherwise. The
    // prompt result is not used here, so a declined FTP offer sets no pending flag.
    if (code != 0 && code != -1) {
        setUpgradeImage(quietState);
        if (quietState && !ydwin::customerFlag(2) && !ydwin::customerFlag(5))
            return;
        prompt.model = languageText(557);
    } else {
        if (quietState)
            return;
        prompt.messageOnly = true;
        prompt.message = languageText(533);
    }
    device->runPrompt(prompt, this);
}
