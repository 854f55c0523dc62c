#pragma once
// What the device list's password and parameter flows share: the transfer
// key request, the reading of its reply, and the refusal of a device that
// offers no key (such a device would get a password in clear).

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace ydsec {

constexpr int kTimeout = 20;          // seconds of every request of these flows
constexpr int kIndexTransKey = 170;   // "/API/Login/TransKey/Get", base_x_public
constexpr int kTextNoKey = 3417;      // the refusal of a device without a key
// The refusal of a secret that would travel in clear over plain HTTP.
constexpr int kTextPlainHttp = 3462;
// "Failed: the device refused the request or did not answer"
constexpr int kTextRequestFailed = 3448;
constexpr int kTextQuestionBase = 1759; // security question k is UI text 1759 + k

// {"version": "1.0", "data": {"type": [types...]}}
QJsonObject keyRequest(const QJsonArray &types);
// The first entry of data."Key_lists" of a key reply (empty when none).
QJsonObject firstKeyEntry(const QJsonObject &reply);
// A 3000 ms toast of the page.
void toast(const QString &text, bool success);
// The refusal toast of a device that offered no key.
void refuseWithoutKey();
// The device's session client talks to it over HTTPS, whose peer the client
// verifies (trust store or the device's pinned certificate).
bool overVerifiedHttps(const class DeviceIteminfo *device);

} // namespace ydsec
