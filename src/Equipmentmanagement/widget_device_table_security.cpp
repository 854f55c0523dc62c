// The device list page's password flows of devices that speak the HTTP JSON
// API: setting up password recovery (from the row, and right after a first
// password), recovering a forgotten password, and a new device's first
// password. Each step is started by the previous reply of the device.
#include "widget_device_table.h"
#include "recovererrors.h"

#include "cipherruleadapter.h"
#include "devauthcontext.h"
#include "devicesecurity.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "passwordcipher.h"
#include "recoverpswinitpage.h"
#include "recoverpswusepage.h"
#include "widget_changepwd.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "ydmodifyrecoverpwdpge.h"
#include "ydtreeenv.h"

#include <QDebug>
#include <QJsonArray>

using namespace ydsec;

namespace {
constexpr int kIndexFirstPassword = 146;
constexpr int kIndexLoginRange = 166;
constexpr int kIndexRules = 169;
constexpr int kIndexRecoverRange = 173;
constexpr int kIndexRecoverSetAfterFirst = 176;
constexpr int kIndexRecoverAuthRange = 177;
constexpr int kIndexRecoverAuth = 178;
constexpr int kIndexRecoverAuthSet = 180;
constexpr int kIndexRecoverSetFromRow = 239;
constexpr int kColumnButtons = 12;
constexpr int kTextRecoverTitle = 1759;
constexpr int kTextFirstPasswordLeft = 3476; // %1: the device whose first password was not set

bool post(DeviceIteminfo *d, const QString &path, const QJsonObject &body, int index)
{
    return d && d->httpClient() && d->httpClient()->postJson(path, body, index, kTimeout);
}

DeviceIteminfo *senderDevice(QObject *s) { return qobject_cast<DeviceIteminfo *>(s); }

// No answer, or one the device gave with an HTTP error status.
bool failedAnswer(const QJsonObject &obj, int res)
{
    return res != 0 || obj.value(QLatin1String("htt_status")).toInt(200) != 200;
}

// The device's own reason of a refusal, or the plain failure text when it
// gave none.
QString reasonOf(const QJsonObject &obj)
{
    const QString reason = obj.value(QLatin1String("reason")).toString();
    return reason.isEmpty() ? languageText(kTextRequestFailed) : reason;
}

// What a step the device did not do says: the device's reason wherever it
// gave one, with an HTTP error status as with a refusal; the plain failure
// text when nothing readable came.
QString failureOf(const QJsonObject &obj, int res)
{
    return res == 0 ? reasonOf(obj) : languageText(kTextRequestFailed);
}
} // namespace

// ---- setting up recovery from the row --------------------------------------

void widget_device_table::addRecoverWay(int row)
{
    m_settingRow = row;
    DeviceIteminfo *d = m_model ? m_model->deviceAt(row) : nullptr;
    if (!d)
        return;
    // The operator left an earlier row's set-up still waiting for its device.
    if (m_recoverWayDevice && m_recoverWayDevice != d)
        disconnect(m_recoverWayDevice.data(), &DeviceIteminfo::sendGetRangeRes, this,
                   &widget_device_table::recvGetRangeSlot);
    m_recoverWayDevice = d;
    connect(d, &DeviceIteminfo::sendGetRangeRes, this, &widget_device_table::recvGetRangeSlot, Qt::UniqueConnection);
    post(d, QStringLiteral("/API/Login/Range"), QJsonObject(), kIndexLoginRange);
}

void widget_device_table::recvGetRangeSlot(int index, QJsonObject obj, int res)
{
    DeviceIteminfo *d = senderDevice(sender());
    if (d)
        disconnect(d, &DeviceIteminfo::sendGetRangeRes, this, &widget_device_table::recvGetRangeSlot);
    if (d && d != m_recoverWayDevice)
        return;
    m_recoverWayDevice = nullptr;
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    const bool allowed = res == 0 && !obj.isEmpty() && index == kIndexLoginRange
                         && data.value(QLatin1String("support_recover_password")).toBool()
                         && (!data.value(QLatin1String("recover_password_need_authentication")).toBool()
                             || data.value(QLatin1String("set_recover_password_enable")).toBool());
    if (!d || !allowed) {
        toast(languageText(1822), false);
        return;
    }
    auto *page = new ydModifyRecoverPwdPge(d);
    Dialog_Base dlg(page, languageText(kTextRecoverTitle), this);
    const int r = dlg.exec();
    // The device may have its ways set up already: they change only on the
    // operator's choice, the ways ticked or, with OK, none at all. Cancel, a
    // close or a transfer key that never came leave them as they are.
    recoverPswInitPage *init = page->initPage();
    QJsonObject chosen;
    if (init && page->currentPage() == 1 && init->chosenSettings(r, &chosen))
        sendRecoverSettings(d, chosen, 1, false);
}

// ---- setting up recovery after a first password -----------------------------

void widget_device_table::recoverPasswordSetSlot(int, QJsonObject obj, int res)
{
    DeviceIteminfo *d = senderDevice(sender());
    const QString sent = takeSentFirstPassword(d);
    if (failedAnswer(obj, res)) {
        qDebug() << "first login set password failed";
        toast(failureOf(obj, res), false);
        return;
    }
    if (!d)
        return;
    if (obj.value(QLatin1String("result")).toString() != QLatin1String("success")) {
        toast(reasonOf(obj), false);
        return;
    }
    // Only now is the new password the one the device logs in with: until
    // here the record kept the password that still works.
    if (!sent.isEmpty()) {
        d->m_password = sent;
        YdDeviceRecord r = YdEquipmentModel::recordOf(d);
        YdEquipmentTable().updateDevice(&r);
    }
    addRecoverWayForDev(d);
}

void widget_device_table::addRecoverWayForDev(DeviceIteminfo *dev)
{
    if (!dev)
        return;
    if (dev->m_recoverPwdNeedAuth || !dev->m_supportRecoverPassword) {
        dev->startReloginTimer();
        return;
    }
    getRecoverPwdRange(dev);
}

void widget_device_table::getRecoverPwdRange(DeviceIteminfo *dev)
{
    if (!dev || !dev->httpClient())
        return;
    connect(dev, &DeviceIteminfo::getRecoverPwdRangeRes, this, &widget_device_table::recvRecoverPswRange,
            Qt::UniqueConnection);
    post(dev, QStringLiteral("/API/RecoverPassword/Range"), QJsonObject(), kIndexRecoverRange);
}

void widget_device_table::recvRecoverPswRange(int, QJsonObject obj, int res)
{
    DeviceIteminfo *d = senderDevice(sender());
    if (d)
        disconnect(d, &DeviceIteminfo::getRecoverPwdRangeRes, this, &widget_device_table::recvRecoverPswRange);
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    if (failedAnswer(obj, res) || data.isEmpty()) {
        qDebug() << "Get recover password range failed!";
        // The first password was taken: the device logs in with it all the
        // same, and the operator learns that recovery was not set up.
        toast(failureOf(obj, res), false);
        if (d && !d->isOnline())
            d->startReloginTimer();
        return;
    }
    if (!d)
        return;
    auto *page = new recoverPswInitPage(d);
    page->setVerifiedTransport(overVerifiedHttps(d));
    page->setRecoverRange(data);
    Dialog_Base dlg(page, languageText(kTextRecoverTitle), this);
    dlg.setWindowModality(Qt::WindowModal);
    const int r = dlg.exec();
    sendRecoverSettings(d, page->settings(), r, true);
}

void widget_device_table::sendRecoverSettings(DeviceIteminfo *dev, QJsonObject settings, int result,
                                              bool afterFirstPassword)
{
    if (result != 1)
        settings = QJsonObject{{"answer_flag", false},
                               {"email_flag", false},
                               {"certificate_flag", false},
                               {"super_pwd_flag", false}};
    if (!dev)
        return;
    connect(dev, &DeviceIteminfo::recvSetRecoverPwd, this, &widget_device_table::recvSetRecoverPwdSlot,
            Qt::UniqueConnection);
    post(dev, QStringLiteral("/API/RecoverPassword/Set"), QJsonObject{{"data", settings}, {"version", "1.0"}},
         afterFirstPassword ? kIndexRecoverSetAfterFirst : kIndexRecoverSetFromRow);
}

void widget_device_table::recvSetRecoverPwdSlot(int index, QJsonObject obj, int res)
{
    DeviceIteminfo *d = senderDevice(sender());
    // After a first password the device logs in again with the password it
    // took, whether its recovery settings went through or not.
    if (d && index == kIndexRecoverSetAfterFirst && !d->isOnline())
        d->startReloginTimer();
    if (failedAnswer(obj, res)) {
        // The connection stays for the next attempt.
        qDebug() << "set recover password failed!";
        toast(failureOf(obj, res), false);
        return;
    }
    if (!d)
        return;
    disconnect(d, &DeviceIteminfo::recvSetRecoverPwd, this, &widget_device_table::recvSetRecoverPwdSlot);
    if (obj.value(QLatin1String("result")).toString() == QLatin1String("success")) {
        d->m_setRecoverPwdFlag = true;
        d->m_setRecoverPwdEnable = false;
        if (m_model)
            m_model->refreshDevice(d, kColumnButtons);
        toast(languageText(273), true);
        return;
    }
    toast(reasonOf(obj), false);
}

// ---- recovering a forgotten password ------------------------------------------

void widget_device_table::recvRecoverPwdSlot(int row)
{
    m_recoverReplyCount = 0;
    m_recoverAuthContext->clearRecoverInfo();
    DeviceIteminfo *d = m_model ? m_model->deviceAt(row) : nullptr;
    if (!d)
        return;
    // A recovery left for this one: what its device still answers lands nowhere.
    if (m_recoverDevice && m_recoverDevice != d) {
        disconnect(m_recoverDevice.data(), &DeviceIteminfo::getRecoverPwdAuthRangeRes, this,
                   &widget_device_table::recvRecoverPswAuthRange);
        disconnect(m_recoverDevice.data(), &DeviceIteminfo::RecoverPwdAuthRes, this,
                   &widget_device_table::recvRecoverPswAuth);
    }
    m_recoverDevice = d;
    m_recoverFailed = false;
    m_recoverAuthContext->setPasswordEncryption(d->m_passwordEnc != 0);
    connect(d, &DeviceIteminfo::getRecoverPwdAuthRangeRes, this, &widget_device_table::recvRecoverPswAuthRange,
            Qt::UniqueConnection);
    post(d, QStringLiteral("/API/RecoverPassword/Authorization/Range"), QJsonObject(), kIndexRecoverAuthRange);
    connect(d, &DeviceIteminfo::RecoverPwdAuthRes, this, &widget_device_table::recvRecoverPswAuth,
            Qt::UniqueConnection);
    post(d, QStringLiteral("/API/RecoverPassword/Authorization/Get"), QJsonObject(), kIndexRecoverAuth);
}

bool widget_device_table::takeRecoverData(DeviceIteminfo *d, const QJsonObject &obj, int res)
{
    if (!d || d != m_recoverDevice)
        return false;
    // A device that answers without its data (or refuses) gives the page
    // nothing to recover with, as one that does not answer.
    const QString result = obj.value(QLatin1String("result")).toString();
    const bool usable = !failedAnswer(obj, res) && (result.isEmpty() || result == QLatin1String("success"))
                        && !obj.value(QLatin1String("data")).toObject().isEmpty();
    if (usable)
        return !m_recoverFailed;
    qDebug() << "recover password data failed" << res << result;
    if (!m_recoverFailed) {
        m_recoverFailed = true;
        toast(failureOf(obj, res), false);
    }
    return false;
}

void widget_device_table::recvRecoverPswAuthRange(int, QJsonObject obj, int res)
{
    DeviceIteminfo *d = senderDevice(sender());
    if (d)
        disconnect(d, &DeviceIteminfo::getRecoverPwdAuthRangeRes, this, &widget_device_table::recvRecoverPswAuthRange);
    if (!takeRecoverData(d, obj, res))
        return;
    ++m_recoverReplyCount;
    m_recoverAuthContext->setRecoverPswAuthRange(obj);
    if (m_recoverReplyCount == 2)
        openRecoverDialog(d);
}

void widget_device_table::recvRecoverPswAuth(int, QJsonObject obj, int res)
{
    DeviceIteminfo *d = senderDevice(sender());
    if (d)
        disconnect(d, &DeviceIteminfo::RecoverPwdAuthRes, this, &widget_device_table::recvRecoverPswAuth);
    if (!takeRecoverData(d, obj, res))
        return;
    m_recoverAuthContext->setRecoverPswAuth(obj);
    ++m_recoverReplyCount;
    if (m_recoverReplyCount == 2)
        openRecoverDialog(d);
}

void widget_device_table::openRecoverDialog(DeviceIteminfo *dev)
{
    if (!dev)
        return;
    auto *page = new recoverPswUsePage;
    page->setDevice(dev);
    page->setVerifiedTransport(overVerifiedHttps(dev));
    page->setAuthContext(*m_recoverAuthContext);
    Dialog_Base dlg(page, languageText(kTextRecoverTitle), this);
    if (dlg.exec() != 1)
        return;
    const QJsonObject body = page->requestBody();
    dev->m_password = page->newPassword();
    YdDeviceRecord r = YdEquipmentModel::recordOf(dev);
    YdEquipmentTable().updateDevice(&r);
    connect(dev, &DeviceIteminfo::SetRecoverPwdAuthRes, this, &widget_device_table::recvRecoverPswAuthSet,
            Qt::UniqueConnection);
    post(dev, QStringLiteral("/API/RecoverPassword/Authorization/Set"), body, kIndexRecoverAuthSet);
}

void widget_device_table::recvRecoverPswAuthSet(int, QJsonObject obj, int)
{
    DeviceIteminfo *d = senderDevice(sender());
    if (!d)
        return;
    disconnect(d, &DeviceIteminfo::SetRecoverPwdAuthRes, this, &widget_device_table::recvRecoverPswAuthSet);
    const QString result = obj.value(QLatin1String("result")).toString();
    const QString code = obj.value(QLatin1String("error_code")).toString();
    if (result == QLatin1String("success")) {
        d->startReloginTimer();
        toast(languageText(273), true);
        return;
    }
    if (const int text = yd::comm::recoverErrorText(code))
        // texts: 2509 2513 2514 2959-2963
        toast(languageText(text), false);
    else
        // No answer, an HTTP error or a code of no known meaning: the
        // operator still learns that the password was not recovered.
        toast(languageText(kTextRequestFailed), false);
}

// ---- first password ------------------------------------------------------------

bool widget_device_table::holdsPendingPassword() const
{
    return !m_activationPwd.isEmpty() || !m_firstPwdNew.isEmpty() || !m_firstPwdCipher->password().isEmpty()
           || !m_firstPwdSent.isEmpty();
}

void widget_device_table::dropPendingPasswords()
{
    m_activationPwd.clear();
    m_firstPwdNew.clear();
    m_firstPwdCipher->forgetPassword();
}

void widget_device_table::keepSentFirstPassword(DeviceIteminfo *d, const QString &password)
{
    takeSentFirstPassword(d);
    m_firstPwdSent.append({d, password});
}

QString widget_device_table::takeSentFirstPassword(DeviceIteminfo *d)
{
    QString password;
    for (auto it = m_firstPwdSent.begin(); it != m_firstPwdSent.end();) {
        if (!it->device || it->device == d) {
            if (it->device)
                password = it->password;
            it = m_firstPwdSent.erase(it);
        } else {
            ++it;
        }
    }
    return password;
}

void widget_device_table::endFirstPasswordWaitingForKey()
{
    DeviceIteminfo *waiting = m_firstPwdKeyDevice;
    m_firstPwdKeyDevice = nullptr;
    if (!waiting)
        return;
    disconnect(waiting, &DeviceIteminfo::sendGetPublicKeyRes, this, &widget_device_table::recvBasexForInitPwd);
    if (m_firstPwdDevice == waiting)
        m_firstPwdDevice = nullptr;
    dropPendingPasswords();
    toast(languageText(kTextFirstPasswordLeft).arg(waiting->m_name), false);
}

void widget_device_table::getFirstLoginInfo(int row)
{
    if (YdTreeEnv::switches().firstPasswordBlocked) {
        toast(languageText(2776), false);
        return;
    }
    DeviceIteminfo *d = m_model ? m_model->deviceAt(row) : nullptr;
    if (!d)
        return;
    endFirstPasswordWaitingForKey();
    // The rules of a device the operator left for this one land nowhere.
    if (m_firstPwdRulesDevice && m_firstPwdRulesDevice != d)
        disconnect(m_firstPwdRulesDevice.data(), &DeviceIteminfo::sendGetPasswordRuleRes, this,
                   &widget_device_table::recvGetPasswordResSlot);
    m_firstPwdRulesDevice = nullptr;
    if (d->m_passwordEnc) {
        m_firstPwdRulesDevice = d;
        // A flow refused half-way keeps its texts: each start begins clean.
        m_firstPwdCipher->reset();
        m_settingRow = row;
        connect(d, &DeviceIteminfo::sendGetPasswordRuleRes, this, &widget_device_table::recvGetPasswordResSlot,
                Qt::UniqueConnection);
        post(d, QStringLiteral("/API/AccountRules/Get"), QJsonObject{{"version", "1.0"}}, kIndexRules);
        return;
    }
    // A device without password encryption: its own length bounds stand for
    // the rule, and it takes the password only as plain text (it opens no
    // sealed one). Over HTTPS the text travels inside the verified channel;
    // over plain HTTP it is the one way this device's protocol has.
    auto *w = new widget_ChangePwd;
    w->setLengthRange(d->m_passwordMaxLen, d->m_passwordMinLen);
    w->setActivationOptions(d->m_activationPwd, d->m_synActivationPwdEnable, d->m_hasDefaultConnectPwd);
    w->setFixedSize(470, 430);
    Dialog_Base dlg(w, QString(), this);
    dlg.activateWindow();
    dlg.raise();
    QPointer<DeviceIteminfo> guard(d);
    if (dlg.exec() != 1 || !guard)
        return;
    sendPlainFirstPassword(d, w->newPassword(), w->activationPassword(), w->isActivationChecked(),
                           w->useDefaultConnectPassword());
}

void widget_device_table::sendPlainFirstPassword(DeviceIteminfo *d, const QString &password,
                                                 const QString &activation, bool sync, bool useDefaultConnect)
{
    // This flow runs on no key: a sealed flow left half-way is over.
    m_firstPwdCipher->reset();
    dropPendingPasswords();
    m_firstPwdDevice = d;
    QJsonObject data{{"password", password}, {"confirm_password", password}, {"syn_activation_pwd", sync}};
    // Unless synchronised, the activation password goes with it whatever
    // the device said about having one.
    if (!sync)
        data.insert(QStringLiteral("activation_pwd"),
                    QJsonObject{{"cipher", activation}, {"peer_key", QString()}, {"seq", 0}});
    data.insert(QStringLiteral("bUse_default_connect_pwd"), useDefaultConnect);
    connect(d, &DeviceIteminfo::SetEncyPwdSuccess, this, &widget_device_table::recoverPasswordSetSlot,
            Qt::UniqueConnection);
    if (post(d, QStringLiteral("/API/FirstLogin/Password/Set"), QJsonObject{{"version", "1.0"}, {"data", data}},
             kIndexFirstPassword))
        keepSentFirstPassword(d, password);
}

void widget_device_table::recvGetPasswordResSlot(int index, QJsonObject obj, int res)
{
    DeviceIteminfo *d = senderDevice(sender());
    if (d)
        disconnect(d, &DeviceIteminfo::sendGetPasswordRuleRes, this, &widget_device_table::recvGetPasswordResSlot);
    if (d && d != m_firstPwdRulesDevice)
        return;
    m_firstPwdRulesDevice = nullptr;
    if (failedAnswer(obj, res) || obj.isEmpty()) {
        qDebug() << "index:" << index << "get password Rules failed!";
        toast(failureOf(obj, res), false);
        return;
    }
    // The row is that of the answering device now: another row's flow may
    // have taken the remembered row meanwhile, or the list been re-sorted.
    int row = m_settingRow;
    if (d) {
        row = m_model ? m_model->rowOf(d) : -1;
        if (row < 0)
            return;
    }
    // Devices give the rule as the "password" object of "data", or as "data"
    // itself.
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    const QJsonValue nested = data.value(QLatin1String("password"));
    m_firstPwdCipher->fromJson(nested.isObject() ? nested.toObject() : data);
    SendSetPassWord(row);
}

void widget_device_table::SendSetPassWord(int row)
{
    if (!m_firstPwdCipher->ruleReceived())
        toast(languageText(2412), false);
    m_firstPwdDevice = m_model ? m_model->deviceAt(row) : nullptr;
    if (!m_firstPwdDevice)
        return;
    DeviceIteminfo *d = m_firstPwdDevice;
    ydlogin::CipherRuleAdapter rule(*m_firstPwdCipher);
    auto *w = new widget_ChangePwd;
    w->setPasswordRule(&rule);
    w->setActivationOptions(d->m_activationPwd, d->m_synActivationPwdEnable, d->m_hasDefaultConnectPwd);
    w->setFixedSize(470, 430);
    Dialog_Base dlg(w, QString(), this);
    dlg.activateWindow();
    dlg.raise();
    if (dlg.exec() != 1 || !m_firstPwdDevice)
        return;
    m_firstPwdNew = w->newPassword();
    m_activationPwd = w->activationPassword();
    m_syncActivationPwd = w->isActivationChecked();
    m_useDefaultConnectPwd = w->useDefaultConnectPassword();
    requestTransKey(false);
}

void widget_device_table::requestTransKey(bool connected)
{
    if (!m_firstPwdDevice)
        return;
    if (!connected)
        connect(m_firstPwdDevice.data(), &DeviceIteminfo::sendGetPublicKeyRes, this,
                &widget_device_table::recvBasexForInitPwd, Qt::UniqueConnection);
    // Not asked (no web client): no key answer will seal the passwords.
    if (post(m_firstPwdDevice, QStringLiteral("/API/Login/TransKey/Get"), keyRequest({"base_x_public"}),
             kIndexTransKey))
        m_firstPwdKeyDevice = m_firstPwdDevice;
    else
        dropPendingPasswords();
}

void widget_device_table::recvBasexForInitPwd(int index, QJsonObject obj, int res)
{
    if (DeviceIteminfo *d = senderDevice(sender())) {
        disconnect(d, &DeviceIteminfo::sendGetPublicKeyRes, this, &widget_device_table::recvBasexForInitPwd);
        // The key of a flow another start ended: nothing is sealed for it.
        if (d != m_firstPwdKeyDevice || d != m_firstPwdDevice)
            return;
    }
    m_firstPwdKeyDevice = nullptr;
    if (failedAnswer(obj, res) || obj.isEmpty()) {
        qDebug() << "index:" << index << "get public key basex failed!";
        dropPendingPasswords(); // nothing is sent: the next OK brings them again
        toast(failureOf(obj, res), false);
        return;
    }
    const QJsonObject key = firstKeyEntry(obj);
    const QByteArray keyText = key.value(QLatin1String("key")).toString().toLatin1();
    if (keyText.isEmpty()) {
        // A device that lists no key would get the password in clear:
        // it is refused instead, and nothing is stored.
        dropPendingPasswords();
        refuseWithoutKey();
        return;
    }
    PeerKey::assign(*m_firstPwdCipher, keyText, key.value(QLatin1String("seq")).toInt());
    sendFirstPassword();
}

void widget_device_table::sendFirstPassword()
{
    if (!m_firstPwdDevice) {
        dropPendingPasswords();
        return;
    }
    DeviceIteminfo *d = m_firstPwdDevice;
    PasswordCipher &c = *m_firstPwdCipher;
    c.setUserName(d->m_user);
    const QString password = m_firstPwdNew;
    const QString cipher = c.encryptPassword(password);
    QString message;
    const bool allowed = !c.ruleReceived() || c.check(message);
    c.forgetPassword(); // the rule keeps no copy once it checked it
    if (!allowed) {
        dropPendingPasswords();
        toast(message, false);
        return;
    }
    if (cipher.isEmpty() || c.devicePublicKey().isEmpty()) {
        dropPendingPasswords();
        refuseWithoutKey();
        return;
    }
    const int seq = c.peerSeq();
    QJsonObject data{{"base_enc_password",
                      QJsonObject{{"cipher", cipher}, {"seq", seq}, {"peer_key", QString::fromLatin1(c.publicKey())}}},
                     {"syn_activation_pwd", m_syncActivationPwd}};
    const bool sendActivation = !m_syncActivationPwd && d->m_activationPwd;
    if (sendActivation) {
        QString activation;
        if (c.ruleReceived()) {
            c.renewKeyPair();
            activation = c.encryptPassword(m_activationPwd);
        }
        data.insert(QStringLiteral("activation_pwd"),
                    QJsonObject{{"cipher", activation}, {"peer_key", QString::fromLatin1(c.publicKey())}, {"seq", seq}});
    }
    data.insert(QStringLiteral("bUse_default_connect_pwd"), m_useDefaultConnectPwd);
    connect(d, &DeviceIteminfo::SetEncyPwdSuccess, this, &widget_device_table::recoverPasswordSetSlot,
            Qt::UniqueConnection);
    if (post(d, QStringLiteral("/API/FirstLogin/Password/Set"), QJsonObject{{"version", "1.0"}, {"data", data}},
             kIndexFirstPassword))
        keepSentFirstPassword(d, password);
    // Sealed into the request (or not needed): the rule keeps no copy; the
    // page keeps the new password only to store it once the device took it.
    dropPendingPasswords();
    c.reset();
}
