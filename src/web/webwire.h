#pragma once
// What the device web window reads from outside before it acts on it: a
// device's answer to the parameter export of one channel, and the request
// line a viewer sends the local picture server. Plain functions.

#include <QByteArray>

#include <cstddef>

namespace webwire {

// The parameter blob of one channel from the device's answer to the export
// query: "data"."result" must be "success", and "data"."Param"[0]."Info" is
// either an array of byte values (each taken modulo 256) or, with
// "data"."InfoType" "base64", a text written as it is. Empty and false for
// anything else, or for a blob of more than `maxBytes`.
bool channelFileBlob(const char *reply, std::size_t length, int maxBytes, QByteArray *bytes);

// A viewer's request line: ".../action?a=1,b=2,...,end ...". `values` are
// the first four pieces' numbers (channel, stream type, width, height; 0
// when not a number); `tokenOk` says whether a piece is "token=<token>".
struct PictureRequest {
    bool wellFormed = false; // a whole line holding "action?" and ",end"
    bool tokenOk = false;
    int values[4] = {0, 0, 0, 0};
};
PictureRequest readPictureRequest(const QByteArray &line, const QByteArray &token);

} // namespace webwire
