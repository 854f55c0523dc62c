#pragma once
// The cloud-storage client behind one cloud-storage handle (the facade's
// cloud_storage_net; type name "cs_net"). Its engines, its
// HTTP client pool and its search results are touched only on its own io
// context; every public operation checks the running flag on the caller's
// thread, then hands its work to that context as a posted step that keeps
// the object alive until it has run. The waiting operations are meant for
// other threads (on the context's own thread they run their step at once).

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <json/json.h>

#include "cloud_storage_impl.h"
#include "stream_base.h"

namespace yd_cloud {

class cloud_storage_http_pool;
class client_mng_iot;

namespace cloud_storage {
// "YYYY-MM-DD hh:mm:ss" (numbers may lack leading zeros) read as UTC, in
// microseconds since 1970; 64-bit throughout, so times after 2038 hold.
// 0 for a text that does not hold six numbers or names no valid month.
int64_t time_string_to_usec(const std::string &text);
} // namespace cloud_storage

// A platform reply as the client takes it: no head means the request failed
// on its way (its reason in `error`).
struct cs_iot_reply {
    std::string head;
    std::string body;
    std::string error;
    int32_t seq = 0;
    uint64_t user1 = 0, user2 = 0;
};

class cs_net : public cloud_storage_net {
public:
    // Sends one platform request (path, body, the two values handed back
    // with its reply): its sequence number (1 or more), or a value below 1.
    using iot_send_fn =
        std::function<int32_t(const std::string &path, const std::string &body, uint64_t user1, uint64_t user2)>;
    using iot_cancel_fn = std::function<void(int32_t seq)>;
    // Whether the request manager still exists.
    using iot_alive_fn = std::function<bool()>;
    using engine_factory = std::function<std::shared_ptr<cloud_storage_impl>(
        io_context &, std::shared_ptr<cs_net>, std::shared_ptr<stream_base>, std::shared_ptr<cloud_storage_http_pool>,
        cs_params &, cs_record_list &, cs_id_index &)>;
    using search_callback = void (*)(const yd_cloud_operate_result *);

    explicit cs_net(io_context &ctx, void *caller = nullptr);
    ~cs_net() override;

    void set_iot(iot_send_fn send, iot_cancel_fn cancel, iot_alive_fn alive = nullptr);
    // Requests go through this manager; held weakly, replies to a client
    // that is gone are dropped.
    void set_iot_manager(const std::weak_ptr<client_mng_iot> &iot);
    void set_engine_factory(engine_factory f) { m_factory = std::move(f); }

    int32_t start(const Json::Value &json) override;
    int32_t stop() override;
    // The search runs on the keys given to start; the callback and its user
    // value receive its results.
    int32_t start_search(void *callback, void *user) override;
    int32_t stop_search() override;
    int32_t start_playback(const Json::Value &json, const std::shared_ptr<stream_base> &stream,
                           const std::string &text) override;
    int32_t stop_playback(const std::string &text) override;
    int32_t start_download(const Json::Value &json, const std::shared_ptr<stream_base> &stream,
                           const std::string &text) override;
    int32_t stop_download() override;
    int32_t set_play_mode(int32_t mode) override;
    // Asked by the engines, on the io context. An empty range is answered to
    // both engines by a posted step; a range is asked of the platform and
    // answered when its reply comes.
    int get_seg(int64_t first, int64_t last, int32_t id);
    int get_sign(int64_t first, int64_t last, int32_t id, cs_record_list *own = nullptr);
    // A reply from the request manager's thread.
    void iot_sess_callback(const cs_iot_reply &reply);
    void notify_net_frame_status(int32_t kind) override;

    // Read on the io context only (tests go through a posted call).
    const std::shared_ptr<cloud_storage_impl> &playback_engine() const { return m_playback; }
    const std::shared_ptr<cloud_storage_impl> &download_engine() const { return m_download; }
    const std::shared_ptr<cloud_storage_http_pool> &pool() const { return m_pool; }
    const cs_params &playback_params() const { return m_play_params; }
    const cs_params &download_params() const { return m_down_params; }
    const cs_params &base_params() const { return m_base; }
    const cs_record_list &records() const { return m_files; }
    const cs_id_index &record_ids() const { return m_ids; }
    size_t record_count() const { return m_files.size(); }
    void *search_callback_value() const { return reinterpret_cast<void *>(m_search_callback); }
    size_t pending_searches() const { return m_pend_search.size(); }
    size_t pending_indexes() const { return m_pend_seg.size(); }
    size_t pending_signs() const { return m_pend_sign.size(); }

private:
    std::shared_ptr<cs_net> strong();
    // Runs `step(promise)` on the io context and waits for the value it sets.
    template <class T, class Step> T post_and_wait(Step step);
    bool iot_ready() const;
    bool ensure_pool();
    int start_engine(bool playback, std::shared_ptr<stream_base> stream, const cs_params &req,
                     const std::string &text);
    void stop_engine(std::shared_ptr<cloud_storage_impl> &engine, const std::string &text);
    void step_play_mode(int32_t mode);
    void step_empty_range(int64_t first, int64_t last, int32_t id, bool sign);
    void step_iot_reply(const cs_iot_reply &reply);
    void handle_iot_search(int code, const Json::Value *body, const cs_iot_reply &reply);
    void handle_iot_seg(int code, const Json::Value *body, int64_t first, int64_t last, int32_t id);
    // `own`: the request named an engine's own guessed records, not the
    // found ones at those positions.
    void handle_iot_sign(int code, const Json::Value *body, int64_t first, int64_t last, int32_t id, bool own);
    void step_frame_status(int32_t status, int32_t kind);

    iot_send_fn m_iot_send;
    iot_cancel_fn m_iot_cancel;
    iot_alive_fn m_iot_alive;
    engine_factory m_factory;
    std::shared_ptr<cloud_storage_impl> m_playback;
    std::shared_ptr<cloud_storage_impl> m_download;
    std::shared_ptr<cloud_storage_http_pool> m_pool;
    cs_params m_base;
    cs_params m_play_params;
    cs_params m_down_params;
    cs_record_list m_files;
    cs_id_index m_ids;
    std::map<int32_t, int32_t> m_pend_search, m_pend_seg, m_pend_sign;
    // Pending URL requests (by sequence number) for an engine's guessed records.
    std::set<int32_t> m_pend_sign_own;
    search_callback m_search_callback = nullptr;
    void *m_search_user = nullptr;
};

} // namespace yd_cloud
