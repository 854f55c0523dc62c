// The LAN search page's actions on one found device: the first password
// (activation), the network change (sealed multicast or the maker's SDK),
// password recovery over the device's web API, the P2P code, and the
// hand-over of devices to the device list.
#include "widget_device_online.h"

#include "dialog_base.h"
#include "httparam.h"
#include "lan_search_rules.h"
#include "multicast.pb.h"
#include "thread_handover.h"
#include "qbarcode.h"
#include "devicesecurity.h"
#include "recovererrors.h"
#include "recoverpswusepage.h"
#include "sdk_facade.h"
#include "widget_cipherstrength.h"
#include "widget_device_initialize.h"
#include "widget_device_modify_new.h"
#include "widget_device_online_add.h"
#include "widget_syncipc_password.h"
#include "widget_dialogbase.h"
#include "widgets_env.h"
#include "x25519.h"
#include "yd_discovery_datagram.h"
#include "ydcombobox.h"
#include "ydequipment.h"
#include "ydlineedit.h"
#include "ydmulticastsearch.h"
#include "ydonlinedevicesmodel.h"
#include "ydviews.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QPointer>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <utility>

namespace {

using M = YdOnlineDevicesModel;

LanSearchDeviceList *g_deviceList = nullptr;
std::function<void(QWidget *, int)> g_showBusy;
std::function<void()> g_hideBusy;

void toastFailure(int text)
{
    if (text != 0)
        WidgetsEnv::instance().toast(wText(text), false, yd_lansearch::kToastMs);
}

// Request indexes of the recovery's web API calls; the index routes the reply.
// A device whose certificate is not the one first seen there (or not
// acceptable at all) was sent nothing.
constexpr int kTextCertificateRefused = 3455;
// "The device did not answer in time."
constexpr int kNoAnswerText = 2405;
constexpr int kMovedOntoAnotherText = 3480;

enum RecoverIndex {
    kLoginRange = 166,
    kRules = recoverPswUsePage::kIndexRules,
    kTransKey = ydsec::kIndexTransKey,
    kSalt = recoverPswUsePage::kIndexSalt,
    kAuthRange = 177,
    kAuth = 178,
    kAuthSet = 180
};

} // namespace

void Widget_Device_Online::setDeviceList(LanSearchDeviceList *list) { g_deviceList = list; }
LanSearchDeviceList *Widget_Device_Online::deviceList() { return g_deviceList; }

void Widget_Device_Online::setBusyIndicator(std::function<void(QWidget *, int)> show, std::function<void()> hide)
{
    g_showBusy = std::move(show);
    g_hideBusy = std::move(hide);
}

void Widget_Device_Online::buildActivationBar(QHBoxLayout *bottom)
{
    m_pWidgetActivate = new QWidget(this);
    m_pWidgetActivate->setObjectName(QStringLiteral("m_pWidgetActivate"));
    auto *bar = new QHBoxLayout(m_pWidgetActivate);
    bar->setSpacing(15);
    bar->setContentsMargins(0, 0, 30, 0);
    m_pLineUser = new ydBaseLineEdit(m_pWidgetActivate);
    m_pLineUser->setObjectName(QStringLiteral("m_pLineUser"));
    m_pLineUser->setText(QStringLiteral("admin"));
    m_pLineUser->setReadOnly(true);
    m_pLinePassword = new ydLineEdit(m_pWidgetActivate);
    m_pLinePassword->setObjectName(QStringLiteral("m_pLinePassword"));
    m_pLinePassword->setShowPasswordEnabled(true);
    m_pWidStrength = new Widget_CipherStrength(m_pWidgetActivate);
    m_pLineConfirm = new ydLineEdit(m_pWidgetActivate);
    m_pLineConfirm->setObjectName(QStringLiteral("m_pLineConfirm"));
    m_pLineConfirm->setShowPasswordEnabled(true);
    m_pBtnActivate = new QPushButton(wText(2353), m_pWidgetActivate);
    m_pBtnActivate->setObjectName(QStringLiteral("tablebtn"));
    m_pBtnActivate->setAccessibleName(QStringLiteral("m_pBtnActivate"));
    m_pBtnActivate->setMinimumSize(75, 25);
    bar->addWidget(new QLabel(wText(734), m_pWidgetActivate));
    bar->addWidget(m_pLineUser);
    bar->addWidget(new QLabel(wText(174), m_pWidgetActivate));
    bar->addWidget(m_pLinePassword);
    bar->addWidget(m_pWidStrength);
    bar->addWidget(new QLabel(wText(2347), m_pWidgetActivate));
    bar->addWidget(m_pLineConfirm);
    bar->addWidget(m_pBtnActivate);
    m_pWidgetActivate->hide();
    bottom->addWidget(m_pWidgetActivate);
    connect(m_pLinePassword, &QLineEdit::textChanged, m_pWidStrength, &Widget_CipherStrength::onPasswordEditTextChange);
    connect(m_pBtnActivate, &QPushButton::clicked, this, &Widget_Device_Online::onBtnActivateClicked);
}

void Widget_Device_Online::setSearchButtonsEnabled(bool on)
{
    m_pBtnRefresh->setEnabled(on);
    m_pBtnFlilterSearch->setEnabled(on);
    m_pBtnBatchActivate->setEnabled(on);
}

bool Widget_Device_Online::sendSealed(const QByteArray &multiId, const QByteArray &peerKey, const std::string &plain)
{
    std::string sealed;
    if (!encrypt(m_x25519, peerKey.toStdString(), plain, sealed, true))
        return false;
    const QByteArray datagram =
        yd_discovery::buildSealedRequest(m_publicKey, multiId, QByteArray::fromStdString(sealed));
    if (datagram.isEmpty() || !m_transport)
        return false;
    m_pendingIds.insert(multiId, peerKey);
    m_transport->send(datagram);
    if (!m_requestTimer->isActive())
        m_requestTimer->start();
    setSearchButtonsEnabled(false);
    return true;
}

// ---- activation -----------------------------------------------------------

void Widget_Device_Online::OnBtnBatchActivateClicked()
{
    m_batchMode = !m_batchMode;
    m_pWidgetActivate->setVisible(m_batchMode);
    if (m_batchMode) {
        M::instance()->sortEnabled = true;
        m_table->sortByColumn(M::ColStatus, Qt::AscendingOrder);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{m_pBtnRefresh, m_pBtnFlilterSearch, m_pBtnAddDevice,
                                                       m_pBtnCancel, m_pComDevType})
        w->setEnabled(!m_batchMode);
}

void Widget_Device_Online::DevTypeChange(int)
{
    if (!m_requestTimer->isActive())
        m_pBtnBatchActivate->setEnabled(m_pComDevType->currentData().toInt() == 0);
}

void Widget_Device_Online::onBtnActivateClicked()
{
    if (map_login_type(m_protocolType) != family_maker)
        return;
    const QString user = m_pLineUser->text(), password = m_pLinePassword->text(), confirm = m_pLineConfirm->text();
    if (user.isEmpty() || password.isEmpty()) {
        toastFailure(2349);
        return;
    }
    if (confirm.isEmpty()) {
        toastFailure(2350);
        return;
    }
    if (password != confirm) {
        toastFailure(2351);
        return;
    }
    QList<YdEquipment *> candidates = M::instance()->takeActivationCandidates();
    if (candidates.isEmpty())
        return;
    QList<YdEquipment *> recorders;
    for (YdEquipment *e : candidates)
        if (yd_lansearch::canSyncIpcPassword(e->deviceTypeCode, e->deviceVersion))
            recorders << e;
    bool sync = false;
    QString ipcPassword;
    if (!recorders.isEmpty()) {
        QList<QPointer<YdEquipment>> guarded;
        for (YdEquipment *e : candidates)
            guarded << e;
        auto *content = new widget_syncIpc_password;
        content->setDeviceList(recorders);
        Dialog_Base frame(content, wText(2826), this);
        if (frame.exec() != 1)
            return;
        sync = content->isSyncChecked();
        ipcPassword = content->ipcPassword();
        // A search may have cleared the table while the question was open.
        candidates.clear();
        for (const QPointer<YdEquipment> &e : guarded)
            if (e)
                candidates << e.data();
        if (candidates.isEmpty())
            return;
    }
    // First what would be sent where; nothing leaves before the operator
    // has seen the targets.
    QList<QPair<QPointer<YdEquipment>, DEV_INFO_S *>> sends;
    for (YdEquipment *row : candidates) {
        DEV_INFO_S *entry = nullptr;
        for (DEV_INFO_S *f : m_foundDevices)
            if (!row->macAddress.isEmpty() && f->macAddress == row->macAddress) {
                entry = f;
                break;
            }
        if (!entry || entry->activated)
            continue;
        if (entry->keyConflict || row->keyConflict) {
            row->showStatusText(wText(kTextKeyConflict));
            continue;
        }
        QString message;
        if (!yd_lansearch::meetsDeviceRule(*entry, user, password, message)) {
            row->showStatusText(message);
            continue;
        }
        sends << qMakePair(QPointer<YdEquipment>(row), entry);
    }
    if (sends.isEmpty())
        return;
    QList<const DEV_INFO_S *> targets;
    for (const auto &s : qAsConst(sends))
        targets << s.second;
    const quint64 generation = m_tableGeneration;
    if (!confirmPasswordTargets(targets) || generation != m_tableGeneration)
        return;
    m_devicesToAddList.clear();
    m_pendingActivations.clear();
    m_userName = user;
    m_userPassword = password;
    m_changeNetAfterActivation = false;
    for (const auto &s : qAsConst(sends)) {
        YdEquipment *row = s.first.data();
        DEV_INFO_S *entry = s.second;
        if (!row || !ownsRecord(entry))
            continue;
        m_pendingActivations << row;
        entry->syncIpcPassword = sync;
        entry->ipcPassword = ipcPassword;
        M::instance()->busy = true;
        m_pBtnActivate->setEnabled(false);
        if (!m_activationTimer->isActive())
            m_activationTimer->start(timing().activationMs);
        if (!sendSetPassword(entry, password))
            m_pendingActivations.removeAll(row);
    }
}

QString Widget_Device_Online::keyFingerprint(const QByteArray &key)
{
    if (key.isEmpty())
        return QStringLiteral("-");
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).left(8).toHex().toUpper();
    QStringList pairs;
    for (int i = 0; i < digest.size(); i += 2)
        pairs << QString::fromLatin1(digest.mid(i, 2));
    return pairs.join(QLatin1Char(':'));
}

bool Widget_Device_Online::confirmPasswordTargets(const QList<const DEV_INFO_S *> &targets)
{
    if (targets.isEmpty())
        return false;
    QStringList lines{wText(kTextPasswordSentTo)};
    for (const DEV_INFO_S *t : targets)
        lines << QStringLiteral("%1   %2   %3").arg(t->ipAddress, t->macAddress, keyFingerprint(t->devicePublicKey));
    if (targets.size() > 1)
        lines << QString() << wText(kTextOnePasswordMany).arg(targets.size());
    return askConfirm(lines.join(QLatin1Char('\n')), wText(74), this, Qt::ApplicationModal);
}

void Widget_Device_Online::modifyPassword(QString user, QString password, DEV_INFO_S *info, bool bchange)
{
    m_userName = user;
    m_userPassword = password;
    m_changeNetAfterActivation = bchange;
    if (!info)
        return;
    if (info->activated)
        encodeModify_net(info->deviceId.toStdString(), user, password, info);
    else
        sendSetPassword(info, password);
}

bool Widget_Device_Online::sendSetPassword(DEV_INFO_S *info, const QString &password)
{
    if (!info)
        return false;
    multicast::DecRequest request;
    auto *body = request.mutable_set_password();
    body->set_password(password.toStdString());
    body->set_sync_ipc_pwd(info->syncIpcPassword);
    body->set_conn_ipc_pwd(info->ipcPassword.toStdString());
    std::string plain;
    if (!request.SerializeToString(&plain))
        return false;
    // The password travels only sealed for this one device.
    return sendSealed(info->deviceId, info->devicePublicKey, plain);
}

YdEquipment *Widget_Device_Online::findRecordByDeviceId(const QByteArray &multiId) const
{
    for (YdEquipment *e : M::instance()->devices())
        if (e->deviceId == multiId)
            return e;
    return nullptr;
}

void Widget_Device_Online::hasSetPwd(const multicast::DecReply_SetPassword &reply, const QByteArray &multiId)
{
    const int result = int(reply.result());
    YdEquipment *row = findRecordByDeviceId(multiId);
    const yd_lansearch::ResultMeaning meaning = yd_lansearch::setPasswordResult(result);
    if (!meaning.success || !row || row->activated) {
        setSearchButtonsEnabled(true);
        m_requestTimer->stop();
        // texts: 1822 1823 1825-1827 2828
        toastFailure(meaning.text);
        // In a batch the toast alone does not say which device refused.
        if (row && !meaning.success && meaning.text != 0) {
            // texts: 1822 1823 1825-1827 2828
            row->showStatusText(wText(meaning.text));
        }
    } else {
        m_requestTimer->stop();
        row->userName = m_userName;
        row->password = m_userPassword;
        const bool listed = g_deviceList && g_deviceList->contains(row->p2pId, row->ipAddress, row->mediaPort,
                                                                   row->webPort, row->macAddress);
        if (listed)
            g_deviceList->setPasswordByMac(row->macAddress, m_userPassword);
        else if (!m_changeNetAfterActivation)
            m_devicesToAddList << row;
        row->activated = true;
        DEV_INFO_S *target = nullptr;
        for (DEV_INFO_S *f : m_foundDevices)
            if (f->deviceId == multiId) {
                f->activated = true;
                target = f;
            }
        if (m_changeNetAfterActivation && target)
            encodeModify_net(target->deviceId.toStdString(), m_userName, m_userPassword, target);
        else
            setSearchButtonsEnabled(true);
    }
    if (row)
        m_pendingActivations.removeAll(row);
    if (!m_pendingActivations.isEmpty())
        return;
    if (!m_changeNetAfterActivation) {
        m_activationTimer->stop();
        M::instance()->busy = false;
        if (!m_devicesToAddList.isEmpty())
            emit AddOnlineDeviceRequest();
    }
    enableOutsideBatchMode();
    if (m_pComDevType->currentData().toInt() == 0) {
        m_pBtnActivate->setEnabled(true);
        m_pBtnBatchActivate->setEnabled(true);
    }
    M::instance()->resort();
}

void Widget_Device_Online::onActivationTimeout()
{
    m_activationTimer->stop();
    M::instance()->busy = false;
    // A device that never answered (its request or answer lost) is named on
    // its row; those that did answer are activated and go to the device list
    // as when every device answers, instead of being left out unsaid.
    const QList<YdEquipment *> silent = m_pendingActivations;
    m_pendingActivations.clear();
    for (YdEquipment *row : silent)
        if (row)
            row->showStatusText(wText(kNoAnswerText));
    if (!silent.isEmpty())
        toastFailure(kNoAnswerText);
    if (!m_changeNetAfterActivation && !m_devicesToAddList.isEmpty())
        emit AddOnlineDeviceRequest();
    m_pBtnBatchActivate->setEnabled(true);
    m_pBtnActivate->setEnabled(true);
    enableOutsideBatchMode();
    M::instance()->resort();
}

void Widget_Device_Online::enableOutsideBatchMode()
{
    if (m_batchMode)
        return; // the activation bar keeps them off
    for (QPushButton *b : {m_pBtnRefresh, m_pBtnFlilterSearch, m_pBtnAddDevice, m_pBtnCancel})
        b->setEnabled(true);
}

// ---- network change -------------------------------------------------------

DEV_INFO_S *Widget_Device_Online::recordForRow(int row, bool byMac) const
{
    const QList<YdEquipment *> rows = M::instance()->devices();
    if (row < 0 || row >= int(m_foundDevices.size()) || row >= rows.size())
        return nullptr;
    const YdEquipment *e = rows.at(row);
    const auto sameMac = [e](const DEV_INFO_S *f) { return !e->macAddress.isEmpty() && f->macAddress == e->macAddress; };
    const auto sameIp = [e](const DEV_INFO_S *f) { return f->ipAddress == e->ipAddress; };
    for (DEV_INFO_S *f : m_foundDevices)
        if (byMac ? sameMac(f) : sameIp(f))
            return f;
    // The found list keeps the order of arrival, the table its own sort: a
    // position names another device, so only the row's own MAC or address
    // finds its record.
    for (DEV_INFO_S *f : m_foundDevices)
        if (byMac ? sameIp(f) : sameMac(f))
            return f;
    return nullptr;
}

void Widget_Device_Online::EidtedDevInfoRespone(int row)
{
    DEV_INFO_S *record = recordForRow(row, true);
    if (!record)
        return;
    YdEquipment *rowRecord = M::instance()->devices().at(row);
    if (!record->activated && M::build().koral) {
        toastFailure(2776);
        return;
    }
    if (record->activated && record->deviceId.isEmpty()) {
        // Found through the SDK: changed through it. The dialog edits a copy:
        // a search may free the page's records while it is open.
        DEV_INFO_S edited = *record;
        auto *content = new widget_device_modify_new(nullptr, &edited);
        connect(content, &widget_device_modify_new::ModifyOnlineDevRequest, this,
                &Widget_Device_Online::ModifyOnlineDevRespone, Qt::UniqueConnection);
        Dialog_Base frame(content, wText(74), this);
        m_modifyDialog = content;
        const int result = frame.exec();
        m_modifyDialog.clear();
        if (result == 0) {
            resetTable();
            SearchOnlineDev();
        }
        return;
    }
    if (!record->wiredConnected && record->activated) {
        toastFailure(2550); // nothing the dialog could change
        return;
    }
    // The dialog edits a copy: a search may free the page's records (and
    // rows) while it is open.
    DEV_INFO_S edited = *record;
    QPointer<YdEquipment> rowGuard(rowRecord);
    auto *content = new widget_Device_Initialize;
    content->setDevice(&edited);
    if (!record->wiredConnected)
        content->hideNetworkFields();
    if (record->activated && !record->deviceId.isEmpty())
        content->setModifyMode();
    Dialog_Base frame(content, wText(74), this);
    const quint64 generation = m_tableGeneration;
    // A search that cleared the table while the dialog was open freed the
    // record; a new one may sit at its address.
    if (frame.exec() != 1 || generation != m_tableGeneration || !ownsRecord(record) || !rowGuard)
        return;
    QString user, password;
    DEV_INFO_S *target = nullptr;
    bool changed = false;
    content->takeResult(user, password, target, changed);
    if (!target)
        return;
    // The new address is the device's only when it agrees to it (see hasUdpInfo).
    m_netChange = {record, edited.ipAddress, edited.netmask, edited.gateway, edited.networkMode};
    record->syncIpcPassword = edited.syncIpcPassword;
    record->ipcPassword = edited.ipcPassword;
    target = record;
    if (record->keyConflict || rowRecord->keyConflict) {
        rowRecord->showStatusText(wText(kTextKeyConflict));
        return;
    }
    if (!confirmPasswordTargets({record}) || generation != m_tableGeneration || !ownsRecord(record) || !rowGuard)
        return;
    m_editedRow = rowRecord;
    m_editedRecord = record;
    m_devicesToAddList.clear();
    m_pendingActivations.clear();
    m_userName = user;
    m_userPassword = password;
    m_changeNetAfterActivation = changed;
    if (target->activated) {
        encodeModify_net(target->deviceId.toStdString(), user, password, target);
    } else {
        m_pendingActivations << rowRecord;
        sendSetPassword(target, password);
    }
}

void Widget_Device_Online::encodeModify_net(std::string id, QString usr, QString pwd, DEV_INFO_S *dev)
{
    if (!dev)
        return;
    multicast::DecRequest request;
    auto *body = request.mutable_update_info();
    body->set_username(usr.toStdString());
    body->mutable_dev_info();
    std::string plain;
    if (!request.SerializeToString(&plain))
        return;
    const QByteArray multiId = QByteArray::fromStdString(id);
    // Marked before sending: a quick answer must find the state set.
    m_awaitingNonce = true;
    m_nonce.clear();
    m_targetRecord = dev;
    m_userName = usr;
    m_userPassword = pwd;
    if (!sendSealed(multiId, dev->devicePublicKey, plain))
        m_awaitingNonce = false;
}

void Widget_Device_Online::sendModifyNet()
{
    DEV_INFO_S *target = m_targetRecord;
    if (!target)
        return;
    multicast::DecRequest request;
    auto *body = request.mutable_update_info();
    body->set_username(m_userName.toStdString());
    const QByteArray digest = yd_lansearch::passwordDigest(m_userPassword, m_nonce);
    body->set_pwd_digest(digest.constData(), size_t(digest.size()));
    body->set_nonce(m_nonce.constData(), size_t(m_nonce.size()));
    auto *info = body->mutable_dev_info();
    // The edited settings when this device's were edited, else the ones the
    // caller wrote into its record.
    const bool edited = m_netChange.record == target;
    info->set_wired_ip((edited ? m_netChange.ip : target->ipAddress).toStdString());
    info->set_wired_mask((edited ? m_netChange.mask : target->netmask).toStdString());
    info->set_wired_gw((edited ? m_netChange.gateway : target->gateway).toStdString());
    info->set_dhcp((edited ? m_netChange.mode : target->networkMode) != QLatin1String("static"));
    for (int field : {14, 15, 16, 21})
        body->add_update_fields(quint32(field));
    std::string plain;
    if (!request.SerializeToString(&plain))
        return;
    m_netChangePending = true;
    if (!sendSealed(target->deviceId, target->devicePublicKey, plain))
        m_netChangePending = false;
}

void Widget_Device_Online::hasUdpInfo(const multicast::DecReply_UpdateInfo &reply, const QByteArray &multiId)
{
    // The operator may have started a change of another device since: a
    // late answer of the first would otherwise take the second's place.
    if (!m_targetRecord || m_targetRecord->deviceId != multiId) {
        qWarning().noquote() << "LAN search: network change answer of" << multiId
                             << "which is not the device being changed; it is ignored";
        return;
    }
    if (m_awaitingNonce) {
        m_nonce = QByteArray::fromStdString(reply.nonce());
        m_awaitingNonce = false;
        sendModifyNet();
        return;
    }
    const int result = int(reply.result());
    const yd_lansearch::ResultMeaning meaning = yd_lansearch::updateInfoResult(result);
    if (reply.nonce().empty() && meaning.success && m_netChangePending) {
        m_netChangePending = false;
        m_requestTimer->stop();
        if (m_targetRecord && m_netChange.record == m_targetRecord) {
            m_targetRecord->ipAddress = m_netChange.ip;
            m_targetRecord->netmask = m_netChange.mask;
            m_targetRecord->gateway = m_netChange.gateway;
            m_targetRecord->networkMode = m_netChange.mode;
        }
        m_netChange = NetChange();
        YdEquipment *row = m_editedRow;
        if (row && m_targetRecord) {
            row->ipAddress = m_targetRecord->ipAddress;
            row->networkMode = m_targetRecord->networkMode;
        }
        if (row) {
            bool listed = false, conflict = false;
            if (g_deviceList) {
                for (const LanSearchDeviceList::Listed &d : g_deviceList->devices()) {
                    if (!row->macAddress.isEmpty() && d.mac == row->macAddress) {
                        listed = true;
                        continue;
                    }
                    if ((d.address == row->ipAddress && (d.port == row->mediaPort || d.port == row->webPort)) ||
                        (!d.p2pId.isEmpty() && d.p2pId == row->p2pId))
                        conflict = true;
                }
            }
            if (!conflict) {
                const bool dhcp = row->networkMode == QLatin1String("dhcp");
                if (!listed) {
                    row->userName = m_userName;
                    row->password = m_userPassword;
                    if (!dhcp) {
                        m_devicesToAddList = {row};
                        emit AddOnlineDeviceRequest();
                    }
                } else if (!dhcp) {
                    g_deviceList->moveDevice(row->macAddress, row->ipAddress, m_userPassword);
                } else {
                    m_dhcpMoves.insert(row->macAddress, m_userPassword);
                }
            } else if (listed) {
                // The device moved, but its entry cannot follow it onto
                // another entry's address: the operator is told, or the
                // device would just go offline in the list.
                WidgetsEnv::instance().toast(wText(kMovedOntoAnotherText).arg(row->deviceName, row->ipAddress), false,
                                             yd_lansearch::kToastMs);
            }
        }
        refresh(true);
        return;
    }
    if (reply.nonce().empty()) {
        m_requestTimer->stop();
        m_awaitingNonce = false;
        m_netChangePending = false;
        m_netChange = NetChange(); // the device stays where it is
        // texts: 1822-1824
        toastFailure(meaning.text);
    }
    setSearchButtonsEnabled(true);
}

void Widget_Device_Online::ModifyOnlineDevRespone(DEV_INFO_S *info)
{
    if (!info)
        return;
    const QJsonObject request{
        {QStringLiteral("user"), info->userName},
        {QStringLiteral("password"), info->password},
        {QStringLiteral("dns1"), info->dns1},
        {QStringLiteral("dns2"), info->dns2},
        {QStringLiteral("change ip"), info->ipAddress},
        {QStringLiteral("original ip"), info->originalIp},
        {QStringLiteral("netmask"), info->netmask},
        {QStringLiteral("gateway"), info->gateway},
        {QStringLiteral("mac addr"), info->macAddress},
        {QStringLiteral("web port"), int(info->webPort)},
        {QStringLiteral("media port"), int(info->mediaPort)},
        {QStringLiteral("network mode"), info->networkMode},
        {QStringLiteral("point to point"), false},
    };
    // The type code goes as an exact 64-bit number, which QJsonValue (a
    // double) would round: it is written into the text as digits.
    QByteArray text = QJsonDocument(request).toJson(QJsonDocument::Compact);
    text.chop(1);
    text += ",\"device type ull\":" + QByteArray::number(info->deviceTypeCode) + "}";
    if (!m_modifyThread) {
        m_modifyThread = new QThread(this);
        m_modifyWorker = new zez::CallTarget;
        m_modifyWorker->moveToThread(m_modifyThread);
        connect(m_modifyThread, &QThread::finished, m_modifyWorker, &QObject::deleteLater);
        m_modifyThread->start();
    }
    const int job = ++m_modifyJobIndex;
    m_modifyResultTimer->start(timing().modifyResultMs);
    QPointer<Widget_Device_Online> page(this);
    // The request reaches the worker's thread through the hand-over the
    // thread sanitizer sees.
    zez::runOn(m_modifyWorker, [page, text, job] {
        const int ret = sdk_set_device_network_info(0, text.constData());
        // Whether the page is still there is asked on its own thread, where
        // it is deleted, not between that check and the emit here.
        zez::runOnAppThread([page, job, ret] {
            if (page)
                emit page->modifyDevInfoFinish(job, ret);
        });
    });
    if (g_showBusy)
        g_showBusy(this, 30);
    if (auto *dialog = qobject_cast<Widget_DialogBase *>(m_modifyDialog.data()))
        emit dialog->doneRequest(0, nullptr);
}

void Widget_Device_Online::onModifyFinished(int index, int ret)
{
    if (index != m_modifyJobIndex || !m_modifyResultTimer->isActive())
        return;
    if (g_hideBusy)
        g_hideBusy();
    if (ret != 0)
        toastFailure(929);
    else
        WidgetsEnv::instance().toast(wText(922), true, yd_lansearch::kToastMs);
    m_modifyResultTimer->stop();
}

// ---- password recovery ----------------------------------------------------

void Widget_Device_Online::onRecoverPwdClicked(int row)
{
    m_certRefusalShown = false;
    m_recoverFailureShown = false;
    if (DEV_INFO_S *record = recordForRow(row, false))
        startRecoverPassword(record);
}

void Widget_Device_Online::startRecoverPassword(DEV_INFO_S *record)
{
    if (record->supportRecover && record->useRecover && !record->firstLogin) {
        m_recoverReplies = 0;
        m_authCtx.clearRecoverInfo();
        m_authCtx.setPasswordEncryption(record->passwordEnc);
        m_http->postJson(yd_lansearch::deviceUrl(record->ipAddress, record->webPort,
                                                 QStringLiteral("API/RecoverPassword/Authorization/Range")),
                         {}, record, kAuthRange);
        m_http->postJson(yd_lansearch::deviceUrl(record->ipAddress, record->webPort,
                                                 QStringLiteral("API/RecoverPassword/Authorization/Get")),
                         {}, record, kAuth);
        return;
    }
    requestLoginRange(record);
}

void Widget_Device_Online::requestLoginRange(DEV_INFO_S *record)
{
    const int kind = int((record->deviceTypeCode >> 40) & 0xF);
    if (record->deviceTypeCode != 0 && kind == 7) {
        recvLoginRange(record, QJsonObject()); // switches recover no passwords
        return;
    }
    m_http->postJson(yd_lansearch::deviceUrl(record->ipAddress, record->webPort, QStringLiteral("API/Login/Range")),
                     {}, record, kLoginRange);
}

bool Widget_Device_Online::ownsRecord(const void *record) const
{
    for (const DEV_INFO_S *f : m_foundDevices)
        if (f == record)
            return true;
    return false;
}

void Widget_Device_Online::dispatchHttpResp(QString, int result, void *context, int index, QJsonObject reply)
{
    if (!ownsRecord(context))
        return; // a reply of a cleared search
    auto *record = static_cast<DEV_INFO_S *>(context);
    if (result == Httparam::kResultCertificateRefused) {
        // Said once a recovery: its parallel queries are refused alike. The
        // capability query's own "not supported" would mislead.
        if (!m_certRefusalShown)
            toastFailure(kTextCertificateRefused);
        m_certRefusalShown = true;
        if (index == kLoginRange)
            return;
    }
    const int before = m_recoverReplies;
    switch (index) {
    case kLoginRange: recvLoginRange(record, reply); return;
    case kRules:
    case kTransKey:
    case kSalt:
        // The open recover page's key, salt or account-rule request.
        if (record == m_keyRecord)
            if (auto done = m_keyReplies.take(index))
                done(reply, result);
        return;
    case kAuthRange:
        if (result != 0) {
            qDebug() << "Get Recover Password Auth Range Failed!";
            showRecoverQueryFailure(reply, result);
            return;
        }
        m_authCtx.setRecoverPswAuthRange(reply);
        ++m_recoverReplies;
        break;
    case kAuth:
        if (result != 0) {
            qDebug() << "Get Recover Password Auth Failed!";
            showRecoverQueryFailure(reply, result);
            return;
        }
        m_authCtx.setRecoverPswAuth(reply);
        ++m_recoverReplies;
        break;
    case kAuthSet: recvRecoverSetResult(reply, result); return;
    default: return;
    }
    if (before == 1 && m_recoverReplies == 2)
        openRecoverPage(record);
}

void Widget_Device_Online::showRecoverQueryFailure(const QJsonObject &reply, int result)
{
    // The recover page does not open: the operator is told why, once for
    // the two queries.
    if (m_recoverFailureShown || result == Httparam::kResultCertificateRefused)
        return;
    m_recoverFailureShown = true;
    if (result == Httparam::kResultNoReply) {
        toastFailure(kNoAnswerText);
        return;
    }
    const int text = yd::comm::recoverErrorText(reply.value(QLatin1String("error_code")).toVariant().toString());
    toastFailure(text != 0 ? text : 1648);
}

void Widget_Device_Online::recvLoginRange(DEV_INFO_S *record, const QJsonObject &reply)
{
    if (!reply.value(QLatin1String("data")).isObject()) {
        toastFailure(1822);
        return;
    }
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    auto readBool = [&](const char *key, bool &field) {
        if (data.contains(QLatin1String(key)))
            field = data.value(QLatin1String(key)).toBool();
    };
    readBool("support_recover_password", record->supportRecover);
    readBool("use_recover_password", record->useRecover);
    readBool("password_enc", record->passwordEnc);
    readBool("first_login_flag", record->firstLogin);
    if (data.value(QLatin1String("password")).isObject()) {
        const QJsonObject p = data.value(QLatin1String("password")).toObject();
        record->pwdMinLength = p.value(QLatin1String("min_len")).toInt(record->pwdMinLength);
        record->pwdMaxLength = p.value(QLatin1String("max_len")).toInt(record->pwdMaxLength);
    }
    if (record->supportRecover && record->useRecover && !record->firstLogin)
        startRecoverPassword(record);
    else
        toastFailure(1822);
}

void Widget_Device_Online::openRecoverPage(DEV_INFO_S *record)
{
    // The page is modal and a search may clear the table meanwhile: the
    // record is used only while the table is still the one it came from.
    const quint64 generation = m_tableGeneration;
    auto *content = new recoverPswUsePage;
    content->setAuthContext(m_authCtx);
    // The maintenance client verifies the peer of its https requests.
    content->setVerifiedTransport(
        yd_lansearch::deviceUrl(record->ipAddress, record->webPort, QString()).startsWith(QLatin1String("https:")));
    if (!record->passwordEnc)
        content->setPasswordLength(record->pwdMaxLength, record->pwdMinLength);
    content->setKeyRoad([this, record, generation](const QString &path, int index, const QJsonObject &request,
                                                   recoverPswUsePage::KeyReply done) {
        if (generation != m_tableGeneration)
            return false;
        // The page's key and account-rule requests; their replies go back to it.
        if (index != kRules && index != kTransKey && index != kSalt)
            return false;
        if (!m_http->postJson(yd_lansearch::deviceUrl(record->ipAddress, record->webPort, path.mid(1)), request,
                              record, index))
            return false;
        m_keyReplies.insert(index, std::move(done));
        m_keyRecord = record;
        return true;
    });
    Dialog_Base frame(content, wText(1759), this);
    const int result = frame.exec();
    m_keyReplies.clear();
    if (result != 1 || generation != m_tableGeneration || !ownsRecord(record))
        return;
    // The body holds the new password, sealed: never logged all the same.
    m_http->postJson(yd_lansearch::deviceUrl(record->ipAddress, record->webPort,
                                             QStringLiteral("API/RecoverPassword/Authorization/Set")),
                     content->requestBody(), record, kAuthSet);
}

void Widget_Device_Online::recvRecoverSetResult(const QJsonObject &reply, int result)
{
    if (result == Httparam::kResultCertificateRefused)
        return; // said already, nothing was sent
    const yd_lansearch::ResultMeaning meaning = yd_lansearch::recoverSetResult(reply);
    if (meaning.success) {
        // texts: 273
        WidgetsEnv::instance().toast(wText(meaning.text), true, yd_lansearch::kToastMs);
        return;
    }
    // The new password did not take: that is always said, also when the
    // device gave no answer or a reason of its own.
    if (result == Httparam::kResultNoReply)
        toastFailure(kNoAnswerText);
    else
        // texts: 2509 2513 2514 2959-2963, else 1648
        toastFailure(meaning.text != 0 ? meaning.text : 1648);
}

void Widget_Device_Online::GetP2PIDInfoRespone(int row)
{
    auto *content = new Widget_QBarcode;
    content->setCode(M::instance()->p2pIdAt(row), QString());
    Dialog_Base frame(content, wText(589), this);
    frame.exec();
}

// ---- adding found devices -------------------------------------------------

void Widget_Device_Online::AddDeviceRespone(int row)
{
    const QList<YdEquipment *> rows = M::instance()->devices();
    if (row < 0 || row >= rows.size())
        return;
    YdEquipment *record = rows.at(row);
    for (const YdEquipment *other : rows) {
        if (other == record || other->macAddress == record->macAddress)
            continue;
        const bool sameAddress = other->ipAddress == record->ipAddress &&
                                 (other->mediaPort == record->mediaPort || other->webPort == record->webPort);
        if (sameAddress || (!record->p2pId.isEmpty() && other->p2pId == record->p2pId)) {
            toastFailure(2409);
            return;
        }
    }
    auto *content = new Widget_Device_Online_Add;
    content->setEquipment(record);
    if (g_deviceList)
        content->setDeviceFinder([](const QString &address, quint16 port) { return g_deviceList->findByAddress(address, port); });
    connect(this, &Widget_Device_Online::sendOnlineDeviceSig, content, &Widget_Device_Online_Add::SetKoralDev);
    connect(content, &Widget_Device_Online_Add::AddCurDevSig, this, &Widget_Device_Online::AddCurDevice);
    Dialog_Base frame(content, wText(500), this);
    content->focusFirstField();
    QPointer<YdEquipment> guard(record);
    const int result = frame.exec();
    delete frame.resultObject;
    if (result == 1 && guard) {
        m_devicesToAddList = {record};
        emit AddOnlineDeviceRequest();
        return;
    }
    DeviceIteminfo *device = content->watchedDevice();
    if (M::build().koral && device && result == 0) {
        markDevicesAdded();
        emit OpenPreviewSig(device);
        return;
    }
    if (M::build().koral && device && result == -1) {
        emit delLoginFailDev(device); // the device table removes it again
        return;
    }
    qDebug() << "AddDeviceRespone dev 000";
}

void Widget_Device_Online::AddCurDevice(YdEquipment *pEquipment)
{
    if (!pEquipment)
        return;
    m_devicesToAddList = {pEquipment};
    emit AddOnlineDeviceRequest();
}

void Widget_Device_Online::OnBtnAddDeviceClicked()
{
    QList<YdEquipment *> list;
    M::instance()->checkedNewDevices(list);
    if (list.isEmpty())
        return;
    QList<QPointer<YdEquipment>> guarded;
    for (YdEquipment *e : list)
        guarded << e;
    auto *content = new Widget_Device_Online_Add;
    Dialog_Base frame(content, wText(500), this);
    content->focusFirstField();
    const int result = frame.exec();
    auto *pair = qobject_cast<YdUserPassword *>(frame.resultObject);
    if (result == 1 && pair) {
        // Rows a search cleared meanwhile are gone; the others are added.
        list.clear();
        for (const QPointer<YdEquipment> &e : guarded) {
            if (!e)
                continue;
            e->userName = pair->user;
            e->password = pair->password;
            list << e.data();
        }
        m_devicesToAddList = list;
        if (!list.isEmpty())
            emit AddOnlineDeviceRequest();
    }
    delete frame.resultObject;
}

QPoint Widget_Device_Online::tableCentre() const
{
    const QRect r = m_table->rect();
    return m_table->mapToGlobal(QPoint(r.left() + r.width() / 2, r.top() + r.height() / 2));
}

void Widget_Device_Online::markDevicesAdded()
{
    for (YdEquipment *e : qAsConst(m_devicesToAddList))
        e->inDeviceList = true;
    M::instance()->resetChecksAndResort();
}

QList<YdFoundDevice> Widget_Device_Online::selectedFoundDevices() const
{
    QList<YdFoundDevice> out;
    for (const YdEquipment *e : m_devicesToAddList) {
        YdFoundDevice f;
        f.address = e->ipAddress;
        f.user = e->userName;
        f.password = e->password;
        f.p2pId = e->p2pId;
        f.name = e->deviceName;
        f.softwareVersion = e->deviceVersion;
        f.deviceTypeText = e->deviceTypeText();
        f.loginType = int(e->protocolType);
        f.firstPort = e->mediaPort;
        f.secondPort = e->webPort;
        f.channelNum = int(e->channelNumber);
        f.analogNum = int(e->analogChannelNumber);
        f.sysChannelNum = int(e->sysChannelNumber);
        f.classifyP2pId = e->p2pLogin;
        out << f;
    }
    return out;
}
