#pragma once
// Checked reads of JSON that comes from outside the process (devices, the
// cloud, LAN hosts, callers). jsoncpp throws on documents nested past its
// stack limit and on asInt/asUInt/asBool/asString of a value of the wrong
// type or range; nothing here throws. A parse returns false with a reason,
// a conversion returns false and leaves its output alone, and a member read
// returns the caller's error code after logging why the value was refused.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include <json/json.h>

namespace ydjson {

// No document of this system nests deeper than a handful of levels; the
// limit only has to stop a hostile one before the reader recurses on it.
constexpr unsigned k_max_depth = 64;

// Where refused values are reported. One sink per process, installed by the
// program (default: standard error). Called from any thread.
using log_sink = void (*)(const std::string &reason);
void set_log_sink(log_sink sink);
void log_reason(const std::string &reason);

// Nesting depth of a JSON text (brackets outside strings), or more than
// `stop` as soon as it gets deeper.
unsigned nesting_depth(const char *data, size_t size, unsigned stop = k_max_depth);

// Parses `data` into `out`. False (with `why`) for a syntax error or a
// document nested deeper than `max_depth`; `out` is then null. What follows
// a complete document is ignored, as jsoncpp's default reader does (devices
// send C strings with their terminator). Never throws.
bool parse(const char *data, size_t size, Json::Value &out, std::string *why = nullptr,
           unsigned max_depth = k_max_depth);
inline bool parse(const std::string &text, Json::Value &out, std::string *why = nullptr)
{
    return parse(text.data(), text.size(), out, why);
}
// As parse, and the document must be an object.
bool parse_object(const char *data, size_t size, Json::Value &out, std::string *why = nullptr);
inline bool parse_object(const std::string &text, Json::Value &out, std::string *why = nullptr)
{
    return parse_object(text.data(), text.size(), out, why);
}

// The member `key` of `v` (or item `i`), null when `v` is not an object (an
// array) or lacks it. jsoncpp's own operator[] throws on a value of another
// kind, so every step into a document read from outside goes through these.
const Json::Value &at(const Json::Value &v, const char *key);
const Json::Value &at(const Json::Value &v, const std::string &key);
const Json::Value &at(const Json::Value &v, Json::ArrayIndex i);
inline const Json::Value &at(const Json::Value &v, int i)
{
    return i < 0 ? Json::Value::nullSingleton() : at(v, Json::ArrayIndex(i));
}
// The item count of an array, 0 for anything else.
Json::ArrayIndex items(const Json::Value &v);

// ---- conversions of one value: true and `out` set when the value has the
// type and fits, else false and `out` untouched --------------------------------

// Integers, and reals that hold a whole number, within the 64-bit range.
bool to_int64(const Json::Value &v, int64_t &out);
bool to_uint64(const Json::Value &v, uint64_t &out);

template <class T>
bool to_int(const Json::Value &v, T &out, T lo = std::numeric_limits<T>::lowest(),
            T hi = std::numeric_limits<T>::max())
{
    static_assert(std::is_integral<T>::value && !std::is_same<T, bool>::value, "integer types only");
    if (std::is_signed<T>::value) {
        int64_t x;
        if (!to_int64(v, x) || x < int64_t(lo) || x > int64_t(hi))
            return false;
        out = T(x);
    } else {
        uint64_t x;
        if (!to_uint64(v, x) || x < uint64_t(lo) || x > uint64_t(hi))
            return false;
        out = T(x);
    }
    return true;
}

// Any finite number.
bool to_double(const Json::Value &v, double &out);
// A JSON boolean only.
bool to_bool(const Json::Value &v, bool &out);
// A JSON string only.
bool to_string(const Json::Value &v, std::string &out);

// ---- lenient reads for members whose absence or wrong type means "not
// set": the fallback, never an exception --------------------------------------

template <class T>
T int_or(const Json::Value &v, T fallback, T lo = std::numeric_limits<T>::lowest(),
         T hi = std::numeric_limits<T>::max())
{
    T out = fallback;
    return to_int(v, out, lo, hi) ? out : fallback;
}
// A string as it is, a number or boolean in its text form, else the fallback.
std::string text_or(const Json::Value &v, const std::string &fallback = std::string());
// Only a JSON string, else the fallback.
std::string string_or(const Json::Value &v, const std::string &fallback = std::string());
// A boolean, or a number read as non-zero; else the fallback.
bool flag_or(const Json::Value &v, bool fallback = false);

// ---- member reads with the caller's error code. A member that is absent (or
// null) leaves `out` alone and returns 0 unless `required`; a member of the
// wrong type or out of range logs "<context>: <key> <reason>" and returns
// `err` ------------------------------------------------------------------------

std::string describe(const Json::Value &v);

// The member `key` of `obj` when `obj` is an object holding it with a
// non-null value, else null.
const Json::Value *present(const Json::Value &obj, const char *key);
// Logs "<context>: "<key>" <why>" and returns err; for a key that names a
// secret (a password, "UserPW", "FtpLoginPwd", "CheckCurPsw" ...) the why,
// which may hold the value, is left out.
bool secret_key(const char *key);
int refuse(const char *context, const char *key, const std::string &why, int err);

template <class T>
int get_int(const Json::Value &obj, const char *key, T &out, int err, const char *context, T lo, T hi,
            bool required = false)
{
    const Json::Value *v = present(obj, key);
    if (!v)
        return required ? refuse(context, key, "is missing", err) : 0;
    if (to_int(*v, out, lo, hi))
        return 0;
    return refuse(context, key,
                  "is " + describe(*v) + ", not an integer in [" + std::to_string(lo) + ", " + std::to_string(hi) + "]",
                  err);
}
template <class T>
int get_int(const Json::Value &obj, const char *key, T &out, int err, const char *context, bool required = false)
{
    return get_int(obj, key, out, err, context, std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max(),
                   required);
}
int get_bool(const Json::Value &obj, const char *key, bool &out, int err, const char *context, bool required = false);
int get_string(const Json::Value &obj, const char *key, std::string &out, int err, const char *context,
               bool required = false);

} // namespace ydjson
