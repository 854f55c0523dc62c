// Parameter record calls and the device log search of the network SDK
// stand-in: the records cross the control link as hex.

#include "ydnet_param.h"

#include "connection_request.h"
#include "ydjson.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A device never sends more entries than this in one answer.
constexpr int64_t kMaxLogBytes = 8 << 20;

std::string hexOf(const void *data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    const auto *b = static_cast<const unsigned char *>(data);
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
    }
    return out;
}

int nibble(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// The bytes of a hex member; false when it is not hex text.
bool bytesOf(const Json::Value &v, std::string &out)
{
    std::string text;
    if (!ydjson::to_string(v, text) || text.size() % 2 != 0)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    out.resize(text.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char(nibble(text[2 * i]) << 4 | nibble(text[2 * i + 1]));
    return true;
}

std::atomic<YdNetParamResponder> g_responder{nullptr};
std::atomic<void *> g_responderUser{nullptr};

// A record request to the device of `handle`, or to the responder a test
// put in its place.
bool paramCall(uint64_t handle, const Json::Value &req, Json::Value &reply)
{
    if (YdNetParamResponder r = g_responder.load())
        return r(req, reply, g_responderUser.load());
    return ydnet::connectionCall(handle, req, reply);
}

// No parameter record or input block of a device is larger.
constexpr int32_t kMaxRecord = 1 << 20;

// The size word a self-sized block starts with, 0 when it is not usable.
int32_t selfSize(const void *block)
{
    if (!block)
        return 0;
    int32_t size;
    std::memcpy(&size, block, 4);
    return size >= 4 && size <= kMaxRecord ? size : 0;
}

int resultOf(const Json::Value &reply) { return ydjson::int_or<int>(ydjson::at(reply, "result"), 0); }

// Asks the device for the records of a request; the reply holds "head" (hex
// of one record) and "elements" (hex of each record).
// `form` names the request's form for the device's log: "callback",
// "buffer" or "array"; `code` is the default query's code (0 otherwise).
bool askRecords(uint64_t handle, const ParamRequest *r, bool defaults, int code, const char *form, Json::Value &reply)
{
    if (!r)
        return false;
    Json::Value req;
    req["op"] = "record_query";
    req["param_type"] = r->ParamType;
    req["sub_type"] = r->SubType;
    req["default"] = defaults;
    req["form"] = form;
    if (defaults)
        req["code"] = code;
    if (const int32_t n = selfSize(r->Input))
        req["input"] = hexOf(r->Input, size_t(n));
    return paramCall(handle, req, reply);
}

// One record of the reply at the size the caller asked for: cut, or padded
// with zeros.
bool recordOf(const Json::Value &v, int64_t size, std::string &out)
{
    if (!bytesOf(v, out) || size <= 0 || size > kMaxRecord)
        return false;
    out.resize(size_t(size), '\0');
    return true;
}

int queryCallbacks(uint64_t handle, const ParamRequest *r, bool defaults, int code)
{
    Json::Value reply;
    if (!askRecords(handle, r, defaults, code, "callback", reply))
        return 0;
    const int result = resultOf(reply);
    // A device that fails part way has delivered the records before its
    // failure; one that refuses delivers none.
    if (result == 2)
        return result;
    std::string record;
    if (r->HeadSize > 0 && r->HeadCallback && recordOf(ydjson::at(reply, "head"), r->HeadSize, record))
        r->HeadCallback(record.data(), r->User);
    if (r->ElementSize > 0 && r->ElementCallback) {
        const Json::Value &elements = ydjson::at(reply, "elements");
        for (Json::ArrayIndex i = 0; i < ydjson::items(elements); ++i)
            if (recordOf(ydjson::at(elements, i), r->ElementSize, record))
                r->ElementCallback(record.data(), r->User);
    }
    return result;
}

bool arrayForm(const ParamRequest *r)
{
    return !r->Data && r->Count == 0 && r->Records && r->RecordSize > 0 && r->RecordCount > 0 &&
           int64_t(r->RecordSize) * r->RecordCount <= 16 * int64_t(kMaxRecord);
}

// The array form: the device's elements (or its head) copied into the
// caller's array, at most RecordCount of them.
int queryArray(uint64_t handle, const ParamRequest *r, bool defaults, int code)
{
    Json::Value reply;
    if (!askRecords(handle, r, defaults, code, "array", reply))
        return 0;
    const int result = resultOf(reply);
    if (result == 0 || result == 2)
        return result;
    const Json::Value &elements = ydjson::at(reply, "elements");
    std::string record;
    auto *out = static_cast<char *>(r->Records);
    if (ydjson::items(elements) == 0) {
        if (recordOf(ydjson::at(reply, "head"), r->RecordSize, record))
            std::memcpy(out, record.data(), record.size());
        return result;
    }
    for (Json::ArrayIndex i = 0; i < ydjson::items(elements) && int64_t(i) < r->RecordCount; ++i)
        if (recordOf(ydjson::at(elements, i), r->RecordSize, record))
            std::memcpy(out + int64_t(i) * r->RecordSize, record.data(), record.size());
    return result;
}

int queryBuffer(uint64_t handle, const ParamRequest *r, bool defaults, int code)
{
    if (!r)
        return 0;
    if (arrayForm(r))
        return queryArray(handle, r, defaults, code);
    if (!r->Data || r->Count < 4 || r->Count > kMaxRecord)
        return 0;
    ParamRequest ask = *r;
    ask.Input = r->Input ? r->Input : r->Data; // the device reads the record's size word
    Json::Value reply;
    if (!askRecords(handle, &ask, defaults, code, "buffer", reply))
        return 0;
    const int result = resultOf(reply);
    std::string record;
    if (result != 0 && result != 2 && recordOf(ydjson::at(reply, "head"), r->Count, record))
        std::memcpy(r->Data, record.data(), record.size());
    return result;
}

} // namespace

extern "C" {

void YdNetStandInSetParamResponder(YdNetParamResponder responder, void *user)
{
    g_responderUser = user;
    g_responder = responder;
}

int YdNetQueryParam(uint64_t handle, const ParamRequest *request)
{
    return queryCallbacks(handle, request, false, 0);
}

int YdNetQueryDefaultParam(uint64_t handle, const ParamRequest *request, int code)
{
    return queryCallbacks(handle, request, true, code);
}

int YdNetQueryParamEx(uint64_t handle, const ParamRequest *request)
{
    return queryBuffer(handle, request, false, 0);
}

int YdNetQueryDefaultParamEx(uint64_t handle, const ParamRequest *request, int code)
{
    return queryBuffer(handle, request, true, code);
}

int YdNetSetParam(uint64_t handle, const ParamRequest *r)
{
    if (!r)
        return 0;
    Json::Value records(Json::arrayValue);
    std::string input;
    if (r->Data) {
        // Array set: Count records of the first one's size.
        const int32_t size = selfSize(r->Data);
        if (size == 0 || r->Count < 0 || r->Count > 16 * kMaxRecord / size)
            return 0;
        for (int64_t i = 0; i < r->Count; ++i)
            records.append(hexOf(static_cast<const char *>(r->Data) + i * size, size_t(size)));
        // A head block travels beside the records.
        if (const int32_t n = selfSize(r->Input))
            input = hexOf(r->Input, size_t(n));
    } else if (const int32_t size = selfSize(r->Input)) {
        records.append(hexOf(r->Input, size_t(size)));
    } else {
        return 0;
    }
    // The single-record form's word after Count (its high half here): a
    // value the set carries beside its record, a push registration's time-out.
    int32_t bufferSize = 0;
    if (!r->Data)
        std::memcpy(&bufferSize, reinterpret_cast<const char *>(r) + 28, 4);
    Json::Value req, reply;
    req["op"] = "record_set";
    if (bufferSize != 0)
        req["buffer_size"] = bufferSize;
    req["param_type"] = r->ParamType;
    req["sub_type"] = r->SubType;
    req["records"] = records;
    // A single record (Input) is the page's head; records in Data are its
    // elements, even one of them.
    req["form"] = r->Data ? "array" : "single";
    if (!input.empty())
        req["input"] = input;
    if (!paramCall(handle, req, reply))
        return 0;
    return resultOf(reply);
}

int YdNetQueryTemporaryParam(uint64_t handle, const TemporaryParamRequest *r)
{
    if (!r)
        return 0;
    Json::Value req, reply;
    req["op"] = "temp_param";
    req["main"] = r->ParamType;
    req["sub"] = r->SubType;
    if (r->Input && r->InputSize > 0 && r->InputSize <= kMaxRecord)
        req["input"] = hexOf(r->Input, size_t(r->InputSize));
    if (!paramCall(handle, req, reply))
        return 0;
    const Json::Value &records = ydjson::at(reply, "records");
    if (records.isArray()) {
        if (ydjson::int_or<int>(ydjson::at(reply, "result"), 1) == 0)
            return 0;
        std::string all, record;
        for (Json::ArrayIndex i = 0; i < records.size(); ++i) {
            if (!bytesOf(records[i], record))
                continue;
            if (r->Callback && r->RecordSize > 0 && r->RecordSize <= kMaxRecord) {
                std::string sized = record;
                sized.resize(size_t(r->RecordSize), '\0');
                r->Callback(sized.data(), r->User);
            }
            all += record;
        }
        if (r->Output && r->OutputSize > 0)
            std::memcpy(r->Output, all.data(), std::min(all.size(), size_t(r->OutputSize)));
        return 1;
    }
    // A text answer, written with its terminator, cut to the buffer.
    if (r->Output && r->OutputSize > 0) {
        const std::string text = ydjson::text_or(ydjson::at(reply, "text"));
        const size_t n = std::min(text.size(), size_t(r->OutputSize - 1));
        std::memcpy(r->Output, text.data(), n);
        r->Output[n] = '\0';
    }
    return 1;
}

int YdNetQueryLog(uint64_t handle, const LogQueryRequest *request)
{
    if (!request || !request->query)
        return 0;
    Json::Value req, reply;
    req["op"] = "log_query";
    req["query"] = hexOf(request->query, sizeof(LogQuery));
    if (!paramCall(handle, req, reply))
        return 0;
    if (ydjson::int_or<int>(ydjson::at(reply, "result"), 0) == 0)
        return 0;
    const int32_t size = ydjson::int_or<int32_t>(ydjson::at(reply, "entry_size"), 0, 0, 1 << 16);
    std::string entries;
    if (!bytesOf(ydjson::at(reply, "entries"), entries)) {
        ydjson::log_reason("log search: \"entries\" is not hex");
        return 0;
    }
    if (entries.empty() || size <= 0)
        return 1;
    if (entries.size() % size_t(size) != 0 || int64_t(entries.size()) > kMaxLogBytes) {
        ydjson::log_reason("log search: the entries are not whole or too many");
        return 0;
    }
    const int32_t count = int32_t(entries.size() / size_t(size));
    std::vector<char> block(8 + entries.size());
    std::memcpy(block.data(), &count, 4);
    std::memcpy(block.data() + 4, &size, 4);
    std::memcpy(block.data() + 8, entries.data(), entries.size());
    if (request->callback)
        request->callback(block.data(), 1, request->user);
    return 1;
}

} // extern "C"
