#include "ptzenv.h"

#include "device_login_mode.h"
#include "ydlog.h"
#include "previewenv.h"
#include "widget_dialogbase.h"
#include "deviceiteminfo.h"
#include "yddevparamwrap.h"

namespace {
YdPtzEnv *g_env = nullptr;
}

YdPtzEnv *YdPtzEnv::instance()
{
    static YdPtzEnv fallback;
    return g_env ? g_env : &fallback;
}

void YdPtzEnv::install(YdPtzEnv *env) { g_env = env; }

void YdPtzEnv::logPtzControl(const ydChannelData *channel)
{
    if (!channel || DeviceLoginMode == 1)
        return;
    if (YdLog *log = YdLog::instance())
        log->writeChannelLog(channel, OperationLogType::Ptz, OperationLogType::Operate);
}

bool YdPtzEnv::confirm(const QString &message, const QString &title, QWidget *parent)
{
    return askConfirm(message, title, parent, Qt::ApplicationModal);
}

bool YdPtzEnv::buildFlag(PtzBuildFlag flag)
{
    static const char *const keys[] = {"build/koral",           "build/mivra",          "build/lensModeControls",
                                       "build/darkHighlight",   "build/largeMenuButton", "build/violetHighlight",
                                       "build/amberHighlight"};
    static_assert(sizeof(keys) / sizeof(keys[0]) == int(PtzBuildFlag::AmberHighlight) + 1, "one key per flag");
    return YdPreviewEnv::instance()->settingBool(QLatin1String(keys[int(flag)]), false);
}

int YdPtzEnv::queryPtzInfo(DeviceIteminfo *, const QByteArray &, char *, int) { return -1; }

int YdPtzEnv::setPtzInfo(DeviceIteminfo *, const QByteArray &, const QByteArray &) { return -1; }

void YdPtzEnv::setLensAfParam(DeviceIteminfo *, const ydChannelData *, const QString &) {}

void YdPtzEnv::setAfocusInfo(DeviceIteminfo *, const ydChannelData *, QObject *, int, int, int) {}

bool YdPtzEnv::lensButtonsSuppressed()
{
    if (!buildFlag(PtzBuildFlag::Mivra) || DeviceLoginMode != 1)
        return false;
    const QList<DeviceIteminfo *> devices = YdPreviewEnv::instance()->devices();
    if (devices.isEmpty() || !devices.first()->paramWrap())
        return false;
    const QStringList models = YdPreviewEnv::instance()
                                   ->settingText(QStringLiteral("build/limitedLensModels"), QString())
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts);
    return models.contains(devices.first()->paramWrap()->modelName);
}
