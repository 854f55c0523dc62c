// The device page of the login window: logging the program straight into one
// device, the device's first password and password recovery.
#include "widget_userlogin.h"

#include "cipherruleadapter.h"
#include "json_document.h"
#include "recovererrors.h"
#include "device_login_mode.h"
#include "devicelogintarget.h"
#include "language_text.h"
#include "logincontext.h"
#include "skin_paths.h"
#include "widget_changepwd.h"
#include "yd_clock.h"
#include "ydcombobox.h"
#include "yddevforcmslogin.h"
#include "ydlineedit.h"

#include <QAction>
#include <QCheckBox>
#include <QDebug>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

namespace ydlogin {

int deviceLoginTypeByLength(const QString &text)
{
    if (text.contains(QLatin1Char('.')))
        return 0;
    return text.size() == 12 || text.size() == 20 ? 2 : 5;
}

} // namespace ydlogin

namespace {

// Request indexes of the window's device HTTP API requests.
enum : int {
    kIndexFirstPassword = 146,
    kIndexPasswordRule = 169,
    kIndexTransKey = 170,
    kIndexRecoverRange = 173,
    kIndexRecoverAuthRange = 177,
    kIndexRecoverAuth = 178,
    kIndexRecoverAuthSet = 180,
};
constexpr int kUserListMessage = 505;
// "The device's password rules are not known yet."
constexpr int kTextRuleUnknown = 2412;

const QJsonObject kVersion{{"version", "1.0"}};


} // namespace

// ---- device list and form -------------------------------------------------

void Widget_UserLogin::fillDeviceList()
{
    m_recentLogins = LoginContext::instance().recentDeviceLogins();
    if (!m_recentLogins)
        return;
    m_EdtDeviceIP->blockSignals(true);
    int last = 0;
    const auto &entries = m_recentLogins->entries();
    for (int i = 0; i < entries.size(); ++i) {
        m_EdtDeviceIP->addItem(entries[i]->m_ip, entries[i]->m_id, true);
        if (entries[i]->m_lastLogin)
            last = i;
    }
    m_EdtDeviceIP->blockSignals(false);
    m_EdtDeviceIP->setCurrentIndex(-1);
    if (!entries.isEmpty())
        m_EdtDeviceIP->setCurrentItem(last);
}

void Widget_UserLogin::OnDevComboxIndexChange(int index)
{
    if (!m_recentLogins || index < 0)
        return;
    YdComboBoxItem *item = m_EdtDeviceIP->itemAt(index);
    YdDevForCMSLogin *rec = item ? m_recentLogins->findById(item->id()) : nullptr;
    if (!rec)
        return;
    m_settingText = true;
    m_EdtDeviceIP->setEditText(rec->m_ip);
    m_EdtDevicePort->setText(QString::number(rec->m_port));
    m_EdtDeviceName->setText(rec->m_user);
    m_pLabRecoverPwd->hide();
    if (rec->m_rememberPwd) {
        m_pChkRemeber->setChecked(true);
        m_EdtDevicePwd->setText(rec->m_password.left(m_EdtDevicePwd->maxLength()));
        m_rememberedDevicePwd = rec->m_password;
        m_devicePwdEdited = false;
        m_EdtDevicePwd->setEchoMode(QLineEdit::Password);
        m_deviceEye->setIcon(QIcon(imagePath(QStringLiteral("login/Invisible"), true, QStringLiteral("svg"))));
        m_deviceEye->setVisible(false);
    } else {
        m_pChkRemeber->setChecked(false);
        m_EdtDevicePwd->clear();
        m_rememberedDevicePwd.clear();
        m_deviceEye->setVisible(true);
    }
    m_settingText = false;
}

void Widget_UserLogin::removeItemRspForDev(qint64 id)
{
    m_EdtDevicePort->clear();
    m_EdtDeviceName->clear();
    m_EdtDevicePwd->clear();
    if (m_recentLogins)
        m_recentLogins->removeLogin(id);
}

void Widget_UserLogin::OnDevicePwdChange(const QString &pwd)
{
    if (m_devicePwdEdited)
        return;
    m_devicePwdEdited = true;
    m_deviceEye->setVisible(true);
    if (!m_rememberedDevicePwd.isEmpty()) {
        // The first edit starts a new password: what was typed or pasted
        // stays alone, wherever the cursor stood; a deletion empties the field.
        m_EdtDevicePwd->setText(typedOver(m_rememberedDevicePwd.left(m_EdtDevicePwd->maxLength()), pwd));
        m_rememberedDevicePwd.clear();
    }
}

void Widget_UserLogin::setDeviceFieldsEnabled(bool on)
{
    m_EdtDeviceIP->setEnabled(on);
    m_EdtDevicePort->setEnabled(on);
    m_EdtDeviceName->setEnabled(on);
    m_EdtDevicePwd->setEnabled(on);
}

void Widget_UserLogin::connectTarget()
{
    if (!m_loginItem)
        return;
    connect(m_loginItem, &ydlogin::DeviceLoginTarget::connectStatus, this, &Widget_UserLogin::recvDevConnectStatus,
            Qt::UniqueConnection);
}

// ---- the login ------------------------------------------------------------

void Widget_UserLogin::DeviceloginResponse(int)
{
    LoginContext &ctx = LoginContext::instance();
    m_loginItem = ctx.deviceLoginTarget();
    m_countdownTimer->stop();
    m_dotCount = 0;
    m_newP2pId.clear();

    const QString address = m_EdtDeviceIP->currentText();
    const QString user = m_EdtDeviceName->text();
    const QString password = m_EdtDevicePwd->text();
    bool ok = false;
    int port = m_EdtDevicePort->text().toInt(&ok);
    if (!ok)
        port = 0;

    int realPort = 0, loginPortType = 3, webPort = 0, mediaPort = 0;
    m_knownDevice = m_recentLogins &&
                    m_recentLogins->findByAddress(address, port, &realPort, &loginPortType, &webPort, &mediaPort);
    setDeviceFieldsEnabled(false);

    ctx.writeSetting(QStringLiteral("Login/LastLoginType"), 1);
    DeviceLoginMode = 1;
    if (!m_loginItem) {
        qDebug() << "Widget_UserLogin::DeviceloginResponse" << "no device-login object";
        endDeviceLogin();
        m_pLabDevTips->setText(languageText(66));
        return;
    }
    m_loginItem->setup(address, port, user, password, loginPortType, webPort, mediaPort);

    bool started = false;
    if (ctx.settings().customerFlagA) {
        const QString id = address.simplified().remove(QLatin1Char(' '));
        const int type = ydlogin::deviceLoginTypeByLength(id);
        m_loginItem->setP2pType(type);
        if (type != 0) {
            YdDevForCMSLogin *cur = m_recentLogins ? m_recentLogins->current() : nullptr;
            if (m_knownDevice && cur && !cur->m_newP2PID.isEmpty()) {
                m_newP2pId = cur->m_newP2PID;
                m_loginItem->setP2pType(2);
                connectTarget();
                m_loginItem->startLogin(m_newP2pId);
                started = true;
            } else if (id.size() == 12 && type != 5) {
                startP2pExchange(id);
                started = true;
            }
        }
    }
    // Outside the customer build the P2P type is the one `setup` read from
    // the address.
    if (!started) {
        connectTarget();
        m_loginItem->startLogin(QString());
    }
    m_loginStartMs = yd::Clock::instance().monotonicMs();
    m_dotTimer->start(500);
    m_loginTimer->start(ctx.settings().deviceLoginTimeoutMs);
    m_pBtnDeviceLogin->setText(languageText(28));
}

void Widget_UserLogin::endDeviceLogin()
{
    m_pBtnDeviceLogin->setText(languageText(2160));
    m_loginTimer->stop();
    m_dotTimer->stop();
    setDeviceFieldsEnabled(true);
}

void Widget_UserLogin::OnTimeOut()
{
    // The time-out is measured on the program's clock; the 60 s timer is
    // only the backstop of a clock that does not move.
    if (m_loginTimer->isActive() &&
        yd::Clock::instance().monotonicMs() - m_loginStartMs >= LoginContext::instance().settings().deviceLoginTimeoutMs) {
        OnLoginTimeOut(false);
        return;
    }
    ++m_dotCount;
    m_pLabDevTips->setText(languageText(47) + QStringLiteral("..").repeated(m_dotCount % 5));
}

void Widget_UserLogin::OnLoginTimeOut(bool)
{
    endDeviceLogin();
    stopGetP2P();
    if (m_loginItem && m_loginItem->hasConnection())
        m_loginItem->logout();
    resetKnownDevicePorts();
    m_pLabDevTips->setText(languageText(128));
}

void Widget_UserLogin::resetKnownDevicePorts()
{
    if (!m_knownDevice || !m_recentLogins)
        return;
    bool ok = false;
    int port = m_EdtDevicePort->text().toInt(&ok);
    m_recentLogins->resetPorts(m_EdtDeviceIP->currentText(), ok ? port : 0);
}

void Widget_UserLogin::OnCountdownTick()
{
    if (!m_loginItem) {
        m_countdownTimer->stop();
        return;
    }
    m_pLabDevTips->setText(languageText(1192).arg(m_loginItem->loginLimitCount(), m_loginItem->lockSeconds()));
    bool ok = false;
    const int left = m_loginItem->lockSeconds().toInt(&ok);
    if (ok && left != 0)
        m_loginItem->setLockSeconds(QString::number(left - 1));
    else
        m_countdownTimer->stop();
}

void Widget_UserLogin::recvDevConnectStatus(int status, bool secondLogin, int Logintype)
{
    if (DeviceLoginMode == 0 || secondLogin || status == 0 || !m_loginItem)
        return;
    // A report of a login that already ended (cancelled or timed out) is
    // not this page's business any more.
    if (!m_loginTimer->isActive())
        return;
    // A recovery whose query failed may be started again from here.
    if (m_loginItem->supportRecoverPassword() && m_loginItem->useRecoverPassword() && m_loginItem->p2pType() == 0) {
        m_pLabRecoverPwd->setEnabled(true);
        m_pLabRecoverPwd->show();
    }
    setDeviceFieldsEnabled(true);
    if (status == 1 || status == 13 || status == 14 || status == 18) {
        m_dotTimer->stop();
        m_loginTimer->stop();
        m_countdownTimer->stop();
        m_pLabDevTips->setText(languageText(361));
        recordSuccessfulLogin(Logintype);
        emit doneRequest(1, nullptr);
        return;
    }
    qDebug() << "login s:" << status << "logout";
    endDeviceLogin();
    stopGetP2P();
    m_loginItem->logout();
    resetKnownDevicePorts();
    int text = 66;
    switch (status) {
    case 2: text = 895; break;
    case 3: text = 291; break;
    case 4: text = 299; break;
    case 5: text = 302; break;
    case 6: text = 297; break;
    case 7: text = 116; break;
    case 8: text = 133; break;
    case 9: text = 296; break;
    case 10: text = 93; break;
    case 11: text = 125; break;
    case 12:
        text = 0;
        m_loginItem->stopLockCountdown();
        m_countdownTimer->start(1000);
        break;
    case 15: text = 1799; break;
    case 16: text = 1745; break;
    case 17: text = 1749; break;
    case 19: text = 2031; break;
    case 20: text = 3507; break;
    case 21: text = 1802; break;
    default: break;
    }
    if (text && !m_countdownTimer->isActive())
        m_pLabDevTips->setText(languageText(text));
}

void Widget_UserLogin::recordSuccessfulLogin(int logintype)
{
    if (!m_recentLogins || !m_loginItem)
        return;
    // What the page and the login object say of a record, new or known.
    const auto fillFromPage = [this](YdDevForCMSLogin *rec) {
        rec->m_user = m_EdtDeviceName->text();
        rec->m_password = m_EdtDevicePwd->text();
        rec->m_rememberPwd = m_pChkRemeber->isChecked();
        rec->m_loginPortType = m_loginItem->loginPortType();
        rec->m_webPort = m_loginItem->webPort();
        rec->m_mediaPort = m_loginItem->mediaPort();
    };
    if (!m_knownDevice) {
        bool ok = false;
        const int port = m_EdtDevicePort->text().toInt(&ok);
        auto *rec = new YdDevForCMSLogin;
        rec->m_ip = m_EdtDeviceIP->currentText();
        rec->m_port = ok ? port : 0;
        fillFromPage(rec);
        if (logintype == 2)
            rec->m_newP2PID = m_newP2pId;
        if (!m_recentLogins->addLogin(rec)) {
            delete rec;
            return;
        }
        m_recentLogins->clearLastLogin();
        rec->m_lastLogin = true;
        m_recentLogins->updateLogin(rec);
        return;
    }
    YdDevForCMSLogin *rec = m_recentLogins->current();
    if (!rec)
        return;
    fillFromPage(rec);
    if (m_recentLogins->clearLastLogin()) {
        rec->m_lastLogin = true;
        m_recentLogins->updateLogin(rec);
    }
}

// ---- P2P id exchange ------------------------------------------------------

void Widget_UserLogin::startP2pExchange(const QString &id)
{
    const QString base = LoginContext::instance().settings().p2pExchangeUrl;
    if (base.isEmpty() || !m_loginItem) {
        qDebug() << "Widget_UserLogin::startP2pExchange" << "no exchange service configured";
        return;
    }
    const QJsonObject request{{"http_method", "get"},
                              {"url", base + QString::fromLatin1(QUrl::toPercentEncoding(id))}};
    stopGetP2P();
    m_exchangeClient = m_loginItem->startHttpClient(QJsonDocument(request).toJson(QJsonDocument::Compact),
                                                    &Widget_UserLogin::NewP2PGetCallBack, this);
}

void Widget_UserLogin::NewP2PGetCallBack(const char *json, void *user)
{
    // Runs on a thread of the SDK: parse, then hand the id to the window's
    // thread (queued); the window stops the client before it goes.
    const QByteArray text = json ? QByteArray(json) : QByteArray();
    qDebug() << "Widget_UserLogin::NewP2PGetCallBack" << "@@@#$%:" << text;
    auto *self = static_cast<Widget_UserLogin *>(user);
    const QJsonDocument doc = yd::json::parse(text);
    if (!self || !doc.isObject())
        return;
    const QJsonObject obj = doc.object();
    QString id;
    if (obj.value(QLatin1String("status")).toString() == QLatin1String("success") &&
        obj.value(QLatin1String("http_code")).toInt() == 200) {
        QJsonObject body;
        const QJsonValue b = obj.value(QLatin1String("http_body"));
        if (b.isString())
            body = yd::json::parse(b.toString().toUtf8()).object();
        else
            body = b.toObject();
        id = body.value(QLatin1String("id")).toString();
    }
    emit self->newP2pIdReceived(id);
    emit self->sendStopGetP2PID();
}

void Widget_UserLogin::recvNewP2pId(const QString &id)
{
    if (id.isEmpty())
        return; // the page waits for its time-out
    m_newP2pId = id;
    if (!m_loginItem || m_pBtnDeviceLogin->text() == languageText(2160))
        return;
    m_loginItem->setP2pType(2);
    connectTarget();
    m_loginItem->startLogin(id);
}

void Widget_UserLogin::stopGetP2P()
{
    if (!m_exchangeClient)
        return;
    void *h = m_exchangeClient;
    m_exchangeClient = nullptr;
    if (m_loginItem)
        m_loginItem->stopHttpClient(h);
}

// ---- first password -------------------------------------------------------

void Widget_UserLogin::requestDevice(const QString &path, const QJsonObject &body, int index)
{
    if (!m_loginItem)
        return;
    m_awaited.insert(index);
    if (!m_loginItem->postJson(path, body, index))
        m_awaited.remove(index);
}

void Widget_UserLogin::onHttpReply(int index, QJsonObject obj, int res)
{
    // The first-password result is always listened to; the others only
    // while their request runs (the two recovery queries until they succeed).
    if (index != kIndexFirstPassword && !m_awaited.contains(index))
        return;
    switch (index) {
    case kIndexPasswordRule:
        m_awaited.remove(index);
        recvGetPasswordResSlot(index, obj, res);
        break;
    case kIndexTransKey:
        m_awaited.remove(index);
        recvGetPublicKeySlot(index, obj, res);
        break;
    case kIndexFirstPassword:
        m_awaited.remove(index);
        recvSetEncyPwdSuccess(index, obj, res);
        break;
    case kIndexRecoverAuthRange: recvRecoverPswAuthRange(index, obj, res); break;
    case kIndexRecoverAuth: recvRecoverPswAuth(index, obj, res); break;
    case kIndexRecoverAuthSet:
        m_awaited.remove(index);
        recvRecoverPswAuthSet(index, obj, res);
        break;
    default: break;
    }
}

void Widget_UserLogin::showPasswordPage()
{
    loginStackedWidget->setCurrentIndex(2);
    m_LBtnAcountLogin->setEnabled(false);
    m_LBtnDeviceLogin->setEnabled(false);
}

void Widget_UserLogin::encMivraInitPasswordApi(int passwordEnc)
{
    if (!m_loginItem)
        return;
    if (passwordEnc != 0) {
        requestPasswordRule();
        return;
    }
    m_rule.setUserName(m_EdtDeviceName->text());
    // The device's own length limits stand for its rule here.
    if (m_loginItem->passwordMaxLen() > 0 && m_loginItem->passwordMinLen() > 0)
        m_changePwd->setLengthRange(m_loginItem->passwordMaxLen(), m_loginItem->passwordMinLen());
    m_changePwd->setPasswordRule(nullptr);
    showPasswordPage();
}

void Widget_UserLogin::requestPasswordRule()
{
    m_rule.setUserName(m_EdtDeviceName->text());
    requestDevice(QStringLiteral("/API/AccountRules/Get"), kVersion, kIndexPasswordRule);
    if (!m_awaited.contains(kIndexPasswordRule))
        m_pLabDevTips->setText(languageText(kTextRuleUnknown));
}

void Widget_UserLogin::recvGetPasswordResSlot(int index, QJsonObject obj, int res)
{
    if (res != 0 || obj.isEmpty()) {
        qDebug() << "Widget_UserLogin::recvGetPasswordResSlot" << "index:" << index << "accept range or set password failed";
        // No page for a password the device could not be sent: the operator
        // is told, and a new login asks again.
        m_pLabDevTips->setText(languageText(kTextRuleUnknown));
        return;
    }
    // Devices give the rule as the "password" object of "data", or as
    // "data" itself.
    const QJsonObject data = obj.value(QLatin1String("data")).toObject();
    const QJsonValue nested = data.value(QLatin1String("password"));
    m_rule.fromJson(nested.isObject() ? nested.toObject() : data);
    m_changePwd->setPasswordRule(m_ruleView);
    showPasswordPage();
}

void Widget_UserLogin::requestTransKey()
{
    requestDevice(QStringLiteral("/API/Login/TransKey/Get"),
                  QJsonObject{{"version", "1.0"}, {"data", QJsonObject{{"type", QJsonArray{"base_x_public"}}}}},
                  kIndexTransKey);
}

void Widget_UserLogin::recvEncryPwdChange(QString oripwd, QString)
{
    m_pendingPassword = oripwd;
    requestTransKey();
    // Not asked (no device or no web client): no key answer will seal it.
    if (!m_awaited.contains(kIndexTransKey))
        m_pendingPassword.clear();
}

void Widget_UserLogin::recvGetPublicKeySlot(int index, QJsonObject obj, int res)
{
    if (res != 0 || obj.isEmpty()) {
        qDebug() << "Widget_UserLogin::recvGetPublicKeySlot" << "index:" << index << "accept range or set password failed";
        m_pendingPassword.clear();   // nothing is sent: the next OK brings it again
        return;
    }
    const QJsonObject first =
        obj.value(QLatin1String("data")).toObject().value(QLatin1String("Key_lists")).toArray().first().toObject();
    PeerKey::assign(m_rule, first.value(QLatin1String("key")).toString().toLatin1(),
                    first.value(QLatin1String("seq")).toInt());
    sendEncryptedFirstPassword();
}

void Widget_UserLogin::sendEncryptedFirstPassword()
{
    const QString cipher = m_rule.encryptPassword(m_pendingPassword);
    QString message;
    const bool allowed = m_rule.check(message);
    m_rule.forgetPassword();   // only the window keeps it, while its request runs
    if (!allowed) {
        m_pendingPassword.clear();   // nothing is sent: the next OK brings a new one
        LoginContext::instance().showMessage(message, false);
        return;
    }
    if (cipher.isEmpty()) {
        m_pendingPassword.clear();
        qDebug() << "Widget_UserLogin::sendEncryptedFirstPassword" << "no device key";
        return;
    }
    const QJsonObject enc{{"cipher", cipher},
                          {"seq", m_rule.peerSeq()},
                          {"peer_key", QString::fromLatin1(m_rule.publicKey())}};
    requestDevice(QStringLiteral("/API/FirstLogin/Password/Set"),
                  QJsonObject{{"version", "1.0"}, {"data", QJsonObject{{"base_enc_password", enc}}}},
                  kIndexFirstPassword);
    if (!m_awaited.contains(kIndexFirstPassword))
        m_pendingPassword.clear();   // not sent: no answer will use it
}

void Widget_UserLogin::recieveChangepwd(QString pwd)
{
    if (pwd.isEmpty()) {
        loginStackedWidget->setCurrentIndex(1);
        m_LBtnAcountLogin->setEnabled(true);
        m_LBtnDeviceLogin->setEnabled(true);
        if (m_loginItem && m_loginItem->hasConnection())
            m_loginItem->logout();
        return;
    }
    if (!m_loginItem)
        return;
    m_loginItem->setPassword(pwd);
    if (m_loginItem->portType() == 2) {
        if (m_devUsers.isEmpty()) {
            // Nothing to write the password into: back to the device page,
            // free to log in again or to switch to account login.
            loginStackedWidget->setCurrentIndex(1);
            m_LBtnAcountLogin->setEnabled(true);
            m_LBtnDeviceLogin->setEnabled(true);
            if (m_loginItem->hasConnection())
                m_loginItem->logout();
            return;
        }
        QJsonObject first = m_devUsers.first().toObject();
        // The user list shows passwords as masks; the device takes a new one
        // only from an element that says it changes it.
        first[QStringLiteral("bChangedPsw")] = 1;
        if (m_loginItem->loginInfo().value(QLatin1String("c32PasswordFlag")).toInt() == 1) {
            first[QStringLiteral("c32Password")] = pwd;
        } else {
            first[QStringLiteral("Password")] = pwd;
            first[QStringLiteral("Password2")] = pwd;
        }
        QJsonArray users = m_devUsers;
        users[0] = first;
        const QJsonObject header{{"message", kUserListMessage}, {"type", 2000}, {"data", ""}};
        m_loginItem->setParam(m_paramDevice, QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Compact)),
                              QString::fromUtf8(QJsonDocument(users).toJson(QJsonDocument::Compact)),
                              kUserListMessage);
        return;
    }
    if (m_loginItem->passwordEnc() == 0) {
        m_pendingPassword = pwd;
        requestDevice(QStringLiteral("/API/FirstLogin/Password/Set"),
                      QJsonObject{{"version", "1.0"}, {"data", QJsonObject{{"password", pwd}, {"confirm_password", pwd}}}},
                      kIndexFirstPassword);
        if (!m_awaited.contains(kIndexFirstPassword))
            m_pendingPassword.clear();   // not sent: no answer will use it
    }
}

void Widget_UserLogin::recvSetEncyPwdSuccess(int, QJsonObject obj, int res)
{
    // The answer ends the request: the new password is kept no longer than
    // it takes to hand it to the login record and the password field.
    QString password;
    password.swap(m_pendingPassword);
    if (res != 0) {
        qDebug() << "Widget_UserLogin::recvSetEncyPwdSuccess" << "set password failed";
        return;
    }
    m_changePwd->resetHint();
    if (obj.value(QLatin1String("result")).toString() != QLatin1String("success")) {
        const QJsonValue reason = obj.value(QLatin1String("reason"));
        if (!reason.isUndefined() && !reason.isNull())
            m_changePwd->showHint(reason.toVariant().toString());
        return;
    }
    if (!m_loginItem)
        return;
    // This answer is always listened to; a success with no password of this
    // window's waiting answers no request of it and must not blank the login.
    if (password.isEmpty()) {
        qDebug() << "Widget_UserLogin::recvSetEncyPwdSuccess" << "no password set from this window";
        return;
    }
    m_loginItem->setPassword(password);
    if (!m_loginItem->recoverPwdNeedAuth() && m_loginItem->supportRecoverPassword() != 0) {
        // The login object answers this one itself (the recovery set-up).
        if (m_loginItem)
            m_loginItem->postJson(QStringLiteral("/API/RecoverPassword/Range"), QJsonObject(), kIndexRecoverRange);
    } else {
        backToDevicePage();
        LoginContext::instance().showMessage(languageText(273), true);
    }
    setupAgain(password);
}

void Widget_UserLogin::setupAgain(const QString &password)
{
    m_settingText = true;
    m_EdtDevicePwd->setText(password);
    m_settingText = false;
    m_rememberedDevicePwd.clear();
    m_devicePwdEdited = true;
    if (!m_loginItem)
        return;
    bool ok = false;
    const int port = m_EdtDevicePort->text().toInt(&ok);
    m_loginItem->setup(m_EdtDeviceIP->currentText(), ok ? port : 0, m_EdtDeviceName->text(), password,
                       m_loginItem->loginPortType(), m_loginItem->webPort(), m_loginItem->mediaPort());
}

void Widget_UserLogin::backToDevicePage()
{
    m_dotTimer->start(500);
    // The automatic re-login is a login of this page again: its status
    // report ends the window.
    m_loginStartMs = yd::Clock::instance().monotonicMs();
    m_loginTimer->start(LoginContext::instance().settings().deviceLoginTimeoutMs);
    m_pBtnDeviceLogin->setText(languageText(28));
    setDeviceFieldsEnabled(false);
    loginStackedWidget->setCurrentIndex(1);
    m_changePwd->resetHint();
    m_LBtnAcountLogin->setEnabled(true);
    m_LBtnDeviceLogin->setEnabled(true);
    if (m_loginItem)
        m_loginItem->startRelogin();
}

void Widget_UserLogin::OnDevLoginCancel(void *b)
{
    if (!b)
        return;
    m_pBtnDeviceLogin->setText(languageText(2160));
    m_loginTimer->stop();
    m_countdownTimer->stop();
    m_dotTimer->stop();
    setDeviceFieldsEnabled(true);
    m_paramDevice = b;
    if (m_loginItem) {
        const QJsonObject header{{"data", ""}, {"type", 1000}, {"message", kUserListMessage}};
        m_loginItem->queryParam(b, QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Compact)),
                                kUserListMessage);
    }
}

void Widget_UserLogin::recvParamRead(int message, QByteArray data, int)
{
    if (message != kUserListMessage || !m_loginItem)
        return;
    // The user list itself, or a page answer that carries it as "data".
    const QJsonDocument doc = yd::json::parse(data);
    m_devUsers = doc.isArray() ? doc.array() : doc.object().value(QLatin1String("data")).toArray();
    if (m_loginItem->portType() != 2 && m_loginItem->passwordEnc() != 0) {
        // Reached over its web API, the device takes a new password only
        // sealed with its key, as a first password is: its rule comes first
        // and opens the new-password page, whose OK then asks for the key.
        // Without them the page would take a password and send nothing.
        requestPasswordRule();
        return;
    }
    if (m_loginItem->passwordMaxLen() > 0 && m_loginItem->passwordMinLen() > 0)
        m_changePwd->setLengthRange(m_loginItem->passwordMaxLen(), m_loginItem->passwordMinLen());
    m_changePwd->setPasswordRule(nullptr);
    showPasswordPage();
}

void Widget_UserLogin::recvParamWritten(int message, int result)
{
    if (message != kUserListMessage)
        return;
    if (result != 0) {
        qDebug() << "set user pwd error!";
        return;
    }
    loginStackedWidget->setCurrentIndex(1);
    m_LBtnAcountLogin->setEnabled(true);
    m_LBtnDeviceLogin->setEnabled(true);
    if (m_loginItem && m_loginItem->hasConnection())
        m_loginItem->logout();
}

// ---- password recovery ----------------------------------------------------

void Widget_UserLogin::forgetRecovery()
{
    m_awaited.remove(kIndexRecoverAuthRange);
    m_awaited.remove(kIndexRecoverAuth);
    m_recoverReplies = 0;
    m_authCtx.clearRecoverInfo();
    m_pLabRecoverPwd->setEnabled(true);
}

void Widget_UserLogin::OnRecoverPwdClicked(const QString &)
{
    m_recoverReplies = 0;
    m_authCtx.clearRecoverInfo();
    m_pLabRecoverPwd->setEnabled(false);
    if (!m_loginItem)
        m_loginItem = LoginContext::instance().deviceLoginTarget();
    if (!m_loginItem) {
        m_pLabRecoverPwd->setEnabled(true);
        return;
    }
    // The recover page takes the answers of a device that protects its
    // secrets as salted proofs only.
    m_authCtx.setPasswordEncryption(m_loginItem->passwordEnc() != 0);
    requestDevice(QStringLiteral("/API/RecoverPassword/Authorization/Range"), QJsonObject(), kIndexRecoverAuthRange);
    requestDevice(QStringLiteral("/API/RecoverPassword/Authorization/Get"), QJsonObject(), kIndexRecoverAuth);
}

void Widget_UserLogin::recvRecoverPswAuthRange(int, QJsonObject obj, int res)
{
    if (res != 0) {
        qDebug() << "Widget_UserLogin::recvRecoverPswAuthRange" << "get recover password range failed!";
        return;
    }
    ++m_recoverReplies;
    m_authCtx.setRecoverPswAuthRange(obj);
    m_awaited.remove(kIndexRecoverAuthRange);
    if (m_recoverReplies == 2)
        openRecoverPasswordDialog();
}

void Widget_UserLogin::recvRecoverPswAuth(int, QJsonObject obj, int res)
{
    if (res != 0) {
        qDebug() << "Widget_UserLogin::recvRecoverPswAuth" << "recover password get failed";
        return;
    }
    m_authCtx.setRecoverPswAuth(obj);
    ++m_recoverReplies;
    m_awaited.remove(kIndexRecoverAuth);
    if (m_recoverReplies == 2)
        openRecoverPasswordDialog();
}

void Widget_UserLogin::openRecoverPasswordDialog()
{
    const auto &run = LoginContext::instance().hooks().runRecoverPasswordDialog;
    QJsonObject body;
    QString newPassword;
    QPointer<Widget_UserLogin> guard(this);
    const bool accepted = run && run(this, m_authCtx, &body, &newPassword);
    if (!guard)
        return;
    if (accepted) {
        m_pendingPassword = newPassword;
        // The body carries the new password and the answers: not logged.
        qDebug() << "auth set obj: ";
        requestDevice(QStringLiteral("/API/RecoverPassword/Authorization/Set"), body, kIndexRecoverAuthSet);
        // Not sent (no device or no web client): no answer will use it.
        if (!m_awaited.contains(kIndexRecoverAuthSet))
            m_pendingPassword.clear();
    }
    m_pLabRecoverPwd->setEnabled(true);
}

void Widget_UserLogin::recvRecoverPswAuthSet(int, QJsonObject obj, int)
{
    // The answer ends the request: the window keeps the recovered password
    // no longer (the login record and the password field take it over on
    // success).
    QString password;
    password.swap(m_pendingPassword);
    if (obj.value(QLatin1String("result")).toString() == QLatin1String("success")) {
        if (m_loginItem)
            m_loginItem->setPassword(password);
        setupAgain(password);
        m_pLabRecoverPwd->hide();
        backToDevicePage();
        LoginContext::instance().showMessage(languageText(273), true);
        return;
    }
    const QString code = obj.value(QLatin1String("error_code")).toVariant().toString();
    if (const int text = yd::comm::recoverErrorText(code, yd::comm::ParamErrorPhrase::Unknown))
        LoginContext::instance().showMessage(languageText(text), false);
}
