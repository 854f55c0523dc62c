#include "rtsp_message_handler.h"

#include "connection.h"
#include "rtsp_auth.h"
#include "rtsp_log.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace rtsp::rtsp_client {
namespace {

const std::string k_op_msg = "rtsp::rtsp_client::message_handler::";

struct media_section {
    std::string m_line;
    std::string control;
    std::vector<std::string> rtpmaps;
    bool sendonly = false;
};

bool contains(const std::string &s, const char *what) { return s.find(what) != std::string::npos; }

std::vector<std::string> split_blanks(const std::string &line)
{
    std::vector<std::string> pieces;
    size_t pos = 0;
    for (;;) {
        size_t b = line.find(' ', pos);
        pieces.push_back(line.substr(pos, b == std::string::npos ? std::string::npos : b - pos));
        if (b == std::string::npos)
            break;
        pos = b + 1;
    }
    return pieces;
}

bool is_word(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "a=rtpmap:<pt> <name>/<rate>[/<channels>]...", searched anywhere in the line.
struct rtpmap_match {
    std::string pt, name, rate, channels;
    bool has_channels = false;
};

bool match_rtpmap(const std::string &line, rtpmap_match &m)
{
    static const std::string key = "a=rtpmap:";
    size_t from = 0;
    for (;;) {
        size_t at = line.find(key, from);
        if (at == std::string::npos)
            return false;
        from = at + 1;
        size_t i = at + key.size();
        size_t b = i;
        while (i < line.size() && is_digit(line[i]))
            ++i;
        if (i == b || i >= line.size() || line[i] != ' ')
            continue;
        rtpmap_match r;
        r.pt = line.substr(b, i - b);
        ++i;
        b = i;
        if (i >= line.size() || !is_word(line[i]))
            continue;
        while (i < line.size() && (is_word(line[i]) || line[i] == '-' || line[i] == '+'))
            ++i;
        if (i >= line.size() || line[i] != '/')
            continue;
        r.name = line.substr(b, i - b);
        ++i;
        b = i;
        while (i < line.size() && is_digit(line[i]))
            ++i;
        if (i == b)
            continue;
        r.rate = line.substr(b, i - b);
        while (i + 1 < line.size() && line[i] == '/' && is_digit(line[i + 1])) {
            b = ++i;
            while (i < line.size() && is_digit(line[i]))
                ++i;
            r.channels = line.substr(b, i - b);
            r.has_channels = true;
        }
        m = r;
        return true;
    }
}

bool to_uint32(const std::string &text, uint32_t &out)
{
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (!is_digit(c))
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFull)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// Static audio payload types and their codec numbers.
bool static_audio_codec(int pt, uint32_t &codec)
{
    switch (pt) {
    case 0: codec = audio_pcmu; return true;
    case 8: codec = audio_pcma; return true;
    case 11: codec = audio_none; return true;
    case 1: codec = 25; return true;
    case 2: codec = 26; return true;
    case 3: codec = 27; return true;
    case 7: codec = 28; return true;
    case 9: codec = 30; return true;
    case 15: codec = 31; return true;
    default: return false;
    }
}

// Encoding-name rules for dynamic payload types (name already lower-cased).
bool named_audio_codec(const std::string &name, uint32_t &codec, uint32_t &bits)
{
    if (contains(name, "g726-16")) {
        codec = audio_g726_16;
    } else if (contains(name, "pcmu")) {
        codec = audio_pcmu;
    } else if (contains(name, "pcma")) {
        codec = audio_pcma;
    } else if (name == "g726-24") {
        codec = audio_g726_24;
        bits = 24;
    } else if (name == "g726-32") {
        codec = audio_g726_32;
        bits = 32;
    } else if (name == "g726-40") {
        codec = audio_g726_40;
        bits = 40;
    } else if (contains(name, "mpeg4-generic")) {
        codec = audio_aac;
    } else {
        return false;
    }
    return true;
}

// The divisor of an audio time stamp is rate / 1000 after the kHz rule; a rate
// of 100 to 999 would make it zero, so such a rate is refused.
bool usable_sample_rate(uint32_t rate) { return rate == 0 || rate < 100 || rate >= 1000; }

} // namespace

bool to_int32(const std::string &text, int &out)
{
    if (text.empty())
        return false;
    size_t i = 0;
    bool neg = false;
    if (text[0] == '+' || text[0] == '-') {
        neg = text[0] == '-';
        i = 1;
    }
    if (i >= text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (!is_digit(text[i]))
            return false;
        v = v * 10 + (text[i] - '0');
        if (v > static_cast<int64_t>(INT_MAX) + 1)
            return false;
    }
    if (neg)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    out = static_cast<int>(v);
    return true;
}

std::string to_lower(std::string s)
{
    for (auto &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

message_handler::message_handler(const connect_param &p, uint32_t ch, uint32_t st)
    : params(p), channel(ch), stream(st)
{
    params.path = "rtsp://" + p.host + ":" + p.port + p.path;
    if (p.transport == transport_http || p.transport == transport_https)
        _cseq = 1;
}

void message_handler::frame_request(const std::string &method, const header_list &headers, const std::string &uri)
{
    ++_cseq;
    std::string text = method + " " + (uri.empty() ? params.path : uri) + " RTSP/1.0\r\nCSeq: " +
                       std::to_string(_cseq) + "\r\n";
    for (const auto &h : headers)
        text += h.first + ": " + h.second + "\r\n";
    text += "\r\n";
    if (params.transport == transport_http || params.transport == transport_https)
        helper::base64_encode_in_place(text);
    request_text_ = std::move(text);
}

int message_handler::parse(const char *data, size_t size)
{
    response_ = std::make_shared<helper::header_parser>();
    auto r = helper::header_parser::indeterminate;
    size_t i = 0;
    while (i < size) {
        if (++response_->consumed >= 4096) {
            r = helper::header_parser::bad;
            break;
        }
        r = response_->consume(data[i++]);
        if (r != helper::header_parser::indeterminate)
            break;
    }
    if (r == helper::header_parser::good) {
        if (i < size)
            body_.assign(data + i, size - i);
        return static_cast<int>(size);
    }
    RTSP_LOG(k_op_msg + "parse", "chn%1%-stream%2% response parse error", channel, stream);
    return -1;
}

bool message_handler::is_cur_cseq()
{
    std::string value = response_ ? response_->get("cseq") : std::string();
    std::string digits;
    for (char c : value) {
        if (!is_digit(c))
            break;
        digits.push_back(c);
    }
    uint32_t v = 0;
    if (!digits.empty() && to_uint32(digits, v) && v == _cseq)
        return true;
    RTSP_LOG(k_op_msg + "is_cur_cseq", "chn%1%-stream%2% cseq error, _cseq:%3%, rec_cseq:%4%", channel, stream, _cseq,
             digits);
    return false;
}

int message_handler::check_status_code()
{
    std::string code = response_ ? response_->get("status_code") : std::string();
    if (helper::status_code_parser(code))
        return 0;
    RTSP_LOG(k_op_msg + "check_status_code", "chn%1%-stream%2% response status error, status=%3%", channel, stream,
             code);
    return 1;
}

int message_handler::read_status(const char *op, const char *what, std::string &code, int &status)
{
    code = response_ ? response_->get("status_code") : std::string();
    status = 0;
    if (!to_int32(code, status)) {
        RTSP_LOG(k_op_msg + op, "chn%1%-stream%2% %3% status code parse error", channel, stream, what);
        return 1;
    }
    if (status == 401) {
        auth_required_ = true;
        return 2;
    }
    return 0;
}

int message_handler::check_option()
{
    std::string code;
    int status = 0;
    if (const int r = read_status("check_option", "option", code, status))
        return r;
    if (!helper::status_code_parser(code)) {
        RTSP_LOG(k_op_msg + "check_option", "chn%1%-stream%2% option status code error, status=%3%", channel, stream,
                 code);
        return 1;
    }
    std::string pub = response_->get("public");
    std::set<std::string> methods;
    size_t pos = 0;
    for (;;) {
        size_t comma = pub.find(',', pos);
        std::string piece = pub.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t b = piece.find_first_not_of(' ');
        size_t e = piece.find_last_not_of(' ');
        methods.insert(b == std::string::npos ? std::string() : piece.substr(b, e - b + 1));
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    if (methods.size() < 3 || !methods.count("DESCRIBE") || !methods.count("PLAY") || !methods.count("SETUP")) {
        RTSP_LOG(k_op_msg + "check_option", "chn%1%-stream%2% option response error, public:%3%", channel, stream, pub);
        return 1;
    }
    heartbeat_method_ = methods.count("SET_PARAMETER") ? 0 : methods.count("GET_PARAMETER") ? 1 : 2;
    return 0;
}

bool message_handler::describe_complete(bool for_talk) const
{
    const auto &c = info.video.codec;
    if (info.video.control.empty() || !(c == "JPEG" || c == "H264" || c == "H265"))
        return false;
    return !for_talk || !talk.control.empty();
}

int message_handler::check_describe(bool for_talk)
{
    if (describe_complete(for_talk))
        return 0;
    std::string code;
    int status = 0;
    if (const int r = read_status("check_describe", "describe", code, status))
        return r;
    if (status == 551)
        return 3;
    if (check_status_code() == 0) {
        parse_describe_info(for_talk);
        if (describe_complete(for_talk))
            return 0;
        if (for_talk)
            return 3;
    }
    RTSP_LOG(k_op_msg + "check_describe", "chn%1%-stream%2% describe response error, status=%3%, body:%4%", channel,
             stream, code, body_);
    return 1;
}

void message_handler::parse_describe_info(bool for_talk)
{
    const std::string op = k_op_msg + "parse_describe_info";
    // 1. Content base.
    const std::string old_url = params.path;
    std::string base = response_ ? response_->get("content-base") : std::string();
    std::string url = params.path;
    if (!base.empty())
        url = contains(base, "rtsp://") ? base : "rtsp://" + params.host + ":" + params.port + base;
    if (!url.empty() && url.back() == '/')
        url.pop_back();
    if (url != old_url) {
        RTSP_LOG(op, "chn%1%-stream%2% uri change to %3% from %4%", channel, stream, url, old_url);
        params.path = url;
    }

    // 2. Lines.
    std::vector<std::string> lines;
    {
        std::string cur;
        for (size_t i = 0; i < body_.size(); ++i) {
            char c = body_[i];
            if (c == '\r') {
                if (i + 1 < body_.size() && body_[i + 1] == '\n') {
                    ++i;
                } else {
                    cur.clear();
                    break;
                }
            } else if (c != '\n') {
                cur.push_back(c);
                continue;
            }
            if (!cur.empty())
                lines.push_back(cur);
            cur.clear();
        }
    }

    // 3. Media sections.
    std::vector<media_section> sections;
    std::string video_fmtp, audio_fmtp;
    for (const auto &line : lines) {
        if (line[0] == 'm') {
            sections.push_back(media_section{line, {}, {}, false});
            continue;
        }
        if (sections.empty())
            continue;
        auto &s = sections.back();
        if (contains(line, "a=control"))
            s.control = line;
        else if (contains(line, "a=fmtp")) {
            if (contains(s.m_line, "m=video"))
                video_fmtp = line;
            else if (contains(s.m_line, "m=audio"))
                audio_fmtp = line;
        } else if (contains(line, "a=rtpmap"))
            s.rtpmaps.push_back(line);
        else if (contains(line, "a=sendonly"))
            s.sendonly = true;
    }

    // 4. Parameter sets.
    auto value_after = [](const std::string &line, const std::string &key, std::string &out) {
        auto at = line.find(key);
        if (at == std::string::npos)
            return false;
        at += key.size();
        auto semi = line.find(';', at);
        out = line.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
        return true;
    };
    std::string sets;
    if (value_after(video_fmtp, "sprop-parameter-sets=", sets)) {
        auto comma = sets.find(',');
        if (comma != std::string::npos) {
            info.sps = sets.substr(0, comma);
            info.pps = sets.substr(comma + 1);
        } else {
            info.sps = sets;
        }
    } else if (value_after(video_fmtp, "sprop-sps=", info.sps)) {
        value_after(video_fmtp, "sprop-vps=", info.vps);
        value_after(video_fmtp, "sprop-pps=", info.pps);
    }
    for (auto *set : {&info.sps, &info.pps, &info.vps})
        if (!set->empty())
            helper::base64_decode_in_place(*set);

    // 5.-8. Tracks.
    info.audio.enabled = false;
    for (const auto &s : sections) {
        const bool video = contains(s.m_line, "video");
        const bool audio = !video && contains(s.m_line, "audio");
        if (!video && !audio)
            continue;
        std::string control;
        if (!s.control.empty() && contains(s.control, ":")) {
            std::string after = s.control.substr(s.control.find(':') + 1);
            control = contains(s.control, "rtsp://") ? after : params.path + "/" + after;
        }
        if (video) {
            if (!control.empty())
                info.video.control = control;
            if (!s.rtpmaps.empty() && !s.rtpmaps[0].empty()) {
                const std::string &line = s.rtpmaps[0];
                size_t colon = line.find(':');
                size_t blank = colon == std::string::npos ? std::string::npos : line.find(' ', colon);
                size_t slash = blank == std::string::npos ? std::string::npos : line.find('/', blank);
                if (colon != std::string::npos && blank != std::string::npos && colon > 0 && blank > 0 &&
                    colon < blank) {
                    int pt = 0;
                    if (to_int32(line.substr(colon + 1, blank - colon - 1), pt))
                        info.video.payload_type = pt;
                    else
                        RTSP_LOG(op, "chn%1%-stream%2% %3% failed, %4%(%5%,%6%,%7%)", channel, stream,
                                 std::string("payload type conversion"), line, line.size(), colon, blank);
                }
                if (blank != std::string::npos && slash != std::string::npos && blank < slash) {
                    // Encoding names compare case-insensitively: keep the upper-case form.
                    std::string codec = line.substr(blank + 1, slash - blank - 1);
                    std::string upper = codec;
                    for (auto &c : upper)
                        if (c >= 'a' && c <= 'z')
                            c = static_cast<char>(c - 'a' + 'A');
                    info.video.codec = (upper == "H264" || upper == "H265" || upper == "JPEG") ? upper : codec;
                }
            } else {
                auto pieces = split_blanks(s.m_line);
                int pt = 0;
                if (pieces.size() >= 4 && to_int32(pieces[3], pt) && pt == 26)
                    info.video.codec = "JPEG";
            }
            continue;
        }

        // Audio section.
        const bool backchannel = for_talk && s.sendonly;
        if (!control.empty()) {
            if (backchannel) {
                talk.control = control;
            } else if (info.audio.control.empty()) {
                info.audio.control = control;
                info.audio.enabled = true;
            }
        }
        auto pieces = split_blanks(s.m_line);
        std::vector<int> pts;
        for (size_t i = 3; i < pieces.size(); ++i) {
            int pt = 0;
            if (!to_int32(pieces[i], pt)) {
                RTSP_LOG(op, "chn%1%-stream%2% plt parse error:%3%", channel, stream, s.m_line);
                break;
            }
            pts.push_back(pt);
        }
        const int section_pt = pts.empty() ? 96 : pts[0];
        info.audio.payload_type = section_pt;
        const size_t n = pts.size();

        uint32_t rate = 8000, bits = 16;
        // Static payload types may come without an rtpmap line (RFC 3551).
        uint32_t static_codec = 0;
        if (!backchannel && s.rtpmaps.empty() && section_pt < 96 && static_audio_codec(section_pt, static_codec) &&
            static_codec != audio_none) {
            info.audio.codec = static_codec;
            info.audio.sample_rate = rate;
            info.audio.bits = bits;
            continue;
        }
        for (size_t j = 0;; ++j) {
            rtpmap_match m;
            if (j >= s.rtpmaps.size() || s.rtpmaps[j].empty() || !match_rtpmap(s.rtpmaps[j], m)) {
                RTSP_LOG(op, "chn%1%-stream%2% rtpmap[%4%]=%3%, parse failed", channel, stream,
                         j < s.rtpmaps.size() ? s.rtpmaps[j] : std::string("null"), j);
                break;
            }
            const std::string &line = s.rtpmaps[j];
            int map_pt = 0, channels = 1, clock = 0;
            if (!to_int32(m.pt, map_pt))
                RTSP_LOG(op, "chn%1%-stream%2% match1 failed: %3%, %4%(%5%)", channel, stream,
                         std::string("bad payload type"), line, 6);
            if (m.has_channels && !to_int32(m.channels, channels))
                RTSP_LOG(op, "chn%1%-stream%2% match1 failed: %3%, %4%(%5%)", channel, stream,
                         std::string("bad channel count"), line, 6);
            if (to_int32(m.rate, clock))
                rate = static_cast<uint32_t>(clock);
            else
                RTSP_LOG(op, "chn%1%-stream%2% match3 failed: %3%, %4%(%5%)", channel, stream,
                         std::string("bad clock rate"), line, 6);
            // The RTP clock rate of a multi-channel stream is still the sample
            // rate: it is not divided by the channel count.
            RTSP_LOG(op, "chn%1%-stream%2% rtpmap=%3%, parse pt=%4% %5%, sample=%6%, chn_n=%7%", channel, stream,
                     line, map_pt, m.name, rate, channels);

            uint32_t codec = audio_none;
            uint32_t r = rate, b = bits;
            std::string name = m.name;
            if (section_pt < 96) {
                if (!static_audio_codec(section_pt, codec)) {
                    r = b = 0;
                    codec = audio_none;
                    RTSP_LOG(op, "chn%1%-stream%2% audio coder error", channel, stream);
                }
            } else if (name.empty()) {
                r = b = 0;
                RTSP_LOG(op, "chn%1%-stream%2% audio coder error", channel, stream);
            } else {
                name = to_lower(name);
                if (!named_audio_codec(name, codec, b)) {
                    r = b = 0;
                    codec = audio_none;
                    RTSP_LOG(op, "chn%1%-stream%2% unkown audio coder:%3%!!", channel, stream, line);
                } else if (codec == audio_aac) {
                    info.audio.fmtp = audio_fmtp;
                }
            }
            if (codec != audio_none && !usable_sample_rate(r)) {
                RTSP_LOG(op, "chn%1%-stream%2% audio sample rate %3% refused", channel, stream, r);
                codec = audio_none;
                r = b = 0;
            }
            if (backchannel) {
                talk.codecs.push_back(talk_codec{map_pt, map_pt >= 96 ? to_lower(m.name) : m.name, rate});
                if (j + 1 >= n + 1)
                    break;
                continue;
            }
            if (codec == audio_none && r == 0 && b == 0) {
                info.audio.enabled = false;
            } else {
                info.audio.codec = codec;
                info.audio.sample_rate = r;
                info.audio.bits = b;
            }
            break;
        }
    }
}

int message_handler::check_setup(bool video)
{
    if (check_status_code() == 0) {
        parse_setup_info(false, video);
        if (!info.session.empty())
            return 0;
    }
    RTSP_LOG(k_op_msg + "check_setup", "chn%1%-stream%2% setup response error, status=%3%, session:%4%", channel,
             stream, response_ ? response_->get("status_code") : std::string(),
             response_ ? response_->get("session") : std::string());
    return 1;
}

int message_handler::check_setup_talk()
{
    std::string code;
    int status = 0;
    if (const int r = read_status("check_setup_talk", "describe", code, status))
        return r;
    if (check_status_code() == 0) {
        parse_setup_info(true, true);
        if (!talk.session.empty())
            return 0;
    }
    RTSP_LOG(k_op_msg + "check_setup_talk", "chn%1%-stream%2% setup talkback response error, status=%3%, body:%4%",
             channel, stream, code, body_);
    return 1;
}

void message_handler::parse_setup_info(bool for_talk, bool video)
{
    const std::string op = k_op_msg + "parse_setup_info";
    std::string session = response_ ? response_->get("session") : std::string();
    if (session.empty()) {
        RTSP_LOG(op, "chn%1%-stream%2% session field parse error!!", channel, stream);
        info.session.clear();
        info.timeout = 0;
        return;
    }
    size_t s = session.find(';');
    const bool has_semi = s != std::string::npos && s > 0;
    std::string transport;
    for (char c : response_->get("transport"))
        if (c != ' ')
            transport.push_back(c);
    if (for_talk) {
        talk.session = has_semi ? session.substr(0, s) : session;
        talk.ssrc = 0;
        auto at = transport.find("ssrc=");
        if (at != std::string::npos) {
            unsigned int v = 0;
            if (std::sscanf(transport.c_str() + at, "ssrc=%x", &v) == 1)
                talk.ssrc = v;
        }
        return;
    }
    auto at = transport.find("interleaved=");
    if (at != std::string::npos) {
        int a = 0, b = 0;
        int got = std::sscanf(transport.c_str() + at, "interleaved=%d-%d", &a, &b);
        int *ch = video ? info.video.interleaved : info.audio.interleaved;
        if (got >= 1)
            ch[0] = a;
        if (got >= 2)
            ch[1] = b;
    }
    at = transport.find("ssrc=");
    if (at != std::string::npos) {
        unsigned int v = 0;
        if (std::sscanf(transport.c_str() + at, "ssrc=%x", &v) == 1)
            (video ? info.video.ssrc : info.audio.ssrc) = v;
    }
    if (has_semi) {
        info.session = session.substr(0, s);
        auto t = session.find("timeout=", s);
        uint32_t timeout = 0;
        if (t == std::string::npos || !to_uint32(session.substr(t + 8), timeout)) {
            RTSP_LOG(op, "chn%1%-stream%2% setup timeout value parse error", channel, stream);
            timeout = 60;
        }
        info.timeout = timeout;
    } else {
        info.session = session;
        info.timeout = 0;
    }
}

void message_handler::save_challenge()
{
    challenge_ = response_ ? response_->get("www-authenticate") : std::string();
}

void message_handler::build_authorization(const std::string &method, const std::string &uri)
{
    // A connection without credentials (to another host than the device's)
    // answers no challenge: not even a digest of empty ones.
    if (challenge_.empty() || (params.user.empty() && params.password.empty()))
        return;
    auto chosen = choose_challenge(challenge_);
    if (chosen.basic) {
        if (!authorization_.empty() || chosen.text.empty())
            return;
        // Basic hands the password itself to whoever reads the link.
        if (params.transport != transport_https && !params.basic_allowed) {
            if (!basic_refused_)
                RTSP_LOG(k_op_msg + "build_authorization",
                         "chn%1%-stream%2% Basic challenge on a link without TLS not answered (not allowed for this "
                         "device)",
                         channel, stream);
            basic_refused_ = true;
            return;
        }
        authorization_ = basic_authorization(params.user, params.password);
        return;
    }
    if (chosen.text.empty())
        return;
    authorization_.clear();
    const std::string &request_uri = uri.empty() ? params.path : uri;
    if (digest_authorize(digest_key_.empty() ? chosen.text : std::string(), params.user, params.password, params.host,
                         request_uri, method, authorization_, digest_key_) ||
        digest_key_.empty())
        return;
    // The conversation's cache entry was swept while the conversation sat
    // idle (keep-alive periods can be longer than the cache keeps an entry):
    // the saved challenge is answered afresh instead of sending no
    // credentials for the rest of the session.
    digest_authorize(chosen.text, params.user, params.password, params.host, request_uri, method, authorization_,
                     digest_key_);
}

namespace {
const std::string k_backchannel = "www.onvif.org/ver20/backchannel";
} // namespace

void message_handler::send_request(int order, const connection_ptr &conn, write_handler handler,
                                   bool with_authorization)
{
    switch (order) {
    case send_order::options:
        return with_authorization ? send_options_auth(conn, std::move(handler)) : send_options(conn, std::move(handler));
    case send_order::describe:
    case send_order::describe_talk:
        return with_authorization ? send_describe_auth(conn, std::move(handler), order == send_order::describe_talk)
                                  : send_describe(conn, std::move(handler), order == send_order::describe_talk);
    case send_order::setup_video:
        return send_setup_video(conn, std::move(handler));
    case send_order::setup_audio:
        return send_setup_audio(conn, std::move(handler));
    case send_order::setup_talk:
        return send_setup_talk(conn, std::move(handler));
    case send_order::play:
        return send_play(conn, std::move(handler));
    case send_order::play_talk:
        return send_play_talk(conn, std::move(handler));
    case send_order::get_parameter:
    case send_order::get_parameter_talk:
        return send_get_parameter(conn, std::move(handler), order == send_order::get_parameter_talk);
    case send_order::set_parameter:
    case send_order::set_parameter_talk:
        return send_set_parameter(conn, std::move(handler), order == send_order::set_parameter_talk);
    default:
        RTSP_LOG(k_op_msg + "send_request", "chn%1%-stream%2% unknown send order", channel, stream);
        request_text_.clear();
        if (conn)
            conn->stop();
    }
}

void message_handler::write_request(const connection_ptr &conn, write_handler handler)
{
    if (conn)
        conn->send(request_text_.data(), request_text_.size(), std::move(handler));
}

void message_handler::add_authorization_when_required(header_list &h, const char *method)
{
    if (auth_required_) {
        build_authorization(method, "");
        add_authorization(h);
    }
}

void message_handler::add_authorization(header_list &h) const
{
    // No answer to give (a challenge not answered): no header at all.
    if (!authorization_.empty())
        h.emplace_back("Authorization", authorization_);
}

void message_handler::send_options(const connection_ptr &conn, write_handler handler)
{
    frame_request("OPTIONS", {}, "");
    write_request(conn, std::move(handler));
}

void message_handler::send_options_auth(const connection_ptr &conn, write_handler handler)
{
    save_challenge();
    build_authorization("OPTIONS", "");
    header_list h;
    add_authorization(h);
    frame_request("OPTIONS", h, "");
    write_request(conn, std::move(handler));
}

void message_handler::send_describe(const connection_ptr &conn, write_handler handler, bool backchannel)
{
    header_list h{{"Accept", "application/sdp"}};
    if (backchannel)
        h.emplace_back("Require", k_backchannel);
    if (auth_required_) {
        build_authorization("DESCRIBE", info.video.control);
        add_authorization(h);
    }
    frame_request("DESCRIBE", h, "");
    write_request(conn, std::move(handler));
}

void message_handler::send_describe_auth(const connection_ptr &conn, write_handler handler, bool backchannel)
{
    if (auth_required_ && challenge_.empty())
        save_challenge();
    build_authorization("DESCRIBE", "");
    header_list h;
    add_authorization(h);
    h.emplace_back("Accept", "application/sdp");
    if (backchannel)
        h.emplace_back("Require", k_backchannel);
    frame_request("DESCRIBE", h, "");
    write_request(conn, std::move(handler));
}

void message_handler::send_setup_video(const connection_ptr &conn, write_handler handler)
{
    send_setup(conn, std::move(handler), "RTP/AVP/TCP;unicast;interleaved=0-1", {}, info.video.control);
}

void message_handler::send_setup_audio(const connection_ptr &conn, write_handler handler)
{
    header_list session;
    if (!info.session.empty())
        session.emplace_back("Session", info.session);
    send_setup(conn, std::move(handler), "RTP/AVP/TCP;unicast;interleaved=2-3", session, info.audio.control);
}

void message_handler::send_setup_talk(const connection_ptr &conn, write_handler handler)
{
    send_setup(conn, std::move(handler), "RTP/AVP/TCP;unicast;interleaved=4-5", {{"Require", k_backchannel}},
               talk.control);
}

void message_handler::send_setup(const connection_ptr &conn, write_handler handler, const char *transport,
                                 const header_list &after, const std::string &track)
{
    header_list h;
    add_authorization_when_required(h, "SETUP");
    h.emplace_back("Transport", transport);
    h.insert(h.end(), after.begin(), after.end());
    frame_request("SETUP", h, track);
    write_request(conn, std::move(handler));
}

void message_handler::send_play(const connection_ptr &conn, write_handler handler)
{
    header_list h;
    add_authorization_when_required(h, "PLAY");
    h.emplace_back("Session", info.session);
    h.emplace_back("Range", "npt=0.000-");
    frame_request("PLAY", h, "");
    write_request(conn, std::move(handler));
}

void message_handler::send_play_talk(const connection_ptr &conn, write_handler handler)
{
    header_list h;
    add_authorization_when_required(h, "PLAY");
    h.emplace_back("Session", talk.session);
    h.emplace_back("Require", k_backchannel);
    frame_request("PLAY", h, "");
    write_request(conn, std::move(handler));
}

void message_handler::send_get_parameter(const connection_ptr &conn, write_handler handler, bool talk_session)
{
    send_session_request("GET_PARAMETER", conn, std::move(handler), talk_session);
}

void message_handler::send_set_parameter(const connection_ptr &conn, write_handler handler, bool talk_session)
{
    send_session_request("SET_PARAMETER", conn, std::move(handler), talk_session);
}

void message_handler::send_session_request(const char *method, const connection_ptr &conn, write_handler handler,
                                           bool talk_session)
{
    header_list h;
    add_authorization_when_required(h, method);
    h.emplace_back("Session", talk_session ? talk.session : info.session);
    frame_request(method, h, "");
    write_request(conn, std::move(handler));
}

} // namespace rtsp::rtsp_client
