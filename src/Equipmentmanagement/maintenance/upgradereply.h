#pragma once
// Pure pieces of the firmware-upgrade exchange: the token request's data,
// the reading of a device reply written by hand over a raw TCP connection,
// and the mapping of device error texts and SDK messages to status codes.
// No sockets, no globals: the transports and the fuzz target call them.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class UpgradeFile;
struct UpgradeTask;

namespace upgradereply {

// Device error text -> status code, the raw HTTP way: the first listed key
// contained in the text wins ("file_error" inside a longer word maps too).
int rawHttpErrorStatus(const QString &errorCode);
// Device error text -> status code, the HTTPS way: exact names only.
int httpsErrorStatus(const QString &errorCode);
// YdNet64 upgrade message -> status code; -1 for the progress messages.
int sdkMessageStatus(int message);

// The secondary authentication of the token request. With the task's
// saltedAuth the proof is salted under the first transport key; a device
// that asks for salted passwords but hands out no usable key gets nothing
// (ok = false) rather than the password in clear. Without saltedAuth the
// password goes as text (the device knows no other form).
QJsonObject secondaryAuthentication(const UpgradeTask &task, const QJsonArray &keyLists, bool *ok);

// "data" of the token request: file name, size, head and the authentication.
QJsonObject tokenData(const UpgradeFile &file, const QJsonObject &authentication);

// A header value as written by hand: line breaks removed so that no value
// can start a header of its own.
QByteArray headerValue(const QString &text);

// One reply read from a raw HTTP connection.
struct RawReply {
    enum State { Incomplete, Complete, TooLarge };
    State state = Incomplete;
    int status = 0;          // HTTP status code of the status line, 0 when unreadable
    QByteArray body;
    qint64 consumed = 0;     // bytes of the buffer the reply took
};
// Reads the first reply of `buffer`: complete once the blank line and, when
// the headers give a Content-Length, that many body bytes have arrived.
// Without a Content-Length the body is whatever followed the blank line.
// A buffer above `maxBytes` without a complete reply is TooLarge.
RawReply parseRawReply(const QByteArray &buffer, qint64 maxBytes);

} // namespace upgradereply
