#include "client_base.h"

#include "log.h"

namespace yd_cloud {

namespace {
std::atomic<uint32_t> g_serial{1};
}

uint32_t client_base::take_serial()
{
    return g_serial.fetch_add(1);
}

uint32_t client_base::peek_next_serial()
{
    return g_serial.load();
}

client_base::client_base(io_context &ctx, const std::string &type_name)
    : m_serial(g_serial.fetch_add(1)), m_ctx(ctx), m_log_enabled(true), m_did("empty"), m_type_name(type_name)
{
    build_prefix(false);
    YDC_INFO(none, "[{}] create", m_log_prefix);
}

client_base::client_base(io_context &ctx, const std::string &did, const std::string &type_name, uint32_t number,
                         bool log_enabled)
    : m_serial(g_serial.fetch_add(1)), m_ctx(ctx), m_log_enabled(log_enabled), m_did(did), m_type_name(type_name)
{
    if (number != 0)
        m_serial = number;
    build_prefix(false);
    if (m_log_enabled)
        YDC_INFO(none, "[{}] create", m_log_prefix);
}

client_base::~client_base()
{
    if (m_log_enabled)
        YDC_INFO(none, "[{}] destroy", m_log_prefix);
}

void client_base::build_prefix(bool five)
{
    const void *addr = this;
    if (five)
        m_log_prefix = fmt::format("this:{}, did:{}, type:{}, unique_id:{}, {}", addr, m_did, m_type_name, m_serial,
                                   m_unique_id);
    else
        m_log_prefix = fmt::format("this:{}, did:{}, type:{}, unique_id:{}", addr, m_did, m_type_name, m_serial);
}

void client_base::set_did(const std::string &did)
{
    if (did.empty() || did == "empty")
        return;
    m_did = did;
    build_prefix(true);
}

void client_base::set_unique_id(const std::string &id)
{
    if (id.empty() || id == "empty")
        return;
    m_unique_id = id;
    build_prefix(true);
}

} // namespace yd_cloud
