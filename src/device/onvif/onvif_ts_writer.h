#pragma once
// Writes the video frames of a recorded ONVIF stream, as the library hands
// them over (the maker's 40-byte frame header followed by an H.264 or H.265
// access unit), into an MPEG transport stream: the container the maker's
// devices download into, which players and the file conversion read.

#include <cstddef>
#include <cstdint>
#include <string>

struct AVFormatContext;
struct AVPacket;

namespace ydo {

class onvif_ts_writer {
public:
    onvif_ts_writer() = default;
    ~onvif_ts_writer();
    onvif_ts_writer(const onvif_ts_writer &) = delete;
    onvif_ts_writer &operator=(const onvif_ts_writer &) = delete;

    // Creates the file; false when it cannot be created.
    bool open(const std::string &path);
    // Takes one frame. Frames before the first key frame, sound and pictures
    // of another codec are skipped. False only when writing failed.
    bool write(const uint8_t *frame, size_t length);
    // Ends the file (the stream's closing tables); false when that failed or
    // no picture was ever written.
    bool close();
    bool is_open() const { return out_ != nullptr; }
    // Number of pictures written.
    uint64_t pictures() const { return pictures_; }

private:
    bool start_stream(int codecId, int width, int height);

    AVFormatContext *out_ = nullptr;
    AVPacket *packet_ = nullptr;
    bool header_ = false;
    bool failed_ = false;
    int codec_ = 0; // the codec id of the stream, once started
    uint64_t first_us_ = 0;
    int64_t last_pts_ = -1;
    uint64_t pictures_ = 0;
};

} // namespace ydo
