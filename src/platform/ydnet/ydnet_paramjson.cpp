// JSON parameter calls and the parameter backup of the network SDK stand-in.
// JSON texts cross the control link as they are; the backup's data as hex.

#include "ydnet_paramjson.h"

#include "connection_request.h"
#include "ydjson.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

// Named, as the folder builds as one unit with ydnet_param.cpp's own helpers.
namespace paramjson {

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

// The bytes of hex text; false when it is not hex or longer than `limit`.
bool bytesOf(const std::string &text, size_t limit, std::string &out)
{
    if (text.size() % 2 != 0 || text.size() / 2 > limit)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    out.resize(text.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char(nibble(text[2 * i]) << 4 | nibble(text[2 * i + 1]));
    return true;
}

// No JSON parameter text of a device is longer.
constexpr int32_t kMaxJson = 4 << 20;

// Sends the request's text as `op`; the reply holds "result" and, when the
// device answered with text, "reply".
bool askJson(uint64_t handle, const JsonParamRequest *r, const char *op, Json::Value &reply)
{
    if (!r || r->length < 0 || r->length > kMaxJson || (r->length > 0 && !r->json))
        return false;
    Json::Value req;
    req["op"] = op;
    req["code"] = r->code;
    req["json"] = std::string(r->json ? r->json : "", size_t(r->length));
    return ydnet::connectionCall(handle, req, reply);
}

// The device's reply text, false when it sent none.
bool replyText(const Json::Value &reply, std::string &text)
{
    const Json::Value *v = ydjson::present(reply, "reply");
    if (!v || !ydjson::to_string(*v, text))
        return false;
    return text.size() <= size_t(kMaxJson);
}

} // namespace paramjson

using paramjson::askJson;
using paramjson::replyText;

extern "C" {

int YdNetQueryParamJson(uint64_t handle, const JsonParamRequest *request)
{
    Json::Value reply;
    if (!askJson(handle, request, "json_query", reply))
        return 0;
    std::string text;
    if (replyText(reply, text) && request->queryReply)
        request->queryReply(text.data(), int32_t(text.size()), request->user);
    return ydjson::int_or<int>(ydjson::at(reply, "result"), 1);
}

int YdNetSetParamJson(uint64_t handle, const JsonParamRequest *request)
{
    Json::Value reply;
    if (!askJson(handle, request, "json_set", reply))
        return 0;
    std::string text;
    if (replyText(reply, text) && request->setReply)
        request->setReply(nullptr, text.data(), int32_t(text.size()), request->user);
    return ydjson::int_or<int>(ydjson::at(reply, "result"), 0);
}

int YdNetExportBackupNew(uint64_t handle, const BackupExportRequest *request)
{
    if (!request)
        return 0;
    Json::Value req, reply;
    req["op"] = "backup_export";
    if (!ydnet::connectionCall(handle, req, reply) || ydjson::int_or<int>(ydjson::at(reply, "result"), 0) == 0)
        return 0;
    std::string data;
    if (!paramjson::bytesOf(ydjson::text_or(ydjson::at(reply, "data_hex")), YDNET_BACKUP_MAX_DATA, data)) {
        ydjson::log_reason("backup export: the device's data is not hex or too long");
        return 0;
    }
    auto record = std::make_unique<ParamBackupRecord>();
    std::memset(record.get(), 0, sizeof *record);
    record->dataSize = int32_t(data.size());
    record->totalSize = record->dataSize + YDNET_BACKUP_HEAD;
    const std::string name = ydjson::text_or(ydjson::at(reply, "name"));
    std::memcpy(record->fileName, name.data(), std::min(name.size(), sizeof record->fileName - 1));
    std::memcpy(record->data, data.data(), data.size());
    if (request->callback)
        request->callback(record.get(), uint32_t(record->totalSize), request->user);
    return 1;
}

int YdNetRemoteParamImportNew(uint64_t handle, const ParamBackupRecord *record)
{
    if (!record || record->dataSize < 0 || record->dataSize > YDNET_BACKUP_MAX_DATA)
        return 0;
    Json::Value req, reply;
    req["op"] = "backup_import";
    const void *nul = std::memchr(record->fileName, 0, sizeof record->fileName);
    const size_t nameLength = nul ? size_t(static_cast<const char *>(nul) - record->fileName) : sizeof record->fileName;
    req["name"] = std::string(record->fileName, nameLength);
    req["data_hex"] = paramjson::hexOf(record->data, size_t(record->dataSize));
    if (!ydnet::connectionCall(handle, req, reply))
        return 0;
    return ydjson::int_or<int>(ydjson::at(reply, "result"), 0);
}

} // extern "C"
