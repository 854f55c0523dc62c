/*
 * Turns ffmpeg's synthetic test pictures into framed media that tests can feed to a reader or
 * decoder. For a clip, ffmpeg encodes to a file, the whole file is read back, a splitter cuts it
 * at the codec's own markers, and each piece gets a frame header with a sequence number and time.
 * Nothing is shared between calls except the files written to the caller's directory. Failures are
 * not reported apart: a failed encode gives empty bytes, these split into an empty list, and the
 * clip comes back empty, so callers check sizes.
 */
#include "media_fixtures.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstring>

#include "media_frame.h"
#include "record_file.h"

namespace ydplay_test {

bool haveFfmpeg() { return !QStandardPaths::findExecutable("ffmpeg").isEmpty(); }

QByteArray ffmpeg(const QStringList& args, const QString& outFile) {
  QProcess p;
  // Without -y ffmpeg would not overwrite a file left at this path by an earlier call.
  p.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args + QStringList{outFile});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  QFile f(outFile);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

namespace {

// Offsets of the NAL units (after their start codes) and their ends.
std::vector<std::pair<int, int>> nalUnits(const QByteArray& s) {
  std::vector<std::pair<int, int>> out;
  const int n = s.size();
  auto u = [&](int i) { return static_cast<std::uint8_t>(s[i]); };
  int start = -1;
  for (int i = 0; i + 3 <= n;) {
    if (u(i) == 0 && u(i + 1) == 0 && u(i + 2) == 1) {
      int end = i;
      // A four-byte start code is found at its second zero, so the first one is taken off the unit
      // before it. In 00 00 00 01 67 AA 00 00 00 01 68 the matches are at 1 and 7, and the units
      // are 4 to 6 and 10 to 11.
      if (end > 0 && u(end - 1) == 0) --end;
      if (start >= 0) out.push_back({start, end});
      start = i + 3;
      i += 3;
    } else {
      ++i;
    }
  }
  if (start >= 0) out.push_back({start, n});
  return out;
}

}  // namespace

std::vector<AccessUnit> splitAnnexB(const QByteArray& s, bool h265) {
  std::vector<AccessUnit> out;
  AccessUnit cur;
  for (auto [b, e] : nalUnits(s)) {
    const std::uint8_t head = static_cast<std::uint8_t>(s[b]);
    // H.264 keeps the type in the low five bits (0x65 gives 5, a key slice), H.265 in the six bits
    // above the lowest (0x26 gives 19, also key).
    const int type = h265 ? (head >> 1) & 0x3F : head & 0x1F;
    const bool vcl = h265 ? type < 32 : (type >= 1 && type <= 5);
    const bool key = h265 ? (type >= 16 && type <= 23) : type == 5;
    // The length is given because the literal starts with a zero byte and would otherwise be taken
    // as empty.
    cur.bytes.append("\x00\x00\x00\x01", 4);
    cur.bytes.append(s.mid(b, e - b));
    cur.key = cur.key || key;
    // A slice closes the unit, so parameter sets gather in front of the slice that follows them;
    // any units after the last slice are dropped.
    if (vcl) {
      out.push_back(cur);
      cur = AccessUnit{};
    }
  }
  return out;
}

std::vector<AccessUnit> splitJpeg(const QByteArray& s) {
  std::vector<AccessUnit> out;
  int start = s.indexOf(QByteArray("\xFF\xD8\xFF", 3));
  while (start >= 0) {
    int end = s.indexOf(QByteArray("\xFF\xD9", 2), start);
    if (end < 0) break;
    // EOI of this picture: the next SOI follows it.
    int next = s.indexOf(QByteArray("\xFF\xD8\xFF", 3), end);
    // The last picture has no successor and takes all remaining bytes; next is then negative,
    // which also ends the loop.
    const int stop = next < 0 ? s.size() : next;
    out.push_back({s.mid(start, stop - start), true});
    start = next;
  }
  return out;
}

std::vector<QByteArray> splitAdts(const QByteArray& s) {
  std::vector<QByteArray> out;
  int i = 0;
  auto u = [&](int k) { return static_cast<std::uint8_t>(s[k]); };
  while (i + 7 <= s.size()) {
    if (u(i) != 0xFF || (u(i + 1) & 0xF0) != 0xF0) break;
    // The 13-bit length counts the header too and lies across three bytes: 0x80 0x2E 0x7F gives 0
    // + 368 + 3 = 371.
    const int len = ((u(i + 3) & 3) << 11) | (u(i + 4) << 3) | (u(i + 5) >> 5);
    // A length under the 7-byte header could leave i standing still, and a frame cut off at the
    // end is left out.
    if (len < 7 || i + len > s.size()) break;
    out.push_back(s.mid(i, len));
    i += len;
  }
  return out;
}

Bytes videoFrame(char type, std::uint8_t codec, std::uint32_t seq, std::uint64_t time, int w, int h,
                 const QByteArray& payload, std::uint16_t videoFlags) {
  ydplay::FrameHeader hd;
  hd.type = type;
  hd.codec = codec;
  hd.sequence = seq;
  hd.payload_length = static_cast<std::uint32_t>(payload.size());
  hd.absolute_time = hd.time_stamp = time;
  hd.width = static_cast<std::uint16_t>(w);
  hd.height = static_cast<std::uint16_t>(h);
  hd.video_flags = videoFlags;
  Bytes out(ydplay::kFrameHeaderSize + payload.size());
  ydplay::writeFrameHeader(hd, out.data());
  std::copy(payload.begin(), payload.end(), out.begin() + ydplay::kFrameHeaderSize);
  return out;
}

Bytes audioFrame(std::uint8_t codec, std::uint32_t seq, std::uint64_t time, int rate, const QByteArray& payload,
                 bool unitPrefix) {
  QByteArray body;
  if (unitPrefix) {
    // Half the payload's size, prefix not counted, goes in low byte first: 640 bytes give 320,
    // written 0x40 0x01. Both header lengths below do count the four prefix bytes, so they say
    // 644.
    const int half = payload.size() / 2;
    body.append(char(0)).append(char(1)).append(char(half & 0xFF)).append(char(half >> 8));
  }
  body.append(payload);
  ydplay::FrameHeader hd;
  hd.type = 'A';
  hd.codec = codec;
  hd.sequence = seq;
  hd.payload_length = static_cast<std::uint32_t>(body.size());
  hd.absolute_time = hd.time_stamp = time;
  hd.sample_rate = static_cast<std::uint32_t>(rate);
  hd.channels = 1;
  hd.bits = 16;
  // This field has 16 bits, so the body must stay below 65536 bytes.
  hd.unit_length = static_cast<std::uint16_t>(body.size());
  Bytes out(ydplay::kFrameHeaderSize + body.size());
  ydplay::writeFrameHeader(hd, out.data());
  std::copy(body.begin(), body.end(), out.begin() + ydplay::kFrameHeaderSize);
  return out;
}

std::vector<Bytes> videoClip(std::uint8_t codec, int frames, int fps, int gop, int w, int h, std::uint64_t t0,
                             const QString& dir) {
  const QString src = QString("testsrc=size=%1x%2:rate=%3").arg(w).arg(h).arg(fps);
  QStringList args{"-f", "lavfi", "-i", src, "-frames:v", QString::number(frames)};
  std::vector<AccessUnit> units;
  if (codec == 2) {
    // Without B-frames the stream order is the display order, which lets the times below follow
    // from the index alone.
    args << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-bf" << "0" << "-g" << QString::number(gop)
         << "-pix_fmt" << "yuv420p" << "-f" << "h264";
    units = splitAnnexB(ffmpeg(args, dir + "/clip.h264"), false);
  } else if (codec == 8) {
    args << "-c:v" << "libx265" << "-preset" << "ultrafast" << "-x265-params"
         << QString("bframes=0:keyint=%1:min-keyint=%1:scenecut=0:log-level=none").arg(gop) << "-pix_fmt"
         << "yuv420p" << "-f" << "hevc";
    units = splitAnnexB(ffmpeg(args, dir + "/clip.hevc"), true);
  } else {
    // Any other codec byte lands here; gop plays no part, as every JPEG picture is marked key.
    args << "-c:v" << "mjpeg" << "-q:v" << "5" << "-pix_fmt" << "yuvj420p" << "-f" << "mjpeg";
    units = splitJpeg(ffmpeg(args, dir + "/clip.mjpeg"));
  }
  std::vector<Bytes> out;
  std::uint32_t seq = 0;
  for (const auto& u : units) {
    // Multiplied before dividing, so rounding does not add up: at 30 fps the offsets are 0, 33333,
    // 66666, 100000. The 64-bit cast keeps the product from overflowing.
    const std::uint64_t t = t0 + std::uint64_t(seq) * 1000000u / std::uint64_t(fps);
    out.push_back(videoFrame(u.key ? 'I' : 'P', codec, seq, t, w, h, u.bytes));
    ++seq;
  }
  return out;
}

bool sameBytes(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<std::size_t>(a.width()) * 4) != 0) return false;
  return true;
}

QByteArray unfinishedRecordFile(const std::vector<Bytes>& frames, const std::string& path) {
  {
    // The writer's scope ends before the file is read back.
    ydplay::RecordWriter w;
    if (!w.create(path)) return {};
    for (const auto& f : frames)
      if (!w.write(f.data(), f.size())) return {};
    if (!w.close()) return {};
  }
  QFile raw(QString::fromStdString(path));
  if (!raw.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = raw.readAll();
  // Each replacement is as long as what it replaces, so every later offset stays put. Only the
  // returned copy changes; the file at path remains finished.
  bytes.replace(12, 4, "Data");
  bytes.replace(16, 8, QByteArray(8, '\0'));
  bytes.replace(40, 16, QByteArray(16, '\0'));
  return bytes;
}

}  // namespace ydplay_test
