#pragma once
// The stream kinds over the playback core: live view, device and
// cloud-storage playback (both fed by their transport), the local record
// file with its own paced reader and time seek, and the handle of a
// synchronous playback, which plays nothing itself.

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "recorder.h"
#include "stream_base.h"
#include "stream_play.h"

namespace yd_cloud {

// "YYYY-MM-DD hh:mm:ss" on the clock a file's frames carry, the clock the
// current play time is told in (usec_to_time_string), as microseconds since
// 1970 (64-bit); 0 for a text that does not hold six numbers.
uint64_t time_string_to_usec(const std::string &text);

class stream_live : public stream_play {
public:
    stream_live(io_context &ctx, int32_t kind, const stream_params &params, const char *type_name = "stream_live")
        : stream_play(ctx, kind, type_name, params)
    {
    }
    int32_t start(const Json::Value &json, const p2p_device_info &dev) override;
    int32_t stop(const Json::Value &json) override;
    void start_read() override {}
    void stop_read() override {}

protected:
    // Identity, the device id in the decoder's, renderers' and audio pump's
    // log names, and the decoder mode; shared by every playing kind.
    void take_start_options(const Json::Value &json, const p2p_device_info &dev);
};

// Kinds 3 (device playback) and 4 (cloud storage).
class stream_remote : public stream_live {
public:
    stream_remote(io_context &ctx, int32_t kind, const stream_params &params)
        : stream_live(ctx, kind, params, "stream_remote")
    {
    }
};

class stream_local : public stream_live {
public:
    // Frames one read task hands on before it waits for the queue to drain.
    static constexpr int batch_frames = 200;

    stream_local(io_context &ctx, const stream_params &params) : stream_live(ctx, kind_local, params, "stream_local") {}
    ~stream_local() override;

    int32_t start(const Json::Value &json, const p2p_device_info &dev) override;
    int32_t seek_by_time(const std::string &time_text) override;
    // The reader's events; one handed on while a seek waited for the reader
    // comes to the loop after the seek and is dropped there.
    void input_frame(yd_frame &&frame) override;
    void start_read() override;
    void stop_read() override;
    void request_data(int32_t kind) override;

private:
    void read_loop(std::shared_ptr<std::promise<void>> done);
    void wait_read_task();

    std::unique_ptr<recorder> m_reader;
    std::atomic<bool> m_first_data_sent{false};
    std::atomic<bool> m_reading{false};
    std::shared_future<void> m_read_task_done;
    bool m_has_read_task = false;
    // Moved on by each seek once the reader before it has ended.
    std::atomic<uint32_t> m_read_generation{0};
};

class stream_sync : public stream_base {
public:
    stream_sync(io_context &ctx, const stream_params &params) : stream_base(ctx, kind_sync, "stream_sync", params) {}
    int32_t start(const Json::Value &json, const p2p_device_info &dev) override;
    int32_t stop(const Json::Value &json) override;
    void input_frame(yd_frame &&frame) override { frame.reset(); }
    int32_t get_current_time(char *, int32_t) override { return -1; }
    int32_t seek_by_time(const std::string &) override { return -1; }
    int32_t switch_stream_type(const std::string &) override { return -1; }
    int32_t set_play_mode(int32_t, int32_t) override { return -1; }
};

} // namespace yd_cloud
