// Writing MP4 recordings: a 1080p H.264 stream (made by ffmpeg at start)
// wrapped as "YDFm" frames in memory and written through the MP4 record
// file, against `ffmpeg -c copy` writing the same stream to MP4 (the
// reference). Each side writes k_rounds times to a file on the same disk;
// the fastest round counts (the machine's other load only ever slows one
// down). ffmpeg's own start-up (process, libraries, probing the input,
// writing the file's head and tail) is taken off its time: the fastest of
// k_rounds runs copying a one-frame cut of the same stream is subtracted,
// and its bytes with it. The headline is throughput in MB/s and its ratio
// to the reference's; the target is at least 0.8.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "mp4_record_file.h"
#include "yd_frame_header.h"

using clk = std::chrono::steady_clock;

namespace {

constexpr int k_frames = 750;  // 30 s at 25 fps
constexpr int k_rounds = 5;

int run(const std::string &cmd) {
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Access units in 4-byte start-code form with their key flags, each behind
// a frame header, as a stream delivers them.
std::vector<std::vector<uint8_t>> load_frames(const std::string &raw) {
  std::vector<std::vector<uint8_t>> frames;
  AVFormatContext *in = nullptr;
  if (avformat_open_input(&in, raw.c_str(), nullptr, nullptr) < 0) return frames;
  avformat_find_stream_info(in, nullptr);
  AVPacket *pkt = av_packet_alloc();
  uint64_t t = 1700000000000000ull;
  for (uint32_t seq = 0; av_read_frame(in, pkt) >= 0; ++seq, t += 40000) {
    const uint8_t *p = pkt->data;
    size_t n = static_cast<size_t>(pkt->size);
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 <= n; ++i)
      if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
        starts.push_back(i + 3);
        i += 2;
      }
    std::vector<uint8_t> f(yd_cloud::yd_frame_header::size);
    for (size_t k = 0; k < starts.size(); ++k) {
      size_t b = starts[k], e = k + 1 < starts.size() ? starts[k + 1] - 3 : n;
      while (e > b && p[e - 1] == 0) --e;
      f.insert(f.end(), {0, 0, 0, 1});
      f.insert(f.end(), p + b, p + e);
    }
    yd_cloud::yd_frame_header h;
    h.set_magic();
    h.set_frame_type((pkt->flags & AV_PKT_FLAG_KEY) ? 'I' : 'P');
    h.set_codec(1);
    h.set_sequence(seq);
    h.set_payload_length(static_cast<uint32_t>(f.size() - yd_cloud::yd_frame_header::size));
    h.set_absolute_time(t);
    h.set_time_stamp(t);
    h.set_width(1920);
    h.set_height(1080);
    std::copy(h.bytes, h.bytes + yd_cloud::yd_frame_header::size, f.begin());
    frames.push_back(std::move(f));
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&in);
  return frames;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/bench_mp4_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  std::string raw = dir + "/src.h264";
  std::printf("making %d frames of 1080p H.264 with ffmpeg...\n", k_frames);
  if (run("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " + std::to_string(k_frames) +
          " -c:v libx264 -preset ultrafast -b:v 8M -g 50 -bf 0 -f h264 '" + raw + "'") != 0) {
    std::fprintf(stderr, "ffmpeg could not make the stream\n");
    return 1;
  }
  auto frames = load_frames(raw);
  if (frames.size() != size_t(k_frames)) {
    std::fprintf(stderr, "expected %d frames, got %zu\n", k_frames, frames.size());
    return 1;
  }
  double bytes = 0;
  for (auto &f : frames) bytes += double(f.size() - yd_cloud::yd_frame_header::size);
  // The reference's start-up: the same copy of a cut holding the first
  // frame alone.
  std::string tiny = dir + "/tiny.h264";
  if (run("ffmpeg -v error -y -i '" + raw + "' -frames:v 1 -c copy -f h264 '" + tiny + "'") != 0) {
    std::fprintf(stderr, "ffmpeg could not cut the one-frame stream\n");
    return 1;
  }
  const double tiny_bytes = double(frames.front().size() - yd_cloud::yd_frame_header::size);

  double ours = 1e9, theirs = 1e9, startup = 1e9;
  for (int r = 0; r < k_rounds; ++r) {
    std::string out = dir + "/ours.mp4";
    auto t0 = clk::now();
    yd_cloud::CYdMP4RecordFile file;
    if (file.open(out.c_str(), 0, false, nullptr) != 0) return 1;
    for (auto &f : frames)
      if (file.write_frame(f.data(), f.size()) < 0) return 1;
    if (file.close() != 0) return 1;
    ours = std::min(ours, std::chrono::duration<double>(clk::now() - t0).count());

    std::string ref = dir + "/ref.mp4";
    t0 = clk::now();
    if (run("ffmpeg -v error -y -r 25 -i '" + raw + "' -c copy '" + ref + "'") != 0) return 1;
    theirs = std::min(theirs, std::chrono::duration<double>(clk::now() - t0).count());

    std::string ref_tiny = dir + "/ref_tiny.mp4";
    t0 = clk::now();
    if (run("ffmpeg -v error -y -r 25 -i '" + tiny + "' -c copy '" + ref_tiny + "'") != 0) return 1;
    startup = std::min(startup, std::chrono::duration<double>(clk::now() - t0).count());
  }
  run("rm -rf '" + dir + "'");
  double mb = bytes / 1e6;
  std::printf("stream: %d frames, %.1f MB\n", k_frames, mb);
  std::printf("library MP4 writer: best %.3f s, %.0f MB/s\n", ours, mb / ours);
  std::printf("ffmpeg -c copy:     best %.3f s, %.0f MB/s with its start-up (the figure before it was taken off)\n",
              theirs, mb / theirs);
  std::printf("ffmpeg start-up:    best %.3f s copying the first frame alone (%.0f KB)\n", startup,
              tiny_bytes / 1e3);
  // The start-up is a few tens of ms beside the whole copy; on a machine
  // so loaded that it is not, no rate is given rather than a wrong one.
  if (startup >= theirs) {
    std::printf("bench_mp4_write: ffmpeg's start-up (%.3f s) not below its whole copy (%.3f s): no reference\n",
                startup, theirs);
    return 1;
  }
  const double ref_rate = (bytes - tiny_bytes) / 1e6 / (theirs - startup);
  std::printf("ffmpeg -c copy:     %.3f s, %.0f MB/s without its start-up\n", theirs - startup, ref_rate);
  double ratio = (mb / ours) / ref_rate;
  std::printf("bench_mp4_write: %.0f MB/s vs ffmpeg -c copy %.0f MB/s (its start-up taken off; %.0f MB/s with it, "
              "ratio %.2fx), ratio %.2fx (target >= 0.8x) %s\n",
              mb / ours, ref_rate, mb / theirs, (mb / ours) / (mb / theirs), ratio, ratio >= 0.8 ? "met" : "MISSED");
  return 0;
}
