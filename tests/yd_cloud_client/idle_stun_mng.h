#pragma once

#include <cstdint>
#include <string>

#include "p2p_managers.h"

namespace ydc_test {

// A punched-path manager that ignores everything: stand-ins derive from it
// and override only what their test watches.
struct idle_stun_mng : yd_cloud::session_stun_mng {
    void start(const std::string &) override {}
    void stop(const std::string &, uint32_t) override {}
    void start_business(const std::string &, const yd_cloud::p2p_task &, const std::string &) override {}
    void add_stream_count(uint32_t, const std::string &) override {}
    void del_stream_count(uint32_t, const std::string &) override {}
    bool can_add_stream() override { return true; }
    void stop_cache_msg(uint32_t) override {}
    void after_return_foreground() override {}
};

} // namespace ydc_test
