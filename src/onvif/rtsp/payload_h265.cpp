// H.265 RTP payload (RFC 7798): single NAL units, aggregation packets and fragmentation units.
#include "nalu_payload.h"

#include "param_sets.h"
#include "rtsp_log.h"

namespace rtsp::rtsp_client {
namespace {
const std::string k_op_h265 = "rtsp::rtsp_client::steam_handler_nalu::";

// Random-access pictures (16 to 21) are key frames; the other picture
// types (0 to 9) depend on earlier pictures; parameter sets and SEI carry none.
char h265_frame_type(int type)
{
    if (type >= 16 && type <= 21)
        return 'I';
    if (type >= 0 && type <= 9)
        return 'P';
    return 0;
}
} // namespace

int steam_handler_nalu::parse_nalu_head_h265(uint32_t &pos, uint32_t end, int &type, uint16_t &header)
{
    if (uint64_t(pos) + 2 > end || uint64_t(pos) + 2 > size_) {
        RTSP_LOG(k_op_h265 + "parse_nalu_head_h265", "chn%1%-stream%2% parse pos error, begin=%3%, buffsize=%4%!!!",
                 channel_, stream_, pos, size_);
        return head_error;
    }
    uint16_t h = static_cast<uint16_t>((data_[pos] << 8) | data_[pos + 1]);
    pos += 2;
    if (h & 0x8000) {
        RTSP_LOG(k_op_h265 + "parse_nalu_head_h265", "chn%1%-stream%2% nalu head err, nalu.f=%3%, discard nalu !!!",
                 channel_, stream_, 1);
        return head_forbidden;
    }
    type = (h >> 9) & 0x3F;
    header = h;
    return type < 48 ? head_single : head_fragment;
}

bool steam_handler_nalu::parse_sps_h265_(const uint8_t *data, uint64_t length, uint16_t &width, uint16_t &height)
{
    h265_sps_info info;
    if (parse_h265_sps(data, static_cast<size_t>(length), info)) {
        width = static_cast<uint16_t>(info.width);
        height = static_cast<uint16_t>(info.height);
        return true;
    }
    RTSP_LOG(k_op_h265 + "parse_sps_h265_", "chn%1%-stream%2% sps parse error", channel_, stream_);
    return false;
}

// Aggregation packet (type 48): each unit is a 16-bit size and a NAL unit.
bool steam_handler_nalu::parse_ap_h265(uint32_t &pos, uint32_t end, nalu_info &info)
{
    info.param_sets.clear();
    info.units.clear();
    while (uint64_t(pos) + 2 <= end) {
        uint32_t unit = pos;
        uint32_t size = (uint32_t(data_[pos]) << 8) | data_[pos + 1];
        if (size < 2 || uint64_t(pos) + 2 + size > end)
            break;
        pos += 2;
        int type = 0;
        uint16_t header = 0;
        uint32_t hp = pos;
        int r = parse_nalu_head_h265(hp, pos + size, type, header);
        if (r == head_single) {
            if (type == 32)
                info.param_sets.emplace("vps", std::make_pair(pos, size));
            else if (type == 33) {
                if (parse_sps_h265_(data_ + pos + 2, size - 2, info.width, info.height))
                    info.param_sets.emplace("sps", std::make_pair(pos, size));
            } else if (type == 34)
                info.param_sets.emplace("pps", std::make_pair(pos, size));
            else {
                aggregated_unit u{pos + 2, size - 2, header, h265_frame_type(type)};
                info.units.push_back(u);
                if (h265_frame_type(type)) {
                    info.flags |= nalu_ends_slice;
                    if (!info.frame_type)
                        info.frame_type = u.frame_type;
                }
            }
        } else if (r != head_forbidden) {
            pos = end;
            return true;
        }
        pos = unit + 2 + size;
    }
    return pos == end;
}

bool steam_handler_nalu::parse_fu_head_h265(uint32_t &pos, uint32_t end, nalu_info &info)
{
    if (uint64_t(pos) + 1 > end) {
        RTSP_LOG(k_op_h265 + "parse_fu_head_h265", "chn%1%-stream%2% parse pos error, begin=%3%, buffsize=%4%!!!",
                 channel_, stream_, pos, size_);
        return false;
    }
    uint8_t fu = data_[pos];
    int fu_type = fu & 0x3F;
    info.frame_type = h265_frame_type(fu_type);
    if (fu & 0x80)
        info.flags |= nalu_fu_start;
    if (fu & 0x40)
        info.flags |= nalu_fu_end | nalu_ends_slice;
    info.h265_header = static_cast<uint16_t>((info.h265_header & 0x81FF) | (fu_type << 9));
    ++pos;
    return true;
}

void steam_handler_nalu::start_h265(int &result, uint32_t &position, uint32_t &end, nalu_info &info)
{
    result = 0;
    uint32_t pos = position;
    int type = 0;
    uint16_t header = 0;
    int r = parse_nalu_head_h265(pos, end, type, header);
    info.h265_header = header;
    switch (r) {
    case head_single:
        info.flags |= nalu_whole;
        if (type == 33) {
            if (pos >= end || end > size_) {
                RTSP_LOG(k_op_h265 + "parse_sps_h265", "chn%1%-stream%2% parse pos error, begin=%3%, end=%4%, buffsize=%5%!!!",
                         channel_, stream_, pos, end, size_);
                return;
            }
            if (!parse_sps_h265_(data_ + pos, end - pos, info.width, info.height))
                return;
            info.flags |= nalu_sps;
        } else if (type == 32) {
            info.flags |= nalu_vps;
        } else if (type == 34) {
            info.flags |= nalu_pps;
        } else if (h265_frame_type(type)) {
            info.flags |= nalu_ends_slice;
            info.frame_type = h265_frame_type(type);
        }
        break;
    case head_fragment:
        if (type == 48) {
            // Aggregation packets are walked like H.264 STAP-A (GStreamer and
            // many cameras send parameter sets this way).
            info.flags |= nalu_aggregation;
            parse_ap_h265(pos, end, info);
            break;
        }
        if (type != 49) {
            RTSP_LOG(k_op_h265 + "start", "chn%1%-stream%2% unkown incomplete nalu type=%3%!!!", channel_, stream_, type);
            return;
        }
        if (!parse_fu_head_h265(pos, end, info))
            return;
        break;
    case head_forbidden:
        result = 2;
        position = pos;
        return;
    default:
        RTSP_LOG(k_op_h265 + "start", "chn%1%-stream%2% unkown nalu pack=%3%!!!", channel_, stream_, r);
        return;
    }
    result = 1;
    position = pos;
}

} // namespace rtsp::rtsp_client
