#pragma once
// PNG files made byte by byte, so that a test can hold a picture whose
// header claims any size without the pixels behind it: a valid signature,
// IHDR and IEND, and an IDAT of the rows given (zlib through qCompress).

#include <QByteArray>
#include <QtEndian>

namespace craftedpng {

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 c = 0xffffffffu;
    for (const char ch : bytes) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

inline QByteArray bigEndian32(quint32 v)
{
    char b[4];
    qToBigEndian<quint32>(v, b);
    return QByteArray(b, 4);
}

inline QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type) + data;
    return bigEndian32(quint32(data.size())) + typed + bigEndian32(crc32(typed));
}

enum Colour : char { Grey = 0, Rgba = 6 };

// A PNG of `width` x `height` whose IDAT holds `rows` rows of pixels whose
// every sample is `sample` (each row with its filter byte), 8 bits per
// sample: fewer rows than the height make a tiny file that only its header
// makes large.
inline QByteArray png(quint32 width, quint32 height, quint32 rows, Colour colour = Rgba, char sample = 0)
{
    const int samples = colour == Rgba ? 4 : 1;
    QByteArray ihdr = bigEndian32(width) + bigEndian32(height);
    ihdr.append(char(8));      // bits per sample
    ihdr.append(char(colour));
    ihdr.append(3, '\0');      // deflate, adaptive filters, not interlaced
    const int row = 1 + int(width) * samples;
    QByteArray raw(int(rows) * row, sample);
    for (int at = 0; at < raw.size(); at += row)
        raw[at] = '\0';   // no filter
    // qCompress puts the length before the zlib stream; PNG wants the stream.
    const QByteArray idat = qCompress(raw, 1).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat)
           + chunk("IEND", QByteArray());
}

// A whole picture: every row present, so that it decodes.
inline QByteArray completePng(quint32 width, quint32 height, Colour colour = Rgba, char sample = 0)
{
    return png(width, height, height, colour, sample);
}

} // namespace craftedpng
