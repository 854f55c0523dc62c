#include "deviceupgradejobs.h"

#include "batchupgrade.h"
#include "upgradefile.h"

#include "deviceiteminfo.h"
#include "yddev.h"
#include "yddevparamwrap.h"

#include <QDebug>
#include <QFileInfo>

namespace devupgrade {

namespace {
// Firmware kinds the SDK takes.
enum SdkFileType { KindNormal = 3, KindCameraImage = 4, KindCameraSw = 5, KindSrp6 = 7 };
// Pause values of the SDK upgrade: a relayed P2P link needs the longer one.
constexpr int kSleepDirect = 10;
constexpr int kSleepRelay = 20;
// Chunks of the raw HTTP upload through the P2P server: small enough for
// its buffers, smaller still on a relay.
constexpr int kChunkP2p = 4096;
constexpr int kChunkDirect = 8192;
constexpr int kChunkRelay = 2048;
constexpr int kRelayStatus = 14;
constexpr int kSwitchKind = 7;

// The value of the first part of a "session=value; ..." cookie text. The
// value itself may end in "=" (base64), so the name ends at the first one.
QString sessionValue(const QString &cookie)
{
    const QString first = cookie.section(QLatin1Char(';'), 0, 0);
    const int eq = first.indexOf(QLatin1Char('='));
    return eq < 0 ? first.trimmed() : first.mid(eq + 1).trimmed();
}

int sdkFileType(const DeviceIteminfo &d, const QString &filePath)
{
    if (d.isIpc()) {
        const QString suffix = QFileInfo(filePath).suffix().toLower();
        if (suffix == QLatin1String("sw"))
            return KindCameraSw;
        if (suffix == QLatin1String("img") || suffix == QLatin1String("bin"))
            return KindCameraImage;
        return KindNormal;
    }
    const YdDevParamWrap *caps = d.paramWrap();
    return caps && caps->passwordScheme() == QLatin1String("srp6") ? KindSrp6 : KindNormal;
}

bool inRelay(const DeviceIteminfo &d) { return d.m_connStatus == kRelayStatus; }
} // namespace

UpgradeTask taskFor(const DeviceIteminfo &d, const QString &filePath)
{
    UpgradeTask t;
    t.id = int(d.m_id);
    t.protocol = d.m_portType;
    if (t.protocol == UpgradeTask::RawHttp || t.protocol == UpgradeTask::Https) {
        const HttpSessionInfo s = d.httpSessionInfo();
        t.session = sessionValue(s.cookie);
        t.csrfToken = s.csrfToken;
        t.host = s.address;
        t.port = quint16(s.port);
        t.password = d.m_password;
        t.saltedAuth = d.m_passwordEnc != 0;
        t.compress = false;
        t.switchPaths = t.protocol == UpgradeTask::Https && d.m_devType == kSwitchKind;
    } else if (t.protocol == UpgradeTask::DeviceSdk) {
        // Only a login of the maker's SDK carries the handle the upgrade uses.
        t.device = d.connection() && d.sdkType() == 0 ? d.connection()->context() : nullptr;
        t.fileType = sdkFileType(d, filePath);
        t.timeSleep = d.isP2pLogin() && inRelay(d) ? kSleepRelay : kSleepDirect;
    }
    return t;
}

batchUpgrade *jobOf(DeviceIteminfo *device)
{
    if (!device)
        return nullptr;
    if (auto *job = device->findChild<batchUpgrade *>(QString(), Qt::FindDirectChildrenOnly))
        return job;
    auto *job = new batchUpgrade(device);
    QObject::connect(job, &batchUpgrade::upgradeStatus, device, &DeviceIteminfo::upgradeStatusRsp);
    QObject::connect(job, &batchUpgrade::currentProgress, device, &DeviceIteminfo::upgradeProgress);
    return job;
}

bool startDeviceUpgrade(DeviceIteminfo *device, const QString &filePath)
{
    batchUpgrade *job = jobOf(device);
    if (!job)
        return false;
    const UpgradeTask task = taskFor(*device, filePath);
    job->setTask(task);
    // Set every time: the transport outlives a change of the device's road.
    if (task.protocol == UpgradeTask::RawHttp)
        job->setChunkSize(!device->isP2pLogin() ? kChunkDirect : inRelay(*device) ? kChunkRelay : kChunkP2p);
    if (!batchUpgrade::loadFile(filePath))
        return false;
    job->start();
    return true;
}

void stopDeviceUpgrade(DeviceIteminfo *device)
{
    if (batchUpgrade *job = device ? device->findChild<batchUpgrade *>(QString(), Qt::FindDirectChildrenOnly) : nullptr)
        job->stop();
}

void releaseUpgradeFile() { release_upgrade_file(); }

} // namespace devupgrade
