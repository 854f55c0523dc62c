#include "cloud_storage_net.h"

#include <chrono>
#include <future>

#include <json/json.h>

#include "cloud_storage_http_pool.h"
#include "log.h"
#include "ydjson.h"

namespace yd_cloud {

namespace {

std::string compact(const Json::Value &v)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

// Reads a start request's times and play mode; empty texts when absent.
void read_request(const Json::Value &obj, cs_params &req)
{
    req.begin_time = ydjson::text_or(obj["begin time"]);
    req.end_time = ydjson::text_or(obj["end time"]);
    req.play_mode = ydjson::int_or<int32_t>(obj["operation type"], 0);
    req.file_id = ydjson::text_or(obj["id"]);
}

} // namespace

cs_net::cs_net(io_context &ctx, void *caller) : cloud_storage_net(ctx, caller, "cs_net")
{
    m_factory = [](io_context &c, std::weak_ptr<cs_net> net, std::shared_ptr<stream_base> stream,
                   std::shared_ptr<cloud_storage_http_pool> pool, const cs_params &params, size_t n) {
        return std::make_shared<cloud_storage_impl>(c, std::move(net), std::move(stream), std::move(pool), params,
                                                    n);
    };
}

cs_net::~cs_net() = default;

void cs_net::set_iot(iot_send_fn send, iot_cancel_fn cancel)
{
    m_iot_send = std::move(send);
    m_iot_cancel = std::move(cancel);
}

std::shared_ptr<cs_net> cs_net::strong()
{
    return std::static_pointer_cast<cs_net>(weak_from_this().lock());
}

template <class T, class Step> T cs_net::post_and_wait(Step step)
{
    std::promise<T> promise;
    std::future<T> fut = promise.get_future();
    auto keep = strong();
    // The context's synchronous call queues the step and waits for it. It
    // also covers a loop that has ended (the step runs here, as nobody is on
    // that loop any more) and one that a forced stop ends while the step is
    // queued (the leaving thread runs it), so a waiting caller neither runs
    // beside the loop's last handler nor waits for good.
    m_ctx.sync_post([keep, &promise, &step] { step(promise); }, __func__, __LINE__);
    // Released without the step having run: the context was torn down.
    if (fut.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return T(-33);
    return fut.get();
}

int32_t cs_net::start(const Json::Value &json)
{
    const Json::Value obj = json.isObject() ? json : Json::Value(Json::objectValue);
    cs_params p;
    p.cloud_id = ydjson::text_or(obj["cloud_id"]);
    p.channel = ydjson::int_or<int32_t>(obj["channel"], 0);
    p.begin_time = ydjson::text_or(obj["begin time"]);
    p.end_time = ydjson::text_or(obj["end time"]);
    p.record_type = ydjson::int_or<int32_t>(obj["record type"], 0);
    set_unique_id(fmt::format("{}_{}", type_name(), p.channel));
    set_did(p.cloud_id);
    m_play_params = p;
    m_down_params = p;
    m_ctx.sync_post([this] { m_running.exchange(1); }, __func__, __LINE__);
    YDC_INFO(cloud, "[{}] <start>, msg:{}", m_log_prefix, "app call <start>");
    return 0;
}

int32_t cs_net::stop()
{
    YDC_INFO(cloud, "[{}] <stop>, msg:{}", m_log_prefix, "app call <stop>");
    m_running.exchange(0);
    post_and_wait<int>([this](std::promise<int> &pr) {
        const std::string text = "app call <stop>";
        stop_engine(m_playback, text);
        stop_engine(m_download, text);
        if (m_pool) {
            m_pool->stop(text);
            m_pool.reset();
        }
        pr.set_value(0);
    });
    return 0;
}

int32_t cs_net::start_search(void *callback, void *user)
{
    YDC_INFO(cloud, "[{}] <start_search>, msg:{}", m_log_prefix, "app call <start>");
    if (!is_running())
        return -33;
    if (!m_iot_send)
        return -11;
    int32_t rc = post_and_wait<int32_t>([this, callback, user](std::promise<int32_t> &pr) {
        m_search_callback = callback;
        m_search_user = user;
        Json::Value body;
        body["nch_cloud_id"] = m_play_params.cloud_id;
        body["begin_time"] = m_play_params.begin_time;
        body["end_time"] = m_play_params.end_time;
        body["type"] = m_play_params.record_type;
        const std::string text = compact(body);
        uint32_t no = 0;
        int r = m_iot_send("/usr/get_cloud_storage_msg", text, no);
        if (r == 0) {
            m_search_requests.insert(no);
            ++m_search_count;
        }
        pr.set_value(r == 0 ? 0 : -56);
    });
    if (rc != 0)
        YDC_INFO(cloud, "[{}] <start_search>, return_err:{}", m_log_prefix, rc);
    return rc;
}

int32_t cs_net::stop_search()
{
    YDC_INFO(cloud, "[{}] <stop_search>, msg:{}", m_log_prefix, "app call <stop>");
    if (!is_running())
        return -33;
    post_and_wait<int>([this](std::promise<int> &pr) {
        m_search_count = 0;
        std::set<uint32_t> pending;
        pending.swap(m_search_requests);
        pr.set_value(0);
        if (m_iot_cancel)
            for (uint32_t no : pending)
                m_iot_cancel(no);
    });
    return 0;
}

bool cs_net::ensure_pool()
{
    if (m_pool)
        return true;
    const std::string id = unique_id();
    try {
        m_pool = std::make_shared<cloud_storage_http_pool>(m_ctx, m_play_params.cloud_id, id);
    } catch (const std::exception &) {
        m_pool.reset();
    }
    return bool(m_pool);
}

int cs_net::start_engine(bool playback, std::shared_ptr<stream_base> stream, const cs_params &req)
{
    std::shared_ptr<cloud_storage_impl> &slot = playback ? m_playback : m_download;
    if (slot)
        return playback ? -53 : -54;
    if (m_records.empty())
        return -55;
    if (!ensure_pool())
        return -7;
    cs_params &params = playback ? m_play_params : m_down_params;
    if (playback) {
        if (req.play_mode != 0)
            params.play_mode = req.play_mode;
    } else {
        params.begin_time = req.begin_time;
        params.end_time = req.end_time;
        params.file_id = req.file_id;
    }
    auto engine = m_factory(m_ctx, std::static_pointer_cast<cs_net>(shared_from_this()),
                            std::move(stream), m_pool, params, m_records.size());
    if (!engine)
        return -7;
    int rc = engine->start();
    // A failed start leaves the slot empty, so a later start can try again.
    if (rc == 0)
        slot = engine;
    else
        engine->stop("start failed");
    return rc;
}

int32_t cs_net::start_playback(const Json::Value &json, const std::shared_ptr<stream_base> &stream,
                           const std::string &text)
{
    YDC_INFO(cloud, "[{}] <start_playback>, msg:{}", m_log_prefix, text);
    cs_params req;
    read_request(json.isObject() ? json : Json::Value(Json::objectValue), req);
    if (!is_running())
        return -33;
    if (!m_iot_send)
        return -11;
    return post_and_wait<int32_t>([this, stream, req](std::promise<int32_t> &pr) mutable {
        pr.set_value(start_engine(true, std::move(stream), req));
    });
}

void cs_net::stop_engine(std::shared_ptr<cloud_storage_impl> &engine, const std::string &text)
{
    if (!engine)
        return;
    engine->stop(text);
    engine.reset();
}

int32_t cs_net::stop_playback(const std::string &text)
{
    YDC_INFO(cloud, "[{}] <stop_playback>, msg:{}", m_log_prefix, text);
    if (!is_running())
        return -33;
    post_and_wait<int>([this, text](std::promise<int> &pr) {
        stop_engine(m_playback, text);
        pr.set_value(0);
    });
    return 0;
}

int32_t cs_net::start_download(const Json::Value &json, const std::shared_ptr<stream_base> &stream,
                           const std::string &text)
{
    YDC_INFO(cloud, "[{}] <start_download>, msg:{}", m_log_prefix, text);
    cs_params req;
    read_request(json.isObject() ? json : Json::Value(Json::objectValue), req);
    if ((req.begin_time.empty() || req.end_time.empty()) && req.file_id.empty())
        return -8;
    if (!is_running())
        return -33;
    if (!m_iot_send)
        return -11;
    return post_and_wait<int32_t>([this, stream, req](std::promise<int32_t> &pr) mutable {
        pr.set_value(start_engine(false, std::move(stream), req));
    });
}

int32_t cs_net::stop_download()
{
    YDC_INFO(cloud, "[{}] <stop_download>, msg:{}", m_log_prefix, "app call <stop>");
    if (!is_running())
        return -33;
    std::string text = "app call <stop>";
    post_and_wait<int>([this, text](std::promise<int> &pr) {
        stop_engine(m_download, text);
        pr.set_value(0);
    });
    return 0;
}

void cs_net::step_play_mode(int32_t mode)
{
    auto engine = m_playback;
    if (!engine || !engine->is_running() || !engine->has_stream())
        return;
    engine->set_play_mode(mode);
    engine->apply_play_mode(mode);
}

bool cs_net::take_search_results(std::vector<cs_record_entry> list)
{
    // The engines index the list they were started on: a late reply must not
    // move entries under them.
    if (m_playback || m_download)
        return false;
    m_records = std::move(list);
    return true;
}

int32_t cs_net::set_play_mode(int32_t mode)
{
    if (!is_running())
        return -33;
    auto keep = strong();
    m_ctx.post_fn([this, keep, mode] { step_play_mode(mode); });
    return 0;
}

void cs_net::step_empty_range(int64_t first, int64_t last, uint32_t tag, bool sign)
{
    // Both engines are offered the result; each keeps only its own tag.
    for (auto *engine : {&m_playback, &m_download}) {
        auto e = *engine;
        if (!e)
            continue;
        if (sign)
            e->handle_sign(first, last, tag);
        else
            e->handle_seg(first, last, tag);
    }
}

int cs_net::request_range(int64_t first, int64_t last, uint32_t tag, bool sign)
{
    if (last < first) {
        auto keep = strong();
        m_ctx.post_fn([this, keep, first, last, tag, sign] { step_empty_range(first, last, tag, sign); });
        return 0;
    }
    if (!m_iot_send)
        return -11;
    if (first < 0 || size_t(last) >= m_records.size())
        return -56;
    Json::Value body;
    Json::Value ids(Json::arrayValue);
    for (int64_t i = first; i <= last; ++i)
        ids.append(m_records[size_t(i)].msg_id);
    // Index and signed-address requests differ only in their path and key.
    body[sign ? "files" : "ids"] = ids;
    uint32_t no = 0;
    return m_iot_send(sign ? "/usr/get_presigned_url" : "/usr/get_msg_index", compact(body), no) == 0 ? 0 : -56;
}

int cs_net::get_seg(int64_t first, int64_t last, uint32_t tag) { return request_range(first, last, tag, false); }

int cs_net::get_sign(int64_t first, int64_t last, uint32_t tag) { return request_range(first, last, tag, true); }

void cs_net::step_iot_reply(const std::string &msg)
{
    Json::Value obj;
    if (!ydjson::parse_object(msg, obj)) {
        YDC_WARN(cloud, "[{}] <iot_sess_callback>, bad reply", m_log_prefix);
        return;
    }
    uint32_t no = ydjson::int_or<uint32_t>(obj["request_no"], 0);
    m_search_requests.erase(no);
}

int cs_net::iot_sess_callback(const std::string &msg)
{
    if (!is_running())
        return 0;
    auto keep = strong();
    m_ctx.post_fn([this, keep, msg] { step_iot_reply(msg); });
    return 0;
}

void cs_net::step_frame_status(int32_t status, int32_t kind)
{
    (void)status;
    if (kind == 4 || kind == 8 || kind == 9) {
        auto engine = kind == 4 ? m_playback : m_download;
        if (engine)
            engine->resume_delivery();
        return;
    }
    YDC_INFO(cloud, "[{}] <notify_net_frame_status>, unknown_type:{}", m_log_prefix, kind);
}

void cs_net::notify_net_frame_status(int32_t kind)
{
    if (!is_running())
        return;
    auto keep = strong();
    m_ctx.post_fn([this, keep, kind] { step_frame_status(2, kind); });
}

} // namespace yd_cloud
