#include "remote_config_opener.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_msghelper.h"

#include <QPointer>

namespace {

RemoteConfigMakers g_makers;
QPointer<QWidget> g_webPage;
QPointer<QWidget> g_parameterWindow;

// "%1 is not part of this build yet."
constexpr int kUnbuiltText = 3400;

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

QWidget *openRemoteConfigWindow()
{
    return g_webPage ? g_webPage.data() : g_parameterWindow.data();
}

void openRemoteConfig(DeviceIteminfo *device)
{
    if (!device)
        return;
    if (QWidget *open = openRemoteConfigWindow()) {
        bringForward(open);
        return;
    }
    const bool onvif = device->sdkType() == 3;   // the ONVIF family
    const auto &maker = onvif ? g_makers.onvifParameters : g_makers.webPage;
    QWidget *w = maker ? maker(device) : nullptr;
    if (!w) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(languageText(kUnbuiltText).arg(languageText(216)), false, 0, false, 3000, true);
        return;
    }
    w->setAttribute(Qt::WA_DeleteOnClose);
    (onvif ? g_parameterWindow : g_webPage) = w;
    w->show();
}

void closeRemoteConfigWindows()
{
    delete g_webPage.data();
    delete g_parameterWindow.data();
    g_webPage.clear();
    g_parameterWindow.clear();
}
