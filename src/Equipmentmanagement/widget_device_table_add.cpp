// Adding and editing devices on the device list page: a new device is staged
// with its own group and default channels, inserted by one database job per
// batch, then handed to the device list and the tree, its channels get their
// default alarm-linkage rows, and the logins start. Each batch keeps its own
// entries, so a second addition before the first has finished never inserts
// the first again.
#include "widget_device_table.h"

#include "databasewrap.h"
#include "dbevents.h"
#include "devicelogintype.h"
#include "devicerecordenv.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_settings.h"
#include "widget_device_add.h"
#include "ydchanneldata.h"
#include "yddevparamwrap.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "ydfounddevice.h"
#include "ydgroupdata.h"
#include "ydtreeenv.h"
#include "ydtreemodel.h"

#include <QDateTime>
#include <QDebug>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>

namespace {

constexpr int kRefusedDevicesText = 3513;

unsigned &pendingKeyCounter()
{
    static unsigned counter = 0;
    return counter;
}

// The stream a new channel opens with, from "gen/liveDefaultStream".
quint64 defaultStreamType()
{
    const int s = Model_Settings::qsettings()->value(QStringLiteral("gen/liveDefaultStream"), 1).toInt();
    return s == 1 || s == 2 ? quint64(s) : 0;
}

} // namespace

struct widget_device_table::Batch {
    QList<unsigned> keys;
    QList<quint64> stored; // ids of the devices the insert took, for their login
    YdEquipmentTable::NewDeviceMap rows; // what the insert job fills in
    bool spinner = false;
    bool reportRefused = true;
    ~Batch()
    {
        for (auto &e : rows) {
            delete e.device;
            delete e.group;
            qDeleteAll(e.channels);
        }
    }
};

void widget_device_table::stageDevice(DeviceIteminfo *device)
{
    if (!device)
        return;
    const unsigned key = pendingKeyCounter()++;
    PendingDevice p;
    p.device = device;
    p.deviceGroup = new ydGroupData;
    p.deviceGroup->setName(device->m_name);
    p.deviceGroup->parentId = 1;
    p.deviceGroup->groupType = 1;
    const int analog = device->m_analogNum + device->m_magicChannelNum;
    const quint64 stream = defaultStreamType();
    for (int i = 0; i < int(device->m_channelNum); ++i) {
        auto *c = new ydChannelData;
        if (device->paramWrap() && device->paramWrap()->isZeroChannel(i))
            c->row.Name = QStringLiteral("Zero Ch");
        else
            c->row.Name = i < analog ? QStringLiteral("%1%2").arg(languageText(1051)).arg(i + 1)
                                     : QStringLiteral("%1%2").arg(languageText(1052)).arg(i - analog + 1);
        c->row.NO = quint64(i);
        c->sortNumber = quint64(i);
        c->row.StreamType = stream;
        p.channels << c;
    }
    m_pendingDevices.insert(key, p);
    m_stagedKeys << key;
}

void widget_device_table::insertStaged(bool spinner, bool reportRefused)
{
    if (m_stagedKeys.isEmpty())
        return;
    auto *batch = new Batch;
    batch->keys = m_stagedKeys;
    batch->spinner = spinner;
    batch->reportRefused = reportRefused;
    m_stagedKeys.clear();
    for (unsigned key : qAsConst(batch->keys)) {
        const PendingDevice &p = m_pendingDevices[key];
        YdEquipmentTable::NewDeviceEntry e;
        e.device = new YdDeviceRecord(YdEquipmentModel::recordOf(p.device));
        e.group = new YdGroupRecord{0, p.deviceGroup->name(), p.deviceGroup->parentId, p.deviceGroup->groupType};
        for (ydChannelData *c : p.channels)
            e.channels << new YdChannelRecord(c->row);
        batch->rows.insert(int(key), e);
    }
    m_insertBatches << batch;
    m_jobsPosted = true;
    YdEquipmentTable().addDevices(&batch->rows, this);
    if (spinner)
        showSpinner();
}

void widget_device_table::addOnlineDevices(const QList<YdFoundDevice> &found, const QPoint &spinnerAt)
{
    if (found.isEmpty())
        return;
    QList<YdFoundDevice> devices = found;
    if (m_model)
        for (YdFoundDevice &f : devices)
            f.name = m_model->uniqueName(f.name, f.name);
    const bool single = devices.size() == 1;
    if (!single && YdTreeEnv::switches().addAndOpen)
        qDebug() << "addOnlineDevice devices count:" << devices.size();
    for (const YdFoundDevice &f : qAsConst(devices)) {
        auto *d = new DeviceIteminfo(true);
        int port = f.secondPort != 0 ? f.secondPort : f.firstPort;
        if (f.loginType == 1)
            port = f.firstPort;
        d->m_loginPortType = 3;
        d->m_version = f.softwareVersion;
        d->m_user = f.user;
        d->m_password = f.password;
        d->m_address = f.address;
        d->m_p2pId = f.p2pId;
        d->m_name = f.name;
        d->m_channelNum = uint(qMax(f.channelNum, 0));
        d->m_analogNum = f.analogNum;
        d->m_loginType = f.loginType;
        d->m_agreementText = YdEquipmentTable::manufacturerText(f.loginType);
        int kind = 0;
        if (f.classifyP2pId == 1) {
            bool isAddress = true;
            QString id = d->m_p2pId;
            d->m_ddnsServer = DeviceRecordEnv::config().defaultDdnsServer;
            setDeviceLoginType(isAddress, kind, id);
            d->m_p2pId = id;
        }
        d->m_hasP2pId = !d->m_p2pId.isEmpty();
        d->m_port = quint16(port);
        d->m_p2pType = kind;
        d->m_sysChannelNum = f.sysChannelNum;
        d->m_equipmentType = f.deviceTypeText;
        // The add-and-open build opens the one device once its record is
        // complete (announcing it before left its fields empty).
        if (single && YdTreeEnv::switches().addAndOpen)
            emit sendDeviceSig(d);
        stageDevice(d);
    }
    m_spinnerAt = spinnerAt;
    m_spinnerAtSet = true;
    insertStaged(true);
}

void widget_device_table::RevAddDevice(DeviceIteminfo *device)
{
    stageDevice(device);
    insertStaged();
}

bool widget_device_table::addDevice()
{
    auto *content = new Widget_Device_Add(nullptr);
    connect(content, &Widget_Device_Add::SendAddDevSig, this, &widget_device_table::RevAddDevice);
    Dialog_Base dlg(content, languageText(500), this);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.show();
    dlg.activateWindow();
    dlg.raise();
    content->focusNameField();
    const int result = dlg.exec();
    if (result == 1) {
        if (auto *device = qobject_cast<DeviceIteminfo *>(dlg.resultObject)) {
            stageDevice(device);
            insertStaged();
            return true;
        }
    }
    // The record is gone when the database refused it.
    if (YdTreeEnv::switches().addAndOpen && content->addSignalSent() && content->record()) {
        if (result == 0)
            emit OpenPreviewSig(content->record());
        else if (result == -1)
            DeleteLoginDevRes(content->record());
    }
    return false;
}

void widget_device_table::ModifyInfo(int Row)
{
    DeviceIteminfo *d = m_model ? m_model->deviceAt(Row) : nullptr;
    if (!d)
        return;
    d->stopDevLockTimedown();
    auto *content = new Widget_Device_Add(d);
    Dialog_Base dlg(content, languageText(593), this);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.show();
    dlg.activateWindow();
    dlg.raise();
    dlg.setFocus();
    // The dialog writes into the listed record itself: the fields it writes,
    // as they were, for an edit that the database refuses.
    const YdDeviceRecord before = YdEquipmentModel::recordOf(d);
    const QString ddnsBefore = d->m_ddnsServer;
    const bool checkedBefore = d->m_checked, firstLoginBefore = d->m_firstLoginPending, loggedInBefore = d->m_loggedIn;
    const auto restore = [&] {
        d->m_loginType = before.FactoryType;
        d->m_agreementText = before.AgreementType;
        d->m_webPort = quint16(before.WebPort);
        d->m_mediaPort = quint16(before.MediaPort);
        d->m_checkSelPortType = before.CheckSelPortType;
        d->m_basicAuthAllowed = before.AllowBasicAuth;
        d->m_loginPortType = before.LoginPortType;
        d->m_equipmentType = before.EquipmentType;
        d->m_name = before.Name;
        d->m_p2pType = before.LoginType;
        d->m_address = before.Address;
        d->m_p2pId = before.P2PID;
        d->m_hasP2pId = !before.P2PID.isEmpty();
        d->m_port = before.Port;
        d->m_user = before.User;
        d->m_password = before.Password;
        d->m_ddnsServer = ddnsBefore;
        d->m_checked = checkedBefore;
        d->m_firstLoginPending = firstLoginBefore;
        d->m_loggedIn = loggedInBefore;
    };
    const int result = dlg.exec();
    // The list may have changed while the dialog was open (a deletion
    // finished, a failed addition went): the edit goes to the device's row
    // now, and nowhere when the device has left the list.
    const int row = m_model->rowOf(d);
    if (result == 1 && dlg.resultObject && row >= 0) {
        auto *edited = qobject_cast<DeviceIteminfo *>(dlg.resultObject);
        if (edited && m_model->replaceDevice(row, edited)) {
            if (ydTreeModel *tree = ydTreeModel::instance()) {
                if (ydGroupData *group = tree->findGroup(quint64(edited->m_groupId))) {
                    group->setName(edited->m_name);
                    if (content->nameChanged())
                        tree->renameGroup(group);
                }
            }
            emit UpdataChannelTable(QModelIndex());
        } else if (edited == d) {
            // Not stored: the list keeps showing (and using) what is stored.
            restore();
            m_model->refreshAll();
        }
    }
    if (d->m_connStatus == DevConnStatus::AddressLocked && !d->m_lockSeconds.isEmpty())
        d->startDevLockTimedown();
    else
        d->stopDevLockTimedown();
}

void widget_device_table::UpdateImportPort(DeviceIteminfo *device)
{
    if (device && device->m_port == kLegacyPort)
        device->m_port = kNewPort;
}

void widget_device_table::onDevicesInserted()
{
    if (m_insertBatches.isEmpty())
        return;
    Batch *batch = m_insertBatches.takeFirst();
    const int n = batch->keys.size();
    ydTreeModel *tree = ydTreeModel::instance();
    QList<YdChannelRecord> alarmChannels;
    QStringList refused;
    for (unsigned key : qAsConst(batch->keys)) {
        PendingDevice &p = m_pendingDevices[key];
        const YdEquipmentTable::NewDeviceEntry &e = batch->rows.value(int(key));
        if (!p.device || !e.device || e.device->ID == 0) {
            // Not inserted: the device stays out of the list and the tree,
            // and the name reserved for it is free again. The dialog that
            // added it has closed as a success: the operator is told.
            if (p.device)
                refused << p.device->m_name;
            if (m_model && p.device)
                m_model->releaseName(p.device->m_name);
            delete p.device;
            delete p.deviceGroup;
            qDeleteAll(p.channels);
            p = PendingDevice();
            continue;
        }
        p.device->m_id = e.device->ID;
        p.device->m_groupId = e.device->GroupID;
        p.deviceGroup->setId(e.group->ID);
        for (int i = 0; i < p.channels.size() && i < e.channels.size(); ++i) {
            p.channels[i]->row = *e.channels[i];
            alarmChannels << *e.channels[i];
        }
        if (m_model)
            m_model->adoptDevice(p.device, n <= YdEquipmentModel::kLoginAtOnce);
        batch->stored << quint64(p.device->m_id);
        if (tree) {
            tree->addGroup(p.deviceGroup, false);
            tree->addChannels(p.channels);
        } else {
            delete p.deviceGroup;
            qDeleteAll(p.channels);
        }
        // The list and the tree own them now.
        p.deviceGroup = nullptr;
        p.channels.clear();
        p.device = nullptr;
    }
    if (m_model)
        m_model->refreshSorted();
    if (tree)
        tree->requestRefresh();
    if (!refused.isEmpty() && batch->reportRefused)
        YdTreeEnv::instance()->showToast(languageText(kRefusedDevicesText).arg(refused.join(QStringLiteral(", "))),
                                         false);
    m_alarmBatches << batch;
    DataBaseWrap::instance(QStringLiteral("Alarm"))->postSql([alarmChannels, page = this](ydDataBase *db) {
        qDebug() << "one times 000----" << QDateTime::currentDateTime();
        QSqlQuery q(db->database());
        const bool began = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!began)
            qDebug() << "alarm defaults: BEGIN failed:" << q.lastError().text();
        YdTreeEnv::instance()->addDefaultAlarmConfigs(db, alarmChannels);
        postDataBaseEvent(1030, 5, true, page);
        qDebug() << "one times 111----" << QDateTime::currentDateTime();
        if (began && !q.exec(QStringLiteral("COMMIT")))
            qDebug() << "alarm defaults: COMMIT failed:" << q.lastError().text();
    });
}

void widget_device_table::releaseBatches()
{
    // The destructor has let the jobs that write into them run.
    qDeleteAll(m_insertBatches);
    m_insertBatches.clear();
    qDeleteAll(m_alarmBatches);
    m_alarmBatches.clear();
}

void widget_device_table::onAlarmDefaultsWritten()
{
    if (m_alarmBatches.isEmpty())
        return;
    Batch *batch = m_alarmBatches.takeFirst();
    if (batch->spinner)
        YdTreeEnv::instance()->hideBusy();
    // Only the devices just added: the others keep the session state the
    // operator left them in (one deleted meanwhile is passed over).
    if (batch->keys.size() > YdEquipmentModel::kLoginAtOnce && m_model)
        m_model->startBatchLogin(batch->stored);
    for (unsigned key : qAsConst(batch->keys))
        m_pendingDevices.remove(key);
    delete batch;
}
