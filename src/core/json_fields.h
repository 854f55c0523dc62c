#pragma once
// Typed reads of one member of a JSON object that came from outside (a
// device's reply, a stored record): a member of another type, or a number
// that does not fit, reads as missing instead of being converted.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace yd::json {

// The member's text; empty when it is missing or no string.
inline QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// The member's number as an int; 0 when it is missing, no number, or does
// not fit an int (no valid code then).
inline int integer(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    if (d < -2147483648.0 || d > 2147483647.0)
        return 0;
    return static_cast<int>(d);
}

} // namespace yd::json
