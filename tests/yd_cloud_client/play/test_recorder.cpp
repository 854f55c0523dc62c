// The recorder: choosing the file kind, making directories, progress texts,
// cover pictures, G.711 turned into AAC for MP4 files (checked with ffprobe
// and ffmpeg), one file whatever the size setting, a recording across
// midnight, records too large for the usual read buffer; and the audio
// converter on its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "audio_codec.h"
#include "audio_converter.h"
#include "decoder_base.h"
#include "media_pool.h"
#include "private_record_file.h"
#include "record_test_util.h"
#include "recorder.h"
#include "yd_frame_header.h"

using namespace yd_cloud;
using record_test::temp_dir;

namespace {

using H = yd_frame_header;
namespace fs = std::filesystem;
// Tests the recorder and the audio converter by writing files and reading them back. Records are
// built as byte vectors, turned into frames with to_frame, written into a temporary folder, and
// the closed file is then checked with read_all or with ffprobe and ffmpeg. Cover pictures are
// made on the media pool, so those tests call drain_media_pool after close and before they look
// for the picture. Times are in microseconds; this base leaves 1 h 46 min 40 s to midnight UTC, so
// recordings of a few seconds that start here stay within one day.
const uint64_t t0 = 1700000000000000ull;  // 2023-11-14 22:13:20 UTC

yd_frame to_frame(const std::vector<uint8_t> &record) { return yd_frame_from_record(record.data(), record.size()); }

// An existing file is replaced whole, which the tests that patch a finished recording rely on. The
// stream is a temporary, so the file is closed by the time the call returns.
void write_bytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The same size and seed give the same bytes, so a test can make its expected data again. i * 7
// alone would repeat every 256 bytes; the term from i >> 9 changes with every 512-byte block, so
// that a block put in the wrong place is more likely to show.
std::vector<uint8_t> pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> p(n);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>((seed * 131 + i * 7) ^ (i >> 9));
  return p;
}

// A frame whose payload is not touched on its way in or out (codec 4, which
// has no start codes to rewrite).
std::vector<uint8_t> opaque(uint8_t type, uint64_t time, size_t payload, uint32_t seq) {
  // The sequence number is also the seed, so two records of equal length still differ in their
  // bytes and a swapped order is noticed. The argument that is a sample rate for audio holds two
  // numbers here: 320 in the low 16 bits and 240 in the high ones.
  auto f = record_test::frame(type, frame_codec::mjpeg_a, time, pattern(payload, seq), 320 | (240u << 16));
  H::put(f.data(), H::off_sequence, 4, seq);
  return f;
}

// A-law or µ-law frames of 20 ms of a 440 Hz tone, each one unit, with or
// without the 4-byte unit header.
std::vector<uint8_t> g711_frame(uint8_t codec, uint64_t time, int index, bool unit_header, uint32_t rate,
                                uint8_t channels, uint8_t bits) {
  const int samples = 160;
  std::vector<uint8_t> payload;
  // The last two header bytes give the length in 16-bit words, low byte first: 160 one-byte codes
  // are 80 words. The unit is then 164 bytes long, against 160 without the header.
  if (unit_header) payload = {0x00, 0x01, uint8_t(samples / 2), 0x00};
  for (int i = 0; i < samples; ++i) {
    // The phase runs on from the frame before (sample index * 160 + i), so the tone has no jump at
    // frame borders. It is computed for 8000 Hz even where the header announces another rate or
    // none.
    const double s = 8000.0 * std::sin(2 * M_PI * 440.0 * (index * samples + i) / 8000.0);
    payload.push_back(codec == frame_codec::alaw ? alaw_compress(int16_t(s)) : ulaw_compress(int16_t(s)));
  }
  auto f = record_test::frame('A', codec, time, payload, rate, channels, bits, uint16_t(payload.size()));
  // Numbers start at 1000, which the test of the converted headers counts on when it expects the
  // first AAC frame to be 1001.
  H::put(f.data(), H::off_sequence, 4, uint32_t(1000 + index));
  return f;
}

// ended tells a proper end of the file from a reading that stopped for another reason: the file
// did not open, the limit was reached, or some other event came.
struct read_back {
  std::vector<std::vector<uint8_t>> records;  // header and payload
  bool ended = false;
};

// A file that does not open gives no records and ended false, so callers that check ended notice
// it. The limit keeps a reader that finds no end from looping forever.
read_back read_all(const std::string &path, size_t limit = 10000) {
  read_back out;
  recorder r;
  if (r.open(path.c_str(), nullptr, 0, true) != 0) return out;
  while (out.records.size() < limit) {
    yd_frame f = r.read_frame();
    if (f.type != frame_event_kind::media) {
      out.ended = f.type == frame_event_kind::end_of_data;
      break;
    }
    // Copied out of the frame, so the records outlive the next read and the recorder itself.
    out.records.emplace_back(f.data(), f.data() + f.size);
  }
  r.close();
  return out;
}

// Complaints are thrown away, so a missing or unreadable file looks like an empty answer. Trailing
// line ends are cut, which lets callers compare with a plain "320"; line ends between several
// lines stay.
std::string probe(const std::string &args) {
  std::string out;
  record_test::run("ffprobe -v error " + args + " 2>/dev/null", &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// ffmpeg's complaints when decoding the whole file; empty when none.
std::string decode_errors(const std::string &path) {
  std::string out;
  // The null output makes ffmpeg decode everything and write nothing. Here the complaints are the
  // result, so they are sent to the captured output, unlike in probe.
  record_test::run("ffmpeg -v error -i '" + path + "' -f null - 2>&1", &out);
  return out;
}

// Returns once every task posted to the media pool before the call has
// finished: a task for each of the pool's threads, all held until every one
// of them runs, takes all threads, so nothing posted earlier is still running.
void drain_media_pool() {
  // The tasks refer to locals of this function, so it may return only after all n have counted
  // themselves done. It must not be called from a pool task: that thread would be missing, running
  // would not reach n, and everyone would wait forever.
  const size_t n = media_worker_pool::thread_count;
  std::mutex m;
  std::condition_variable cv;
  size_t running = 0, done = 0;
  for (size_t i = 0; i < n; ++i)
    media_pool().post([&] {
      std::unique_lock<std::mutex> lock(m);
      ++running;
      cv.notify_all();
      // running only grows, so the condition stays true for tasks that wake late. Until it holds,
      // a task keeps its thread, which stops one thread from serving two of the tasks.
      cv.wait(lock, [&] { return running == n; });
      ++done;
      cv.notify_all();
    });
  std::unique_lock<std::mutex> lock(m);
  cv.wait(lock, [&] { return done == n; });
}

// Also serves as proof that the picture is there and can be parsed: for a missing or broken file
// probe gives an empty text, which is no width.
std::string picture_width(const std::string &path) {
  return probe("-select_streams v -show_entries stream=width -of csv=p=0 '" + path + "'");
}

}  // namespace

// ------------------------------------------------------------ opening

TEST(Recorder, FileExtensionsFollowTheNameRules) {
  // The extension starts at the last dot of the last path part. A name that only begins with a dot
  // has none, while "a." has the extension ".". A colon inside the last part ends the name, so
  // "a.mp4:stream1" gives ".mp4" and "cam:1.mp4" gives nothing, but the colon of a drive letter
  // before the last backslash does no harm.
  const struct {
    const char *path, *ext;
  } cases[] = {
      {"/r/cam1", ""},          {"/r/.mp4", ""},        {"/r/a.MP4", ".MP4"},     {"/r/a.", "."},
      {"/r/..", ""},            {"/r/a.b.yd", ".yd"},   {"/r.d/cam1", ""},        {"c:\\rec\\a.mp4", ".mp4"},
      {"/r/a.mp4:stream1", ".mp4"}, {"/r/cam:1.mp4", ""}, {"a.mp4", ".mp4"},
  };
  for (const auto &c : cases) EXPECT_EQ(recorder::file_extension(c.path), c.ext) << c.path;
}

TEST(Recorder, OpenPicksTheFileKindAndReportsEachFailure) {
  temp_dir dir;
  write_bytes(dir.path("junk.yd"), std::vector<uint8_t>(300, 'x'));
  write_bytes(dir.path("junk.mp4"), std::vector<uint8_t>(300, 'x'));
  write_bytes(dir.path("plainfile"), {1, 2, 3});
  {
    // A finished private record file under the second magic.
    recorder w;
    ASSERT_EQ(w.open(dir.path("q.yd").c_str(), nullptr, 0, false), 0);
    ASSERT_EQ(w.write_frame(to_frame(opaque('I', t0, 100, 1))), 0);
    w.close();
    auto b = record_test::read_file(dir.path("q.yd"));
    // Only the first eight bytes change, so the -20 expected for this file below is owed to them
    // and not to damaged contents.
    std::memcpy(b.data(), "QELTFile", 8);
    write_bytes(dir.path("q.yd"), b);
  }
  enum kind { none, mp4, priv };
  // Writing needs an extension: a name without one is refused with -21, and ".mp4" alone counts as
  // such a name. The match for MP4 is exact in case, so "a.MP4" becomes a private file. A folder
  // that cannot be made gives -22. When reading, a file that is not there (-19) is told apart from
  // one whose contents are not recognised (-20).
  const struct {
    std::string name;
    bool read;
    int32_t result;
    kind k;
  } cases[] = {
      {"cam1", false, -21, none},
      {".mp4", false, -21, none},
      {"a.MP4", false, 0, priv},
      {"a.", false, 0, priv},
      {"a.mp4", false, 0, mp4},
      {"a.yd", false, 0, priv},
      {"made/on/demand/a.yd", false, 0, priv},
      {"plainfile/a.yd", false, -22, none},
      {"missing.yd", true, -19, none},
      {"junk.yd", true, -20, none},
      {"junk.mp4", true, -20, none},
      {"q.yd", true, -20, none},
  };
  for (const auto &c : cases) {
    recorder r;
    const std::string path = dir.path(c.name);
    EXPECT_EQ(r.open(path.c_str(), nullptr, 0, c.read), c.result) << c.name;
    EXPECT_EQ(r.file() != nullptr, c.k != none) << c.name;
    if (c.k != none) {
      EXPECT_EQ(r.is_mp4(), c.k == mp4) << c.name;
    }
    // Checked while the recorder is still open and before any frame: open itself makes the file,
    // along with the missing folders above it.
    if (c.result == 0 && !c.read) {
      EXPECT_TRUE(fs::exists(path)) << c.name;
    }
    if (c.result != 0) {
      // A failed open must leave the recorder in a state where further calls answer instead of
      // crashing: writing is refused and reading reports the end.
      EXPECT_EQ(r.write_frame(to_frame(opaque('I', t0, 10, 1))), -21) << "no file after a failed open: " << c.name;
      EXPECT_EQ(r.read_frame().type, frame_event_kind::end_of_data) << c.name;
    }
    // Also called after a failed open, where there is no file to close.
    r.close();
  }

  recorder r;
  EXPECT_EQ(r.open(nullptr, nullptr, 0, false), -8);
  // A bare name has no directory part to check or make.
  const fs::path here = fs::current_path();
  // The working folder is moved so that a file made by mistake would land where the last check
  // looks for it. It belongs to the whole process, hence it is put back before anything else runs.
  fs::current_path(dir.dir);
  EXPECT_EQ(r.open("bare.yd", nullptr, 0, false), -22);
  fs::current_path(here);
  EXPECT_FALSE(fs::exists(dir.path("bare.yd")));
}

TEST(Recorder, WriteFrameRefusesEventsAndReadModeAndReadFrameEndsWithoutAFile) {
  temp_dir dir;
  recorder r;
  EXPECT_EQ(r.read_frame().type, frame_event_kind::end_of_data);
  ASSERT_EQ(r.open(dir.path("e.yd").c_str(), nullptr, 0, false), 0);
  yd_frame event = to_frame(opaque('I', t0, 10, 1));
  // The bytes remain those of a good key frame; only the kind is changed, so the refusal depends
  // on the kind alone.
  event.type = frame_event_kind::first_data;
  EXPECT_EQ(r.write_frame(event), -21);
  EXPECT_EQ(r.write_frame(yd_frame()), -21);
  EXPECT_EQ(r.write_frame(to_frame(opaque('I', t0, 10, 1))), 0);
  EXPECT_EQ(r.read_frame().type, frame_event_kind::end_of_data) << "a file being written is not read";
  r.close();
  // The same recorder is opened again for reading. Exactly one frame comes back below, so the
  // refused frames left nothing in the file.
  ASSERT_EQ(r.open(dir.path("e.yd").c_str(), nullptr, 0, true), 0);
  EXPECT_EQ(r.write_frame(to_frame(opaque('I', t0, 10, 2))), -21);
  EXPECT_EQ(r.read_frame().type, frame_event_kind::media);
  EXPECT_EQ(r.read_frame().type, frame_event_kind::end_of_data);
}

// ------------------------------------------------------------ progress

namespace {
// The user pointer has to be the vector of texts. Each text is copied into a string, so it need
// not stay valid after the call.
void collect(const char *text, void *user) { static_cast<std::vector<std::string> *>(user)->push_back(text); }
}  // namespace

TEST(Recorder, ProgressCountsKeyFrameTimeAndSkipsGaps) {
  const struct {
    const char *name;
    std::vector<std::pair<char, uint64_t>> frames;  // type, time stamp in ms
    // The total told with each report. The first report counts 40 ms; a later one adds the
    // distance to the previous reporting frame, or another 40 ms if that is over 3000 ms. Stamps
    // of 5000, 6000, 16000 and 17000 give 40, 1040, 1080 and 2080. A previous stamp of 0 reads as
    // "no frame yet", so after it the count begins again at 40.
    std::vector<uint64_t> totals;
  } cases[] = {
      {"a key frame every second", {{'I', 5000}, {'I', 6000}, {'I', 7000}}, {40, 1040, 2040}},
      {"a ten-second gap counts as one frame", {{'I', 5000}, {'I', 6000}, {'I', 16000}, {'I', 17000}},
       {40, 1040, 1080, 2080}},
      {"backwards by its absolute difference", {{'I', 9000}, {'I', 8000}, {'I', 8500}}, {40, 1040, 1540}},
      {"a first time stamp of 0 starts the count again", {{'I', 0}, {'I', 1000}, {'I', 2000}}, {40, 40, 1040}},
      {"only key and virtual key frames report", {{'I', 5000}, {'P', 5040}, {'A', 5050}, {'V', 5500}}, {40, 540}},
      {"exactly 3000 ms is recorded time", {{'I', 1000}, {'I', 4000}}, {40, 3040}},
  };
  for (const auto &c : cases) {
    temp_dir dir;
    recorder r;
    ASSERT_EQ(r.open(dir.path("p.yd").c_str(), nullptr, 0, false), 0);
    std::vector<std::string> texts;
    r.progress_callback = collect;
    r.progress_user = &texts;
    uint32_t seq = 0;
    for (const auto &f : c.frames) {
      auto rec = opaque(uint8_t(f.first), t0, 16, ++seq);
      // The absolute time stays at t0 for all frames, so the totals can only come from the time
      // stamp. The extra 999 µs must be cut off when it is turned into milliseconds: a stamp of
      // 999 µs still counts as 0.
      H::put(rec.data(), H::off_time_stamp, 8, f.second * 1000 + 999);
      EXPECT_EQ(r.write_frame(to_frame(rec)), 0) << c.name;
    }
    std::vector<std::string> expected;
    for (uint64_t t : c.totals) expected.push_back("{\"recorded ms\":" + std::to_string(t) + "}");
    EXPECT_EQ(texts, expected) << c.name;
  }
}

// ------------------------------------------------------------ private files

TEST(Recorder, PrivateRecordingReadsBackFrameForFrameIncludingRecordsOverTwoMiB) {
  temp_dir dir;
  const std::string path = dir.path("big.yd");
  // The sizes lie on both sides of the 2 MiB mark, one of them a single byte past it, and small
  // records follow the large ones to show that reading carries on at the right place.
  std::vector<std::vector<uint8_t>> written = {
      opaque('I', t0, 1000, 1), opaque('P', t0 + 40000, 3u << 20, 2),  // 3 MiB: past the usual buffer
      opaque('P', t0 + 80000, 500, 3), opaque('I', t0 + 1000000, (2u << 20) + 1, 4), opaque('P', t0 + 1040000, 7, 5)};
  {
    recorder r;
    ASSERT_EQ(r.open(path.c_str(), nullptr, 0, false), 0);
    for (const auto &w : written) ASSERT_EQ(r.write_frame(to_frame(w)), 0);
    r.close();
  }
  const read_back got = read_all(path);
  EXPECT_TRUE(got.ended);
  ASSERT_EQ(got.records.size(), written.size()) << "a large record is not the end of the file";
  // Compared inside EXPECT_TRUE, so a mismatch prints the record's index and not megabytes of
  // bytes.
  for (size_t i = 0; i < written.size(); ++i) EXPECT_TRUE(got.records[i] == written[i]) << i;
}

TEST(Recorder, ARecordBeyondTheReadBoundEndsTheReadingInsteadOfAllocating) {
  temp_dir dir;
  const std::string path = dir.path("crafted.yd");
  {
    recorder r;
    ASSERT_EQ(r.open(path.c_str(), nullptr, 0, false), 0);
    ASSERT_EQ(r.write_frame(to_frame(opaque('I', t0, 100, 1))), 0);
    ASSERT_EQ(r.write_frame(to_frame(opaque('P', t0 + 40000, 100, 2))), 0);
    r.close();
  }
  // The second record claims 1 GiB of payload.
  auto b = record_test::read_file(path);
  // The first record has a payload of 100 bytes, so its full length on disk is record_length(100),
  // and the second header starts right behind it.
  const size_t second = CYdPrivateRecordFile::first_frame_offset + CYdPrivateRecordFile::record_length(100);
  H::put(b.data() + second, H::off_payload_length, 4, 1u << 30);
  write_bytes(path, b);
  const read_back got = read_all(path);
  // The oversized claim is reported as an ordinary end of data, and the good record in front of it
  // is still delivered.
  EXPECT_TRUE(got.ended);
  EXPECT_EQ(got.records.size(), 1u);
}

// A recording across the midnight of its frames' clock: the file's report of
// the day change reaches the owner as the result of the frame that brought
// it, once, at most four key frames late (the file looks at every fifth),
// and that frame stays in the file with all the others. The report was
// dropped: every frame answered 0.
TEST(Recorder, AFrameWrittenAcrossMidnightStaysInTheFileAndTellsTheDayChange) {
  const uint64_t midnight = 1700006400000000ull;  // 2023-11-15 00:00:00 on the device's clock
  for (const char *name : {"m.yd", "m.mp4"}) {
    temp_dir dir;
    const std::string path = dir.path(name);
    const bool mp4 = std::string(name).find(".mp4") != std::string::npos;
    std::vector<record_test::media_unit> video;
    // A key frame interval of 1 makes every picture a key frame. The frames lie one second apart,
    // and the day change is looked for at key frames only.
    if (mp4) video = record_test::make_video(dir, "libx264", 40, 1, 160, 120);
    recorder r;
    ASSERT_EQ(r.open(path.c_str(), nullptr, 0, false), 0);
    int frames = 0;
    std::vector<int> told;
    // Frames run from 20 s before midnight to 19 s after it; s = 0 falls exactly on midnight, so a
    // report at a negative s would be too early.
    for (int s = -20; s < 20; ++s) {
      const uint64_t t = midnight + int64_t(s) * 1000000;
      const auto rec = mp4 ? record_test::video_frame(frame_codec::h264_a, true, t, video[size_t(s + 20)].payload,
                                                      160, 120)
                           : opaque('I', t, 32, uint32_t(s + 100));
      const int32_t rc = r.write_frame(to_frame(rec));
      // The day change arrives as error_write, the same code as a real write error, so both
      // answers are let through here and the number of reports is checked after the loop.
      EXPECT_TRUE(rc == recorder::ok || rc == recorder::error_write) << name << " second " << s;
      if (rc == recorder::error_write) told.push_back(s);
      ++frames;
    }
    ASSERT_EQ(told.size(), 1u) << name;
    EXPECT_GE(told[0], 0) << name;
    EXPECT_LE(told[0], 4) << name;
    r.close();
    if (mp4) {
      // All 40 frames must be there, including the one whose write answered with an error: a
      // caller must not write that frame a second time.
      EXPECT_EQ(record_test::probe_packets(path, "v").size(), size_t(frames)) << name;
      EXPECT_EQ(decode_errors(path), "") << name;
    } else {
      EXPECT_EQ(read_all(path).records.size(), size_t(frames)) << name;
    }
  }
}

// The size setting names no limit the recorder acts on: whatever its value,
// the recording is one whole file under the name given, and a file or folder
// named like a "next part" of it is neither touched nor in the way.
TEST(Recorder, AnySingleFileSizeKeepsTheRecordingWholeInOneFile) {
  // What already lies under the name "s_1.yd" before the recording starts: nothing, a file with
  // known bytes, or an empty folder.
  enum class in_way { nothing, file, folder };
  const struct {
    const char *name;
    int32_t mib;
    in_way neighbour;
  } cases[] = {
      {"no limit", 0, in_way::nothing},
      {"one MiB", 1, in_way::nothing},
      {"one MiB, an earlier recording named s_1.yd", 1, in_way::file},
      {"one MiB, a folder named s_1.yd", 1, in_way::folder},
      {"a negative size", -1, in_way::file},
  };
  for (const auto &c : cases) {
    temp_dir dir;
    const std::vector<uint8_t> earlier = pattern(5000, 77);
    if (c.neighbour == in_way::file) write_bytes(dir.path("s_1.yd"), earlier);
    if (c.neighbour == in_way::folder) fs::create_directory(dir.path("s_1.yd"));
    recorder r;
    ASSERT_EQ(r.open(dir.path("s.yd").c_str(), nullptr, c.mib, false), 0) << c.name;
    // Groups of a 300 KiB key frame and three 100 KiB frames: 600 KiB each,
    // 3000 KiB in all, several times the size given.
    std::vector<std::vector<uint8_t>> written;
    std::vector<int32_t> results;
    uint32_t seq = 0;
    for (int g = 0; g < 5; ++g)
      for (int i = 0; i < 4; ++i) {
        // The first of four frames is the key frame. Time and sequence number run on across the
        // groups, so the five groups form one continuous recording.
        written.push_back(opaque(i == 0 ? 'I' : 'P', t0 + uint64_t(seq) * 40000, i == 0 ? 300 << 10 : 100 << 10, seq));
        ++seq;
        results.push_back(r.write_frame(to_frame(written.back())));
      }
    r.close();
    EXPECT_EQ(results, std::vector<int32_t>(written.size(), 0)) << c.name;
    std::vector<std::string> files;
    // The whole folder is listed, so a part written under any other name would show up too. The
    // order of a directory listing is not defined, hence the sort before the comparison.
    for (const auto &e : fs::directory_iterator(dir.dir)) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    const std::vector<std::string> alone{"s.yd"}, beside{"s.yd", "s_1.yd"};
    EXPECT_EQ(files, c.neighbour == in_way::nothing ? alone : beside) << c.name;
    const read_back got = read_all(dir.path("s.yd"));
    EXPECT_TRUE(got.ended) << c.name;
    EXPECT_TRUE(got.records == written) << c.name << ": " << got.records.size() << " of " << written.size();
    if (c.neighbour == in_way::file) {
      EXPECT_EQ(record_test::read_file(dir.path("s_1.yd")), earlier) << c.name;
    }
    if (c.neighbour == in_way::folder) {
      // A part written into the folder instead of beside it would be found here.
      EXPECT_TRUE(fs::is_empty(dir.path("s_1.yd"))) << c.name;
    }
  }
}

TEST(Recorder, AnMp4RecordingPastTheSingleFileSizeIsOnePlayableFile) {
  temp_dir dir;
  const auto video = record_test::make_video(dir, "libx264", 20, 4, 160, 120);
  const std::string path = dir.path("s.mp4");
  const std::vector<uint8_t> earlier = pattern(5000, 78);
  write_bytes(dir.path("s_1.mp4"), earlier);
  recorder r;
  ASSERT_EQ(r.open(path.c_str(), nullptr, 1, false), 0);
  for (size_t i = 0; i < video.size(); ++i) {
    // Filler data (NAL type 12) brings every frame to about 100 KiB: 2 MiB
    // in all, twice the size given.
    std::vector<uint8_t> payload = video[i].payload;
    // The low five bits of 0x0C are the NAL type 12. The 0xFF bytes behind it cannot form a start
    // code, and 0x80 closes the unit, so decoders skip it and the picture stays as it was.
    payload.insert(payload.end(), {0, 0, 0, 1, 0x0C});
    payload.insert(payload.end(), 100 << 10, 0xFF);
    payload.push_back(0x80);
    ASSERT_EQ(r.write_frame(to_frame(record_test::video_frame(frame_codec::h264_a, video[i].key, t0 + i * 40000,
                                                              payload, 160, 120))),
              0)
        << i;
  }
  r.close();
  const auto packets = record_test::probe_packets(path, "v");
  ASSERT_EQ(packets.size(), video.size());
  for (size_t i = 0; i < packets.size(); ++i) EXPECT_EQ(packets[i].key, video[i].key) << i;
  // The file's clock starts at its first frame, although the frames themselves carry times counted
  // from t0.
  EXPECT_NEAR(packets.front().pts_time, 0.0, 1e-6);
  EXPECT_EQ(decode_errors(path), "");
  EXPECT_EQ(record_test::read_file(dir.path("s_1.mp4")), earlier);
  EXPECT_FALSE(fs::exists(dir.path("s_2.mp4")));
}

// ------------------------------------------------------------ MP4 audio

namespace {
// Records `seconds` of H.264 video and G.711 audio into an MP4 file; the
// results of write_frame for the audio frames are returned.
std::vector<int32_t> record_av(const temp_dir &dir, const std::string &path,
                               const std::function<std::vector<uint8_t>(uint64_t, int)> &audio, int seconds = 2) {
  // Encoded once, in the folder of the first caller, and kept in memory for later calls, whose own
  // folders are not needed for it. It holds 50 pictures with a key frame at 0 and 25; longer
  // recordings repeat them through the modulo below.
  static std::vector<record_test::media_unit> video;
  if (video.empty()) video = record_test::make_video(dir, "libx264", 25 * 2, 25, 320, 240);
  recorder r;
  EXPECT_EQ(r.open(path.c_str(), nullptr, 0, false), 0);
  std::vector<int32_t> results;
  int a = 0;
  for (int v = 0; v < 25 * seconds; ++v) {
    const uint64_t vt = t0 + uint64_t(v) * 40000;
    const auto &u = video[size_t(v) % video.size()];
    EXPECT_EQ(r.write_frame(to_frame(record_test::video_frame(frame_codec::h264_a, u.key, vt, u.payload))), 0);
    // Two 20 ms audio frames per 40 ms video frame.
    for (int k = 0; k < 2; ++k, ++a) results.push_back(r.write_frame(to_frame(audio(t0 + uint64_t(a) * 20000, a))));
  }
  // Closing writes out the audio still held back, so callers may probe the file as soon as this
  // returns.
  r.close();
  return results;
}

// The headers of the audio track's samples as the MP4 file's trailing frame
// index keeps them (the file's last box, a "free" box).
std::vector<H> indexed_audio_headers(const std::string &path) {
  // The index body begins with the number of tracks and four more bytes. Each track then has a
  // block of 24 bytes, with its sample count at offset 4, followed by 48 bytes per sample that
  // start with the frame header.
  record_test::mp4_file f(record_test::read_file(path));
  const auto top = f.top();
  std::vector<H> out;
  if (top.empty() || top.back().type != "free" || top.back().size <= 16) return out;
  const record_test::box index = top.back();
  uint64_t at = index.body + 8;
  for (uint32_t t = 0, n = f.u32(index.body); t < n; ++t) {
    const uint32_t count = f.u32(at + 4);
    // With two tracks the second one is the audio. With a single track the type byte in its first
    // sample's header decides.
    const bool audio = t == 1 || (n == 1 && f.bytes()[at + 24 + H::off_frame_type] == 'A');
    at += 24;
    // The position moves on for samples of the other track as well; otherwise the next track's
    // block would be read from the wrong place.
    for (uint32_t k = 0; k < count; ++k, at += 48)
      if (audio) out.push_back(H::from(f.bytes().data() + at));
  }
  return out;
}
}  // namespace

TEST(Recorder, G711BecomesAacInMp4Files) {
  const struct {
    const char *name;
    uint8_t codec;
    bool unit_header;
    uint32_t rate;
    uint8_t channels, bits;
  } cases[] = {
      {"A-law with unit headers", frame_codec::alaw, true, 8000, 1, 16},
      {"mu-law without unit headers", frame_codec::ulaw, false, 8000, 1, 16},
      {"A-law announcing no format: 8000 Hz mono 16 bits", frame_codec::alaw, true, 0, 0, 0},
      {"A-law announcing 8 bits: durations of 16-bit PCM", frame_codec::alaw, false, 8000, 1, 8},
  };
  for (const auto &c : cases) {
    temp_dir dir;
    const std::string path = dir.path("av.mp4");
    // The tone is the same in all cases; only the law, the unit header and the announced format
    // differ, so all of them must lead to the same stream description.
    const auto results = record_av(dir, path, [&](uint64_t t, int i) {
      return g711_frame(c.codec, t, i, c.unit_header, c.rate, c.channels, c.bits);
    });
    for (int32_t rc : results) EXPECT_EQ(rc, 0) << c.name;
    EXPECT_EQ(probe("-select_streams a -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 '" + path +
                    "'"),
              "aac,8000,1")
        << c.name;
    const auto packets = record_test::probe_packets(path, "a");
    // 2 s of 8000 Hz in 1024-sample frames: 15 whole ones, the rest and the
    // encoder's held-back frames come at close.
    EXPECT_GE(packets.size(), 16u) << c.name;
    EXPECT_LE(packets.size(), 18u) << c.name;
    // A frame of 1024 samples at 8000 Hz lasts 0.128 s. Durations taken from the announced 8 bits
    // would double or halve that distance in the last case.
    for (size_t i = 1; i < packets.size(); ++i)
      EXPECT_NEAR(packets[i].pts_time - packets[i - 1].pts_time, 1024.0 / 8000, 1e-3) << c.name << " packet " << i;
    EXPECT_EQ(record_test::probe_packets(path, "v").size(), 50u) << c.name;
    EXPECT_EQ(decode_errors(path), "") << c.name;

    // The AAC headers: numbered on from the first G.711 frame (sequence
    // 1000, time t0), one frame duration apart, the first G.711 frame's
    // format with its defaults.
    const auto headers = indexed_audio_headers(path);
    ASSERT_EQ(headers.size(), packets.size()) << c.name;
    for (size_t i = 0; i < headers.size(); ++i) {
      const H &h = headers[i];
      SCOPED_TRACE(std::string(c.name) + " AAC frame " + std::to_string(i));
      EXPECT_EQ(h.codec(), frame_codec::aac);
      EXPECT_EQ(h.sequence(), 1001u + i);
      // The first AAC frame is stamped with the end of its samples, not their start: frame 0 has
      // t0 + 128 ms, frame 1 t0 + 256 ms.
      EXPECT_EQ(h.absolute_time(), t0 + 128000 * (i + 1));
      EXPECT_EQ(h.time_stamp(), h.absolute_time());
      EXPECT_EQ(h.sample_rate(), 8000u);
      EXPECT_EQ(h.channels(), 1u);
      // An announced 0 becomes 16, while an announced 8 is passed on as it came, even though the
      // durations follow 16-bit samples.
      EXPECT_EQ(h.bits_per_sample(), c.bits ? c.bits : 16u);
      // One AAC frame is one unit, so the unit length is that of the whole payload.
      EXPECT_EQ(h.unit_length(), h.payload_length());
      EXPECT_EQ(h.channel(), 0u);
      EXPECT_EQ(h.flags(), 0u);
    }
  }
}

TEST(Recorder, AudioMp4CannotCarryIsDroppedWithoutFailingTheRecording) {
  const struct {
    const char *name;
    uint8_t codec;
    uint32_t rate;
    // Codecs that are skipped on purpose answer 0, so the caller sees no error. A-law is a codec
    // that would be converted, and at 7000 Hz no encoder can be set up for it, so its frames
    // answer -23.
    int32_t result;
  } cases[] = {
      {"FLAC", frame_codec::flac, 8000, 0},
      {"an unknown codec", 99, 8000, 0},
      {"A-law at a rate AAC has no index for", frame_codec::alaw, 7000, -23},
  };
  for (const auto &c : cases) {
    temp_dir dir;
    const std::string path = dir.path("na.mp4");
    const auto results = record_av(dir, path, [&](uint64_t t, int) {
      return record_test::frame('A', c.codec, t, pattern(160, 9), c.rate, 1, 16, 160);
    });
    for (int32_t rc : results) EXPECT_EQ(rc, c.result) << c.name;
    // An empty answer means that the file has no audio track at all, not merely an empty one.
    EXPECT_EQ(probe("-select_streams a -show_entries stream=codec_name -of csv=p=0 '" + path + "'"), "") << c.name;
    EXPECT_EQ(record_test::probe_packets(path, "v").size(), 50u) << c.name << ": video goes on";
    EXPECT_EQ(decode_errors(path), "") << c.name;
  }
}

TEST(Recorder, AacFramesPassIntoMp4AsTheyCome) {
  temp_dir dir;
  const auto aac = record_test::make_aac(dir, 16000, 1, 2.0);
  const std::string path = dir.path("aac.mp4");
  size_t next = 0;
  const auto results = record_av(dir, path, [&](uint64_t t, int) {
    // The source holds 2 s at 16000 Hz, about 31 frames of 1024 samples, but record_av asks for
    // 100. The last frame is repeated once they run out, as only the passing through matters here.
    const auto &u = aac[std::min(next++, aac.size() - 1)];
    return record_test::frame('A', frame_codec::aac, t, u.payload, 16000, 1, 16, uint16_t(u.payload.size()));
  });
  for (int32_t rc : results) EXPECT_EQ(rc, 0);
  EXPECT_EQ(probe("-select_streams a -show_entries stream=codec_name,sample_rate -of csv=p=0 '" + path + "'"),
            "aac,16000");
  // One packet for every frame written: nothing is merged, split or encoded again.
  EXPECT_EQ(record_test::probe_packets(path, "a").size(), results.size());
  EXPECT_EQ(decode_errors(path), "");
}

TEST(Recorder, Mp4RecordingReadsBackThroughTheRecorder) {
  temp_dir dir;
  const std::string path = dir.path("rb.mp4");
  record_av(dir, path, [&](uint64_t t, int i) { return g711_frame(frame_codec::alaw, t, i, true, 8000, 1, 16); });
  const read_back got = read_all(path);
  EXPECT_TRUE(got.ended);
  size_t video = 0, audio = 0;
  for (const auto &rec : got.records) {
    const H h = H::from(rec.data());
    if (h.is_audio()) {
      ++audio;
      // The file holds what was stored, so audio written as A-law comes back as AAC.
      EXPECT_EQ(h.codec(), frame_codec::aac);
    } else {
      ++video;
    }
  }
  EXPECT_EQ(video, 50u);
  // At least 16 frames, for the same reason as in the conversion test: 16000 samples are 15 whole
  // AAC frames and a rest.
  EXPECT_GE(audio, 16u);
}

TEST(Recorder, Mp4FramesOverTwoMiBAreReadNotTakenAsTheEnd) {
  temp_dir dir;
  const auto video = record_test::make_video(dir, "libx264", 8, 4, 160, 120);
  const std::string path = dir.path("big.mp4");
  std::vector<size_t> lengths;
  {
    recorder r;
    ASSERT_EQ(r.open(path.c_str(), nullptr, 0, false), 0);
    for (size_t i = 0; i < video.size(); ++i) {
      std::vector<uint8_t> payload = video[i].payload;
      if (i == 4) {
        // Filler data (NAL type 12) makes the second key frame 2.5 MiB.
        payload.insert(payload.end(), {0, 0, 0, 1, 0x0C});
        // 5 << 19 is 2621440 bytes, half a MiB over the 2 MiB that a read buffer usually holds.
        payload.insert(payload.end(), (5u << 19), 0xFF);
        payload.push_back(0x80);
      }
      // Taken after the filler was added, so for frame 4 the expected length is that of the
      // enlarged payload.
      lengths.push_back(payload.size());
      ASSERT_EQ(r.write_frame(to_frame(record_test::video_frame(frame_codec::h264_a, video[i].key, t0 + i * 40000,
                                                                payload, 160, 120))),
                0);
    }
    r.close();
  }
  const read_back got = read_all(path);
  EXPECT_TRUE(got.ended);
  ASSERT_EQ(got.records.size(), video.size());
  for (size_t i = 0; i < video.size(); ++i) {
    // The payload has its written length again, filler included, so the large frame came back
    // whole and the ones after it were still found.
    EXPECT_EQ(H::from(got.records[i].data()).payload_length(), lengths[i]) << i;
    EXPECT_EQ(got.records[i][H::off_frame_type], video[i].key ? 'I' : 'P') << i;
  }
}

// ------------------------------------------------------------ cover pictures

TEST(Recorder, CoverPictureFormatFollowsThePathsLastDot) {
  temp_dir dir;
  const auto video = record_test::make_video(dir, "libx264", 3, 25, 320, 240);
  // Only the exact ".png" and ".bmp" choose those formats. Everything else becomes JPEG, including
  // ".PNG" in capitals and a name without a dot. The magic bytes are compared because the name
  // alone would not show a wrong format.
  const struct {
    const char *name;
    std::vector<uint8_t> magic;
  } cases[] = {
      {"c.png", {0x89, 'P', 'N', 'G'}}, {"c.PNG", {0xFF, 0xD8}}, {"c.jpg", {0xFF, 0xD8}},
      {"cover", {0xFF, 0xD8}},           {"c.bmp", {'B', 'M'}},
  };
  for (const auto &c : cases) {
    const std::string cover = dir.path(c.name);
    recorder r;
    // The cover's name is worked into the recording's name, so the cases do not overwrite one
    // another's files.
    ASSERT_EQ(r.open(dir.path(std::string("v_") + c.name + ".yd").c_str(), cover.c_str(), 0, false), 0);
    for (size_t i = 0; i < video.size(); ++i)
      ASSERT_EQ(r.write_frame(to_frame(record_test::video_frame(frame_codec::h264_a, video[i].key,
                                                                t0 + i * 40000, video[i].payload))),
                0);
    r.close();  // the picture task owns what it needs
    // The picture is made by a pool task that close does not wait for; without the drain the file
    // might not be there yet.
    drain_media_pool();
    ASSERT_EQ(picture_width(cover), "320") << c.name;
    const auto bytes = record_test::read_file(cover);
    ASSERT_GE(bytes.size(), c.magic.size()) << c.name;
    EXPECT_TRUE(std::equal(c.magic.begin(), c.magic.end(), bytes.begin())) << c.name;
  }
}

TEST(Recorder, CoverPictureIsTheVirtualKeyFramesPictureWhenTheRecordingBeginsThere) {
  temp_dir dir;
  const auto video = record_test::make_video(dir, "libx264", 12, 25, 320, 240);
  // The key frame, then frame 10 marked as a virtual key frame: the cover is
  // what frame 1 looks like when decoded after frame 0 (the decoder's
  // references are those of frame 0, so it is not frame 10's true picture,
  // but it differs from frame 0's).
  const std::string cover_i = dir.path("i.bmp"), cover_v = dir.path("v.bmp");
  // Both recordings get the same two pictures, byte for byte. Only the type of the second frame
  // differs, so a different cover can come from nothing else.
  for (const auto &[cover, second_type] : {std::pair{cover_i, 'P'}, std::pair{cover_v, 'V'}}) {
    recorder r;
    ASSERT_EQ(r.open((cover + ".yd").c_str(), cover.c_str(), 0, false), 0);
    ASSERT_EQ(r.write_frame(to_frame(record_test::video_frame(frame_codec::h264_a, true, t0, video[0].payload))), 0);
    auto second = record_test::video_frame(frame_codec::h264_a, false, t0 + 40000, video[1].payload);
    second[H::off_frame_type] = uint8_t(second_type);
    ASSERT_EQ(r.write_frame(to_frame(second)), 0);
    r.close();
    drain_media_pool();
    ASSERT_EQ(picture_width(cover), "320") << cover;
  }
  const auto i_bytes = record_test::read_file(cover_i), v_bytes = record_test::read_file(cover_v);
  // BMP is uncompressed, so equal sizes mean equal dimensions, and the bytes that differ below are
  // then pixels.
  EXPECT_EQ(i_bytes.size(), v_bytes.size());
  EXPECT_FALSE(i_bytes == v_bytes) << "the 'V' frame's picture is saved, not the key frame's";
}

TEST(Recorder, NoCoverPictureWithoutAPathOrFromAFrameThatDoesNotDecode) {
  temp_dir dir;
  const std::string cover = dir.path("never.jpg");
  recorder r;
  ASSERT_EQ(r.open(dir.path("n.yd").c_str(), cover.c_str(), 0, false), 0);
  ASSERT_EQ(r.write_frame(to_frame(opaque('A', t0, 100, 1))), 0);
  // The payload is a byte pattern and no picture. The write still answers 0: a cover that fails
  // must not harm the recording.
  ASSERT_EQ(r.write_frame(to_frame(opaque('I', t0 + 40000, 100, 2))), 0);
  r.close();
  // The absence of the file proves something only once the picture task has had its chance to run.
  drain_media_pool();
  EXPECT_FALSE(fs::exists(cover));
}

// ------------------------------------------------------------ the converter

TEST(AudioConverter, DecodeToPcmByCodecAndUnitHeader) {
  // 37 is odd, so the 160 values are all different and a code read from the wrong place shows up.
  std::vector<uint8_t> codes(160);
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = uint8_t(i * 37 + 5);
  auto with_headers = [&](int units) {
    std::vector<uint8_t> p;
    for (int u = 0; u < units; ++u) {
      p.insert(p.end(), {0x00, 0x01, 80, 0x00});
      p.insert(p.end(), codes.begin(), codes.end());
    }
    return p;
  };
  // A first u16 of 0x0100 whose length field does not match is audio, not a header.
  std::vector<uint8_t> look_alike = {0x00, 0x01, 7, 0x00};
  look_alike.insert(look_alike.end(), codes.begin(), codes.begin() + 156);
  const struct {
    const char *name;
    // The codec the converter was made for, kept apart from the one in the frame header so that a
    // mismatch of the two can be tested.
    int32_t converter_codec;
    uint8_t frame_codec;
    std::vector<uint8_t> payload;
    // The payload is cut into pieces of this many bytes, unit header included: 328 bytes with a
    // unit of 164 are two units. A unit of 0 cannot be cut and gives 1.
    uint16_t unit;
    int32_t result;
    size_t samples;
    size_t skip;  // header bytes per unit
  } cases[] = {
      {"2 A-law units with headers", 1, frame_codec::alaw, with_headers(2), 164, 0, 320, 4},
      {"one mu-law unit without a header", 2, frame_codec::ulaw, codes, 160, 0, 160, 0},
      {"a look-alike header is decoded as audio", 1, frame_codec::alaw, look_alike, 160, 0, 160, 0},
      {"unit length 0", 1, frame_codec::alaw, codes, 0, 1, 0, 0},
      {"units of only a header", 1, frame_codec::alaw, {0x00, 0x01, 0x00, 0x00}, 4, 1, 0, 4},
      {"FLAC", 200, frame_codec::flac, codes, 160, 3, 0, 0},
      {"an unknown codec decodes to nothing", 1, 99, codes, 160, 0, 0, 0},
      {"an unsupported converter", 99, frame_codec::alaw, codes, 160, 1, 0, 0},
  };
  for (const auto &c : cases) {
    audio_converter conv(c.converter_codec);
    buffer pcm;
    const auto rec = record_test::frame('A', c.frame_codec, t0, c.payload, 8000, 1, 16, c.unit);
    EXPECT_EQ(conv.decode_to_pcm(to_frame(rec), pcm), c.result) << c.name;
    ASSERT_EQ(pcm.readable(), c.samples * 2) << c.name;
    const int16_t *s = reinterpret_cast<const int16_t *>(pcm.read_ptr());
    for (size_t i = 0; i < c.samples; ++i) {
      // Finds the code behind sample i, stepping over the unit headers. With units of 164 and a
      // header of 4, sample 200 is in unit 1 at offset 1 * 164 + 4 + 40 = 208. Cases without
      // samples skip this loop, so the unit that is only a header causes no division by zero.
      const size_t unit_index = c.unit ? i / (c.unit - c.skip) : 0;
      const uint8_t code = c.payload[unit_index * c.unit + c.skip + i % (c.unit - c.skip)];
      ASSERT_EQ(s[i], c.frame_codec == frame_codec::alaw ? alaw_expand(code) : ulaw_expand(code))
          << c.name << " sample " << i;
    }
  }
}

TEST(AudioConverter, EncodeG711PutsHeaderRoomAndAUnitHeaderFirst) {
  std::vector<int16_t> pcm(160);
  // A ramp from -16000 to 15800, so both signs and many magnitudes go through the compression.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(int(i) * 200 - 16000);
  const struct {
    const char *name;
    uint8_t codec;
    bool silence;
    int32_t bytes;
    int32_t result;
  } cases[] = {
      {"A-law samples", frame_codec::alaw, false, 320, 0},
      {"A-law silence of the same length", frame_codec::alaw, true, 320, 0},
      {"one byte is less than a sample", frame_codec::alaw, false, 1, 1},
      // mu-law devices get talk audio in their own law.
      {"mu-law samples", frame_codec::ulaw, false, 320, 0},
      {"mu-law silence of the same length", frame_codec::ulaw, true, 320, 0},
  };
  for (const auto &c : cases) {
    audio_converter conv(c.codec);
    buffer out;
    int32_t length = 0;
    ASSERT_EQ(conv.encode_from_pcm(pcm.data(), c.bytes, out, length, c.silence), c.result) << c.name;
    if (c.result != 0) continue;
    const int n = c.bytes / 2;
    EXPECT_EQ(length, n) << c.name;
    // The output is 40 zero bytes left free for a frame header, then the 4-byte unit header, then
    // one code per sample: 320 bytes of PCM make 40 + 4 + 160 = 204. The length handed back counts
    // only the 160 codes.
    ASSERT_EQ(out.readable(), 40u + 4 + size_t(n)) << c.name;
    const uint8_t *p = out.read_ptr();
    EXPECT_TRUE(std::all_of(p, p + 40, [](uint8_t b) { return b == 0; })) << c.name;
    EXPECT_EQ(p[40], 0x00);
    EXPECT_EQ(p[41], 0x01);
    EXPECT_EQ(H::get(p, 42, 2), uint64_t(n / 2)) << c.name;
    // Silence is the code that the law gives for sample 0, which is not a zero byte, and the input
    // samples must have no influence on it.
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(p[44 + i], (c.codec == frame_codec::alaw ? alaw_compress : ulaw_compress)(c.silence ? 0 : pcm[size_t(i)]))
          << c.name << " code " << i;
    // A second unit goes behind the first, without new header room.
    ASSERT_EQ(conv.encode_from_pcm(pcm.data(), c.bytes, out, length, c.silence), 0);
    // The header room is put in only while the buffer is empty: two units make 40 + 2 * 164 = 368
    // bytes. To get new room, a caller has to empty the buffer first.
    EXPECT_EQ(out.readable(), 40u + 2 * (4 + size_t(n))) << c.name;
  }
  audio_converter none(frame_codec::flac);
  buffer out;
  int32_t length = 0;
  EXPECT_EQ(none.encode_from_pcm(pcm.data(), 320, out, length, false), 1) << "only G.711 and AAC are encoded";
}

TEST(AudioConverter, AacEncodedFramesDecodeBackInWholeFrames) {
  audio_converter enc(frame_codec::aac);
  buffer out;
  int32_t length = 0;
  // Asks for silence, so the null samples are not what makes it fail; the missing encoder is. The
  // length of -1 marks the failure as well.
  EXPECT_EQ(enc.encode_from_pcm(nullptr, 2048, out, length, true), 1) << "no encoder opened yet";
  EXPECT_EQ(length, -1);
  ASSERT_TRUE(enc.open_aac_encoder(8000, 1, 16));
  // One AAC frame takes 1024 mono samples of two bytes each.
  ASSERT_EQ(enc.aac_input_size(), 2048);
  std::vector<int16_t> tone(1024);
  std::vector<std::vector<uint8_t>> adts;
  // Cuts n bytes of output into single ADTS frames, starting behind the 40 bytes of header room. A
  // call may yield no frame or several, so the count cannot be assumed. A frame length of 0 has to
  // stop the loop, as the position would no longer move.
  auto take = [&](int32_t n) {
    const uint8_t *p = out.read_ptr() + 40;
    for (int32_t at = 0; at < n;) {
      const size_t len = adts_frame_length(p + at, size_t(n - at));
      ASSERT_GT(len, 0u);
      adts.emplace_back(p + at, p + at + len);
      at += int32_t(len);
    }
  };
  for (int f = 0; f < 8; ++f) {
    for (size_t i = 0; i < tone.size(); ++i)
      tone[i] = int16_t(6000 * std::sin(2 * M_PI * 500.0 * double(size_t(f) * 1024 + i) / 8000.0));
    // Emptied before each call so that the output begins with header room again; take skips 40
    // bytes and would cut into AAC data if the new output were put behind the old.
    out.read_pos = out.write_pos = 0;
    ASSERT_EQ(enc.encode_from_pcm(tone.data(), 2048, out, length, false), 0);
    take(length);
  }
  out.read_pos = out.write_pos = 0;
  // The encoder keeps some input back, so the last frames come out only here. Without the flush
  // the end of the tone would be lost.
  ASSERT_EQ(enc.flush(out, length), 0);
  take(length);
  EXPECT_GE(adts.size(), 8u);

  audio_converter dec(frame_codec::aac);
  buffer pcm;
  for (const auto &a : adts) {
    const auto rec = record_test::frame('A', frame_codec::aac, t0, a, 8000, 1, 16, uint16_t(a.size()));
    ASSERT_EQ(dec.decode_to_pcm(to_frame(rec), pcm), 0);
  }
  // The buffer is not emptied between frames, so the decoded samples add up: 1024 samples of two
  // bytes for every ADTS frame, including those from the flush.
  EXPECT_EQ(pcm.readable(), adts.size() * 1024 * 2);
  // A byte pattern with no ADTS header in front has to be refused with 1, even by a decoder that
  // has just decoded good frames.
  const auto garbage = record_test::frame('A', frame_codec::aac, t0, pattern(100, 3), 8000, 1, 16, 100);
  EXPECT_EQ(dec.decode_to_pcm(to_frame(garbage), pcm), 1);
}
