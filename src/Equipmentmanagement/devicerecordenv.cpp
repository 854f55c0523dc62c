#include "devicerecordenv.h"

#include "ydchanneldata.h"
#include "deviceiteminfo.h"
#include "yddev.h"
#include "model_msghelper.h"
#include "yddevthread.h"
#include "yddoublecheckpross.h"

#include <QCoreApplication>
#include <QPointer>

std::atomic<bool> DeviceRecordEnv::s_quitting{false};
std::atomic<bool> g_faceAlarmSupported{false};

namespace {
DeviceRecordEnv g_nullEnv;
std::atomic<DeviceRecordEnv *> g_env{nullptr};
} // namespace

DeviceRecordConfig::DeviceRecordConfig()
{
    // Entry 0 logs in by address, 1 by the maker's device id, 5 and 11 are
    // the maker's own services, 12 DDNS; the others name P2P services and
    // customer brands that the network SDK knows under these names.
    p2pTypeNames = QStringList{QStringLiteral("ip"),     QStringLiteral("id"),      QStringLiteral("tutk"),
                    QStringLiteral("vv"),     QStringLiteral("ppcs"),    QStringLiteral("ydvv"),
                    QStringLiteral("iotp2p"), QStringLiteral("ydcloud"), QStringLiteral("oem-a"),
                    QStringLiteral("oem-b"),  QStringLiteral("dvr-p2p"), QStringLiteral("yd"),
                    QStringLiteral("ddns")};
    oemTypeNames = QStringList{QStringLiteral("default"), QStringLiteral("oem-a"), QStringLiteral("oem-b"),
                    QStringLiteral("oem-c"),   QStringLiteral("oem-d"), QStringLiteral("oem-e"),
                    QStringLiteral("oem-f"),   QStringLiteral("oem-g"), QStringLiteral("oem-h"),
                    QStringLiteral("oem-i"),   QStringLiteral("oem-j"), QStringLiteral("oem-k")};
}

DeviceRecordEnv *DeviceRecordEnv::instance()
{
    DeviceRecordEnv *env = g_env.load();
    return env ? env : &g_nullEnv;
}

void DeviceRecordEnv::install(DeviceRecordEnv *env)
{
    g_env.store(env);
}

DeviceRecordConfig &DeviceRecordEnv::config()
{
    static DeviceRecordConfig cfg;
    return cfg;
}

bool DeviceRecordEnv::quitting()
{
    return s_quitting.load();
}

void DeviceRecordEnv::setQuitting(bool on)
{
    s_quitting.store(on);
}

QString DeviceRecordEnv::channelShortName(const ydChannelData *channel, bool zeroChannel)
{
    if (zeroChannel)
        return QStringLiteral("Zero Ch");
    return QStringLiteral("CH%1").arg(channel ? channel->channelIndex() + 1 : 0);
}

ydDevThread *DeviceRecordEnv::devThread()
{
    static QPointer<ydDevThread> worker;
    if (!worker) {
        ydDevThread::setQuittingFlag(quittingFlag());
        worker = new ydDevThread(QCoreApplication::instance());
    }
    return worker;
}

void DeviceRecordEnv::postDeviceWork(std::function<void()> work)
{
    if (quitting() || !work)
        return;
    devThread()->postWork([work](QSharedPointer<ydconRef>) {
        work();
        return 0;
    });
}

void *DeviceRecordEnv::openFaceAlarmReport(DeviceIteminfo *device)
{
    ydDev *conn = device ? device->connection() : nullptr;
    return conn ? conn->openFaceAlarmReport(device) : nullptr;
}

void DeviceRecordEnv::closeFaceSession(DeviceIteminfo *device, void *session, bool checked)
{
    ydDev *conn = device ? device->connection() : nullptr;
    if (!conn || !session)
        return;
    if (checked)
        conn->closeFaceSessionChecked(session);
    else
        conn->closeFaceSession(session);
}

void DeviceRecordEnv::showToast(const QString &text, bool success)
{
    if (Model_MsgHelper *toast = Model_MsgHelper::instance())
        toast->showMessage(text, success, 0, false, 3000, true);
}

void DeviceRecordEnv::showSavedToast(const QString &path)
{
    Model_MsgHelper *toast = Model_MsgHelper::instance();
    if (!toast)
        return;
    constexpr int kDocumentSaved = 3;
    toast->showMessage(path, true, kDocumentSaved, false, 3000, true);
    // Refused (the name has no document suffix): no popup is left.
    if (!toast->popup())
        toast->showMessage(path, true, 0, false, 3000, true);
}

bool &faceAlarmDeviceSeen()
{
    static bool seen = false;
    return seen;
}

void DeviceRecordEnv::supportFaceAlarm()
{
    if (Model_MsgHelper *toast = Model_MsgHelper::instance())
        toast->supportFaceAlarmResp();
}

void DeviceRecordEnv::connectP2pWatchdog(DeviceIteminfo *device)
{
    ydDoublecheckPross *watchdog = ydDoublecheckPross::instance();
    QObject::disconnect(watchdog, &ydDoublecheckPross::sendResetLoginP2PSig, device, &DeviceIteminfo::ResetLoginDev);
    QObject::connect(watchdog, &ydDoublecheckPross::sendResetLoginP2PSig, device, &DeviceIteminfo::ResetLoginDev,
                     Qt::UniqueConnection);
}
