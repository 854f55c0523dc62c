// Frame header layout, the MP4 box tree and writer and the MP4 reader. Media
// comes from ffmpeg at test time; ffprobe and ffmpeg check what the writer made.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
}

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

// A folder that cannot be made (a full /tmp) stops its case with the reason,
// where the folder's name was taken from a null pointer before.
TEST(TempFolder, OneThatCannotBeMadeThrowsWithItsReason) {
  // The slash in the prefix puts the new folder inside one that does not exist, so mkdtemp fails
  // with ENOENT. The message has to carry both the attempted path and the system's text for that
  // error.
  try {
    temp_dir d("ydc_no_such_folder/inner");
    FAIL() << "made " << d.dir;
  } catch (const std::runtime_error &e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("/tmp/ydc_no_such_folder/inner_"), std::string::npos) << what;
    EXPECT_NE(what.find(std::strerror(ENOENT)), std::string::npos) << what;
  }
}

// ---------------------------------------------------------------- header

TEST(FrameHeader, FieldsSitAtTheirOffsetsLittleEndian) {
  struct field {
    const char *name;
    size_t offset;
    int width;
    uint64_t value;
    std::function<void(yd_frame_header &, uint64_t)> set;
    std::function<uint64_t(const yd_frame_header &)> get;
  };
  // Rows give name, offset, width in bytes, a value, and the setter and getter. Some ranges
  // overlap on purpose: the sample rate covers the same bytes 32 to 35 as width and height, and
  // the unit length sits on the video flags at 38. Most wide values have differing bytes, so a
  // swapped order shows: 0x01020304 must be stored as 04 03 02 01.
  const field fields[] = {
      {"frame type", 4, 1, 'V', [](yd_frame_header &h, uint64_t v) { h.set_frame_type(uint8_t(v)); },
       [](const yd_frame_header &h) { return uint64_t(h.frame_type()); }},
      {"codec", 5, 1, 200, [](yd_frame_header &h, uint64_t v) { h.set_codec(uint8_t(v)); },
       [](const yd_frame_header &h) { return uint64_t(h.codec()); }},
      {"channel", 6, 1, 7, [](yd_frame_header &h, uint64_t v) { h.set_channel(uint8_t(v)); },
       [](const yd_frame_header &h) { return uint64_t(h.channel()); }},
      {"flags", 7, 1, 1, [](yd_frame_header &h, uint64_t v) { h.set_flags(uint8_t(v)); },
       [](const yd_frame_header &h) { return uint64_t(h.flags()); }},
      {"sequence", 8, 4, 0xA1B2C3D4, [](yd_frame_header &h, uint64_t v) { h.set_sequence(uint32_t(v)); },
       [](const yd_frame_header &h) { return uint64_t(h.sequence()); }},
      {"payload length", 12, 4, 0x01020304,
       [](yd_frame_header &h, uint64_t v) { h.set_payload_length(uint32_t(v)); },
       [](const yd_frame_header &h) { return uint64_t(h.payload_length()); }},
      {"absolute time", 16, 8, 0x1122334455667788ull,
       [](yd_frame_header &h, uint64_t v) { h.set_absolute_time(v); },
       [](const yd_frame_header &h) { return h.absolute_time(); }},
      {"time stamp", 24, 8, 0x8877665544332211ull, [](yd_frame_header &h, uint64_t v) { h.set_time_stamp(v); },
       [](const yd_frame_header &h) { return h.time_stamp(); }},
      {"width", 32, 2, 1920, [](yd_frame_header &h, uint64_t v) { h.set_width(uint16_t(v)); },
       [](const yd_frame_header &h) { return uint64_t(h.width()); }},
      {"height", 34, 2, 1080, [](yd_frame_header &h, uint64_t v) { h.set_height(uint16_t(v)); },
       [](const yd_frame_header &h) { return uint64_t(h.height()); }},
      {"video flags", 38, 2, 0x2000, [](yd_frame_header &h, uint64_t v) { h.set_video_flags(uint16_t(v)); },
       [](const yd_frame_header &h) { return uint64_t(h.video_flags()); }},
      {"sample rate", 32, 4, 48000, [](yd_frame_header &h, uint64_t v) { h.set_sample_rate(uint32_t(v)); },
       [](const yd_frame_header &h) { return uint64_t(h.sample_rate()); }},
      {"channels", 36, 1, 2, [](yd_frame_header &h, uint64_t v) { h.set_channels(uint8_t(v)); },
       [](const yd_frame_header &h) { return uint64_t(h.channels()); }},
      {"bits per sample", 37, 1, 16, [](yd_frame_header &h, uint64_t v) { h.set_bits_per_sample(uint8_t(v)); },
       [](const yd_frame_header &h) { return uint64_t(h.bits_per_sample()); }},
      {"unit length", 38, 2, 164, [](yd_frame_header &h, uint64_t v) { h.set_unit_length(uint16_t(v)); },
       [](const yd_frame_header &h) { return uint64_t(h.unit_length()); }},
  };
  static_assert(yd_frame_header::size == 40, "the header is 40 bytes");
  for (const field &f : fields) {
    SCOPED_TRACE(f.name);
    // A fresh header for each row keeps overlapping fields from disturbing each other and lets the
    // loop below expect zero everywhere else.
    yd_frame_header h;
    h.set_magic();
    f.set(h, f.value);
    EXPECT_EQ(0, std::memcmp(h.bytes, "YDFm", 4));
    // The raw bytes are read by le() and not through the getter, because a setter and getter that
    // were wrong in the same way would still agree with each other.
    EXPECT_EQ(f.value, le(h.bytes, f.offset, f.width));
    EXPECT_EQ(f.value, f.get(h));
    // Nothing outside the field and the magic was touched.
    for (size_t i = 4; i < yd_frame_header::size; ++i)
      if (i < f.offset || i >= f.offset + size_t(f.width)) {
        EXPECT_EQ(0, h.bytes[i]) << "byte " << i;
      }
  }
  yd_frame_header h;
  // The flag lies in the upper half of the 16-bit field at 38, and in little-endian order that
  // half is byte 39.
  h.set_video_flags(yd_frame_header::video_flag_fisheye);
  EXPECT_TRUE(h.fisheye());
  EXPECT_EQ(0x20, h.bytes[39]);
}

// These numbers are a contract with whoever stores or receives frames, so they are pinned one by
// one. In the codec table no number belongs to two families, and codec 3 belongs to none of the
// three.
TEST(FrameHeader, EventKindsAndCodecFamilies) {
  EXPECT_EQ(1, frame_event_kind::media);
  EXPECT_EQ(3, frame_event_kind::end_of_data);
  EXPECT_EQ(4, frame_event_kind::batch_done);
  EXPECT_EQ(5, frame_event_kind::first_data);
  EXPECT_EQ(6, frame_event_kind::capture_start);
  EXPECT_EQ(7, frame_event_kind::progress);
  struct row {
    uint8_t codec;
    bool h264, h265, mjpeg;
  };
  const row rows[] = {{1, true, false, false},  {2, true, false, false}, {9, true, false, false},
                      {7, false, true, false},  {8, false, true, false}, {10, false, true, false},
                      {4, false, false, true},  {5, false, false, true}, {3, false, false, false}};
  for (const row &r : rows) {
    SCOPED_TRACE(int(r.codec));
    EXPECT_EQ(r.h264, frame_codec::is_h264(r.codec));
    EXPECT_EQ(r.h265, frame_codec::is_h265(r.codec));
    EXPECT_EQ(r.mjpeg, frame_codec::is_mjpeg(r.codec));
  }
}

// ---------------------------------------------------------------- time

TEST(Mp4Time, StreamTicksConvertExactlyForEveryTimeBase) {
  struct row {
    int num, den;
    int64_t ticks, usec;
  };
  // Ticks times num times 1,000,000 over den, rounded down: one tick of 1/90000 is 11.1 and gives
  // 11, and one of 1001/30000 is 33366.7 and gives 33366. The 1/25 and 1/1 rows would fail in code
  // that first worked out whole ticks per millisecond, since that number is 0 for them.
  const row rows[] = {
      {1, 12800, 512, 40000},           // 25 fps as ffmpeg muxes it: 12.8 ticks per ms
      {1, 12800, 12800 * 3600, 3600000000},
      {1, 90000, 3600, 40000},          {1, 90000, 1, 11},
      {1, 48000, 1024, 21333},          {1, 1000, 40, 40000},
      {1, 25, 1, 40000},                {1, 25, 250, 10000000},  // below 1000 Hz
      {1, 1, 7, 7000000},               {1001, 30000, 1, 33366},
      {1, 0, 100, 0},                   {0, 1000, 100, 0},       // broken time bases give 0
  };
  for (const row &r : rows) {
    SCOPED_TRACE(std::to_string(r.num) + "/" + std::to_string(r.den) + " ticks " + std::to_string(r.ticks));
    EXPECT_EQ(r.usec, stream_ticks_to_usec(r.ticks, r.num, r.den));
  }
  // The way back rounds down too: 39999 microseconds at 1/25 is just short of one tick and gives
  // 0. A zero denominator gives 0 and must not reach a division.
  const row back[] = {{1, 12800, 512, 40000}, {1, 25, 1, 40000}, {1, 90000, 3600, 40000}, {1, 25, 0, 39999},
                      {1, 0, 0, 40000}};
  for (const row &r : back) {
    SCOPED_TRACE(std::to_string(r.den) + " usec " + std::to_string(r.usec));
    EXPECT_EQ(r.ticks, usec_to_stream_ticks(r.usec, r.num, r.den));
  }
}

TEST(Mp4Time, TrackDurationInMillisecondsRoundsUpWithoutOverflow) {
  struct row {
    int64_t duration;
    int timescale;
    uint64_t ms;
  };
  // Rounding up keeps a track of one tick from showing a length of 0 ms, and makes 44101 samples
  // at 44100 Hz last 1001 ms. In the INT64_MAX rows a plain duration * 1000 would overflow 64 bits
  // before the division brought the value back into range.
  const row rows[] = {{18000, 90000, 200},          {1, 90000, 1},
                      {0, 90000, 0},                {44100, 44100, 1000},
                      {44101, 44100, 1001},         {INT64_MAX, 1000, uint64_t(INT64_MAX)},
                      {INT64_MAX, 90000, 102481911520608621ull}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.duration);
    EXPECT_EQ(r.ms, track_duration_ms(r.duration, r.timescale));
  }
}

// ---------------------------------------------------------------- boxes

namespace {

// Serialises a track's boxes in memory (no file involved) and returns the
// bytes of the `trak` subtree as one buffer.
void flatten(const atom_basic &a, std::vector<uint8_t> &out) {
  // Bytes an atom already holds go out unchanged; an atom without any is a container and gets its
  // 8-byte header made here from size() and type(). One with neither bytes nor length adds nothing
  // itself, yet its children are still visited.
  if (!a.bytes().empty()) {
    out.insert(out.end(), a.bytes().begin(), a.bytes().end());
  } else if (a.length() != 0) {
    box_bytes h;
    h.u32(uint32_t(a.size()));
    h.tag(a.type().c_str());
    out.insert(out.end(), h.data().begin(), h.data().end());
  }
  for (auto &c : a.children()) flatten(*c, out);
}

// Runs the steps that turn added samples into boxes, in the order the tables need: durations and
// chunks first, then the boxes built from them, then their bytes. The sizes are brought up to date
// last, because flatten and the moov header copy them. The moov header is put in front by hand so
// that the same paths work here as in a complete file.
mp4_file serialise_track(atom_trak &t) {
  t.finish_durations();
  t.assign_chunks();
  t.build_boxes();
  t.serialize();
  t.update_size();
  std::vector<uint8_t> bytes;
  box_bytes m;
  m.u32(uint32_t(8 + t.size()));
  m.tag("moov");
  bytes = m.data();
  flatten(t, bytes);
  return mp4_file(bytes);
}

}  // namespace

TEST(Mp4Boxes, LargeOffsetsSwitchTheChunkTableToCo64) {
  struct row {
    const char *name;
    uint64_t first_offset;
    int samples;
    uint32_t size;
    bool large;
  };
  const uint64_t four_gib = 1ull << 32;
  // The boundary is the offset of the last sample, not of the last chunk. In the third row the
  // last chunk starts at sample 4, which is 400,000 bytes below 4 GiB and would still fit 32 bits,
  // but sample 5 lies exactly at 4 GiB and the large table is expected.
  const row rows[] = {
      {"all below 4 GiB", 1000, 6, 400000, false},
      {"last sample just below", four_gib - 1 - 5 * 400000ull, 6, 400000, false},
      {"last sample at 4 GiB", four_gib - 5 * 400000ull, 6, 400000, true},
      {"far beyond", 3 * four_gib + 17, 6, 400000, true},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    // The writer is not opened: the track only needs one to refer to, and sample offsets are plain
    // numbers here, so positions beyond 4 GiB cost no disk space.
    mp4_box_writer w;
    atom_trak t(&w, atom_trak::kind_video, 1, 90000, 640, 480);
    for (int i = 0; i < r.samples; ++i) t.add_sample(r.first_offset + uint64_t(i) * r.size, r.size, 3600, i == 0);
    mp4_file f = serialise_track(t);
    box co64 = f.find("moov/trak/mdia/minf/stbl/co64");
    box stco = f.find("moov/trak/mdia/minf/stbl/stco");
    ASSERT_EQ(r.large, co64.found());
    ASSERT_EQ(!r.large, stco.found());
    box b = r.large ? co64 : stco;
    // 400,000-byte samples: two per chunk below 1 MiB, so three chunks.
    uint32_t chunks = f.u32(b.body + 4);
    EXPECT_EQ(3u, chunks);
    // 16 bytes are the box header, the version word and the entry count. Three entries make 28
    // bytes with 32-bit offsets and 40 with 64-bit ones.
    EXPECT_EQ(16u + chunks * (r.large ? 8u : 4u), b.size);
    for (uint32_t c = 0; c < chunks; ++c) {
      // With two samples per chunk, chunk c starts at sample 2c: chunk 2 lies 4 * 400,000 =
      // 1,600,000 bytes behind the first.
      uint64_t want = r.first_offset + uint64_t(2 * c) * r.size;
      uint64_t got = r.large ? f.u64(b.body + 8 + 8 * c) : f.u32(b.body + 8 + 4 * c);
      EXPECT_EQ(want, got) << "chunk " << c;
    }
    box stsc = f.find("moov/trak/mdia/minf/stbl/stsc");
    ASSERT_TRUE(stsc.found());
    // Every chunk holds the same number of samples, so one run describes them all; body + 12 is
    // its samples-per-chunk field.
    EXPECT_EQ(1u, f.u32(stsc.body + 4));
    EXPECT_EQ(2u, f.u32(stsc.body + 12));
  }
}

TEST(Mp4Boxes, LongDurationsSwitchHeaderVersions) {
  struct row {
    const char *name;
    int64_t per_sample;
    int timescale;
    int mdhd_version, tkhd_version;
  };
  // Two samples: the track lasts twice the gap.
  const row rows[] = {
      {"short", 3600, 90000, 0, 0},
      {"mdhd at 0x7FFFFFFF units", 0x40000000, 90000, 1, 0},  // 2^31 units, ~6.6 hours in ms
      {"tkhd at 0x7FFFFFFF ms", 0x7FFFFFFF, 1000, 1, 1},
  };
  // The limit is the signed 32-bit range, and each header is judged in its own unit. Twice
  // 0x40000000 is 2^31 units, too long for a version 0 mdhd, but at 90 kHz only about 23.9 million
  // ms, which tkhd still takes. The last row's 4294967294 would fit an unsigned field and must
  // switch both all the same.
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    mp4_box_writer w;
    atom_trak t(&w, atom_trak::kind_audio, 2, r.timescale, 1, 8);
    // The gap goes in with the second sample and the first passes 0. It counts once for the first
    // sample and once more for the last, which has no successor to measure against.
    t.add_sample(100, 160, 0, false);
    t.add_sample(260, 160, r.per_sample, false);
    mp4_file f = serialise_track(t);
    box mdhd = f.find("moov/trak/mdia/mdhd");
    box tkhd = f.find("moov/trak/tkhd");
    ASSERT_TRUE(mdhd.found() && tkhd.found());
    EXPECT_EQ(r.mdhd_version, f.bytes()[mdhd.body]);
    // Version 1 widens the creation time, the modification time and the duration from 4 to 8 bytes
    // each, so either header grows by 12. The first body byte is the version, and every later
    // offset in this test depends on it.
    EXPECT_EQ(r.mdhd_version ? 44u : 32u, mdhd.size);
    EXPECT_EQ(r.tkhd_version, f.bytes()[tkhd.body]);
    EXPECT_EQ(r.tkhd_version ? 104u : 92u, tkhd.size);
    uint64_t units = uint64_t(2 * r.per_sample);
    EXPECT_EQ(units, r.mdhd_version ? f.u64(mdhd.body + 24) : f.u32(mdhd.body + 16));
    EXPECT_EQ(uint32_t(r.timescale), f.u32(mdhd.body + (r.mdhd_version ? 20 : 12)));
    uint64_t ms = track_duration_ms(int64_t(units), r.timescale);
    EXPECT_EQ(ms, r.tkhd_version ? f.u64(tkhd.body + 28) : f.u32(tkhd.body + 20));
  }
}

TEST(Mp4Boxes, SampleTablesFollowTheSamples) {
  mp4_box_writer w;
  atom_trak same(&w, atom_trak::kind_video, 4, 90000, 320, 240);
  // Equal sizes are stored once in the field at body + 4, which leaves stsz without a table. When
  // every sample is a sync sample the stss box is left out, and by the MP4 format its absence says
  // exactly that.
  for (int i = 0; i < 4; ++i) same.add_sample(48 + uint64_t(i) * 500, 500, 3600, true);
  mp4_file f = serialise_track(same);
  box stsz = f.find("moov/trak/mdia/minf/stbl/stsz");
  ASSERT_TRUE(stsz.found());
  EXPECT_EQ(20u, stsz.size);  // one size for all, no table
  EXPECT_EQ(500u, f.u32(stsz.body + 4));
  EXPECT_EQ(4u, f.u32(stsz.body + 8));
  EXPECT_FALSE(f.find("moov/trak/mdia/minf/stbl/stss").found()) << "all samples are sync samples";

  atom_trak mixed(&w, atom_trak::kind_video, 1, 90000, 320, 240);
  // Differing sizes force the table, and the common size field no longer serves: five entries of 4
  // bytes on top of the fixed 20.
  const uint32_t sizes[] = {900, 100, 100, 300, 100};
  uint64_t off = 48;
  for (int i = 0; i < 5; ++i) {
    mixed.add_sample(off, sizes[i], 3600, i == 0 || i == 3);
    off += sizes[i];
  }
  mp4_file g = serialise_track(mixed);
  stsz = g.find("moov/trak/mdia/minf/stbl/stsz");
  ASSERT_EQ(20u + 5 * 4, stsz.size);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sizes[i], g.u32(stsz.body + 12 + 4 * i));
  box stss = g.find("moov/trak/mdia/minf/stbl/stss");
  ASSERT_TRUE(stss.found());
  // Sync samples are numbered from 1, so the key samples at index 0 and 3 are listed as 1 and 4.
  EXPECT_EQ(2u, g.u32(stss.body + 4));
  EXPECT_EQ(1u, g.u32(stss.body + 8));
  EXPECT_EQ(4u, g.u32(stss.body + 12));
  EXPECT_EQ(0x55C4, g.u16(g.find("moov/trak/mdia/mdhd").body + 20));
}

TEST(Mp4Boxes, AudioSpecificConfigFromAdts) {
  struct row {
    const char *name;
    std::vector<uint8_t> adts;
    bool ok;
    uint8_t b0, b1;
  };
  // The arguments after the buffer are profile, sample rate, channels and the frame length
  // including the 7 header bytes.
  uint8_t lc48[7], lc8[7], he44[7];
  make_adts_header(lc48, 1, 48000, 2, 300);
  make_adts_header(lc8, 1, 8000, 1, 100);
  make_adts_header(he44, 0, 44100, 1, 7);
  std::vector<uint8_t> short_len(lc48, lc48 + 7);
  // Clears just the 13 length bits, which are spread over bytes 3 to 5, and keeps the neighbouring
  // channel and fullness bits, so the length is the only reason to refuse this header.
  short_len[3] &= 0xFC;
  short_len[4] = 0;
  short_len[5] &= 0x1F;  // frame length 0
  std::vector<uint8_t> bad_rate(lc48, lc48 + 7);
  // The mask 0xC3 keeps the profile and the top channel bit; the four bits between them take index
  // 13, which stands for no sample rate.
  bad_rate[2] = uint8_t((bad_rate[2] & 0xC3) | (13 << 2));
  const row rows[] = {
      {"LC 48 kHz stereo", {lc48, lc48 + 7}, true, 0x11, 0x90},
      {"LC 8 kHz mono", {lc8, lc8 + 7}, true, 0x15, 0x88},
      {"main 44.1 kHz", {he44, he44 + 7}, true, 0x0A, 0x08},
      {"no sync", {0x12, 0x34, 0, 0, 0, 0, 0}, false, 0, 0},
      {"too short", {0xFF, 0xF1, 0x50}, false, 0, 0},
      {"frame length below 7", short_len, false, 0, 0},
      {"rate index 13", bad_rate, false, 0, 0},
  };
  // The two bytes are packed as 5 bits of object type, 4 of rate index and 4 of channels. The
  // object type is the ADTS profile plus 1, so LC at 48 kHz in stereo is 2, 3, 2, or 00010 0011
  // 0010 000, which reads 0x11 0x90.
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    uint8_t asc[2] = {};
    EXPECT_EQ(r.ok, audio_specific_config(r.adts.data(), r.adts.size(), asc));
    if (r.ok) {
      EXPECT_EQ(r.b0, asc[0]);
      EXPECT_EQ(r.b1, asc[1]);
    }
  }
}

// The profile an MP4's AAC stream gives its ADTS headers: HE-AAC (v1 and
// v2) keeps its LC core, and no profile number is cut into another.
TEST(Mp4Boxes, AdtsProfileOfTheStreamsAacProfile) {
  struct row {
    const char *name;
    int ffmpeg_profile, adts;
  };
  // ADTS has two bits for the profile, and plain masking would give wrong answers: ffmpeg's HE-AAC
  // is 4, whose low two bits are 0 and would claim Main. Everything outside 0 to 3 is expected as
  // LC, the unknown profile included.
  const row rows[] = {{"main", FF_PROFILE_AAC_MAIN, 0}, {"LC", FF_PROFILE_AAC_LOW, 1},
                      {"SSR", FF_PROFILE_AAC_SSR, 2},   {"LTP", FF_PROFILE_AAC_LTP, 3},
                      {"HE", FF_PROFILE_AAC_HE, 1},     {"HE v2", FF_PROFILE_AAC_HE_V2, 1},
                      {"LD", FF_PROFILE_AAC_LD, 1},     {"unknown", FF_PROFILE_UNKNOWN, 1}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.adts, adts_profile_of_stream(r.ffmpeg_profile));
  }
}

TEST(Mp4Boxes, AdtsHeaderFrequencyIndex) {
  struct row {
    uint32_t rate;
    int index;
  };
  // 7350 Hz has index 12 of its own; a rate without one takes 11.
  const row rows[] = {{96000, 0}, {48000, 3}, {44100, 4}, {16000, 8}, {8000, 11}, {7350, 12}, {12345, 11}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.rate);
    EXPECT_EQ(r.index, adts_frequency_index(r.rate));
    uint8_t h[7];
    // The length 0x1ABC has set bits in all three of its parts, namely 3, 0x57 and 4, so a part
    // that is lost or shifted wrongly changes the sum checked below.
    make_adts_header(h, 1, r.rate, 2, 0x1ABC);
    EXPECT_EQ(0xFF, h[0]);
    EXPECT_EQ(0xF1, h[1]);
    EXPECT_EQ(r.index, (h[2] >> 2) & 0xF);
    EXPECT_EQ(1, h[2] >> 6);
    // The channel count is split as well: its top bit ends byte 2 and its lower two bits begin
    // byte 3.
    EXPECT_EQ(2, ((h[2] & 1) << 2) | (h[3] >> 6));
    EXPECT_EQ(0x1ABCu, ((h[3] & 3u) << 11) | (uint32_t(h[4]) << 3) | (h[5] >> 5));
    // All eleven fullness bits set is the ADTS mark for a variable bit rate. The two bits behind
    // them count the raw data blocks minus one, so 0 means a single block per frame.
    EXPECT_EQ(0x7FFu, ((h[5] & 0x1Fu) << 6) | (h[6] >> 2));
    EXPECT_EQ(0, h[6] & 3);
  }
}

// ---------------------------------------------------------------- writer


TEST(Mp4Writer, EachSampleCarriesTheGapToItsSuccessor) {
  struct row {
    const char *name;
    std::vector<int64_t> times_us;  // relative to t0
    std::vector<std::pair<uint32_t, uint32_t>> stts;
    uint32_t mdhd_duration;
  };
  // At 90 kHz 40 ms are 3600 units, and the last sample repeats the gap before it. In the row that
  // jumps back 1 s the first gap is 1800; the backward step repeats 1800, and the next 40 ms count
  // 3600 twice, 10800 in all. In the microsecond row each time is converted from the start and
  // then subtracted: 3003, 6005 and 9009 give 3003, 3002 and 3004, while converting each gap alone
  // would end at 9008.
  const row rows[] = {
      {"five frames 40 ms apart", {0, 40000, 80000, 120000, 160000}, {{5, 3600}}, 18000},
      {"a single frame lasts 40 ms", {0}, {{1, 3600}}, 3600},
      {"jump forward 5 s counts 40 ms", {0, 40000, 5040000, 5080000}, {{4, 3600}}, 14400},
      {"jump back 4 s counts 40 ms", {4000000, 4040000, 40000, 80000}, {{4, 3600}}, 14400},
      {"jump back 1 s repeats the duration before",
       {1000000, 1020000, 60000, 100000},
       {{2, 1800}, {2, 3600}},
       10800},
      {"microsecond gaps do not drift", {0, 33367, 66733, 100100}, {{1, 3003}, {1, 3002}, {2, 3004}}, 12013},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    written_file w;
    // Only the first frame is a key frame, with 0x65 as its NAL header byte for an IDR slice; the
    // others carry 0x41 for an ordinary slice.
    for (size_t i = 0; i < r.times_us.size(); ++i)
      ASSERT_EQ(0, w.put(video_frame(1, i == 0, t0 + uint64_t(r.times_us[i]), nal_payload(i == 0 ? 0x65 : 0x41, 50))));
    mp4_file f = w.finish();
    EXPECT_EQ(r.stts, f.stts(0));
    box mdhd = f.find("moov/trak/mdia/mdhd");
    ASSERT_TRUE(mdhd.found());
    EXPECT_EQ(90000u, f.u32(mdhd.body + 12));
    EXPECT_EQ(r.mdhd_duration, f.u32(mdhd.body + 16));
    // The movie and track headers count milliseconds while mdhd counts 90 kHz units, so 18000
    // there has to show up as 200 in both.
    uint64_t ms = track_duration_ms(r.mdhd_duration, 90000);
    EXPECT_EQ(ms, f.u32(f.find("moov/mvhd").body + 16));
    EXPECT_EQ(ms, f.u32(f.find("moov/trak/tkhd").body + 20));
  }
}

TEST(Mp4Writer, TimeScalesOfTracksAndMovie) {
  struct row {
    const char *name;
    uint8_t audio_codec;
    uint32_t rate;
    const char *entry;
    uint32_t entry_rate;  // 16.16 field of the audio sample entry
  };
  // The entry's rate field has 16 bits before the point and holds at most 65535. A rate of 96000
  // does not fit and is written as 0, not as its truncated low bits; players then rely on the time
  // scale in mdhd.
  const row rows[] = {
      {"A-law 8 kHz", 1, 8000, "alaw", 8000u << 16},
      {"u-law 16 kHz", 2, 16000, "ulaw", 16000u << 16},
      {"FLAC 48 kHz", 200, 48000, "fLaC", 48000u << 16},
      {"A-law at 96 kHz keeps its rate only in mdhd", 1, 96000, "alaw", 0},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    written_file w;
    ASSERT_EQ(0, w.put(video_frame(1, true, t0, nal_payload(0x65, 100))));
    ASSERT_EQ(0, w.put(audio_frame(r.audio_codec, t0 + 10000, std::vector<uint8_t>(160, 0xD5), r.rate, 1, 160)));
    // This video frame is later than the audio frame after it. Order matters within one track, so
    // audio lagging a little behind video has to be taken.
    ASSERT_EQ(0, w.put(video_frame(1, false, t0 + 40000, nal_payload(0x41, 100))));
    ASSERT_EQ(0, w.put(audio_frame(r.audio_codec, t0 + 30000, std::vector<uint8_t>(160, 0xD5), r.rate, 1, 160)));
    mp4_file f = w.finish();
    box mvhd = f.find("moov/mvhd");
    ASSERT_TRUE(mvhd.found());
    EXPECT_EQ(108u, mvhd.size);
    EXPECT_EQ(1000u, f.u32(mvhd.body + 12));
    // The next track id is the last field of mvhd and must be above every id in use; with tracks 1
    // and 2 it is 3.
    EXPECT_EQ(3u, f.u32(mvhd.body + 96)) << "next track id";
    EXPECT_EQ(90000u, f.u32(f.find("moov/trak[0]/mdia/mdhd").body + 12));
    EXPECT_EQ(r.rate, f.u32(f.find("moov/trak[1]/mdia/mdhd").body + 12));
    EXPECT_EQ(2u, f.u32(f.find("moov/trak[1]/tkhd").body + 12)) << "audio is the second track";
    EXPECT_EQ("soun", f.tag(f.find("moov/trak[1]/mdia/hdlr").body + 8));
    EXPECT_TRUE(f.find("moov/trak[1]/mdia/minf/smhd").found());
    box entry = f.find("moov/trak[1]/mdia/minf/stbl/stsd/*");
    ASSERT_TRUE(entry.found());
    EXPECT_EQ(r.entry, entry.type);
    // Offsets count from the start of the entry, header included: channels at 24, sample bits at
    // 26 and the rate at 32.
    EXPECT_EQ(1u, f.u16(entry.offset + 24));
    EXPECT_EQ(16u, f.u16(entry.offset + 26));
    EXPECT_EQ(r.entry_rate, f.u32(entry.offset + 32));
    if (r.audio_codec == 200) {
      // 12 bytes are the box header and its version word alone, with no metadata block behind
      // them.
      box dfla = f.find("moov/trak[1]/mdia/minf/stbl/stsd/*/dfLa");
      EXPECT_EQ(12u, dfla.size);
    }
  }
}

TEST(Mp4Writer, ChunksAreRunsOfOneTrackBelowOneMebibyte) {
  {
    // Each payload is 300,000 bytes with its start code. Three make 900,000 and a fourth would
    // pass 1 MiB, so seven samples fall into chunks of 3, 3 and 1.
    written_file w;
    for (int i = 0; i < 7; ++i)
      ASSERT_EQ(0, w.put(video_frame(1, i == 0, t0 + 40000u * i, nal_payload(i == 0 ? 0x65 : 0x41, 300000 - 4))));
    mp4_file f = w.finish();
    box stco = f.find("moov/trak/mdia/minf/stbl/stco");
    ASSERT_TRUE(stco.found());
    ASSERT_EQ(3u, f.u32(stco.body + 4)) << "3 + 3 + 1 samples";
    box stsc = f.find("moov/trak/mdia/minf/stbl/stsc");
    // Runs are listed by the first chunk they apply to: from chunk 1 on three samples, from chunk
    // 3 on one. Chunk 2 needs no entry because it repeats the one before.
    ASSERT_EQ(2u, f.u32(stsc.body + 4));
    EXPECT_EQ(1u, f.u32(stsc.body + 8));
    EXPECT_EQ(3u, f.u32(stsc.body + 12));
    EXPECT_EQ(3u, f.u32(stsc.body + 20));
    EXPECT_EQ(1u, f.u32(stsc.body + 24));
    // Chunk offsets point at the samples' 4-byte length prefixes.
    for (uint32_t c = 0; c < 3; ++c) {
      uint32_t at = f.u32(stco.body + 8 + 4 * c);
      EXPECT_EQ(300000u - 4, f.u32(at)) << "chunk " << c;
    }
  }
  {
    // Alternating tracks end a chunk after a single sample, since a chunk holds neighbouring
    // samples of one track. Each track ends up with four chunks of one sample, again described by
    // a single run.
    written_file w;
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(0, w.put(video_frame(1, i == 0, t0 + 40000u * i, nal_payload(i == 0 ? 0x65 : 0x41, 200))));
      ASSERT_EQ(0, w.put(audio_frame(1, t0 + 40000u * i + 5, std::vector<uint8_t>(320, 0x55), 8000, 1, 320)));
    }
    mp4_file f = w.finish();
    for (int t = 0; t < 2; ++t) {
      SCOPED_TRACE(t);
      std::string stbl = "moov/trak[" + std::to_string(t) + "]/mdia/minf/stbl/";
      EXPECT_EQ(4u, f.u32(f.find(stbl + "stco").body + 4));
      box stsc = f.find(stbl + "stsc");
      ASSERT_EQ(1u, f.u32(stsc.body + 4));
      EXPECT_EQ(1u, f.u32(stsc.body + 8));
      EXPECT_EQ(1u, f.u32(stsc.body + 12));
      EXPECT_EQ(1u, f.u32(stsc.body + 16));
    }
  }
}

TEST(Mp4Writer, AudioPayloadsLoseOnlyTheirOneUnitHeaderOrAdts) {
  // Builds the 4-byte unit header: 00 01, then half the size of the data behind it, low byte
  // first. A unit of 164 bytes carries 160 of data and the field holds 80, which is 0x50 0x00.
  auto unit_header = [](size_t unit) {
    uint16_t field = uint16_t((unit - 4) / 2);
    return std::vector<uint8_t>{0x00, 0x01, uint8_t(field), uint8_t(field >> 8)};
  };
  std::vector<uint8_t> one = unit_header(164);
  one.resize(164, 0xD5);
  std::vector<uint8_t> two = one;
  two.insert(two.end(), one.begin(), one.end());
  std::vector<uint8_t> wrong_field = one;
  // Turns the 80 into 81, so the header no longer matches the bytes behind it and must be treated
  // as sound data.
  wrong_field[2] ^= 1;
  uint8_t adts[7];
  // The length passed includes the header: 7 + 50 = 57, the size the payload is given just below.
  make_adts_header(adts, 1, 16000, 1, 7 + 50);
  std::vector<uint8_t> aac(adts, adts + 7);
  aac.resize(57, 0x21);
  std::vector<uint8_t> aac_no_adts(57, 0x21);

  struct row {
    const char *name;
    uint8_t codec;
    std::vector<uint8_t> payload;
    uint32_t sample_size;
    bool asc;
  };
  // In the second row the first header speaks for 160 bytes but 324 follow it, so nothing is
  // removed; taking away just the first header would leave the second inside the sound.
  const row rows[] = {
      {"one unit with its header", 1, one, 160, false},
      {"two units keep both headers", 1, two, 328, false},
      {"a header that does not cover the unit stays", 2, wrong_field, 164, false},
      {"AAC without its ADTS header", 10, aac, 50, true},
      {"AAC that has no ADTS header", 10, aac_no_adts, 57, false},
      {"FLAC as it comes", 200, one, 164, false},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    written_file w;
    ASSERT_EQ(0, w.put(video_frame(1, true, t0, nal_payload(0x65, 100))));
    ASSERT_EQ(0, w.put(audio_frame(r.codec, t0 + 1000, r.payload, 16000, 1, uint16_t(r.payload.size()))));
    mp4_file f = w.finish();
    box stsz = f.find("moov/trak[1]/mdia/minf/stbl/stsz");
    ASSERT_TRUE(stsz.found());
    EXPECT_EQ(r.sample_size, f.u32(stsz.body + 4));
    uint32_t at = f.u32(f.find("moov/trak[1]/mdia/minf/stbl/stco").body + 8);
    // Whatever is removed comes off the front, so the stored sample must equal the last
    // sample_size bytes of the payload.
    const uint8_t *tail = r.payload.data() + r.payload.size() - r.sample_size;
    EXPECT_EQ(0, std::memcmp(f.bytes().data() + at, tail, r.sample_size));
    if (r.codec == 10) {
      box esds = f.find("moov/trak[1]/mdia/minf/stbl/stsd/*/esds");
      ASSERT_TRUE(esds.found());
      // The decoder specific info takes 7 bytes, a 5-byte tag and length plus 2 of configuration.
      // Without an ADTS header there is nothing to derive it from, and the descriptor shrinks from
      // 34 to 27.
      EXPECT_EQ(r.asc ? 8u + 4 + 5 + 34 : 8u + 4 + 5 + 27, esds.size);
      EXPECT_EQ(0x03, f.bytes()[esds.body + 4]);
      EXPECT_EQ(r.asc ? 34 : 27, f.bytes()[esds.body + 8]);
      EXPECT_EQ(2u, f.u16(esds.body + 9)) << "ES id is the track id";
      if (r.asc) {
        // Decoder specific info: AAC LC (2), 16 kHz (index 8), mono.
        const uint8_t *dsi = f.bytes().data() + esds.body + 4 + 5 + 3 + 5 + 13;
        EXPECT_EQ(0x05, dsi[0]);
        EXPECT_EQ(2, dsi[4]);
        // Object type 2, rate index 8 and one channel are packed across the byte border: the index
        // gives its upper three bits to the first byte and its lowest bit to the second, making
        // 0x14 0x08.
        EXPECT_EQ((2 << 3) | (8 >> 1), dsi[5]);
        EXPECT_EQ(((8 & 1) << 7) | (1 << 3), dsi[6]);
      }
    }
  }
}

TEST(Mp4Writer, BrandAndSampleEntryFollowTheVideoCodec) {
  struct row {
    const char *name;
    uint8_t codec;
    bool taken;
    const char *entry;
    uint32_t ftyp_size;
  };
  // ftyp is 16 bytes plus 4 for each compatible brand. H.264 files list avc1 as one brand more,
  // hence 32 against 28.
  const row rows[] = {
      {"H.264 codec 1", 1, true, "avc1", 32}, {"H.264 codec 2", 2, true, "avc1", 32},
      {"H.264 codec 9", 9, true, "avc1", 32}, {"H.265 codec 7", 7, true, "hvc1", 28},
      {"H.265 codec 8", 8, true, "hvc1", 28}, {"H.265 codec 10", 10, true, "hvc1", 28},
      {"Motion JPEG 4 refused", 4, false, "", 0}, {"Motion JPEG 5 refused", 5, false, "", 0},
      {"unknown codec 3 refused", 3, false, "", 0},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    written_file w;
    // The same payload goes in for each row, so the codec number in the frame header is the only
    // thing that can decide between the sample entries.
    int rc = w.put(video_frame(r.codec, true, t0, nal_payload(0x26, 100)));
    EXPECT_EQ(r.taken ? 0 : -1, rc);
    mp4_file f = w.finish();
    if (!r.taken) {
      EXPECT_TRUE(f.bytes().empty()) << "no track, no file content";
      continue;
    }
    auto top = f.top();
    ASSERT_GE(top.size(), 4u);
    EXPECT_EQ("ftyp", top[0].type);
    EXPECT_EQ(r.ftyp_size, top[0].size);
    bool avc1_brand = false;
    // Compatible brands begin at 16, behind the box header, the major brand and the minor version.
    for (uint64_t at = 16; at < top[0].size; at += 4) avc1_brand |= f.tag(at) == "avc1";
    EXPECT_EQ(r.ftyp_size == 32, avc1_brand);
    EXPECT_EQ("free", top[1].type);
    // The empty 8-byte box holds room directly before mdat, so that both headers together can
    // become one 16-byte mdat header when the data outgrows 32 bits.
    EXPECT_EQ(8u, top[1].size);
    EXPECT_EQ("mdat", top[2].type);
    // The start code has become a length prefix of the same 4 bytes, so 104 bytes of payload
    // remain 104 in the file.
    EXPECT_EQ(8u + 100 + 4, top[2].size);
    EXPECT_EQ("moov", top[3].type);
    box entry = f.find("moov/trak/mdia/minf/stbl/stsd/*");
    EXPECT_EQ(r.entry, entry.type);
    // No parameter sets in this payload: the entry stands without a
    // configuration box.
    EXPECT_EQ(86u, entry.size);
  }
  // A stream that changes family mid-file is refused, not mixed into the
  // track.
  written_file w;
  // Codec 2 belongs to the same family as codec 1 and may continue the track. The refused frame
  // between them leaves no trace: the gap counts from the first frame to the third, 80 ms or 7200
  // units, and the last sample repeats it.
  ASSERT_EQ(0, w.put(video_frame(1, true, t0, nal_payload(0x65, 100))));
  EXPECT_EQ(-1, w.put(video_frame(7, true, t0 + 40000, nal_payload(0x26, 100))));
  EXPECT_EQ(0, w.put(video_frame(2, false, t0 + 80000, nal_payload(0x41, 100))));
  mp4_file f = w.finish();
  EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{2, 7200}}), f.stts(0));
}

TEST(Mp4Writer, RefusesMalformedFrames) {
  written_file w;
  std::vector<uint8_t> good = video_frame(1, true, t0, nal_payload(0x65, 100));
  std::vector<uint8_t> no_magic = good;
  no_magic[0] = 'X';
  std::vector<uint8_t> cut = good;
  cut.resize(cut.size() - 1);  // payload length promises one byte more
  EXPECT_EQ(-1, w.writer.write_frame(nullptr, 0));
  // One byte short of the 40-byte header, so the call has to fail before any header field is
  // looked at.
  EXPECT_EQ(-1, w.writer.write_frame(good.data(), 39));
  EXPECT_EQ(-1, w.put(no_magic));
  EXPECT_EQ(-1, w.put(cut));
  // A correct frame is still taken after four refusals, so a refused frame must not put the writer
  // into a failed state.
  ASSERT_EQ(0, w.put(good));
  // The unit length passed is 0, which leaves nothing to divide the payload by.
  for (uint8_t codec : {4, 5, 6, 7, 36, 37, 38, 39}) {
    SCOPED_TRACE(int(codec));
    // Every G.726 rate refuses a frame whose units cannot be counted.
    EXPECT_EQ(-1, w.put(audio_frame(codec, t0 + 1000, std::vector<uint8_t>(84, 0x11), 8000, 1, 0)));
  }
  // The sample rate becomes the track's time scale, and durations could not be expressed in a
  // scale of 0.
  EXPECT_EQ(-1, w.put(audio_frame(1, t0 + 1000, std::vector<uint8_t>(84, 0x11), 0, 1, 84))) << "no sample rate";
  mp4_file f = w.finish();
  // The checks have to come before the track is created; otherwise the file would hold an audio
  // track without samples.
  EXPECT_FALSE(f.find("moov/trak[1]").found()) << "no audio track was made";
  EXPECT_TRUE(f.find("moov/trak[0]").found());
}

TEST(Mp4Writer, OpenAndWriteErrorsAreReturned) {
  temp_dir dir;
  mp4_box_writer w;
  EXPECT_EQ(-1, w.open(nullptr));
  // A path that cannot be created gives -2, set apart from the -1 for a null path or a folder.
  EXPECT_EQ(-2, w.open(dir.path("missing/out.mp4").c_str()));
  EXPECT_EQ(-1, w.open(dir.dir.c_str())) << "a folder is no file";
  ASSERT_EQ(0, w.open(dir.path("a.mp4").c_str()));
  // The second open reports success yet keeps the first file, so b.mp4 must not even be created. A
  // caller who wants another file has to finalize first.
  EXPECT_EQ(0, w.open(dir.path("b.mp4").c_str())) << "already open: nothing changes";
  EXPECT_EQ(0, w.finalize());
  EXPECT_EQ(0u, read_file(dir.path("a.mp4")).size()) << "opened and finalized without a frame: empty";
  EXPECT_FALSE(std::ifstream(dir.path("b.mp4")).good());

  // A full device: the samples cannot reach the disk.
  mp4_box_writer full;
  // /dev/full can be opened like a file, but every write that reaches it fails for lack of space,
  // which makes the error repeatable without filling a disk.
  ASSERT_EQ(0, full.open("/dev/full"));
  int first_failure = -1;
  // Buffering hides the error at first, so the loop looks for the call that reports it and stops
  // there. The size passed is 40 bytes of header, 4 of start code and 200,000 of data.
  for (int i = 0; i < 8 && first_failure < 0; ++i)
    if (full.write_frame(video_frame(1, i == 0, t0 + 40000u * i, nal_payload(0x65, 200000)).data(),
                         40 + 200004) != 0)
      first_failure = i;
  EXPECT_GE(first_failure, 1) << "the first frames fit the buffer, a later one must fail";
  // The earlier write error is remembered: finalizing must not report success for a file that
  // lacks samples.
  EXPECT_EQ(-1, full.finalize());

  // The record file hands the failure on, from write_frame and from close.
  CYdMP4RecordFile rf;
  // The second argument picks the direction: 0 writes a new file, and the reader tests pass 1 to
  // read one.
  ASSERT_EQ(0, rf.open("/dev/full", 0, false, nullptr));
  int rc = 0;
  for (int i = 0; i < 8 && rc == 0; ++i) {
    auto f = video_frame(1, i == 0, t0 + 40000u * i, nal_payload(0x65, 200000));
    rc = rf.write_frame(f.data(), f.size());
  }
  EXPECT_EQ(-1, rc);
  EXPECT_EQ(-1, rf.close());
}

TEST(Mp4Writer, FrameIndexFollowsTheMovieBox) {
  written_file w;
  std::vector<std::vector<uint8_t>> frames;
  // The three frames cover the cases of the stored 48-byte start: a longer frame that is cut, an
  // audio frame of exactly 48 bytes, and one of 40 + 7 = 47 bytes that needs a zero at the end.
  frames.push_back(video_frame(1, true, t0, nal_payload(0x65, 30, 0x77)));
  frames.push_back(audio_frame(1, t0 + 5000, {0x00, 0x01, 0x02, 0x00, 9, 9, 9, 9}, 8000, 1, 8));
  frames.push_back(video_frame(1, false, t0 + 40000, nal_payload(0x41, 3)));  // shorter than 8 bytes
  for (size_t i = 0; i < frames.size(); ++i) {
    yd_frame_header h = yd_frame_header::from(frames[i].data());
    // Distinct sequence numbers tell the stored headers apart, so frames put in the wrong place
    // would not compare equal.
    h.set_sequence(uint32_t(100 + i));
    std::memcpy(frames[i].data(), h.bytes, 40);
    ASSERT_EQ(0, w.put(frames[i]));
  }
  mp4_file f = w.finish();
  auto top = f.top();
  ASSERT_EQ(5u, top.size());
  EXPECT_EQ("moov", top[3].type);
  box index = top[4];
  EXPECT_EQ("free", index.type);
  // 8 bytes of box header and 8 before the entries, then 24 per track and 48 per frame: 16 + 48 +
  // 144 = 208. As a free box it is skipped by players that do not know its content.
  EXPECT_EQ(16u + 2 * 24 + 3 * 48, index.size);
  EXPECT_EQ(index.offset + index.size, f.bytes().size());
  const uint8_t *b = f.bytes().data();
  EXPECT_EQ(2u, f.u32(index.body));
  struct track_entry {
    uint32_t id, count;
    std::vector<size_t> frames;
  };
  // Frames are grouped by track and not by arrival: the video track lists frames 0 and 2, and the
  // audio track lists frame 1.
  const track_entry tracks[] = {{1, 2, {0, 2}}, {2, 1, {1}}};
  uint64_t at = index.body + 8;
  for (const track_entry &t : tracks) {
    SCOPED_TRACE(t.id);
    // The index's own numbers are big-endian like the rest of the MP4, while the frame headers
    // copied into it keep their little-endian form.
    EXPECT_EQ(t.id, f.u32(at));
    EXPECT_EQ(t.count, f.u32(at + 4));
    EXPECT_EQ(48u * t.count, f.u32(at + 8));
    EXPECT_EQ(at, f.u64(at + 16)) << "the entry knows its own offset";
    at += 24;
    for (size_t k : t.frames) {
      // The frames are compared as they were handed in. The audio frame's 4-byte unit header must
      // therefore appear here, although the sample in mdat is stored without it.
      std::vector<uint8_t> want(frames[k].begin(), frames[k].begin() + std::min<size_t>(48, frames[k].size()));
      want.resize(48, 0);
      EXPECT_EQ(0, std::memcmp(b + at, want.data(), 48)) << "frame " << k;
      at += 48;
    }
  }
}

TEST(Mp4Writer, MdatHeaderTakesTheLargeFormBeyondFourGiB) {
  struct row {
    uint64_t payload;
    bool large;
  };
  // The 32-bit size includes the 8-byte header. A payload of 0xFFFFFFFF - 8 gives exactly
  // 0xFFFFFFFF and fits; one byte more needs the 64-bit form.
  const row rows[] = {{1000, false}, {0xFFFFFFFFull - 8, false}, {0xFFFFFFFFull - 7, true}, {5ull << 32, true}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.payload);
    temp_dir dir;
    mp4_box_writer w;
    ASSERT_EQ(0, w.open(dir.path("m.mp4").c_str()));
    // Leading bytes keep the header away from offset 0, so a patch that went to the start of the
    // file by mistake would be noticed.
    uint8_t lead[24] = {};
    w.write_bytes(lead, sizeof lead);
    atom_mdat mdat(&w);
    mdat.update_size();
    mdat.write();
    uint8_t tail[5] = {1, 2, 3, 4, 5};
    w.write_bytes(tail, 5);
    // Only the number is large: the header is rewritten for the stated size while five payload
    // bytes are really in the file, so the 4 GiB cases run quickly.
    ASSERT_EQ(0, mdat.set_payload_size(r.payload));
    ASSERT_EQ(0, w.finalize());
    mp4_file f(read_file(dir.path("m.mp4")));
    ASSERT_EQ(24u + 16 + 5, f.bytes().size()) << "patched in place";
    // Both forms fill the same 16 bytes. The large one is a single header with size 1 and the true
    // size at 32; the small one is an empty free box and a plain mdat header. The payload starts
    // at 40 either way, so sample offsets noted earlier stay right.
    if (r.large) {
      EXPECT_EQ(1u, f.u32(24));
      EXPECT_EQ("mdat", f.tag(28));
      EXPECT_EQ(r.payload + 16, f.u64(32));
    } else {
      EXPECT_EQ(8u, f.u32(24));
      EXPECT_EQ("free", f.tag(28));
      EXPECT_EQ(r.payload + 8, f.u32(32));
      EXPECT_EQ("mdat", f.tag(36));
    }
    EXPECT_EQ(5, f.bytes()[44]) << "writing went on at the end";
  }
}

// ---------------------------------------------------------------- ffmpeg

namespace {

struct timed_frame {
  std::vector<uint8_t> bytes;
  bool video;
  uint64_t time;
};

// Video at 40 ms with a few microseconds of jitter, AAC frames at their
// sample times, merged in time order as a stream delivers them.
std::vector<timed_frame> stream_frames(const std::vector<media_unit> &video, uint8_t codec,
                                       const std::vector<media_unit> &aac, int rate, int channels) {
  std::vector<timed_frame> out;
  for (size_t i = 0; i < video.size(); ++i) {
    // The jitter runs through 0, 7 and 14 microseconds, which keeps the times from falling on
    // exact 90 kHz ticks.
    uint64_t t = t0 + 40000 * i + (i % 3) * 7;
    out.push_back({video_frame(codec, video[i].key, t, video[i].payload), true, t});
  }
  for (size_t i = 0; i < aac.size(); ++i) {
    // An AAC frame lasts 1024 samples. Multiplying by i before dividing keeps the rounding error
    // below a microsecond for every frame: at 48 kHz frame 3 starts 64000 after the first, where
    // three rounded steps would give 63999.
    uint64_t t = t0 + 3000 + i * 1024 * 1000000ull / uint64_t(rate);
    // Only video frames precede the audio in out, so this index is the last video frame; the list
    // of video units must not be empty. Audio later than that frame is left out.
    if (t > out[video.size() - 1].time) break;
    out.push_back({audio_frame(10, t, aac[i].payload, uint32_t(rate), uint8_t(channels),
                               uint16_t(aac[i].payload.size())),
                   false, t});
  }
  // A stable sort keeps video ahead of audio at equal times, since video was added first.
  std::stable_sort(out.begin(), out.end(), [](const timed_frame &a, const timed_frame &b) { return a.time < b.time; });
  return out;
}

// One combination of encoder, codec number and sound. The name also becomes part of the test's
// name, so it may contain only letters, digits and underscores.
struct av_case {
  const char *name;
  const char *encoder;
  uint8_t codec;
  bool audio;
};

class Mp4Media : public ::testing::TestWithParam<av_case> {};

}  // namespace

TEST_P(Mp4Media, FfprobeSeesTheWrittenFramesAndFfmpegDecodesThem) {
  const av_case &c = GetParam();
  temp_dir dir;
  const int frames = 30, gop = 10;
  auto video = make_video(dir, c.encoder, frames, gop, 320, 240);
  ASSERT_EQ(size_t(frames), video.size());
  std::vector<media_unit> aac;
  // Two seconds of sound are more than the 1.16 seconds between the first and last video frame, so
  // stream_frames does the cutting and sound runs alongside the whole video.
  if (c.audio) aac = make_aac(dir, 48000, 1, 2.0);
  auto stream = stream_frames(video, c.codec, aac, 48000, 1);

  std::string path = dir.path("rec.mp4");
  CYdMP4RecordFile rf;
  ASSERT_EQ(0, rf.open(path.c_str(), 0, false, nullptr));
  std::vector<uint64_t> vtimes, atimes;
  for (const timed_frame &f : stream) {
    ASSERT_EQ(0, rf.write_frame(f.bytes.data(), f.bytes.size()));
    (f.video ? vtimes : atimes).push_back(f.time);
  }
  uint64_t b = 0, e = 0;
  // Asked while the file is still being written, the range is given in the frames' own absolute
  // times, from the first video frame to the latest frame of either kind.
  ASSERT_EQ(0, rf.time_range(b, e));
  EXPECT_EQ(vtimes.front(), b);
  EXPECT_EQ(stream.back().time, e);
  // The movie box is written at the end, so ffprobe can read the file only after it is closed.
  ASSERT_EQ(0, rf.close());

  auto vp = probe_packets(path, "v");
  ASSERT_EQ(vtimes.size(), vp.size());
  for (size_t i = 0; i < vp.size(); ++i) {
    SCOPED_TRACE("video packet " + std::to_string(i));
    // Times are stored in whole ticks and ffprobe prints whole microseconds, so the tolerance is
    // one tick of the track plus one microsecond.
    EXPECT_NEAR(double(vtimes[i] - vtimes[0]) / 1e6, vp[i].pts_time, 1.0 / 90000 + 1e-6);
    EXPECT_EQ(video[i].key, vp[i].key);
  }
  auto ap = probe_packets(path, "a");
  ASSERT_EQ(atimes.size(), ap.size());
  for (size_t i = 0; i < ap.size(); ++i) {
    SCOPED_TRACE("audio packet " + std::to_string(i));
    // Audio is measured from its own first frame, because each track begins at 0 in the file; the
    // 3 ms by which sound starts later do not show in these times.
    EXPECT_NEAR(double(atimes[i] - atimes[0]) / 1e6, ap[i].pts_time, 1.0 / 48000 + 1e-6);
    EXPECT_TRUE(ap[i].key);
  }
  std::string messages;
  // Decodes everything and throws the result away. ffmpeg can report damaged frames and still exit
  // with 0, so the message text has to be empty as well.
  EXPECT_EQ(0, run("ffmpeg -v error -i '" + path + "' -f null -", &messages));
  EXPECT_EQ("", messages);

  std::string streams;
  run("ffprobe -v error -show_entries stream=codec_name,codec_tag_string,width,height,sample_rate -of csv=p=0 '" +
          path + "'",
      &streams);
  bool hevc = frame_codec::is_h265(c.codec);
  EXPECT_NE(std::string::npos, streams.find(hevc ? "hevc,hvc1,320,240" : "h264,avc1,320,240")) << streams;
  if (c.audio) {
    EXPECT_NE(std::string::npos, streams.find("aac,mp4a,48000")) << streams;
  }
  if (hevc) {
    mp4_file f(read_file(path));
    box hvcc = f.find("moov/trak/mdia/minf/stbl/stsd/*/hvcC");
    ASSERT_TRUE(hvcc.found());
    // hvcC has no version and flags word, so the decoder configuration starts right at the body
    // and the indices below count from its first byte.
    const uint8_t *r = f.bytes().data() + hvcc.body;
    EXPECT_EQ(1, r[0]);
    EXPECT_EQ(1, r[1] & 0x1F) << "Main profile";
    EXPECT_EQ(0xF0, r[13] & 0xF0) << "reserved bits before the spatial segmentation";
    EXPECT_EQ(3, r[21] & 3) << "4-byte lengths";
    EXPECT_EQ(0xFC | 1, r[16]) << "4:2:0";
    EXPECT_EQ(3, r[22]) << "VPS, SPS and PPS arrays";
  }
}

INSTANTIATE_TEST_SUITE_P(Recordings, Mp4Media,
                         ::testing::Values(av_case{"h264", "libx264", 1, false}, av_case{"h264_aac", "libx264", 1, true},
                                           av_case{"h265", "libx265", 7, false}, av_case{"h265_aac", "libx265", 8, true},
                                           av_case{"h265_codec10_aac", "libx265", 10, true}),
                         [](const ::testing::TestParamInfo<av_case> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- reader

TEST(Mp4Reader, ReadsBackWhatTheWriterWroteAndSeeksToKeyFrames) {
  // The codec numbers differ on purpose: 2 is written but 1 is expected back, because the file
  // records the H.264 family and not the number a frame came with.
  for (const av_case &c : {av_case{"h264", "libx264", 2, true}, av_case{"h265", "libx265", 7, true}}) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    auto video = make_video(dir, c.encoder, 30, 10, 320, 240);
    auto aac = make_aac(dir, 48000, 1, 2.0);
    auto stream = stream_frames(video, c.codec, aac, 48000, 1);
    std::string path = dir.path("rec.mp4");
    {
      CYdMP4RecordFile w;
      ASSERT_EQ(0, w.open(path.c_str(), 0, false, nullptr));
      for (const timed_frame &f : stream) ASSERT_EQ(0, w.write_frame(f.bytes.data(), f.bytes.size()));
    }  // destruction finishes the file
    CYdMP4RecordFile r;
    ASSERT_EQ(0, r.open(path.c_str(), 1, false, nullptr));
    // A file opened for reading refuses frames, and this format gives no index count.
    EXPECT_EQ(-1, r.write_frame(stream[0].bytes.data(), stream[0].bytes.size()));
    EXPECT_EQ(-1, r.index_count());
    std::vector<uint8_t> buf(1 << 20);
    std::vector<const timed_frame *> vin, ain;
    for (const auto &f : stream) (f.video ? vin : ain).push_back(&f);
    size_t vi = 0, ai = 0;
    for (;;) {
      // The size argument works both ways: it brings the buffer's capacity in and takes the
      // frame's size out. It must be set again before each call, or the next frame would have only
      // the size of the last one as room.
      size_t cap = buf.size();
      if (r.read_frame(buf.data(), cap) != 0) break;
      yd_frame_header h = yd_frame_header::from(buf.data());
      ASSERT_TRUE(yd_frame_header::has_magic(buf.data()));
      ASSERT_EQ(40u + h.payload_length(), cap);
      const timed_frame *src;
      if (h.is_audio()) {
        ASSERT_LT(ai, ain.size());
        src = ain[ai];
        EXPECT_EQ(10, h.codec());
        EXPECT_EQ(48000u, h.sample_rate());
        EXPECT_EQ(1, h.channels());
        EXPECT_EQ(16, h.bits_per_sample());
        EXPECT_EQ(h.payload_length(), h.unit_length());
        EXPECT_EQ(ai, h.sequence());
        // Times come back relative to the start of the file, as t0 is not kept. The tolerance is
        // one 48 kHz tick, 20.8 microseconds, and for video below one 90 kHz tick, 11.1.
        EXPECT_NEAR(double(src->time - ain[0]->time), double(h.absolute_time()), 21.0);
        ++ai;
      } else {
        ASSERT_LT(vi, vin.size());
        src = vin[vi];
        EXPECT_EQ(frame_codec::is_h265(c.codec) ? 7 : 1, h.codec());
        EXPECT_EQ(video[vi].key ? 'I' : 'P', h.frame_type());
        EXPECT_EQ(320, h.width());
        EXPECT_EQ(240, h.height());
        EXPECT_EQ(0x1E, buf[36]);
        EXPECT_EQ(0x4E, buf[37]);
        EXPECT_EQ(0x01, buf[38]);
        EXPECT_EQ(0x00, buf[39]);
        EXPECT_EQ(vi, h.sequence());
        EXPECT_NEAR(double(src->time - vin[0]->time), double(h.absolute_time()), 12.0);
        ++vi;
      }
      EXPECT_EQ(h.absolute_time(), h.time_stamp());
      // The payload comes back byte for byte: start codes, ADTS header.
      ASSERT_EQ(src->bytes.size(), cap);
      EXPECT_EQ(0, std::memcmp(src->bytes.data() + 40, buf.data() + 40, cap - 40));
    }
    EXPECT_EQ(vin.size(), vi);
    EXPECT_EQ(ain.size(), ai);

    uint64_t b = 1, e = 0;
    ASSERT_EQ(0, r.time_range(b, e));
    EXPECT_EQ(0u, b);
    // The range ends where the last frame ends, not where it starts: 30 frames of 40 ms give 1.2
    // seconds although the last one begins at 1.16.
    EXPECT_NEAR(30 * 40000.0, double(e), 100.0);

    struct seek_row {
      uint64_t target_us;
      size_t key_frame;
    };
    // Key frames sit at 0, 10 and 20, and a seek lands on the last one at or before the target:
    // frame 15 leads to 10 and frame 9 back to 0. A target far beyond the end gives the last key
    // frame and is no error.
    const seek_row seeks[] = {{0, 0}, {15 * 40000 + 1000, 10}, {10 * 40000 + 999, 10}, {29 * 40000, 20},
                              {9 * 40000, 0}, {3600000000ull, 20}};
    for (const seek_row &s : seeks) {
      SCOPED_TRACE("seek " + std::to_string(s.target_us));
      ASSERT_EQ(0, r.seek(s.target_us));
      size_t cap;
      yd_frame_header h;
      // Sound near the target may be handed out before the key frame, so audio frames are passed
      // over; the first video frame after a seek must be one a decoder can start with.
      do {
        cap = buf.size();
        ASSERT_EQ(0, r.read_frame(buf.data(), cap));
        h = yd_frame_header::from(buf.data());
      } while (h.is_audio());
      EXPECT_EQ('I', h.frame_type());
      EXPECT_NEAR(double(vin[s.key_frame]->time - vin[0]->time), double(h.absolute_time()), 12.0);
    }
    // A buffer too small for the next frame: a failure, not an overrun.
    ASSERT_EQ(0, r.seek(0));
    // Room for the 40-byte header and a single payload byte. On failure the size needed is written
    // back into this variable, which then serves to allocate the fitting buffer.
    size_t tiny = 41;
    EXPECT_EQ(-1, r.read_frame(buf.data(), tiny));
    // The frame stays next, and its size is reported for a larger buffer.
    ASSERT_GT(tiny, 41u);
    std::vector<uint8_t> fitting(tiny);
    size_t cap = fitting.size();
    EXPECT_EQ(0, r.read_frame(fitting.data(), cap));
    EXPECT_EQ(fitting.size(), cap);
    EXPECT_EQ(0, r.close());
  }
}

TEST(Mp4Reader, TimeBasesOfFilesMadeByFfmpeg) {
  struct row {
    const char *name;
    const char *args;
    int frames;
    uint64_t step_us;
  };
  // 25 fps in MP4 comes with ffmpeg's 1/12800 time base; a 1/25 base has
  // fewer than 1000 ticks per second.
  const row rows[] = {
      {"1/12800", "-r 25", 10, 40000},
      {"1/25", "-r 25 -video_track_timescale 25", 10, 40000},
      {"1/10", "-r 10 -video_track_timescale 10", 5, 100000},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    temp_dir dir;
    std::string path = dir.path("t.mp4");
    std::string out;
    // The exit status is checked first, so a missing encoder shows up with ffmpeg's own message
    // and not as a reader error.
    ASSERT_EQ(0, run(std::string("ffmpeg -v error -y -f lavfi -i testsrc2=size=160x120 ") + r.args +
                         " -frames:v " + std::to_string(r.frames) + " -c:v libx264 -bf 0 -g 5 -x264-params scenecut=0 '" + path + "'",
                     &out))
        << out;
    CYdMP4RecordFile rf;
    ASSERT_EQ(0, rf.open(path.c_str(), 1, false, nullptr));
    std::vector<uint8_t> buf(1 << 20);
    int n = 0;
    for (;; ++n) {
      size_t cap = buf.size();
      if (rf.read_frame(buf.data(), cap) != 0) break;
      yd_frame_header h = yd_frame_header::from(buf.data());
      // Exact equality is possible here: each step is a whole number of ticks and of microseconds,
      // such as 512 ticks of 1/12800 or one of 1/25 for 40000.
      EXPECT_EQ(uint64_t(n) * r.step_us, h.absolute_time()) << "frame " << n;
      EXPECT_EQ(n % 5 == 0 ? 'I' : 'P', h.frame_type());
      // In-band start codes replace the length prefixes.
      EXPECT_EQ(0, buf[40] | buf[41] | buf[42]);
      // Together with the three zeros before it this is a complete 4-byte start code, at 40 right
      // behind the frame header.
      EXPECT_EQ(1, buf[43]);
    }
    EXPECT_EQ(r.frames, n);
    uint64_t b, e;
    ASSERT_EQ(0, rf.time_range(b, e));
    EXPECT_EQ(uint64_t(r.frames) * r.step_us, e);
    // The target lies a little after the start of frame 3. With a key frame every 5 frames the one
    // before it is frame 0.
    ASSERT_EQ(0, rf.seek(3 * r.step_us + 1000));
    size_t cap = buf.size();
    ASSERT_EQ(0, rf.read_frame(buf.data(), cap));
    EXPECT_EQ(0u, yd_frame_header::from(buf.data()).absolute_time()) << "the key frame before frame 3";
  }
}

TEST(Mp4Reader, RefusesFilesItCannotHandOut) {
  struct row {
    const char *name;
    const char *ffmpeg_args;
    bool opens;
  };
  // One track that cannot be expressed as a frame refuses the whole file: H.264 with MP3 or Opus
  // does not open as silent video. A file with sound alone is refused as well, while Motion JPEG
  // with FLAC shows that formats the writer does not take can still be read.
  const row rows[] = {
      {"audio only", "-f lavfi -i sine=duration=1 -c:a aac", false},
      {"MP3 beside H.264", "-f lavfi -i testsrc2=size=160x120 -f lavfi -i sine=duration=1 -t 1 -c:v libx264 -c:a libmp3lame",
       false},
      {"Opus beside H.264",
       "-f lavfi -i testsrc2=size=160x120 -f lavfi -i sine=duration=1 -t 1 -c:v libx264 -c:a libopus -strict -2", false},
      {"Motion JPEG with FLAC",
       "-f lavfi -i testsrc2=size=160x120 -f lavfi -i sine=duration=1 -t 1 -c:v mjpeg -c:a flac -strict -2", true},
      {"MPEG-4 Visual video", "-f lavfi -i testsrc2=size=160x120 -t 1 -c:v mpeg4", false},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    temp_dir dir;
    std::string path = dir.path("x.mp4");
    std::string out;
    // ffmpeg has to succeed first; otherwise open would fail because the file is missing, and the
    // refusal would prove nothing.
    ASSERT_EQ(0, run(std::string("ffmpeg -v error -y ") + r.ffmpeg_args + " '" + path + "'", &out)) << out;
    CYdMP4RecordFile rf;
    EXPECT_EQ(r.opens ? 0 : -1, rf.open(path.c_str(), 1, false, nullptr));
    if (r.opens) {
      std::vector<uint8_t> buf(1 << 20);
      size_t cap = buf.size();
      bool saw_audio = false, saw_video = false;
      // The assignment inside the call restores the full capacity each round and still passes cap
      // itself, so the frame's size is written back to it.
      while (rf.read_frame(buf.data(), (cap = buf.size())) == 0) {
        yd_frame_header h = yd_frame_header::from(buf.data());
        if (h.is_audio()) {
          saw_audio = true;
          EXPECT_EQ(200, h.codec());
        } else {
          saw_video = true;
          EXPECT_EQ(4, h.codec());
          // FF D8 is the start marker of a JPEG image; Motion JPEG frames have no length prefixes
          // to replace and begin with it directly behind the header.
          EXPECT_EQ(0xFF, buf[40]);
          EXPECT_EQ(0xD8, buf[41]) << "JPEG passes unchanged";
        }
      }
      EXPECT_TRUE(saw_audio && saw_video);
    }
  }
  CYdMP4RecordFile rf;
  temp_dir dir;
  // A missing file and a null path both give -1 when opened for reading.
  EXPECT_EQ(-1, rf.open(dir.path("none.mp4").c_str(), 1, false, nullptr));
  EXPECT_EQ(-1, rf.open(nullptr, 1, false, nullptr));
}

// ---------------------------------------------------------------- record file
