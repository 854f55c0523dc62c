#include "deviceloginitems.h"

#include "devicelogintype.h"

#include "deviceapienv.h"
#include "deviceiteminfo.h"
#include "devevents.h"
#include "logincontext.h"
#include "yddev.h"
#include "yddevwrap.h"

#include <QDebug>

DeviceLoginItems::DeviceLoginItems(QObject *parent) : ydlogin::DeviceLoginTarget(parent) {}

DeviceLoginItems::~DeviceLoginItems()
{
    // No parameter answer may be posted to this object once it is gone.
    if (ydDevWrap *wrap = ydDevWrap::instance())
        wrap->removeReceiver(this);
    // The records are children (unless given another parent): they go with
    // this object, the first before the second.
    delete m_first.data();
    delete m_second.data();
}

void DeviceLoginItems::createDeviceLoginItems(QObject *parent)
{
    QObject *owner = parent ? parent : this;
    if (!m_first) {
        m_first = new DeviceIteminfo(false, owner);
        wire(m_first);
    }
    if (!m_second)
        m_second = new DeviceIteminfo(false, owner);
}

void DeviceLoginItems::wire(DeviceIteminfo *d)
{
    // The login window listens to the record of device-login mode only.
    connect(d, &DeviceIteminfo::sendConnectStatus, this, &DeviceLoginItems::connectStatus);
    connect(d, &DeviceIteminfo::encInitPasswordApi, this, &DeviceLoginItems::initPasswordRequested);
    connect(d, &DeviceIteminfo::devLoginCancel, this, &DeviceLoginItems::loginCancelled);
    for (auto sig : {&DeviceIteminfo::sendGetPasswordRuleRes, &DeviceIteminfo::sendGetPublicKeyRes,
                     &DeviceIteminfo::SetEncyPwdSuccess, &DeviceIteminfo::getRecoverPwdAuthRangeRes,
                     &DeviceIteminfo::RecoverPwdAuthRes, &DeviceIteminfo::SetRecoverPwdAuthRes})
        connect(d, sig, this, &DeviceLoginItems::httpReply);
}

void DeviceLoginItems::setupDeviceLoginItems(const QString &address, int port, const QString &user,
                                             const QString &password, int loginPortType, int webPort, int mediaPort)
{
    QString addr = address;
    addr.remove(QLatin1Char(' '));
    // The P2P service follows the id's form (TUTK, the maker's serials, the
    // OEM clouds, DDNS names), as when the device is added to the list.
    int p2p = 0;
    if (!LoginContext::instance().settings().customerFlagA) {
        bool isAddress = true;
        QString text = addr;
        setDeviceLoginType(isAddress, p2p, text);
    }
    for (DeviceIteminfo *d : {m_second.data(), m_first.data()}) {
        if (!d)
            continue;
        d->m_address = addr;
        d->m_p2pId = addr;
        d->m_port = quint16(port);
        d->m_user = user;
        d->m_password = password;
        d->m_p2pType = p2p;
        d->m_loginType = 0;
        d->m_loginPortType = loginPortType;
        d->m_webPort = quint16(webPort);
        d->m_mediaPort = quint16(mediaPort);
    }
    if (m_first)
        m_first->m_ddnsServer.clear();
}

DeviceIteminfo *DeviceLoginItems::deviceLoginItem() const { return m_first ? m_first.data() : m_second.data(); }

void DeviceLoginItems::setup(const QString &address, int port, const QString &user, const QString &password,
                             int loginPortType, int webPort, int mediaPort)
{
    createDeviceLoginItems();
    setupDeviceLoginItems(address, port, user, password, loginPortType, webPort, mediaPort);
}

#define ITEM_VALUE(expr, fallback)                                                                                    \
    DeviceIteminfo *d = deviceLoginItem();                                                                            \
    return d ? (expr) : (fallback)

int DeviceLoginItems::p2pType() const { ITEM_VALUE(d->m_p2pType, 0); }
void DeviceLoginItems::setP2pType(int type)
{
    if (DeviceIteminfo *d = deviceLoginItem())
        d->m_p2pType = type;
}
int DeviceLoginItems::loginPortType() const { ITEM_VALUE(d->m_loginPortType, 3); }
int DeviceLoginItems::webPort() const { ITEM_VALUE(int(d->m_webPort), 0); }
int DeviceLoginItems::mediaPort() const { ITEM_VALUE(int(d->m_mediaPort), 0); }
int DeviceLoginItems::portType() const { ITEM_VALUE(d->m_portType, 2); }
int DeviceLoginItems::passwordEnc() const { ITEM_VALUE(d->m_passwordEnc, 0); }
int DeviceLoginItems::supportRecoverPassword() const { ITEM_VALUE(d->m_supportRecoverPassword, 0); }
int DeviceLoginItems::useRecoverPassword() const { ITEM_VALUE(d->m_useRecoverPassword, 0); }
bool DeviceLoginItems::recoverPwdNeedAuth() const { ITEM_VALUE(d->m_recoverPwdNeedAuth, false); }
int DeviceLoginItems::passwordMinLen() const { ITEM_VALUE(d->m_passwordMinLen, 0); }
int DeviceLoginItems::passwordMaxLen() const { ITEM_VALUE(d->m_passwordMaxLen, 0); }
QString DeviceLoginItems::loginLimitCount() const { ITEM_VALUE(d->m_loginLimitCount, QString()); }
QString DeviceLoginItems::lockSeconds() const { ITEM_VALUE(d->m_lockSeconds, QString()); }
void DeviceLoginItems::setLockSeconds(const QString &s)
{
    if (DeviceIteminfo *d = deviceLoginItem())
        d->m_lockSeconds = s;
}
QJsonObject DeviceLoginItems::loginInfo() const { ITEM_VALUE(d->m_loginInfo, QJsonObject()); }
void DeviceLoginItems::setPassword(const QString &password)
{
    if (DeviceIteminfo *d = deviceLoginItem())
        d->m_password = password;
}
bool DeviceLoginItems::hasConnection() const { ITEM_VALUE(d->m_conn != nullptr, false); }

#undef ITEM_VALUE

void DeviceLoginItems::startLogin(const QString &id)
{
    DeviceIteminfo *d = deviceLoginItem();
    if (!d)
        return;
    d->CreateConnection();
    d->login(true, true, id);
}

void DeviceLoginItems::logout()
{
    if (DeviceIteminfo *d = deviceLoginItem())
        d->logout(false, false, true, true);
}

void DeviceLoginItems::stopLockCountdown()
{
    if (DeviceIteminfo *d = deviceLoginItem())
        d->stopDevLockTimedown();
}

void DeviceLoginItems::startRelogin()
{
    if (DeviceIteminfo *d = deviceLoginItem())
        d->startReloginTimer();
}

bool DeviceLoginItems::postJson(const QString &path, const QJsonObject &body, int index)
{
    DeviceIteminfo *d = deviceLoginItem();
    if (!d || !d->httpClient())
        return false;
    return d->httpClient()->postJson(path, body, index, 20);
}

void DeviceLoginItems::queryParam(void *device, const QString &header, int message)
{
    DeviceIteminfo *d = deviceLoginItem();
    // Only the record's current device object: an older one may be gone.
    if (!d || !device || device != static_cast<void *>(d->m_conn))
        return;
    d->m_conn->queryParam(header, message, this);
}

void DeviceLoginItems::setParam(void *device, const QString &header, const QString &data, int message)
{
    DeviceIteminfo *d = deviceLoginItem();
    if (!d || !device || device != static_cast<void *>(d->m_conn))
        return;
    d->m_conn->setParam(header, data, message, this);
}

void DeviceLoginItems::customEvent(QEvent *e)
{
    if (e->type() != QEvent::Type(1027) && e->type() != QEvent::Type(1028))
        return;
    auto *d = static_cast<QDevDataEvent *>(e);
    if (e->type() == QEvent::Type(1027))
        emit paramRead(d->msgId, d->payload(), d->result);
    else
        emit paramWritten(d->msgId, d->result);
}

void *DeviceLoginItems::startHttpClient(const QByteArray &request, HttpClientCallback callback, void *user)
{
    return startSdkHttpClient(request, callback, user);
}

void DeviceLoginItems::stopHttpClient(void *handle)
{
    // Waits for a running result function; none follows.
    stopSdkHttpClient(handle);
}
