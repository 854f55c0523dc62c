#include "rtsp_live.h"

#include <boost/asio/post.hpp>

#include <cctype>
#include <cstring>

namespace yd_onvifs {

namespace asio = boost::asio;

namespace {

// The bridge whose caller callback runs on this thread, if any: a stop from
// inside such a callback cannot wait for that callback to end.
thread_local const rtsp_live *t_in_callback = nullptr;

struct callback_scope {
    explicit callback_scope(const rtsp_live *bridge) : previous(t_in_callback) { t_in_callback = bridge; }
    ~callback_scope() { t_in_callback = previous; }
    callback_scope(const callback_scope &) = delete;
    callback_scope &operator=(const callback_scope &) = delete;
    const rtsp_live *previous;
};

} // namespace

bool split_rtsp_url(const std::string &url, std::string &host, std::string &port, std::string &target)
{
    // scheme "://" [userinfo "@"] host [":" port] [path] ["?" query] ["#" fragment]
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string::npos || scheme_end == 0)
        return false;
    for (size_t i = 0; i < scheme_end; ++i)
        if (!std::isalnum(static_cast<unsigned char>(url[i])) && url[i] != '+' && url[i] != '-' && url[i] != '.')
            return false;
    const size_t auth_begin = scheme_end + 3;
    size_t auth_end = url.find_first_of("/?#", auth_begin);
    if (auth_end == std::string::npos)
        auth_end = url.size();
    std::string authority = url.substr(auth_begin, auth_end - auth_begin);
    const auto at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    if (!authority.empty() && authority[0] == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos)
            return false;
        host = authority.substr(1, close - 1);
        port = close + 1 < authority.size() && authority[close + 1] == ':' ? authority.substr(close + 2) : "";
    } else {
        const auto colon = authority.find(':');
        host = authority.substr(0, colon);
        port = colon == std::string::npos ? "" : authority.substr(colon + 1);
    }
    for (char c : port)
        if (c < '0' || c > '9')
            return false;
    std::string rest = url.substr(auth_end);
    const auto hash = rest.find('#');
    if (hash != std::string::npos)
        rest.erase(hash);
    const auto q = rest.find('?');
    std::string path = rest.substr(0, q);
    std::string query = q == std::string::npos ? "" : rest.substr(q + 1);
    target = path.empty() ? "/" : path;
    if (!query.empty())
        target += "?" + query;
    return true;
}

rtsp_live::rtsp_live(std::weak_ptr<rtsp_owner> owner) : owner_(std::move(owner)) {}

rtsp_live::~rtsp_live() { stop(); }

rtsp::connect_param rtsp_live::open_param(const std::string &host, const std::string &port,
                                          const std::string &target, const rtsp_owner &owner, bool secondary)
{
    rtsp::connect_param p;
    p.host = host;
    p.port = port;
    p.path = target;
    if (!secondary) {
        p.user = owner.user();
        p.password = owner.password();
        p.basic_allowed = owner.basic_allowed();
    }
    p.transport = rtsp::transport_tcp;
    p.frame_rate = 25;
    p.channel = static_cast<uint8_t>(live_.channel);
    p.stream = static_cast<uint8_t>(live_.stream);
    p.audio = true;
    p.heartbeat = rtsp::heartbeat_rtsp;
    p.custom_flags = replay_ ? rtsp::custom_flag_no_reconnect | rtsp::custom_flag_end_on_bye : 0;
    auto self = std::static_pointer_cast<rtsp_live>(shared_from_this());
    auto strand = hl::make_global_strand();
    p.on_connect_state = std::make_shared<std::function<void(rtsp::client::connect_state)>>(
        [self, strand, secondary](rtsp::client::connect_state s) {
            asio::post(strand, [self, s, secondary] { self->on_connect_state(s, secondary); });
        });
    p.on_stream_param = std::make_shared<std::function<void(rtsp::stream_param)>>(
        [self, strand, secondary](rtsp::stream_param) {
            asio::post(strand, [self, secondary] { self->on_stream_param(secondary, true); });
        });
    p.on_frames = [self, secondary](const hl::frame_record &f) { self->on_frames(f, secondary); };
    return p;
}

void rtsp_live::start(kind k, const std::string &given_url)
{
    halt();
    auto owner = owner_.lock();
    auto client = std::make_shared<rtsp::client>();
    {
        std::lock_guard<std::mutex> g(lock_);
        primary_ = client;
    }
    if (!owner)
        return;
    std::string url;
    if (k == kind::url_live)
        url = url_;
    else if (k == kind::live)
        url = url_.empty() ? owner->stream_uri(live_.channel, live_.stream) : url_;
    else
        url = url_.empty() ? given_url : url_;
    if (url.empty()) {
        // No URI for this stream (a sub stream the camera has no profile
        // for): nothing opens, and the caller's cell is told so rather than
        // waiting for ever.
        report_unopened(k == kind::playback);
        return;
    }
    std::string host, port, target;
    if (!split_rtsp_url(url, host, port, target)) {
        report_unopened(k == kind::playback);
        return;
    }
    const std::string url_host = host, url_port = port.empty() ? "554" : port;
    if (k == kind::url_live) {
        if (host.empty())
            host = owner->address();
        // A port the caller gives wins; without one, the URL's own port (or
        // the RTSP port) is where the stream is.
        port = owner->port() < 0 ? url_port : std::to_string(owner->port());
    } else {
        if (host != owner->address()) {
            host = owner->address();
            if (k == kind::live)
                dual_ = true;
        }
        port = url_port;
    }
    auto param = open_param(host, port, target, *owner, false);
    if (k == kind::url_live && live_.on_state)
        live_.on_state(code_opening, live_.user);
    running_ = true;
    client->start(param);
    if (k == kind::live && dual_) {
        auto second = std::make_shared<rtsp::client>();
        {
            std::lock_guard<std::mutex> g(lock_);
            secondary_ = second;
        }
        second->start(open_param(url_host, url_port, target, *owner, true));
    }
}

void rtsp_live::start_playback(const bridge_playback_param &param, const std::string &replay_url)
{
    stop();
    replay_ = true;
    replay_over_ = false;
    if (!saved_) {
        playback_ = param;
        saved_ = true;
    }
    start(kind::playback, replay_url);
}

void rtsp_live::start_url_live(const bridge_live_param &param, const std::string &url)
{
    stop();
    direct_url_ = true;
    url_ = url;
    if (!saved_) {
        live_ = param;
        saved_ = true;
    }
    start(kind::url_live, url);
}

void rtsp_live::start_live(const bridge_live_param &param)
{
    stop();
    if (!saved_) {
        live_ = param;
        saved_ = true;
    }
    start(kind::live, std::string());
}

void rtsp_live::stop()
{
    // The caller's stop ends a replay for good: a session loss under way
    // must not report it afterwards.
    replay_over_ = true;
    ++caller_stops_;
    halt();
}

void rtsp_live::halt()
{
    connected_ = false;
    running_ = false; // reports that have not begun see the flag down
    if (t_in_callback != this) {
        // Returns only after a report already handed to the caller has ended.
        std::lock_guard<std::mutex> wait(state_gate_);
    }
    std::shared_ptr<rtsp::client> a, b;
    {
        std::lock_guard<std::mutex> g(lock_);
        a = std::move(primary_);
        b = std::move(secondary_);
        primary_won_ = secondary_won_ = false;
        secondary_param_known_ = secondary_param_reported_ = false;
        primary_connected_held_ = secondary_connected_held_ = false;
        primary_failed_ = secondary_failed_ = secondary_refused_ = false;
    }
    if (a)
        a->stop();
    if (b)
        b->stop();
}

void rtsp_live::stop_for_lost_session()
{
    const bool report = replay_ && running_ && !live_.on_state;
    halt();
    if (!report || !playback_.on_state)
        return;
    // Decided under the gate, where a caller's stop() waits: a stop either
    // marked the replay over before, or returns only after this report.
    std::lock_guard<std::mutex> gate(state_gate_);
    if (replay_over_.exchange(true))
        return;
    callback_scope scope(this);
    playback_.on_state(code_replay_lost, playback_.user);
}

void rtsp_live::report_unopened(bool replay)
{
    // Queued like the other state reports, so that the caller hears of it
    // after its start call has returned, on the callback thread.
    auto self = std::static_pointer_cast<rtsp_live>(shared_from_this());
    const unsigned stops = caller_stops_;
    asio::post(hl::make_global_strand(), [self, stops, replay] {
        std::lock_guard<std::mutex> gate(self->state_gate_);
        // The caller's stop or new start since: this start's report is void.
        // A lost device session is no such end: the stream never opened, so
        // the session's loss reports nothing of it, and this report stands.
        if (self->caller_stops_ != stops)
            return;
        callback_scope scope(self.get());
        if (!replay) {
            // A live stream that cannot open failed like one whose link broke.
            if (self->live_.on_state)
                self->live_.on_state(code_link_lost, self->live_.user);
            return;
        }
        if (self->replay_over_.exchange(true) || !self->playback_.on_state)
            return;
        self->playback_.on_state(code_replay_lost, self->playback_.user);
    });
}

void rtsp_live::restart(bool reopen)
{
    stop();
    if (reopen && saved_)
        start_live(live_);
}

bool rtsp_live::set_command(const void *command)
{
    std::lock_guard<std::mutex> g(lock_);
    return command && running_ && (primary_ || (secondary_won_ && secondary_));
}

void rtsp_live::on_frames(const hl::frame_record &frame, bool secondary)
{
    if (frame.empty())
        return;
    uint32_t total = 0;
    for (const auto &v : frame)
        total += static_cast<uint32_t>(v.size);
    auto &buf = secondary ? buffer_secondary_ : buffer_primary_;
    if (buf.size() < total)
        buf.assign(total, 0);
    uint8_t *p = buf.data();
    for (const auto &v : frame) {
        if (v.size)
            std::memcpy(p, v.data, static_cast<size_t>(v.size));
        p += v.size;
    }
    deliver(buf.data(), total, secondary);
}

void rtsp_live::deliver(const uint8_t *frame, size_t size, bool secondary)
{
    std::shared_ptr<rtsp::client> loser;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!primary_won_ && !secondary_won_) {
            // The first connection with media wins; the other is closed at once.
            if (secondary) {
                secondary_won_ = true;
                loser = std::move(primary_);
                primary_ = nullptr;
            } else {
                primary_won_ = true;
                loser = std::move(secondary_);
            }
        }
        if (secondary ? !secondary_won_ : !primary_won_)
            return;
    }
    if (loser) {
        loser->stop();
        // What the winner reported before its first picture was held back
        // while the race was open.
        auto self = std::static_pointer_cast<rtsp_live>(shared_from_this());
        asio::post(hl::make_global_strand(), [self, secondary] { self->on_race_won(secondary); });
    }
    if (!running_ || !connected_ || size < 40)
        return;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!(secondary ? secondary_ : primary_))
            return;
    }
    uint32_t payload = 0;
    std::memcpy(&payload, frame + 12, 4);
    if (size < uint64_t(payload) + 40)
        return;
    callback_scope scope(this);
    if (live_.on_frame)
        live_.on_frame(frame, payload + 40, live_.user);
    else if (playback_.on_frame)
        playback_.on_frame(frame, payload + 40, playback_.user);
}

void rtsp_live::on_frame_primary(const uint8_t *frame, size_t size) { deliver(frame, size, false); }
void rtsp_live::on_frame_secondary(const uint8_t *frame, size_t size) { deliver(frame, size, true); }

void rtsp_live::on_connect_state(rtsp::client::connect_state state, bool secondary)
{
    std::lock_guard<std::mutex> gate(state_gate_);
    callback_scope scope(this);
    bool won = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!running_ || !(secondary ? secondary_ : primary_))
            return;
        won = secondary ? secondary_won_ : primary_won_;
    }
    int code = code_stream_param, replay_code = code_replay_other;
    switch (state) {
    case rtsp::client::RTSP_CONNECT_SUCC:
        connected_ = true;
        code = code_connected;
        replay_code = code_replay_open;
        break;
    case rtsp::client::RTSP_CONNECT_ERR_USRPSW:
        code = code_credentials;
        replay_code = code_replay_refused;
        break;
    case rtsp::client::RTSP_CONNECT_ERR_NET:
        if (!dual_)
            connected_ = false;
        code = code_link_lost;
        replay_code = code_replay_lost;
        break;
    case rtsp::client::RTSP_CONNECT_END:
        connected_ = false;
        code = code_link_lost;
        replay_code = code_replay_lost;
        break;
    }
    if (!live_.on_state) {
        // A stream without live state callback is a replay: its caller
        // learns from 305 that the replay is over. When the server ended it,
        // an empty frame (no data, length 0) comes first, as the end-of-stream
        // marker; a replay that broke off gets 305 alone.
        const bool over = replay_code == code_replay_refused || replay_code == code_replay_lost;
        if (over && replay_over_.exchange(true))
            return;
        if (state == rtsp::client::RTSP_CONNECT_END && playback_.on_frame)
            playback_.on_frame(nullptr, 0, playback_.user);
        if (playback_.on_state)
            playback_.on_state(replay_code, playback_.user);
        return;
    }
    // The device's credentials refused end the stream before any media: they
    // are reported before a connection won, so the caller learns why nothing
    // comes. The second connection had none to give: its refusal only ends it.
    const bool refused = state == rtsp::client::RTSP_CONNECT_ERR_USRPSW && !secondary;
    if (live_.on_state && (won || refused || !dual_)) {
        live_.on_state(code, live_.user);
        return;
    }
    // Both connections of a race open before either has a picture: the
    // winner's opening is reported once it has won.
    bool both_failed = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        bool &held = secondary ? secondary_connected_held_ : primary_connected_held_;
        held = state == rtsp::client::RTSP_CONNECT_SUCC;
        // Neither connection has a picture, so neither state reaches the
        // caller; once both have failed since the last report, the stream
        // failed as a single connection's would (each retries by itself).
        // The second connection's refusal ends it for good.
        if (secondary && state == rtsp::client::RTSP_CONNECT_ERR_USRPSW)
            secondary_refused_ = true;
        bool &failed = secondary ? secondary_failed_ : primary_failed_;
        failed = state != rtsp::client::RTSP_CONNECT_SUCC;
        both_failed = primary_failed_ && (secondary_failed_ || secondary_refused_) && !primary_won_ && !secondary_won_;
        if (both_failed)
            primary_failed_ = secondary_failed_ = false;
    }
    if (both_failed && live_.on_state)
        live_.on_state(code_link_lost, live_.user);
}

void rtsp_live::on_race_won(bool secondary)
{
    bool connected = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!running_ || !(secondary ? secondary_ : primary_))
            return;
        bool &held = secondary ? secondary_connected_held_ : primary_connected_held_;
        connected = held;
        held = false;
    }
    if (connected) {
        std::lock_guard<std::mutex> gate(state_gate_);
        callback_scope scope(this);
        {
            std::lock_guard<std::mutex> g(lock_);
            if (!running_ || !(secondary ? secondary_ : primary_))
                return;
        }
        if (live_.on_state)
            live_.on_state(code_connected, live_.user);
    }
    if (secondary)
        on_stream_param(true, false);
}

void rtsp_live::on_stream_param(bool secondary, bool learned)
{
    std::lock_guard<std::mutex> gate(state_gate_);
    callback_scope scope(this);
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!running_)
            return;
        if (!secondary) {
            if (!primary_)
                return;
        } else {
            // The second connection's parameters count once it has won the
            // race: they are those of the stream the caller then gets.
            if (!secondary_)
                return;
            if (learned)
                secondary_param_known_ = true;
            if (!secondary_won_)
                return;
            // The win itself reports only what was learned and held back.
            if (!learned && (!secondary_param_known_ || secondary_param_reported_))
                return;
            secondary_param_reported_ = true;
        }
    }
    if (live_.on_state)
        live_.on_state(code_stream_param, live_.user);
    else if (playback_.on_state)
        playback_.on_state(code_playback_param, playback_.user);
}

} // namespace yd_onvifs
