// The io loop the cloud library's fuzz targets post their work to: one for
// the whole run, never destroyed, its thread running until the process ends.
#pragma once

#include <thread>

#include <boost/asio/executor_work_guard.hpp>

#include "io_pool.h"

namespace fuzz_cloud {

inline yd_cloud::io_context &loop()
{
    static yd_cloud::io_context *ctx = [] {
        auto *c = new yd_cloud::io_context;
        std::thread([c] {
            auto work = boost::asio::make_work_guard(*c);
            c->run();
        }).detach();
        return c;
    }();
    return *ctx;
}

} // namespace fuzz_cloud
