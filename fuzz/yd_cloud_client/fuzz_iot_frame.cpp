// The first byte picks the parser, the rest is its input:
//   0: a received byte stream cut into IoT frames, each head read as the
//      manager reads it and each body as an init reply;
//   1: a gzip (or zlib) reply body;
//   2: a region file; 3: a route list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "domain_search.h"
#include "gzip_body.h"
#include "iot_frame.h"
#include "json_util.h"

using namespace yd_cloud;

static void frames(const uint8_t *p, size_t n)
{
    while (n >= k_iot_header_size) {
        iot_frame_view f;
        const frame_result r = parse_iot_frame(p, n, &f);
        if (r != frame_result::complete)
            return;
        if (f.total > n || (f.head_len && !f.head) || (f.body_len && !f.body))
            __builtin_trap();
        iot_head h;
        if (f.head_len)
            (void)read_iot_head(reinterpret_cast<const char *>(f.head), f.head_len, &h);
        int64_t hb = 0, to = 0;
        if (f.body_len)
            (void)read_iot_init_reply(reinterpret_cast<const char *>(f.body), f.body_len, &hb, &to);
        p += f.total;
        n -= size_t(f.total);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 4;
    const uint8_t *p = data + 1;
    const size_t n = size - 1;
    const char *c = reinterpret_cast<const char *>(p);
    switch (mode) {
    case 0:
        frames(p, n);
        break;
    case 1: {
        const std::string out = gunzip_body(p, n);
        if (out.size() > k_gunzip_reply_limit)
            __builtin_trap();
        break;
    }
    case 2: {
        domain_search_first first("iot.test", "app1");
        first.init_cache(c, n, 0, true);
        (void)first.area_of("DE");
        break;
    }
    case 3: {
        auto second = std::make_shared<domain_search_second>("iot.test", "app1", "eu", "DE");
        if (second->init_cache(c, n, false, true) && second->endpoints().empty())
            __builtin_trap();
        break;
    }
    }
    return 0;
}
