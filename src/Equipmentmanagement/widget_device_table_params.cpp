// The device list page's parameter flows: one device's parameter file
// exported after the operator typed its password again, parameter files
// imported into the checked devices, and users set on the checked devices.
// The device password reaches the device only as a salted proof; a device
// that hands out no salt is refused.
#include "widget_device_table.h"

#include "devauthcontext.h"
#include "devicesecurity.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "widget_device_configfile.h"
#include "widget_device_setuser.h"
#include "ydequipmentmodel.h"
#include "ydparamfile.h"
#include "ydtreeenv.h"
#include "ydverifypassword.h"

#include <QFile>
#include <QJsonArray>

using namespace ydsec;

namespace {
constexpr int kIndexExportSalt = 257;
constexpr int kIndexParam = 258;
constexpr int kTextNoDevice = 621;
constexpr int kTextFileTitle = 1071;
constexpr int kTextParamNoAnswer = 3448;   // the device refused the request or did not answer
constexpr int kTextParamBadAnswer = 1648;  // the device did not answer as expected
constexpr int kTextParamNotWritten = 1854;
} // namespace

void widget_device_table::getDeviceConfig(int row)
{
    DeviceIteminfo *d = m_model ? m_model->deviceAt(row) : nullptr;
    if (!d || d->m_password.isEmpty())
        return;
    auto *ask = new ydVerifyPassWord(nullptr, 0);
    ask->setPassword(d->m_password);
    {
        Dialog_Base dlg(ask, languageText(1664), this);
        const int r = dlg.exec();
        if (r == -1)
            return;
        if (!ask->confirmed()) {
            toast(languageText(1672), false);
            return;
        }
    }
    auto *file = new widget_device_configfile(1);
    Dialog_Base dlg(file, languageText(kTextFileTitle), this);
    if (dlg.exec() != 1)
        return;
    // A newer export replaces a running one: the earlier device's answers
    // would otherwise land in this file.
    endParamExport();
    m_paramExportPath = file->path();
    m_paramExportDevice = d;
    connect(d, &DeviceIteminfo::SendDeviceConfig, this, &widget_device_table::analysisDeviceInfo,
            Qt::UniqueConnection);
    if (d->httpClient())
        d->httpClient()->postJson(QStringLiteral("/API/Maintenance/TransKey/Get"), keyRequest({"base_salt"}),
                                  kIndexExportSalt, kTimeout);
}

void widget_device_table::endParamExport()
{
    if (m_paramExportDevice)
        disconnect(m_paramExportDevice, &DeviceIteminfo::SendDeviceConfig, this,
                   &widget_device_table::analysisDeviceInfo);
    m_paramExportDevice = nullptr;
}

void widget_device_table::analysisDeviceInfo(int index, QJsonObject obj, int res)
{
    auto *d = qobject_cast<DeviceIteminfo *>(sender());
    if ((index != kIndexExportSalt && index != kIndexParam) || !d || d != m_paramExportDevice)
        return;
    if (res != 0 || !YdParamFile::answered(obj)) {
        endParamExport();
        toast(languageText(kTextParamNoAnswer), false);
        return;
    }
    if (index == kIndexExportSalt) {
        requestParamFile(obj, d);
        return;
    }
    endParamExport();
    const QByteArray file = YdParamFile::exportedFile(obj);
    if (file.isEmpty()) {
        toast(languageText(kTextParamBadAnswer), false);
        return;
    }
    QFile f(m_paramExportPath);
    // A full disk shows only when the bytes leave the buffer: a file that
    // was not written whole is not announced as saved.
    const bool written = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(file) == file.size() && f.flush();
    f.close();
    if (written)
        YdTreeEnv::instance()->showSavedToast(m_paramExportPath);
    else
        toast(languageText(kTextParamNotWritten), false);
}

void widget_device_table::requestParamFile(const QJsonObject &saltReply, DeviceIteminfo *dev)
{
    // Without a salt the device gets its stored password only inside a
    // verified TLS channel; over plain HTTP it would travel in clear.
    const QJsonObject a =
        YdParamFile::authentication(YdParamFile::saltOf(saltReply), dev->m_password, overVerifiedHttps(dev));
    if (a.isEmpty()) {
        endParamExport();
        refuseWithoutKey();
        return;
    }
    if (dev->httpClient())
        dev->httpClient()->postJson(QStringLiteral("/API/Maintenance/ParamManagement/Get"),
                                    QJsonObject{{"version", "1.0"}, {"data", a}}, kIndexParam, kTimeout);
}

void widget_device_table::setDeviceConfig()
{
    const QList<DeviceIteminfo *> devices = m_model ? m_model->checkedDevices() : QList<DeviceIteminfo *>();
    if (devices.isEmpty()) {
        toast(languageText(kTextNoDevice), false);
        return;
    }
    auto *w = new widget_device_configfile(2, this);
    w->setDeviceList(devices);
    Dialog_Base dlg(w, languageText(kTextFileTitle), this);
    dlg.exec();
}

void widget_device_table::setDeviceSubUser()
{
    const QList<DeviceIteminfo *> devices = m_model ? m_model->checkedDevices() : QList<DeviceIteminfo *>();
    if (devices.isEmpty()) {
        toast(languageText(kTextNoDevice), false);
        return;
    }
    auto *w = new widget_device_setuser(this);
    w->setDeviceList(devices);
    Dialog_Base dlg(w, languageText(3246), this);
    dlg.exec();
}
