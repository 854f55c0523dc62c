// The walks' and start-up driver's screenshots, written as PNG files with
// settings for speed: unfiltered rows at zlib's fastest level. A window's
// picture is mostly flat colour, which that still packs well, while QImage's
// writer tries every row filter at the default level and took about five
// times as long (a page walk writes some 150 pictures of a million pixels).
#pragma once

class QImage;
class QString;

namespace walk {

// Writes `image` to `path`: 8-bit RGB, or RGBA (not premultiplied) when the
// image has an alpha channel. False when the image is null or the file
// cannot be written.
bool saveScreenshotPng(const QImage &image, const QString &path);

} // namespace walk
