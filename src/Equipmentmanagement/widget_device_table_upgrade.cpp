// Firmware upgrade from the device list: one firmware file sent to every
// checked device at once (at most ten, all logged in, all of the maker's
// SDK), stopped on request; and the row button that asks one device whether
// its upgrade server holds newer firmware.
#include "widget_device_table.h"

#include "deviceapienv.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "widget_dialogbase.h"
#include "ydequipmentmodel.h"
#include "ydlineedit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QToolTip>

namespace {

widget_device_table::FileChooser &fileChooser()
{
    static widget_device_table::FileChooser chooser = [](QWidget *parent, const QString &folder) {
        return QFileDialog::getOpenFileName(parent, QString(), folder, QStringLiteral(" Upgrade File(*.*)"));
    };
    return chooser;
}

// The last folder a file dialog of the page was in (empty at start).
QString &lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

void widget_device_table::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

void widget_device_table::openUpgradeFile()
{
    const QString path = fileChooser()(this, lastFolder());
    if (path.isEmpty())
        return;
    m_firmwarePath = path;
    lastFolder() = QFileInfo(path).absolutePath();
    m_FileEdit->setText(path);
}

void widget_device_table::setUpgradeIdle()
{
    m_pbtnUpdate->setText(languageText(1661));
    m_pbtnOpenFile->setEnabled(true);
    m_pdeleteDevice->setEnabled(true);
}

void widget_device_table::batchUpgrade()
{
    if (m_FileEdit->text().isEmpty()) {
        QToolTip::showText(m_FileEdit->mapToGlobal(QPoint(0, 0)), languageText(2367), m_FileEdit);
        return;
    }
    const bool wasRunning = m_upgradeRunning;
    m_upgradeRunning = !m_upgradeRunning;
    if (!wasRunning) {
        if (!m_model || !m_model->checkUpgradeSelection()) {
            m_upgradeRunning = false;
            return;
        }
        m_pbtnUpdate->setText(languageText(266));
        m_pbtnOpenFile->setEnabled(false);
        m_pdeleteDevice->setEnabled(false);
        m_upgrading = m_model->checkedDevices();
        for (DeviceIteminfo *d : qAsConst(m_upgrading))
            connect(d, &DeviceIteminfo::upgradeOver, this, &widget_device_table::onDeviceUpgradeOver,
                    Qt::UniqueConnection);
        // A device whose job cannot start reports its end at once: copy first.
        const QList<DeviceIteminfo *> devices = m_upgrading;
        for (DeviceIteminfo *d : devices)
            d->startFileUpgrade(m_firmwarePath);
        return;
    }
    if (confirm(2368, 45)) {
        setUpgradeIdle();
        for (DeviceIteminfo *d : qAsConst(m_upgrading)) {
            d->stopFileUpgrade(QString());
            DeviceApiEnv::instance()->releaseUpgradeFile();
        }
    } else if (!m_pbtnOpenFile->isEnabled()) {
        m_upgradeRunning = true;
    }
}

void widget_device_table::onDeviceUpgradeOver(qulonglong devID)
{
    DeviceIteminfo *ended = nullptr;
    for (DeviceIteminfo *d : qAsConst(m_upgrading))
        if (quint64(d->m_id) == devID)
            ended = d;
    if (!ended)
        return;
    m_upgrading.removeOne(ended);
    if (!m_upgrading.isEmpty())
        return;
    DeviceApiEnv::instance()->releaseUpgradeFile();
    m_upgradeRunning = false;
    setUpgradeIdle();
}

void widget_device_table::upgradeDevSlot(int row)
{
    DeviceIteminfo *d = m_model ? m_model->deviceAt(row) : nullptr;
    if (!d)
        return;
    // A check already under way is taken over by the operator; its answer
    // opens the prompt. Otherwise a new check asks the device. Either way
    // the spinner shows until the answer (at most its time).
    if (d->startOperatorUpgradeCheck())
        showSpinner();
}
