#pragma once
// JSON helpers of the library: the reader's default settings, the default
// writer, and text reads that tolerate other value types.

#include <cstring>
#include <memory>
#include <string>

#include <json/json.h>

namespace yd_cloud {

inline bool parse_json(const char *data, size_t size, Json::Value *out)
{
    if (!data)
        return false;
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string err;
    return r->parse(data, data + size, out, &err);
}

inline bool parse_json(const char *text, Json::Value *out)
{
    return text && parse_json(text, std::strlen(text), out);
}

inline std::string write_json(const Json::Value &v)
{
    return Json::writeString(Json::StreamWriterBuilder(), v);
}

// A member read as text: strings as they are, numbers and booleans in
// their text form, anything else (or absent) empty.
inline std::string json_text(const Json::Value &v)
{
    if (v.isString())
        return v.asString();
    if (v.isNumeric() || v.isBool())
        return v.asString();
    return {};
}

} // namespace yd_cloud
