#include "ptzenv.h"

#include "model_settings.h"

#include "device_login_mode.h"
#include "ydlog.h"
#include "previewcellmodes.h"
#include "previewenv.h"
#include "previewvideo.h"
#include "widget_dialogbase.h"
#include "deviceiteminfo.h"
#include "yddevparamwrap.h"
#include "yddev.h"
#include "ydchanneldata.h"
#include "ydptzwindow.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>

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
    static const char *const keys[] = {"build/koral",           nullptr,                "build/lensModeControls",
                                       "build/darkHighlight",   "build/largeMenuButton", "build/violetHighlight",
                                       "build/amberHighlight"};
    static_assert(sizeof(keys) / sizeof(keys[0]) == int(PtzBuildFlag::AmberHighlight) + 1, "one key per flag");
    // The brand build is the settings record's customer profile flag, as
    // for every other page that differs for it.
    if (flag == PtzBuildFlag::Mivra)
        return Model_Settings::isBrandBuild();
    return YdPreviewEnv::instance()->settingBool(QLatin1String(keys[int(flag)]), false);
}

int YdPtzEnv::queryPtzInfo(DeviceIteminfo *device, const QByteArray &request, char *buffer, int size)
{
    ydDev *dev = device ? device->connection() : nullptr;
    return dev ? dev->queryVendorParam(request.constData(), buffer, size) : -1;
}

int YdPtzEnv::setPtzInfo(DeviceIteminfo *device, const QByteArray &request, const QByteArray &record)
{
    ydDev *dev = device ? device->connection() : nullptr;
    if (!dev)
        return -1;
    QByteArray copy = record;
    return dev->setVendorParam(request.constData(), copy.data());
}

void YdPtzEnv::setLensAfParam(DeviceIteminfo *device, const ydChannelData *channel, const QString &json,
                              QObject *receiver)
{
    ydDev *dev = device ? device->connection() : nullptr;
    if (!dev || !channel)
        return;
    // Parameter page 714: the lens auto focus of one channel.
    const QJsonObject header{{"message", 714}, {"type", channel->channelIndex()}, {"data", ""}};
    dev->setParam(QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Compact)), json, 714, receiver);
}

namespace {
void afocusAnswer(const char *data, unsigned length, void *user)
{
    YdPtzWindow::PTZSetCallBack(nullptr, data, int(length), static_cast<QObject *>(user));
}
} // namespace

void YdPtzEnv::setAfocusInfo(DeviceIteminfo *device, const ydChannelData *channel, QObject *receiver, int afMode,
                             int powerMode, int tdnaf)
{
    ydDev *dev = device ? device->connection() : nullptr;
    // Only the maker's SDK carries the lens option message.
    if (!dev || !channel || device->sdkType() != 0)
        return;
    PreviewVideo::startAutoFocusSet(dev, channel->channelIndex(), afMode, powerMode, tdnaf, &afocusAnswer, receiver);
}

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

void YdPtzEnv::set3DPositionMode(PreviewVideo *video, bool on)
{
    if (PreviewCellModes *modes = PreviewCellModes::of(video))
        modes->set3DPositionMode(on);
}
