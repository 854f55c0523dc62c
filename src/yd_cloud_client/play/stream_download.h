#pragma once
// The stream behind a download: the frames of a device record file, of a
// device time range or of a cloud-storage recording are written into a
// record file (ours, or MP4 for a ".mp4" name) from the first key frame on,
// and the caller hears the percent and the end of the delivery.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "recorder.h"
#include "stream_base.h"

namespace yd_cloud {

class stream_download : public stream_base {
public:
    stream_download(io_context &ctx, int32_t kind, const stream_params &params)
        : stream_base(ctx, kind, "stream_download", params)
    {
    }
    ~stream_download() override;

    // 0, or -40 for a P2P download without a "total_size".
    int32_t start(const Json::Value &json, const p2p_device_info &dev) override;
    int32_t stop(const Json::Value &json) override;
    void input_frame(yd_frame &&frame) override;

    // Read on the stream loop only (tests wait for it there).
    uint64_t received() const { return m_received; }
    bool file_written() const { return m_written; }

private:
    void input_step(yd_frame &frame);
    // False when the output file could not be opened now, or the frame
    // could not be written into it.
    bool write_media(const yd_frame &frame);
    // False, once, when the frame could not be written into the open file.
    bool write_to_file(const yd_frame &frame);
    // False when the open file could not be finished.
    bool finish_file();

    // The output is written on the stream loop and finished by a stop on the
    // caller's thread.
    std::mutex m_record_lock;
    std::unique_ptr<recorder> m_recorder;
    std::string m_file_name;
    std::string m_picture_name;
    int32_t m_max_file_size = 0;
    uint64_t m_total_size = 0;
    uint64_t m_received = 0;
    int32_t m_last_percent = 0;
    // The output file was opened: frames reached it.
    bool m_written = false;
    bool m_open_failed = false;
    bool m_write_failed = false;
    // Counts the stops: a start's step that runs after a later stop leaves
    // the stream stopped.
    std::atomic<uint32_t> m_stops{0};
};

} // namespace yd_cloud
