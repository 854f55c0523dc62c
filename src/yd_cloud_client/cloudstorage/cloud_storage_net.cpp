#include "cloud_storage_net.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <iterator>

#include <json/json.h>

#include "client_mng_iot.h"
#include "cloud_storage_http_pool.h"
#include "global_config.h"
#include "log.h"
#include "ydjson.h"

namespace yd_cloud {

namespace {

constexpr int32_t k_no_object = -33;
constexpr int32_t k_no_iot = -11;
constexpr int32_t k_no_seq = -56;
// Told to the search callback, in its error text, for a reply that failed.
constexpr const char *k_search_failed = "yd_cloud_cloud_storage_search_failed";

std::string write_body(const Json::Value &v)
{
    Json::StreamWriterBuilder b;
    return Json::writeString(b, v);
}

// Reads a start request's times and play mode; empty texts when absent.
void read_request(const Json::Value &obj, cs_params &req)
{
    req.begin_time = ydjson::text_or(ydjson::at(obj, "begin time"));
    req.end_time = ydjson::text_or(ydjson::at(obj, "end time"));
    const std::string mode = ydjson::text_or(ydjson::at(obj, "operation type"));
    const int n = mode.empty() ? 0 : global_config::instance().play_mode(mode);
    req.play_mode = n > 0 ? n : 0;
}

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool read_u64(const std::string &text, uint64_t &out)
{
    if (text.empty() || text.size() > 20)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const uint64_t d = uint64_t(c - '0');
        if (v > (UINT64_MAX - d) / 10)
            return false;
        v = v * 10 + d;
    }
    out = v;
    return true;
}

} // namespace

namespace cloud_storage {

int64_t time_string_to_usec(const std::string &text)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6)
        return 0;
    if (mo < 1 || mo > 12 || y < 1970 || y > 9999)
        return 0;
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int64_t days = 0;
    for (int k = 1970; k < y; ++k)
        days += is_leap(k) ? 366 : 365;
    for (int k = 1; k < mo; ++k)
        days += (k == 2 && is_leap(y)) ? 29 : lengths[k - 1];
    days += d - 1;
    const int64_t secs = ((days * 24 + h) * 60 + mi) * 60 + s;
    return secs * 1000000;
}

} // namespace cloud_storage

cs_net::cs_net(io_context &ctx, void *caller) : cloud_storage_net(ctx, caller, "cs_net")
{
    m_factory = [](io_context &c, std::shared_ptr<cs_net> net, std::shared_ptr<stream_base> stream,
                   std::shared_ptr<cloud_storage_http_pool> pool, cs_params &params, cs_record_list &files,
                   cs_id_index &ids) {
        return std::make_shared<cloud_storage_impl>(c, std::move(net), std::move(stream), std::move(pool), params,
                                                    files, ids);
    };
}

cs_net::~cs_net() = default;

void cs_net::set_iot(iot_send_fn send, iot_cancel_fn cancel, iot_alive_fn alive)
{
    m_iot_send = std::move(send);
    m_iot_cancel = std::move(cancel);
    m_iot_alive = std::move(alive);
}

void cs_net::set_iot_manager(const std::weak_ptr<client_mng_iot> &iot)
{
    std::weak_ptr<cs_net> weak = std::static_pointer_cast<cs_net>(weak_from_this().lock());
    set_iot(
        [iot, weak](const std::string &path, const std::string &body, uint64_t user1, uint64_t user2) -> int32_t {
            auto mng = iot.lock();
            if (!mng)
                return k_no_iot;
            req_param req;
            req.msg = path;
            req.body = body;
            req.user1 = user1;
            req.user2 = user2;
            // The texts of the reply live only during this call.
            req.callback = [weak](const req_result *r) {
                auto me = weak.lock();
                if (!me || !r)
                    return;
                cs_iot_reply copy;
                if (r->head && r->head_len > 0)
                    copy.head.assign(r->head, size_t(r->head_len));
                if (r->body && r->body_len > 0)
                    copy.body.assign(r->body, size_t(r->body_len));
                if (r->reason)
                    copy.error = r->reason;
                copy.seq = r->seq;
                copy.user1 = r->user1;
                copy.user2 = r->user2;
                me->iot_sess_callback(copy);
            };
            return mng->call_impl(nullptr, &req);
        },
        [iot](int32_t seq) {
            if (auto mng = iot.lock())
                mng->cancel(seq);
        },
        [iot] { return !iot.expired(); });
}

bool cs_net::iot_ready() const { return m_iot_send && (!m_iot_alive || m_iot_alive()); }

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
    p.play_mode = 1;
    p.cloud_id = ydjson::text_or(ydjson::at(obj, "cloud_id"));
    p.channel = ydjson::int_or<int32_t>(ydjson::at(obj, "channel"), 0);
    p.begin_time = ydjson::text_or(ydjson::at(obj, "begin time"));
    p.end_time = ydjson::text_or(ydjson::at(obj, "end time"));
    p.record_type = ydjson::at(obj, "record type");
    p.second_begin_time = p.begin_time;
    p.second_end_time = p.end_time;
    m_ctx.sync_post(
        [this, p] {
            m_base = p;
            m_play_params = p;
            m_down_params = p;
            set_unique_id(fmt::format("{}_{}", stream_kind_name(0), p.channel));
            set_did(p.cloud_id);
            m_running.exchange(1);
        },
        __func__, __LINE__);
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
        return k_no_object;
    if (!iot_ready()) {
        YDC_ERROR(cloud, "[{}] <start_search>, msg:{}, but_iot_or_util_is_null", m_log_prefix, "app call <start>");
        return k_no_iot;
    }
    int32_t rc = post_and_wait<int32_t>([this, callback, user](std::promise<int32_t> &pr) {
        if (m_playback) {
            pr.set_value(-53);
            return;
        }
        if (m_download) {
            pr.set_value(-54);
            return;
        }
        m_files.clear();
        m_ids.clear();
        m_search_callback = reinterpret_cast<search_callback>(callback);
        m_search_user = user;
        Json::Value channels(Json::arrayValue);
        channels.append(Json::UInt(m_base.channel));
        Json::Value device(Json::objectValue);
        device[m_base.cloud_id] = channels;
        Json::Value body(Json::objectValue);
        body["nch_cloud_id"] = Json::Value(Json::arrayValue);
        body["nch_cloud_id"].append(device);
        body["begin_time"] =
            Json::UInt64(uint64_t(cloud_storage::time_string_to_usec(m_base.second_begin_time)) / 1000000);
        body["end_time"] = Json::UInt64(uint64_t(cloud_storage::time_string_to_usec(m_base.second_end_time)) / 1000000);
        body["type"] = m_base.record_type;
        const int32_t seq = m_iot_send ? m_iot_send("/usr/get_cloud_storage_msg", write_body(body), 0, 0) : 0;
        if (seq >= 1) {
            m_pend_search[seq] = 0;
            pr.set_value(0);
        } else {
            YDC_ERROR(cloud, "[{}] <start_search>, but_iot_call_return_null", m_log_prefix);
            pr.set_value(k_no_seq);
        }
    });
    if (rc != 0)
        YDC_ERROR(cloud, "[{}] <start_search>, return_err:{}", m_log_prefix, rc);
    return rc;
}

int32_t cs_net::stop_search()
{
    YDC_INFO(cloud, "[{}] <stop_search>, msg:{}", m_log_prefix, "app call <stop>");
    if (!is_running())
        return k_no_object;
    post_and_wait<int>([this](std::promise<int> &pr) {
        m_search_callback = nullptr;
        m_search_user = nullptr;
        std::map<int32_t, int32_t> pending;
        pending.swap(m_pend_search);
        pr.set_value(0);
        if (m_iot_cancel)
            for (const auto &kv : pending)
                m_iot_cancel(kv.first);
    });
    return 0;
}

bool cs_net::ensure_pool()
{
    if (m_pool)
        return true;
    try {
        m_pool = std::make_shared<cloud_storage_http_pool>(m_ctx, m_base.cloud_id, unique_id());
    } catch (const std::exception &) {
        m_pool.reset();
    }
    return bool(m_pool);
}

int cs_net::start_engine(bool playback, std::shared_ptr<stream_base> stream, const cs_params &req,
                         const std::string &text)
{
    std::shared_ptr<cloud_storage_impl> &slot = playback ? m_playback : m_download;
    if (slot)
        return playback ? -53 : -54;
    if (m_files.empty())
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
    std::shared_ptr<cloud_storage_impl> engine;
    if (m_factory)
        engine = m_factory(m_ctx, strong(), std::move(stream), m_pool, params, m_files, m_ids);
    if (!engine)
        return -7;
    const int rc = engine->start(text, playback ? req.begin_time : params.begin_time,
                                 playback ? req.end_time : params.end_time);
    // A failed start leaves the slot empty, so that a later start can try
    // again; the engine is stopped at once and lets its links go.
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
        return k_no_object;
    if (!iot_ready()) {
        YDC_ERROR(cloud, "[{}] <start_playback>, msg:{}, but_iot_or_util_is_null", m_log_prefix, text);
        return k_no_iot;
    }
    const int32_t rc = post_and_wait<int32_t>([this, stream, req, text](std::promise<int32_t> &pr) mutable {
        pr.set_value(start_engine(true, std::move(stream), req, text));
    });
    if (rc != 0)
        YDC_ERROR(cloud, "[{}] <start_playback>, return_err:{}", m_log_prefix, rc);
    return rc;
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
        return k_no_object;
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
    const Json::Value obj = json.isObject() ? json : Json::Value(Json::objectValue);
    cs_params req;
    if (obj.isMember("begin time") && obj.isMember("end time")) {
        req.begin_time = ydjson::text_or(obj["begin time"]);
        req.end_time = ydjson::text_or(obj["end time"]);
        req.file_id = 0;
    } else if (obj.isMember("id")) {
        req.file_id = ydjson::int_or<uint64_t>(obj["id"], 0);
    } else {
        return -8;
    }
    if (!is_running())
        return k_no_object;
    if (!iot_ready()) {
        YDC_ERROR(cloud, "[{}] <start_download>, msg:{}, but_iot_or_util_is_null", m_log_prefix, text);
        return k_no_iot;
    }
    const int32_t rc = post_and_wait<int32_t>([this, stream, req, text](std::promise<int32_t> &pr) mutable {
        pr.set_value(start_engine(false, std::move(stream), req, text));
    });
    if (rc != 0)
        YDC_ERROR(cloud, "[{}] <start_download>, return_err:{}", m_log_prefix, rc);
    return rc;
}

int32_t cs_net::stop_download()
{
    YDC_INFO(cloud, "[{}] <stop_download>, msg:{}", m_log_prefix, "app call <stop>");
    if (!is_running())
        return k_no_object;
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
    m_play_params.play_mode = mode;
    engine->set_speed_params(mode);
}

int32_t cs_net::set_play_mode(int32_t mode)
{
    if (!is_running())
        return k_no_object;
    auto keep = strong();
    m_ctx.post_fn([this, keep, mode] { step_play_mode(mode); });
    return 0;
}

void cs_net::step_empty_range(int64_t first, int64_t last, int32_t id, bool sign)
{
    // Both engines are offered the result; each keeps only its own id.
    for (auto *engine : {&m_playback, &m_download}) {
        auto e = *engine;
        if (!e)
            continue;
        if (sign)
            e->handle_sign(first, last, id);
        else
            e->handle_seg(first, last, id);
    }
}

int cs_net::get_seg(int64_t first, int64_t last, int32_t id)
{
    if (last < first) {
        auto keep = strong();
        m_ctx.post_fn([this, keep, first, last, id] { step_empty_range(first, last, id, false); });
        return 0;
    }
    if (!iot_ready()) {
        YDC_ERROR(cloud, "[{}] <start_get_seg>, but_iot_or_util_is_null", m_log_prefix);
        return k_no_iot;
    }
    if (first < 0 || size_t(last) >= m_files.size())
        return k_no_seq;
    Json::Value ids(Json::arrayValue);
    for (int64_t i = first; i <= last; ++i)
        ids.append(Json::UInt64(m_files[size_t(i)].id));
    Json::Value body(Json::objectValue);
    body["ids"] = ids;
    const int32_t seq = m_iot_send("/usr/get_msg_index", write_body(body), uint64_t(first), uint64_t(last));
    if (seq < 1) {
        YDC_ERROR(cloud, "[{}] <start_get_seg>, but_iot_call_return_null", m_log_prefix);
        return k_no_seq;
    }
    m_pend_seg[seq] = id;
    return 0;
}

int cs_net::get_sign(int64_t first, int64_t last, int32_t id, cs_record_list *own)
{
    const cs_record_list &list = own ? *own : m_files;
    if (last < first) {
        auto keep = strong();
        m_ctx.post_fn([this, keep, first, last, id] { step_empty_range(first, last, id, true); });
        return 0;
    }
    if (!iot_ready()) {
        YDC_ERROR(cloud, "[{}] <start_get_sign>, but_iot_or_util_is_null", m_log_prefix);
        return k_no_iot;
    }
    if (first < 0 || size_t(last) >= list.size())
        return k_no_seq;
    Json::Value files(Json::nullValue);
    for (int64_t i = first; i <= last; ++i) {
        const cloud_storage_msg &m = list[size_t(i)];
        if (m.segs.empty())
            continue;
        Json::Value names(Json::arrayValue);
        for (const auto &seg : m.segs)
            names.append(m.folder + seg.name);
        files[std::to_string(m.id)] = names;
    }
    Json::Value body(Json::objectValue);
    body["files"] = files;
    const int32_t seq = m_iot_send("/usr/get_presigned_url", write_body(body), uint64_t(first), uint64_t(last));
    if (seq < 1) {
        YDC_ERROR(cloud, "[{}] <start_get_sign>, but_iot_call_return_null", m_log_prefix);
        return k_no_seq;
    }
    m_pend_sign[seq] = id;
    if (own)
        m_pend_sign_own.insert(seq);
    return 0;
}

void cs_net::iot_sess_callback(const cs_iot_reply &reply)
{
    if (!is_running())
        return;
    if (reply.head.empty()) {
        YDC_ERROR(cloud, "[{}] <iot_sess_callback>, json_head_is_0, error_code:{}", m_log_prefix, reply.error);
        // A request that died on its way (time-out, dropped session) is still
        // a failure its asker must hear of: a search callback, an engine
        // that would otherwise wait for good.
        auto keep = strong();
        if (!keep)
            return;
        cs_iot_reply failed = reply;
        failed.head.clear();
        m_ctx.post_fn([this, keep, failed] { step_iot_reply(failed); });
        return;
    }
    auto keep = strong();
    if (!keep)
        return;
    m_ctx.post_fn([this, keep, reply] { step_iot_reply(reply); });
}

void cs_net::step_iot_reply(const cs_iot_reply &reply)
{
    if (!is_running())
        return;
    int code = 0;
    Json::Value body;
    if (reply.head.empty()) {
        code = -4;
    } else {
        Json::Value head;
        if (!ydjson::parse_object(reply.head, head)) {
            code = -4;
            YDC_ERROR(cloud, "[{}] <iot_sess_callback>, parse_json_head_error", m_log_prefix);
        } else {
            const std::string ret = ydjson::text_or(ydjson::at(head, "ret"));
            if (ret != "ok") {
                code = -52;
                YDC_ERROR(cloud, "[{}] <iot_sess_callback>, get_iot_list_cb_ret_error:{}", m_log_prefix, ret);
            } else if (!ydjson::parse(reply.body, body)) {
                code = -5;
                YDC_ERROR(cloud, "[{}] <iot_sess_callback>, parse_json_body_error", m_log_prefix);
            }
        }
    }
    const Json::Value *parsed = code == 0 ? &body : nullptr;
    const int64_t first = int64_t(reply.user1), last = int64_t(reply.user2);
    if (auto it = m_pend_search.find(reply.seq); it != m_pend_search.end()) {
        m_pend_search.erase(it);
        handle_iot_search(code, parsed, reply);
    } else if (auto it = m_pend_seg.find(reply.seq); it != m_pend_seg.end()) {
        const int32_t id = it->second;
        m_pend_seg.erase(it);
        handle_iot_seg(code, parsed, first, last, id);
    } else if (auto it = m_pend_sign.find(reply.seq); it != m_pend_sign.end()) {
        const int32_t id = it->second;
        m_pend_sign.erase(it);
        const bool own = m_pend_sign_own.erase(reply.seq) != 0;
        handle_iot_sign(code, parsed, first, last, id, own);
    } else {
        YDC_ERROR(cloud, "[{}] <iot_sess_callback>, seq:{}, not_found_in_any_seq_set", m_log_prefix, reply.seq);
    }
}

void cs_net::handle_iot_search(int code, const Json::Value *body, const cs_iot_reply &reply)
{
    if (m_search_callback) {
        yd_cloud_operate_result r{};
        r.user = m_search_user;
        r.seq = reply.seq;
        if (code != 0) {
            r.reason = k_search_failed;
        } else {
            r.head = reply.head.c_str();
            r.head_len = int32_t(reply.head.size());
            r.body = reply.body.c_str();
            r.body_len = int32_t(reply.body.size());
        }
        m_search_callback(&r);
    }
    if (code != 0 || !body)
        return;
    // The engines index the list they were started on: a late reply must not
    // move entries under them.
    if (m_playback || m_download) {
        YDC_WARN(cloud, "[{}] <handle_iot_search>, but_engine_running, seq:{}", m_log_prefix, reply.seq);
        return;
    }
    const Json::Value &msgs = ydjson::at(*body, "msgs");
    if (!msgs.isArray() || msgs.empty())
        return;
    // Two searches may be out at once: each reply is the whole list, so
    // nothing of an earlier one (indexes, addresses, ids) stays beside it.
    const size_t n = msgs.size();
    m_files.assign(n, cloud_storage_msg{});
    m_ids.clear();
    for (size_t i = 0; i < n; ++i) {
        const Json::Value &e = msgs[Json::ArrayIndex(n - 1 - i)];
        cloud_storage_msg &m = m_files[i];
        m.id = ydjson::int_or<uint64_t>(ydjson::at(e, "id"), 0);
        m.folder = ydjson::text_or(ydjson::at(e, "folder"));
        m.s_time = ydjson::int_or<uint64_t>(ydjson::at(e, "s_time"), 0);
        m.e_time = ydjson::int_or<uint64_t>(ydjson::at(e, "e_time"), 0);
        // Seconds from outside: a span too long for milliseconds is held at
        // the largest value rather than wrapped to a short one.
        const uint64_t span = m.e_time > m.s_time ? m.e_time - m.s_time : m.s_time - m.e_time;
        m.duration = span > UINT64_MAX / 1000 ? UINT64_MAX : span * 1000;
        m_ids.emplace(m.id, int32_t(i));
    }
}

void cs_net::handle_iot_seg(int code, const Json::Value *body, int64_t first, int64_t last, int32_t id)
{
    if (code == 0 && body) {
        const Json::Value &indexs = ydjson::at(*body, "indexs");
        for (Json::ArrayIndex k = 0; indexs.isArray() && k < indexs.size(); ++k) {
            const Json::Value &e = indexs[k];
            const uint64_t rid = ydjson::int_or<uint64_t>(ydjson::at(e, "id"), 0);
            const bool is_end = ydjson::flag_or(ydjson::at(e, "is_end"), false);
            std::vector<cloud_storage_seg> segs;
            std::map<std::string, int32_t> names;
            const Json::Value &index = ydjson::at(e, "index");
            auto take = [&](const std::string &name, const Json::Value &value) {
                const std::string text = ydjson::text_or(value);
                std::vector<uint64_t> nums;
                size_t at = 0;
                bool ok = true;
                while (ok) {
                    const size_t us = text.find('_', at);
                    uint64_t v = 0;
                    ok = read_u64(text.substr(at, us == std::string::npos ? std::string::npos : us - at), v);
                    if (ok)
                        nums.push_back(v);
                    if (us == std::string::npos)
                        break;
                    at = us + 1;
                }
                if (!ok || nums.size() != 3) {
                    YDC_ERROR(cloud, "[{}] <handle_iot_seg>, but_seg_parse_error, seg:{}", m_log_prefix, text);
                    return;
                }
                names.emplace(name, int32_t(segs.size()));
                segs.push_back({name, std::string(), nums[0], nums[1], nums[2]});
            };
            if (index.isObject()) {
                for (const auto &name : index.getMemberNames())
                    take(name, index[name]);
            } else if (index.isArray()) {
                for (Json::ArrayIndex s = 0; s < index.size(); ++s)
                    take(std::to_string(s), index[s]);
            }
            auto it = m_ids.find(rid);
            if (it == m_ids.end() || it->second < 0 || size_t(it->second) >= m_files.size())
                continue;
            cloud_storage_msg &m = m_files[size_t(it->second)];
            if (!segs.empty())
                m.avg_seg_ms = int64_t(std::min<uint64_t>(m.duration / segs.size(), uint64_t(INT64_MAX)));
            m.segs = std::move(segs);
            m.seg_names = std::move(names);
            m.index_present = 1;
            m.is_end = is_end ? 1 : 0;
        }
    }
    int64_t get = 0;
    if (code == 0 && body)
        for (int64_t i = first; i <= last && i >= 0 && size_t(i) < m_files.size(); ++i)
            get += m_files[size_t(i)].index_present ? 1 : 0;
    const int64_t need = last - first + 1;
    if (get != need) {
        YDC_ERROR(cloud, "[{}] <handle_iot_seg>, but_get_failed_or_not_enough, ret:{}, need:{}, get:{}", m_log_prefix,
                  code, need, get);
        first = last = -1;
    }
    for (auto *engine : {&m_playback, &m_download})
        if (auto e = *engine)
            e->handle_seg(first, last, id);
}

void cs_net::handle_iot_sign(int code, const Json::Value *body, int64_t first, int64_t last, int32_t id, bool own)
{
    std::map<uint64_t, std::vector<std::string>> synthetic;
    if (code == 0 && body) {
        const Json::Value &files = ydjson::at(*body, "files");
        if (files.isObject())
            for (const auto &name : files.getMemberNames()) {
                const Json::Value &urls = files[name];
                uint64_t rid = 0;
                if (name.empty() || !urls.isArray() || !read_u64(name, rid)) {
                    YDC_ERROR(cloud, "[{}] <handle_iot_sign>, but_id_empty_or_is_not_array, ret:{}, id:{}",
                              m_log_prefix, code, name);
                    continue;
                }
                auto it = m_ids.find(rid);
                if (it != m_ids.end() && it->second >= 0 && size_t(it->second) < m_files.size()) {
                    cloud_storage_msg &m = m_files[size_t(it->second)];
                    if (urls.size() != m.segs.size()) {
                        YDC_ERROR(cloud, "[{}] <handle_iot_sign>, but_sign_is_not_equal_to_seg, ret:{}, sign:{}, seg:{}",
                                  m_log_prefix, code, urls.size(), m.segs.size());
                        continue;
                    }
                    for (Json::ArrayIndex k = 0; k < urls.size(); ++k)
                        m.segs[k].url = ydjson::text_or(urls[k]);
                    m.urls_present = 1;
                } else if (rid <= k_cs_synthetic_base) {
                    YDC_ERROR(cloud, "[{}] <handle_iot_sign>, but_not_found_id, ret:{}, id:{}", m_log_prefix, code,
                              rid);
                } else if (urls.size() != 10) {
                    YDC_ERROR(cloud,
                              "[{}] <handle_iot_sign>, but_sign_is_not_equal_to_event_complete_seg, ret:{}, sign:{}, "
                              "seg:{}",
                              m_log_prefix, code, urls.size(), 10);
                } else {
                    std::vector<std::string> texts;
                    for (Json::ArrayIndex k = 0; k < urls.size(); ++k)
                        texts.push_back(ydjson::text_or(urls[k]));
                    synthetic.emplace(rid, std::move(texts));
                }
            }
    }
    // A record indexed without a single segment is never named in a request
    // body, so no reply can sign it; every one of its (no) segments has an
    // address, and an engine waiting for it would ask for it for good.
    if (code == 0 && body && !own)
        for (int64_t i = first; i <= last && i >= 0 && size_t(i) < m_files.size(); ++i) {
            cloud_storage_msg &m = m_files[size_t(i)];
            if (m.index_present && m.segs.empty())
                m.urls_present = 1;
        }
    // The positions of a request for guessed records are those of the
    // engine's own list: the found records there say nothing of what this
    // reply signed.
    int64_t get = 0;
    if (!synthetic.empty())
        get = int64_t(synthetic.size());
    else if (code == 0 && body && !own)
        for (int64_t i = first; i <= last && i >= 0 && size_t(i) < m_files.size(); ++i)
            get += m_files[size_t(i)].urls_present ? 1 : 0;
    const int64_t need = last - first + 1;
    if (get != need) {
        YDC_ERROR(cloud, "[{}] <handle_iot_sign>, but_get_failed_or_not_enough, ret:{}, need:{}, get:{}",
                  m_log_prefix, code, need, get);
        first = last = -1;
    }
    for (auto *engine : {&m_playback, &m_download}) {
        auto e = *engine;
        if (!e)
            continue;
        if (synthetic.empty()) {
            e->handle_sign(first, last, id);
            continue;
        }
        // Guessed records belong to the engine that asked for them, in a
        // batch or afresh for a refused read.
        if (!e->owns_sign_request(id))
            continue;
        cs_record_list &own = e->extension_list();
        for (const auto &kv : synthetic) {
            auto it = e->synthetic_ids().find(kv.first);
            if (it == e->synthetic_ids().end() || it->second < 0 || size_t(it->second) >= own.size())
                continue;
            cloud_storage_msg &m = own[size_t(it->second)];
            m.urls_present = 1;
            for (size_t k = 0; k < std::min<size_t>(m.segs.size(), 10); ++k)
                m.segs[k].url = kv.second[k];
        }
        e->handle_sign(first, last, id);
    }
}

void cs_net::step_frame_status(int32_t status, int32_t kind)
{
    if (!is_running())
        return;
    if (kind == 4 || kind == 8 || kind == 9) {
        auto engine = kind == 4 ? m_playback : m_download;
        if (engine)
            engine->notify_net_frame_status(status);
        return;
    }
    YDC_WARN(cloud, "[{}] <notify_net_frame_status>, unknown_type:{}", m_log_prefix, stream_kind_name(kind));
}

void cs_net::notify_net_frame_status(int32_t kind)
{
    if (!is_running())
        return;
    auto keep = strong();
    m_ctx.post_fn([this, keep, kind] { step_frame_status(2, kind); });
}

} // namespace yd_cloud
