#pragma once
// Readers of the JSON bodies that devices and LAN hosts send to the network
// SDK stand-in: login replies, status messages, reports, LAN search and
// network-edit replies. Pure functions; a member of the wrong type or range is refused
// with a logged reason, never converted or thrown on.

#include <cstdint>
#include <string>
#include <vector>

#include "ydnet.h"

namespace Json {
class Value;
}

namespace ydnet {

// The result code of a login reply body: its "code"; 2 (login failed) when
// the body is not a JSON object or "code" is missing or not a 32-bit integer.
int readLoginReplyCode(const std::string &body, Json::Value &reply);

// A status message: its code and, by what it carries, the mode record or
// the HTTP body text.
struct StatusMessage {
    enum Kind { Plain, Mode, Text } kind = Plain;
    int code = 0;
    YdNetModeRecord mode{};
    std::string text;
};
// False (logged) when the body is not an object or a member has the wrong
// type or range (a vid of -1, a code that is not a number): the message is
// dropped.
bool readStatusMessage(const std::string &body, StatusMessage &out);

// How a device lays out its reports, from its information record: the long
// channel status record (byte 247, bit 0x04) and its channel count.
struct ReportLayout {
    bool longStatus = false;
    int channels = 0; // 0 to 256
};
// The kind and the bytes of the SDK's report a device's Report body gives
// (see PROTOCOL.md, "Reports"): a "hex" text byte for byte, the video loss
// (189), channel status (190) and remote channel status (611) records laid
// out for `layout`, or any other kind's "text". False (nothing reported)
// when the body is not an object, its hex text is malformed, or it carries
// nothing of its kind.
bool readReport(const std::string &body, const ReportLayout &layout, int &kind, std::string &data);

// A found-device record from a LAN search reply; false (logged) when any
// member has the wrong type or range, and the reply is then not reported.
bool readLanSearchReply(const Json::Value &reply, YdNetLanSearchRecord &out);

// A network-edit reply: its result (1 done, 0 not) when it answers the
// device of MAC address `mac`; -1 for another device's answer or a reply
// with members of the wrong type (logged).
int readNetEditReply(const Json::Value &reply, const std::string &mac);

// A device's "y-m-d h:m:s" text as a date record (all 0 when it is not one).
void readDateTime(const Json::Value &v, sdk_date_time &t);
// The days of a month answer ("days"), one record each.
std::vector<YdNetMonthRecord> monthRecords(const Json::Value &days);
// The recordings of a day answer ("records") laid out end to end in the
// record format the search asked for (3: 56 bytes, 4: 76, else 84), each
// record's first four bytes its size; `count` gets their number (0: empty
// block). The 84-byte records point into `texts`, which must outlive the
// block.
std::vector<unsigned char> dayRecordBlock(const Json::Value &list, int format, std::vector<std::string> &texts,
                                          int *count);

// The light HTTP session's record of a device's whole HTTP answer:
// "status", "http_code", the body as text ("http_body") and parsed when it
// is JSON ("body"); false when the bytes are no HTTP answer.
bool readHttpReply(const std::string &resp, Json::Value &out);

} // namespace ydnet
