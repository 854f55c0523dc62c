#pragma once
// Message framing of the simulated SDK protocol (tools/devsim/PROTOCOL.md):
// a 16-byte header ("YDSP", u16 type, u16 zero, u32 request id, u32 body
// length, little-endian) followed by the body. Pure functions over bytes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Json {
class Value;
}
struct sockaddr_in;
struct sdk_date_time;

namespace ydnet {

enum class MsgType : uint16_t {
    Login = 1,
    LoginReply = 2,
    Report = 3,
    Request = 4,
    Reply = 5,
    StreamOpen = 6,
    StreamReply = 7,
    Media = 8,
    StreamStatus = 9,
    Status = 10,
};

constexpr size_t kHeaderSize = 16;
constexpr uint32_t kMaxBody = 16u * 1024 * 1024;

struct Message {
    uint16_t type = 0;
    uint32_t id = 0;
    std::string body;
};

// Encodes one message.
std::string encodeMessage(uint16_t type, uint32_t id, const std::string &body);

// Result of reading a header: the body length to read next, or an error.
struct HeaderInfo {
    bool ok = false;
    uint16_t type = 0;
    uint32_t id = 0;
    uint32_t length = 0;
};
// Checks the magic and the body limit of a 16-byte header.
HeaderInfo decodeHeader(const unsigned char *header);

// Fills fixed-size records from JSON descriptions sent by devices.
// `fields` describes named fields as "name:kind:offset[:width]" entries.
// Writes little-endian integers, and zero-terminated texts cut to width-1.
void putU8(unsigned char *rec, size_t size, size_t off, uint64_t v);
void putU16(unsigned char *rec, size_t size, size_t off, uint64_t v);
void putU32(unsigned char *rec, size_t size, size_t off, uint64_t v);
void putU64(unsigned char *rec, size_t size, size_t off, uint64_t v);
void putText(unsigned char *rec, size_t size, size_t off, size_t width, const std::string &text);

// A date and time of the SDK's records as the protocol writes it,
// "YYYY-MM-DD hh:mm:ss".
std::string dateTimeText(const sdk_date_time &t);

// Bytes as lowercase hex, two digits a byte (how the protocol carries binary
// records in JSON).
std::string hexText(const void *data, size_t size);
// The bytes of a hex text (either case); false for an odd length or a
// character that is not a hex digit.
bool hexBytes(const std::string &hex, std::string &out);

// JSON on one line, without comments.
std::string compactJson(const Json::Value &v);
// Parses `text`; true only for a JSON object.
bool parseJsonObject(const std::string &text, Json::Value &out);
// Dotted IPv4 with a port from 1 to 65535; anything else is refused, never
// sent to 0.0.0.0. `refuseAny` also refuses the address 0.0.0.0 itself.
bool makeAddress(const std::string &ip, long port, sockaddr_in &sa, bool refuseAny);

} // namespace ydnet
