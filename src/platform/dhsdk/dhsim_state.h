// Inner state of the Dahua SDK stand-in shared by its network and play parts.
#pragma once

#include "scenario.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace dhsim {

// The scenario every call of the stand-in reads.
vendorsim::Scenario &scenario();

// Runs jobs one after another on a thread of its own: the SDK's callback
// thread for device events. Jobs queued after shutdown are dropped.
class Dispatcher {
public:
    ~Dispatcher() { shutdown(); }
    void post(std::function<void()> job);
    void shutdown();

private:
    void run();
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::thread thread_;
    bool stopping_ = false;
};

// A call-log entry {"call": name} to which the caller adds its arguments.
Json::Value call(const char *name);

} // namespace dhsim
