/*
 * Parses the headers at the front of one RTP/JPEG payload and leaves `position` at the first scan
 * byte. The fixed 8-byte header gives the fragment offset, type, quality and size; an optional
 * restart header and, at offset 0, quantisation tables follow. parse takes the tables from the
 * packet or has jpeg_tables_for_quality scale the standard ones, then passes them to
 * make_jpeg_header. Later fragments get no header.
 */
#include "payload_jpeg.h"

#include "param_sets.h"
#include "rtsp_log.h"

#include <cstring>

namespace rtsp::rtsp_client {
namespace {
const std::string k_op_jpeg = "rtsp::rtsp_client::stream_handler_jpeg::parse";

const uint8_t k_std_tables[128] = {
    // luminance
    16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40, 26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58,
    51, 61, 60, 57, 51, 56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87, 95, 98, 103, 104, 103,
    62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99,
    // chrominance
    17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
} // namespace

void jpeg_tables_for_quality(int q, uint8_t out[128])
{
    // `q` must not be 0, which would divide by zero; parse passes 1 to 99 only. Quality 25 gives
    // factor 200, so entry 16 becomes (3200 + 50) / 100 = 32; quality 75 gives 50 and turns it
    // into 8.
    int factor = q < 50 ? 5000 / q : 200 - 2 * q;
    for (int i = 0; i < 128; ++i) {
        int v = (k_std_tables[i] * factor + 50) / 100;
        // Keeps each entry in 1 to 255: at quality 1 the value 16 scales to 800 and is cut to 255,
        // at 99 it scales to 0 and is raised to 1.
        out[i] = static_cast<uint8_t>(v < 1 ? 1 : v > 255 ? 255 : v);
    }
}

bool stream_handler_jpeg::parse(uint32_t end)
{
    if (end > size_)
        end = static_cast<uint32_t>(size_);
    // The sum is done in 64 bits so that a `position` near the 32-bit limit cannot wrap and pass
    // the test.
    if (uint64_t(position) + 8 > end) {
        RTSP_LOG(k_op_jpeg, "chn%1%-stream%2% parse pos error, begin=%3%, buffsize=%4%!!!", channel_, stream_, position,
                 size_);
        return false;
    }
    const uint8_t *p = data_ + position;
    const uint32_t offset = (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    const uint8_t type = p[4];
    const uint8_t q = p[5];
    const uint8_t wb = p[6], hb = p[7];
    position += 8;
    // The size travels in units of 8 pixels: 240 means 1920, and 255 gives the largest size, 2040.
    width = static_cast<uint16_t>(wb * 8);
    height = static_cast<uint16_t>(hb * 8);
    uint16_t restart = 0;
    if (type >= 128) {
        RTSP_LOG(k_op_jpeg, "chn%1%-stream%2% Unimplemented RTP / JPEG type %3%", channel_, stream_, unsigned(type));
        return false;
    }
    if (type >= 64) {
        if (uint64_t(position) + 4 > end) {
            RTSP_LOG(k_op_jpeg, "chn%1%-stream%2% parse pos error, begin=%3%, buffsize=%4%!!!", channel_, stream_,
                     position, size_);
            return false;
        }
        restart = static_cast<uint16_t>((data_[position] << 8) | data_[position + 1]);
        position += 4;
    }
    // A non-zero offset marks a later fragment, which has no table header. The zero length tells
    // the caller that there is nothing to put before its data.
    if (offset != 0) {
        header_length = 0;
        return true;
    }
    uint8_t tables[128];
    int count = 0;
    if (q >= 128) {
        if (uint64_t(position) + 4 > end) {
            RTSP_LOG(k_op_jpeg, "chn%1%-stream%2% parse pos error, begin=%3%, buffsize=%4%!!!", channel_, stream_,
                     position, size_);
            return false;
        }
        uint32_t length = (uint32_t(data_[position + 2]) << 8) | data_[position + 3];
        position += 4;
        if (uint64_t(position) + length > end) {
            RTSP_LOG(k_op_jpeg, "chn%1%-stream%2% parse pos error, begin=%3%, buffsize=%4%, len=%5%!!!", channel_,
                     stream_, position, size_, length);
            return false;
        }
        if (length > 128) {
            RTSP_LOG(k_op_jpeg, "chn%1%-stream%2% length of q table overflow:%3% ", channel_, stream_, length);
            return false;
        }
        std::memcpy(tables, data_ + position, length);
        position += length;
        // Each table has 64 entries, so 128 bytes make two tables and 64 bytes make one.
        count = static_cast<int>(length / 64);
    } else if (q >= 1 && q <= 99) {
        jpeg_tables_for_quality(q, tables);
        count = 2;
    } else {
        RTSP_LOG(k_op_jpeg, "chn%1%-stream%2% Reserved q value: %3%", channel_, stream_, unsigned(q));
        return false;
    }
    // A new buffer is allocated for each first fragment, so holders of the earlier shared header
    // keep their bytes.
    header.reset(new uint8_t[header_capacity]);
    header_length = make_jpeg_header(header.get(), type, wb, hb, tables, count, restart);
    return true;
}

} // namespace rtsp::rtsp_client
