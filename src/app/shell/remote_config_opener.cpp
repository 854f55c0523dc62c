#include "remote_config_opener.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "dialog_base.h"
#include "logincontext.h"
#include "ydwindbase.h"
#include "ydlog.h"
#include "ydusertable.h"
#include "ydverifypassword.h"
#include "ydcorrectionsportwidget.h"
#include "widget_dialogbase.h"
#include "yddevparamwrap.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "model_settings.h"
#include "ydremoteswitchsetting.h"

#include <QPointer>

namespace {

RemoteConfigMakers g_makers;
QPointer<QWidget> g_webPage;
QPointer<QWidget> g_parameterWindow;
// The device whose window of the two above is open.
QPointer<DeviceIteminfo> g_openFor;

// "%1 is not part of this build yet."
constexpr int kNotInBuildText = 3400;

void bringForward(QWidget *w)
{
    w->activateWindow();
    w->showNormal();
    w->raise();
}

} // namespace

void setRemoteConfigMakers(RemoteConfigMakers makers)
{
    g_makers = std::move(makers);
}

void setOnvifParametersMaker(std::function<QWidget *(DeviceIteminfo *)> maker)
{
    g_makers.onvifParameters = std::move(maker);
}

void setWebPageMakers(std::function<QWidget *(DeviceIteminfo *)> webPage,
                      std::function<void(const QString &, QWidget *)> speakerPage)
{
    g_makers.webPage = std::move(webPage);
    g_makers.speakerPage = std::move(speakerPage);
}

QWidget *openRemoteConfigWindow()
{
    return g_webPage ? g_webPage.data() : g_parameterWindow.data();
}

namespace {

// Device kinds that have a configuration of their own instead of the web page.
constexpr int kSwitchKind = 7;
constexpr int kSpeakerKind = 1000;
constexpr int kOnvifSdk = 3;
constexpr int kWrongPasswordText = 853, kNoSavedPasswordText = 3478, kOtherDeviceOpenText = 3479;

void toast(const QString &text)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(text, false, 0, false, 3000, true);
}

// Users other than "admin" prove they know the device's password before its
// web page opens. True when the page may open.
bool passwordEntryAccepted(DeviceIteminfo *device)
{
    const YdUser *user = LoginContext::instance().currentUser();
    if (user && user->Name == QLatin1String("admin"))
        return true;
    // No stored password to compare with: nothing opens, and the operator is
    // told why (a click that did nothing at all looked like a fault).
    if (device->m_password.isEmpty()) {
        toast(languageText(kNoSavedPasswordText).arg(device->m_name));
        return false;
    }
    auto *entry = new ydVerifyPassWord(nullptr, 0);
    entry->setPassword(device->m_password);
    // The frame's title is the literal "Login", in every language.
    Dialog_Base frame(entry, QStringLiteral("Login"), firstMainWindow);
    frame.activateWindow();
    frame.raise();
    if (frame.exec() == -1)
        return false;
    if (entry->confirmed())
        return true;
    toast(languageText(kWrongPasswordText));
    return false;
}

constexpr int kMediaPortLogin = 2;
constexpr int kAutoHttpLogin = 3;
constexpr int kPortSwitchText = 2939, kPortTitleText = 2611;

// A device logged in over its media port that offers the HTTP JSON API is
// offered the move to its HTTP port first. True when the opener goes on.
bool portCorrectionDone(DeviceIteminfo *device)
{
    YdDevParamWrap *caps = device->paramWrap();
    if (device->m_loginPortType != kMediaPortLogin || !caps || !caps->hasHttpApiVersion())
        return true;
    const QPointer<DeviceIteminfo> alive(device);
    int answer = -1;
    {
        Dialog_Base box(new Widget_ConfirmBox(languageText(kPortSwitchText)), languageText(kPortTitleText),
                        firstMainWindow);
        answer = box.exec();
    }
    if (answer == 0 && alive) {
        quint16 suggested = device->m_port;
        const bool known = caps->httpsPort(&suggested);
        auto *entry = new ydCorrectionsPortWidget(known ? suggested : device->m_port, known);
        Dialog_Base frame(entry, languageText(kPortTitleText), firstMainWindow);
        frame.activateWindow();
        frame.raise();
        if (frame.exec() == 1 && alive) {
            device->m_checkSelPortType = true;
            device->m_loginPortType = kAutoHttpLogin;
            device->m_port = entry->port();
            device->ResetLoginCurDev(false, false, true);
            YdDeviceRecord row = YdEquipmentModel::recordOf(device);
            YdEquipmentTable().updateDevice(&row);
            return false;
        }
    }
    const Model_Settings *settings = Model_Settings::instance();
    // Customer profile flag 1 opens the configuration after a decline too.
    return alive && settings && settings->hasCustomerProfileFlag(1);
}

} // namespace

void runSwitchSettings(DeviceIteminfo *device, QWidget *parent)
{
    // The switch's own settings dialog, modal, titled "Remote configuration".
    constexpr int kSwitchSettingsTitle = 1952;
    Dialog_Base frame(new ydRemoteSwitchSetting(device, nullptr), languageText(kSwitchSettingsTitle), parent);
    frame.activateWindow();
    frame.raise();
    frame.exec();
}

void openRemoteConfig(DeviceIteminfo *device)
{
    if (!device)
        return;
    if (!portCorrectionDone(device))
        return;
    if (YdLog *log = YdLog::instance())
        log->logRemoteConfig(device);
    if (QWidget *open = openRemoteConfigWindow()) {
        // One configuration window at a time: another device's is brought
        // forward, and the operator is told it is not this device's.
        bringForward(open);
        if (g_openFor && g_openFor != device)
            toast(languageText(kOtherDeviceOpenText).arg(g_openFor->m_name));
        return;
    }
    if (device->m_devType == kSwitchKind && device->sdkType() != kOnvifSdk) {
        runSwitchSettings(device, firstMainWindow);
        return;
    }
    if (device->m_devType == kSpeakerKind) {
        // An IP speaker serves its settings as a web page of its own.
        if (g_makers.speakerPage)
            g_makers.speakerPage(device->m_address, firstMainWindow);
        else
            toast(languageText(kNotInBuildText).arg(languageText(216)));
        return;
    }
    const bool onvif = device->sdkType() == kOnvifSdk;
    const auto &maker = onvif ? g_makers.onvifParameters : g_makers.webPage;
    if (!maker) {
        // The web page and the ONVIF window come with their own subsystems.
        toast(languageText(kNotInBuildText).arg(languageText(216)));
        return;
    }
    // The password entry runs its own event loop, in which the device may be
    // removed from the list.
    const QPointer<DeviceIteminfo> alive(device);
    if (!onvif && (!passwordEntryAccepted(device) || !alive))
        return;
    QWidget *w = maker(device);
    if (!w) {
        toast(languageText(kNotInBuildText).arg(languageText(216)));
        return;
    }
    w->setAttribute(Qt::WA_DeleteOnClose);
    (onvif ? g_parameterWindow : g_webPage) = w;
    g_openFor = device;
    w->show();
}

void closeRemoteConfigWindows()
{
    delete g_webPage.data();
    delete g_parameterWindow.data();
    g_webPage.clear();
    g_parameterWindow.clear();
}
