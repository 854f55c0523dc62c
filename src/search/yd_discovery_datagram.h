#pragma once
// The LAN discovery datagram: 0x11 0xAA followed by one serialised
// multicast.Multicast. Pure functions over byte arrays; the transport only
// moves the bytes.

#include "multicast.pb.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct X25519Context;

namespace yd_discovery {

constexpr unsigned char kPrefix0 = 0x11;
constexpr unsigned char kPrefix1 = 0xAA;
// Every search asks devices to answer within this delay (milliseconds).
constexpr quint32 kSearchDelay = 200;

// Prefix + the message's exact serialisation; empty when serialisation fails.
QByteArray frame(const multicast::Multicast &msg);
// Strips the first two bytes of a datagram longer than two bytes, without
// looking at them, and parses the rest. A datagram of two bytes or less is an
// empty message. False when the message does not parse (truncated data, bad
// tags, a string field that is not UTF-8).
bool parseDatagram(const QByteArray &datagram, multicast::Multicast *out);

// A new random message identifier: 36 lower-case characters, no braces.
QByteArray newMessageId();

// The search to all devices, carrying our public key; `manufacturer` is the
// decimal manufacturer code of the build's brand, empty for none.
QByteArray buildSearchRequest(const QByteArray &publicKey, const QString &manufacturer = {});
// A sealed request to one device.
QByteArray buildSealedRequest(const QByteArray &publicKey, const QByteArray &multiId, const QByteArray &sealed);

// The rule texts of a device's password rule, in order; unknown character
// types are skipped.
QStringList characterRuleTexts(const multicast::DeviceInfoLimit::StringRule &rule);

// An answer of a device, opened.
struct OpenedReply {
    enum Status {
        Opened,       // reply holds the opened DecReply
        NotAReply,    // parsed, but the envelope carries no reply
        Unparsable,   // the envelope or the opened DecReply does not parse
        DecryptFailed // the sealed data could not be opened with our key
    };
    Status status = Unparsable;
    QByteArray devicePublicKey; // the envelope's public_key
    multicast::DecReply reply;
};
// Parses a received datagram and opens its reply with `ctx`. Writes the debug
// lines the operator's support staff look for ("****:", "decrypt fail").
OpenedReply openReply(X25519Context *ctx, const QByteArray &datagram);

} // namespace yd_discovery
