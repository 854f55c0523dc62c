// The devices a vendor SDK stand-in pretends to reach, read from a JSON
// scenario that a test writes:
//   {"devices": [{"ip": "10.0.0.5", "port": 37777, "user": "admin",
//     "password": "pw", "channels": 4, "online": true, "live": "/tmp/a.ts",
//     "records": [{"channel": 0, "begin": "2026-12-01 10:00:00",
//                  "end": "2026-12-01 10:00:02", "file": "/tmp/r.ts",
//                  "type": 0}], ...vendor keys...}]}
// Each stand-in reads its own further keys from `extra`. The call log keeps
// what the SDK was asked (one JSON object per call) for tests to read.
#pragma once

#include "media_clip.h"

#include <json/json.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vendorsim {

struct SimTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Seconds since 1970-01-01 00:00:00 with the fields taken as UTC.
    std::int64_t epoch() const;
    static SimTime from_epoch(std::int64_t seconds);
    // "YYYY-MM-DD hh:mm:ss"; false when the text is not one.
    static bool parse(const std::string &text, SimTime &out);
};

struct SimRecord {
    int channel = 0;
    SimTime begin, end;
    std::string file;
    int type = 0;
    std::uint64_t size = 0; // bytes of the file
};

struct SimDevice {
    std::string ip;
    int port = 0;
    std::string user, password;
    int channels = 1;
    bool online = true;
    std::string live;
    std::vector<SimRecord> records;
    Json::Value extra;
};

class Scenario {
public:
    // Replaces the devices; false (with a reason) for a text that is not a scenario.
    bool load(const std::string &json, std::string *error = nullptr);
    std::mutex &lock() { return lock_; }
    // Under lock(): the device at ip and port (any port when `port` is 0).
    SimDevice *find(const std::string &ip, int port);
    std::vector<SimDevice> &devices() { return devices_; }

    void log(const Json::Value &call);
    std::string calls_json() const; // {"calls": [...]}
    void clear_calls();

    // A clip read once per file and shared by every stream that plays it.
    std::shared_ptr<const MediaClip> clip(const std::string &path);

private:
    std::mutex lock_;
    std::vector<SimDevice> devices_;
    mutable std::mutex log_lock_;
    Json::Value calls_{Json::arrayValue};
    std::mutex clip_lock_;
    std::map<std::string, std::shared_ptr<const MediaClip>> clips_;
};

} // namespace vendorsim
