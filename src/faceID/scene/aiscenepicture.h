#pragma once
// Snapshots that recorders send to the AI scene boards come from outside:
// they are decoded only within fixed limits, so that a broken or hostile
// picture cannot make the GUI thread allocate without bound. A picture that
// breaks a limit or does not decode counts as no picture, and the board
// shows its idle picture in its place.

#include <QByteArray>
#include <QImage>

namespace aiscenepicture {

// Encoded bytes accepted from a device for one snapshot.
constexpr int kMaxEncodedBytes = 4 * 1024 * 1024;
// Largest side and largest pixel count of a decoded snapshot.
constexpr int kMaxSide = 4096;
constexpr qint64 kMaxPixels = qint64(4096) * 2160;

// The decoded picture, or a null image when `bytes` are empty, too many,
// of no known format, announce a size outside the limits, or fail to decode.
QImage decode(const QByteArray &bytes);

} // namespace aiscenepicture
