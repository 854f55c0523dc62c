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
#include <set>
#include <string>
#include <vector>

#include <json/json.h>

#include "cloud_storage_impl.h"
#include "stream_base.h"

namespace yd_cloud {

class cloud_storage_http_pool;

class cs_net : public cloud_storage_net {
public:
    // Sends one IoT request (path, JSON body); 0 and the request number, or
    // a negative code.
    using iot_send_fn = std::function<int(const std::string &path, const std::string &body, uint32_t &request_no)>;
    using iot_cancel_fn = std::function<void(uint32_t request_no)>;
    using engine_factory = std::function<std::shared_ptr<cloud_storage_impl>(
        io_context &, std::weak_ptr<cs_net>, std::shared_ptr<stream_base>,
        std::shared_ptr<cloud_storage_http_pool>, const cs_params &, size_t)>;

    explicit cs_net(io_context &ctx, void *caller = nullptr);
    ~cs_net() override;

    void set_iot(iot_send_fn send, iot_cancel_fn cancel);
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
    // Asked by the engines, on the io context (a non-empty range reads the
    // search list there); an empty range is answered to both engines by a
    // posted step.
    int get_seg(int64_t first, int64_t last, uint32_t tag);
    int get_sign(int64_t first, int64_t last, uint32_t tag);
    int iot_sess_callback(const std::string &msg);
    void notify_net_frame_status(int32_t kind) override;

    // Read on the io context only (tests go through a posted call).
    const std::shared_ptr<cloud_storage_impl> &playback_engine() const { return m_playback; }
    const std::shared_ptr<cloud_storage_impl> &download_engine() const { return m_download; }
    const std::shared_ptr<cloud_storage_http_pool> &pool() const { return m_pool; }
    const cs_params &playback_params() const { return m_play_params; }
    const cs_params &download_params() const { return m_down_params; }
    // Where a search's list lands (on the io context); false, and the list
    // kept, while an engine runs.
    bool take_search_results(std::vector<cs_record_entry> list);
    size_t record_count() const { return m_records.size(); }
    void *search_callback() const { return m_search_callback; }
    const std::set<uint32_t> &pending_searches() const { return m_search_requests; }

private:
    std::shared_ptr<cs_net> strong();
    // Runs `step(promise)` on the io context and waits for the value it sets.
    template <class T, class Step> T post_and_wait(Step step);
    bool ensure_pool();
    int start_engine(bool playback, std::shared_ptr<stream_base> stream, const cs_params &req);
    void stop_engine(std::shared_ptr<cloud_storage_impl> &engine, const std::string &text);
    void step_play_mode(int32_t mode);
    void step_empty_range(int64_t first, int64_t last, uint32_t tag, bool sign);
    int request_range(int64_t first, int64_t last, uint32_t tag, bool sign);
    void step_iot_reply(const std::string &msg);
    void step_frame_status(int32_t status, int32_t kind);

    iot_send_fn m_iot_send;
    iot_cancel_fn m_iot_cancel;
    engine_factory m_factory;
    std::shared_ptr<cloud_storage_impl> m_playback;
    std::shared_ptr<cloud_storage_impl> m_download;
    std::shared_ptr<cloud_storage_http_pool> m_pool;
    cs_params m_play_params;
    cs_params m_down_params;
    std::vector<cs_record_entry> m_records;
    std::set<uint32_t> m_search_requests;
    uint32_t m_search_count = 0;
    void *m_search_callback = nullptr;
    void *m_search_user = nullptr;
};

} // namespace yd_cloud
