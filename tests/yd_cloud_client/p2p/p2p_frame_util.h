#pragma once
// Frames and channel messages written byte by byte from the wire layout,
// a reference AES-CBC built on OpenSSL directly, and a stream that records
// what a channel hands it.

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "session_p2p_channel.h"

namespace p2p_test {

using bytes = std::vector<uint8_t>;

inline void le(bytes &b, size_t off, int width, uint64_t v)
{
    for (int i = 0; i < width; ++i)
        b[off + size_t(i)] = uint8_t(v >> (8 * i));
}

inline uint64_t rd(const uint8_t *p, int width)
{
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// A media frame: "YDFm", type, codec, number at 8, payload length at 12,
// time stamp at 16, second time at 24; payload bytes 0, 1, 2, ... unless
// given; video of an Annex B codec starts with 00 00 00 01.
inline bytes make_frame(char type, uint8_t codec, uint32_t no, uint64_t stamp, size_t payload_length,
                        uint64_t second = 0)
{
    bytes b(40 + payload_length, 0);
    std::memcpy(b.data(), "YDFm", 4);
    b[4] = uint8_t(type);
    b[5] = codec;
    le(b, 8, 4, no);
    le(b, 12, 4, payload_length);
    le(b, 16, 8, stamp);
    le(b, 24, 8, second);
    for (size_t i = 0; i < payload_length; ++i)
        b[40 + i] = uint8_t(i * 7 + 3);
    if (payload_length >= 4 && (type == 'I' || type == 'P' || type == 'V')) {
        b[40] = b[41] = b[42] = 0;
        b[43] = 1;
    }
    return b;
}

// AES-CBC without padding, key = first 16 or 32 bytes of the key text, IV =
// key text bytes 32..39 then the 8 stamp bytes little-endian.
inline bytes ref_cbc(const std::string &key_text, int key_len, uint64_t stamp, const uint8_t *in, size_t n,
                     bool encrypt)
{
    uint8_t iv[16];
    std::memcpy(iv, key_text.data() + 32, 8);
    for (int i = 0; i < 8; ++i)
        iv[8 + i] = uint8_t(stamp >> (8 * i));
    EVP_CIPHER_CTX *c = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(c, key_len == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc(), nullptr,
                      reinterpret_cast<const uint8_t *>(key_text.data()), iv, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(c, 0);
    bytes out(n + 32);
    int l1 = 0, l2 = 0;
    EVP_CipherUpdate(c, out.data(), &l1, in, int(n));
    EVP_CipherFinal_ex(c, out.data() + l1, &l2);
    EVP_CIPHER_CTX_free(c);
    out.resize(size_t(l1 + l2));
    return out;
}

// 40 printable key bytes that are easy to look for in a log.
inline std::string key_text()
{
    return "KEYTEXT-0123456789abcdefghijklmnopqrstuvwxyz";
}

class recording_stream : public yd_cloud::channel_stream {
public:
    yd_cloud::io_context ctx;
    std::vector<yd_cloud::yd_frame> frames;
    struct status {
        std::string text;
        int32_t percent;
        int32_t code;
    };
    std::vector<status> statuses;

    yd_cloud::io_context &stream_ctx() override { return ctx; }
    void push_frame(const yd_cloud::yd_frame &f) override { frames.push_back(f); }
    void notify_play_status(const std::string &text, int32_t percent, int32_t code) override
    {
        statuses.push_back({text, percent, code});
    }
    // Kinds of the records handed over, in order.
    std::vector<int32_t> kinds() const
    {
        std::vector<int32_t> k;
        for (const auto &f : frames)
            k.push_back(f.type);
        return k;
    }
    size_t media() const
    {
        size_t n = 0;
        for (const auto &f : frames)
            n += f.type == 1;
        return n;
    }
};

} // namespace p2p_test
