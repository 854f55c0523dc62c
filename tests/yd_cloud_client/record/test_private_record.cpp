// Our private record file: its bytes on disk, reading and seeking finished
// and unfinished files, crafted files, a writer killed mid-recording, and
// the other readers of the format (the player's and the merge tool's).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

// The player's reader of the same files; its header shares a name with ours,
// so it comes by its full path.
#include YDPLAY_RECORD_FILE_HEADER

#include "private_record_file.h"
#include "record_probe.h"
#include "record_test_util.h"
#include "yd_frame_header.h"

using namespace yd_cloud;
using record_test::temp_dir;

namespace {

using H = yd_frame_header;
using record_test::t0;

// Decodes a `width`-byte number at `off`. Only a bare pointer goes to H::get(), which cannot know
// where the vector ends, so the tests that check a layout assert a minimum file size before they
// read fixed offsets.
uint64_t le(const std::vector<uint8_t> &b, size_t off, int width) { return H::get(b.data(), off, width); }

// Builds one frame as a writer's caller would hand it over: 40 header bytes and the payload,
// without the padding that the file adds. The sequence and channel are patched in afterwards
// because record_test::frame() is not given them.
std::vector<uint8_t> rec(uint8_t type, uint64_t time, size_t payload, uint32_t seq, uint8_t channel = 3) {
  std::vector<uint8_t> p(payload);
  // The payload depends on the sequence number, so neighbouring frames differ: sequence 2 starts
  // with 62, 63, 64 and sequence 3 with 93, 94, 95.
  for (size_t i = 0; i < payload; ++i) p[i] = static_cast<uint8_t>(seq * 31 + i);
  std::vector<uint8_t> f = record_test::frame(type, 1, time, p);
  H::put(f.data(), H::off_sequence, 4, seq);
  f[H::off_channel] = channel;
  return f;
}

// Replaces the whole file. The stream is a temporary, destroyed at the end of the statement, so
// the bytes are flushed and the file is closed before a test opens it again.
void write_bytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// What the tests compare of a frame that was read. `length` is the size read_frame() reports,
// which is the record with its padding, not the payload length.
struct read_frame_t {
  uint8_t type = 0;
  uint32_t seq = 0;
  uint8_t flags = 0;
  uint64_t time = 0;
  size_t length = 0;
};

// Reads frames until the file says no more (at most `limit`).
std::vector<read_frame_t> read_all(CYdPrivateRecordFile &f, size_t limit = 100000) {
  std::vector<read_frame_t> out;
  std::vector<uint8_t> buf(1 << 16);
  while (out.size() < limit) {
    // `cap` goes in as the room in the buffer and comes back as the record's length, so it has to
    // be set again for each frame. Left alone, a short record would make the next, longer one look
    // too big.
    size_t cap = buf.size();
    // The end of the file and an error both stop the loop, so callers must compare the number of
    // frames they got with the number they expect.
    if (f.read_frame(buf.data(), cap) != 0) break;
    const H h = H::from(buf.data());
    out.push_back({h.frame_type(), h.sequence(), h.flags(), h.absolute_time(), cap});
  }
  return out;
}

// A recording: one 'I' a second and 'P' frames between, 'A' frames mixed in;
// sequence numbers count every frame from 1.
std::vector<std::vector<uint8_t>> recording(int seconds, int per_second = 5, uint64_t start = t0) {
  // With the default of 5 a second, each second holds six frames: I P P A P P. The 'I' frames
  // therefore have sequence numbers 1, 7, 13 and so on, and recording(4) returns 24 frames.
  std::vector<std::vector<uint8_t>> frames;
  uint32_t seq = 1;
  for (int s = 0; s < seconds; ++s)
    for (int i = 0; i < per_second; ++i) {
      // Microseconds, evenly spaced within the second: at 5 a second, s = 2 and i = 3 give start +
      // 2600000.
      const uint64_t t = start + uint64_t(s) * 1000000 + uint64_t(i) * (1000000 / per_second);
      frames.push_back(rec(i == 0 ? 'I' : 'P', t, 100 + (seq % 13), seq));
      ++seq;
      // The 'A' frame comes 1 ms after the third picture frame, so times still rise through the
      // list. It takes its own sequence number, which keeps the numbering free of gaps.
      if (i == 2) frames.push_back(rec('A', t + 1000, 160, seq++));
    }
  return frames;
}

// Writes and finishes a file. A failed ASSERT in here leaves only this helper, not the test that
// called it, so the caller goes on with whatever is on disk.
void write_file(const std::string &path, const std::vector<std::vector<uint8_t>> &frames,
                const uint8_t *back_info = nullptr) {
  CYdPrivateRecordFile f;
  ASSERT_EQ(f.open(path.c_str(), 0, true, back_info), 0);
  // Not an equality with 0: write_frame() also returns 2 when it reports a day change, and that is
  // a success.
  for (const auto &fr : frames) ASSERT_GE(f.write_frame(fr.data(), fr.size()), 0);
  ASSERT_EQ(f.close(), 0);
}

}  // namespace

// ------------------------------------------------------------ the bytes

TEST(PrivateRecordFile, FinishedFileLayoutIsPinned) {
  // Pins the format byte by byte with plain offsets instead of our own reader, so that a mistake
  // made the same way in writing and reading cannot hide.
  temp_dir dir;
  const std::string path = dir.path("a.yd");
  // 1-byte and 0-byte payloads: records of 48 and 40 bytes.
  const std::vector<std::vector<uint8_t>> frames = {rec('I', t0, 1, 1, 9), rec('P', t0 + 40000, 0, 2),
                                                    rec('A', t0 + 50000, 3, 3), rec('V', t0 + 80000, 8, 4),
                                                    rec('I', t0 + 1000000, 17, 5)};
  write_file(path, frames);
  const std::vector<uint8_t> b = record_test::read_file(path);
  ASSERT_GE(b.size(), 56u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "ALYDFile");
  EXPECT_EQ(le(b, 8, 4), 16u);
  EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "Full");
  // Records: 48, 40, 48, 48, 64 bytes from 56.
  const uint64_t offsets[] = {56, 104, 144, 192, 240};
  // The last record starts at 240 and has 40 header bytes and 17 payload bytes. That is 57, padded
  // to the next multiple of 8, 64, so the trailer starts at 304.
  const uint64_t trailer = 304;
  EXPECT_EQ(le(b, 16, 8), trailer);
  EXPECT_EQ(le(b, 40, 8), t0);                // begin: the first 'I'
  EXPECT_EQ(le(b, 48, 8), t0 + 1000000);      // end: the last 'I' or 'V'
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(std::memcmp(b.data() + offsets[i], "YDFm", 4), 0) << i;
    // Byte 4 of a record, right after its magic, is the frame type.
    EXPECT_EQ(b[offsets[i] + 4], frames[i][4]) << i;
  }
  // Padding bytes are zero.
  EXPECT_EQ(b[56 + 41], 0);
  EXPECT_EQ(b[56 + 47], 0);
  // The one trailer record: "ListIdx\0", skip 0, entry length 16, and the
  // 'I', 'V' and 'I' frames as (time, offset).
  EXPECT_EQ(std::memcmp(b.data() + trailer, "ListIdx\0", 8), 0);
  EXPECT_EQ(le(b, trailer + 8, 2), 0u);
  EXPECT_EQ(le(b, trailer + 10, 2), 16u);
  // The data length counts the entries only, not the 16 bytes of the trailer record's own header:
  // three entries of 16 bytes are 48.
  EXPECT_EQ(le(b, trailer + 12, 4), 48u);
  const uint64_t indexed[][2] = {{t0, 56}, {t0 + 80000, 192}, {t0 + 1000000, 240}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(le(b, trailer + 16 + 16 * i, 8), indexed[i][0]) << i;
    EXPECT_EQ(le(b, trailer + 24 + 16 * i, 8), indexed[i][1]) << i;
  }
  EXPECT_EQ(b.size(), trailer + 16 + 48) << "no BackInfo block when none was given";
}

TEST(PrivateRecordFile, BackInfoBlockKeepsTheCreatorsBytesAndGetsChannelAndTimes) {
  temp_dir dir;
  const std::string path = dir.path("b.yd");
  // A pattern without zero runs, so that a byte which the writer cleared or moved shows up in the
  // comparisons below.
  uint8_t info[512];
  for (size_t i = 0; i < sizeof info; ++i) info[i] = static_cast<uint8_t>(i * 7 + 1);
  // The leading 'P' is dropped because no key frame came before it, which is why the reads further
  // down expect two frames. The two key frames have different channels, 11 and 12, to show which
  // of them the block takes.
  write_file(path, {rec('P', t0 - 5, 4, 1), rec('I', t0, 4, 2, 11), rec('I', t0 + 2000000, 4, 3, 12)}, info);
  const std::vector<uint8_t> b = record_test::read_file(path);
  ASSERT_GE(b.size(), 512u);
  // The block is the last 512 bytes of the file, so it is found from the end and not through the
  // trailer offset.
  const size_t at = b.size() - 512;
  EXPECT_EQ(std::string(b.begin() + at, b.begin() + at + 8), "BackInfo");
  EXPECT_EQ(le(b, at + 8, 4), 512u);
  EXPECT_EQ(le(b, at + 12, 4), 11u) << "the channel of the first 'I' frame";
  EXPECT_EQ(le(b, at + 112, 8), t0);
  EXPECT_EQ(le(b, at + 120, 8), t0 + 2000000);
  // The writer fills in bytes 0 to 15 (name, length, channel) and 112 to 127 (the two times). What
  // lies between and after, 16 to 111 and 128 to 511, must be the caller's bytes unchanged.
  EXPECT_EQ(std::memcmp(b.data() + at + 16, info + 16, 96), 0);
  EXPECT_EQ(std::memcmp(b.data() + at + 128, info + 128, 384), 0);

  CYdPrivateRecordFile f;
  ASSERT_EQ(f.open(path.c_str(), 1, true, nullptr), 0);
  ASSERT_TRUE(f.has_back_info());
  EXPECT_EQ(std::memcmp(f.back_info(), b.data() + at, 512), 0);

  // The same object opening files without a block reports none: the same
  // frames never finished (scanned), and as a plain frame file.
  std::vector<uint8_t> unfinished(b.begin(), b.begin() + static_cast<long>(le(b, 16, 8)));
  // The state word alone makes this copy unfinished. Its header still holds the trailer offset and
  // the times from finishing, and the reader must not rely on them to look for a trailer that was
  // cut off.
  std::memcpy(unfinished.data() + 12, "Data", 4);
  const std::vector<uint8_t> plain(unfinished.begin() + 56, unfinished.end());
  for (const auto &bytes : {unfinished, plain}) {
    write_bytes(path, bytes);
    // Opened again without a close() between, so open() itself has to drop what the object kept of
    // the previous file, the block included.
    ASSERT_EQ(f.open(path.c_str(), 1, true, nullptr), 0);
    EXPECT_FALSE(f.has_back_info());
    EXPECT_EQ(read_all(f).size(), 2u);
  }
}

// A 'V' frame does not start a file by itself, since it needs an 'I' frame to be decoded from.
// Frames dropped for this reason return 0, the same as written ones, so a caller cannot tell them
// apart by the result.
TEST(PrivateRecordFile, NothingIsWrittenBeforeTheFirstKeyFrame) {
  temp_dir dir;
  const std::string path = dir.path("c.yd");
  CYdPrivateRecordFile f;
  ASSERT_EQ(f.open(path.c_str(), 0, true, nullptr), 0);
  for (const auto &fr : {rec('P', t0, 10, 1), rec('A', t0 + 1, 10, 2), rec('V', t0 + 2, 10, 3)})
    EXPECT_EQ(f.write_frame(fr.data(), fr.size()), 0);
  EXPECT_EQ(f.close(), 0);
  const std::vector<uint8_t> b = record_test::read_file(path);
  // The 56-byte file header is on disk from the start. With no frame written, close() leaves the
  // state at "Data" and the offset and times at zero.
  ASSERT_EQ(b.size(), 56u);
  EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "Data");
  EXPECT_EQ(le(b, 16, 8), 0u);
  EXPECT_EQ(le(b, 40, 8), 0u);
  EXPECT_EQ(le(b, 48, 8), 0u);
  EXPECT_EQ(f.open(path.c_str(), 1, true, nullptr), -1) << "fewer than two frames to scan";
}

TEST(PrivateRecordFile, WriteRefusesARecordShorterThanItsHeaderSays) {
  temp_dir dir;
  CYdPrivateRecordFile f;
  ASSERT_EQ(f.open(dir.path("d.yd").c_str(), 0, true, nullptr), 0);
  std::vector<uint8_t> fr = rec('I', t0, 100, 1);
  // One byte less than the header's payload length calls for. The next call passes 39 bytes, one
  // less than the header itself, so not even the length field may be relied on there.
  EXPECT_EQ(f.write_frame(fr.data(), fr.size() - 1), -1);
  EXPECT_EQ(f.write_frame(fr.data(), 39), -1);
  // Breaks the first byte of the record magic. The size is right again in the call below, so the
  // magic is the only reason left to refuse it.
  fr[0] = 'X';
  EXPECT_EQ(f.write_frame(fr.data(), fr.size()), -1);
}

// ------------------------------------------------------------ reading

TEST(PrivateRecordFile, ReadsBackEveryFrameOfFinishedAndUnfinishedFiles) {
  temp_dir dir;
  const auto frames = recording(6);
  for (bool finished : {true, false}) {
    SCOPED_TRACE(finished ? "finished" : "unfinished");
    const std::string path = dir.path(finished ? "f.yd" : "u.yd");
    {
      CYdPrivateRecordFile f;
      ASSERT_EQ(f.open(path.c_str(), 0, true, nullptr), 0);
      // Exactly 0 is expected: these six seconds must not bring a day change, which would return
      // 2.
      for (const auto &fr : frames) ASSERT_EQ(f.write_frame(fr.data(), fr.size()), 0);
      if (finished) ASSERT_EQ(f.close(), 0);
      else {
        // A crash: the bytes so far stay, nothing is finished.
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // Read before close(), because close() would finish the file. This works only if
        // write_frame() has already passed its bytes to the system; frames held back in the object
        // would be missing from the copy.
        std::vector<uint8_t> bytes = record_test::read_file(path);
        f.close();
        write_bytes(path, bytes);
      }
    }
    CYdPrivateRecordFile f;
    ASSERT_EQ(f.open(path.c_str(), 1, true, nullptr), 0);
    // One entry for each 'I' frame. The finished file has them in its trailer, while for the
    // unfinished one open() has to find them by scanning; both ways must give the same index and
    // the same times.
    EXPECT_EQ(f.index_count(), 6);
    uint64_t b = 0, e = 0;
    EXPECT_EQ(f.time_range(b, e), 0);
    EXPECT_EQ(b, t0);
    // The end is the time of the last indexed frame, the 'I' of the sixth second, and not that of
    // the 'P' frames after it.
    EXPECT_EQ(e, t0 + 5000000);
    const auto got = read_all(f);
    ASSERT_EQ(got.size(), frames.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].seq, H::from(frames[i].data()).sequence());
      EXPECT_EQ(got[i].length, CYdPrivateRecordFile::record_length(H::from(frames[i].data()).payload_length()));
      EXPECT_EQ(got[i].flags & H::flag_decode_only, 0);
    }
  }
}

TEST(PrivateRecordFile, ASmallBufferLeavesTheRecordForALargerOne) {
  temp_dir dir;
  const std::string path = dir.path("s.yd");
  write_file(path, {rec('I', t0, 3000, 1), rec('I', t0 + 1000000, 10, 2)});
  CYdPrivateRecordFile f;
  ASSERT_EQ(f.open(path.c_str(), 1, true, nullptr), 0);
  std::vector<uint8_t> buf(5000);
  // The first record takes 40 + 3000 = 3040 bytes, already a multiple of 8. With room for 1000 the
  // call fails, reports 3040 in `cap` and stays in front of the record, so the retry gets sequence
  // 1 and not 2.
  size_t cap = 1000;
  EXPECT_EQ(f.read_frame(buf.data(), cap), -1);
  EXPECT_EQ(cap, CYdPrivateRecordFile::record_length(3000));
  cap = buf.size();
  ASSERT_EQ(f.read_frame(buf.data(), cap), 0);
  EXPECT_EQ(H::from(buf.data()).sequence(), 1u);
  cap = buf.size();
  ASSERT_EQ(f.read_frame(buf.data(), cap), 0);
  EXPECT_EQ(H::from(buf.data()).sequence(), 2u);
}

// A reader of a file still being written (or left by a crash) meets a last
// record that is only partly on disk: it is no frame yet, and once the rest
// is written it is read whole from where it begins. A record whose padding
// alone is missing is whole; the record after it is read where it begins.
TEST(PrivateRecordFile, AReaderTakesARecordCutByTheEndOfTheFileOnlyOnceItIsWhole) {
  temp_dir dir;
  const std::vector<std::vector<uint8_t>> frames = {rec('I', t0, 30, 1), rec('P', t0 + 40000, 30, 2),
                                                    rec('I', t0 + 1000000, 30, 3)};
  // Two more records to come, each padded as the writer pads them.
  std::vector<uint8_t> more;
  // The first record is 60 bytes padded to 64, the second 52 padded to 56, so `more` is 120 bytes
  // long. A cut at 45 falls in the first payload; a cut at 60 leaves out just the four padding
  // bytes.
  for (const auto &fr : {rec('P', t0 + 1040000, 20, 4), rec('P', t0 + 1080000, 12, 5)}) {
    more.insert(more.end(), fr.begin(), fr.end());
    more.resize(more.size() - fr.size() + CYdPrivateRecordFile::record_length(H::from(fr.data()).payload_length()));
  }
  const struct {
    const char *what;
    size_t on_disk;       // bytes of the records to come on disk when the reader gets there
    uint32_t first_read;  // the last frame read then
  } cases[] = {
      {"the magic cut", 2, 3},
      {"a header without its payload length", 10, 3},
      {"a header without its times", 20, 3},
      {"a header one byte short", 39, 3},
      {"a payload cut", 45, 3},
      {"only the padding missing", 60, 4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.path("grow.yd");
    std::vector<uint8_t> bytes;
    {
      CYdPrivateRecordFile w;
      ASSERT_EQ(w.open(path.c_str(), 0, true, nullptr), 0);
      for (const auto &fr : frames) ASSERT_EQ(w.write_frame(fr.data(), fr.size()), 0);
      // Copied while the writer is still open, so the file has no trailer. The two 'I' frames
      // among the three are what lets an unfinished file open at all.
      bytes = record_test::read_file(path);
    }
    bytes.insert(bytes.end(), more.begin(), more.begin() + static_cast<long>(c.on_disk));
    write_bytes(path, bytes);

    CYdPrivateRecordFile f;
    ASSERT_EQ(f.open(path.c_str(), 1, true, nullptr), 0);
    const auto got = read_all(f);
    ASSERT_EQ(got.size(), c.first_read);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].seq, i + 1);

    // The writer goes on.
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char *>(more.data()) + c.on_disk,
               static_cast<std::streamsize>(more.size() - c.on_disk));
    // The same reader object goes on after it has met the end. It must not remember the end of the
    // file, and must stand at the start of the cut record, not where the bytes ran out.
    const auto rest = read_all(f);
    ASSERT_EQ(rest.size(), 5 - c.first_read);
    for (size_t i = 0; i < rest.size(); ++i) {
      EXPECT_EQ(rest[i].seq, c.first_read + 1 + i);
      EXPECT_EQ(rest[i].type, 'P');
      // With three frames read before, the first new one is number 4 at t0 + 1040000. With four
      // read, it is number 5 at t0 + 1080000; for that one the reader has to step over padding
      // that arrived only with the second write.
      EXPECT_EQ(rest[i].time, t0 + 1000000 + 40000 * (c.first_read - 2 + i));
    }
    EXPECT_EQ(rest.back().length, CYdPrivateRecordFile::record_length(12));
  }
}

// A seek picks the last index entry at or before the time, or the first entry if there is none. On
// a 'V' entry the reader gives the 'I' it refers to, then jumps to the 'V' and leaves out the
// frames between.
TEST(PrivateRecordFile, SeekLandsOnTheKeyFrameOfTheTime) {
  temp_dir dir;
  const std::string path = dir.path("k.yd");
  // I P V P I P V P: the 'V' entries refer to the 'I' before them.
  std::vector<std::vector<uint8_t>> frames;
  const char types[] = "IPVPIPVP";
  for (int i = 0; i < 8; ++i) frames.push_back(rec(uint8_t(types[i]), t0 + uint64_t(i) * 500000, 20, uint32_t(i + 1)));
  write_file(path, frames);
  struct seek_case {
    const char *what;
    uint64_t time;
    std::vector<std::pair<uint32_t, bool>> reads;  // sequence, decode-only
  };
  // For example, t0 + 99000000 picks the 'V' at 3 s, sequence 7. Its key frame is sequence 5, so 5
  // is read as decode-only, 6 is skipped, and normal reading starts at 7.
  const seek_case cases[] = {
      {"before the first entry", t0 - 1, {{1, false}, {2, false}}},
      {"on an 'I' entry", t0 + 2000000, {{5, false}, {6, false}}},
      {"between 'I' and 'V'", t0 + 2600000, {{5, false}, {6, false}}},
      {"on a 'V' entry: its key frame decode-only, then the 'V'", t0 + 1000000, {{1, true}, {3, false}, {4, false}}},
      {"after the last entry", t0 + 99000000, {{5, true}, {7, false}, {8, false}}},
  };
  CYdPrivateRecordFile f;
  ASSERT_EQ(f.open(path.c_str(), 1, true, nullptr), 0);
  for (const seek_case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(f.seek(c.time), 0);
    const auto got = read_all(f, c.reads.size());
    ASSERT_EQ(got.size(), c.reads.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].seq, c.reads[i].first) << i;
      EXPECT_EQ((got[i].flags & H::flag_decode_only) != 0, c.reads[i].second) << i;
    }
  }
  // Entry 3 exists and seek() reached it by time above, yet seek_to_index() refuses it. Callers
  // have to treat -1 as possible even for a number below index_count().
  EXPECT_EQ(f.index_count(), 4);
  const struct {
    int entry;
    int result;
  } entries[] = {{-1, -1}, {0, 0}, {2, 0}, {3, -1}, {4, -1}};
  for (const auto &e : entries) EXPECT_EQ(f.seek_to_index(e.entry), e.result) << e.entry;
  ASSERT_EQ(f.seek_to_index(2), 0);
  EXPECT_EQ(read_all(f, 1).at(0).seq, 5u);
}

TEST(PrivateRecordFile, ARecordingStartingAtAVirtualKeyFrameBeginsAtTheVFrame) {
  temp_dir dir;
  // The owner writes the last 'I' frame first (decode-only), then the 'V'.
  std::vector<std::vector<uint8_t>> frames = {rec('I', t0 - 700000, 30, 1), rec('V', t0, 30, 2),
                                              rec('P', t0 + 40000, 30, 3), rec('I', t0 + 300000, 30, 4),
                                              rec('P', t0 + 340000, 30, 5)};
  // The frame carries the flag in the stored bytes here, as a caller would hand it over.
  frames[0][H::off_flags] |= H::flag_decode_only;
  for (bool finished : {true, false}) {
    SCOPED_TRACE(finished ? "finished" : "unfinished");
    const std::string path = dir.path(finished ? "v1.yd" : "v2.yd");
    if (finished) {
      write_file(path, frames);
    } else {
      CYdPrivateRecordFile w;
      ASSERT_EQ(w.open(path.c_str(), 0, true, nullptr), 0);
      for (const auto &fr : frames) w.write_frame(fr.data(), fr.size());
      // Taken before close() for the same reason as in the crash test above: afterwards the file
      // would be a finished one.
      const std::vector<uint8_t> bytes = record_test::read_file(path);
      w.close();
      write_bytes(path, bytes);
    }
    CYdPrivateRecordFile f;
    ASSERT_EQ(f.open(path.c_str(), 1, true, nullptr), 0);
    uint64_t b = 0, e = 0;
    f.time_range(b, e);
    // The leading 'I' is 0.7 s older but serves only as a reference, so it must not pull the
    // beginning back to t0 - 700000. A player would otherwise show a stretch of time without
    // pictures.
    EXPECT_EQ(b, t0);
    EXPECT_EQ(e, t0 + 300000);
    ASSERT_FALSE(f.index().empty());
    // The first entry is marked as one that needs an earlier key frame, whether it comes from the
    // trailer or from the scan.
    EXPECT_EQ(f.index()[0].flag, 1);
    const auto got = read_all(f);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].seq, 1u);
    EXPECT_TRUE(got[0].flags & H::flag_decode_only);
    EXPECT_FALSE(got[1].flags & H::flag_decode_only);
  }
}

// The decode-only mark belongs to the key frame read first for a 'V' entry
// (or for a file that begins with a reference-only key frame); a seek that
// lands on an 'I' entry leaves no such frame to read, so no mark either.
TEST(PrivateRecordFile, ASeekToAKeyFrameReadsItWithoutTheMarkOfAnEarlierPosition) {
  temp_dir dir;
  std::vector<std::vector<uint8_t>> plain;
  const char types[] = "IPVPIPVP";
  for (int i = 0; i < 8; ++i) plain.push_back(rec(uint8_t(types[i]), t0 + uint64_t(i) * 500000, 20, uint32_t(i + 1)));
  // Begins with the key frame of the 'V' after it; stored without the bit
  // here, so that only the reader's mark shows.
  const std::vector<std::vector<uint8_t>> reference_first = {rec('I', t0 - 700000, 30, 1), rec('V', t0, 30, 2),
                                                             rec('P', t0 + 40000, 30, 3), rec('I', t0 + 300000, 30, 4),
                                                             rec('P', t0 + 340000, 30, 5)};
  const std::string plain_path = dir.path("p.yd"), reference_path = dir.path("r.yd");
  write_file(plain_path, plain);
  write_file(reference_path, reference_first);
  const struct {
    const char *what;
    const std::string *path;
    // Two seeks in a row show what is left over from the first. The 'V' at 1 s prepares sequence 1
    // as decode-only; the seek to the 'I' at 2 s must drop both that frame and its mark, so 5
    // comes unmarked.
    std::vector<uint64_t> seeks;  // one after the other, nothing read between
    std::vector<std::pair<uint32_t, bool>> reads;  // sequence, decode-only
  } cases[] = {
      {"a 'V' entry, then an 'I' entry", &plain_path, {t0 + 1000000, t0 + 2000000}, {{5, false}, {6, false}}},
      {"an 'I' entry, then a 'V' entry", &plain_path, {t0 + 2000000, t0 + 3000000}, {{5, true}, {7, false}}},
      {"a file led by a reference-only key frame, seek to a later 'I'", &reference_path, {t0 + 300000},
       {{4, false}, {5, false}}},
      {"the same file, seek before its start", &reference_path, {t0 - 1}, {{1, true}, {2, false}, {3, false}}},
      {"the same file, seek to its 'V'", &reference_path, {t0 + 10}, {{1, true}, {2, false}, {3, false}}},
      {"the same file, a later 'I', then before its start", &reference_path, {t0 + 300000, t0 - 1},
       {{1, true}, {2, false}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each case, so a mark can only come from the seeks listed in that case.
    CYdPrivateRecordFile f;
    ASSERT_EQ(f.open(c.path->c_str(), 1, true, nullptr), 0);
    for (uint64_t t : c.seeks) ASSERT_EQ(f.seek(t), 0);
    const auto got = read_all(f, c.reads.size());
    ASSERT_EQ(got.size(), c.reads.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].seq, c.reads[i].first) << i;
      EXPECT_EQ((got[i].flags & H::flag_decode_only) != 0, c.reads[i].second) << i;
    }
  }
}

// A finished file may have a single index entry, because its trailer vouches for it. Without a
// trailer open() scans, and then one key frame is too few.
TEST(PrivateRecordFile, OneEntryOpensOnlyWhenFinished) {
  temp_dir dir;
  const std::string path = dir.path("one.yd");
  const std::vector<std::vector<uint8_t>> frames = {rec('I', t0, 10, 1), rec('P', t0 + 40000, 10, 2)};
  write_file(path, frames);
  CYdPrivateRecordFile f;
  EXPECT_EQ(f.open(path.c_str(), 1, true, nullptr), 0);
  EXPECT_EQ(read_all(f).size(), 2u);
  // The same frames never finished: a single key frame is not a recording.
  std::vector<uint8_t> b = record_test::read_file(path);
  b.resize(56 + 48 + 48);
  std::memcpy(b.data() + 12, "Data", 4);
  // Clears bytes 16 to 55, the rest of the file header: the trailer offset, the 16 bytes after it
  // and the two times, as they are before a file is finished.
  std::memset(b.data() + 16, 0, 8 + 16 + 16);
  write_bytes(path, b);
  EXPECT_EQ(f.open(path.c_str(), 1, true, nullptr), -1);
}

TEST(PrivateRecordFile, SecondMagicAndPlainFrameFiles) {
  temp_dir dir;
  const std::string path = dir.path("q.yd");
  write_file(path, recording(3));
  std::vector<uint8_t> b = record_test::read_file(path);
  // Only the first eight bytes differ between the two kinds. The third argument of open() decides:
  // true refuses this magic with its own result code, false reads the file like any other.
  std::memcpy(b.data(), "QELTFile", 8);
  write_bytes(path, b);
  CYdPrivateRecordFile f;
  EXPECT_EQ(f.open(path.c_str(), 1, true, nullptr), CYdPrivateRecordFile::refused_magic);
  std::vector<uint8_t> buf(4096);
  size_t cap = buf.size();
  EXPECT_EQ(f.read_frame(buf.data(), cap), -1) << "a refused file is closed";
  ASSERT_EQ(f.open(path.c_str(), 1, false, nullptr), 0);
  EXPECT_EQ(read_all(f).size(), recording(3).size());

  // Frame records from offset 0, no file header; the last one without its padding.
  std::vector<uint8_t> plain;
  for (const auto &fr : recording(2)) {
    plain.insert(plain.end(), fr.begin(), fr.end());
    plain.resize(CYdPrivateRecordFile::record_length(H::from(fr.data()).payload_length()) + plain.size() - fr.size());
  }
  // Five payload bytes make 45 where a padded record would take 48. The jump to sequence 99 also
  // shows that reading does not depend on unbroken numbering.
  const auto last = rec('P', t0 + 1900000, 5, 99);
  plain.insert(plain.end(), last.begin(), last.end());
  write_bytes(path, plain);
  ASSERT_EQ(f.open(path.c_str(), 1, true, nullptr), 0);
  const auto got = read_all(f);
  ASSERT_EQ(got.size(), recording(2).size() + 1);
  EXPECT_EQ(got.front().seq, 1u);
  EXPECT_EQ(got.back().seq, 99u);
}

TEST(PrivateRecordFile, CraftedTrailersFailWithoutHangingOrHugeAllocations) {
  temp_dir dir;
  const std::string good = dir.path("g.yd");
  write_file(good, recording(4));
  const std::vector<uint8_t> base = record_test::read_file(good);
  const uint64_t trailer = le(base, 16, 8);
  // One way to damage a good file, and whether open() should still succeed on it. Each case starts
  // from a fresh copy of `base`, so changes do not add up.
  struct crafted {
    const char *what;
    std::function<void(std::vector<uint8_t> &)> change;
    bool opens;
  };
  // The fields hit are the trailer offset at 16, the time block length at 8, and in the trailer
  // record the skip length at +8, entry length at +10 and data length at +12. The huge index
  // length 0xFFFFFFF0 is a multiple of 16, so the entry size does not rule it out; it has to be
  // checked against the file size.
  const crafted cases[] = {
      {"trailer offset at the end of the file", [&](std::vector<uint8_t> &b) { H::put(b.data(), 16, 8, b.size()); },
       false},
      {"trailer offset far past the end", [](std::vector<uint8_t> &b) { H::put(b.data(), 16, 8, 1ull << 62); }, false},
      {"trailer offset 0", [](std::vector<uint8_t> &b) { H::put(b.data(), 16, 8, 0); }, false},
      {"index length larger than the file", [&](std::vector<uint8_t> &b) { H::put(b.data(), trailer + 12, 4, 0xFFFFFFF0u); },
       false},
      {"entry length below 16", [&](std::vector<uint8_t> &b) { H::put(b.data(), trailer + 10, 2, 8); }, false},
      {"skip length over the data length", [&](std::vector<uint8_t> &b) { H::put(b.data(), trailer + 8, 2, 0xFFFF); },
       false},
      {"index entry pointing at a 'P' frame", [&](std::vector<uint8_t> &b) { H::put(b.data(), trailer + 24, 8, 56 + 0); b[56 + 4] = 'P'; },
       false},
      {"other records before the index are skipped",
       [&](std::vector<uint8_t> &b) {
         // A whole trailer record of another name: a 16-byte header and 24 bytes of data. It goes
         // in exactly where the header's trailer offset points, so the reader must step 40 bytes
         // on to reach the index.
         std::vector<uint8_t> other(16 + 24, 0xAB);
         std::memcpy(other.data(), "Other\0\0\0", 8);
         H::put(other.data(), 8, 2, 0);
         H::put(other.data(), 10, 2, 0);
         H::put(other.data(), 12, 4, 24);
         b.insert(b.begin() + static_cast<long>(trailer), other.begin(), other.end());
       },
       true},
      {"time block length below 16 and no frames at 0", [](std::vector<uint8_t> &b) { H::put(b.data(), 8, 4, 8); },
       false},
      {"time block length past the end", [](std::vector<uint8_t> &b) { H::put(b.data(), 8, 4, 0x7FFFFFFFu); }, false},
      {"finishing cut off after the times: scanned",
       [&](std::vector<uint8_t> &b) {
         // The state stays "Data" although offset and times are already filled in, and five bytes
         // of the trailer remain. The scan must stop at them without taking them for a frame and
         // still return all 24.
         std::memcpy(b.data() + 12, "Data", 4);
         b.resize(trailer + 5);
       },
       true},
  };
  for (const crafted &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = base;
    c.change(b);
    const std::string path = dir.path("x.yd");
    write_bytes(path, b);
    CYdPrivateRecordFile f;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(f.open(path.c_str(), 1, true, nullptr) == 0, c.opens);
    // A generous limit that catches a loop which no longer moves forward or a walk driven by a
    // forged length, not slow reading.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    if (c.opens) {
      EXPECT_EQ(read_all(f).size(), recording(4).size());
    }
  }
}

TEST(PrivateRecordFile, A32ByteIndexIsTakenAsTheFullForm) {
  temp_dir dir;
  const std::string path = dir.path("w.yd");
  write_file(path, {rec('I', t0, 10, 1), rec('P', t0 + 1, 10, 2), rec('I', t0 + 1000000, 10, 3)});
  std::vector<uint8_t> b = record_test::read_file(path);
  const uint64_t trailer = le(b, 16, 8);
  // Keeps the trailer record's 16-byte header and drops the short entries, which are replaced by
  // two entries of 32 bytes; hence entry length 32 and data length 64.
  b.resize(trailer + 16);
  H::put(b.data(), trailer + 10, 2, 32);
  H::put(b.data(), trailer + 12, 4, 64);
  uint8_t e[64] = {};
  H::put(e, 0, 8, t0);
  H::put(e, 8, 8, 56);
  H::put(e, 16, 8, 56);
  H::put(e, 32, 8, t0 + 1000000);
  // Each record is 40 + 10 bytes padded to 56, so the third starts at 56 + 56 + 56 = 168. Taking
  // these entries as 16 bytes wide would give four entries and wrong offsets.
  H::put(e, 40, 8, 56 + 56 + 56);
  H::put(e, 48, 8, 56 + 56 + 56);
  b.insert(b.end(), e, e + sizeof e);
  write_bytes(path, b);
  CYdPrivateRecordFile f;
  ASSERT_EQ(f.open(path.c_str(), 1, true, nullptr), 0);
  ASSERT_EQ(f.index_count(), 2);
  EXPECT_EQ(f.index()[1].offset, 168u);
  ASSERT_EQ(f.seek(t0 + 1500000), 0);
  EXPECT_EQ(read_all(f, 1).at(0).seq, 3u);
}

// write_frame() returns 2 once it notices that the recording has run into another day, so that its
// caller can act on it. The check may lag behind, and this test sets how far.
TEST(PrivateRecordFile, ADayChangeIsReportedAtMostFourIndexedFramesLate) {
  temp_dir dir;
  CYdPrivateRecordFile f;
  ASSERT_EQ(f.open(dir.path("m.yd").c_str(), 0, true, nullptr), 0);
  const uint64_t midnight = 1700006400000000ull;  // 2023-11-15 00:00:00 UTC
  int first_two = -1;
  for (int s = -20; s < 20; ++s) {
    // For negative `s` the product wraps when converted to unsigned, and the sum wraps back, so
    // -20 gives 20 s before midnight. Adding 100 keeps the sequence numbers positive.
    const auto fr = rec('I', midnight + int64_t(s) * 1000000, 8, uint32_t(s + 100));
    const int r = f.write_frame(fr.data(), fr.size());
    ASSERT_TRUE(r == 0 || r == 2) << r;
    if (r == 2 && first_two < 0) first_two = s;
    if (s < 0) {
      EXPECT_EQ(r, 0) << s;
    }
  }
  ASSERT_GE(first_two, 0);
  // The frame with s = 0 lies exactly on midnight, so a first report at s = 4 comes with the fifth
  // frame of the new day.
  EXPECT_LE(first_two, 4);
}

// ------------------------------------------------------------ a crash

TEST(PrivateRecordFile, AWriterKilledMidRecordingLeavesEveryCompleteFrame) {
  temp_dir dir;
  const std::string path = dir.path("kill.yd");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CYdPrivateRecordFile f;
    // _exit() and not a return: the child is a copy of the test process and must not run on into
    // the remaining tests or their cleanup. An open failure shows up in the parent as a normal
    // exit, which WIFSIGNALED rejects.
    if (f.open(path.c_str(), 0, true, nullptr) != 0) _exit(2);
    // Has no end of its own; the parent's signal stops it, most likely in the middle of things. A
    // key frame comes every ten frames, at 1, 11, 21, so there is plenty for the scan to index.
    for (uint32_t seq = 1;; ++seq) {
      const auto fr = rec(seq % 10 == 1 ? 'I' : 'P', t0 + uint64_t(seq) * 40000, 2000 + seq % 777, seq);
      f.write_frame(fr.data(), fr.size());
    }
  }
  // Waits at most about five seconds for 4 MiB, over a thousand frames. If the disk is slower the
  // test goes on with what is there, and the check for more than ten frames decides.
  for (int i = 0; i < 500; ++i) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && st.st_size > 4 * 1024 * 1024) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // SIGKILL cannot be caught, so no destructor and no flush runs. What was already written to the
  // system survives; what the process still held in memory is lost.
  kill(child, SIGKILL);
  int status = 0;
  // Besides collecting the child, this makes sure it is gone, so the file no longer grows between
  // the two counts below.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  // The complete records on disk, counted independently by the merge tool's walker.
  const std::vector<uint8_t> bytes = record_test::read_file(path);
  const recjoin::RecordFileSummary sum =
      recjoin::probeRecordFile(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  EXPECT_FALSE(sum.finished);
  ASSERT_GT(sum.frames, 10);

  CYdPrivateRecordFile f;
  ASSERT_EQ(f.open(path.c_str(), 1, true, nullptr), 0);
  const auto got = read_all(f);
  // The two readers may differ by one at the torn end, where a last record can be judged whole by
  // one and not by the other. A larger gap would mean lost frames.
  ASSERT_GE(got.size(), size_t(sum.frames) - 1);
  ASSERT_LE(got.size(), size_t(sum.frames));
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i].seq, i + 1) << "frames in order, none damaged";
}

// ------------------------------------------------------------ other readers

TEST(PrivateRecordFile, OtherReadersOfTheFormatReadWhatWeWrite) {
  temp_dir dir;
  const std::string path = dir.path("x.yd");
  const auto frames = recording(5);
  write_file(path, frames);
  const std::vector<uint8_t> bytes = record_test::read_file(path);

  const recjoin::RecordFileSummary sum =
      recjoin::probeRecordFile(reinterpret_cast<const char *>(bytes.data()), bytes.size());
  EXPECT_TRUE(sum.ok);
  EXPECT_TRUE(sum.finished);
  EXPECT_EQ(sum.frames, int(frames.size()));
  EXPECT_EQ(sum.keyFrames, 5);
  EXPECT_EQ(sum.index.size(), 5);
  EXPECT_EQ(sum.beginTime, t0);
  EXPECT_EQ(sum.endTime, t0 + 4000000);
  EXPECT_FALSE(sum.hasBackInfo);

  ydplay::RecordReader r;
  ASSERT_EQ(r.open(path), ydplay::OpenError::None);
  EXPECT_EQ(r.beginTime(), t0);
  EXPECT_EQ(r.endTime(), t0 + 4000000);
  // 3.5 s lies between the 'I' frames at 3 s and 4 s, so the player must go back to the one at 3
  // s.
  ASSERT_TRUE(r.seek(t0 + 3500000));
  std::vector<uint8_t> out;
  ASSERT_TRUE(r.readFrame(out));
  ASSERT_GE(out.size(), H::size);
  EXPECT_EQ(H::from(out.data()).frame_type(), 'I');
  EXPECT_EQ(H::from(out.data()).absolute_time(), t0 + 3000000);
  // Starts at 1 for the key frame read above. The seek passes over three seconds of six frames
  // each, so 12 of the 30 frames remain.
  size_t n = 1;
  while (r.readFrame(out)) ++n;
  EXPECT_EQ(n, frames.size() - 3 * 6);
}
