// The record file interface, the codec configuration record, G.726 to A-law
// in the MP4 writer and the reader's key-frame flags.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

#include "audio_codec.h"
#include "config_record.h"
#include "g726_decoder.h"
#include "mp4_atoms.h"
#include "mp4_box_writer.h"
#include "mp4_reader.h"
#include "mp4_record_file.h"
#include "record_file.h"
#include "mp4_test_util.h"
#include "record_test_util.h"
#include "yd_frame_header.h"

using namespace yd_cloud;
using namespace record_test;


// Drives one object through write mode and then two more opens. A return of 0 from write_frame
// does not prove that the frame was stored: frames ahead of the first key frame are dropped and
// still report 0.
TEST(RecordFile, Mp4WriteModeWaitsForAKeyFrameAndTracksTimes) {
  temp_dir dir;
  CYdMP4RecordFile rf;
  ASSERT_EQ(0, rf.open(dir.path("w.mp4").c_str(), 0, false, nullptr));
  // In write mode the index calls answer 0 while seek and read_frame answer -1. The plain base
  // kind differs: it gives -1 for the index calls as well.
  EXPECT_EQ(0, rf.index_count());
  EXPECT_EQ(0, rf.seek_to_index(3));
  EXPECT_EQ(-1, rf.seek(0));
  std::vector<uint8_t> buf(1024);
  size_t cap = buf.size();
  EXPECT_EQ(-1, rf.read_frame(buf.data(), cap));
  auto audio = audio_frame(1, t0 + 1, std::vector<uint8_t>(160, 1), 8000, 1, 160);
  auto p = video_frame(1, false, t0 + 2, nal_payload(0x41, 10));
  EXPECT_EQ(0, rf.write_frame(audio.data(), audio.size()));
  EXPECT_EQ(0, rf.write_frame(p.data(), p.size()));
  // Both start at 9 so that the zeros expected below prove time_range wrote to them.
  uint64_t b = 9, e = 9;
  ASSERT_EQ(0, rf.time_range(b, e));
  EXPECT_EQ(0u, b);
  EXPECT_EQ(0u, e) << "frames before the first key frame were dropped";
  auto i = video_frame(1, true, t0 + 40000, nal_payload(0x65, 10));
  // The audio frame is stamped 10000 us later than p2 but is written before it, which sets up the
  // check on a backward step in time.
  auto a2 = audio_frame(1, t0 + 90000, std::vector<uint8_t>(160, 1), 8000, 1, 160);
  auto p2 = video_frame(1, false, t0 + 80000, nal_payload(0x41, 10));
  EXPECT_EQ(0, rf.write_frame(i.data(), i.size()));
  EXPECT_EQ(0, rf.write_frame(a2.data(), a2.size()));
  ASSERT_EQ(0, rf.time_range(b, e));
  EXPECT_EQ(t0 + 40000, b);
  EXPECT_EQ(t0 + 90000, e) << "audio moves the end too";
  // The end goes back from t0 + 90000 to t0 + 80000: it is the time of the frame written last, not
  // the highest time seen.
  EXPECT_EQ(0, rf.write_frame(p2.data(), p2.size()));
  ASSERT_EQ(0, rf.time_range(b, e));
  EXPECT_EQ(t0 + 80000, e);
  ASSERT_EQ(0, rf.close());
  mp4_file f(read_file(dir.path("w.mp4")));
  // In stsz, the four bytes at body + 8 hold the sample count, after version, flags and the common
  // size. The frames i and p2 make two; the early p must not add a third.
  EXPECT_EQ(2u, f.u32(f.find("moov/trak[0]/mdia/minf/stbl/stsz").body + 8)) << "two video samples";
  EXPECT_EQ(1u, f.u32(f.find("moov/trak[1]/mdia/minf/stbl/stsz").body + 8)) << "one audio sample";

  // Opening again for writing finishes what the writer held and starts a
  // new file with fresh tracks.
  ASSERT_EQ(0, rf.open(dir.path("w1.mp4").c_str(), 0, false, nullptr));
  EXPECT_EQ(0, rf.write_frame(i.data(), i.size()));
  // There is no close between the two opens, so this call itself has to finish w1.mp4. The loop
  // below can parse that file only if its moov box was written.
  ASSERT_EQ(0, rf.open(dir.path("w2.mp4").c_str(), 0, false, nullptr));
  EXPECT_EQ(0, rf.write_frame(i.data(), i.size()));
  ASSERT_EQ(0, rf.close());
  for (const char *name : {"w1.mp4", "w2.mp4"}) {
    mp4_file g(read_file(dir.path(name)));
    // Body + 12 of tkhd is the track ID and body + 96 of mvhd is the next free ID. With one track
    // they must be 1 and 2 in both files; numbering carried over from w1 would show up as higher
    // values in w2.
    EXPECT_EQ(1u, g.u32(g.find("moov/trak/tkhd").body + 12)) << name;
    EXPECT_EQ(2u, g.u32(g.find("moov/mvhd").body + 96)) << name;
  }
  // A path that cannot be created gives -2, distinct from the -1 used for calls that do not apply.
  EXPECT_EQ(-2, rf.open(dir.path("no/such/dir.mp4").c_str(), 0, false, nullptr));
}

TEST(RecordFile, DayChangeIsSeenOnTheFifthCallAfterMidnight) {
  struct row {
    // One row is a run of 20 calls, one second apart. Starting 6 s before midnight, call 4 falls
    // at -2 s and call 9 at +3 s, so call 9 is the first to find a new day. Starting 4 s before,
    // call 4 is already at midnight and becomes the day that later calls are compared with.
    const char *name;
    uint64_t start_us;  // first frame
    int changed_at;     // 0-based call that reports, -1 none
  };
  const uint64_t day = 86400ull * 1000000;
  const uint64_t midnight = 1700006400ull * 1000000;  // 2023-11-15 00:00:00 UTC
  const uint64_t new_year = 1704067200ull * 1000000;  // 2024-01-01 00:00:00 UTC
  // One frame per second; calls 4, 9, 14, ... are examined.
  const row rows[] = {
      {"midnight between calls 4 and 9", midnight - 6 * 1000000, 9},
      {"midnight right on call 4", midnight - 4 * 1000000, -1},  // the first examination never reports
      {"midnight just after call 4", midnight - 4 * 1000000 - 1, 9},
      {"across a new year", new_year - 7 * 1000000, 9},
      {"within one day", midnight + day / 2, -1},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    // A new object per row, because the call count and the day seen last must start afresh.
    CBaseRecordFile f;
    int reported = -1;
    // Twenty calls take in the examinations at 4, 9, 14 and 19. The test on reported keeps the
    // first report, so a later one cannot overwrite it.
    for (int i = 0; i < 20; ++i)
      if (f.check_day_change(r.start_us + uint64_t(i) * 1000000) && reported < 0) reported = i;
    EXPECT_EQ(r.changed_at, reported);
  }
  // Through the MP4 kind: the write that sees the change returns 2.
  temp_dir dir;
  CYdMP4RecordFile rf;
  ASSERT_EQ(0, rf.open(dir.path("d.mp4").c_str(), 0, false, nullptr));
  std::vector<int> results;
  // Same timing as the first row. Frame 0 carries the key flag, so the writer accepts frames from
  // the start and the call numbers match those above.
  for (int i = 0; i < 10; ++i) {
    auto f = video_frame(1, i == 0, midnight - 6 * 1000000 + uint64_t(i) * 1000000, nal_payload(0x65, 10));
    results.push_back(rf.write_frame(f.data(), f.size()));
  }
  std::vector<int> want(10, 0);
  // The other nine results must stay 0, so the change is reported once and not again on each write
  // that follows.
  want[9] = CBaseRecordFile::day_changed;
  EXPECT_EQ(want, results);
}

TEST(RecordFile, PlainFrameFileRoundTrip) {
  temp_dir dir;
  // The three frames cover video, audio and a video frame with no payload at all, which must come
  // back as a bare header.
  std::string path = dir.path("plain.dat");
  std::vector<std::vector<uint8_t>> frames = {video_frame(1, true, t0, nal_payload(0x65, 13)),
                                              audio_frame(1, t0 + 5, std::vector<uint8_t>(160, 3), 8000, 1, 160),
                                              video_frame(1, false, t0 + 40000, {})};
  {
    CBaseRecordFile w;
    ASSERT_EQ(0, w.open(path.c_str(), 0, false, nullptr));
    for (auto &f : frames) ASSERT_EQ(0, w.write_frame(f.data(), f.size()));
    // The size passed is one byte less than the frame needs. The call must also leave nothing in
    // the file, since the size check below counts just the three good frames.
    EXPECT_EQ(-1, w.write_frame(frames[0].data(), frames[0].size() - 1)) << "payload cut short";
    // This kind keeps no index and no time range, so these calls answer -1 even after successful
    // writes.
    EXPECT_EQ(-1, w.seek(0));
    EXPECT_EQ(-1, w.index_count());
    EXPECT_EQ(-1, w.seek_to_index(0));
    uint64_t b, e;
    EXPECT_EQ(-1, w.time_range(b, e));
    ASSERT_EQ(0, w.close());
  }
  size_t expect_size = 0;
  // Rounds up to a multiple of 8: 41 bytes take 48, and 48 bytes stay 48.
  for (auto &f : frames) expect_size += (f.size() + 7) / 8 * 8;
  EXPECT_EQ(expect_size, read_file(path).size()) << "records padded to 8 bytes";
  CBaseRecordFile r;
  ASSERT_EQ(0, r.open(path.c_str(), 1, false, nullptr));
  std::vector<uint8_t> buf(4096);
  // A read that fails for lack of room must not move the file position: the loop below still
  // expects the first frame next.
  size_t small = 50;
  EXPECT_EQ(-1, r.read_frame(buf.data(), small)) << "too small for the first frame";
  for (auto &f : frames) {
    // read_frame takes the room in cap and returns the frame's size through it, so cap has to be
    // set again before the next call. The size returned is without the padding.
    size_t cap = buf.size();
    ASSERT_EQ(0, r.read_frame(buf.data(), cap));
    ASSERT_EQ(f.size(), cap);
    EXPECT_EQ(0, std::memcmp(f.data(), buf.data(), cap));
  }
  size_t cap = buf.size();
  EXPECT_EQ(-1, r.read_frame(buf.data(), cap));
}

// ---------------------------------------------------------------- config records

TEST(ConfigRecord, MatchesWhatFfmpegWritesForTheSameStream) {
  for (const char *encoder : {"libx264", "libx265"}) {
    SCOPED_TRACE(encoder);
    bool hevc = std::string(encoder) == "libx265";
    temp_dir dir;
    auto video = make_video(dir, encoder, 5, 5, 352, 288);
    ASSERT_FALSE(video.empty());
    std::string src = dir.path(hevc ? "src.hevc" : "src.h264");
    std::string ref = dir.path("ref.mp4");
    // With the hvc1 tag the parameter sets belong in the hvcC box and not in the samples, and that
    // box is what the test compares with.
    ASSERT_EQ(0, run("ffmpeg -v error -y -i '" + src + "' -c copy " + (hevc ? "-tag:v hvc1 " : "") + "'" + ref + "'"));
    mp4_file f(read_file(ref));
    box b = f.find(std::string("moov/trak/mdia/minf/stbl/stsd/*/") + (hevc ? "hvcC" : "avcC"));
    ASSERT_TRUE(b.found());
    // From body to the end of the box, so the size and type fields in front are left out and both
    // records start at their version byte.
    std::vector<uint8_t> theirs(f.bytes().begin() + b.body, f.bytes().begin() + b.offset + b.size);

    uint8_t ours[1024] = {};
    // n goes in as the room in the buffer and comes back as the length of the record, with 0
    // meaning that none was built.
    size_t n = sizeof ours;
    const auto &key = video[0].payload;
    if (!hevc) {
      build_avc_config_record(key.data(), key.size(), ours, n);
      ASSERT_GT(n, 0u);
      // One SPS and one PPS: byte for byte what ffmpeg writes (up to any
      // trailing high-profile extension ffmpeg adds).
      ASSERT_LE(n, theirs.size());
      EXPECT_EQ(std::vector<uint8_t>(theirs.begin(), theirs.begin() + long(n)), std::vector<uint8_t>(ours, ours + n));
      continue;
    }
    // The HEVC record is compared piece by piece, because the two sides may order their unit
    // arrays differently or hold additional ones.
    build_hevc_config_record(key.data(), key.size(), ours, n);
    ASSERT_GT(n, 23u);
    // Profile, tier, level, compatibility and constraint flags.
    EXPECT_EQ(std::vector<uint8_t>(theirs.begin(), theirs.begin() + 13), std::vector<uint8_t>(ours, ours + 13));
    for (int i : {16, 17, 18}) EXPECT_EQ(theirs[size_t(i)], ours[i]) << "byte " << i;  // chroma, bit depths
    // The mask drops the top two bits, which state the constant frame rate, and keeps the fields
    // named in the message.
    EXPECT_EQ(theirs[21] & 0x3F, ours[21] & 0x3F) << "temporal layers, nesting, length size";
    // Their VPS, SPS and PPS arrays appear in ours with the same units.
    auto arrays = [](const uint8_t *r, size_t len) {
      std::vector<std::pair<int, std::vector<uint8_t>>> out;
      // The fixed part is 23 bytes long and its last byte, r[22], counts the arrays. An array has
      // a type byte, a 16-bit unit count and then the units, each behind a 16-bit length. The
      // checks against len stop the walk if a count runs past the record.
      size_t at = 23;
      for (int a = 0; a < r[22] && at + 3 <= len; ++a) {
        // The low six bits are the unit type; the top bit is the completeness flag, which may
        // differ between the two records without harm.
        int type = r[at] & 0x3F;
        int count = r[at + 1] << 8 | r[at + 2];
        at += 3;
        for (int k = 0; k < count && at + 2 <= len; ++k) {
          size_t l = size_t(r[at] << 8 | r[at + 1]);
          out.push_back({type, std::vector<uint8_t>(r + at + 2, r + std::min(len, at + 2 + l))});
          at += 2 + l;
        }
      }
      return out;
    };
    auto mine = arrays(ours, n);
    auto ref_units = arrays(theirs.data(), theirs.size());
    int compared = 0;
    for (const auto &u : ref_units) {
      // Types 32, 33 and 34 are VPS, SPS and PPS. Others, such as SEI units, are not required to
      // match.
      if (u.first < 32 || u.first > 34) continue;
      ++compared;
      EXPECT_NE(mine.end(), std::find(mine.begin(), mine.end(), u)) << "unit type " << u.first;
    }
    // Without this count the loop would pass on a reference that held no parameter sets.
    EXPECT_EQ(3, compared);
  }
}

TEST(ConfigRecord, NoRecordWithoutParameterSets) {
  struct row {
    const char *name;
    std::vector<uint8_t> payload;
  };
  // Both builders get every payload and must set n to 0. In the last row the SPS ends at the next
  // start code and is just 67 42 00, while the record needs its bytes 1 to 3 for profile,
  // compatibility and level.
  const row rows[] = {
      {"empty", {}},
      {"slice only", {0, 0, 0, 1, 0x65, 1, 2, 3}},
      {"SPS without PPS", {0, 0, 0, 1, 0x67, 0x42, 0, 0x1E, 0xAB}},
      {"three-byte start codes are not separators", {0, 0, 1, 0x67, 0x42, 0, 0x1E, 0xAB, 0, 0, 1, 0x68, 0xCE}},
      {"SPS shorter than 4 bytes", {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 0, 1, 0x68, 0xCE}},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    uint8_t out[1024];
    size_t n = sizeof out;
    build_avc_config_record(r.payload.data(), r.payload.size(), out, n);
    EXPECT_EQ(0u, n);
    // The first call has set n to 0, so the room must be given again.
    n = sizeof out;
    build_hevc_config_record(r.payload.data(), r.payload.size(), out, n);
    EXPECT_EQ(0u, n);
  }
  uint8_t out[64];
  size_t n = sizeof out;
  const std::vector<uint8_t> sps_pps = {0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0xAB, 0, 0, 0, 1, 0x68, 0xCE, 0x38};
  build_avc_config_record(sps_pps.data(), sps_pps.size(), out, n);
  // Traced: version 1, then SPS bytes 42 C0 1E, FF for 4-byte unit lengths, E1 for one SPS, length
  // 0 5 and the five SPS bytes, then one PPS with length 0 3 and its three bytes. That makes 19
  // bytes.
  const std::vector<uint8_t> want = {1, 0x42, 0xC0, 0x1E, 0xFF, 0xE1, 0, 5, 0x67, 0x42, 0xC0, 0x1E, 0xAB,
                                     1, 0,    3,    0x68, 0xCE, 0x38};
  EXPECT_EQ(want, std::vector<uint8_t>(out, out + n));
}

// ---------------------------------------------------------------- G.726

namespace {

// Offsets and sizes of a track's samples, from stsc, stsz and stco.
std::vector<std::pair<uint64_t, uint32_t>> track_samples(const mp4_file &f, int track) {
  std::string stbl = "moov/trak[" + std::to_string(track) + "]/mdia/minf/stbl/";
  box stsz = f.find(stbl + "stsz"), stsc = f.find(stbl + "stsc"), stco = f.find(stbl + "stco");
  std::vector<std::pair<uint64_t, uint32_t>> out;
  // A missing table gives an empty list, which the caller's check on the number of samples then
  // catches.
  if (!stsz.found() || !stsc.found() || !stco.found()) return out;
  uint32_t common = f.u32(stsz.body + 4), count = f.u32(stsz.body + 8);
  uint32_t chunks = f.u32(stco.body + 4), entries = f.u32(stsc.body + 4);
  uint32_t s = 0;
  // Chunk numbers in stsc start at 1, so c does too; the offset of chunk 1 is then at stco body +
  // 8.
  for (uint32_t c = 1; c <= chunks && s < count; ++c) {
    uint32_t per = 0;
    // An stsc entry applies from its first chunk until the next entry takes over, so the last one
    // that starts at or before c wins. With entries starting at chunks 1 and 3, chunk 2 uses the
    // first and chunk 5 the second.
    for (uint32_t e = 0; e < entries; ++e)
      if (f.u32(stsc.body + 8 + 12 * e) <= c) per = f.u32(stsc.body + 12 + 12 * e);
    uint64_t at = f.u32(stco.body + 4 + 4 * c);
    for (uint32_t k = 0; k < per && s < count; ++k, ++s) {
      // A nonzero common size holds for the whole track, and then stsz has no table of sizes to
      // read.
      uint32_t size = common ? common : f.u32(stsz.body + 12 + 4 * s);
      out.push_back({at, size});
      at += size;
    }
  }
  return out;
}

// Puts the four bytes 00 01 and half the unit's length, low byte first, in front of each unit. A
// 60-byte unit gets 00 01 1E 00. The length leaves out the header itself, and codes must hold
// offset + units * unit bytes.
std::vector<uint8_t> with_unit_headers(const std::vector<uint8_t> &codes, size_t offset, size_t unit, size_t units) {
  std::vector<uint8_t> out;
  uint16_t field = uint16_t(unit / 2);
  for (size_t u = 0; u < units; ++u) {
    out.insert(out.end(), {0x00, 0x01, uint8_t(field), uint8_t(field >> 8)});
    out.insert(out.end(), codes.begin() + long(offset + u * unit), codes.begin() + long(offset + (u + 1) * unit));
  }
  return out;
}

}  // namespace

namespace {

// Undoes the inversion of alternate bits, then rebuilds the middle of the interval from a 4-bit
// step and a 3-bit segment; a set top bit means positive. 0xAA becomes 0xFF: step 240, segment 7,
// so (240 + 264) << 6 = 32256. 0xD5 becomes 0x80 and gives 8.
int16_t alaw_expand(uint8_t a) {
  a ^= 0x55;
  int t = (a & 0x0F) << 4;
  int seg = (a & 0x70) >> 4;
  if (seg == 0)
    t += 8;
  else if (seg == 1)
    t += 0x108;
  else
    t = (t + 0x108) << (seg - 1);
  return int16_t((a & 0x80) ? t : -t);
}

// Ratio of the energy of ref to the energy of the difference, over the length both share. The
// floor of 1.0 keeps identical signals from dividing by zero.
double snr_db(const std::vector<int16_t> &ref, const std::vector<int16_t> &x) {
  double s = 0, e = 0;
  for (size_t i = 0; i < ref.size() && i < x.size(); ++i) {
    s += double(ref[i]) * ref[i];
    e += double(ref[i] - x[i]) * (ref[i] - x[i]);
  }
  return 10 * std::log10(s / std::max(e, 1.0));
}

std::vector<int16_t> expand_all(const std::vector<uint8_t> &a) {
  std::vector<int16_t> out;
  for (uint8_t b : a) out.push_back(alaw_expand(b));
  return out;
}

// Codes of a G.726 stream, most significant first, as the writer reads them.
std::vector<int> g726_codes(const std::vector<uint8_t> &stream, int bits) {
  std::vector<int> codes;
  uint32_t held = 0;
  int count = 0;
  for (uint8_t byte : stream) {
    held = (held << 8) | byte;
    count += 8;
    // With 3-bit codes, the byte 10110100 gives 101 and 101 and leaves 00 for the next byte to
    // complete. Bits left over at the end of the stream are dropped.
    while (count >= bits) {
      codes.push_back(int((held >> (count - bits)) & ((1u << bits) - 1)));
      count -= bits;
    }
    held &= (1u << count) - 1;
  }
  return codes;
}

// sox reads Sun audio files holding G.721 and G.723 codes (24, 32 and 40
// kbit/s) and decodes them as the Recommendation does, to the reconstructed
// signal times 4, as ours. Those files pack codes least significant first.
std::vector<int16_t> sox_g726_decode(const temp_dir &dir, const std::vector<int> &codes, int kbits) {
  // At 8000 samples a second, 24, 32 and 40 kbit/s are 3, 4 and 5 bits a code. Callers must keep
  // to these three rates, as any other would be labelled with encoding 23 below.
  const int bits = kbits / 8;
  const uint32_t encoding = kbits == 24 ? 25 : kbits == 40 ? 26 : 23;
  std::vector<uint8_t> au = {'.', 's', 'n', 'd'};
  std::vector<uint8_t> packed;
  uint32_t acc = 0;
  int n = 0;
  for (int c : codes) {
    // New codes go in above the bits already held. The 3-bit codes 1, 2, 3 give 1 + 16 + 192 =
    // 0xD1, written as one byte with one bit kept. An incomplete last byte is not written, so sox
    // may return slightly fewer samples than there were codes.
    acc |= uint32_t(c) << n;
    n += bits;
    while (n >= 8) {
      packed.push_back(uint8_t(acc));
      acc >>= 8;
      n -= 8;
    }
  }
  // The rest of the header, high byte first: header size (24 bytes with the magic), data size,
  // encoding, rate and channels.
  for (uint32_t v : {24u, uint32_t(packed.size()), encoding, 8000u, 1u})
    for (int s = 24; s >= 0; s -= 8) au.push_back(uint8_t(v >> s));
  au.insert(au.end(), packed.begin(), packed.end());
  {
    // The block closes the stream, so the bytes are on file before sox opens it.
    std::ofstream f(dir.path("codes.au"), std::ios::binary);
    f.write(reinterpret_cast<const char *>(au.data()), std::streamsize(au.size()));
  }
  std::string out;
  // An ASSERT would not compile here, because it returns without a value and this function has one
  // to return.
  EXPECT_EQ(0, run("sox '" + dir.path("codes.au") + "' -t s16 -e signed-integer '" + dir.path("sox.pcm") + "'", &out))
      << out;
  std::vector<uint8_t> bytes = read_file(dir.path("sox.pcm"));
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

}  // namespace

TEST(Mp4Writer, G726BecomesALawAsGoodAsFfmpegsDecoding) {
  struct row {
    // A tone is coded by ffmpeg and then decoded twice, by the reference tool and by the writer on
    // its way into the MP4 file. Both results end as A-law, so that the loss from that step is the
    // same on either side, and both are measured against the original tone.
    int kbits;
    uint8_t codec;
    bool unit_headers;
    // ffmpeg's 40 kbit/s coder leaks the predictor zeros by 2^-8 instead
    // of 2^-9: its codes track another decoder state, and the Recommendation's
    // decoding of them is taken from sox instead.
    bool ffmpeg_as_recommended;
  };
  // 32 kbit/s appears with two codec numbers, 6 and 38, and between them with and without unit
  // headers.
  const row rows[] = {{16, 4, false, true},
                      {24, 37, true, true},
                      {32, 6, true, true},
                      {32, 38, false, true},
                      {40, 7, false, false}};
  for (const row &r : rows) {
    SCOPED_TRACE(std::to_string(r.kbits) + " kbit/s, codec " + std::to_string(r.codec) +
                 (r.unit_headers ? ", unit headers" : ""));
    temp_dir dir;
    std::string src = dir.path("src.pcm"), g726 = dir.path("a.g726"), ref = dir.path("ref.alaw"), out;
    ASSERT_EQ(0, run("ffmpeg -v error -y -f lavfi -i sine=frequency=470:sample_rate=8000:duration=1 -f s16le '" +
                         src + "'", &out)) << out;
    ASSERT_EQ(0, run("ffmpeg -v error -y -f s16le -ar 8000 -ac 1 -i '" + src + "' -c:a g726 -b:a " +
                         std::to_string(r.kbits) + "k -f g726 '" + g726 + "'",
                     &out))
        << out;
    if (r.ffmpeg_as_recommended) {
      ASSERT_EQ(0, run("ffmpeg -v error -y -f g726 -code_size " + std::to_string(r.kbits / 8) +
                           " -sample_rate 8000 -i '" + g726 + "' -f alaw '" + ref + "'",
                       &out))
          << out;
    } else {
      // The codes are unpacked and packed again on the way, since ffmpeg's file has them most
      // significant first and the Sun file needs the opposite.
      std::vector<int16_t> pcm = sox_g726_decode(dir, g726_codes(read_file(g726), r.kbits / 8), r.kbits);
      {
        std::ofstream f(dir.path("ref.pcm"), std::ios::binary);
        f.write(reinterpret_cast<const char *>(pcm.data()), std::streamsize(pcm.size() * 2));
      }
      ASSERT_EQ(0, run("ffmpeg -v error -y -f s16le -ar 8000 -ac 1 -i '" + dir.path("ref.pcm") + "' -f alaw '" +
                           ref + "'",
                       &out))
          << out;
    }
    std::vector<uint8_t> codes = read_file(g726), src_bytes = read_file(src);
    std::vector<int16_t> source(src_bytes.size() / 2);
    std::memcpy(source.data(), src_bytes.data(), source.size() * 2);
    // Units of 60 bytes (a whole number of codes at every rate), two per
    // frame, 20 ms apart.
    const size_t unit = 60, per_frame = 2;
    // Bytes that do not fill a whole frame are left out. One second at 16 kbit/s is 2000 bytes, or
    // 16 frames of 120, still above the minimum asked for below.
    size_t frames = codes.size() / (unit * per_frame);
    ASSERT_GT(frames, 10u);
    mp4_box_writer w;
    std::string path = dir.path("g.mp4");
    ASSERT_EQ(0, w.open(path.c_str()));
    // A key frame goes first, since audio ahead of it would not be stored, and this also makes the
    // audio track number 1. The temporary frame lives until the call has returned.
    ASSERT_EQ(0, w.write_frame(video_frame(1, true, t0, nal_payload(0x65, 20)).data(), 64));
    for (size_t i = 0; i < frames; ++i) {
      std::vector<uint8_t> payload =
          r.unit_headers ? with_unit_headers(codes, i * unit * per_frame, unit, per_frame)
                         : std::vector<uint8_t>(codes.begin() + long(i * unit * per_frame),
                                                codes.begin() + long((i + 1) * unit * per_frame));
      // The unit length passed here counts the header: 64 with headers, 60 without.
      auto f = audio_frame(r.codec, t0 + 20000 * i, payload, 8000, 1, uint16_t(unit + (r.unit_headers ? 4 : 0)));
      ASSERT_EQ(0, w.write_frame(f.data(), f.size())) << "frame " << i;
    }
    ASSERT_EQ(0, w.finalize());
    mp4_file f(read_file(path));
    EXPECT_EQ("alaw", f.find("moov/trak[1]/mdia/minf/stbl/stsd/*").type);
    std::vector<uint8_t> got;
    auto samples = track_samples(f, 1);
    ASSERT_EQ(frames, samples.size());
    // One A-law byte per code, headers not counted: 120 bytes are 960 bits, so 480 samples at 2
    // bits and 192 at 5 bits.
    size_t per_sample = unit * per_frame * 8 / size_t(r.kbits / 8);
    for (auto &s : samples) {
      EXPECT_EQ(per_sample, s.second);
      got.insert(got.end(), f.bytes().begin() + long(s.first), f.bytes().begin() + long(s.first + s.second));
    }
    std::vector<int16_t> ours = expand_all(got), theirs = expand_all(read_file(ref));
    ASSERT_LE(ours.size(), theirs.size());
    // The reference also decoded the bytes that filled no frame, so its tail is cut to line up
    // with ours.
    theirs.resize(ours.size());
    // ADPCM renditions differ in rounding; what counts is that our decoding
    // follows the encoder as closely as ffmpeg's own decoder does.
    double ours_db = snr_db(source, ours), theirs_db = snr_db(source, theirs);
    EXPECT_GT(ours_db, theirs_db - 3.0) << "ours " << ours_db << " dB, ffmpeg " << theirs_db << " dB";
    if (r.ffmpeg_as_recommended) {
      // Guards the reference itself: if it were poor, staying within 3 dB of it would prove
      // little.
      EXPECT_GT(theirs_db, 15.0);
    }
    // Compares the two decodings directly, so a result that is merely as noisy as the reference
    // does not pass.
    EXPECT_GT(snr_db(theirs, ours), 20.0);
  }
}

TEST(Mp4Writer, G726FramesTheWriterCannotTranscode) {
  // 160 bytes of codes in two units of 80, each 84 long with its header, so 168 in total. At 4
  // bits a code they hold 320 samples.
  std::vector<uint8_t> two_units = with_unit_headers(std::vector<uint8_t>(160, 0x5A), 0, 80, 2);
  struct row {
    const char *name;
    std::vector<uint8_t> payload;
    uint16_t unit;
    int result;
    uint32_t samples;
  };
  const row rows[] = {
      {"two 84-byte units with headers", two_units, 84, 0, 320},
      {"unit length 0", two_units, 0, -1, 0},
      {"unit longer than the payload", two_units, 200, -1, 0},
      {"units of only a header", {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}, 4, -1, 0},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    written_file w;
    ASSERT_EQ(0, w.put(video_frame(1, true, t0, nal_payload(0x65, 20))));
    // A frame that cannot be transcoded must fail without creating an audio track, which is why
    // the track's presence has to agree with the result.
    EXPECT_EQ(r.result, w.put(audio_frame(38, t0 + 1000, r.payload, 8000, 1, r.unit)));
    mp4_file f = w.finish();
    box audio = f.find("moov/trak[1]");
    ASSERT_EQ(r.result == 0, audio.found());
    if (r.result != 0) continue;
    // The track has one sample, so its 320 bytes appear as the common size at body + 4.
    EXPECT_EQ(r.samples, f.u32(f.find("moov/trak[1]/mdia/minf/stbl/stsz").body + 4));
    auto top = f.top();
    box index = top.back();
    // Second track entry: after the header, the video entry and its record.
    uint64_t rec = index.body + 8 + 24 + 48 + 24;
    EXPECT_EQ(2u, f.u32(rec - 24));
    EXPECT_EQ(1, f.bytes()[rec + 5]) << "codec rewritten to A-law";
    EXPECT_EQ(r.samples, le(f.bytes().data() + rec, 12, 4));
    EXPECT_EQ(r.samples, le(f.bytes().data() + rec, 38, 2));
  }
}

TEST(Mp4Writer, G726PayloadShorterThanAUnitHeaderIsNotReadBeyond) {
  // The frame ends where an unreadable page begins: looking for a unit
  // header in a payload of fewer than 4 bytes would fault.
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  void *map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, map);
  uint8_t *base = static_cast<uint8_t *>(map);
  // The second page is made inaccessible, so reading a single byte past the frame stops the test
  // at once.
  ASSERT_EQ(0, mprotect(base + page, page, PROT_NONE));
  for (size_t payload = 1; payload < 4; ++payload) {
    SCOPED_TRACE(payload);
    written_file w;
    ASSERT_EQ(0, w.put(video_frame(1, true, t0, nal_payload(0x65, 20))));
    std::vector<uint8_t> f = audio_frame(38, t0 + 1000, std::vector<uint8_t>(payload, 0x00), 8000, 1, 84);
    // Payload bytes start at f[40], so this makes them begin with 00 01 like a unit header and
    // tempts the writer to read on for the length. With a payload of one byte, f[41] does not
    // exist.
    if (payload > 1) f[41] = 0x01;
    // The frame's last byte lies directly in front of the protected page.
    uint8_t *at = base + page - f.size();
    std::memcpy(at, f.data(), f.size());
    EXPECT_EQ(-1, w.writer.write_frame(at, f.size()));
    EXPECT_FALSE(w.finish().find("moov/trak[1]").found());
  }
  munmap(map, 2 * page);
}

TEST(Mp4Writer, G726DecodesAsSoxDoesTheSameCodes) {
  // Any code sequence will do: the codes of a sine tone that ffmpeg encodes.
  for (int kbits : {24, 32, 40}) {
    SCOPED_TRACE(std::to_string(kbits) + " kbit/s");
    temp_dir dir;
    std::string src = dir.path("src.pcm"), g726 = dir.path("a.g726"), out;
    ASSERT_EQ(0, run("ffmpeg -v error -y -f lavfi -i sine=frequency=470:sample_rate=8000:duration=1 -f s16le '" +
                         src + "'", &out)) << out;
    ASSERT_EQ(0, run("ffmpeg -v error -y -f s16le -ar 8000 -ac 1 -i '" + src + "' -c:a g726 -b:a " +
                         std::to_string(kbits) + "k -f g726 '" + g726 + "'",
                     &out))
        << out;
    std::vector<int> codes = g726_codes(read_file(g726), kbits / 8);
    ASSERT_GT(codes.size(), 4000u);
    std::vector<int16_t> theirs = sox_g726_decode(dir, codes, kbits);
    g726_decoder state;
    // The second argument is the bits per code minus 2: 1, 2 and 3 for 24, 32 and 40 kbit/s.
    g726_decoder::init(state, kbits / 8 - 2);
    size_t compared = std::min(codes.size(), theirs.size()), differ = 0;
    ASSERT_GT(compared, 4000u);
    // The decoder adapts with each code, so the codes must go in from the first one, in order. One
    // wrong step would disturb later samples too, hence the demand for no difference at all.
    for (size_t i = 0; i < compared; ++i)
      if (state.decode(codes[i]) != theirs[i]) ++differ;
    EXPECT_EQ(0u, differ) << "of " << compared;
  }
}

TEST(Mp4Writer, ALawCompressionMatchesFfmpegForEverySample) {
  temp_dir dir;
  std::vector<int16_t> all(65536);
  // Runs through the whole 16-bit range: 0 to 32767 first, then -32768 up to -1.
  for (size_t i = 0; i < all.size(); ++i) all[i] = int16_t(uint16_t(i));
  {
    std::ofstream f(dir.path("all.pcm"), std::ios::binary);
    f.write(reinterpret_cast<const char *>(all.data()), std::streamsize(all.size() * 2));
  }
  std::string out;
  ASSERT_EQ(0, run("ffmpeg -v error -y -f s16le -ar 8000 -ac 1 -i '" + dir.path("all.pcm") + "' -f alaw '" +
                       dir.path("all.alaw") + "'",
                   &out))
      << out;
  std::vector<uint8_t> want = read_file(dir.path("all.alaw"));
  ASSERT_EQ(all.size(), want.size());
  // ffmpeg rounds a few negative decision levels the other way; where the
  // codes differ they must be neighbours.
  size_t differ = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    uint8_t ours = alaw_compress(all[i]);
    if (ours == want[i]) continue;
    ++differ;
    // Undoing the inversion of alternate bits makes codes of neighbouring levels differ by 1,
    // which the raw codes do not.
    EXPECT_EQ(1, std::abs(int(ours ^ 0x55) - int(want[i] ^ 0x55))) << all[i];
  }
  // At most 1309 of the 65536 samples may differ.
  EXPECT_LT(differ, all.size() / 50);
  struct row {
    int16_t pcm;
    uint8_t code;
  };
  // Fixed values that do not depend on ffmpeg: zero, both signs next to it, both extremes and one
  // in between. 1000 gives 0xFA, which expands to 1008.
  const row rows[] = {{0, 0xD5}, {-1, 0x55}, {32767, 0xAA}, {-32768, 0x2A}, {1000, 0xFA}};
  for (const row &r : rows) EXPECT_EQ(r.code, alaw_compress(r.pcm)) << r.pcm;
}

TEST(Mp4Writer, AvcCComesFromTheFirstKeyFramesFirstKilobyte) {
  const std::vector<uint8_t> sps = {0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0xAB};
  const std::vector<uint8_t> pps = {0, 0, 0, 1, 0x68, 0xCE, 0x38};
  auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const std::vector<uint8_t> slice = nal_payload(0x65, 200);
  // Longer than a kilobyte by itself, so parameter sets placed behind it are out of reach.
  const std::vector<uint8_t> big_sei = nal_payload(0x06, 1100);
  // Within the first kilobyte, but a record of more than 1016 bytes.
  const std::vector<uint8_t> big_sps = nal_payload(0x67, 1010);
  struct row {
    const char *name;
    std::vector<std::vector<uint8_t>> key_frames;
    bool avcc;
  };
  // In the last row the second key frame does have parameter sets, but the box must still be
  // missing: later key frames are not consulted.
  const row rows[] = {
      {"parameter sets in front of the slice", {cat({sps, pps, slice})}, true},
      {"a long SPS: the record goes whole into the box", {cat({big_sps, pps, slice})}, true},
      {"parameter sets behind a long SEI", {cat({big_sei, sps, pps, slice})}, false},
      {"first key frame without them, a later one with", {slice, cat({sps, pps, slice})}, false},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    written_file w;
    for (size_t i = 0; i < r.key_frames.size(); ++i)
      ASSERT_EQ(0, w.put(video_frame(1, true, t0 + 40000 * i, r.key_frames[i])));
    mp4_file f = w.finish();
    box entry = f.find("moov/trak/mdia/minf/stbl/stsd/*");
    ASSERT_EQ("avc1", entry.type);
    box avcc = f.find("moov/trak/mdia/minf/stbl/stsd/*/avcC");
    ASSERT_EQ(r.avcc, avcc.found());
    if (!r.avcc) {
      // 8 bytes of box header and 78 of fixed video fields, with no child box inside.
      EXPECT_EQ(86u, entry.size);
      continue;
    }
    // The buffer is sized by config_record_room, so the long SPS does not cut the expected record
    // short.
    std::vector<uint8_t> want(yd_cloud::config_record_room(r.key_frames[0].size()));
    size_t n = want.size();
    std::vector<uint8_t> key = r.key_frames[0];
    build_avc_config_record(key.data(), key.size(), want.data(), n);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(8 + n, avcc.size);
    // The enclosing entry must grow by the whole child box, or a parser would look for the next
    // box in the wrong place.
    EXPECT_EQ(86 + 8 + n, entry.size);
    ASSERT_LE(avcc.body + n, f.bytes().size());
    EXPECT_EQ(0, std::memcmp(f.bytes().data() + avcc.body, want.data(), n));
  }
}

TEST(Mp4Reader, KeyFramesWithMoreFlagsAndTimesBeforeTheStart) {
  temp_dir dir;
  std::string src = dir.path("src.mp4"), cut = dir.path("cut.mp4"), out;
  // A key frame interval of 10 with scene cuts off puts key frames at 0 and 10, and without
  // B-frames the file order is the display order. At 25 frames a second, frames are 40000 us
  // apart, so 0.2 s is frame 5.
  ASSERT_EQ(0, run("ffmpeg -v error -y -f lavfi -i testsrc2=size=160x120:rate=25 -frames:v 20 -c:v libx264 -g 10 "
                   "-bf 0 -x264-params scenecut=0 '" + src + "'", &out)) << out;
  // Cut at frame 5 without re-encoding: frames 0-4 stay in the file behind
  // an edit list, flagged to be discarded, with times before the start.
  ASSERT_EQ(0, run("ffmpeg -v error -y -ss 0.2 -i '" + src + "' -c copy '" + cut + "'", &out)) << out;
  CYdMP4RecordFile rf;
  ASSERT_EQ(0, rf.open(cut.c_str(), 1, false, nullptr));
  std::vector<uint8_t> buf(1 << 20);
  std::vector<std::pair<char, uint64_t>> got;
  for (;;) {
    size_t cap = buf.size();
    // The first nonzero result ends the loop; the count below then shows whether that was really
    // the end of the file.
    if (rf.read_frame(buf.data(), cap) != 0) break;
    yd_frame_header h = yd_frame_header::from(buf.data());
    got.push_back({char(h.frame_type()), h.absolute_time()});
  }
  ASSERT_EQ(20u, got.size());
  // Frame 0 is a key frame in the stream, yet it must be reported as 'P' because it is also marked
  // to be discarded.
  EXPECT_EQ('P', got[0].first) << "key flag and discard flag together";
  // Times before the start come out as 0 instead of wrapping round to huge unsigned values.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(0u, got[size_t(i)].second) << "frame " << i;
  for (int i = 5; i < 20; ++i) {
    // Time counts from frame 5: frame 10 is at 5 * 40000 = 200000 us and is the one frame here
    // reported as 'I'.
    EXPECT_EQ(uint64_t(i - 5) * 40000, got[size_t(i)].second) << "frame " << i;
    EXPECT_EQ(i == 10 ? 'I' : 'P', got[size_t(i)].first) << "frame " << i;
  }
}
