#include "hiksdk_scenario.h"

#include "ydjson.h"

#include <cstdio>

namespace hiksdk {

namespace {

bool fail(std::string *why, const std::string &text)
{
    if (why)
        *why = text;
    return false;
}

bool read_time(const Json::Value &v, hik_time &out)
{
    std::string text;
    int f[6];
    char tail;
    if (!ydjson::to_string(v, text) ||
        std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &tail) != 6)
        return false;
    out = hik_time{uint32_t(f[0]), uint32_t(f[1]), uint32_t(f[2]), uint32_t(f[3]), uint32_t(f[4]), uint32_t(f[5])};
    return true;
}

bool read_clips(const Json::Value &v, std::map<int, std::string> &out)
{
    if (v.isNull())
        return true;
    if (!v.isObject())
        return false;
    for (const std::string &key : v.getMemberNames()) {
        int channel;
        std::string path;
        char tail;
        if (std::sscanf(key.c_str(), "%d%c", &channel, &tail) != 1 || !ydjson::to_string(v[key], path))
            return false;
        out[channel] = path;
    }
    return true;
}

template <class T>
bool read_int(const Json::Value &obj, const char *key, T &out)
{
    const Json::Value &v = ydjson::at(obj, key);
    return v.isNull() || ydjson::to_int(v, out);
}

bool read_text(const Json::Value &obj, const char *key, std::string &out)
{
    const Json::Value &v = ydjson::at(obj, key);
    return v.isNull() || ydjson::to_string(v, out);
}

bool read_device(const Json::Value &j, device &d, std::string &why)
{
    bool ok = j.isObject() && read_text(j, "address", d.address) && read_int(j, "port", d.port) &&
              read_text(j, "user", d.user) && read_text(j, "password", d.password) &&
              read_int(j, "device type", d.device_type) && read_int(j, "analog", d.analog) &&
              read_int(j, "first analog", d.first_analog) && read_int(j, "ip channels", d.ip_count) &&
              read_int(j, "first digital", d.first_digital) && read_int(j, "alarm in", d.alarm_in) &&
              read_int(j, "alarm out", d.alarm_out) && read_int(j, "audio", d.audio) &&
              read_text(j, "serial", d.serial) && read_clips(ydjson::at(j, "media"), d.media) &&
              read_clips(ydjson::at(j, "sub media"), d.sub_media);
    const Json::Value &activated = ydjson::at(j, "activated");
    ok = ok && (activated.isNull() || ydjson::to_bool(activated, d.activated));
    const Json::Value &subs = ydjson::at(j, "sub stream");
    for (Json::ArrayIndex i = 0; ok && i < ydjson::items(subs); ++i) {
        int channel;
        ok = ydjson::to_int(ydjson::at(subs, i), channel);
        d.substream.insert(channel);
    }
    if (!ok) {
        why = "a device entry with a value of the wrong type";
        return false;
    }
    const Json::Value &records = ydjson::at(j, "records");
    for (Json::ArrayIndex i = 0; i < ydjson::items(records); ++i) {
        const Json::Value &r = ydjson::at(records, i);
        record rec;
        if (!r.isObject() || !read_int(r, "channel", rec.channel) || !read_time(ydjson::at(r, "begin"), rec.begin) ||
            !read_time(ydjson::at(r, "end"), rec.end) || !read_text(r, "name", rec.name) ||
            !read_text(r, "media", rec.media) || !read_int(r, "type", rec.type) || !read_int(r, "size", rec.size)) {
            why = "record " + std::to_string(i) + " of " + d.address + " is not a record";
            return false;
        }
        d.records.push_back(rec);
    }
    return true;
}

} // namespace

bool load_scenario(const std::string &json, std::string *why)
{
    Json::Value root;
    std::string reason;
    if (!ydjson::parse_object(json, root, &reason))
        return fail(why, reason);
    std::vector<device> devices;
    const Json::Value &list = ydjson::at(root, "devices");
    if (!list.isNull() && !list.isArray())
        return fail(why, "\"devices\" is not an array");
    for (Json::ArrayIndex i = 0; i < ydjson::items(list); ++i) {
        device d;
        if (!read_device(ydjson::at(list, i), d, reason))
            return fail(why, reason);
        devices.push_back(d);
    }
    int interval = 0;
    const Json::Value &iv = ydjson::at(root, "frame interval ms");
    if (!iv.isNull() && !ydjson::to_int(iv, interval, 1, 1000))
        return fail(why, "\"frame interval ms\" is not a number of milliseconds");
    for (const device &d : devices)
        add_device(d);
    if (interval)
        set_frame_interval_ms(interval);
    return true;
}

} // namespace hiksdk
