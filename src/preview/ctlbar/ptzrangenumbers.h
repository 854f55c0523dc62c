#pragma once
// Numbers of a device's PTZ range answer, taken without wrapping around: a
// device may send any integer for the ends of a range.

#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace ptzrange {

// "max" - "min" of a range object, held to the int range.
inline int extent(const QJsonObject &range)
{
    const qint64 d = qint64(range.value(QLatin1String("max")).toInt()) - range.value(QLatin1String("min")).toInt();
    return int(std::clamp<qint64>(d, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Where a slider over [min, max] starts: the middle, or min when the range
// is reversed.
inline int midpoint(int min, int max) { return std::max(min, int((qint64(min) + max) / 2)); }

} // namespace ptzrange
