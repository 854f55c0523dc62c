/*
 * Turns a test's JSON text into a device list, and keeps a call log and a cache of loaded clips
 * beside it. load() builds the whole new list locally and moves it in at the end, so a rejected
 * text leaves the previous devices in place. Devices, log and clips each have their own mutex, so
 * a call can be logged while lock() is held.
 */
#include "scenario.h"

#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace vendorsim {

std::int64_t SimTime::epoch() const
{
    std::tm t{};
    // std::tm counts years from 1900 and months from 0: 2026-12-01 becomes tm_year 126 and tm_mon
    // 11.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return std::int64_t(timegm(&t));
}

SimTime SimTime::from_epoch(std::int64_t seconds)
{
    const std::time_t s = std::time_t(seconds);
    std::tm t{};
    gmtime_r(&s, &t);
    return SimTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

bool SimTime::parse(const std::string &text, SimTime &out)
{
    SimTime t;
    char tail = 0;
    // The final %c catches trailing text: "2026-12-01 10:00:02x" converts seven items, not six,
    // and is refused. `out` is untouched on failure.
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                    &tail) != 6)
        return false;
    out = t;
    return true;
}

bool Scenario::load(const std::string &json, std::string *error)
{
    Json::Value root;
    Json::CharReaderBuilder b;
    std::string why;
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    // isObject() has to come before the key lookup, which JsonCpp allows only on an object or
    // null.
    if (!reader->parse(json.data(), json.data() + json.size(), &root, &why) || !root.isObject() ||
        !root["devices"].isArray()) {
        if (error)
            *error = why.empty() ? "a scenario is an object with a \"devices\" array" : why;
        return false;
    }
    std::vector<SimDevice> devices;
    for (const Json::Value &d : root["devices"]) {
        SimDevice dev;
        dev.ip = d["ip"].asString();
        dev.port = d["port"].asInt();
        dev.user = d["user"].asString();
        dev.password = d["password"].asString();
        dev.channels = d.get("channels", 1).asInt();
        dev.online = d.get("online", true).asBool();
        dev.live = d["live"].asString();
        for (const Json::Value &r : d["records"]) {
            SimRecord rec;
            rec.channel = r["channel"].asInt();
            if (!SimTime::parse(r["begin"].asString(), rec.begin) || !SimTime::parse(r["end"].asString(), rec.end)) {
                if (error)
                    *error = "record times are \"YYYY-MM-DD hh:mm:ss\"";
                return false;
            }
            rec.file = r["file"].asString();
            rec.type = r["type"].asInt();
            struct stat st{};
            if (!rec.file.empty() && ::stat(rec.file.c_str(), &st) == 0)
                rec.size = std::uint64_t(st.st_size);
            // An explicit "size" wins over the size on disk, so a record can state one without
            // having a file.
            if (r.isMember("size"))
                rec.size = r["size"].asUInt64();
            dev.records.push_back(rec);
        }
        dev.extra = d;
        devices.push_back(std::move(dev));
    }
    std::lock_guard<std::mutex> g(lock_);
    devices_ = std::move(devices);
    return true;
}

// Takes no lock itself. The pointer leads into devices_, so it must not be used after a later
// load() has replaced the list.
SimDevice *Scenario::find(const std::string &ip, int port)
{
    for (SimDevice &d : devices_)
        if (d.ip == ip && (port == 0 || d.port == port))
            return &d;
    return nullptr;
}

void Scenario::log(const Json::Value &call)
{
    std::lock_guard<std::mutex> g(log_lock_);
    calls_.append(call);
}

std::string Scenario::calls_json() const
{
    Json::Value root(Json::objectValue);
    {
        std::lock_guard<std::mutex> g(log_lock_);
        // Only the copy is made under the lock; the slower writing of the text doesn't hold up
        // log().
        root["calls"] = calls_;
    }
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    return Json::writeString(w, root);
}

void Scenario::clear_calls()
{
    std::lock_guard<std::mutex> g(log_lock_);
    calls_ = Json::Value(Json::arrayValue);
}

std::shared_ptr<const MediaClip> Scenario::clip(const std::string &path)
{
    std::lock_guard<std::mutex> g(clip_lock_);
    auto it = clips_.find(path);
    if (it != clips_.end())
        return it->second;
    auto c = MediaClip::load(path);
    // A failed load isn't remembered, so the next request for the path tries again.
    if (c)
        clips_[path] = c;
    return c;
}

} // namespace vendorsim
