#pragma once
// Base of every long-lived object of the library that lives on an io
// context: identity for its log lines, its context, shared state flags and
// shared ownership of itself for pending handlers.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "io_pool.h"

namespace yd_cloud {

class client_base : public std::enable_shared_from_this<client_base> {
public:
    client_base(io_context &ctx, const std::string &type_name);
    client_base(io_context &ctx, const std::string &did, const std::string &type_name, uint32_t number,
                bool log_enabled);
    virtual ~client_base();

    void set_did(const std::string &did);
    void set_unique_id(const std::string &id);

    uint32_t serial() const { return m_serial; }
    io_context &ctx() const { return m_ctx; }
    const std::string &did() const { return m_did; }
    const std::string &type_name() const { return m_type_name; }
    const std::string &unique_id() const { return m_unique_id; }
    const std::string &log_prefix() const { return m_log_prefix; }
    bool is_running() const { return m_running.load() != 0; }
    bool log_enabled() const { return m_log_enabled; }

    // The value the next object will take (tests).
    static uint32_t peek_next_serial();
    // Takes the next value for something that is not an object (a slot key).
    static uint32_t take_serial();

protected:
    template <class T> std::shared_ptr<T> self() { return std::static_pointer_cast<T>(shared_from_this()); }
    void build_prefix(bool five);

    uint32_t m_serial;
    io_context &m_ctx;
    std::atomic<uint8_t> m_running{0};
    uint8_t m_start_pending = 0;
    bool m_log_enabled = true;
    std::string m_log_prefix;
    std::string m_did;
    std::string m_type_name;
    std::string m_unique_id;
    std::atomic<int32_t> m_status{0}; // read by owners on other threads
};

} // namespace yd_cloud
