#pragma once
// The NAL-unit payload step of H.264 (RFC 6184) and H.265 (RFC 7798) RTP
// packets: reads the NAL header, walks aggregation packets, reads
// fragmentation-unit headers and learns the picture size from an SPS.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace rtsp::rtsp_client {

// Flags reported by steam_handler_nalu::start.
enum nalu_flag : uint8_t {
    nalu_whole = 0x01,
    nalu_fu_start = 0x02,
    nalu_fu_end = 0x04,
    nalu_ends_slice = 0x08,
    nalu_vps = 0x10,
    nalu_sps = 0x20,
    nalu_pps = 0x40,
    nalu_aggregation = 0x80,
};

// One NAL unit carried inside an aggregation packet (offsets into the buffer;
// begin is the first byte after the NAL header).
struct aggregated_unit {
    uint32_t begin = 0;
    uint32_t size = 0; // payload bytes after the NAL header
    uint16_t header = 0;
    char frame_type = 0;
};

struct nalu_info {
    uint8_t flags = 0;
    char frame_type = 0;
    uint16_t width = 0, height = 0;
    uint8_t h264_header = 0;
    uint16_t h265_header = 0;
    // Aggregation packets: parameter sets by name ("vps", "sps", "pps") as
    // (offset of the NAL header, size including it), and the other units in order.
    std::map<std::string, std::pair<uint32_t, uint32_t>> param_sets;
    std::vector<aggregated_unit> units;
};

class steam_handler_nalu {
public:
    steam_handler_nalu(const uint8_t *data, uint64_t size, uint32_t channel, uint32_t stream)
        : data_(data), size_(size), channel_(channel), stream_(stream)
    {
    }

    // result: 1 usable (info filled), 2 discard (forbidden bit), 0 failure.
    void start(int &result, bool h265, uint32_t &position, uint32_t &end, nalu_info &info);

    // Header results.
    enum head_result { head_single = 0, head_aggregation = 1, head_fragment = 2, head_forbidden = 3, head_error = 4 };
    int parse_nalu_head_h264(uint32_t &pos, uint32_t end, int &type, uint8_t &header);
    int parse_nalu_head_h265(uint32_t &pos, uint32_t end, int &type, uint16_t &header);

    bool parse_sps_h264_(const uint8_t *data, uint64_t length, uint16_t &width, uint16_t &height);
    bool parse_sps_h265_(const uint8_t *data, uint64_t length, uint16_t &width, uint16_t &height);

private:
    void start_h264(int &result, uint32_t &position, uint32_t &end, nalu_info &info);
    void start_h265(int &result, uint32_t &position, uint32_t &end, nalu_info &info);
    bool parse_stap_a_h264(uint32_t &pos, uint32_t end, nalu_info &info);
    bool parse_ap_h265(uint32_t &pos, uint32_t end, nalu_info &info);
    bool parse_fu_head_h264(uint32_t &pos, uint32_t end, nalu_info &info);
    bool parse_fu_head_h265(uint32_t &pos, uint32_t end, nalu_info &info);

    const uint8_t *data_;
    uint64_t size_;
    uint32_t channel_, stream_;
};

} // namespace rtsp::rtsp_client
