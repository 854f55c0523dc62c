#pragma once
// The small decisions of the LAN search's device actions, as pure functions:
// which recorders may also set their cameras' password, what a device's
// result code means, how the operator's network fields are checked, and the
// digest and addresses of the sealed and HTTP requests.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

struct DEV_INFO_S;

namespace yd_lansearch {

// How long a toast of these pages stays.
constexpr int kToastMs = 3000;

// What one result code of a device means to the operator.
struct ResultMeaning {
    bool success = false;
    int text = 0; // UI text to toast; 0 for none
};

// Result of a first-password request; an unknown code is a failure.
ResultMeaning setPasswordResult(int result);
// Result of the second network change request; an unknown code is a failure.
ResultMeaning updateInfoResult(int result);
// The reply of the recovery's set request.
ResultMeaning recoverSetResult(const QJsonObject &reply);

// A recorder (or an unknown device) whose firmware can also set the
// password of its IP cameras.
bool canSyncIpcPassword(quint64 deviceTypeCode, const QString &version);

// The found device's own password rule applied to a new password for
// `user`; false with the rule's message when the device would refuse it.
bool meetsDeviceRule(const DEV_INFO_S &device, const QString &user, const QString &password, QString &message);
// The device's password rule as the multi-line hint of the password fields.
QString deviceRuleHint(const DEV_INFO_S &device);

// SHA-256 of the password's UTF-8 bytes followed by the nonce: 32 raw bytes.
QByteArray passwordDigest(const QString &password, const QByteArray &nonce);

// "https://ip:port/path" for the web port 443, "http://..." otherwise.
QString deviceUrl(const QString &ip, quint16 webPort, const QString &path);

// The whole text is four decimal numbers 0 to 255 (leading zeros allowed).
bool isIpv4Text(const QString &text);

// The address settings an operator typed for one device, checked before
// anything is sent: the UI text of the first wrong field, 0 when all are
// right. The mask must be contiguous ones (not 0.0.0.0); the address must
// not be the network or broadcast address of its subnet; the gateway, when
// given, must lie in the address's subnet and differ from it.
int checkNetworkSettings(const QString &ip, const QString &mask, const QString &gateway);
// A port typed by the operator: 1 to 65535.
bool isUsablePort(const QString &text);

// Texts of the field checks that the text table did not hold before.
enum NetworkFieldText {
    kTextBadAddress = 2410,
    kTextBadMask = 3414,
    kTextBadGateway = 3415,
    kTextBadPort = 3416,
};

} // namespace yd_lansearch
