// Pictures, picture saving and the audio conversions, checked against
// ffmpeg as the independent decoder and reader.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "audio_codec.h"
#include "record_test_util.h"
#include "yd_picture.h"

using namespace yd_cloud;
using namespace record_test;

namespace {

// Opening for output truncates, so a name can be reused within one temp_dir without old bytes
// remaining behind the new ones.
void write_raw(const std::string &path, const void *data, size_t n) {
  std::ofstream f(path, std::ios::binary);
  f.write(static_cast<const char *>(data), std::streamsize(n));
}

// An odd last byte is dropped. The bytes are taken in the host's order, so the s16le files ffmpeg
// writes read correctly on a little-endian machine.
std::vector<int16_t> as_samples(const std::vector<uint8_t> &bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// A failed run is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value; the test goes on and meets the missing output later. With -v error a good run prints
// nothing, which lets a caller compare the result with an empty string. -y allows output names to
// be reused.
std::string ffmpeg(const std::string &args) {
  std::string out;
  int rc = run("ffmpeg -nostdin -hide_banner -v error -y " + args, &out);
  EXPECT_EQ(0, rc) << args << "\n" << out;
  return out;
}

// ---------------------------------------------------------------- G.711

struct law_case {
  const char *name;  // ffmpeg's format name
  g711_law law;
};
// Law 0 is A-law and 1 is µ-law. The codec functions take the law by pointer, so the tests pass
// the address of the table's field.
const law_case kLaws[] = {{"alaw", 0}, {"mulaw", 1}};

// A G.711 code is one byte, so the 256 values in the file cover the whole input range and the
// expansion can be compared exactly, with no tolerance.
TEST(G711, EveryCodeExpandsAsFfmpegDecodesIt) {
  temp_dir dir;
  std::vector<uint8_t> codes(256);
  for (int i = 0; i < 256; ++i) codes[size_t(i)] = uint8_t(i);
  write_raw(dir.path("codes"), codes.data(), codes.size());
  for (const law_case &c : kLaws) {
    ffmpeg(std::string("-f ") + c.name + " -ar 8000 -ac 1 -i '" + dir.path("codes") + "' -f s16le '" +
           dir.path("pcm") + "'");
    std::vector<int16_t> want = as_samples(read_file(dir.path("pcm")));
    ASSERT_EQ(256u, want.size()) << c.name;
    std::vector<int16_t> ours(256);
    EXPECT_EQ(256, g711_expand(&c.law, codes.data(), 256, ours.data()));
    for (int i = 0; i < 256; ++i) EXPECT_EQ(want[size_t(i)], ours[size_t(i)]) << c.name << " code " << i;
  }
}

// The width of the quantisation step a decoded value sits in.
int step_of(g711_law law, int16_t decoded) {
  // Widened to int first, because the magnitude of -32768 does not fit 16 bits.
  int m = std::abs(int(decoded));
  if (law == 0) {
    if (m < 512) return 16;
    // The search doubles the bound until it lies above the magnitude: 1008 is not below 512 but is
    // below 1024, so seg is 2 and the result 32. The largest decoded value, 32256, reaches seg 7
    // and gives 1024.
    int seg = 1;
    while (m >= (256 << seg)) ++seg;
    return 16 << (seg - 1);
  }
  // µ-law segments are found on the magnitude plus its bias of 132. For 988 that is 1120, which
  // passes 512 and 1024 but not 2048, so seg is 2 and the result 32; for 32124 it is 512.
  int seg = 0;
  while (m + 132 >= (256 << (seg + 1)) && seg < 7) ++seg;
  return 8 << seg;
}

TEST(G711, OurCodesDecodeInFfmpegWithinOneStepOfTheSource) {
  temp_dir dir;
  std::vector<int16_t> all;
  // The counter is an int because a 16-bit one could never pass 32767 to end the loop.
  for (int v = -32768; v <= 32767; ++v) all.push_back(int16_t(v));
  for (const law_case &c : kLaws) {
    std::vector<uint8_t> codes(all.size());
    // The length goes in as bytes and the result comes back as codes: 131072 bytes give 65536
    // codes.
    ASSERT_EQ(int(all.size()), g711_compress(&c.law, all.data(), int(all.size() * 2), codes.data()));
    write_raw(dir.path("ours"), codes.data(), codes.size());
    ffmpeg(std::string("-f ") + c.name + " -ar 8000 -ac 1 -i '" + dir.path("ours") + "' -f s16le '" +
           dir.path("back") + "'");
    std::vector<int16_t> back = as_samples(read_file(dir.path("back")));
    ASSERT_EQ(all.size(), back.size());
    // µ-law's largest code stands for everything beyond its last decision
    // level; such samples come back as that code.
    const int ulaw_top = 32124;
    size_t bad = 0;
    for (size_t i = 0; i < all.size(); ++i) {
      int src = all[i];
      // The bound is 32124 + 512 = 32636. A louder sample such as 32767 has to come back as
      // exactly 32124 with the source's sign, since the ordinary tolerance does not apply beyond
      // the last level.
      if (c.law != 0 && std::abs(src) > ulaw_top + step_of(1, int16_t(ulaw_top))) {
        if (back[i] != (src < 0 ? -ulaw_top : ulaw_top)) ++bad;
        continue;
      }
      if (std::abs(int(back[i]) - src) > step_of(c.law, back[i])) {
        // Prints the first four differences and merely counts the rest, so a broken table does not
        // produce tens of thousands of messages. The count is checked after the loop.
        if (++bad < 5) ADD_FAILURE() << c.name << " " << src << " came back as " << back[i];
      }
    }
    EXPECT_EQ(0u, bad) << c.name;
  }
}

TEST(G711, KnownCodesCountsAndRoundTrips) {
  struct row {
    g711_law law;
    int16_t pcm;
    uint8_t code;
    int16_t back;
  };
  // Each row is checked in both directions. A-law has no code for zero, so 0 comes back as 8 and
  // -1 as -8, while µ-law returns 0 exactly. The rows for 32767 and -32768 pin the clipping at
  // both ends.
  const row rows[] = {
      {0, 0, 0xD5, 8},      {1, 0, 0xFF, 0},          {0, 32767, 0xAA, 32256}, {1, 32767, 0x80, 32124},
      {0, -32768, 0x2A, -32256}, {1, -32768, 0x00, -32124}, {0, 1000, 0xFA, 1008},   {1, 1000, 0xCE, 988},
      {0, -1, 0x55, -8},
  };
  for (const row &r : rows) {
    uint8_t code = 0;
    EXPECT_EQ(1, g711_compress(&r.law, &r.pcm, 2, &code));
    EXPECT_EQ(r.code, code) << r.law << " " << r.pcm;
    int16_t back = 0;
    EXPECT_EQ(1, g711_expand(&r.law, &code, 1, &back));
    EXPECT_EQ(r.back, back) << r.law << " " << r.pcm;
  }
  // An odd byte count ignores the last byte; counts of nothing do no work.
  const int16_t pcm[3] = {100, 200, 300};
  uint8_t out[3] = {0x11, 0x11, 0x11};
  g711_law alaw = 0;
  // Five bytes hold two whole samples, so two codes are written and the marker in out[2] must
  // survive. A single byte holds none and gives 0.
  EXPECT_EQ(2, g711_compress(&alaw, pcm, 5, out));
  EXPECT_EQ(0x11, out[2]);
  EXPECT_EQ(0, g711_compress(&alaw, pcm, 1, out));
  int16_t expanded[2] = {7, 7};
  EXPECT_EQ(0, g711_expand(&alaw, out, 0, expanded));
  // A negative count is handed back as it came and nothing is written, which the untouched 7
  // confirms.
  EXPECT_EQ(-4, g711_expand(&alaw, out, -4, expanded));
  EXPECT_EQ(7, expanded[0]);
}

// ---------------------------------------------------------------- AAC

TEST(Aac, ErrorNamesAndHeaderOfTheSetUp) {
  EXPECT_STREQ("No error", aac_error_name(0));
  EXPECT_STREQ("Unsupported parameter", aac_error_name(0x22));
  EXPECT_STREQ("Encoding error", aac_error_name(0x60));
  EXPECT_STREQ("End of file", aac_error_name(0x80));
  EXPECT_STREQ("Unknown error", aac_error_name(0x61));

  struct row {
    int rate, channels;
    int64_t bit_rate;
    int32_t pcm_frame;
  };
  // pcm_frame is in bytes: 1024 samples for each channel at two bytes, so 2048 for mono and 4096
  // for stereo. At 8000 Hz the stereo row expects four times the mono bit rate, not twice.
  const row rows[] = {{8000, 1, 128000, 2048}, {8000, 2, 512000, 4096}, {16000, 1, 256000, 2048}};
  for (const row &r : rows) {
    aac_encoder enc = open_aac_encoder(r.rate, r.channels, 16);
    ASSERT_TRUE(enc) << r.rate << "/" << r.channels;
    EXPECT_EQ(r.bit_rate, enc.bit_rate);
    EXPECT_EQ(r.pcm_frame, enc.pcm_frame_size);
  }
  // Rates ADTS cannot name and channel counts the encoder does not take.
  for (auto [rate, channels] : {std::pair{8001, 1}, std::pair{8000, 0}, std::pair{8000, 9}}) {
    // A refused set-up is reported by the object testing false, with its frame size left at 0.
    aac_encoder enc = open_aac_encoder(rate, channels, 16);
    EXPECT_FALSE(enc) << rate << "/" << channels;
    EXPECT_EQ(0, enc.pcm_frame_size);
  }
}

TEST(Aac, AdtsHeaderFields) {
  uint8_t h[7];
  // The last argument is the payload length without the header, so the length field read back
  // below has to be 300 + 7 = 307.
  ASSERT_TRUE(write_adts_header(h, 44100, 2, 300));
  EXPECT_EQ(0xFF, h[0]);
  // The low bits of this byte say MPEG-4, layer 0 and no checksum, which is why the header is 7
  // bytes and not 9.
  EXPECT_EQ(0xF1, h[1]);
  EXPECT_EQ(1, h[2] >> 6);                 // LC
  EXPECT_EQ(4, (h[2] >> 2) & 0x0F);        // 44100
  // The three-bit channel field is split: its top bit ends the third byte and its other two begin
  // the fourth.
  EXPECT_EQ(2, ((h[2] & 1) << 2) | (h[3] >> 6));
  // The 13-bit length spans three bytes as 2, 8 and 3 bits. For 307 they hold 0, 38 and 3, and 38
  // * 8 + 3 = 307.
  EXPECT_EQ(307u, (unsigned(h[3] & 3) << 11) | (unsigned(h[4]) << 3) | (h[5] >> 5));
  // 0x1FFF is the largest value 13 bits hold, so a payload of that size plus its header cannot be
  // written. The next rate, 12345, has no index in the ADTS table.
  EXPECT_FALSE(write_adts_header(h, 44100, 2, 0x1FFF));
  EXPECT_FALSE(write_adts_header(h, 12345, 1, 10));
}

double lagged_snr_db(const std::vector<int16_t> &src, const std::vector<int16_t> &got, size_t lag, size_t from,
              size_t count) {
  // Plain pointers: the suites' code is not optimised, and the vectors'
  // accessors, called for each sample of each lag tried, were most of the
  // suite's processor time.
  const int16_t *a = src.data() + from, *b = got.data() + from + lag;
  // Both ranges are read without bounds checks: the caller ensures that from + count fits the
  // source and from + count + lag fits the decoded samples. The noise has a floor of 1e-9, so
  // identical signals give a large finite ratio instead of a division by zero.
  double sig = 0, noise = 0;
  for (size_t i = 0; i < count; ++i) {
    double s = a[i], d = double(b[i]) - s;
    sig += s * s;
    noise += d * d;
  }
  return 10 * std::log10(sig / std::max(noise, 1e-9));
}

// Best signal-to-noise over the lags the encoder's priming may add.
double best_snr(const std::vector<int16_t> &src, const std::vector<int16_t> &got, int channels) {
  // This start value is returned when the decoded sound is too short for even lag 0, and it fails
  // any sensible floor.
  double best = -100;
  size_t frames = src.size() / size_t(channels);
  // Skips the first 4096 frames, where the encoder is still starting up, and compares half the
  // source's length. The window stays inside the source only if that has at least 8192 frames;
  // 16000 frames give 4096 to 12096.
  size_t from = 4096 * size_t(channels), count = (frames / 2) * size_t(channels);
  for (size_t lag = 0; lag <= 4096; ++lag) {
    // Lags move by whole frames, so in stereo a lag of 3 means 6 samples. A shift by single
    // samples would set left against right and could hide swapped channels.
    size_t l = lag * size_t(channels);
    if (from + count + l > got.size()) break;
    best = std::max(best, lagged_snr_db(src, got, l, from, count));
  }
  return best;
}

TEST(Aac, OurStreamDecodesInFfmpegInWholeFramesAboveTheFloor) {
  // Two tones well inside the band of each rate. The encoder reaches about
  // 45-55 dB on them at the bit rates the set-up asks; the floor of 30 dB
  // leaves room for encoder changes and still fails on a wrong sample
  // order, a lost frame or misplaced channels.
  const double kFloorDb = 30.0;
  struct row {
    int rate, channels;
  };
  const row rows[] = {{8000, 1}, {16000, 1}, {44100, 2}};
  temp_dir dir;
  for (const row &r : rows) {
    SCOPED_TRACE(std::to_string(r.rate) + "/" + std::to_string(r.channels));
    ffmpeg("-f lavfi -i 'sine=frequency=440:sample_rate=" + std::to_string(r.rate) +
           ":duration=2' -f lavfi -i 'sine=frequency=900:sample_rate=" + std::to_string(r.rate) +
           ":duration=2' -filter_complex '" +
           // Stereo carries one tone per channel, so a channel mix-up shows.
           (r.channels == 2 ? "[0][1]amerge=inputs=2" : "[0][1]amix=inputs=2,volume=1.5") + "' -ac " +
           std::to_string(r.channels) + " -f s16le '" + dir.path("src.pcm") + "'");
    std::vector<int16_t> src = as_samples(read_file(dir.path("src.pcm")));
    ASSERT_GT(src.size(), 8000u);
    aac_encoder enc = open_aac_encoder(r.rate, r.channels, 16);
    ASSERT_TRUE(enc);
    std::vector<std::vector<uint8_t>> frames;
    // The frame size is in bytes, so half of it is the sample count over all channels: 1024 for
    // mono and 2048 for stereo. The loop hands over one such block at a time, and the last one may
    // be shorter.
    size_t step = size_t(enc.pcm_frame_size) / 2;
    for (size_t at = 0; at < src.size(); at += step)
      ASSERT_EQ(0, enc.encode(src.data() + at, std::min(step, src.size() - at) * 2, frames));
    // A null block of length 0 drains the encoder. Without this call the samples it still holds
    // would be missing from the end of the stream.
    ASSERT_EQ(0, enc.encode(nullptr, 0, frames));
    const size_t drained = frames.size();
    EXPECT_EQ(0, enc.encode(nullptr, 0, frames));  // drained twice: nothing more
    EXPECT_EQ(drained, frames.size());
    // 16000 mono samples are 15 whole blocks and 640 samples more, so at least 16 frames must come
    // out; a count of 15 would mean the tail was lost.
    ASSERT_GT(frames.size(), src.size() / step);
    std::vector<uint8_t> stream;
    // Each frame carries its own ADTS header, so the frames simply joined together form a file
    // ffmpeg can read.
    for (auto &f : frames) stream.insert(stream.end(), f.begin(), f.end());
    write_raw(dir.path("ours.aac"), stream.data(), stream.size());

    std::string errors = ffmpeg("-i '" + dir.path("ours.aac") + "' -f s16le '" + dir.path("back.pcm") + "'");
    EXPECT_EQ("", errors);
    std::string probe;
    // ffprobe prints one line per decoded frame. Comparing the number of lines with the number of
    // frames written shows a frame that was dropped or split, which the sound comparison might
    // miss.
    ASSERT_EQ(0, run("ffprobe -v error -select_streams a -show_entries frame=nb_samples -of csv=p=0 '" +
                         dir.path("ours.aac") + "'",
                     &probe));
    std::istringstream lines(probe);
    std::string line;
    size_t counted = 0;
    while (std::getline(lines, line)) {
      EXPECT_EQ("1024", line);
      ++counted;
    }
    EXPECT_EQ(frames.size(), counted);
    std::string rate;
    run("ffprobe -v error -show_entries stream=sample_rate,channels -of csv=p=0 '" + dir.path("ours.aac") + "'",
        &rate);
    EXPECT_EQ(std::to_string(r.rate) + "," + std::to_string(r.channels) + "\n", rate);

    std::vector<int16_t> back = as_samples(read_file(dir.path("back.pcm")));
    double snr = best_snr(src, back, r.channels);
    EXPECT_GT(snr, kFloorDb);
    RecordProperty("snr_db_" + std::to_string(r.rate) + "_" + std::to_string(r.channels), std::to_string(snr));

    // Our decoder reads the same stream as ffmpeg does.
    aac_decoder dec;
    std::vector<int16_t> ours;
    // The decoder gets one frame per call and keeps its state between calls, while the samples
    // gather in the same vector. That allows a comparison with ffmpeg's whole output, position by
    // position and without a lag; a difference of 1 is allowed for rounding.
    for (auto &f : frames) ASSERT_GE(dec.decode(f.data(), f.size(), ours), 0);
    EXPECT_EQ(r.rate, dec.sample_rate());
    EXPECT_EQ(r.channels, dec.channels());
    ASSERT_EQ(back.size(), ours.size());
    size_t off = 0;
    for (size_t i = 0; i < ours.size(); ++i)
      if (std::abs(int(ours[i]) - int(back[i])) > 1) ++off;
    EXPECT_EQ(0u, off);
  }
}

// The same decoder gets bytes without a sync word, no bytes at all, and a valid header that
// announces more than the 16 bytes given. Each must return -1 and leave the output empty.
TEST(Aac, DecoderRefusesWhatIsNotAdts) {
  aac_decoder dec;
  std::vector<int16_t> out;
  const uint8_t junk[16] = {0x12, 0x34};
  EXPECT_EQ(-1, dec.decode(junk, sizeof junk, out));
  EXPECT_EQ(-1, dec.decode(nullptr, 0, out));
  uint8_t h[16];
  ASSERT_TRUE(write_adts_header(h, 8000, 1, 100));  // announces 107 bytes
  EXPECT_EQ(-1, dec.decode(h, sizeof h, out));
  EXPECT_TRUE(out.empty());
}

// ---------------------------------------------------------------- pictures

struct i420 {
  int w = 0, h = 0;
  std::vector<uint8_t> y, u, v;
};

// A test picture made by ffmpeg in planar 4:2:0 (chroma rounded up).
i420 make_i420(const temp_dir &dir, int w, int h, const std::string &source = "testsrc2") {
  std::string file = dir.path("pic.yuv");
  // lavfi's sources round odd sizes down; the scaler makes any size.
  ffmpeg("-f lavfi -i " + source + "=size=640x480 -vf scale=" + std::to_string(w) + ":" + std::to_string(h) +
         " -frames:v 1 -pix_fmt yuv420p -f rawvideo '" + file + "'");
  std::vector<uint8_t> all = read_file(file);
  i420 p;
  p.w = w;
  p.h = h;
  // Both chroma sizes round up: a 3x1 picture has 3 luma bytes and two chroma planes of 2 bytes, 7
  // in all.
  size_t luma = size_t(w) * size_t(h), chroma = size_t((w + 1) / 2) * size_t((h + 1) / 2);
  EXPECT_EQ(luma + 2 * chroma, all.size());
  // On a size mismatch the planes stay empty although w and h are set, so a caller can test the
  // luma plane before it indexes into it.
  if (all.size() != luma + 2 * chroma) return p;
  p.y.assign(all.begin(), all.begin() + long(luma));
  p.u.assign(all.begin() + long(luma), all.begin() + long(luma + chroma));
  p.v.assign(all.begin() + long(luma + chroma), all.end());
  return p;
}

// Gathers Y, U and V row by row and takes only the visible width of each row, so pictures with
// different strides can be compared byte for byte. An empty picture gives an empty vector.
std::vector<uint8_t> planes_of(const yd_picture &pic) {
  std::vector<uint8_t> out;
  const picture_buffer *b = pic.buffer();
  if (!b) return out;
  int cw = (b->width + 1) / 2, ch = (b->height + 1) / 2;
  for (int r = 0; r < b->height; ++r) out.insert(out.end(), b->y + r * b->y_stride, b->y + r * b->y_stride + b->width);
  for (const uint8_t *plane : {b->u, b->v})
    for (int r = 0; r < ch; ++r) out.insert(out.end(), plane + r * b->uv_stride, plane + r * b->uv_stride + cw);
  return out;
}

// The fixed numbers are the ones the decoded-frame test reads back from the picture; only the
// fisheye flag varies.
yd_frame_header video_header(bool fisheye) {
  yd_frame_header h;
  h.set_magic();
  h.set_frame_type('I');
  h.set_sequence(77);
  h.set_absolute_time(1700000000123456ull);
  h.set_time_stamp(987654321ull);
  h.set_video_flags(fisheye ? yd_frame_header::video_flag_fisheye : 0);
  return h;
}

TEST(Picture, DecodedPlanarAndNv12FramesGiveTheSameI420) {
  temp_dir dir;
  // 321x241 rounds both chroma sizes up, and 3x1 does so with a single row of chroma.
  for (auto [w, h] : {std::pair{64, 48}, std::pair{321, 241}, std::pair{3, 1}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    i420 src = make_i420(dir, w, h);
    ASSERT_FALSE(src.y.empty());
    std::vector<uint8_t> want = src.y;
    want.insert(want.end(), src.u.begin(), src.u.end());
    want.insert(want.end(), src.v.begin(), src.v.end());
    int cw = (w + 1) / 2, ch = (h + 1) / 2;

    // Planes with strides wider than the picture, as decoders hand them out.
    const int pad = 32;
    // For 3x1 the rows are 3 + 32 luma bytes, 2 + 32 in each chroma plane and 4 + 32 in the
    // interleaved one. A reader that ignored the strides would take in the zero padding and fail.
    std::vector<uint8_t> py(size_t(w + pad) * size_t(h)), pu(size_t(cw + pad) * size_t(ch)),
        pv(size_t(cw + pad) * size_t(ch)), puv(size_t(2 * cw + pad) * size_t(ch));
    for (int r = 0; r < h; ++r) std::memcpy(&py[size_t(r * (w + pad))], &src.y[size_t(r * w)], size_t(w));
    for (int r = 0; r < ch; ++r)
      for (int c = 0; c < cw; ++c) {
        pu[size_t(r * (cw + pad) + c)] = src.u[size_t(r * cw + c)];
        pv[size_t(r * (cw + pad) + c)] = src.v[size_t(r * cw + c)];
        puv[size_t(r * (2 * cw + pad) + 2 * c)] = src.u[size_t(r * cw + c)];
        puv[size_t(r * (2 * cw + pad) + 2 * c + 1)] = src.v[size_t(r * cw + c)];
      }
    // The frame only borrows the vectors' memory. Its data pointers have no buffer references
    // behind them, so av_frame_free releases the frame itself and not the planes.
    AVFrame *f = av_frame_alloc();
    f->width = w;
    f->height = h;
    f->format = AV_PIX_FMT_YUV420P;
    f->data[0] = py.data();
    f->linesize[0] = w + pad;
    f->data[1] = pu.data();
    f->linesize[1] = cw + pad;
    f->data[2] = pv.data();
    f->linesize[2] = cw + pad;
    yd_frame_header hdr = video_header(true);
    yd_picture planar(f, &hdr);
    // The frame is turned into NV12 once the planar picture has been built. Luma stays as it is,
    // the second plane now holds U and V alternately, and the third is cleared.
    f->format = AV_PIX_FMT_NV12;
    f->data[1] = puv.data();
    f->linesize[1] = 2 * cw + pad;
    f->data[2] = nullptr;
    f->linesize[2] = 0;
    yd_picture nv12(f, &hdr);
    av_frame_free(&f);

    for (const yd_picture *p : {&planar, &nv12}) {
      ASSERT_FALSE(p->empty());
      EXPECT_EQ(yd_picture::kind_decoded, p->kind);
      EXPECT_EQ(w, p->width());
      // Strides equal to the plane widths show that the picture holds packed rows of its own and
      // not the padded ones it was given.
      EXPECT_EQ(w, p->buffer()->y_stride);
      EXPECT_EQ(cw, p->buffer()->uv_stride);
      EXPECT_EQ(want, planes_of(*p));
      EXPECT_EQ(1700000000123456ull, p->absolute_time);
      EXPECT_EQ(987654321ull, p->time_stamp);
      EXPECT_EQ(77, p->frame_number);
      EXPECT_EQ('I', p->frame_type);
      EXPECT_EQ(1, p->fisheye);
    }
  }
}

TEST(Picture, PlanarFourTwoTwoFramesComeOutAsI420) {
  // Motion JPEG decodes to 4:2:2; the picture halves its chroma rows the way
  // ffmpeg's area scaler does (the mean of each pair of rows).
  temp_dir dir;
  const int w = 64, h = 48;
  ffmpeg("-f lavfi -i testsrc2=size=640x480 -vf scale=64:48 -frames:v 1 -pix_fmt yuv422p -f rawvideo '" +
         dir.path("a.yuv") + "'");
  ffmpeg("-f rawvideo -pix_fmt yuv422p -s 64x48 -i '" + dir.path("a.yuv") +
         "' -sws_flags area -pix_fmt yuv420p -f rawvideo '" + dir.path("b.yuv") + "'");
  std::vector<uint8_t> src = read_file(dir.path("a.yuv"));
  std::vector<uint8_t> want = read_file(dir.path("b.yuv"));
  ASSERT_EQ(size_t(w * h * 2), src.size());
  ASSERT_EQ(size_t(w * h * 3 / 2), want.size());
  AVFrame *f = av_frame_alloc();
  f->width = w;
  f->height = h;
  // The frame is labelled full range, while the reference was made without a range conversion. The
  // picture therefore has to average the chroma rows and leave the levels as they are.
  f->format = AV_PIX_FMT_YUVJ422P;
  f->data[0] = src.data();
  f->linesize[0] = w;
  f->data[1] = src.data() + w * h;
  // With 3072 luma bytes and 1536 in each chroma plane, U begins at 3072 and V at 4608.
  f->data[2] = src.data() + w * h + w * h / 2;
  f->linesize[1] = f->linesize[2] = w / 2;
  yd_frame_header hdr = video_header(false);
  yd_picture p(f, &hdr);
  av_frame_free(&f);
  std::vector<uint8_t> got = planes_of(p);
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(int(want[i]), int(got[i]), 1) << i;
}

TEST(Picture, ViewsPointIntoTheirParentAndStayInside) {
  picture_buffer *b = picture_buffer::make(9, 7);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(5, b->uv_stride);
  EXPECT_EQ(4, b->chroma_height());
  struct row {
    int x, y, w, h;
    bool ok;
    int at_x, at_y;  // where the view starts (even)
  };
  // An odd origin is rounded down to even so that luma and chroma stay aligned: (3,3) starts at
  // (2,2). The fit is judged on the requested position, so 3 + 6 = 9 is accepted and 4 + 6 = 10 is
  // not. Empty and negative rectangles are refused.
  const row rows[] = {{0, 0, 9, 7, true, 0, 0},  {3, 3, 6, 4, true, 2, 2},   {4, 2, 5, 5, true, 4, 2},
                      {4, 2, 6, 5, false, 0, 0}, {0, 0, 9, 8, false, 0, 0},  {0, 0, 0, 3, false, 0, 0},
                      {-2, 0, 4, 4, false, 0, 0}};
  for (const row &r : rows) {
    picture_buffer *v = picture_buffer::make_view(*b, r.x, r.y, r.w, r.h);
    EXPECT_EQ(r.ok, v != nullptr) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    if (!v) continue;
    // The view that starts at (2,2) begins 2 * 9 + 2 = 20 bytes into luma and 1 * 5 + 1 = 6 bytes
    // into each chroma plane.
    EXPECT_EQ(b->y + r.at_y * 9 + r.at_x, v->y);
    EXPECT_EQ(b->u + r.at_y / 2 * 5 + r.at_x / 2, v->u);
    EXPECT_EQ(b->v + r.at_y / 2 * 5 + r.at_x / 2, v->v);
    EXPECT_EQ(b->y_stride, v->y_stride);
    EXPECT_EQ(b->uv_stride, v->uv_stride);
    EXPECT_EQ(r.w, v->width);
    // A view points into its parent's planes, so each one is released before the parent is.
    picture_buffer::release(v);
  }
  picture_buffer::release(b);
}

TEST(Picture, AbsentInputsGiveEmptyPictures) {
  yd_frame_header hdr = video_header(false);
  AVFrame *f = av_frame_alloc();
  f->width = 16;
  f->height = 16;
  EXPECT_TRUE(yd_picture(nullptr, &hdr).empty());
  EXPECT_TRUE(yd_picture(f, &hdr).empty());  // no data
  // One array serves as all three planes: 256 bytes cover the 16x16 luma, and each 8x8 chroma
  // plane needs 64.
  uint8_t plane[256] = {};
  f->data[0] = f->data[1] = f->data[2] = plane;
  f->linesize[0] = 16;
  f->linesize[1] = f->linesize[2] = 8;
  EXPECT_TRUE(yd_picture(f, nullptr).empty());
  yd_picture ok(f, &hdr);
  EXPECT_FALSE(ok.empty());
  EXPECT_EQ(0, ok.fisheye);
  av_frame_free(&f);
}

TEST(Picture, CopyAddsAReferenceAndMoveEmptiesTheSource) {
  picture_buffer *b = picture_buffer::make(4, 4);
  ASSERT_NE(nullptr, b);
  // adopt takes over the reference that make returned without adding one. The copy then raises the
  // count to 2, the move leaves it at 2, and the end of the block brings it back to 1.
  yd_picture a = yd_picture::adopt(b, yd_picture::kind_decoded);
  a.absolute_time = 5;
  {
    yd_picture c = a;
    EXPECT_EQ(2, b->refs.load());
    EXPECT_EQ(5u, c.absolute_time);
    yd_picture m = std::move(c);
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(yd_picture::kind_empty, c.kind);
    EXPECT_EQ(0u, c.absolute_time);
    EXPECT_EQ(2, b->refs.load());
    EXPECT_EQ(b, m.buffer());
  }
  EXPECT_EQ(1, b->refs.load());
  yd_picture other;
  other = a;
  // Assignment had raised the count to 2, so dropping this holder must leave the buffer alive with
  // a single reference in the other picture.
  a.release();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(1, other.buffer()->refs.load());
}

// A BMP made by ffmpeg: the top half bright yellow, the bottom half dark blue.
std::vector<uint8_t> two_colour_bmp(const temp_dir &dir, int w, int h, const std::string &name) {
  // Even halves stacked, then brought to the size by the nearest-pixel
  // scaler (lavfi's sources round odd sizes down).
  ffmpeg("-f lavfi -i color=c=0xE0E020:size=16x16 -f lavfi -i color=c=0x102080:size=16x16 -filter_complex "
         "'vstack,scale=" + std::to_string(w) + ":" + std::to_string(h) + ":flags=neighbor' -frames:v 1 "
         "-pix_fmt bgr24 '" + dir.path(name) + "'");
  return read_file(dir.path(name));
}

// Writes the low byte first, as BMP headers store their numbers. The vector must already reach
// past at + 3.
void put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(CoverPicture, BottomUpAndTopDownBmpsGiveTheSameUprightPicture) {
  temp_dir dir;
  const int w = 3, h = 4;  // rows of 9 bytes padded to 12
  std::vector<uint8_t> bmp = two_colour_bmp(dir, w, h, "cover.bmp");
  ASSERT_GE(bmp.size(), 54u + 12u * h);
  // Byte 22 is the low byte of the height. A positive height means the bottom row is stored first,
  // and the top-down copy made further on relies on that.
  ASSERT_EQ(h, int(bmp[22]));  // ffmpeg writes bottom-up rows
  // ffmpeg's own I420 of the same picture is the reference for luma; its
  // scaler mixes the odd last chroma column with what lies beyond it, so
  // chroma comes from the same picture 4 wide (rows are one colour across).
  ffmpeg("-i '" + dir.path("cover.bmp") + "' -pix_fmt yuv420p -f rawvideo '" + dir.path("cover.yuv") + "'");
  std::vector<uint8_t> want = read_file(dir.path("cover.yuv"));
  std::vector<uint8_t> wide_bmp = two_colour_bmp(dir, 4, h, "wide.bmp");
  ffmpeg("-i '" + dir.path("wide.bmp") + "' -pix_fmt yuv420p -f rawvideo '" + dir.path("wide.yuv") + "'");
  std::vector<uint8_t> wide = read_file(dir.path("wide.yuv"));
  ASSERT_EQ(size_t(4 * h * 3 / 2), wide.size());
  ASSERT_EQ(size_t(w * h + 2 * 2 * (h / 2)), want.size());
  // Replaces the 8 chroma bytes behind the 12 luma bytes with those behind the 16 luma bytes of
  // the wider picture: want[12] comes from wide[16], and so on up to want[19] from wide[23].
  for (size_t i = size_t(w * h); i < want.size(); ++i) {
    size_t c = i - size_t(w * h);  // both are 2 chroma samples wide
    want[i] = wide[size_t(4 * h) + c];
  }

  // The same rows top-down with a negative height.
  std::vector<uint8_t> top_down = bmp;
  uint32_t off = uint32_t(bmp[10]) | uint32_t(bmp[11]) << 8;
  // Stored row r is taken from row h - 1 - r, padding included, which turns the bottom-up file
  // into a top-down one with the same content.
  for (int r = 0; r < h; ++r)
    std::memcpy(&top_down[off + size_t(r) * 12], &bmp[off + size_t(h - 1 - r) * 12], 12);
  put32(top_down, 22, uint32_t(-h));
  const std::vector<uint8_t> before = top_down;

  // Both files are read twice, and the top-down one is compared with a saved copy afterwards. A
  // reader that flipped rows or changed the height inside the caller's buffer would fail here.
  for (int round = 0; round < 2; ++round) {
    for (const std::vector<uint8_t> *file : {&bmp, &top_down}) {
      yd_picture p = make_cover_picture(file->data(), file->size());
      ASSERT_FALSE(p.empty());
      EXPECT_EQ(yd_picture::kind_cover, p.kind);
      EXPECT_EQ('I', p.frame_type);
      EXPECT_EQ(w, p.width());
      EXPECT_EQ(h, p.height());
      std::vector<uint8_t> got = planes_of(p);
      ASSERT_EQ(want.size(), got.size());
      // Both sides use BT.601 video range; rounding may differ by a little.
      for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(int(want[i]), int(got[i]), 3) << i;
      // Upright: the top row is the bright yellow one, the bottom the dark blue.
      EXPECT_GT(int(got[0]), int(got[size_t(w * (h - 1))]) + 80);
    }
  }
  EXPECT_EQ(before, top_down);
}

TEST(CoverPicture, MalformedOrShortBmpsGiveNoPicture) {
  temp_dir dir;
  std::vector<uint8_t> good = two_colour_bmp(dir, 8, 6, "good.bmp");
  // The unchanged file has to be accepted first; otherwise the refusals below would prove nothing
  // about the single change each case makes.
  ASSERT_FALSE(make_cover_picture(good.data(), good.size()).empty());
  uint32_t off = uint32_t(good[10]);
  struct change {
    const char *what;
    size_t at;
    uint32_t value;
    int bytes;  // 0: cut the file to `value` bytes instead
  };
  // The positions are those of the BMP header: pixel offset at 10, width at 18, height at 22,
  // planes at 26, bits per pixel at 28 and compression at 30. Moving the pixel offset to 10 bytes
  // before the end leaves too little room for the 144 bytes that 8x6 pixels need.
  const change cases[] = {
      {"magic", 0, 'X', 1},
      {"32 bits", 28, 32, 2},
      {"compressed", 30, 1, 4},
      {"no planes", 26, 0, 2},
      {"zero width", 18, 0, 4},
      {"zero height", 22, 0, 4},
      {"negative width", 18, uint32_t(-8), 4},
      {"huge height", 22, 0x7FFFFFFF, 4},
      {"pixels past the end", 10, uint32_t(good.size() - 10), 4},
      {"offset past the end", 10, 0xFFFFFF00u, 4},
      {"cut in the pixels", 0, uint32_t(good.size() - 1), 0},
      {"cut in the header", 0, 40, 0},
      {"only the header", 0, off, 0},
  };
  for (const change &c : cases) {
    std::vector<uint8_t> b = good;
    if (c.bytes == 0) {
      b.resize(c.value);
    } else {
      for (int i = 0; i < c.bytes; ++i) b[c.at + size_t(i)] = uint8_t(c.value >> (8 * i));
    }
    EXPECT_TRUE(make_cover_picture(b.data(), b.size()).empty()) << c.what;
  }
  EXPECT_TRUE(make_cover_picture(nullptr, 100).empty());
  EXPECT_TRUE(make_cover_picture(good.data(), 0).empty());
}

// A one-colour 24-bit BMP written here, rows bottom-up for a positive height.
std::vector<uint8_t> plain_bmp(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r) {
  // Negated in 64 bits, because the most negative 32-bit height has no positive counterpart in 32
  // bits.
  size_t rows = size_t(h < 0 ? -int64_t(h) : h);
  // Rows are padded to a multiple of four: a width of 5 takes 15 bytes of pixels and 16 in the
  // file.
  size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
  std::vector<uint8_t> bmp(54 + row * rows, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(bmp, 2, uint32_t(bmp.size()));
  put32(bmp, 10, 54);
  put32(bmp, 14, 40);
  put32(bmp, 18, uint32_t(w));
  put32(bmp, 22, uint32_t(h));
  bmp[26] = 1;
  bmp[28] = 24;
  for (size_t y = 0; y < rows; ++y)
    for (size_t x = 0; x < size_t(w); ++x) {
      uint8_t *px = &bmp[54 + y * row + x * 3];
      px[0] = b;
      px[1] = g;
      px[2] = r;
    }
  return bmp;
}

TEST(CoverPicture, AnySizeWhosePixelsFitIsRead) {
  // The header's sizes are limited by the bytes given, nothing else.
  struct row {
    int32_t w, h;
  };
  // Sizes beyond 65535 in either direction show whether a dimension is cut to 16 bits on the way,
  // and the negative height covers the top-down case.
  const row rows[] = {{70000, 2}, {2, 70000}, {5, -70001}, {1, 1}};
  for (const row &r : rows) {
    SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
    std::vector<uint8_t> bmp = plain_bmp(r.w, r.h, 0x30, 0xC0, 0x60);
    yd_picture p = make_cover_picture(bmp.data(), bmp.size());
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(r.w, p.width());
    EXPECT_EQ(r.h < 0 ? -r.h : r.h, p.height());
    std::vector<uint8_t> planes = planes_of(p);
    size_t luma = size_t(p.width()) * size_t(p.height());
    ASSERT_GE(planes.size(), luma);
    // One colour: every luma sample alike, and that of a green colour.
    EXPECT_EQ(planes.front(), planes[luma - 1]);
    // This colour has a video-range BT.601 luma of about 142, so the bound separates it clearly
    // from black, which is 16.
    EXPECT_GT(int(planes.front()), 100);
  }
  // The most negative height has no absolute value to read.
  std::vector<uint8_t> bmp = plain_bmp(1, 1, 0, 0, 0);
  put32(bmp, 22, 0x80000000u);
  EXPECT_TRUE(make_cover_picture(bmp.data(), bmp.size()).empty());
}

// ---------------------------------------------------------------- saving

yd_picture picture_from(const i420 &src) {
  // Each plane is copied in one piece. That works because make lays rows out without padding, with
  // a luma stride equal to the width and a chroma stride of half of it rounded up, just as i420
  // does. adopt then makes the picture the buffer's owner.
  picture_buffer *b = picture_buffer::make(src.w, src.h);
  std::memcpy(b->y, src.y.data(), src.y.size());
  std::memcpy(b->u, src.u.data(), src.u.size());
  std::memcpy(b->v, src.v.data(), src.v.size());
  return yd_picture::adopt(b, yd_picture::kind_decoded);
}

struct probed {
  int w = 0, h = 0;
  std::string codec, pix_fmt;
};
// Splits ffprobe's comma-separated line into codec, width, height and pixel format. A missing or
// unreadable file gives empty texts, which atoi turns into 0, so the callers' size checks fail
// rather than this function.
probed probe_image(const std::string &file) {
  std::string out;
  run("ffprobe -v error -show_entries stream=codec_name,width,height,pix_fmt -of csv=p=0 '" + file + "'", &out);
  probed p;
  std::istringstream s(out);
  std::getline(s, p.codec, ',');
  std::string w, h;
  std::getline(s, w, ',');
  std::getline(s, h, ',');
  std::getline(s, p.pix_fmt);
  p.w = std::atoi(w.c_str());
  p.h = std::atoi(h.c_str());
  return p;
}

// ffmpeg's RGB of a picture, read as a w x h region (rows of w x 3).
// ffmpeg's scaler treats the odd last chroma column unlike its even path,
// so an odd picture goes through its even twin: the last luma column and
// row repeated, the chroma planes (already rounded up) as they are.
std::vector<uint8_t> ffmpeg_rgb(const temp_dir &dir, const i420 &src) {
  // 321x241 becomes 322x242, whose chroma planes are 161x121, the very size the odd picture
  // already has. Hence the chroma bytes can be passed on unchanged.
  int ew = (src.w + 1) & ~1, eh = (src.h + 1) & ~1;
  std::vector<uint8_t> even;
  for (int r = 0; r < eh; ++r) {
    // For the added row the index is held at the last real one, which repeats that row.
    const uint8_t *row = &src.y[size_t(std::min(r, src.h - 1) * src.w)];
    even.insert(even.end(), row, row + src.w);
    if (ew != src.w) even.push_back(row[src.w - 1]);
  }
  even.insert(even.end(), src.u.begin(), src.u.end());
  even.insert(even.end(), src.v.begin(), src.v.end());
  write_raw(dir.path("even.yuv"), even.data(), even.size());
  ffmpeg("-f rawvideo -pix_fmt yuv420p -s " + std::to_string(ew) + "x" + std::to_string(eh) + " -i '" +
         dir.path("even.yuv") + "' -f rawvideo -pix_fmt rgb24 '" + dir.path("want.rgb") + "'");
  std::vector<uint8_t> all = read_file(dir.path("want.rgb"));
  std::vector<uint8_t> out;
  if (all.size() != size_t(ew) * size_t(eh) * 3) return out;
  // Cuts the repeated column and row off again: of each 966-byte row the first 963 bytes are kept.
  for (int r = 0; r < src.h; ++r)
    out.insert(out.end(), all.begin() + long(r) * ew * 3, all.begin() + long(r) * ew * 3 + src.w * 3);
  return out;
}

TEST(PictureSave, FilesHoldTheFormatSizeAndPixels) {
  temp_dir dir;
  i420 src = make_i420(dir, 321, 241);
  yd_picture pic = picture_from(src);
  std::vector<uint8_t> want = ffmpeg_rgb(dir, src);
  ASSERT_FALSE(want.empty());

  struct row {
    const char *name;
    int w, h;
    const char *codec;
    int out_w, out_h;
    int tolerance;  // mean absolute difference per byte against ffmpeg's RGB
  };
  // A zero in either size keeps 321x241, as the rows for a.bmp and a.jpeg show. A tolerance of -1
  // skips the pixel comparison for the scaled saves, because the reference exists only at the full
  // size.
  const row rows[] = {
      {"a.png", 0, 0, "png", 321, 241, 3},     {"a.bmp", 0, 240, "bmp", 321, 241, 3},
      {"a.jpg", 0, 0, "mjpeg", 321, 241, 6},   {"a.jpeg", 160, 0, "mjpeg", 321, 241, 6},
      {"a.JPG", 0, 0, "mjpeg", 321, 241, 6},   {"a_no_dot", 0, 0, "mjpeg", 321, 241, 6},
      {"small.png", 160, 120, "png", 160, 120, -1}, {"odd.bmp", 33, 17, "bmp", 33, 17, -1},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.name);
    picture_target t;
    t.mode = picture_target::mode_file;
    t.path = dir.path(r.name);
    t.format = picture_format_from_path(t.path);
    ASSERT_EQ(0, pic.save(t, r.w, r.h));
    probed p = probe_image(t.path);
    EXPECT_EQ(r.codec, p.codec);
    EXPECT_EQ(r.out_w, p.w);
    EXPECT_EQ(r.out_h, p.h);
    if (p.codec == "bmp") {
      EXPECT_EQ("bgr24", p.pix_fmt);
    }
    if (r.tolerance < 0) continue;
    ffmpeg("-i '" + t.path + "' -f rawvideo -pix_fmt rgb24 '" + dir.path("got.rgb") + "'");
    std::vector<uint8_t> got = read_file(dir.path("got.rgb"));
    ASSERT_EQ(want.size(), got.size());
    double sum = 0;
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      int d = std::abs(int(got[i]) - int(want[i]));
      sum += d;
      worst = std::max(worst, d);
    }
    EXPECT_LT(sum / double(got.size()), r.tolerance);
    // PNG and BMP lose nothing after the colour conversion, so even the worst byte is bounded.
    // JPEG may be far off at single edges and is held to the mean alone.
    if (p.codec != "mjpeg") {
      EXPECT_LE(worst, 12);
    }
  }
  // A scaled save of a large picture holds the asked size.
  i420 big = make_i420(dir, 1920, 1080);
  // The mode is left at its default here, and the probe below expects that to write a file.
  picture_target t;
  t.path = dir.path("big.jpg");
  t.format = picture_format_from_path(t.path);
  ASSERT_EQ(0, picture_from(big).save(t, 640, 360));
  probed p = probe_image(t.path);
  EXPECT_EQ(640, p.w);
  EXPECT_EQ(360, p.h);
}

TEST(PictureSave, FormatFromTheTextAfterTheLastDot) {
  struct row {
    const char *path;
    int32_t format;
  };
  // The comparison is case-sensitive, and whatever is not exactly bmp or png falls back to 2, the
  // JPEG format. In "d.png/x" the text after the last dot is "png/x", so a dot in a folder name
  // does not select PNG.
  const row rows[] = {{"x.bmp", 0}, {"x.png", 1},   {"x.jpg", 2},      {"x.jpeg", 2},    {"x.BMP", 2},
                      {"x.PNG", 2}, {"noext", 2},   {"d.png/x", 2},    {"x.tar.png", 1}, {"x.", 2}};
  for (const row &r : rows) EXPECT_EQ(r.format, picture_format_from_path(r.path)) << r.path;
}

struct captured {
  int calls = 0;
  uint64_t value = 0;
  std::vector<uint8_t> bytes;
  bool reserved_zero = true;
};
// Copies the bytes during the call, so the test does not depend on how long the record stays
// valid. The reserved flag can only go from true to false, so one non-zero byte is enough to clear
// it.
void capture(picture_callback_record *rec, void *user) {
  auto *c = static_cast<captured *>(user);
  ++c->calls;
  c->value = rec->value;
  c->bytes.assign(rec->bytes, rec->bytes + rec->count);
  for (uint8_t b : rec->reserved) c->reserved_zero = c->reserved_zero && b == 0;
}

TEST(PictureSave, CallbackModeHandsTheEncodedBytesAndValue) {
  temp_dir dir;
  yd_picture pic = picture_from(make_i420(dir, 64, 48));
  const struct {
    int32_t format;
    std::vector<uint8_t> magic;
    const char *ext;
  } rows[] = {{1, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, "png"},
              {0, {'B', 'M'}, "bmp"},
              {2, {0xFF, 0xD8, 0xFF}, "jpg"}};
  for (const auto &r : rows) {
    captured c;
    picture_target t;
    t.mode = picture_target::mode_callback;
    t.callback = capture;
    t.user = &c;
    t.value = 0x1122334455667788ull;
    t.format = r.format;
    ASSERT_EQ(0, pic.save(t, 0, 0));
    ASSERT_EQ(1, c.calls);
    EXPECT_EQ(t.value, c.value);
    EXPECT_TRUE(c.reserved_zero);
    // The length is asserted first because std::equal reads as many captured bytes as the
    // signature has.
    ASSERT_GE(c.bytes.size(), r.magic.size());
    EXPECT_TRUE(std::equal(r.magic.begin(), r.magic.end(), c.bytes.begin())) << r.ext;
    std::string f = dir.path(std::string("cb.") + r.ext);
    write_raw(f, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(64, probe_image(f).w) << r.ext;
  }
}

TEST(PictureSave, FailuresAreReported) {
  temp_dir dir;
  yd_picture pic = picture_from(make_i420(dir, 16, 16));
  picture_target t;
  t.path = dir.path("missing/dir/x.png");
  t.format = 1;
  EXPECT_EQ(-1, pic.save(t, 0, 0));
  // Paths are limited to 519 UTF-16 units, counted on the text (two-byte
  // UTF-8 letters count once), not by the file system: both paths exist.
  {
    std::string base = dir.path("");
    std::string letters;
    for (int i = 0; i < 120; ++i) letters += "\xC3\xA9";  // é
    std::string folder = base;
    size_t units = base.size();
    // Each folder adds 120 letters and a slash, 121 units but 241 bytes, so a limit counted in
    // bytes would refuse the path that must work. The loop stops early enough to leave room for a
    // file name: from 20 units it goes to 141, 262, 383 and 504.
    while (units + 121 + 10 < 519) {
      folder += letters + "/";
      units += 121;
      ASSERT_EQ(0, run("mkdir -p '" + folder + "'"));
    }
    // The name is filled up with letters so that, with the four units of ".png", the path has
    // exactly 519 units; the second path has one more and must be refused.
    std::string at_limit = folder + std::string(519 - units - 4, 'a') + ".png";
    std::string over = folder + std::string(520 - units - 4, 'a') + ".png";
    t.path = at_limit;
    EXPECT_EQ(0, pic.save(t, 0, 0));
    EXPECT_EQ(16, probe_image(at_limit).w);
    t.path = over;
    EXPECT_EQ(-1, pic.save(t, 0, 0));
    // A refused save must also leave no file behind, not even an empty one.
    EXPECT_NE(0, run("test -e '" + over + "'"));
  }
  t.path = dir.path("x.png");
  t.mode = 3;
  EXPECT_EQ(-1, pic.save(t, 0, 0));
  t.mode = picture_target::mode_callback;  // without a callback
  EXPECT_EQ(-1, pic.save(t, 0, 0));
  t.mode = picture_target::mode_file;
  EXPECT_EQ(-1, yd_picture().save(t, 0, 0));
  EXPECT_EQ(-1, pic.save(t, -4, 8));
  // The same target works again once its mode and sizes are valid, so the failures before it left
  // neither the picture nor the target unusable.
  EXPECT_EQ(0, pic.save(t, 0, 0));
  EXPECT_EQ(16, probe_image(t.path).w);
}

// A zero in either size keeps the picture's own size whatever the other
// holds; only a scaled save (both non-zero) can fail on a size.
TEST(PictureSave, ZeroInEitherSizeKeepsThePictureSize) {
  temp_dir dir;
  yd_picture pic = picture_from(make_i420(dir, 20, 14));
  struct row {
    int w, h;
    int32_t result;
    int out_w, out_h;
  };
  // The zero is looked at before the sign: -5x0 still saves 20x14, while -5x6 fails because both
  // sizes are non-zero and one cannot be used.
  const row rows[] = {{0, 0, 0, 20, 14},   {0, 240, 0, 20, 14}, {320, 0, 0, 20, 14}, {-5, 0, 0, 20, 14},
                      {0, -3, 0, 20, 14},  {10, 6, 0, 10, 6},   {-5, 6, -1, 0, 0},   {10, -6, -1, 0, 0}};
  for (const row &r : rows) {
    SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h));
    captured c;
    picture_target t;
    t.mode = picture_target::mode_callback;
    t.callback = capture;
    t.user = &c;
    t.format = picture_target::format_bmp;
    EXPECT_EQ(r.result, pic.save(t, r.w, r.h));
    if (r.result != 0) {
      // A failed save must not call back at all, rather than hand over an empty record.
      EXPECT_EQ(0, c.calls);
      continue;
    }
    ASSERT_EQ(1, c.calls);
    ASSERT_GE(c.bytes.size(), 54u);
    // Assembles a little-endian number from the BMP header, where width is at 18 and height at 22.
    // The output size can thus be read without decoding, and a positive height also shows that
    // rows are written bottom-up.
    auto le32 = [&](size_t at) {
      return int32_t(uint32_t(c.bytes[at]) | uint32_t(c.bytes[at + 1]) << 8 | uint32_t(c.bytes[at + 2]) << 16 |
                     uint32_t(c.bytes[at + 3]) << 24);
    };
    EXPECT_EQ(r.out_w, le32(18));
    EXPECT_EQ(r.out_h, le32(22));
  }
}

}  // namespace
