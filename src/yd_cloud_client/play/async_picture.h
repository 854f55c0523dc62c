#pragma once
// One capture of the picture a stream shows, saved to an image file on a
// thread of its own so that the caller waits neither for the encoder nor for
// the disk; the result comes back once through the caller's callback as
// {"result": text}.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "yd_picture.h"

namespace yd_cloud {

class async_picture {
public:
    using result_callback = void (*)(const char *json, void *user);

    // Parses the capture JSON ("picture name", "picture name width",
    // "picture name height") and starts the worker on `source` (empty when
    // the stream shows nothing); null when the JSON does not parse.
    static async_picture *start(const char *json, void *callback, void *user, std::shared_ptr<yd_picture> source);
    // Drops a report not made yet, waits for the thread and frees the worker;
    // a pointer that is no running worker is left alone.
    static void stop(async_picture *worker);

private:
    async_picture() = default;
    ~async_picture() = default;
    void async_capture_picture_thread();
    // Calls the callback under the mutex while the worker may report.
    void report(const char *text);

    std::thread m_thread;
    std::mutex m_mutex; // guards m_running and every callback call
    bool m_running = false;
    void *m_user = nullptr;
    std::string m_log_prefix;
    std::string m_picture_name;
    int32_t m_width = 0;
    int32_t m_height = 0;
    result_callback m_callback = nullptr;
    std::shared_ptr<yd_picture> m_source;
};

// A picture with pixels of its own (the source's buffer is shared with the
// stream, which goes on playing); empty when the source has none or memory
// is short.
yd_picture copy_picture(const yd_picture &source);

} // namespace yd_cloud
