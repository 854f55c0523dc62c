#pragma once
// The service locator's share of device-login mode: the two device-login
// records, their set-up from the login window's form, and the login window's
// access to them (the login library's DeviceLoginTarget). The program makes
// one at start-up and installs it in the login context.

#include "devicelogintarget.h"

#include <QPointer>

class DeviceIteminfo;

class DeviceLoginItems : public ydlogin::DeviceLoginTarget {
    Q_OBJECT
public:
    explicit DeviceLoginItems(QObject *parent = nullptr);
    ~DeviceLoginItems() override;

    // Creates each of the two records that does not exist yet (set-up
    // argument false, `parent` or this object as parent).
    void createDeviceLoginItems(QObject *parent = nullptr);
    // Writes the form into the second record (when it exists) and then the
    // first: address without spaces as address and P2P id, port, user,
    // password, P2P type (from the address unless customer flag A), login
    // type 0, login port type and the learned ports; the first also gets an
    // empty DDNS server.
    void setupDeviceLoginItems(const QString &address, int port, const QString &user, const QString &password,
                               int loginPortType, int webPort, int mediaPort);
    // The record of device-login mode: the first, else the second.
    DeviceIteminfo *deviceLoginItem() const;
    DeviceIteminfo *secondItem() const { return m_second; }

    // ---- the login window's view ----
    void setup(const QString &address, int port, const QString &user, const QString &password, int loginPortType,
               int webPort, int mediaPort) override;
    bool exists() const override { return deviceLoginItem() != nullptr; }
    int p2pType() const override;
    void setP2pType(int type) override;
    int loginPortType() const override;
    int webPort() const override;
    int mediaPort() const override;
    int portType() const override;
    int passwordEnc() const override;
    int supportRecoverPassword() const override;
    int useRecoverPassword() const override;
    bool recoverPwdNeedAuth() const override;
    int passwordMinLen() const override;
    int passwordMaxLen() const override;
    QString loginLimitCount() const override;
    QString lockSeconds() const override;
    void setLockSeconds(const QString &s) override;
    QJsonObject loginInfo() const override;
    void setPassword(const QString &password) override;
    void startLogin(const QString &id) override;
    bool hasConnection() const override;
    void logout() override;
    void stopLockCountdown() override;
    void startRelogin() override;
    bool postJson(const QString &path, const QJsonObject &body, int index) override;
    void queryParam(void *device, const QString &header, int message) override;
    void setParam(void *device, const QString &header, const QString &data, int message) override;
    void *startHttpClient(const QByteArray &request, HttpClientCallback callback, void *user) override;
    void stopHttpClient(void *handle) override;

protected:
    // Answers of the SDK parameter messages (events 1027 and 1028).
    void customEvent(QEvent *e) override;

private:
    void wire(DeviceIteminfo *item);
    QPointer<DeviceIteminfo> m_first;
    QPointer<DeviceIteminfo> m_second;
};
