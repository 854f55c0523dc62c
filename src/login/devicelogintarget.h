#pragma once
// What the device page of the login window drives: the device-login record of
// the program (its two objects, their login, status reports, HTTP API and
// SDK parameter messages) and the SDK's stand-alone HTTP client. The device
// layer sits above this library, so it implements this interface and the
// program installs it in the login context; tests install the same
// implementation or a fake.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

namespace ydlogin {

class DeviceLoginTarget : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DeviceLoginTarget() override = default;

    // Creates the device-login objects that do not exist yet and writes the
    // form into them (address without spaces, P2P type from the address
    // unless `byLength`, login type 0, the learned ports).
    virtual void setup(const QString &address, int port, const QString &user, const QString &password,
                       int loginPortType, int webPort, int mediaPort) = 0;
    virtual bool exists() const = 0;

    // The login object's state that the window reads.
    virtual int p2pType() const = 0;
    virtual void setP2pType(int type) = 0;
    virtual int loginPortType() const = 0;
    virtual int webPort() const = 0;
    virtual int mediaPort() const = 0;
    virtual int portType() const = 0;
    virtual int passwordEnc() const = 0;
    virtual int supportRecoverPassword() const = 0;
    virtual int useRecoverPassword() const = 0;
    virtual bool recoverPwdNeedAuth() const = 0;
    virtual int passwordMinLen() const = 0;
    virtual int passwordMaxLen() const = 0;
    virtual QString loginLimitCount() const = 0;
    virtual QString lockSeconds() const = 0;
    virtual void setLockSeconds(const QString &s) = 0;
    virtual QJsonObject loginInfo() const = 0;
    virtual void setPassword(const QString &password) = 0;

    // Wires the object once and starts its login (`id`: a P2P id to use in
    // place of the stored one).
    virtual void startLogin(const QString &id) = 0;
    virtual bool hasConnection() const = 0;
    // Logs out (keeping the stored login delay) and resets the status.
    virtual void logout() = 0;
    virtual void stopLockCountdown() = 0;
    virtual void startRelogin() = 0;

    // Posts one device HTTP API request (time-out 20 s, the device's own
    // transport); false when the object or its HTTP client does not exist.
    // The reply comes back as httpReply with the same index.
    virtual bool postJson(const QString &path, const QJsonObject &body, int index) = 0;

    // Parameter messages of the maker's SDK on a device object handed over
    // by loginCancelled; the answers come back as paramRead / paramWritten.
    virtual void queryParam(void *device, const QString &header, int message) = 0;
    virtual void setParam(void *device, const QString &header, const QString &data, int message) = 0;

    // The SDK's stand-alone HTTP client: the callback runs on an SDK thread.
    using HttpClientCallback = void (*)(const char *reply, void *user);
    virtual void *startHttpClient(const QByteArray &request, HttpClientCallback callback, void *user) = 0;
    virtual void stopHttpClient(void *handle) = 0;

signals:
    // Status report of the login object (type: its P2P type).
    void connectStatus(int status, bool secondLogin, int type);
    // The device has no password yet (device-login mode).
    void initPasswordRequested(int passwordEnc);
    // An administrator logged in with the factory or an empty password: the
    // login was not finished; `device` is the device object.
    void loginCancelled(void *device);
    // A reply of the login object's HTTP API requests that the window uses.
    void httpReply(int index, QJsonObject obj, int res);
    // Answers of queryParam (the page's data text) and setParam (0 done).
    void paramRead(int message, QByteArray data, int result);
    void paramWritten(int message, int result);
};

// The customer build's variant: 0 for an address, 2 for ids of 12 or 20
// characters, 5 for any other id.
int deviceLoginTypeByLength(const QString &text);

} // namespace ydlogin
