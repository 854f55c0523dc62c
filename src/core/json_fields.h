#pragma once
// Typed reads of one member of a JSON object that came from outside (a
// device's reply, a stored record): a member of another type, or a number
// that does not fit, reads as missing instead of being converted.

#include <QDebug>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <limits>
#include <type_traits>

namespace yd::json {

// The member's text; empty when it is missing or no string.
inline QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// The member's number as an int; 0 when it is missing, no number, or does
// not fit an int (no valid code then). A fraction is cut towards zero.
inline int integer(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // Written so that NaN fails too: converting it is as undefined as
    // converting a number past the range.
    if (!(d >= -2147483648.0 && d <= 2147483647.0))
        return 0;
    return static_cast<int>(d);
}

// `v` as a T when it is a JSON number holding a whole number within
// [lo, hi]; false, and `out` untouched, for anything else (no number, a
// fraction, NaN, an infinity, a value past the range). The range is checked
// on the double before it is converted: converting one past T's range is
// undefined.
template <class T>
bool wholeNumber(const QJsonValue &v, T &out, T lo = std::numeric_limits<T>::lowest(),
                 T hi = std::numeric_limits<T>::max())
{
    static_assert(std::is_integral<T>::value && !std::is_same<T, bool>::value, "integer types only");
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // 2^digits is the first whole number past T's range, exact as a double.
    const double past = std::ldexp(1.0, std::numeric_limits<T>::digits);
    const double low = std::is_signed<T>::value ? -past : 0.0;
    if (!(d >= low && d < past) || d != std::floor(d))
        return false;
    const T x = static_cast<T>(d);
    if (x < lo || x > hi)
        return false;
    out = x;
    return true;
}

// As wholeNumber for the value of `key` from a reply read by `context`; a
// value that is there (not missing, not null) and refused is logged with
// both, so that a device's odd reply can be told from a missing field.
template <class T>
bool readWhole(const QJsonValue &v, T &out, const char *context, const char *key,
               T lo = std::numeric_limits<T>::lowest(), T hi = std::numeric_limits<T>::max())
{
    if (wholeNumber(v, out, lo, hi))
        return true;
    if (!v.isUndefined() && !v.isNull())
        qWarning().noquote() << QStringLiteral("%1: \"%2\" refused: %3 is no whole number in [%4, %5]")
                                    .arg(QLatin1String(context), QLatin1String(key),
                                         v.isDouble() ? QString::number(v.toDouble(), 'g', 17)
                                                      : QStringLiteral("a value of another type"),
                                         QString::number(lo), QString::number(hi));
    return false;
}

// The member `key` of `o` read as readWhole does; `fallback` when it is
// missing or refused.
template <class T>
T wholeOr(const QJsonObject &o, const char *key, T fallback, const char *context,
          T lo = std::numeric_limits<T>::lowest(), T hi = std::numeric_limits<T>::max())
{
    T out = fallback;
    return readWhole(o.value(QLatin1String(key)), out, context, key, lo, hi) ? out : fallback;
}

// Beyond 2^53 a JSON number no longer names one integer.
constexpr qint64 kExactInteger = 9007199254740992LL;

// An id (a face's, a group's, a snapshot's) as readWhole reads it, within
// the numbers a JSON number names exactly.
inline bool readId(const QJsonValue &v, qint64 &out, const char *context, const char *key)
{
    return readWhole(v, out, context, key, -kExactInteger, kExactInteger);
}

} // namespace yd::json
