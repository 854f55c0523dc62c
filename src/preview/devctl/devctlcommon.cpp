#include "devctlcommon.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "previewenv.h"

namespace devctl {

namespace {
DialogRunner &runner()
{
    static DialogRunner r;
    return r;
}
} // namespace

bool halfDuplexIpcTalk()
{
    return YdPreviewEnv::instance()->settingBool(QStringLiteral("build/halfDuplexIpcTalk"), false);
}

bool deterrenceLightPopups()
{
    return YdPreviewEnv::instance()->settingBool(QStringLiteral("build/deterrenceLightPopups"), false);
}

QString listStyleSheet()
{
    const QString scheme = YdPreviewEnv::instance()->settingText(QStringLiteral("build/colourScheme"), QString());
    if (scheme == QLatin1String("slate"))
        return QStringLiteral("alternate-background-color:#414345;selection-background-color: #98b7c4;color:#ffffff;");
    if (scheme == QLatin1String("dark"))
        return QStringLiteral("alternate-background-color:#4d4d4d;selection-background-color: #6b6b6b;color:#dddddd;");
    if (scheme == QLatin1String("lilac"))
        return QStringLiteral("alternate-background-color:#f1e8f8;selection-background-color: #a98fbc;");
    if (scheme == QLatin1String("sand"))
        return QStringLiteral("alternate-background-color:#f4ece7;selection-background-color: #d89d83;");
    return QStringLiteral("alternate-background-color:#e7eff4;selection-background-color: #98b7c4;");
}

bool replySucceeded(const QJsonObject &reply, int transportResult)
{
    return transportResult == 0 && reply.value(QLatin1String("result")).toString() == QLatin1String("success");
}

bool sdkOnly(const DeviceIteminfo *device) { return device && device->m_portType == kSdkOnlyProtocol; }

void setDialogRunner(DialogRunner r) { runner() = std::move(r); }

int runDialog(Dialog_Base *dialog)
{
    if (runner())
        return runner()(dialog);
    return dialog->exec();
}

void toast(int textId, bool success) { YdPreviewEnv::instance()->showMessage(languageText(textId), success); }

} // namespace devctl
