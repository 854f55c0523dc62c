#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "media_fixtures.h"
#include "record_file.h"
#include "test_support.h"

using namespace ydplay;
using ydplay_test::Bytes;

namespace {

constexpr std::uint64_t kRecordT0 = 1700000000000000ull;

// 'P' 'A' then 3 groups of I P P A, one second apart.
std::vector<Bytes> sampleFrames() {
  std::vector<Bytes> f;
  f.push_back(ydplay_test::videoFrame('P', 2, 0, kRecordT0 - 500000, 16, 16, QByteArray(3, 'p')));
  f.push_back(ydplay_test::audioFrame(1, 0, kRecordT0 - 400000, 8000, QByteArray(160, 'a'), true));
  for (int g = 0; g < 3; ++g) {
    const std::uint64_t t = kRecordT0 + std::uint64_t(g) * 1000000;
    f.push_back(ydplay_test::videoFrame('I', 2, 1, t, 16, 16, QByteArray(1, 'i')));
    f.push_back(ydplay_test::videoFrame('P', 2, 2, t + 100000, 16, 16, QByteArray(8, 'p')));
    f.push_back(ydplay_test::videoFrame('P', 2, 3, t + 200000, 16, 16, QByteArray(0, 'p')));
    f.push_back(ydplay_test::audioFrame(1, 1, t + 250000, 8000, QByteArray(160, 'a'), true));
  }
  return f;
}

// While set, an allocation larger than this fails: a reader that trusts a
// count from the file shows up as bad_alloc instead of taking the memory.
std::atomic<std::size_t> g_allocationCap{0};

}  // namespace

void* operator new(std::size_t n) {
  const std::size_t cap = g_allocationCap.load(std::memory_order_relaxed);
  if (cap && n > cap) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Every other form goes the same way: left to the library (or a sanitizer's
// own), one would allocate in a way the free above does not match.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return ::operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

TEST(RecordFile, CountsFromTheFileAreCheckedAgainstItsSizeBeforeAllocating) {
  // 72 bytes: a "Full" header whose index claims 65536 entries of 65535 bytes.
  const QByteArray tiny = QByteArray::fromBase64(
      "QUxZREZpbGUQAAAARnVsbDgAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAABMaXN0SWR4AAAA///w////");
  ASSERT_EQ(tiny.size(), 72);
  yd::test::TempDir dir;
  const std::string path = dir.write("tiny.dat", tiny).toStdString();
  RecordReader r;
  g_allocationCap = 1 << 20;
  OpenError result = OpenError::None;
  EXPECT_NO_THROW(result = r.open(path));
  g_allocationCap = 0;
  EXPECT_EQ(result, OpenError::Format);
}

// A frame header can claim up to the reader's frame limit: that length is
// checked against what is left of the file before the frame buffer grows.
TEST(RecordFile, FrameLengthFromTheFileIsCheckedAgainstItsSizeBeforeAllocating) {
  auto header = [](char type, std::uint32_t payload, std::uint64_t time) {
    QByteArray h(40, '\0');
    std::memcpy(h.data(), "YDFm", 4);
    h[4] = type;
    std::memcpy(h.data() + 12, &payload, 4);
    std::memcpy(h.data() + 16, &time, 8);
    return h;
  };
  // Two whole key frames (8 payload bytes each, 48 bytes with padding), then
  // a frame whose header claims 60 MiB that the file does not hold.
  QByteArray file;
  file += header('I', 8, 1000000) + QByteArray(8, 'x');
  file += header('I', 8, 2000000) + QByteArray(8, 'y');
  file += header('P', 60u << 20, 3000000) + QByteArray(16, 'z');
  yd::test::TempDir dir;
  const std::string path = dir.write("cut.dat", file).toStdString();
  RecordReader r;
  ASSERT_EQ(r.open(path), OpenError::None);
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(r.readFrame(frame));
  ASSERT_TRUE(r.readFrame(frame));
  g_allocationCap = 1 << 20;
  bool read = true;
  EXPECT_NO_THROW(read = r.readFrame(frame));
  g_allocationCap = 0;
  EXPECT_FALSE(read);
}

TEST(RecordFile, FinishedFileReadsBackFromTheFirstKeyFrame) {
  yd::test::TempDir dir;
  const std::string path = dir.file("a.dat").toStdString();
  RecordWriter w;
  ASSERT_TRUE(w.create(path));
  const auto frames = sampleFrames();
  for (const auto& f : frames) ASSERT_TRUE(w.write(f.data(), f.size()));
  ASSERT_TRUE(w.close());

  QFile raw(QString::fromStdString(path));
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  const QByteArray head = raw.read(56);
  EXPECT_EQ(head.left(8), QByteArray("ALYDFile"));
  EXPECT_EQ(head.mid(12, 4), QByteArray("Full"));
  // Every record is padded to 8 bytes: 1-byte payload -> 48, 0-byte -> 40.
  EXPECT_EQ(w.bytesWritten() % 8, 0u);

  RecordReader r;
  ASSERT_EQ(r.open(path), OpenError::None);
  EXPECT_EQ(r.beginTime(), kRecordT0);
  EXPECT_EQ(r.endTime(), kRecordT0 + 2000000);
  ASSERT_EQ(r.index().size(), 3u);
  std::vector<std::uint8_t> out;
  std::size_t n = 0;
  while (r.readFrame(out)) {
    const Bytes& expected = frames[2 + n];
    ASSERT_EQ(out, expected) << "frame " << n;
    ++n;
  }
  EXPECT_EQ(n, frames.size() - 2);  // the leading 'P' and audio were not recorded
}

// A recording stopped by a kill leaves an unfinished file ("Data", no times,
// no index) that ends anywhere in a record: a key frame whose payload is not
// all there gives neither the file's end nor a place to seek to.
TEST(RecordFile, UnfinishedFileCutInsideAKeyFrameEndsAtTheKeyFrameBefore) {
  yd::test::TempDir dir;
  const auto frames = sampleFrames();
  const QByteArray bytes = ydplay_test::unfinishedRecordFile(frames, dir.file("whole.dat").toStdString());
  ASSERT_FALSE(bytes.isEmpty());
  // The last key frame's record: after the 2 frames never recorded and the
  // first two groups of 4.
  std::size_t lastKey = 56;
  for (std::size_t i = 2; i < 2 + 8; ++i) lastKey += (frames[i].size() + 7) / 8 * 8;
  const std::size_t keyBytes = frames[10].size();  // header and its 1-byte payload
  struct Cut {
    const char* what;
    std::size_t at;  // bytes kept from the last key frame's record
    std::uint64_t end;
    std::size_t keys;
  };
  const Cut cuts[] = {
      {"inside the header", 20, kRecordT0 + 1000000, 2},
      {"header whole, payload cut", keyBytes - 1, kRecordT0 + 1000000, 2},
      {"payload whole, padding cut", keyBytes, kRecordT0 + 2000000, 3},
      {"record whole", (keyBytes + 7) / 8 * 8, kRecordT0 + 2000000, 3},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.what);
    const QString path = dir.write(QStringLiteral("cut.dat"), bytes.left(int(lastKey + c.at)));
    RecordReader r;
    ASSERT_EQ(r.open(path.toStdString()), OpenError::None);
    EXPECT_EQ(r.beginTime(), kRecordT0);
    EXPECT_EQ(r.endTime(), c.end);
    EXPECT_EQ(r.index().size(), c.keys);
  }
}

TEST(RecordFile, SeekLandsOnTheLastKeyFrameNotLaterThanTheTime) {
  yd::test::TempDir dir;
  const std::string path = dir.file("b.dat").toStdString();
  {
    RecordWriter w;
    ASSERT_TRUE(w.create(path));
    for (const auto& f : sampleFrames()) w.write(f.data(), f.size());
  }  // the destructor finishes the file
  RecordReader r;
  ASSERT_EQ(r.open(path), OpenError::None);
  struct {
    std::uint64_t seekTo, expected;
  } cases[] = {{kRecordT0 - 1, kRecordT0}, {kRecordT0, kRecordT0}, {kRecordT0 + 1999999, kRecordT0 + 1000000}, {kRecordT0 + 2000000, kRecordT0 + 2000000},
               {kRecordT0 + 99000000, kRecordT0 + 2000000}};
  for (auto c : cases) {
    ASSERT_TRUE(r.seek(c.seekTo));
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(r.readFrame(out));
    FrameHeader h;
    ASSERT_TRUE(parseFrame(out.data(), out.size(), h));
    EXPECT_EQ(h.type, 'I');
    EXPECT_EQ(h.absolute_time, c.expected) << c.seekTo;
  }
}

TEST(RecordFile, OpenFailuresAreToldApart) {
  yd::test::TempDir dir;
  RecordReader r;
  EXPECT_EQ(r.open(dir.file("missing.dat").toStdString()), OpenError::NotFound);
  EXPECT_EQ(r.open(dir.write("junk.dat", QByteArray(100, 'j')).toStdString()), OpenError::Format);
  // Created, nothing written: stays "Data" without index and cannot be opened.
  const std::string empty = dir.file("empty.dat").toStdString();
  {
    RecordWriter w;
    ASSERT_TRUE(w.create(empty));
  }
  EXPECT_EQ(r.open(empty), OpenError::Format);
  // A trailer offset beyond the end of the file fails without hanging.
  const std::string bad = dir.file("bad.dat").toStdString();
  {
    RecordWriter w;
    ASSERT_TRUE(w.create(bad));
    for (const auto& f : sampleFrames()) w.write(f.data(), f.size());
  }
  QFile f(QString::fromStdString(bad));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.seek(16);
  f.write(QByteArray("\xff\xff\xff\x00\x00\x00\x00\x00", 8));
  f.close();
  EXPECT_EQ(r.open(bad), OpenError::Format);
}

TEST(RecordFile, PlainFrameFileOpensFromOffsetZero) {
  yd::test::TempDir dir;
  QByteArray plain;
  for (const auto& fr : sampleFrames()) {
    QByteArray rec(reinterpret_cast<const char*>(fr.data()), int(fr.size()));
    rec.append(QByteArray((8 - rec.size() % 8) % 8, '\0'));
    plain.append(rec);
  }
  RecordReader r;
  ASSERT_EQ(r.open(dir.write("plain.dat", plain).toStdString()), OpenError::None);
  EXPECT_EQ(r.index().size(), 3u);
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(r.readFrame(out));
  EXPECT_EQ(out[4], 'P');  // reading starts at offset 0
}

// A recording started at a virtual key frame: the key frame it refers to is
// written first, then the 'V' frame. Finished or not (scanned), and as a
// plain frame file, the begin time is the 'V' frame's and the first read
// returns the key frame marked decode-only; everything after it is unmarked.
TEST(RecordFile, FileStartingAtAVirtualKeyFrameBeginsAtIt) {
  std::vector<Bytes> frames;
  frames.push_back(ydplay_test::videoFrame('I', 2, 1, kRecordT0, 16, 16, QByteArray(5, 'i')));
  frames.push_back(ydplay_test::videoFrame('V', 2, 2, kRecordT0 + 400000, 16, 16, QByteArray(3, 'v')));
  frames.push_back(ydplay_test::videoFrame('P', 2, 3, kRecordT0 + 440000, 16, 16, QByteArray(2, 'p')));
  frames.push_back(ydplay_test::videoFrame('I', 2, 4, kRecordT0 + 1000000, 16, 16, QByteArray(5, 'i')));
  frames.push_back(ydplay_test::videoFrame('P', 2, 5, kRecordT0 + 1040000, 16, 16, QByteArray(2, 'p')));

  yd::test::TempDir dir;
  const std::string finished = dir.file("v.dat").toStdString();
  {
    RecordWriter w;
    ASSERT_TRUE(w.create(finished));
    for (const auto& f : frames) ASSERT_TRUE(w.write(f.data(), f.size()));
  }
  // The same file as a crash leaves it: "Data", no times, no trailer.
  QFile src(QString::fromStdString(finished));
  ASSERT_TRUE(src.open(QIODevice::ReadOnly));
  QByteArray unfinished = src.readAll();
  src.close();
  unfinished.replace(12, 4, "Data");
  unfinished.replace(16, 8, QByteArray(8, '\0'));
  unfinished.replace(40, 16, QByteArray(16, '\0'));
  QByteArray plain;
  for (const auto& fr : frames) {
    QByteArray rec(reinterpret_cast<const char*>(fr.data()), int(fr.size()));
    plain.append(rec).append(QByteArray((8 - rec.size() % 8) % 8, '\0'));
  }
  struct {
    const char* name;
    std::string path;
  } cases[] = {{"finished", finished},
               {"unfinished", dir.write("u.dat", unfinished).toStdString()},
               {"plain", dir.write("p.dat", plain).toStdString()}};
  for (const auto& c : cases) {
    RecordReader r;
    ASSERT_EQ(r.open(c.path), OpenError::None) << c.name;
    EXPECT_EQ(r.beginTime(), kRecordT0 + 400000) << c.name;
    EXPECT_EQ(r.endTime(), kRecordT0 + 1000000) << c.name;
    std::vector<std::uint8_t> out;
    for (std::size_t n = 0; n < frames.size(); ++n) {
      ASSERT_TRUE(r.readFrame(out)) << c.name << " frame " << n;
      Bytes expected = frames[n];
      if (n == 0) expected[7] |= kDecodeOnlyFlag;
      EXPECT_EQ(out, expected) << c.name << " frame " << n;
    }
    // Seeking back to the begin time marks the key frame again.
    ASSERT_TRUE(r.seek(r.beginTime()));
    ASSERT_TRUE(r.readFrame(out));
    EXPECT_EQ(out[4], 'I');
    EXPECT_TRUE(out[7] & kDecodeOnlyFlag) << c.name;
    ASSERT_TRUE(r.readFrame(out));
    EXPECT_EQ(out[4], 'V');
    EXPECT_FALSE(out[7] & kDecodeOnlyFlag) << c.name;
  }
}
