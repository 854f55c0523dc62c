#pragma once
// The object behind every stream handle and every cloud-storage handle: it
// turns a start request (JSON text plus the caller's parameter block) into
// a stream object, the transport that feeds it and the device's P2P data,
// starts them in order, undoes them on stop, and restarts the transport
// when the caller seeks, switches the stream type or changes the speed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <json/json.h>

#include "client_base.h"
#include "stream_base.h"
#include "stream_net.h"
#include "stream_net_info.h"
#include "yd_cloud_client.h"

namespace yd_cloud {

enum class start_kind {
    preview,
    local_playback,
    remote_playback,
    sync_playback,
    download_by_file,
    download_by_time,
    talk_to_device,
    talk_to_channel,
};

class client_impl : public client_base {
public:
    // A facade on the next context of the play pool; null while the
    // library is not started.
    static std::shared_ptr<client_impl> create();
    explicit client_impl(io_context &ctx);
    ~client_impl() override;

    // The stream starts.
    int32_t start(start_kind kind, void *caller, const yd_cloud_start_param *block);
    // The cloud-storage create.
    int32_t start(void *caller, const yd_cloud_start_param *block);
    int32_t start_search(const yd_cloud_start_param *block);
    int32_t start_playback(const yd_cloud_start_param *block);
    int32_t start_download(const yd_cloud_start_param *block, bool by_file);

    int32_t stop();
    int32_t stop_playback();
    int32_t stop_download();

    int32_t seek_by_time(const char *time_text);
    int32_t switch_stream_type(const char *json_text);
    int32_t set_play_mode(const char *json_text);

    // Copies taken under the members' lock: any thread may ask while an
    // operation on another swaps the transport or lets the stream go.
    std::shared_ptr<stream_base> play() const { return get(m_play); }
    std::shared_ptr<stream_base> download() const { return get(m_download); }
    std::shared_ptr<stream_net> net() const { return get(m_net); }
    std::shared_ptr<cloud_storage_net> cloud_net() const { return get(m_cloud_net); }
    int32_t play_mode() const { return m_play_mode; }
    int32_t play_mode_class() const { return m_play_mode_class; }
    const std::map<int32_t, int32_t> &speed_playback() const { return m_speed_playback; }
    const std::string &cloud_id() const { return m_cloud_id; }
    int32_t cloud_channel() const { return m_cloud_channel; }

    // The default speed tables of remote and cloud-storage playback.
    static std::map<int32_t, int32_t> default_remote_speeds();
    static std::map<int32_t, int32_t> default_cloud_speeds();

private:
    template <class T> std::shared_ptr<T> get(const std::shared_ptr<T> &member) const
    {
        std::lock_guard<std::mutex> g(m_members);
        return member;
    }
    template <class T> void put(std::shared_ptr<T> &member, std::shared_ptr<T> value)
    {
        std::lock_guard<std::mutex> g(m_members);
        member.swap(value);
    } // the old object goes here, outside the lock
    int32_t start_private(const Json::Value &json, const std::string &reason, std::shared_ptr<stream_base> play,
                          std::shared_ptr<stream_net> net, const p2p_device_info &dev, bool is_cloud_storage);
    void release_stream(std::shared_ptr<stream_base> &s);
    int32_t class_of(int32_t mode, int32_t current) const;
    // Stops the transport, copies and edits its record, and starts a new
    // transport on the same stream. `mode` > 0: also hand the mode (and the
    // one it replaces) to the stream once the new record is set.
    int32_t restart_transport(const char *stop_reason, const char *start_reason,
                              const std::function<void(stream_net_info &)> &edit, int32_t mode,
                              int32_t previous_mode);
    // The stream's current play time as a begin-time text; empty when none.
    std::string current_time_text();
    // A restarted playback goes on from the second the stream showed last.
    void continue_from_shown_second(stream_net_info &rec);

    // Operations of one facade run one at a time (the exports may be called
    // from several threads); the members' lock guards only the pointers, so
    // a reader never waits for an operation.
    std::recursive_mutex m_op;
    mutable std::mutex m_members;
    std::shared_ptr<stream_base> m_play;
    std::shared_ptr<stream_net> m_net;
    int32_t m_play_mode = 1;
    int32_t m_play_mode_class = 1;
    std::map<int32_t, int32_t> m_speed_playback;
    std::shared_ptr<cloud_storage_net> m_cloud_net;
    std::shared_ptr<stream_base> m_download;
    std::string m_cloud_id;
    int32_t m_cloud_channel = 0;
};

} // namespace yd_cloud
