#include "cloud_storage_impl.h"

#include "cloud_storage_http_pool.h"
#include "log.h"

namespace yd_cloud {

cloud_storage_impl::cloud_storage_impl(io_context &ctx, std::weak_ptr<cs_net> net,
                                       std::shared_ptr<stream_base> stream,
                                       std::shared_ptr<cloud_storage_http_pool> pool, const cs_params &params,
                                       size_t record_count)
    : client_base(ctx, "cs_impl"), m_net(std::move(net)), m_stream(std::move(stream)), m_pool(std::move(pool)),
      m_params(params), m_record_count(record_count)
{
    set_did(params.cloud_id);
}

cloud_storage_impl::~cloud_storage_impl() = default;

int cloud_storage_impl::start()
{
    m_running.exchange(1);
    YDC_INFO(cloud, "[{}] <start>, app_speed:{}, records:{}", m_log_prefix, m_params.play_mode, m_record_count);
    return 0;
}

int cloud_storage_impl::stop(const std::string &msg)
{
    YDC_INFO(cloud, "[{}] <stop>, msg:{}", m_log_prefix, msg);
    m_running.exchange(0);
    m_net.reset();
    m_stream.reset();
    m_pool.reset();
    return 0;
}

void cloud_storage_impl::handle_seg(int64_t first, int64_t last, uint32_t tag)
{
    if (!takes(tag))
        return;
    m_seg.first = first;
    m_seg.last = last;
    ++m_seg.count;
}

void cloud_storage_impl::handle_sign(int64_t first, int64_t last, uint32_t tag)
{
    if (!takes(tag))
        return;
    m_sign.first = first;
    m_sign.last = last;
    ++m_sign.count;
}

void cloud_storage_impl::apply_play_mode(int32_t mode)
{
    static const int64_t base[4] = {5000, 10000, 10000, 1000};
    int64_t factor;
    switch (mode) {
    case 1: factor = 1; break;
    case 8: factor = 2; break;
    case 9: factor = 4; break;
    case 10: factor = 8; break;
    case 11: factor = 16; break;
    default: return;
    }
    for (int i = 0; i < 4; ++i)
        m_limits[i] = base[i] * factor;
    // Up to double speed every frame is fetched; faster, key frames by range.
    m_whole_files = (mode == 1 || mode == 8) ? 1 : 0;
}

} // namespace yd_cloud
