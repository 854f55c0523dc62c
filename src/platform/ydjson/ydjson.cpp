#include "ydjson.h"

#include <cctype>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

namespace ydjson {

namespace {
void stderr_sink(const std::string &reason)
{
    std::fprintf(stderr, "json: %s\n", reason.c_str());
}
std::atomic<log_sink> g_sink{&stderr_sink};

// 2^63 as a double: the first value past the signed 64-bit range.
constexpr double k_two63 = 9223372036854775808.0;
} // namespace

void set_log_sink(log_sink sink)
{
    g_sink.store(sink ? sink : &stderr_sink);
}

void log_reason(const std::string &reason)
{
    g_sink.load()(reason);
}

unsigned nesting_depth(const char *data, size_t size, unsigned stop)
{
    unsigned depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > stop)
                    return deepest;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

namespace {
// One reader per thread, remade only when another depth limit is asked for:
// building a reader (its settings are JSON values themselves) costs more than
// parsing a message head. A reader starts afresh on every parse.
Json::CharReader &reader_for(unsigned max_depth)
{
    thread_local unsigned depth = 0;
    thread_local std::unique_ptr<Json::CharReader> reader;
    if (!reader || depth != max_depth) {
        Json::CharReaderBuilder b;
        // The reader's own limit stays as a second guard (it throws; caught below).
        b["stackLimit"] = int(max_depth) + 1;
        reader.reset(b.newCharReader());
        depth = max_depth;
    }
    return *reader;
}
} // namespace

bool parse(const char *data, size_t size, Json::Value &out, std::string *why, unsigned max_depth)
{
    out = Json::Value();
    if (!data) {
        if (why)
            *why = "no text";
        return false;
    }
    if (nesting_depth(data, size, max_depth) > max_depth) {
        if (why)
            *why = "nested deeper than " + std::to_string(max_depth) + " levels";
        return false;
    }
    std::string err;
    bool ok = false;
    try {
        ok = reader_for(max_depth).parse(data, data + size, &out, &err);
    } catch (const std::exception &e) {
        err = e.what();
        ok = false;
    }
    if (!ok) {
        out = Json::Value();
        if (why)
            *why = err.empty() ? std::string("not JSON") : err;
    }
    return ok;
}

bool parse_object(const char *data, size_t size, Json::Value &out, std::string *why)
{
    if (!parse(data, size, out, why))
        return false;
    if (out.isObject())
        return true;
    if (why)
        *why = "not an object";
    out = Json::Value();
    return false;
}

bool to_int64(const Json::Value &v, int64_t &out)
{
    switch (v.type()) {
    case Json::intValue:
        out = v.asInt64();
        return true;
    case Json::uintValue:
        if (v.asUInt64() > uint64_t(std::numeric_limits<int64_t>::max()))
            return false;
        out = int64_t(v.asUInt64());
        return true;
    case Json::realValue: {
        const double d = v.asDouble();
        if (!(d >= -k_two63 && d < k_two63) || d != std::trunc(d))
            return false;
        out = int64_t(d);
        return true;
    }
    default:
        return false;
    }
}

bool to_uint64(const Json::Value &v, uint64_t &out)
{
    switch (v.type()) {
    case Json::intValue:
        if (v.asInt64() < 0)
            return false;
        out = uint64_t(v.asInt64());
        return true;
    case Json::uintValue:
        out = v.asUInt64();
        return true;
    case Json::realValue: {
        const double d = v.asDouble();
        if (!(d >= 0 && d < 2 * k_two63) || d != std::trunc(d))
            return false;
        out = uint64_t(d);
        return true;
    }
    default:
        return false;
    }
}

bool to_double(const Json::Value &v, double &out)
{
    if (!v.isNumeric())
        return false;
    const double d = v.asDouble();
    if (!std::isfinite(d))
        return false;
    out = d;
    return true;
}

bool to_bool(const Json::Value &v, bool &out)
{
    if (!v.isBool())
        return false;
    out = v.asBool();
    return true;
}

bool to_string(const Json::Value &v, std::string &out)
{
    if (!v.isString())
        return false;
    out = v.asString();
    return true;
}

std::string text_or(const Json::Value &v, const std::string &fallback)
{
    // asString converts strings, booleans and every number without throwing.
    if (v.isString() || v.isBool() || v.isNumeric())
        return v.asString();
    return fallback;
}

std::string string_or(const Json::Value &v, const std::string &fallback)
{
    return v.isString() ? v.asString() : fallback;
}

bool flag_or(const Json::Value &v, bool fallback)
{
    if (v.isBool())
        return v.asBool();
    if (v.isNumeric())
        return v.asDouble() != 0;
    return fallback;
}

std::string describe(const Json::Value &v)
{
    switch (v.type()) {
    case Json::nullValue:
        return "null";
    case Json::booleanValue:
        return v.asBool() ? "true" : "false";
    case Json::stringValue: {
        std::string s = v.asString();
        if (s.size() > 40)
            s = s.substr(0, 40) + "...";
        return "the string \"" + s + "\"";
    }
    case Json::arrayValue:
        return "an array";
    case Json::objectValue:
        return "an object";
    default:
        return v.asString(); // numbers: their text
    }
}

const Json::Value &at(const Json::Value &v, const char *key)
{
    return at(v, std::string(key));
}

const Json::Value &at(const Json::Value &v, const std::string &key)
{
    if (!v.isObject())
        return Json::Value::nullSingleton();
    const Json::Value *m = v.find(key.data(), key.data() + key.size());
    return m ? *m : Json::Value::nullSingleton();
}

const Json::Value &at(const Json::Value &v, Json::ArrayIndex i)
{
    return v.isArray() && i < v.size() ? v[i] : Json::Value::nullSingleton();
}

Json::ArrayIndex items(const Json::Value &v)
{
    return v.isArray() ? v.size() : 0;
}

const Json::Value *present(const Json::Value &obj, const char *key)
{
    if (!obj.isObject())
        return nullptr;
    const Json::Value *v = obj.find(key, key + std::char_traits<char>::length(key));
    return v && !v->isNull() ? v : nullptr;
}

bool secret_key(const char *key)
{
    std::string k(key ? key : "");
    for (char &c : k)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char *part : {"pw", "psw", "pass", "secret", "psk"})
        if (k.find(part) != std::string::npos)
            return true;
    return false;
}

int refuse(const char *context, const char *key, const std::string &why, int err)
{
    // A password's value never reaches the log, not even when it is refused.
    const std::string reason = secret_key(key) ? std::string("is refused (a secret: its value is not shown)") : why;
    log_reason(std::string(context ? context : "json") + ": \"" + (key ? key : "") + "\" " + reason);
    return err;
}

int get_bool(const Json::Value &obj, const char *key, bool &out, int err, const char *context, bool required)
{
    const Json::Value *v = present(obj, key);
    if (!v)
        return required ? refuse(context, key, "is missing", err) : 0;
    if (to_bool(*v, out))
        return 0;
    return refuse(context, key, "is " + describe(*v) + ", not a boolean", err);
}

int get_string(const Json::Value &obj, const char *key, std::string &out, int err, const char *context, bool required)
{
    const Json::Value *v = present(obj, key);
    if (!v)
        return required ? refuse(context, key, "is missing", err) : 0;
    if (to_string(*v, out))
        return 0;
    return refuse(context, key, "is " + describe(*v) + ", not a string", err);
}

} // namespace ydjson
