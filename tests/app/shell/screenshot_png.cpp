/*
 * Turns a QImage into a whole PNG in memory, then writes it to disk in one call. Rows of RGB or
 * RGBA bytes, each led by a filter byte, run through one deflate stream whose output becomes the
 * single IDAT chunk between IHDR and IEND. The file is opened only once packing has succeeded, so
 * a null image or a zlib error leaves a file already at the path untouched.
 */
#include "screenshot_png.h"

#include <QImage>
#include <QFile>
#include <QtEndian>

#include <zlib.h>

namespace walk {

namespace {

void appendChunk(QByteArray &out, const char type[4], const QByteArray &data)
{
    char length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    out.append(length, 4);
    const int start = out.size();
    out.append(type, 4);
    out.append(data);
    // The CRC covers the chunk's type and data, not its length.
    const uLong crc = crc32(crc32(0L, nullptr, 0), reinterpret_cast<const Bytef *>(out.constData() + start),
                            uInt(out.size() - start));
    char crcBytes[4];
    qToBigEndian<quint32>(quint32(crc), crcBytes);
    out.append(crcBytes, 4);
}

} // namespace

bool saveScreenshotPng(const QImage &image, const QString &path)
{
    if (image.isNull())
        return false;
    const bool alpha = image.hasAlphaChannel();
    const QImage rows = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int width = rows.width(), height = rows.height();
    const int rowBytes = width * (alpha ? 4 : 3);

    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK)
        return false;
    QByteArray packed;
    // Room for the worst case, filter bytes included (1600x900 in RGB gives 900 * 4801 = 4320900
    // bytes to pack), so that deflate never stops for want of output and one Z_FINISH call ends
    // the stream.
    packed.resize(int(deflateBound(&z, uLong(height) * uLong(rowBytes + 1))));
    z.next_out = reinterpret_cast<Bytef *>(packed.data());
    z.avail_out = uInt(packed.size());
    static const Bytef noFilter = 0;
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        // Each row opens with its filter byte: none.
        z.next_in = const_cast<Bytef *>(&noFilter);
        z.avail_in = 1;
        ok = deflate(&z, Z_NO_FLUSH) == Z_OK;
        // Only rowBytes of the line go in, as QImage pads its lines to four bytes: 997 RGB pixels
        // take 2991 bytes of a 2992-byte line.
        z.next_in = const_cast<Bytef *>(rows.constScanLine(y));
        z.avail_in = uInt(rowBytes);
        ok = ok && deflate(&z, Z_NO_FLUSH) == Z_OK;
    }
    ok = ok && deflate(&z, Z_FINISH) == Z_STREAM_END;
    packed.resize(int(z.total_out));
    deflateEnd(&z);
    if (!ok)
        return false;

    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8;                  // bits per channel
    header[9] = alpha ? 6 : 2;      // colour type: RGBA or RGB
    // Compression, filter method and interlace stay 0.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", QByteArray());

    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(png) == png.size();
}

} // namespace walk
