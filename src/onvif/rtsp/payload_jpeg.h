#pragma once
// RTP/JPEG payload (RFC 2435): reads the JPEG, restart-marker and quantisation
// table headers and builds the JPEG header the scan data needs.

#include <cstdint>
#include <memory>

namespace rtsp::rtsp_client {

class stream_handler_jpeg {
public:
    stream_handler_jpeg(const uint8_t *data, uint64_t size, uint32_t position, uint32_t channel, uint32_t stream)
        : position(position), data_(data), size_(size), channel_(channel), stream_(stream)
    {
    }
    // end: first byte after the payload.
    bool parse(uint32_t end);

    uint32_t position;
    std::shared_ptr<uint8_t[]> header;
    uint32_t header_length = 0;
    uint16_t width = 0, height = 0;

    static constexpr uint32_t header_capacity = 1024;

private:
    const uint8_t *data_;
    uint64_t size_;
    uint32_t channel_, stream_;
};

// The standard tables of RFC 2435 Appendix A scaled for a quality of 1 to 99.
void jpeg_tables_for_quality(int q, uint8_t out[128]);

} // namespace rtsp::rtsp_client
