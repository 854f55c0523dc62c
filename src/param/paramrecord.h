#pragma once
// Reading and writing the fixed-layout records of parameter pages: numbers
// little-endian at byte offsets, texts as fixed-size byte fields, and the
// checked reading of the JSON values a set writes.

#include "ydnet_param.h"

#include <json/json.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace paramrec {

template <class T>
T get(const void *record, size_t offset)
{
    T v;
    std::memcpy(&v, static_cast<const char *>(record) + offset, sizeof v);
    return v;
}

template <class T>
void put(void *record, size_t offset, T v)
{
    std::memcpy(static_cast<char *>(record) + offset, &v, sizeof v);
}

// The characters of a text field up to its first NUL, never past its end;
// bytes that are not UTF-8 become replacement characters.
std::string text(const void *record, size_t offset, size_t width);

// The data text of a set as a JSON value; false for "null" and for a text
// that does not parse.
bool parseSetData(const std::string &data, Json::Value &out);

// The value of `key` as a 32-bit integer whose low bits the field keeps: a
// missing (or null) key reads 0, a boolean 0 or 1, a real cut toward zero;
// false for a text, an array, an object or a number beyond 32 bits.
bool intOf(const Json::Value &obj, const char *key, int64_t &out);
// The same for item `i` of an array (a missing item reads 0).
bool intAt(const Json::Value &arr, Json::ArrayIndex i, int64_t &out);

// The same, when the value lies in least .. most; else false, and the
// set's refusal names `key` and the range (paramcodec::inFieldRange): a
// value a hand-written field cannot hold is never sent as its low bits.
bool intIn(const Json::Value &obj, const char *key, int64_t least, int64_t most, int64_t &out);
bool intAtIn(const Json::Value &arr, Json::ArrayIndex i, const char *key, int64_t least, int64_t most, int64_t &out);
// A byte-wide value (0 .. 255).
inline bool byteOf(const Json::Value &obj, const char *key, int64_t &out) { return intIn(obj, key, 0, 255, out); }

// The array of `key`: a missing key reads as an empty array; false for a
// value that is not an array.
bool arrayOf(const Json::Value &obj, const char *key, Json::Value &out);

// A set's answer from the SDK's result: 1 done, 2 no right, 0 failed.
int32_t setAnswer(int sdkResult);
// Sends one self-sized record of `paramType` (the single-record set form);
// answers as setAnswer. The SDK sends as many bytes as the size word says,
// so the word must be the page's own, never one the device delivered.
int32_t sendRecord(uint64_t session, int32_t paramType, const void *record);
// The same for a record held in an array: its size word is stamped first.
template <size_t N>
int32_t sendRecord(uint64_t session, int32_t paramType, std::array<unsigned char, N> &record)
{
    static_assert(N >= 4, "a record starts with its size word");
    put<int32_t>(record.data(), 0, int32_t(N));
    return sendRecord(session, paramType, static_cast<const void *>(record.data()));
}

// A channel mask holding channel `index` only, or every channel.
ChannelMask channelMask(int index);
ChannelMask allChannels();

} // namespace paramrec
