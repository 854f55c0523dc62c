#pragma once
// One stream's record file, for writing (the playback core's recording tap,
// the download stream) or for reading (the local file stream, the file-time
// export). A name ending in ".mp4" is an MP4 file, anything else our private
// record file; G.711 audio becomes AAC on its way into an MP4 file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio_converter.h"
#include "buffer.h"
#include "record_file.h"
#include "yd_frame.h"

namespace yd_cloud {

using record_progress_callback = void (*)(const char *text, void *user);

class recorder {
public:
    // Results of open and write_frame.
    enum : int32_t {
        ok = 0,
        error_no_memory = -7,
        error_null_argument = -8,
        error_no_file = -19,
        error_open = -20,
        error_no_extension = -21,
        error_directory = -22,
        error_write = -23,
    };
    // A record and its header fit here; larger ones get a larger buffer up
    // to `max_read_size`, so a crafted length cannot make us allocate
    // without bound.
    static constexpr size_t read_buffer_size = 2097192;
    static constexpr size_t max_read_size = 64u << 20;

    recorder() = default;
    ~recorder();
    recorder(const recorder &) = delete;
    recorder &operator=(const recorder &) = delete;

    // `cover_path` null or empty for no cover picture. `max_file_mib` is
    // kept as the owner gave it and nothing acts on it: a recording is one
    // file under the name the owner chose, whatever its size, so that none
    // of it ends up in a file the owner does not know of (or over a file
    // that was there before).
    int32_t open(const char *path, const char *cover_path, int32_t max_file_mib, bool read_mode);
    // Reading a file that must be our private record file whatever its name
    // says (the file-time and file-information exports): an MP4 is refused
    // with error_open, as its read-mode time range is only its length from 0
    // and would pass for a recording made in 1970.
    int32_t open_private_for_reading(const char *path);
    // What `open` for writing checks before it makes the file: the name's
    // extension and its folder (made when missing). 0 or open's code.
    static int32_t check_write_target(const char *path);
    // error_write also for a frame that made the file see the day of its
    // clock change (the frame is in the file): the day change reaches the
    // owner, which, as for every result, need not act on it.
    int32_t write_frame(const yd_frame &frame);
    // The last write_frame's frame (or a part of it) did not reach the file
    // (a full disk, a failed encoder): unlike the day-change report, the
    // recording now misses what the owner handed it.
    bool frame_lost() const { return m_frame_lost; }
    // A media event with the next record, or an end_of_data event.
    yd_frame read_frame();
    // ok, or error_write when the file could not be finished (its index,
    // its trailer or its last buffered bytes did not reach the disk).
    int32_t close();

    CBaseRecordFile *file() const { return m_file.get(); }
    bool is_mp4() const { return m_is_mp4; }

    record_progress_callback progress_callback = nullptr;
    void *progress_user = nullptr;

    // The extension of a path's file name ("" for none), after the rules of
    // `open`: a trailing ":stream" part is not part of the name, and a dot
    // that begins the name does not begin an extension.
    static std::string file_extension(const std::string &path);

private:
    int32_t open_as(const char *path, const char *cover_path, int32_t max_file_mib, bool read_mode,
                    bool format_by_name);
    int32_t open_file(const std::string &path);
    int32_t write_record(const uint8_t *record, size_t length);
    void report_progress(const yd_frame_header &h);
    void take_cover_picture(const yd_frame &frame);
    int32_t transcode_to_aac(const yd_frame &frame);
    int32_t write_aac_frames(const uint8_t *adts, size_t length);
    void finish_aac();

    std::unique_ptr<CBaseRecordFile> m_file;
    bool m_is_mp4 = false;
    bool m_read_mode = false;
    std::string m_path;
    std::string m_cover_path;
    int32_t m_max_file_mib = 0;
    bool m_cover_taken = false;
    // Set by write_record when the file saw its day change, for write_frame
    // to report once every record of its frame is in the file.
    bool m_day_changed = false;
    bool m_frame_lost = false;
    yd_frame m_kept_frame;
    std::vector<uint8_t> m_read_buffer;

    std::unique_ptr<audio_converter> m_converter;
    int32_t m_aac_input_size = 0;
    uint64_t m_aac_frame_duration = 0;
    buffer m_pcm;
    buffer m_output;
    std::vector<uint8_t> m_aac_record;
    int32_t m_aac_sequence = 0;
    bool m_aac_sequence_taken = false;
    uint64_t m_aac_time = 0;
    int32_t m_aac_rate = 0;
    int32_t m_aac_channels = 0;
    int32_t m_aac_bits = 0;

    uint64_t m_progress_last = 0;
    uint64_t m_progress_total = 0;
};

} // namespace yd_cloud
