#pragma once
// Cloud-storage segments of real H.264 video: one segment per group of
// pictures, each frame a YDFm frame padded to 8 as the store keeps them, so
// that a playback decodes pictures and a download writes a file ffprobe
// reads.

#include <string>
#include <vector>

#include <fmt/format.h>

#include "record_test_util.h"
#include "yd_frame_header.h"

namespace cs_test {

struct video_segment {
    std::string name;     // "N.seg"
    std::string file;     // what the store serves
    uint64_t key_end = 0; // last byte of the leading key frame
    uint64_t start = 0;   // seconds since 1970
    // The index entry of the segment: "key end_start_0".
    std::string index_value() const { return fmt::format("{}_{}_0", key_end, start); }
};

// `frames` frames at 25 per second from `s_time` (seconds), a key frame and a
// new segment every `gop` frames; empty when the encoder failed.
inline std::vector<video_segment> h264_segments(const record_test::temp_dir &dir, int frames, int gop, uint64_t s_time)
{
    std::vector<video_segment> segs;
    const auto units = record_test::make_video(dir, "libx264", frames, gop, 176, 144);
    if (units.size() != size_t(frames))
        return segs;
    for (int i = 0; i < frames; ++i) {
        if (i % gop == 0)
            segs.push_back({std::to_string(i / gop) + ".seg", std::string(), 0, s_time + uint64_t(i / gop)});
        auto f = record_test::video_frame(yd_cloud::frame_codec::h264_a, units[size_t(i)].key,
                                          (s_time * 1000000) + uint64_t(i) * 40000, units[size_t(i)].payload, 176, 144);
        // Numbered on, as a device does: a predicted frame after a gap is
        // not decoded.
        yd_cloud::yd_frame_header::put(f.data(), yd_cloud::yd_frame_header::off_sequence, 4, uint64_t(i) + 1);
        f.resize((f.size() + 7) & ~size_t(7), 0);
        segs.back().file.append(reinterpret_cast<const char *>(f.data()), f.size());
        if (i % gop == 0)
            segs.back().key_end = segs.back().file.size() - 1;
    }
    return segs;
}

} // namespace cs_test
