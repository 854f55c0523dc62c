#pragma once
// JSON helpers of the library: the reader's default settings, the default
// writer, and text reads that tolerate other value types.

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include <json/json.h>

namespace yd_cloud {

// The reader and the writer are made once per thread: building them (and
// their settings, themselves JSON values) cost more than parsing or writing
// a message head. Both are reusable; each parse or write starts afresh.
inline bool parse_json(const char *data, size_t size, Json::Value *out)
{
    if (!data)
        return false;
    thread_local const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    std::string err;
    return reader->parse(data, data + size, out, &err);
}

inline bool parse_json(const char *text, Json::Value *out)
{
    return text && parse_json(text, std::strlen(text), out);
}

// The default writer's form (the same text as Json::writeString with a
// default StreamWriterBuilder).
inline std::string write_json(const Json::Value &v)
{
    thread_local const std::unique_ptr<Json::StreamWriter> writer(Json::StreamWriterBuilder().newStreamWriter());
    std::ostringstream out;
    writer->write(v, &out);
    return out.str();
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
