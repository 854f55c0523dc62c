#pragma once
// The asynchronous capture of the exported interface: the picture a playing
// stream shows at the moment of the request, saved to an image file on a
// thread of its own so that the caller waits for neither the encoding nor
// the disk; the result reaches the caller's callback as {"result": text}.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "yd_picture.h"

namespace yd_cloud {

// void (*)(const char *json, void *user)
using async_capture_callback = void (*)(const char *json, void *user);

class async_picture {
public:
    async_picture();
    ~async_picture();
    async_picture(const async_picture &) = delete;
    async_picture &operator=(const async_picture &) = delete;

    // Reads "picture name", "picture name width" and "picture name height"
    // and starts the worker thread on `source` (may be empty: the stream
    // shows no picture). False when the JSON text does not parse.
    bool start(const char *json, void *callback, void *user, std::shared_ptr<yd_picture> source);
    // No report after it; waits for the thread and lets the picture go.
    void stop();

    const std::string &log_prefix() const { return m_log_prefix; }
    // The size a picture of `w` x `h` is saved at for the requested size:
    // smaller on both sides, else the picture's own.
    static void saved_size(int32_t w, int32_t h, int32_t asked_w, int32_t asked_h, int32_t &out_w, int32_t &out_h);

private:
    void async_capture_picture_thread();
    void report(const std::string &text);

    std::thread m_thread;
    // Guards `m_running` and every call of the callback.
    std::mutex m_mutex;
    bool m_running = false;
    void *m_user = nullptr;
    std::string m_log_prefix;
    std::string m_picture_name;
    int32_t m_width = 0;
    int32_t m_height = 0;
    async_capture_callback m_callback = nullptr;
    std::shared_ptr<yd_picture> m_source;
};

} // namespace yd_cloud
