// H.264 RTP payload (RFC 6184): single NAL units, STAP-A aggregation and FU-A fragments.
#include "nalu_payload.h"

#include "param_sets.h"
#include "rtsp_log.h"

#include <cstring>
#include <algorithm>
#include <memory>
#include <vector>

namespace rtsp::rtsp_client {
namespace {
const std::string k_op_h264 = "rtsp::rtsp_client::steam_handler_nalu::";

char h264_frame_type(int type) { return type == 5 ? 'I' : type == 1 ? 'P' : 0; }
} // namespace

int steam_handler_nalu::parse_nalu_head_h264(uint32_t &pos, uint32_t end, int &type, uint8_t &header)
{
    if (uint64_t(pos) + 1 > end || uint64_t(pos) + 1 > size_) {
        RTSP_LOG(k_op_h264 + "parse_nalu_head_h264", "chn%1%-stream%2% parse pos error, begin=%3%, buffsize=%4%!!!",
                 channel_, stream_, pos, size_);
        return head_error;
    }
    uint8_t b = data_[pos++];
    if (b & 0x80) {
        RTSP_LOG(k_op_h264 + "parse_nalu_head_h264", "chn%1%-stream%2% nalu head err, nalu.f=%3%, discard nalu !!!",
                 channel_, stream_, 1);
        return head_forbidden;
    }
    type = b & 0x1F;
    header = b;
    if (type >= 1 && type <= 23)
        return head_single;
    if (type >= 24 && type <= 27)
        return head_aggregation;
    if (type == 28 || type == 29)
        return head_fragment;
    RTSP_LOG(k_op_h264 + "parse_nalu_head_h264", "chn%1%-stream%2% nalu head err, nalu_type=%3%!!!", channel_, stream_,
             type);
    return head_error;
}

bool steam_handler_nalu::parse_sps_h264_(const uint8_t *data, uint64_t length, uint16_t &width, uint16_t &height)
{
    uint16_t w = 0, h = 0;
    if (data && length) {
        auto sps = std::make_unique<h264_sps>();
        std::memset(sps.get(), 0, sizeof(h264_sps));
        // The bit reader works on the unescaped payload: an emulation-prevention
        // byte would otherwise shift every field after it.
        std::vector<uint8_t> rbsp;
        unescape_rbsp(data, static_cast<size_t>(std::min<uint64_t>(length, 4096)), rbsp);
        sps_bit_reader r;
        r.data = rbsp.data();
        r.size = static_cast<uint32_t>(rbsp.size());
        parse_h264_sps(r, *sps);
        // A cut-off SPS reads as zeros after the cut; its size would be made up.
        if (!sps->size_fields_ok)
            w = h = 0;
        else if (sps->frame_mbs_only_flag) {
            w = static_cast<uint16_t>(((sps->pic_width_in_mbs_minus1 + 1) * 8 - sps->frame_crop_left_offset -
                                       sps->frame_crop_right_offset) * 2);
            h = static_cast<uint16_t>(((sps->pic_height_in_map_units_minus1 + 1) * 8 - sps->frame_crop_top_offset -
                                       sps->frame_crop_bottom_offset) * 2);
        } else {
            w = static_cast<uint16_t>((sps->pic_width_in_mbs_minus1 + 1) * 16);
            h = static_cast<uint16_t>((sps->pic_height_in_map_units_minus1 + 1) * 16);
            if (h == 1088)
                h = 1080;
            else if (h == 608)
                h = 600;
        }
    }
    if (w && h) {
        width = w;
        height = h;
        return true;
    }
    RTSP_LOG(k_op_h264 + "parse_sps_h264_", "chn%1%-stream%2% sps parse error", channel_, stream_);
    return false;
}

// Aggregation packet: parameter sets are kept, and every other NAL unit in it
// (slices, SEI, delimiters) is reported so that it reaches the frame.
bool steam_handler_nalu::parse_stap_a_h264(uint32_t &pos, uint32_t end, nalu_info &info)
{
    if (uint64_t(pos) + 2 > end) {
        RTSP_LOG(k_op_h264 + "parse_stap_a_h264", "chn%1%-stream%2% parse pos error, begin=%3%, buffsize=%4%!!!",
                 channel_, stream_, pos, size_);
        return false;
    }
    info.param_sets.clear();
    info.units.clear();
    while (pos != end) {
        if (uint64_t(pos) + 2 > end)
            break;
        uint32_t unit = pos;
        uint32_t size = (uint32_t(data_[pos]) << 8) | data_[pos + 1];
        if (size == 0 || uint64_t(pos) + 2 + size > end)
            break;
        pos += 2;
        int type = 0;
        uint8_t header = 0;
        uint32_t hp = pos;
        int r = parse_nalu_head_h264(hp, pos + size, type, header);
        if (r == head_forbidden) {
            pos = unit + 2 + size;
            continue;
        }
        if (r != head_single) {
            RTSP_LOG(k_op_h264 + "parse_stap_a_h264",
                     "chn%1%-stream%2% parse pos error, err type(%3%-%4%) in aggregation packet", channel_, stream_, r,
                     type);
            pos = end;
            return true;
        }
        if (type == 7) {
            if (parse_sps_h264_(data_ + pos + 1, size - 1, info.width, info.height))
                info.param_sets.emplace("sps", std::make_pair(pos, size));
        } else if (type == 8) {
            info.param_sets.emplace("pps", std::make_pair(pos, size));
        } else {
            aggregated_unit u{pos + 1, size - 1, header, h264_frame_type(type)};
            info.units.push_back(u);
            if (type == 1 || type == 5) {
                info.flags |= nalu_ends_slice;
                if (!info.frame_type)
                    info.frame_type = u.frame_type;
            }
        }
        pos = unit + 2 + size;
    }
    return pos == end;
}

bool steam_handler_nalu::parse_fu_head_h264(uint32_t &pos, uint32_t end, nalu_info &info)
{
    if (uint64_t(pos) + 1 > end) {
        RTSP_LOG(k_op_h264 + "parse_fu_head_h264", "chn%1%-stream%2% parse pos error, begin=%3%, buffsize=%4%!!!",
                 channel_, stream_, pos, size_);
        return false;
    }
    uint8_t fu = data_[pos];
    if (fu & 0x20) {
        RTSP_LOG(k_op_h264 + "parse_fu_head_h264", "chn%1%-stream%2% FU-A head parse error: r is not 0", channel_,
                 stream_);
        return false;
    }
    // Only slice fragments carry a frame type: a fragmented SEI must not
    // decide the type of the frame it precedes.
    info.frame_type = h264_frame_type(fu & 0x1F);
    if (fu & 0x80)
        info.flags |= nalu_fu_start;
    if (fu & 0x40)
        info.flags |= nalu_fu_end | nalu_ends_slice;
    info.h264_header = static_cast<uint8_t>((info.h264_header & 0xE0) | (fu & 0x1F));
    ++pos;
    return true;
}

void steam_handler_nalu::start_h264(int &result, uint32_t &position, uint32_t &end, nalu_info &info)
{
    result = 0;
    uint32_t pos = position;
    int type = 0;
    uint8_t header = 0;
    int r = parse_nalu_head_h264(pos, end, type, header);
    info.h264_header = header;
    switch (r) {
    case head_single:
        info.flags |= nalu_whole;
        if (type == 7) {
            if (pos >= end || end > size_) {
                RTSP_LOG(k_op_h264 + "parse_sps_h264", "chn%1%-stream%2% parse pos error, begin=%3%, end=%4%, buffsize=%5%!!!",
                         channel_, stream_, pos, end, size_);
                return;
            }
            if (!parse_sps_h264_(data_ + pos, end - pos, info.width, info.height))
                return;
            info.flags |= nalu_sps;
        } else if (type == 8) {
            info.flags |= nalu_pps;
        } else if (type == 5 || type == 1) {
            info.flags |= nalu_ends_slice;
            info.frame_type = h264_frame_type(type);
        }
        break;
    case head_aggregation:
        info.flags |= nalu_aggregation;
        parse_stap_a_h264(pos, end, info);
        break;
    case head_fragment:
        if (type != 28) {
            RTSP_LOG(k_op_h264 + "start", "chn%1%-stream%2% unkown incomplete nalu type=%3%!!!", channel_, stream_, type);
            return;
        }
        info.flags &= static_cast<uint8_t>(~nalu_whole);
        if (!parse_fu_head_h264(pos, end, info))
            return;
        break;
    case head_forbidden:
        result = 2;
        position = pos;
        return;
    default:
        RTSP_LOG(k_op_h264 + "start", "chn%1%-stream%2% unkown nalu pack=%3%!!!", channel_, stream_, r);
        return;
    }
    result = 1;
    position = pos;
}

void steam_handler_nalu::start(int &result, bool h265, uint32_t &position, uint32_t &end, nalu_info &info)
{
    if (end > size_)
        end = static_cast<uint32_t>(size_);
    if (h265)
        start_h265(result, position, end, info);
    else
        start_h264(result, position, end, info);
}

} // namespace rtsp::rtsp_client
