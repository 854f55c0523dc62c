#include "program_titlebar_device.h"

#include "deviceapienv.h"
#include "deviceiteminfo.h"
#include "model_servicelocator.h"
#include "titlebardevice.h"
#include "yddevparamwrap.h"
#include "ydupdatewidget.h"

namespace {

// The record's upgrade mode of a check the operator asked for.
constexpr int kOperatorMode = 2;
// The record's upgrade notice of known new firmware.
constexpr int kNewFirmwareNotice = 1;

// The title bar's view of one device record; a child of the record.
class RecordTitleBarDevice final : public TitleBarDevice {
public:
    explicit RecordTitleBarDevice(DeviceIteminfo *d) : TitleBarDevice(d), m_device(d)
    {
        connect(d, &DeviceIteminfo::upgradeByDevLogin, this, &TitleBarDevice::upgradeAnswer);
        // The answer of the FTP road is in: its device session closes before
        // the prompt runs, as the record's own handler does outside
        // device-login mode (that handler is not connected in this mode).
        connect(d, &DeviceIteminfo::FtpUpgradeData, this,
                [d] { DeviceApiEnv::instance()->closeSdkUpgradeCheck(d); });
        connect(d, &DeviceIteminfo::FtpUpgradeData, this, &TitleBarDevice::ftpUpgradeAnswer);
    }
    bool supportsUpgrade() const override
    {
        const YdDevParamWrap *caps = m_device->paramWrap();
        return caps && (caps->supportHttpUpgrade() || caps->supportFtpUpgrade());
    }
    int noticeState() const override { return m_device->m_ftpUpgradeState; }
    void stopUpgradeWait() override
    {
        m_device->stopUpgradeWait();
        if (m_device->m_upgrade.mode == kOperatorMode)
            DeviceApiEnv::instance()->hideWaiting();
    }
    void storeAnswer(const QJsonObject &answer, bool onlineCheck) override
    {
        m_device->m_upgrade.setUpgradeInfo(answer, false);
        m_device->m_upgradeInfoKind = onlineCheck ? 1 : 0;
    }
    bool upgradePending() const override { return m_pending; }
    void setUpgradePending(bool pending) override
    {
        m_pending = pending;
        m_device->m_upgrade.setMode(pending);
    }
    void handleUpgradeState(bool pending) override
    {
        // A declined offer is shown again from the stored answer while the
        // record holds it as new firmware (notice 1). Otherwise, and always
        // in device-login mode, where the record leaves the notice to the
        // title bar, the device is asked again (or a check under way is
        // taken over), since the stored-answer test also answers 2 when it
        // shows nothing.
        if (pending && m_device->m_ftpUpgradeState == kNewFirmwareNotice
            && m_device->checkFirmwareUpgrade(true) == 2)
            return;
        // A check under way, or one just sent, shows the operator it runs.
        if (m_device->startOperatorUpgradeCheck())
            DeviceApiEnv::instance()->showWaiting(35);
    }
    int runPrompt(const TitleBarUpgradePrompt &prompt, QWidget *parent) override
    {
        UpgradeDialogSpec spec;
        spec.layout = prompt.ftp && !prompt.messageOnly ? 1 : 0;
        spec.progressPage = prompt.messageOnly;
        spec.progressText = prompt.message;
        spec.model = prompt.model;
        spec.oldVersion = prompt.oldVersion;
        spec.newVersion = prompt.newVersion;
        spec.message = prompt.notes;
        spec.followsHttpUpgrade = !prompt.ftp;
        return YdDeviceUpdateWidget::run(m_device, spec, parent);
    }

private:
    DeviceIteminfo *m_device;
    bool m_pending = false;
};

} // namespace

void installTitleBarDevice()
{
    TitleBarDevice::setSource([]() -> TitleBarDevice * {
        DeviceIteminfo *d = Model_ServiceLocator::deviceLoginItem();
        if (!d)
            return nullptr;
        if (auto *existing = d->findChild<RecordTitleBarDevice *>(QString(), Qt::FindDirectChildrenOnly))
            return existing;
        return new RecordTitleBarDevice(d);
    });
}
