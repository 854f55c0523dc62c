// Decoding a 1080p H.264 stream (made by ffmpeg at start) through the
// library's decode slot, frame by frame into pictures, against
// `ffmpeg -threads 1 -f null` decoding the same stream (the reference). Both
// decode on one thread; CPU time (user and system) per frame counts, the
// best of k_rounds rounds each. The headline is the ratio of our CPU per
// frame to the reference's; the target is at most 1.1.

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "decoder_base.h"
#include "yd_frame_header.h"

namespace {

constexpr int k_frames = 300;
constexpr int k_rounds = 3;

int run(const std::string &cmd)
{
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double seconds(const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double children_cpu()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

double own_cpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The stream's access units as stored records (header and payload).
std::vector<std::vector<uint8_t>> load_records(const std::string &raw)
{
    std::vector<std::vector<uint8_t>> records;
    AVFormatContext *in = nullptr;
    if (avformat_open_input(&in, raw.c_str(), nullptr, nullptr) < 0)
        return records;
    avformat_find_stream_info(in, nullptr);
    AVPacket *pkt = av_packet_alloc();
    uint64_t t = 1700000000000000ull;
    for (uint32_t seq = 1; av_read_frame(in, pkt) >= 0; ++seq, t += 40000) {
        yd_cloud::yd_frame_header h;
        h.set_magic();
        h.set_frame_type((pkt->flags & AV_PKT_FLAG_KEY) ? 'I' : 'P');
        h.set_codec(1);
        h.set_sequence(seq);
        h.set_payload_length(uint32_t(pkt->size));
        h.set_absolute_time(t);
        h.set_time_stamp(t);
        h.set_width(1920);
        h.set_height(1080);
        std::vector<uint8_t> r(h.bytes, h.bytes + yd_cloud::yd_frame_header::size);
        r.insert(r.end(), pkt->data, pkt->data + pkt->size);
        records.push_back(std::move(r));
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&in);
    return records;
}

} // namespace

int main()
{
    char tmpl[] = "/tmp/bench_decode_XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    const std::string dir = tmpl, raw = dir + "/src.h264";
    std::printf("making %d frames of 1080p H.264 with ffmpeg...\n", k_frames);
    if (run("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " + std::to_string(k_frames) +
            " -pix_fmt yuv420p -c:v libx264 -preset veryfast -b:v 8M -g 50 -bf 0 -f h264 '" + raw + "'") != 0) {
        std::fprintf(stderr, "ffmpeg could not make the stream\n");
        return 1;
    }
    const auto records = load_records(raw);
    if (records.size() != size_t(k_frames)) {
        std::fprintf(stderr, "expected %d frames, got %zu\n", k_frames, records.size());
        return 1;
    }
    // Frames as a file reader hands them over, made before the clock runs.
    std::vector<yd_cloud::yd_frame> frames;
    for (const auto &r : records)
        frames.push_back(yd_cloud::yd_frame_from_record(r.data(), r.size()));

    double ours = 1e9, theirs = 1e9;
    for (int round = 0; round < k_rounds; ++round) {
        yd_cloud::decode_slot slot(yd_cloud::software_only);
        int pictures = 0;
        const double t0 = own_cpu();
        for (auto &f : frames) {
            yd_cloud::yd_picture pic;
            if (slot.decode(f, pic) == yd_cloud::decode_result::picture && !pic.empty())
                ++pictures;
        }
        ours = std::min(ours, own_cpu() - t0);
        if (pictures != k_frames) {
            std::fprintf(stderr, "decoded %d pictures of %d\n", pictures, k_frames);
            return 1;
        }
        const double c0 = children_cpu();
        if (run("ffmpeg -v error -threads 1 -i '" + raw + "' -f null -") != 0)
            return 1;
        theirs = std::min(theirs, children_cpu() - c0);
    }
    run("rm -rf '" + dir + "'");
    const double ours_ms = ours * 1000 / k_frames, theirs_ms = theirs * 1000 / k_frames;
    const double ratio = ours_ms / theirs_ms;
    std::printf("library decode slot:      best %.3f s CPU, %.2f ms per frame\n", ours, ours_ms);
    std::printf("ffmpeg -threads 1 -f null: best %.3f s CPU, %.2f ms per frame\n", theirs, theirs_ms);
    std::printf("bench_decode: %.2f ms/frame vs ffmpeg -threads 1 %.2f ms/frame, ratio %.2fx (target <= 1.1x) %s\n",
                ours_ms, theirs_ms, ratio, ratio <= 1.1 ? "met" : "MISSED");
    return 0;
}
