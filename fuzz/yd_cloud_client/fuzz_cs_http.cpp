// Responses from a cloud-storage server through the range client's parser.
// The first byte sets the size of the reads the bytes arrive in (1 to 256);
// every delivery starts the next read at once, as a busy engine would.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cloud_storage_http_pool.h"
#include "io_pool.h"

using namespace yd_cloud;

namespace {

class fuzz_client : public cloud_storage_http {
public:
    fuzz_client(io_context &ctx, std::weak_ptr<cloud_storage_http_pool> pool)
        : cloud_storage_http(ctx, std::move(pool), 3, "fuzz")
    {
        m_running.store(1);
    }
    int feed(const uint8_t *p, size_t n)
    {
        if (m_in.reserve(n) != 0)
            return -7;
        memcpy(m_in.write_ptr(), p, n);
        m_in.write_pos += n;
        bool activity = false;
        return unpacker(m_in, activity);
    }
    buffer m_in;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t step = size_t(data[0]) + 1;
    ++data;
    --size;
    static io_context ctx;
    auto pool = std::make_shared<cloud_storage_http_pool>(ctx, "fuzz", "fuzz");
    auto client = std::make_shared<fuzz_client>(ctx, pool);
    size_t deliveries = 0;
    std::function<void(const cs_callback_data &)> cb = [&](const cs_callback_data &d) {
        if (!d.data || d.body_length > d.data->readable())
            __builtin_trap();
        if (d.http_code < -1 || d.http_code > 999)
            __builtin_trap();
        volatile uint8_t sink = 0;
        for (uint64_t i = 0; i < d.body_length; ++i)
            sink = sink ^ d.data->read_ptr()[i];
        ++deliveries;
        client->start_get("/next", "fuzz.test", cb, uint32_t(deliveries), 0, "");
    };
    client->start_get("/first", "fuzz.test", cb, 0, 0, "");
    for (size_t off = 0; off < size; off += step) {
        const size_t n = size - off < step ? size - off : step;
        if (client->feed(data + off, n) != 0)
            break;
    }
    // A pooled client carries no pending read; the parser's deliveries never
    // pool a client twice.
    if (pool->idle_count(3) > 1)
        __builtin_trap();
    pool->stop("fuzz end");
    return 0;
}
