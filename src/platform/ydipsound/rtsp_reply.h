#pragma once
// The speaker's RTSP replies as the link reads them: the status line and
// headers of a reply's head, the parameters of a challenge, and the body
// length. Plain functions over the bytes the speaker sent.

#include <cstddef>
#include <map>
#include <string>

namespace ydipsound {

struct RtspReply {
    int status = 0;
    std::map<std::string, std::string> headers; // lower-case names, the last of a name kept
};

// Reads `head`, a reply's status line and headers up to and with the blank
// line ("\r\n\r\n"; what follows it is the body, not read here). False for a
// head without the blank line, without the "RTSP/1.0 " status line, or whose
// status is not three digits followed by a space or the line's end.
bool parseReplyHead(const std::string &head, RtspReply *reply);

// The value of `key="..."` (or unquoted, up to the next comma) in a header
// value such as a challenge; empty when it is not there or longer than 256.
std::string headerParam(const std::string &value, const std::string &key);

// The length of the body the reply announces: 0 without "Content-Length" or
// with an empty one; false when the header is not a decimal number or is
// larger than `limit`.
bool bodyLength(const RtspReply &reply, std::size_t limit, std::size_t *length);

} // namespace ydipsound
