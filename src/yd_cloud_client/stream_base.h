#pragma once
// What the client facade needs of a stream object and of a cloud-storage
// transport. The stream kinds themselves (playback, talk, download) and the
// cloud-storage transport belong to the media layer; it plugs them in
// through the factories below. Until it does, no stream or cloud-storage
// object can be made, and the starts report that (-7).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <json/json.h>

#include "client_base.h"
#include "stream_net_info.h"

namespace yd_cloud {

class client_impl;

enum stream_kind : int32_t {
    kind_live = 1,
    kind_local = 2,
    kind_remote = 3,
    kind_remote_cs = 4,
    kind_sync = 5,
    kind_talk_device = 6,
    kind_talk_channel = 7,
    kind_download_file = 8,
    kind_download_time = 9,
};

// The stream parameter block a stream's constructor copies.
struct stream_param {
    int32_t android_surface_width = 0;
    int32_t android_surface_height = 0;
    int32_t android_surface_width_second = 0;
    int32_t android_surface_height_second = 0;
    uint8_t is_cloud_storage = 0;
    uint8_t is_talk_channel = 0;
    uint8_t is_by_file = 0;
    void *value_1 = nullptr;
    void *status_callback = nullptr;
    void *status_user = nullptr;
    void *value_4 = nullptr;
    int32_t value_5 = 0;
    void *value_6 = nullptr;
    void *value_7 = nullptr;
    int32_t value_8 = 0;
};

class stream_base : public client_base {
public:
    stream_base(io_context &ctx, const stream_param &param, int32_t kind, const std::string &type_name)
        : client_base(ctx, type_name), m_param(param), m_kind(kind)
    {
    }

    int32_t kind() const { return m_kind; }
    // Set by local playback streams from the "sync play" key of their start
    // JSON: such a stream is driven by its synchronous playback only.
    bool sync_play() const { return m_sync_play != 0; }
    const stream_param &param() const { return m_param; }

    virtual int32_t start(const Json::Value &json, const p2p_device_info &dev) = 0;
    virtual int32_t stop(const Json::Value &json) = 0;

    // Drops the frames queued for decoding; returns once they are gone.
    virtual void clear_decode_frame() {}
    virtual int64_t get_current_time_millisecond() { return 0; }
    virtual int32_t get_current_time(char *, int32_t) { return -17; }
    virtual int32_t seek_by_time(const std::string &) { return -17; }
    virtual int32_t switch_stream_type(const std::string &) { return -17; }
    virtual int32_t set_play_mode(int32_t) { return -17; }

    // Tells the application one status on the calling thread, as one line
    // of JSON {"error_code" (code 4 only), "percent" (when >= 0), "status"};
    // nothing while the stream is stopped or has no status callback.
    void notify_play_status(const std::string &status, int32_t percent, int32_t code);
    // Moves a network status (`net_status`) onto the stream's own loop,
    // where it becomes "connecting", "success" or "close". The stream must
    // be held by a shared pointer.
    void notify_net_status(int32_t status);

    // The facade that owns the stream, without keeping it alive.
    void set_owner(const std::weak_ptr<client_impl> &owner)
    {
        std::lock_guard<std::mutex> lock(m_owner_mutex);
        m_owner = owner;
    }
    std::shared_ptr<client_impl> owner() const
    {
        std::lock_guard<std::mutex> lock(m_owner_mutex);
        return m_owner.lock();
    }

protected:
    // Streams set it while they run; status reports go out only then.
    void set_running(bool on) { m_running.store(on ? 1 : 0); }

    uint8_t m_sync_play = 0;

private:
    const stream_param m_param;
    const int32_t m_kind;
    mutable std::mutex m_owner_mutex;
    std::weak_ptr<client_impl> m_owner;
};

// The transport of a cloud-storage handle.
class cloud_storage_net : public client_base {
public:
    cloud_storage_net(io_context &ctx, void *caller_value)
        : client_base(ctx, "cloud_storage_net"), m_caller_value(caller_value)
    {
    }
    void *caller_value() const { return m_caller_value; }

    virtual int32_t start(const Json::Value &json) = 0;
    virtual int32_t start_search(void *callback, void *user) = 0;
    virtual int32_t stop_search() = 0;
    virtual int32_t start_playback(const Json::Value &json, const std::shared_ptr<stream_base> &stream,
                                   const std::string &reason) = 0;
    virtual int32_t start_download(const Json::Value &json, const std::shared_ptr<stream_base> &stream,
                                   const std::string &reason) = 0;
    virtual int32_t stop_playback(const std::string &reason) = 0;
    virtual int32_t stop_download() = 0;
    virtual int32_t stop() = 0;
    virtual int32_t set_play_mode(int32_t mode) = 0;

private:
    void *m_caller_value;
};

using stream_factory =
    std::function<std::shared_ptr<stream_base>(io_context &ctx, const stream_param &param, int32_t kind)>;
using cloud_storage_factory = std::function<std::shared_ptr<cloud_storage_net>(io_context &ctx, void *caller)>;

// Installs the makers (an empty function makes nothing); returns the old one.
stream_factory set_stream_factory(stream_factory f);
cloud_storage_factory set_cloud_storage_factory(cloud_storage_factory f);
std::shared_ptr<stream_base> make_stream(io_context &ctx, const stream_param &param, int32_t kind);
std::shared_ptr<cloud_storage_net> make_cloud_storage_net(io_context &ctx, void *caller);

} // namespace yd_cloud
