#pragma once
// What the playing-stream tests feed a stream and hear from it: media frames
// with their header filled in, source events, and the status texts a stream
// tells its caller, in order.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <mutex>
#include <string>
#include <vector>

#include "json_util.h"
#include "log.h"
#include "stream_base.h"
#include "yd_frame.h"
#include "yd_frame_header.h"

namespace stream_test {

using yd_cloud::stream_params;
using yd_cloud::yd_frame;
using yd_cloud::yd_frame_header;

inline constexpr uint64_t k_base_time = 1700000000000000ull; // microseconds since 1970

inline yd_frame media_frame(uint8_t type, uint32_t seq, uint64_t ts, const std::vector<uint8_t> &payload, uint16_t w = 176,
                     uint16_t h = 144, uint8_t codec = 1)
{
    yd_frame f;
    f.init_size(yd_frame_header::size + payload.size());
    yd_frame_header hd;
    hd.set_magic();
    hd.set_frame_type(type);
    hd.set_codec(codec);
    hd.set_sequence(seq);
    hd.set_payload_length(uint32_t(payload.size()));
    hd.set_absolute_time(k_base_time + ts);
    hd.set_time_stamp(ts);
    if (type != yd_frame_header::type_audio) {
        hd.set_width(w);
        hd.set_height(h);
    }
    std::memcpy(f.data(), hd.bytes, yd_frame_header::size);
    if (!payload.empty())
        std::memcpy(f.data() + yd_frame_header::size, payload.data(), payload.size());
    f.size = yd_frame_header::size + payload.size();
    return f;
}

inline yd_frame event(int32_t kind, int32_t value = 0)
{
    yd_frame f;
    f.type = kind;
    f.value = value;
    return f;
}

// What a stream told its caller, in order.
struct status_log {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> texts;
    std::vector<int> percents;

    static void callback(const char *json, void *user)
    {
        auto *self = static_cast<status_log *>(user);
        Json::Value v;
        ASSERT_TRUE(parse_json(json, &v));
        std::lock_guard<std::mutex> lock(self->m);
        self->texts.push_back(v["status"].asString());
        self->percents.push_back(v.isMember("percent") ? v["percent"].asInt() : -1);
        self->cv.notify_all();
    }
    size_t count(const std::string &text)
    {
        std::lock_guard<std::mutex> lock(m);
        size_t n = 0;
        for (auto &t : texts)
            n += t == text;
        return n;
    }
    bool wait_for(const std::string &text, size_t times = 1, int ms = 10000)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            size_t n = 0;
            for (auto &t : texts)
                n += t == text;
            return n >= times;
        });
    }
    std::vector<std::string> snapshot()
    {
        std::lock_guard<std::mutex> lock(m);
        return texts;
    }
};

inline std::vector<uint8_t> junk(size_t n) { return std::vector<uint8_t>(n, 0x5A); }

inline stream_params params_with(status_log *log, void *window = nullptr)
{
    stream_params p;
    p.status_callback = reinterpret_cast<void *>(&status_log::callback);
    p.user = log;
    p.window = window;
    return p;
}

// How many times `what` stands in `text` (overlapping ones too).
inline size_t occurrences(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The library logger writing to a file of its own for one test.
struct library_log {
    // Of this process only: ctest runs the suite's groups side by side, and a
    // shared file was removed and rewritten under another group's reading.
    std::string path = ::testing::TempDir() + "library_log_" + std::to_string(getpid()) + ".txt";
    library_log()
    {
        std::remove(path.c_str());
        yd_cloud::log::start(yd_cloud::log::instance(), path, 1, 1);
    }
    // Everything written so far; the logger is released first, so every line
    // on its way is in the file.
    std::string text()
    {
        yd_cloud::log::release(yd_cloud::log::instance());
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    ~library_log()
    {
        yd_cloud::log::release(yd_cloud::log::instance());
        std::remove(path.c_str());
    }
};

} // namespace stream_test
