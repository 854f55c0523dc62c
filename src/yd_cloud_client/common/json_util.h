#pragma once
// JSON helpers of the library: the checked parse, the default writer, and
// text reads that tolerate other value types.

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include <json/json.h>

#include "ydjson.h"

namespace yd_cloud {

// Outside JSON goes through the checked parse: a nesting limit, no throw.
inline bool parse_json(const char *data, size_t size, Json::Value *out)
{
    return data && out && ydjson::parse(data, size, *out);
}

inline bool parse_json(const char *text, Json::Value *out)
{
    return text && parse_json(text, std::strlen(text), out);
}

// The default writer's output. Building a writer reads its settings from a
// JSON map, so each thread builds one once; a write starts from a clean state.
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
    return ydjson::text_or(v);
}

} // namespace yd_cloud
