// Device-list export: the checked devices (JSON) or every device (XML,
// workbook) with the groups and channels of the device branch.
#include "yddevicelistfiles.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "widget_device_table.h"
#include "widget_dialogbase.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "ydgroupdata.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"
#include "ydverifypassword.h"
#include "ydviews.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QTemporaryFile>

#include <cstdio>
#include <functional>

namespace {
constexpr int kTextNoneChecked = 1847, kTextNotWritten = 1854, kTextObscuredOnly = 3382;
constexpr int kTextNewPhraseTitle = 3481, kTextOpenPhraseTitle = 3484;
constexpr int kTextReplace = 3496, kTextInformationTitle = 107;

YdListDevice listDeviceOf(const DeviceIteminfo *device)
{
    const YdDeviceRecord r = YdEquipmentModel::recordOf(device);
    YdListDevice d;
    d.id = r.ID;
    d.name = r.Name;
    d.address = r.Address;
    d.p2pId = r.P2PID;
    d.port = r.Port;
    d.webPort = r.WebPort;
    d.mediaPort = r.MediaPort;
    d.factoryType = r.FactoryType;
    d.agreementType = r.AgreementType;
    d.equipmentType = r.EquipmentType;
    d.loginType = r.LoginType;
    d.groupId = r.GroupID;
    d.channelNum = r.ChannelNum;
    d.devType = r.DevType;
    d.user = r.User;
    d.password = r.Password;
    d.loginPortType = r.LoginPortType;
    return d;
}

// Device lists carry device credentials: the file is the owner's alone
// before a byte of them is written, also when it replaces a wider one.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Writes the file through `fill`, which writes the whole of it at the path
// it is given. The list goes to a new owner-only file beside the target that
// then takes the target's place: a failure on the way leaves an earlier file
// of that name whole, and no wider mode of it ever holds credentials.
bool replaceFile(const QString &path, const std::function<bool(const QString &)> &fill)
{
    const QFileInfo target(path);
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    // Made 0600 by its creation; told again where the system widens it.
    if (!tmp.open())
        return false;
    tmp.setPermissions(kOwnerOnly);
    tmp.close();
    if (!fill(tmp.fileName()))
        return false;
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    tmp.setAutoRemove(false); // it is the target now
    return true;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    return replaceFile(path, [&bytes](const QString &at) {
        QFile f(at);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const bool ok = f.write(bytes) == bytes.size() && f.flush();
        f.close();
        return ok && f.error() == QFileDevice::NoError;
    });
}

void failure(int text)
{
    YdTreeEnv::instance()->showToast(languageText(text), false);
}

void written(const QString &path)
{
    YdTreeEnv::instance()->showSavedToast(path);
}
} // namespace

YdDeviceList YdDeviceListFiles::collect(bool checkedOnly) const
{
    YdDeviceList list;
    YdEquipmentModel *model = YdEquipmentModel::instance();
    if (model) {
        const QList<DeviceIteminfo *> devices = checkedOnly ? model->checkedDevices() : model->allDevices();
        for (DeviceIteminfo *d : devices)
            if (d)
                list.devices << listDeviceOf(d);
    }
    if (ydTreeModel *tree = ydTreeModel::instance()) {
        // The device branch only: no custom groups and no copies in them.
        for (ydGroupData *g : tree->groupItems())
            if (!g->isCustomGroup())
                list.groups << YdListGroup{qint64(g->id()), qint64(g->parentId), g->name()};
        for (ydChannelData *c : tree->allChannels(2)) {
            if (c->inCustomGroup())
                continue;
            YdListChannel ch;
            ch.id = qint64(c->row.ID);
            ch.groupId = qint64(c->row.GroupID);
            ch.deviceId = qint64(c->row.DeviceID);
            ch.number = qint64(c->row.NO);
            ch.streamType = qint64(c->row.StreamType);
            ch.name = c->row.Name;
            list.channels << ch;
        }
    }
    return list;
}

void YdDeviceListFiles::exportDevice()
{
    YdEquipmentModel *model = YdEquipmentModel::instance();
    if (!model || model->checkedDevices().isEmpty()) {
        failure(kTextNoneChecked);
        return;
    }
    QFileDialog dlg(m_page, QString(), QString(), QString());
    dlg.setObjectName(QStringLiteral("deviceListSaveDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(QStringLiteral("*.json"));
    // A name typed without an ending is the sealed JSON form the dialog offers.
    dlg.setDefaultSuffix(QStringLiteral("json"));
    dlg.setItemDelegate(new YdItemDelegate(&dlg));
    dlg.setViewMode(QFileDialog::Detail);
    // The XML and workbook forms only obscure the credentials, with a key
    // every installation knows; the operator is told before choosing.
    if (auto *grid = qobject_cast<QGridLayout *>(dlg.layout())) {
        auto *note = new QLabel(languageText(kTextObscuredOnly), &dlg);
        note->setObjectName(QStringLiteral("credentialNote"));
        note->setWordWrap(true);
        grid->addWidget(note, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    const QString path = dlg.selectedFiles().first();
    const QFileInfo info(path);
    lastUsedFolder() = info.absolutePath();
    // The XML and workbook forms hold every device with credentials only
    // obscured: they are written only when their ending is asked for.
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("xls")) {
        exportByXlsx(path);
    } else if (suffix == QLatin1String("xml")) {
        exportByXml(path);
    } else if (suffix == QLatin1String("json")) {
        exportByJson(path);
    } else {
        // Another ending ("cams.2024"): the JSON form under the name plus
        // ".json", which the dialog did not ask about.
        const QString json = path + QStringLiteral(".json");
        if (QFileInfo::exists(json)
            && !askConfirm(languageText(kTextReplace).arg(QFileInfo(json).fileName()),
                           languageText(kTextInformationTitle), m_page, Qt::WindowModal))
            return;
        exportByJson(json);
    }
}

bool YdDeviceListFiles::exportByXml(const QString &fileName)
{
    if (!writeFile(fileName, YdDeviceListFile::writeXml(collect(false)))) {
        failure(kTextNotWritten);
        return false;
    }
    written(fileName);
    return true;
}

bool YdDeviceListFiles::exportByXlsx(const QString &fileName)
{
    const YdDeviceList list = collect(false);
    if (!replaceFile(fileName, [&list](const QString &at) { return YdDeviceListFile::writeWorkbook(list, at); })) {
        failure(kTextNotWritten);
        return false;
    }
    written(fileName);
    return true;
}

bool YdDeviceListFiles::exportByJson(const QString &fileName)
{
    YdEquipmentModel *model = YdEquipmentModel::instance();
    if (!model || model->checkedDevices().isEmpty()) {
        failure(kTextNoneChecked);
        return false;
    }
    const QString passPhrase = askDeviceListPassword(true);
    if (passPhrase.isEmpty() || fileName.isEmpty())
        return false;
    const QJsonObject plain = YdDeviceListFile::plainDocument(collect(true), YdTreeEnv::switches().oemVariants);
    const QByteArray text = YdDeviceListFile::sealDocument(plain, passPhrase);
    // A failed encryption leaves no file rather than a file without its devices.
    if (text.isEmpty())
        return false;
    if (!writeFile(fileName, text)) {
        failure(kTextNotWritten);
        return false;
    }
    written(fileName);
    return true;
}

QString YdDeviceListFiles::askDeviceListPassword(bool forNewFile)
{
    auto *content = new ydVerifyPassWord(nullptr, 0);
    // A new file takes a pass phrase from the floor up; a file to open may be
    // an older one, sealed under a PIN of digits.
    content->setPassPhrase(forNewFile ? YdDeviceListFile::kMinPassPhraseChars : 0,
                           YdDeviceListFile::kMaxPassPhraseChars);
    Dialog_Base dlg(content, languageText(forNewFile ? kTextNewPhraseTitle : kTextOpenPhraseTitle), m_page);
    dlg.activateWindow();
    dlg.raise();
    return dlg.exec() == 1 && content->confirmed() ? content->text() : QString();
}
