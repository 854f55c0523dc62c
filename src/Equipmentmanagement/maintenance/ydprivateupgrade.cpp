#include "ydprivateupgrade.h"

#include "upgradefile.h"
#include "upgradereply.h"

#include "ydnet.h"

#include <QDebug>

#include <cstring>

namespace {
YdPrivateUpgrade::LoginHandleOf &loginHandleOf()
{
    static YdPrivateUpgrade::LoginHandleOf f = &sdkLoginHandleOf;
    return f;
}

// A camera report of message 402: channel at 4, state at 8 (0 still
// running), percentage at 9.
constexpr int kCameraReport = 402;
constexpr int kCameraStateOffset = 8;
constexpr int kCameraPercentOffset = 9;
} // namespace

YdPrivateUpgrade::YdPrivateUpgrade(QObject *parent) : UpgradeBase(parent) {}

YdPrivateUpgrade::~YdPrivateUpgrade() { stop(); }

void YdPrivateUpgrade::setLoginHandleOf(LoginHandleOf f)
{
    loginHandleOf() = f ? std::move(f) : LoginHandleOf(&sdkLoginHandleOf);
}

void YdPrivateUpgrade::start()
{
    stop();
    const std::shared_ptr<const UpgradeFile> file = currentUpgradeFile();
    if (!file) {
        reportStatus(UpgradeFileError);
        return;
    }
    const QByteArray path = file->path().toUtf8();
    YdNetUpgradeRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.fileName = path.constData();
    rec.callback = &YdPrivateUpgrade::onSdkMessage;
    rec.user = this;
    rec.kind = m_task.fileType;
    rec.sleepTime = m_task.timeSleep;
    const uint64_t login = m_task.device ? loginHandleOf()(m_task.device) : 0;
    m_handle = login ? YdNetStartRemoteUpgradeEx(login, &rec) : 0;
    qDebug() << "media filename:" << file->path() << "timesleep:" << m_task.timeSleep
             << "filetype:" << m_task.fileType;
    if (!m_handle) {
        // Without a running upgrade the SDK never reports: say so here, or
        // the device would wait for ever.
        qWarning() << "upgrade: device" << m_task.id << "SDK upgrade not started (not logged in)";
        reportStatus(UpgradeTransferFailed);
    }
}

void YdPrivateUpgrade::stop()
{
    ++m_run;
    if (!m_handle)
        return;
    // Returns once no callback of this upgrade runs or follows.
    YdNetStopRemoteUpgrade(&m_handle);
    m_handle = 0;
}

void YdPrivateUpgrade::onSdkMessage(int message, int64_t value, void *user)
{
    auto *self = static_cast<YdPrivateUpgrade *>(user);
    if (!self)
        return;
    int progress = -1;
    const int status = upgradereply::sdkMessageStatus(message);
    if (status < 0 && message != kCameraReport) {
        progress = int(value);
    } else if (status < 0) {
        const auto *report = reinterpret_cast<const unsigned char *>(static_cast<intptr_t>(value));
        if (!report || report[kCameraStateOffset] != 0)
            return;
        progress = int(static_cast<signed char>(report[kCameraPercentOffset]));
    }
    // Delivered on the transport's thread, and only to the run that asked:
    // a message queued before a stop or a restart is dropped there.
    const int run = self->m_run;
    QMetaObject::invokeMethod(
        self,
        [self, run, status, progress] {
            if (run != self->m_run)
                return;
            if (status >= 0)
                self->reportStatus(status);
            else
                self->reportProgress(progress);
        },
        Qt::QueuedConnection);
}
