#pragma once
// gzip bodies of the device web API.
#include <QByteArray>

// Empty input gives an empty result; otherwise one gzip member (default level).
QByteArray gzip_compress(const QByteArray &input);
// The content of the first gzip member; the input unchanged when it is not a
// complete gzip stream (data error, missing end, ...). Empty stays empty.
QByteArray gzip_uncompress(const QByteArray &input);
// As gzip_uncompress, but stops once more than `maxOutput` bytes would be
// produced: then returns an empty array and sets *tooLarge. A guard against
// small replies that expand to gigabytes.
QByteArray gzip_uncompress_capped(const QByteArray &input, qint64 maxOutput, bool *tooLarge);
