#pragma once
// What the cloud-storage tests share: segment files made of frames, and a
// stream that records what an engine hands it.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "stream_base.h"
#include "yd_frame_header.h"
#include "ydjson.h"

namespace cs_test {

using namespace yd_cloud;

using bytes = std::string;

// One YDFm frame of `type` with `payload` bytes, padded to 8.
inline bytes make_frame(char type, uint32_t number, uint32_t payload, std::mt19937 &gen, bytes *unpadded = nullptr)
{
    bytes f(40 + payload, '\0');
    f[0] = 'Y', f[1] = 'D', f[2] = 'F', f[3] = 'm';
    f[4] = type;
    for (int i = 0; i < 4; ++i) {
        f[8 + i] = char(number >> (8 * i));
        f[12 + i] = char(payload >> (8 * i));
    }
    for (uint32_t i = 0; i < payload; ++i)
        f[40 + i] = char(gen());
    if (unpadded)
        *unpadded = f;
    f.resize((f.size() + 7) & ~size_t(7), '\0');
    return f;
}

struct seg_def {
    std::string name;
    std::vector<bytes> frames; // unpadded, as the stream must receive them
    bytes file;                // what nginx serves
    uint64_t key_end = 0;      // last byte of the leading key frame
    uint64_t start = 0;        // seconds
    uint64_t ref = 0;          // 1-based reference segment, 0 for none
};

struct record_def {
    uint64_t id;
    std::string folder;
    uint64_t s_time, e_time;
    bool is_end = false;
    std::vector<seg_def> segs;
};

// What a stream is handed, in order.
struct seen {
    std::vector<int32_t> events;  // frame types, media frames as 1
    std::vector<bytes> frames;    // media frame bytes
    std::vector<int32_t> percent; // values of the progress events
    std::vector<std::string> statuses;
    // Media frames ("frame") and statuses ("status: ...") in the order the
    // stream took them, each with the thread it was taken on.
    std::vector<std::pair<std::string, std::thread::id>> trail;
};

// Whether the stream was handed the end of the data.
inline bool ended(const seen &s)
{
    return std::find(s.events.begin(), s.events.end(), end_of_data) != s.events.end();
}

// The frames a stream was handed against the ones it must have: their
// number first (fatal, `why` says what a wrong one means), then each frame.
inline void expect_frames(const std::vector<bytes> &got, const std::vector<bytes> &want, const std::string &why = {})
{
    ASSERT_EQ(got.size(), want.size()) << why;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(got[i] == want[i]) << "frame " << i;
}

// Where a stream's frames and statuses land; the status callback's user value.
struct sink {
    template <class P> bool wait_for(P pred, int ms = 20000)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return pred(s); });
    }
    seen snapshot()
    {
        std::lock_guard<std::mutex> lock(m);
        return s;
    }
    static void status_cb(const char *json, void *user)
    {
        auto *me = static_cast<sink *>(user);
        Json::Value v;
        ydjson::parse_object(json, v);
        {
            std::lock_guard<std::mutex> lock(me->m);
            me->s.statuses.push_back(ydjson::text_or(v["status"]));
            me->s.trail.emplace_back("status: " + me->s.statuses.back(), std::this_thread::get_id());
        }
        me->cv.notify_all();
    }
    std::mutex m;
    std::condition_variable cv;
    seen s;
};

class recording_stream : public stream_base {
public:
    // `posted`: frames are taken on the stream's loop as posted steps, as the
    // real streams take them; otherwise at once on the caller's thread.
    recording_stream(io_context &ctx, int32_t kind, const stream_params &p, std::shared_ptr<sink> out,
                     bool posted = false)
        : stream_base(ctx, kind, "rec", p), m_out(std::move(out)), m_posted(posted)
    {
    }
    int32_t start(const Json::Value &, const p2p_device_info &) override
    {
        set_running(true);
        return 0;
    }
    int32_t stop(const Json::Value &) override
    {
        set_running(false);
        return 0;
    }
    void input_frame(yd_frame &&frame) override
    {
        yd_frame f(std::move(frame));
        if (m_posted) {
            auto me = std::static_pointer_cast<recording_stream>(shared_from_this());
            ctx().post_fn([me, f = std::move(f)]() mutable { me->take(std::move(f)); });
            return;
        }
        take(std::move(f));
    }
    template <class P> bool wait_for(P pred, int ms = 20000) { return m_out->wait_for(pred, ms); }
    seen snapshot() { return m_out->snapshot(); }
    std::function<void()> on_quota;

private:
    void take(yd_frame &&frame)
    {
        yd_frame f(std::move(frame));
        {
            std::lock_guard<std::mutex> lock(m_out->m);
            seen &s = m_out->s;
            s.events.push_back(f.type);
            if (f.type == media) {
                s.frames.emplace_back(reinterpret_cast<const char *>(f.data()), size_t(f.size));
                s.trail.emplace_back("frame", std::this_thread::get_id());
            }
            if (f.type == progress)
                s.percent.push_back(f.value);
        }
        m_out->cv.notify_all();
        if (f.type == batch_done && on_quota)
            on_quota();
    }

    std::shared_ptr<sink> m_out;
    const bool m_posted;
};

} // namespace cs_test
