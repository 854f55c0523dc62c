#pragma once
// Collects what the library reports through its callbacks (from its own
// threads) and lets a test wait for a report with a guard time-out; sets the
// library up around a test.

#include "yd_onvifs.h"
#include "yd_onvifs_types.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace onvif_test {

struct Recorder {
    std::mutex lock;
    std::condition_variable cv;
    std::vector<int> statuses;
    std::vector<std::string> channel_reports;
    std::vector<std::pair<int, onvif_alarm>> alarms;

    static void onStatus(int code, void *user) {
        auto *r = static_cast<Recorder *>(user);
        std::lock_guard<std::mutex> g(r->lock);
        r->statuses.push_back(code);
        r->cv.notify_all();
    }
    static void onData(int type, const void *data, unsigned size, void *user) {
        auto *r = static_cast<Recorder *>(user);
        std::lock_guard<std::mutex> g(r->lock);
        if (type == 611)
            r->channel_reports.emplace_back(static_cast<const char *>(data), size);
        else if (size == sizeof(onvif_alarm))
            r->alarms.emplace_back(type, *static_cast<const onvif_alarm *>(data));
        r->cv.notify_all();
    }
    // Waits until `done` holds (checked under the lock); false after `ms`.
    bool waitFor(const std::function<bool()> &done, int ms = 10000) {
        std::unique_lock<std::mutex> g(lock);
        return cv.wait_for(g, std::chrono::milliseconds(ms), done);
    }
    std::vector<int> statusCopy() {
        std::lock_guard<std::mutex> g(lock);
        return statuses;
    }
    onvif_connect_param param(const char *address, int port, const char *user = "admin", const char *password = "admin") {
        onvif_connect_param p{};
        p.address = address;
        p.port = port;
        p.user = user;
        p.password = password;
        p.user_value = this;
        p.on_data = &Recorder::onData;
        p.on_status = &Recorder::onStatus;
        return p;
    }
};

// The library set up for one test and released after it.
struct Library {
    Library() { EXPECT_EQ(YdOnvifInit(), 1); }
    ~Library() { YdOnvifRelease(); }
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;
};

} // namespace onvif_test
