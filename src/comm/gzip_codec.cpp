/*
 * Runs zlib's deflate and inflate over a whole QByteArray, collecting the output through a 4 KiB
 * stack buffer. gzip_uncompress() is the capped variant with its limit switched off.
 */
#include "gzip_codec.h"

#include <zlib.h>

namespace {
constexpr int kChunk = 4096;
constexpr int kGzipWindowBits = 31; // 15 (32 KiB window) + 16 (gzip wrapper)
}

QByteArray gzip_compress(const QByteArray &input)
{
    if (input.isEmpty())
        return {};
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    zs.avail_in = uInt(input.size());
    char chunk[kChunk];
    int rc;
    do {
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = kChunk;
        // With Z_FINISH, deflate returns Z_OK while output is still waiting and Z_STREAM_END once
        // the trailer is written, which ends the loop.
        rc = deflate(&zs, Z_FINISH);
        out.append(chunk, kChunk - int(zs.avail_out));
    } while (rc == Z_OK);
    deflateEnd(&zs);
    return out;
}

QByteArray gzip_uncompress_capped(const QByteArray &input, qint64 maxOutput, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    if (input.isEmpty())
        return input;
    z_stream zs{};
    if (inflateInit2(&zs, kGzipWindowBits) != Z_OK)
        return {};
    QByteArray out;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    zs.avail_in = uInt(input.size());
    char chunk[kChunk];
    for (;;) {
        memset(chunk, 0, sizeof chunk);
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = kChunk;
        const uInt inBefore = zs.avail_in;
        // A full chunk gives Z_BUF_ERROR here although the stream goes on, so that code alone is
        // no failure.
        int rc = inflate(&zs, Z_FINISH);
        const int produced = kChunk - int(zs.avail_out);
        // Tested before appending, so the result never grows past the limit. With maxOutput 5000,
        // a first chunk of 4096 and a second of 904 pass, while 905 would be refused. A negative
        // limit turns the test off.
        if (maxOutput >= 0 && out.size() + produced > maxOutput) {
            inflateEnd(&zs);
            if (tooLarge)
                *tooLarge = true;
            return {};
        }
        out.append(chunk, produced);
        if (rc == Z_STREAM_END) {
            inflateEnd(&zs);
            return out;
        }
        // A stream cut before its end makes no progress any more: treat it
        // like damaged data and hand back the input as it came.
        const bool stalled = produced == 0 && zs.avail_in == inBefore;
        // What was unpacked so far is dropped, so the caller gets either the full content or its
        // own input.
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || stalled) {
            inflateEnd(&zs);
            return input;
        }
    }
}

QByteArray gzip_uncompress(const QByteArray &input)
{
    return gzip_uncompress_capped(input, -1, nullptr);
}
