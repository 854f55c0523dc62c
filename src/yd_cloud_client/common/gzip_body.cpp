#include "gzip_body.h"

#include <stdexcept>

#include <zlib.h>

namespace yd_cloud {

std::string gzip_compress_text(uint64_t limit, int level, const void *bytes, size_t length)
{
    if (length > limit)
        throw std::runtime_error("size may use more memory than intended when compressing");
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflate init failed");
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<void *>(bytes));
    zs.avail_in = uInt(length);
    std::string out;
    const size_t step = length / 2 + 1024;
    size_t done = 0;
    do {
        if (out.size() < done + step)
            out.resize(done + step);
        zs.avail_out = uInt(step);
        zs.next_out = reinterpret_cast<Bytef *>(&out[done]);
        const int r = deflate(&zs, Z_FINISH);
        if (r == Z_STREAM_ERROR) {
            deflateEnd(&zs);
            throw std::runtime_error("deflate failed");
        }
        done += step - zs.avail_out;
    } while (zs.avail_out == 0);
    deflateEnd(&zs);
    out.resize(done);
    return out;
}

std::string gzip_decompress_text(uint64_t limit, const void *bytes, size_t length)
{
    if (length == 0)
        return {};
    z_stream zs{};
    if (inflateInit2(&zs, 47) != Z_OK)
        throw std::runtime_error("inflate init failed");
    if (length > limit || 2 * uint64_t(length) > limit) {
        inflateEnd(&zs);
        throw std::runtime_error("size may use more memory than intended when decompressing");
    }
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<void *>(bytes));
    zs.avail_in = uInt(length);
    std::string out;
    const size_t room = 2 * length;
    size_t done = 0;
    do {
        if (done + room > limit) {
            inflateEnd(&zs);
            throw std::runtime_error("size of output string will use more memory then intended when decompressing");
        }
        out.resize(done + room);
        zs.avail_out = uInt(room);
        zs.next_out = reinterpret_cast<Bytef *>(&out[done]);
        const int r = inflate(&zs, Z_FINISH);
        if (r != Z_STREAM_END && r != Z_OK && r != Z_BUF_ERROR) {
            std::string msg = zs.msg ? zs.msg : "inflate failed";
            inflateEnd(&zs);
            throw std::runtime_error(msg);
        }
        done += room - zs.avail_out;
        if (r == Z_STREAM_END)
            break;
        if (r == Z_BUF_ERROR && zs.avail_in == 0 && zs.avail_out != 0)
            break; // truncated input: keep what was inflated
    } while (zs.avail_out == 0);
    inflateEnd(&zs);
    out.resize(done);
    return out;
}

std::string gzip_body(const void *bytes, size_t length)
{
    try {
        return gzip_compress_text(k_gzip_compress_limit, Z_DEFAULT_COMPRESSION, bytes, length);
    } catch (...) {
        return {};
    }
}

std::string gunzip_body(const void *bytes, size_t length)
{
    try {
        return gzip_decompress_text(k_gunzip_reply_limit, bytes, length);
    } catch (...) {
        return {};
    }
}

} // namespace yd_cloud
