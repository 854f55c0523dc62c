// A recording as a simulated device holds it: the video access units of a
// media file (MPEG-TS or an H.264/H.265 elementary stream, as ffmpeg writes
// them), read once and kept in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vendorsim {

struct MediaUnit {
    std::vector<std::uint8_t> bytes; // Annex B
    bool key = false;
    std::uint64_t time_us = 0;       // from the clip's start
    std::uint64_t file_offset = 0;   // bytes of the file up to this unit
};

struct MediaClip {
    std::string path;
    bool h265 = false;
    int width = 0;
    int height = 0;
    std::uint64_t duration_us = 0;
    std::uint64_t file_size = 0;
    std::vector<MediaUnit> units;

    // Reads `path`; null when it holds no H.264 or H.265 video.
    static std::shared_ptr<const MediaClip> load(const std::string &path);
    // The first key unit at or before `time_us` (0 when none).
    size_t key_index_at(std::uint64_t time_us) const;
    // The bytes of the file a device sends for the span [from_us, to_us):
    // from the key unit that starts the span to the first unit at or past
    // its end (the file's end when none), as {offset, length}.
    std::pair<std::uint64_t, std::uint64_t> byte_span(std::uint64_t from_us, std::uint64_t to_us) const;
};

} // namespace vendorsim
