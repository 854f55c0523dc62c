#include "cloud_storage_impl.h"

#include <algorithm>
#include <cstring>

#include "cloud_storage_http_pool.h"
#include "cloud_storage_net.h"
#include "log.h"
#include "stream_base.h"
#include "yd_frame_header.h"

namespace yd_cloud {

namespace {

constexpr int32_t k_status_error = 4;
// Told once a segment could not be had however often it was asked for; what
// was delivered before it stays delivered.
constexpr const char *k_fetch_failed = "cloud storage fetch failed";

uint32_t read_le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string time_text(uint64_t sec) { return usec_to_time_string(int64_t(sec) * 1000000); }

} // namespace

cloud_storage_impl::cloud_storage_impl(io_context &ctx, std::shared_ptr<cs_net> net,
                                       std::shared_ptr<stream_base> stream,
                                       std::shared_ptr<cloud_storage_http_pool> pool, cs_params &params,
                                       cs_record_list &files, cs_id_index &ids)
    : client_base(ctx, "cs_impl"), m_net(std::move(net)), m_stream(std::move(stream)), m_pool(std::move(pool)),
      m_params(params), m_files(files), m_ids(ids), m_timer(ctx)
{
    const int32_t kind = m_stream ? m_stream->kind() : 0;
    m_playback = kind == kind_remote_cs;
    set_unique_id(fmt::format("{}_{}", stream_kind_name(kind), params.channel));
    set_did(params.cloud_id);
}

cloud_storage_impl::~cloud_storage_impl() = default;

void cloud_storage_impl::set_speed_params(int32_t mode)
{
    int64_t factor;
    switch (mode) {
    case 1: factor = 1; break;
    case 8: factor = 2; break;
    case 9: factor = 4; break;
    case 10: factor = 8; break;
    case 11: factor = 16; break;
    default: return; // pause, single frame, slow and reverse keep what they have
    }
    m_look_limit = 5000 * factor;
    m_batch = 10000 * factor;
    m_flight_limit = 10000 * factor;
    m_quota = 1000 * factor;
    // From fast4 on only each segment's leading key frame is fetched.
    m_all_frames = factor <= 2;
}

bool cloud_storage_impl::is_window_full() const
{
    return m_in_flight >= m_flight_limit || m_clients.size() >= k_max_clients;
}

void cloud_storage_impl::arm_timer()
{
    m_timer_armed = true;
    m_timer.expires_after(std::chrono::seconds(1));
    auto me = self<cloud_storage_impl>();
    m_timer.async_wait([me](const boost::system::error_code &ec) { me->handle_timer(ec); });
}

int64_t cloud_storage_impl::locate(const cloud_storage_msg &f, uint64_t when) const
{
    for (size_t i = 0; i < f.segs.size(); ++i) {
        if (f.segs[i].b < when)
            continue;
        if (f.segs[i].b > when && i > 0)
            return int64_t(i - 1);
        return int64_t(i);
    }
    return -1;
}

int cloud_storage_impl::start(const std::string &msg, const std::string &begin, const std::string &end)
{
    if (!m_stream)
        return -62;
    m_running.exchange(1);
    set_speed_params(m_params.play_mode);
    arm_timer();
    if (m_files.empty())
        return -57;
    const std::string search_begin = time_text(m_files.front().s_time);
    const std::string search_end = time_text(m_files.back().e_time);
    if (m_params.file_id != 0) {
        auto it = m_ids.find(m_params.file_id);
        if (it == m_ids.end() || it->second < 0 || size_t(it->second) >= m_files.size()) {
            YDC_ERROR(cloud, "[{}] <start>, but_id_not_found", m_log_prefix);
            return -58;
        }
        const uint64_t p = uint64_t(it->second);
        m_win_start = m_files[p].s_time;
        m_win_end = m_files[p].e_time;
        if (m_win_start >= m_win_end)
            return -57;
        m_first = m_last = m_next_index = m_next_sign = m_cur_file = p;
        m_cur_seg = 0;
        m_end_seg = -1;
        m_locate_start = m_locate_end = false;
        YDC_INFO(cloud, "[{}] <start>, search_time:{}-{}, app_file_id:{}, app_speed:{}, file:[{}-{}], msg:{}",
                 m_log_prefix, search_begin, search_end, m_params.file_id, play_mode_name(m_params.play_mode),
                 m_first, m_last, msg);
        start_get_seg();
        return 0;
    }
    const std::string b = begin.empty() ? m_params.begin_time : begin;
    const std::string e = end.empty() ? m_params.end_time : end;
    const int64_t bs = cloud_storage::time_string_to_usec(b) / 1000000;
    const int64_t es = cloud_storage::time_string_to_usec(e) / 1000000;
    m_win_start = std::max<uint64_t>(uint64_t(std::max<int64_t>(bs, 0)), m_files.front().s_time);
    m_win_end = std::min<uint64_t>(uint64_t(std::max<int64_t>(es, 0)), m_files.back().e_time);
    if (m_win_start >= m_win_end) {
        YDC_ERROR(cloud, "[{}] <start>, but_time_out_of_range, search_time:{}-{}, app_time:{}-{}", m_log_prefix,
                  search_begin, search_end, b, e);
        return -57;
    }
    m_params.begin_time = b;
    m_params.end_time = e;
    bool have_first = false, have_last = false;
    for (size_t i = 0; i < m_files.size() && !have_last; ++i) {
        if (!have_first) {
            if (m_files[i].s_time < m_win_start)
                continue;
            have_first = true;
            if (m_files[i].s_time == m_win_start) {
                m_first = i;
                m_cur_seg = 0;
                m_locate_start = false;
            } else {
                m_first = i > 0 ? i - 1 : i;
            }
            // The window may end inside the file before this one.
            i = m_first;
        }
        if (m_files[i].e_time >= m_win_end) {
            m_last = i;
            have_last = true;
            m_end_seg = -1;
            if (m_files[i].e_time == m_win_end)
                m_locate_end = false;
        }
    }
    // A window that begins inside the last recording starts there.
    if (!have_first && m_files.back().s_time < m_win_start && m_files.back().e_time >= m_win_end) {
        have_first = have_last = true;
        m_first = m_last = m_files.size() - 1;
        m_end_seg = -1;
        if (m_files.back().e_time == m_win_end)
            m_locate_end = false;
    }
    if (!have_first || !have_last) {
        YDC_ERROR(cloud, "[{}] <start>, but_time_out_of_range", m_log_prefix);
        return -57;
    }
    m_next_index = m_next_sign = m_cur_file = m_first;
    YDC_INFO(cloud, "[{}] <start>, search_time:{}-{}, app_time:{}-{}, app_speed:{}, file:[{}-{}], msg:{}",
             m_log_prefix, search_begin, search_end, b, e, play_mode_name(m_params.play_mode), m_first, m_last, msg);
    start_get_seg();
    return 0;
}

template <class F> void cloud_storage_impl::post_self(F f)
{
    auto me = self<cloud_storage_impl>();
    m_ctx.post_fn([me, f] { f(*me); });
}

void cloud_storage_impl::start_get_seg()
{
    if (m_index_ahead >= m_look_limit || !is_running() || m_seg_out || m_next_index > m_last || !m_ext.empty() ||
        !m_net || m_seg_retry_at != 0 || m_failed)
        return;
    uint64_t j = m_next_index;
    while (j <= m_last && j < m_files.size() && m_files[j].index_present)
        ++j;
    const int64_t first = int64_t(m_next_index);
    if (j != m_next_index) {
        // The other engine of the same list fetched these already.
        m_seg_out = true;
        m_seg_id = int32_t(take_serial());
        const int32_t id = m_seg_id;
        const int64_t last = int64_t(j) - 1;
        post_self([first, last, id](cloud_storage_impl &me) { me.handle_seg(first, last, id); });
        return;
    }
    uint64_t i = m_next_index;
    int64_t sum = 0;
    for (;; ++i) {
        sum += int64_t(m_files[i].duration);
        if (sum >= m_batch || i >= m_last)
            break;
    }
    m_seg_out = true;
    m_seg_id = int32_t(take_serial());
    const int32_t id = m_seg_id;
    if (m_net->get_seg(first, int64_t(i), id) != 0)
        post_self([id](cloud_storage_impl &me) { me.handle_seg(-1, -1, id); });
}

void cloud_storage_impl::handle_seg(int64_t first, int64_t last, int32_t id)
{
    if (!is_running() || id != m_seg_id || !m_seg_out || !m_ext.empty())
        return;
    m_seg_out = false;
    if (first == -1 && last == -1) {
        request_failed(false);
        return;
    }
    if (first < 0 || last < 0 || uint64_t(first) > m_next_index || m_next_index > uint64_t(last))
        return;
    m_seg_failures = 0;
    for (uint64_t f = m_next_index; f <= std::min<uint64_t>(m_last, uint64_t(last)) && f < m_files.size(); ++f)
        m_index_ahead += int64_t(m_files[f].segs.size()) * m_files[f].avg_seg_ms;
    m_next_index = uint64_t(last) + 1;
    if (m_locate_start && m_first < m_next_index) {
        m_locate_start = false;
        const cloud_storage_msg &f = m_files[m_first];
        m_cur_seg = locate(f, m_win_start);
        // Every segment starts earlier, yet the file runs on past the start:
        // the moment asked for is in its last segment.
        if (m_cur_seg < 0 && !f.segs.empty() && m_win_start < f.e_time)
            m_cur_seg = int64_t(f.segs.size() - 1);
        if (m_cur_seg >= 0 && f.segs[size_t(m_cur_seg)].c != 0) {
            const uint64_t ref = f.segs[size_t(m_cur_seg)].c - 1;
            if (ref < f.segs.size()) {
                m_ref_seg = int64_t(ref);
                m_ref_first = true;
            } else {
                YDC_ERROR(cloud, "[{}] <start_get_file>, but_v_ref_i_is_wrong, seg_size:{}, ref:{}", m_log_prefix,
                          f.segs.size(), ref);
                m_ref_seg = 0;
                m_cur_seg = -1;
            }
        }
    }
    if (m_locate_end && m_last < m_next_index) {
        m_locate_end = false;
        m_end_seg = locate(m_files[m_last], m_win_end);
    }
    if (m_playback) {
        start_get_sign();
    } else if (m_last < m_next_index) {
        uint64_t total = 0;
        for (uint64_t f = m_cur_file; f <= m_last && f < m_files.size(); ++f)
            total += (f == m_last && m_end_seg != -1) ? uint64_t(m_end_seg + 1) : m_files[f].segs.size();
        m_total_segs = std::max<uint64_t>(total, 1);
        start_get_sign();
    }
    start_get_seg();
}

void cloud_storage_impl::start_get_sign()
{
    if (m_sign_ahead >= m_look_limit || !is_running() || m_sign_out || m_next_sign > m_last || !m_net ||
        m_sign_retry_at != 0 || m_failed)
        return;
    if (m_next_sign >= m_next_index) {
        start_get_seg();
        return;
    }
    cs_record_list &l = list();
    uint64_t j = m_next_sign;
    while (j <= m_last && j < l.size() && l[j].urls_present)
        ++j;
    const int64_t first = int64_t(m_next_sign);
    if (j != m_next_sign) {
        m_sign_out = true;
        m_sign_id = int32_t(take_serial());
        const int32_t id = m_sign_id;
        const int64_t last = int64_t(j) - 1;
        post_self([first, last, id](cloud_storage_impl &me) { me.handle_sign(first, last, id); });
        return;
    }
    uint64_t i = m_next_sign;
    int64_t sum = 0;
    for (;; ++i) {
        sum += int64_t(l[i].segs.size()) * l[i].avg_seg_ms;
        if (sum >= m_batch || i + 1 >= m_next_index)
            break;
    }
    m_sign_out = true;
    m_sign_id = int32_t(take_serial());
    const int32_t id = m_sign_id;
    if (m_net->get_sign(first, int64_t(i), id, m_ext.empty() ? nullptr : &m_ext) != 0)
        post_self([id](cloud_storage_impl &me) { me.handle_sign(-1, -1, id); });
}

bool cloud_storage_impl::ask_fresh_address(uint32_t read_index)
{
    // A presigned address that has expired is refused with 403: the record's
    // segments are signed again (a guessed record by its synthetic id).
    auto it = m_reads.find(read_index);
    if (it == m_reads.end() || it->second.resigning || !m_net)
        return false;
    cs_read_request &r = it->second;
    cs_record_list &l = list_of(r);
    if (r.file >= l.size() || r.seg >= l[r.file].segs.size())
        return false;
    // Another refused read of the same record may have brought its new
    // addresses already.
    const std::string &now = l[r.file].segs[r.seg].url;
    if (!now.empty() && now != r.url) {
        r.url = now;
        cs_server server;
        if (parse_cs_server(r.url, server)) {
            r.host = server.host;
            r.host_key = cs_pool_key(server.host, server.port);
        }
        refetch(read_index);
        return true;
    }
    const int32_t id = int32_t(take_serial());
    const int64_t file = int64_t(r.file);
    m_resign[id] = read_index;
    r.resigning = true;
    if (m_net->get_sign(file, file, id, r.guessed ? &m_ext : nullptr) != 0) {
        m_resign.erase(id);
        auto again = m_reads.find(read_index);
        if (again != m_reads.end())
            again->second.resigning = false;
        return false;
    }
    return true;
}

bool cloud_storage_impl::take_fresh_address(int64_t first, int32_t id)
{
    auto rs = m_resign.find(id);
    if (rs == m_resign.end())
        return false;
    const uint32_t index = rs->second;
    m_resign.erase(rs);
    auto it = m_reads.find(index);
    if (it == m_reads.end())
        return true;
    cs_read_request &r = it->second;
    r.resigning = false;
    cs_record_list &l = list_of(r);
    if (first == -1 || r.file >= l.size() || r.seg >= l[r.file].segs.size()) {
        // No new address: the old one is tried again after the back-off.
        r.retry_after = m_ticks + r.failures;
        m_retry.push_back(index);
        return true;
    }
    r.url = l[r.file].segs[r.seg].url;
    cs_server server;
    if (parse_cs_server(r.url, server)) {
        r.host = server.host;
        r.host_key = cs_pool_key(server.host, server.port);
    }
    refetch(index);
    return true;
}

void cloud_storage_impl::refetch(uint32_t read_index)
{
    // A fresh address is used at once; the retry timer takes it when every
    // client is busy (or the pool has none).
    auto it = m_reads.find(read_index);
    if (it == m_reads.end())
        return;
    it->second.retry_after = m_ticks;
    if (m_clients.size() >= k_max_clients) {
        m_retry.push_back(read_index);
        return;
    }
    start_get_frame(read_index);
}

void cloud_storage_impl::drop_reads_after(uint32_t read_index)
{
    // The first missing guessed segment ends the data: what was guessed
    // after it is never delivered, even when it happens to exist.
    for (auto it = m_reads.upper_bound(read_index); it != m_reads.end();) {
        m_in_flight -= it->second.duration; // counted until its delivery
        it = m_reads.erase(it);
    }
    m_retry.erase(std::remove_if(m_retry.begin(), m_retry.end(), [read_index](uint32_t i) { return i > read_index; }),
                  m_retry.end());
    for (auto it = m_resign.begin(); it != m_resign.end();)
        it = it->second > read_index ? m_resign.erase(it) : std::next(it);
}

void cloud_storage_impl::handle_sign(int64_t first, int64_t last, int32_t id)
{
    if (is_running() && take_fresh_address(first, id))
        return;
    if (!is_running() || id != m_sign_id || !m_sign_out)
        return;
    m_sign_out = false;
    if (first == -1 && last == -1) {
        request_failed(true);
        return;
    }
    if (first < 0 || last < 0 || uint64_t(first) > m_next_sign || m_next_sign > uint64_t(last))
        return;
    m_sign_failures = 0;
    cs_record_list &l = list();
    for (uint64_t f = m_next_sign; f <= std::min<uint64_t>(m_last, uint64_t(last)) && f < l.size(); ++f)
        m_sign_ahead += int64_t(l[f].segs.size()) * l[f].avg_seg_ms;
    m_next_sign = uint64_t(last) + 1;
    if (m_playback || m_last < m_next_index || !m_ext.empty()) {
        start_get_file();
        start_get_sign();
        start_get_seg();
    }
}

void cloud_storage_impl::request_failed(bool sign)
{
    uint32_t &failures = sign ? m_sign_failures : m_seg_failures;
    ++failures;
    if (failures < k_max_request_failures) {
        // Asked again by the retry timer, one tick later for each failure.
        (sign ? m_sign_retry_at : m_seg_retry_at) = m_ticks + failures;
        return;
    }
    YDC_ERROR(cloud, "[{}] <{}>, but_request_failed, tries:{}", m_log_prefix,
              sign ? "start_get_sign" : "start_get_seg", failures);
    m_seg_retry_at = m_sign_retry_at = 0;
    // Nothing more is asked for; what was fetched already still goes out.
    // Addresses of the guessed continuation are a guess the platform may
    // not sign: past the real records that is the end of the data, not a
    // loss.
    if (!(sign && !m_ext.empty()))
        m_failed = true;
    m_eod_found = true;
    start_get_file();
    maybe_end();
}

void cloud_storage_impl::tell_loss()
{
    m_end_reported = true;
    m_reads.clear();
    m_retry.clear();
    if (!m_stream)
        return;
    // The frames went to the stream's loop as posted steps: the status goes
    // the same way, so the application hears it on the thread of its other
    // statuses and after the frames before the loss.
    std::shared_ptr<stream_base> s = m_stream;
    s->ctx().post_fn([s] { s->notify_play_status(k_fetch_failed, -1, k_status_error); });
}

bool cloud_storage_impl::extend_files()
{
    if (!is_running() || m_ext_tried || !m_ext.empty() || m_files.empty())
        return false;
    m_ext_tried = true;
    const cloud_storage_msg &l = m_files[std::min<size_t>(m_last, m_files.size() - 1)];
    if (!l.is_end || m_end_seg != -1)
        return false;
    uint64_t n = 0;
    if (!l.segs.empty()) {
        const std::string &name = l.segs.back().name;
        const size_t dot = name.find('.');
        if (dot != std::string::npos && dot > 0) {
            // Only a name that begins with its number continues a numbering.
            bool digits = true;
            for (size_t k = 0; k < dot; ++k)
                digits = digits && name[k] >= '0' && name[k] <= '9';
            if (!digits || dot > 19)
                return false;
            n = std::stoull(name.substr(0, dot));
        }
    }
    m_ext.resize(100);
    for (uint64_t k = 1; k <= 100; ++k) {
        cloud_storage_msg &f = m_ext[k - 1];
        f.id = l.id + k_cs_synthetic_base + k;
        f.folder = l.folder;
        f.s_time = l.s_time;
        f.e_time = l.e_time;
        for (uint64_t s = 0; s < 10; ++s) {
            cloud_storage_seg seg;
            seg.name = std::to_string(n + 10 * (k - 1) + s + 1) + ".seg";
            f.seg_names.emplace(seg.name, int32_t(s));
            f.segs.push_back(std::move(seg));
        }
        f.index_present = 1;
        f.avg_seg_ms = 1000;
        f.duration = 10000;
        m_ext_ids[f.id] = int32_t(k - 1);
    }
    m_seg_out = m_sign_out = false;
    m_first = 0;
    m_last = 99;
    m_next_index = 100;
    m_next_sign = 0;
    m_cur_file = 0;
    m_cur_seg = 0;
    m_end_seg = -1;
    return true;
}

void cloud_storage_impl::issue_read(uint64_t file, uint64_t seg, uint64_t range_end, bool reference,
                                    bool start_now, bool &started)
{
    cs_record_list &l = list();
    const cloud_storage_msg &f = l[file];
    cs_read_request r;
    r.url = f.segs[seg].url;
    cs_server server;
    if (parse_cs_server(r.url, server)) {
        r.host = server.host;
        r.host_key = cs_pool_key(server.host, server.port);
    }
    r.file = file;
    r.seg = seg;
    r.guessed = !m_ext.empty();
    r.range_end = range_end;
    r.reference = reference;
    r.duration = f.avg_seg_ms;
    r.seg_count = f.segs.size();
    const uint32_t index = m_next_read++;
    m_reads.emplace(index, std::move(r));
    started = start_now ? start_get_frame(index) : true;
}

void cloud_storage_impl::start_get_file()
{
    if (is_window_full() || !is_running() || m_end_reported)
        return;
    cs_record_list &l = list();
    while (m_cur_file < m_next_sign && m_cur_file < l.size() && !m_eod_found) {
        cloud_storage_msg &f = l[m_cur_file];
        if (!f.urls_present) {
            YDC_WARN(cloud, "[{}] <start_get_file>, but_sign_not_enough", m_log_prefix);
            break;
        }
        if (m_ref_first) {
            m_ref_first = false;
            bool started = false;
            if (size_t(m_ref_seg) < f.segs.size()) {
                m_in_flight += f.avg_seg_ms;
                issue_read(m_cur_file, uint64_t(m_ref_seg), f.segs[size_t(m_ref_seg)].a, true, true, started);
                if (!started || is_window_full())
                    break;
            }
        }
        bool stopped = false;
        // A negative segment: nothing of this file lies in the window.
        if (m_cur_seg >= 0) {
            int64_t upto = int64_t(f.segs.size()) - 1;
            if (m_cur_file == m_last && m_end_seg != -1)
                upto = std::min(upto, m_end_seg);
            while (m_cur_seg <= upto && !m_eod_found) {
                const uint64_t s = uint64_t(m_cur_seg);
                m_req_file_index += f.avg_seg_ms;
                m_req_file_sign += f.avg_seg_ms;
                m_in_flight += f.avg_seg_ms;
                m_index_ahead -= f.avg_seg_ms;
                m_sign_ahead -= f.avg_seg_ms;
                bool started = false;
                issue_read(m_cur_file, s, m_all_frames ? 0 : f.segs[s].a, false, true, started);
                ++m_cur_seg;
                if (!started || is_window_full()) {
                    stopped = true;
                    break;
                }
            }
            if (m_cur_seg <= upto)
                break;
        }
        // Every segment of this file is requested.
        m_index_ahead += m_req_file_index - int64_t(f.duration);
        m_sign_ahead += m_req_file_sign - int64_t(f.duration);
        m_req_file_index = m_req_file_sign = 0;
        m_cur_seg = 0;
        ++m_cur_file;
        if (stopped)
            break;
    }
    if (m_cur_file <= m_last && !m_eod_found) {
        start_get_sign();
        start_get_seg();
        return;
    }
    if (m_eod_found || !extend_files()) {
        m_all_requested = true;
        maybe_end();
        return;
    }
    start_get_sign();
}

bool cloud_storage_impl::start_get_frame(uint32_t read_index)
{
    auto it = m_reads.find(read_index);
    if (it == m_reads.end()) {
        YDC_WARN(cloud, "[{}] <start_get_frame>, but_not_found_read_index:{}", m_log_prefix, read_index);
        return true;
    }
    std::shared_ptr<cloud_storage_http> client = m_pool ? m_pool->get_http_client(it->second.host_key) : nullptr;
    if (!client) {
        YDC_WARN(cloud, "[{}] <start_get_frame>, but_get_http_client_from_pool_failed", m_log_prefix);
        m_retry.push_back(read_index);
        return false;
    }
    m_clients.emplace(client->serial(), client);
    const cs_read_request &r = it->second;
    const std::string name = fmt::format("[ch:{}-seg:[{}-{}]-sign:[{}-{}]", m_params.channel, r.file, list_of(r).size(),
                                         r.seg, r.seg_count);
    auto me = self<cloud_storage_impl>();
    client->start_get(
        r.url, r.host, [me](const cs_callback_data &d) { me->handle_data(d); }, read_index, r.range_end, name);
    return true;
}

void cloud_storage_impl::handle_data(const cs_callback_data &data)
{
    if (!is_running())
        return;
    m_clients.erase(data.client_id);
    auto it = m_reads.find(data.read_index);
    if (it == m_reads.end()) {
        YDC_WARN(cloud, "[{}] <handle_data>, but_not_found_read_index:{}", m_log_prefix, data.read_index);
        start_get_file();
        return;
    }
    cs_read_request &r = it->second;
    const uint64_t body_len = data.data ? std::min<uint64_t>(data.body_length, data.data->readable()) : 0;
    YDC_DEBUG(cloud, "======[{}] [{}:{}]: {} {} {}", data.read_index, r.file, r.seg, data.http_code, body_len,
              data.keep_alive);
    const int32_t code = data.http_code;
    if (code == 200 || code == 206 || code == 404) {
        if (!r.done) {
            r.done = true;
            if (code != 404) {
                const uint8_t *p = data.data ? data.data->read_ptr() : nullptr;
                uint64_t pos = 0;
                while (body_len - pos >= yd_frame_header::size) {
                    const uint64_t payload = read_le32(p + pos + yd_frame_header::off_payload_length);
                    const uint64_t need = yd_frame_header::size + payload;
                    if (body_len - pos < need)
                        break;
                    yd_frame f;
                    if (f.init_size(need) == 0) {
                        std::memcpy(f.data(), p + pos, size_t(need));
                        f.size = need;
                        if (r.reference)
                            f.data()[yd_frame_header::off_flags] |= 1;
                        r.frames.push_back(std::move(f));
                    }
                    pos += (payload + 47) & ~uint64_t(7);
                    if (pos > body_len)
                        break;
                }
            } else if (r.guessed) {
                m_eod_found = true;
                drop_reads_after(data.read_index);
            }
            deliver_frames();
        }
    } else if (!r.done) {
        // Retried by the timer, later each time, up to a limit.
        ++r.failures;
        if (r.failures >= k_max_fetch_failures) {
            give_up(data.read_index, code);
        } else if (code == 403 && ask_fresh_address(data.read_index)) {
            // Retried once the new address has come.
        } else {
            r.retry_after = m_ticks + r.failures;
            m_retry.push_back(data.read_index);
        }
    }
    start_get_file();
}

void cloud_storage_impl::give_up(uint32_t read_index, int32_t code)
{
    auto it = m_reads.find(read_index);
    if (it == m_reads.end())
        return;
    YDC_ERROR(cloud, "[{}] <handle_data>, but_fetch_failed, read_index:{}, http_code:{}, tries:{}", m_log_prefix,
              read_index, code, it->second.failures);
    it->second.done = true;
    it->second.failed = true;
    it->second.frames.clear();
    // Nothing after the lost segment is asked for.
    m_eod_found = true;
    deliver_frames();
}

void cloud_storage_impl::send_event(int32_t type, int32_t value)
{
    if (!m_stream)
        return;
    yd_frame ev;
    ev.type = type;
    ev.value = value;
    m_stream->input_frame(std::move(ev));
}

void cloud_storage_impl::maybe_end()
{
    if (m_all_requested && m_reads.empty() && m_clients.empty() && m_retry.empty() && !m_end_reported) {
        if (m_failed) {
            tell_loss();
            return;
        }
        m_end_reported = true;
        send_event(end_of_data);
    }
}

void cloud_storage_impl::deliver_frames()
{
    while (!m_paused && !m_reads.empty() && !m_end_reported) {
        auto it = m_reads.begin();
        cs_read_request &r = it->second;
        if (!r.done)
            break;
        if (r.failed) {
            // The application hears of the loss; the frames before it went out.
            tell_loss();
            return;
        }
        if (!m_first_data) {
            m_first_data = true;
            if (m_stream) {
                m_stream->notify_net_status(net_success);
                send_event(first_data);
            }
        }
        if (m_stream)
            while (!r.frames.empty()) {
                yd_frame f(std::move(r.frames.front()));
                r.frames.pop_front();
                m_stream->input_frame(std::move(f));
            }
        m_in_flight -= r.duration;
        m_delivered += r.duration;
        if (!m_playback && m_total_segs != 0) {
            ++m_delivered_reqs;
            const double pct = double(m_delivered_reqs) * 100.0 / double(m_total_segs);
            send_event(progress, int32_t(std::min(pct, 100.0)));
        }
        if (!m_paused && m_delivered >= m_quota) {
            m_paused = true;
            send_event(batch_done);
        }
        m_reads.erase(it);
    }
    maybe_end();
}

void cloud_storage_impl::notify_net_frame_status(int status)
{
    if (!is_running() || status != 2)
        return;
    m_paused = false;
    m_delivered = 0;
    if (m_in_flight == 0 || m_reads.empty() || !m_reads.begin()->second.done)
        YDC_WARN(cloud, "[{}] <notify_net_frame_status>, but_empty_or_gap:{}", m_log_prefix, m_reads.size());
    deliver_frames();
    start_get_file();
}

void cloud_storage_impl::handle_timer(const boost::system::error_code &ec)
{
    if (!is_running())
        return;
    m_timer_armed = false;
    if (ec) {
        YDC_ERROR(cloud, "[{}] <handle_timer>, err_but_will_never_happen", m_log_prefix);
        return;
    }
    ++m_ticks;
    // A retried read is already counted in flight: only the client limit
    // holds it back. Held back by a full window it could never come, and
    // the reads issued after it would wait behind it for good.
    for (size_t n = m_retry.size(); n > 0 && !m_retry.empty() && m_clients.size() < k_max_clients; --n) {
        const uint32_t index = m_retry.front();
        m_retry.pop_front();
        auto it = m_reads.find(index);
        if (it == m_reads.end())
            continue;
        if (it->second.retry_after > m_ticks) {
            m_retry.push_back(index);
            continue;
        }
        if (!start_get_frame(index))
            break;
    }
    if (m_seg_retry_at != 0 && m_ticks >= m_seg_retry_at) {
        m_seg_retry_at = 0;
        start_get_seg();
    }
    if (m_sign_retry_at != 0 && m_ticks >= m_sign_retry_at) {
        m_sign_retry_at = 0;
        start_get_sign();
    }
    arm_timer();
}

int cloud_storage_impl::stop(const std::string &msg)
{
    YDC_INFO(cloud, "[{}] <stop>, msg:{}", m_log_prefix, msg);
    m_running.exchange(0);
    if (m_timer_armed) {
        m_timer_armed = false;
        m_timer.cancel();
    }
    m_net.reset();
    m_stream.reset();
    m_pool.reset();
    m_reads.clear();
    m_retry.clear();
    m_resign.clear();
    for (auto &kv : m_clients)
        if (auto c = std::static_pointer_cast<cloud_storage_http>(kv.second.lock()))
            c->stop(msg);
    m_clients.clear();
    return 0;
}

} // namespace yd_cloud
