// Media made by ffmpeg at test time, cut into the maker's frames.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace ydplay_test {

using Bytes = std::vector<std::uint8_t>;

bool haveFfmpeg();
// Runs ffmpeg with the arguments (output file last) and returns the file's bytes.
QByteArray ffmpeg(const QStringList& args, const QString& outFile);

struct AccessUnit {
  QByteArray bytes;
  bool key = false;
};
// Cuts an Annex B stream into access units (one slice per picture).
std::vector<AccessUnit> splitAnnexB(const QByteArray& stream, bool h265);
// Cuts concatenated JPEG pictures.
std::vector<AccessUnit> splitJpeg(const QByteArray& stream);
// Cuts an ADTS stream into its frames.
std::vector<QByteArray> splitAdts(const QByteArray& stream);

// One frame with its 40-byte header.
Bytes videoFrame(char type, std::uint8_t codec, std::uint32_t seq, std::uint64_t time, int w, int h,
                 const QByteArray& payload, std::uint16_t videoFlags = 0);
Bytes audioFrame(std::uint8_t codec, std::uint32_t seq, std::uint64_t time, int rate, const QByteArray& payload,
                 bool unitPrefix);

// Whether two 32-bit pictures have the same size, format and pixels, to the
// byte (padding past each row's pixels not compared).
bool sameBytes(const QImage& a, const QImage& b);

// A whole clip as frames: codec byte 2 H.264, 8 H.265, 5 MJPEG.
std::vector<Bytes> videoClip(std::uint8_t codec, int frames, int fps, int gop, int w, int h, std::uint64_t t0,
                             const QString& dir);

// Writes `frames` as a whole record file at `path`, then gives its bytes as
// the writer had them on disk before it finished: no "Full" mark, no times.
QByteArray unfinishedRecordFile(const std::vector<Bytes>& frames, const std::string& path);

}  // namespace ydplay_test
