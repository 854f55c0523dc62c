#include "stream_handler.h"

#include "header_parser.h"
#include "payload_aac.h"
#include "payload_jpeg.h"
#include "rtsp_log.h"
#include "uuid_generator.h"

#include <cstring>
#include <ctime>
#include <pwd.h>
#include <unistd.h>

namespace rtsp::rtsp_client {
namespace {

const std::string k_op_stream = "rtsp::rtsp_client::stream_handler::";

uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t be32(const uint8_t *p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
void put_be32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
void put_le16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put_le32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void put_le64(uint8_t *p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

std::string user_name()
{
    char buf[256];
    struct passwd pw;
    struct passwd *res = nullptr;
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_name)
        return std::string(res->pw_name).substr(0, 255);
    return {};
}

// Audio codec for which the payload goes out without a unit prefix.
constexpr uint32_t k_adts_codec = audio_aac;

} // namespace

stream_handler::stream_handler(const connect_param &params)
    : audio_enabled_(params.audio), channel_(params.channel), stream_(params.stream),
      pt_filter_((params.custom_flags & custom_flag_pt_filter) != 0),
      end_on_bye_((params.custom_flags & custom_flag_end_on_bye) != 0)
{
    init_rtcp_report(rtcp_video_, 1);
    init_rtcp_report(rtcp_audio_, 3);
}

void stream_handler::init_rtcp_report(std::array<uint8_t, 44> &t, uint8_t channel)
{
    t.fill(0);
    t[0] = '$';
    t[1] = channel;
    t[4] = 0x81;
    t[5] = 0xC9;
    t[6] = 0;
    t[7] = 7;
    auto id = draw_uuid(uuid_source::rtcp_identity);
    uint64_t hash = 0;
    for (uint8_t b : id)
        hash ^= uint64_t(b) + 0x9E3779B9ull + (hash << 6) + (hash >> 2);
    put_be32(&t[8], static_cast<uint32_t>(hash));
    t[16] = 0xFF;
    t[17] = 0xFF;
    t[18] = 0xFF;
    t[19] = 0;
    t[36] = 0x81;
    t[37] = 0xCA;
    std::memcpy(&t[40], &t[8], 4);
}

void stream_handler::set_stream_info(const stream_info &info)
{
    video_kind_ = info.video.codec == "JPEG" ? 2 : info.video.codec == "H265" ? 1 : 0;
    if (!info.sps.empty()) {
        sps_.assign(info.sps.begin(), info.sps.end());
        steam_handler_nalu nalu(sps_.data(), sps_.size(), channel_, stream_);
        const size_t hdr = video_kind_ == 0 ? 1 : 2;
        if (sps_.size() > hdr) {
            if (video_kind_ == 0)
                nalu.parse_sps_h264_(sps_.data() + 1, sps_.size() - 1, width_, height_);
            else
                nalu.parse_sps_h265_(sps_.data() + 2, sps_.size() - 2, width_, height_);
        }
        RTSP_LOG(k_op_stream + "set_stream_info", "chn%1%-stream%2% w&h parse from sps:(%3%, %4%)", channel_, stream_,
                 width_, height_);
    }
    if (!info.pps.empty())
        pps_.assign(info.pps.begin(), info.pps.end());
    if (!info.vps.empty())
        vps_.assign(info.vps.begin(), info.vps.end());
    audio_rate_ = info.audio.sample_rate;
    audio_bits_ = info.audio.bits;
    audio_codec_ = info.audio.codec;
    audio_fmtp_ = info.audio.fmtp;
    video_pt_ = info.video.payload_type;
    audio_pt_ = info.audio.payload_type;
    ch_video_rtp_ = info.video.interleaved[0];
    ch_video_rtcp_ = info.video.interleaved[1];
    ch_audio_rtp_ = info.audio.interleaved[0];
    ch_audio_rtcp_ = info.audio.interleaved[1];
    video_ssrc_ = info.video.ssrc;
    audio_ssrc_ = info.audio.ssrc;
    // A rate of 100 to 999 Hz would make the time-stamp divisor zero.
    if (audio_rate_ >= 100 && audio_rate_ < 1000) {
        RTSP_LOG(k_op_stream + "set_stream_info", "chn%1%-stream%2% audio sample rate %3% refused", channel_, stream_,
                 audio_rate_);
        audio_enabled_ = false;
    }
}

int stream_handler::parse_pack(interleaved_packet &packet)
{
    for (;;) {
        if (uint64_t(parse_pos_) + 4 >= len_)
            return more_data;
        const uint8_t *p = buf_ + parse_pos_;
        if (p[0] == '$') {
            uint32_t length = be16(p + 2);
            if (uint64_t(parse_pos_) + 4 + length > len_)
                return more_data;
            packet.begin = parse_pos_ + 4;
            packet.end = packet.next = packet.begin + length;
            packet.channel = p[1];
            packet.valid = true;
            return 0;
        }
        if (std::memcmp(p, "RTSP", 4) != 0) {
            RTSP_LOG(k_op_stream + "parse_pack",
                     "chn%1%-stream%2% magic error, p=%3%,b=%4%, e=%5%, l=%6%, ls=%7%, lb=%8%, le=%9%, lp=%10%, ll=%11% ",
                     channel_, stream_, parse_pos_, packet.begin, packet.end, len_, ls_, lb_, le_, lp_, ll_);
            return -1;
        }
        // An answer to a keep-alive request inside the stream: skipped.
        const char *text = reinterpret_cast<const char *>(p);
        const size_t avail = static_cast<size_t>(len_ - parse_pos_);
        const char *hdr_end = nullptr;
        for (size_t i = 0; i + 3 < avail; ++i)
            if (text[i] == '\r' && text[i + 1] == '\n' && text[i + 2] == '\r' && text[i + 3] == '\n') {
                hdr_end = text + i + 4;
                break;
            }
        if (!hdr_end) {
            RTSP_LOG(k_op_stream + "parse_pack",
                     "chn%1%-stream%2% uncomplete rtsp msg, len=%3%, ls=%4%, lb=%5%, le=%6%, lp=%7%, ll=%8%", channel_,
                     stream_, avail, ls_, lb_, le_, lp_, ll_);
            return more_data;
        }
        uint64_t msg_len = static_cast<uint64_t>(hdr_end - text);
        std::string head(text, static_cast<size_t>(msg_len));
        const char *cl_at = helper::find_header_name(head.data(), head.data() + head.size(), "content-length:");
        if (cl_at) {
            size_t i = static_cast<size_t>(cl_at - head.data()) + 15;
            while (i < head.size() && (head[i] < '0' || head[i] > '9'))
                ++i;
            uint64_t n = 0;
            while (i < head.size() && head[i] >= '0' && head[i] <= '9' && n < (1u << 24))
                n = n * 10 + uint64_t(head[i++] - '0');
            msg_len += n;
        }
        if (msg_len > avail)
            return more_data; // the body has not arrived yet
        parse_pos_ += static_cast<uint32_t>(msg_len);
        packet.next = parse_pos_;
    }
}

bool rtcp_has_bye(const uint8_t *data, size_t size, uint32_t ssrc)
{
    constexpr uint8_t k_bye = 203;
    size_t at = 0;
    while (at + 4 <= size) {
        const uint8_t *p = data + at;
        if ((p[0] >> 6) != 2)
            return false;
        const size_t length = (size_t(be16(p + 2)) + 1) * 4;
        if (length > size - at)
            return false;
        if (p[1] == k_bye) {
            if (ssrc == 0)
                return true;
            // A BYE ends the sources it lists (its count in the low five
            // bits), and only those.
            const size_t count = p[0] & 0x1F;
            for (size_t i = 0; i < count && 8 + 4 * i <= length; ++i)
                if (be32(p + 4 + 4 * i) == ssrc)
                    return true;
        }
        at += length;
    }
    return false;
}

bool stream_handler::is_end_notice(const interleaved_packet &packet) const
{
    // video_ssrc_ is 0 when SETUP did not name the source: any BYE then.
    return end_on_bye_ && packet.channel == ch_video_rtcp_ && packet.end <= len_ &&
           rtcp_has_bye(buf_ + packet.begin, packet.end - packet.begin, video_ssrc_);
}

int stream_handler::check_filter(interleaved_packet &packet)
{
    for (;;) {
        int r = parse_pack(packet);
        if (r != 0)
            return r;
        parse_pos_ = packet.next;
        // Before the SSRC filter, which reads RTCP bytes as if they were RTP.
        if (is_end_notice(packet)) {
            stream_ended_ = true;
            return 0;
        }
        const uint8_t *p = buf_ + packet.begin;
        if (packet.end - packet.begin < 12)
            return 0; // too short for the filters; the RTP header check decides
        const uint32_t ssrc = be32(p + 8);
        if (video_ssrc_ != 0 && ssrc != video_ssrc_ && !(audio_enabled_ && (audio_ssrc_ == 0 || ssrc == audio_ssrc_)))
            continue;
        if (!pt_filter_)
            return 0;
        const int pt = p[1] & 0x7F;
        if (pt == video_pt_ || pt == audio_pt_)
            return 0;
        if (unknown_pt_count_++ % 20 == 0)
            RTSP_LOG(k_op_stream + "check_filter", "chn%1%-stream%2% unkown pt:%3%, v:%4%, a:%5%, seq:%6%, c:%7%", channel_,
                     stream_, pt, video_pt_, audio_pt_, be16(p + 2), unknown_pt_count_);
    }
}

bool stream_handler::parse_rtp_packet()
{
    const std::string op = k_op_stream + "parse_rtp_packet";
    if (uint64_t(begin_) + 12 >= end_) {
        RTSP_LOG(op, "chn%1%-stream%2% parse pos error, begin=%3%, end=%4%, buffsize=%5%!!! ls=%6%, lb=%7%, le=%8%, lp=%9%, ll=%10%",
                 channel_, stream_, begin_, end_, len_, ls_, lb_, le_, lp_, ll_);
        return false;
    }
    const uint8_t *h = buf_ + begin_;
    begin_ += 12;
    if ((h[0] >> 6) != 2) {
        RTSP_LOG(op, "chn%1%-stream%2% rtsp version error, ls=%3%, lb=%4%, le=%5%, lp=%6%, ll=%7%", channel_, stream_,
                 ls_, lb_, le_, lp_, ll_);
        return false;
    }
    if (h[0] & 0x20) {
        uint8_t count = buf_[end_ - 1];
        end_ = count > end_ ? 0 : end_ - count;
        if (begin_ >= end_) {
            RTSP_LOG(op, "chn%1%-stream%2% wrong padding value:%3%, ls=%4%, lb=%5%, le=%6%, lp=%7%, ll=%8%", channel_,
                     stream_, unsigned(count), ls_, lb_, le_, lp_, ll_);
            return false;
        }
    }
    const uint32_t cc = h[0] & 0x0F;
    begin_ += 4 * cc;
    if (begin_ >= end_) {
        RTSP_LOG(op, "chn%1%-stream%2% wrong cc value:%3%, ls=%4%, lb=%5%, le=%6%, lp=%7%, ll=%8%", channel_, stream_,
                 cc, ls_, lb_, le_, lp_, ll_);
        return false;
    }
    if (h[0] & 0x10) {
        if (uint64_t(begin_) + 4 > end_) {
            RTSP_LOG(op, "chn%1%-stream%2% wrong extend_length:%3%, ls=%4%, lb=%5%, le=%6%, lp=%7%, ll=%8%", channel_,
                     stream_, 0, ls_, lb_, le_, lp_, ll_);
            return false;
        }
        uint32_t ext = be16(buf_ + begin_ + 2);
        begin_ += 4 + 4 * ext;
        if (begin_ >= end_) {
            RTSP_LOG(op, "chn%1%-stream%2% wrong extend_length:%3%, ls=%4%, lb=%5%, le=%6%, lp=%7%, ll=%8%", channel_,
                     stream_, ext, ls_, lb_, le_, lp_, ll_);
            return false;
        }
    }
    marker_ = (h[1] & 0x80) != 0;
    rtp_timestamp_ = be32(h + 4);
    rtp_ssrc_ = be32(h + 8);
    ls_ = be16(h + 2);
    return true;
}

int64_t stream_handler::parse(uint8_t *buffer, uint64_t size, hl::frame_record &frame, bool flags[2])
{
    buf_ = buffer;
    len_ = size;
    if (flags[0] && !video_pending_across_audio_) {
        take_frame_type_ = true;
        parts_.clear();
        frame_size_ = 0;
        jpeg_header_len_ = 0; // a JPEG header belongs to the frame it started

    }
    auto need_more = [&]() -> int64_t { return use_pos_ == 0 ? int64_t(len_) : int64_t(move_buffer_data()); };
    for (;;) {
        // a. Current packet.
        interleaved_packet cur;
        if (saved_.valid) {
            cur = saved_;
        } else {
            interleaved_packet fresh;
            int r = check_filter(fresh);
            if (r < 0) {
                RTSP_LOG(k_op_stream + "parse", "chn%1%-stream%2% rtp_tcp_head parse error, ls=%3%, lb=%4%, le=%5%, lp=%6%, ll=%7%",
                         channel_, stream_, ls_, lb_, le_, lp_, ll_);
                return -1;
            }
            if (r > 0)
                return need_more();
            cur = saved_ = fresh;
        }
        parse_pos_ = cur.next;

        // b. Look-ahead: the current packet is processed once the one after it is there.
        int r = 0;
        if (cur.channel == ch_video_rtp_) {
            interleaved_packet first, found;
            bool have_first = false;
            for (;;) {
                r = check_filter(found);
                if (r != 0)
                    break;
                if (!have_first) {
                    first = found;
                    have_first = true;
                }
                // Nothing follows the server's end notice: the current
                // packet is the last of its frame.
                if (found.channel == ch_video_rtp_ || is_end_notice(found))
                    break;
            }
            if (r == 0) {
                lookahead_ = found;
                timestamp_differs_ = is_end_notice(found) ||
                                     (found.end - found.begin >= 8 && cur.end - cur.begin >= 8 &&
                                      be32(buf_ + cur.begin + 4) != be32(buf_ + found.begin + 4));
                current_marker_ = cur.end - cur.begin >= 2 && (buf_[cur.begin + 1] & 0x80);
                saved_ = first;
            }
        } else {
            interleaved_packet following;
            r = check_filter(following);
            if (r == 0)
                saved_ = following;
        }
        if (r != 0) {
            saved_ = cur;
            parse_pos_ = cur.next;
            if (r < 0) {
                RTSP_LOG(k_op_stream + "parse", "chn%1%-stream%2% rtp_tcp_head parse error, ls=%3%, lb=%4%, le=%5%, lp=%6%, ll=%7%",
                         channel_, stream_, ls_, lb_, le_, lp_, ll_);
                return -1;
            }
            return need_more();
        }

        // c. Take the current packet.
        begin_ = cur.begin;
        end_ = cur.end;
        parse_pos_ = cur.next;
        lb_ = cur.begin;
        le_ = cur.end;
        lp_ = cur.next;
        ll_ = static_cast<uint32_t>(len_);

        // d. RTCP and channel 82 are skipped.
        if (cur.channel == 82 || cur.channel == ch_video_rtcp_ || cur.channel == ch_audio_rtcp_)
            continue;

        // e. RTP header.
        if (!parse_rtp_packet()) {
            RTSP_LOG(k_op_stream + "parse", "chn%1%-stream%2% rtsp head parse error, ls=%3%, lb=%4%, le=%5%, lp=%6%, ll=%7%",
                     channel_, stream_, ls_, lb_, le_, lp_, ll_);
            return -2;
        }

        if (cur.channel == ch_video_rtp_) {
            put_be32(&rtcp_video_[12], rtp_ssrc_);
            put_be32(&rtcp_video_[20], ls_ + 65536);
            bool complete = false;
            if (!video_handle(frame, complete, flags[1])) {
                RTSP_LOG(k_op_stream + "parse", "chn%1%-stream%2% video_handle error, ls=%3%, lb=%4%, le=%5%, lp=%6%, ll=%7%",
                         channel_, stream_, ls_, lb_, le_, lp_, ll_);
                return -3;
            }
            if (!complete)
                continue;
            video_pending_across_audio_ = false;
            return 0;
        }
        if (cur.channel == ch_audio_rtp_ || cur.channel == 4) {
            if (!audio_enabled_)
                continue;
            put_be32(&rtcp_audio_[12], rtp_ssrc_);
            put_be32(&rtcp_audio_[20], ls_ + 65536);
            if (!audio_handle(frame)) {
                RTSP_LOG(k_op_stream + "parse", "chn%1%-stream%2% audio_handle error, ls=%3%, lb=%4%, le=%5%, lp=%6%, ll=%7%",
                         channel_, stream_, ls_, lb_, le_, lp_, ll_);
                return -3;
            }
            if (!parts_.empty())
                video_pending_across_audio_ = true;
            return 0;
        }
        RTSP_LOG(k_op_stream + "parse",
                 "chn%1%-stream%2% unknown channel value:%3%(v:%9%-%10%, a:%11%-%12%), ls=%4%, lb=%5%, le=%6%, lp=%7%, ll=%8%",
                 channel_, stream_, unsigned(cur.channel), ls_, lb_, le_, lp_, ll_, ch_video_rtp_, ch_video_rtcp_,
                 ch_audio_rtp_, ch_audio_rtcp_);
        return -4;
    }
}

bool stream_handler::video_handle(hl::frame_record &frame, bool &complete, bool &size_changed)
{
    const std::string op = k_op_stream + "video_handle";
    auto pos_error = [&] {
        RTSP_LOG(op, "chn%1%-stream%2% parse pos error, begin=%3%, end=%4%, buffsize=%5%!!!ls=%6%, lb=%7%, le=%8%, lp=%9%, ll=%10%",
                 channel_, stream_, begin_, end_, len_, ls_, lb_, le_, lp_, ll_);
        return false;
    };
    if (video_kind_ == 2) {
        stream_handler_jpeg jpeg(buf_, len_, begin_, channel_, stream_);
        if (!jpeg.parse(end_))
            return pos_error();
        begin_ = jpeg.position;
        if (begin_ >= end_)
            return pos_error();
        if (jpeg.header && jpeg.header_length) {
            frame_size_ -= jpeg_header_len_; // a repeated first fragment replaces the header
            jpeg_header_ = jpeg.header;
            jpeg_header_len_ = jpeg.header_length;
            frame_size_ += jpeg.header_length;
        }
        frame_size_ += end_ - begin_;
        parts_.push_back(frame_part{0, begin_, end_ - begin_, 0, 0});
        if (marker_) {
            complete = true;
            frame_type_ = 'I';
            if (jpeg.width != width_ || jpeg.height != height_)
                size_changed = true;
            width_ = jpeg.width;
            height_ = jpeg.height;
            build_frame(frame, false);
            use_pos_ = parse_pos_;
        }
        return true;
    }
    steam_handler_nalu nalu(buf_, len_, channel_, stream_);
    nalu_info info;
    int result = 0;
    nalu.start(result, video_kind_ == 1, begin_, end_, info);
    if (result == 0)
        return pos_error();
    if (result == 2)
        return true;
    if (end_ < begin_ || end_ > len_)
        return pos_error();
    if (begin_ == end_ && !(info.flags & nalu_aggregation))
        return true;
    if (add_nalu(info, complete, size_changed)) {
        build_frame(frame, false);
        use_pos_ = parse_pos_;
    }
    return true;
}

bool stream_handler::add_nalu(const nalu_info &nalu, bool &complete, bool &size_changed)
{
    const bool h264 = video_kind_ == 0;
    const uint32_t hdr = h264 ? 1 : 2;
    if ((nalu.width && nalu.width != width_) || (nalu.height && nalu.height != height_)) {
        size_changed = true;
        width_ = nalu.width;
        height_ = nalu.height;
    }
    auto take_set = [&](std::vector<uint8_t> &dst, uint32_t off, uint32_t size) {
        if (uint64_t(off) + size <= len_)
            dst.assign(buf_ + off, buf_ + off + size);
    };
    if (nalu.flags & nalu_aggregation) {
        for (const auto &ps : nalu.param_sets) {
            if (ps.first == "sps")
                take_set(sps_, ps.second.first, ps.second.second);
            else if (ps.first == "pps")
                take_set(pps_, ps.second.first, ps.second.second);
            else if (ps.first == "vps")
                take_set(vps_, ps.second.first, ps.second.second);
        }
        // The other units of the packet (slices among them) belong to the frame.
        for (const auto &u : nalu.units) {
            parts_.push_back(frame_part{1, u.begin, u.size, static_cast<uint8_t>(u.header),
                                        static_cast<uint16_t>((u.header >> 8) | (u.header << 8))});
            frame_size_ += u.size + hdr;
        }
    } else if (!(nalu.flags & nalu_whole)) {
        frame_part part{static_cast<uint8_t>((nalu.flags & nalu_fu_start) ? 2 : 0), begin_, end_ - begin_,
                        nalu.h264_header,
                        static_cast<uint16_t>((nalu.h265_header >> 8) | (nalu.h265_header << 8))};
        parts_.push_back(part);
        frame_size_ += part.size + (part.kind == 2 ? hdr : 0);
    } else if (nalu.flags & (nalu_vps | nalu_sps | nalu_pps)) {
        std::vector<uint8_t> &dst = (nalu.flags & nalu_vps) ? vps_ : (nalu.flags & nalu_sps) ? sps_ : pps_;
        if (begin_ >= hdr)
            dst.assign(buf_ + begin_ - hdr, buf_ + end_);
    } else {
        parts_.push_back(frame_part{1, begin_, end_ - begin_, nalu.h264_header,
                                    static_cast<uint16_t>((nalu.h265_header >> 8) | (nalu.h265_header << 8))});
        frame_size_ += end_ - begin_ + hdr;
    }
    complete = (nalu.flags & nalu_ends_slice) && marker_;
    if (complete && nalu.frame_type == 'I') {
        key_frame_seen_ = true;
        const uint64_t la = uint64_t(lookahead_.begin) + 12;
        if (lookahead_.valid && la + hdr <= lookahead_.end && la + hdr <= len_) {
            if (h264) {
                if ((buf_[la] & 0x1F) == 1)
                    next_slice_p_ = true;
            } else if ((be16(buf_ + la) & 0x7C00) == 0) {
                next_slice_p_ = true;
            }
        }
        complete = next_slice_p_ || timestamp_differs_;
    }
    if (take_frame_type_ && (nalu.frame_type == 'I' || nalu.frame_type == 'P')) {
        take_frame_type_ = false;
        frame_type_ = nalu.frame_type;
    }
    return complete;
}

bool stream_handler::audio_handle(hl::frame_record &frame)
{
    if (begin_ >= end_) {
        RTSP_LOG(k_op_stream + "audio_handle",
                 "chn%1%-stream%2% parse pos error, begin=%3%, end=%4%, buffsize=%5%!!!ls=%6%, lb=%7%, le=%8%, lp=%9%, ll=%10%",
                 channel_, stream_, begin_, end_, len_, ls_, lb_, le_, lp_, ll_);
        return false;
    }
    if (audio_codec_ == k_adts_codec) {
        uint32_t skip = 0;
        std::string adts = adts_;
        if (parse_au(buf_ + begin_, end_ - begin_, audio_rate_, audio_bits_, audio_fmtp_, adts, skip, channel_,
                     stream_)) {
            adts_ = adts;
            begin_ += skip;
            // An AU that carries its own ADTS header must not get a second one.
            const uint8_t *au = buf_ + begin_;
            if (end_ - begin_ >= 2 && au[0] == 0xFF && (au[1] == 0xF0 || au[1] == 0xF1))
                adts_.clear();
        }
    }
    build_frame(frame, true);
    if (parts_.empty())
        use_pos_ = parse_pos_;
    else
        RTSP_LOG(k_op_stream + "audio_handle", "chn%1%-stream%2% audio_interrupt size=%3% use=%4%, parse=%5%", channel_,
                 stream_, parts_.size(), use_pos_, parse_pos_);
    return true;
}

void stream_handler::build_frame(hl::frame_record &frame, bool audio)
{
    std::memcpy(header_, "YDFm", 4);
    header_[6] &= 0x80;
    frame.clear();
    if (audio) {
        header_[4] = 'A';
        put_le32(header_ + 8, audio_count_++);
        uint32_t payload = end_ - begin_;
        if (audio_codec_ == k_adts_codec)
            payload += static_cast<uint32_t>(adts_.size());
        else
            payload += 4;
        put_le32(header_ + 12, payload);
        header_[5] = static_cast<uint8_t>(audio_codec_);
        put_le32(header_ + 32, audio_rate_);
        header_[37] = static_cast<uint8_t>(audio_bits_);
        put_le16(header_ + 38, static_cast<uint16_t>(payload));
        header_[36] = 1;
        if (audio_rate_ == 0)
            audio_rate_ = 8000;
        else if (audio_rate_ < 100)
            audio_rate_ *= 1000;
        const uint64_t divisor = audio_rate_ / 1000;
        const uint64_t ticks = audio_clock_.extend(rtp_timestamp_);
        put_le64(header_ + 24, divisor ? ticks * 1000 / divisor : 0);
        frame.emplace_back(header_, frame_header_size);
        if (audio_codec_ == k_adts_codec) {
            if (!adts_.empty())
                frame.emplace_back(adts_.data(), adts_.size());
        } else {
            put_le16(audio_prefix_ + 2, static_cast<uint16_t>((end_ - begin_) / 2));
            frame.emplace_back(audio_prefix_, 4);
        }
        frame.emplace_back(buf_ + begin_, end_ - begin_);
        return;
    }
    put_le32(header_ + 8, video_count_++);
    header_[4] = static_cast<uint8_t>(frame_type_);
    header_[37] = 1;
    put_le16(header_ + 32, width_);
    put_le16(header_ + 34, height_);
    put_le32(header_ + 12, frame_size_);
    header_[5] = video_kind_ == 2 ? 5 : video_kind_ == 1 ? 8 : 2;
    put_le64(header_ + 24, video_clock_.extend(rtp_timestamp_) * 1000 / 90);
    frame.emplace_back(header_, frame_header_size);
    if (video_kind_ == 2 && jpeg_header_ && jpeg_header_len_)
        frame.emplace_back(jpeg_header_.get(), jpeg_header_len_);
    if (frame_type_ == 'I' && video_kind_ != 2) {
        add_param_set(frame, vps_);
        add_param_set(frame, sps_);
        add_param_set(frame, pps_);
        bool starts = false;
        for (const auto &p : parts_)
            starts = starts || p.kind == 1 || p.kind == 2;
        if (!parts_.empty() && !starts)
            RTSP_LOG(k_op_stream + "build_frame", "chn%1%-stream%2% not found start nalu: frame=%3%, size=%4%", channel_,
                     stream_, video_count_ - 1, parts_.size());
    }
    for (const auto &p : parts_) {
        if (p.kind == 1 || p.kind == 2) {
            // The start code goes before the NAL header of each unit.
            add_start_code(frame, nullptr, 0, false);
            if (video_kind_ == 0)
                frame.emplace_back(&p.h264_header, 1);
            else
                frame.emplace_back(reinterpret_cast<const uint8_t *>(&p.h265_header), 2);
        }
        frame.emplace_back(buf_ + p.begin, p.size);
    }
}

void stream_handler::add_start_code(hl::frame_record &frame, const uint8_t *data, uint64_t size, bool check_existing)
{
    const uint32_t payload = uint32_t(header_[12]) | (uint32_t(header_[13]) << 8) | (uint32_t(header_[14]) << 16) |
              (uint32_t(header_[15]) << 24);
    if (check_existing && size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1)
        return;
    if (check_existing && size >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1) {
        frame.emplace_back(zero_byte_, 1);
        put_le32(header_ + 12, payload + 1);
        return;
    }
    frame.emplace_back(start_code4_, 4);
    put_le32(header_ + 12, payload + 4);
}

void stream_handler::add_param_set(hl::frame_record &frame, const std::vector<uint8_t> &set)
{
    if (set.empty())
        return;
    add_start_code(frame, set.data(), set.size(), true);
    frame.emplace_back(set.data(), set.size());
    uint32_t payload = uint32_t(header_[12]) | (uint32_t(header_[13]) << 8) | (uint32_t(header_[14]) << 16) |
                       (uint32_t(header_[15]) << 24);
    put_le32(header_ + 12, payload + static_cast<uint32_t>(set.size()));
}

uint64_t stream_handler::move_buffer_data()
{
    if (use_pos_ > len_)
        use_pos_ = static_cast<uint32_t>(len_);
    std::memmove(buf_, buf_ + use_pos_, static_cast<size_t>(len_ - use_pos_));
    for (auto &p : parts_) {
        if (p.begin < use_pos_)
            RTSP_LOG(k_op_stream + "move_buffer_data", "chn%1%-stream%2% error _use_pos=%3%, begin=%4%", channel_, stream_,
                     use_pos_, p.begin);
        p.begin -= use_pos_;
    }
    parse_pos_ -= use_pos_;
    if (saved_.valid) {
        saved_.begin -= use_pos_;
        saved_.end -= use_pos_;
        saved_.next -= use_pos_;
    }
    if (lookahead_.valid) {
        lookahead_.begin -= use_pos_;
        lookahead_.end -= use_pos_;
        lookahead_.next -= use_pos_;
    }
    len_ -= use_pos_;
    use_pos_ = 0;
    return len_;
}

void stream_handler::make_rtcp_report(std::vector<uint8_t> &out, bool video)
{
    const std::string name = user_name();
    const size_t n = name.size();
    size_t body = 40 + 2 + n + 1; // after the interleaved header
    body = (body + 3) / 4 * 4;
    out.assign(4 + body, 0);
    const auto &tpl = video ? rtcp_video_ : rtcp_audio_;
    std::memcpy(out.data(), tpl.data(), 44);
    put_be32(&out[24], static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)) >> 21));
    out[2] = static_cast<uint8_t>(body >> 8);
    out[3] = static_cast<uint8_t>(body);
    out[44] = 1;
    out[45] = static_cast<uint8_t>(n);
    std::memcpy(&out[46], name.data(), n);
    const size_t sdes_bytes = out.size() - 36; // header, SSRC, item, end and padding
    const size_t words = sdes_bytes / 4 - 1;
    out[38] = static_cast<uint8_t>(words >> 8);
    out[39] = static_cast<uint8_t>(words);
}

} // namespace rtsp::rtsp_client
