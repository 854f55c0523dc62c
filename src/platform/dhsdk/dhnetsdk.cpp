// The network side of the Dahua SDK stand-in. Credentials are compared and
// never written to the call log.

#include "dhnetsdk.h"
#include "dhsim.h"
#include "dhsim_state.h"
#include "media_pump.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>

using vendorsim::MediaPump;
using vendorsim::SimDevice;
using vendorsim::SimRecord;
using vendorsim::SimTime;

namespace {

// Counted in steps, not degrees: dhnet_ptz adds or subtracts 1 for each start command, with no
// upper or lower limit.
struct Position {
    int pan = 0, tilt = 0, zoom = 0;
};

// Kept per IP address and channel, not per login, so position and presets outlive a logout and are
// shared by sessions on one address. `last_command` is set by movement commands only and is -1
// before the first. `called` is the preset last recalled, 0 for none, which is unambiguous because
// presets count from 1.
struct PtzState {
    Position position;
    bool moving = false;
    int last_command = -1;
    int called = 0;
    std::map<int, Position> presets;
};

// Holds the address rather than a pointer to the device: device_of looks the device up again on
// each use, so a reloaded scenario or an online change takes effect for existing logins.
struct Login {
    std::string ip;
    int port = 0;
    bool listening = false;
};

// `login` lets dhnet_logout find the streams it has to stop. Playbacks and downloads carry no such
// link and run on after a logout.
struct Stream {
    int64_t login = 0;
    std::unique_ptr<MediaPump> pump;
};

struct Playback {
    std::unique_ptr<MediaPump> pump;
    SimTime start, end;            // the range asked for
    // Converts between the clip's own time and the clock: seeking subtracts it, the OSD time adds
    // it.
    int64_t record_begin = 0;      // epoch seconds of the clip's start
    uint32_t total_kb = 0;
    int fast_steps = -1;           // fast steps the device takes above normal; -1 any
};

// The thread must be joined before this object goes away, as destroying a joinable std::thread
// ends the program. Whoever takes a Download out of the map sets `stop` and then joins.
struct Download {
    std::thread thread;
    std::atomic<bool> stop{false};
};

// A snapshot of the search result. `next` is the index of the record that dhnet_find_next hands
// out next, and equals the size once all have been read.
struct Find {
    std::vector<dhnet_record_file> records;
    size_t next = 0;
};

// The one shared state behind the C functions. Callbacks, pump stops and thread joins are run
// after `lock` is released, because a callback may call back into functions that take it. The
// scenario has its own lock, and no function takes this one while holding that one.
struct State {
    std::mutex lock; // every map below
    dhnet_disconnect_cb disconnected = nullptr;
    int64_t disconnected_user = 0;
    dhnet_reconnect_cb reconnected = nullptr;
    int64_t reconnected_user = 0;
    dhnet_message_cb message = nullptr;
    int64_t message_user = 0;
    bool initialised = false;
    // Guarded by the mutex inside new_handle, not by `lock`.
    int64_t next_handle = 1000;
    std::map<int64_t, Login> logins;
    std::map<int64_t, std::shared_ptr<Stream>> streams;     // live streams
    std::map<int64_t, std::shared_ptr<Playback>> playbacks;
    std::map<int64_t, std::shared_ptr<Download>> downloads;
    std::map<int64_t, Find> finds;
    std::map<std::pair<std::string, int>, PtzState> ptz;
    std::map<int64_t, int> record_stream_mode;
    // Both download settings are atomic because they are set without the lock. start_download
    // copies them once, so a change reaches later downloads and not the running ones.
    std::atomic<uint32_t> download_chunk{64 * 1024};
    std::atomic<uint32_t> download_reported_kb{0};
    dhsim::Dispatcher events;
    // Owns the characters behind the returned pointer, so the next call of either function
    // invalidates the earlier result.
    std::string text; // last text handed out by dhsim_calls / dhsim_ptz_state
};

State &st()
{
    static State *s = new State; // lives to the very end: SDK threads may still ask
    return *s;
}

// Logins, streams, playbacks, downloads, finds and searches draw from this one counter, so a
// number never names two things; pump_of relies on that. It increments first, so the first handle
// is 1001 and 0 stays free to mean failure. The separate mutex lets it be called with or without
// the state lock held.
int64_t new_handle()
{
    static std::mutex m;
    std::lock_guard<std::mutex> g(m);
    return ++st().next_handle;
}

void log(const Json::Value &v)
{
    dhsim::scenario().log(v);
}

// Zero-padded to a fixed layout, so logged times can be compared as plain text: hour 7, minute 5,
// second 9 gives 07:05:09.
Json::Value time_json(const dhnet_time &t)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

// Times are compared through SimTime because it offers epoch seconds; net_time is the way back for
// answers to the caller.
SimTime sim_time(const dhnet_time &t)
{
    return SimTime{t.year, t.month, t.day, t.hour, t.minute, t.second};
}

dhnet_time net_time(const SimTime &t)
{
    return dhnet_time{t.year, t.month, t.day, t.hour, t.minute, t.second};
}

// The device of a login that is known and online; copies it out under the scenario lock.
bool device_of(int64_t login, SimDevice &out, bool needOnline = true)
{
    std::string ip;
    int port = 0;
    {
        // The address is copied out in its own block so that this lock is released before the
        // scenario lock is taken.
        std::lock_guard<std::mutex> g(st().lock);
        auto it = st().logins.find(login);
        if (it == st().logins.end())
            return false;
        ip = it->second.ip;
        port = it->second.port;
    }
    auto &sc = dhsim::scenario();
    std::lock_guard<std::mutex> g(sc.lock());
    const SimDevice *d = sc.find(ip, port);
    if (!d || (needOnline && !d->online))
        return false;
    // The copy lets callers walk the records and extra settings without a lock, while another
    // thread loads a scenario or switches the device off.
    out = *d;
    return true;
}

// Identifies a record by channel and exact start and end second, not by file name, which
// dhnet_find_file hands out without its directory. The result points into `d`, so `d` must outlive
// it.
const SimRecord *record_at(const SimDevice &d, const dhnet_record_file &r)
{
    for (const SimRecord &rec : d.records)
        if (rec.channel == int(r.channel) && rec.begin.epoch() == sim_time(r.start).epoch() &&
            rec.end.epoch() == sim_time(r.end).epoch())
            return &rec;
    return nullptr;
}

// Records of a channel overlapping [begin, end], oldest first.
std::vector<SimRecord> records_in(const SimDevice &d, int channel, int64_t begin, int64_t end)
{
    std::vector<SimRecord> out;
    // Both ends are inclusive. For a range of 100 to 200, a record from 50 to 100 still counts and
    // one from 201 to 300 does not.
    for (const SimRecord &r : d.records)
        if (r.channel == channel && r.end.epoch() >= begin && r.begin.epoch() <= end)
            out.push_back(r);
    std::sort(out.begin(), out.end(),
              [](const SimRecord &a, const SimRecord &b) { return a.begin.epoch() < b.begin.epoch(); });
    return out;
}

// Starts a playback of `rec` from `offset_s` seconds into it.
int64_t start_playback(const SimDevice &d, const SimRecord &rec, int64_t offset_s, const dhnet_time *begin,
                       const dhnet_time *end, void *window, dhnet_position_cb pos, int64_t user)
{
    // A clip that cannot be had ends the attempt before a handle is drawn.
    auto clip = dhsim::scenario().clip(rec.file);
    if (!clip)
        return 0;
    auto pb = std::make_shared<Playback>();
    const int64_t handle = new_handle();
    pb->record_begin = rec.begin.epoch();
    // Playback by file passes no range, so the record's own times stand in. Seeking and the OSD
    // time work from these values.
    pb->start = begin ? sim_time(*begin) : rec.begin;
    pb->end = end ? sim_time(*end) : rec.end;
    // At least 1 KB, so a tiny file does not report a total of zero.
    pb->total_kb = uint32_t(std::max<uint64_t>(clip->file_size / 1024, 1));
    // Without an integer setting the value stays -1, and dhnet_fast_playback then refuses no step.
    if (d.extra["fast steps"].isInt())
        pb->fast_steps = d.extra["fast steps"].asInt();
    MediaPump::Options o;
    o.window = window;
    o.tag = uint64_t(handle);
    // A negative offset means the asked range begins before the record; playback then starts at
    // the record's first picture.
    o.start_us = uint64_t(std::max<int64_t>(offset_s, 0)) * 1000000u;
    o.absolute_us = uint64_t(pb->record_begin) * 1000000u;
    // Never zero, because the progress callback divides by it.
    const uint64_t fileSize = std::max<uint64_t>(clip->file_size, 1);
    const uint32_t total = pb->total_kb;
    if (pos) {
        // Scales bytes played to the total in KB. With a total of 2048 and a file of 2097152
        // bytes, 524288 bytes give 512. The product is formed in 64 bits since it would overflow
        // 32. Everything is captured by value because the callback outlives this function.
        o.progress = [handle, pos, user, total, fileSize](uint64_t, uint64_t bytes) {
            pos(handle, total, uint32_t(uint64_t(total) * bytes / fileSize), user);
        };
        // The end is signalled by DHNET_PLAY_END in the place of the KB played, with the same
        // total as before.
        o.end = [handle, pos, user, total] { pos(handle, total, DHNET_PLAY_END, user); };
    }
    pb->pump.reset(new MediaPump(clip, std::move(o)));
    // Only a pump that started is registered. On failure the handle number is used up and names
    // nothing.
    if (!pb->pump->start())
        return 0;
    std::lock_guard<std::mutex> g(st().lock);
    st().playbacks[handle] = pb;
    return handle;
}

// Returns shared ownership, so a caller can go on using the playback after the lock is released
// even if another thread stops and erases it meanwhile. Null for an unknown handle.
std::shared_ptr<Playback> playback(int64_t handle)
{
    std::lock_guard<std::mutex> g(st().lock);
    auto it = st().playbacks.find(handle);
    return it == st().playbacks.end() ? nullptr : it->second;
}

// The pump of a live stream or a playback.
MediaPump *pump_of(int64_t handle, std::shared_ptr<void> &keep)
{
    // The raw pointer is good only as long as the caller holds `keep`, which shares ownership of
    // the stream or playback. It is typed as void so that one variable serves both kinds.
    std::lock_guard<std::mutex> g(st().lock);
    auto s = st().streams.find(handle);
    if (s != st().streams.end()) {
        keep = s->second;
        return s->second->pump.get();
    }
    auto p = st().playbacks.find(handle);
    if (p != st().playbacks.end()) {
        keep = p->second;
        return p->second->pump.get();
    }
    return nullptr;
}

// Reads the source into memory first, then writes it to the target from a thread of its own, chunk
// by chunk, reporting the position after each. `span` is a byte offset and a length. Returns 0 if
// the source cannot be opened or the target name is empty; the target itself is opened later, in
// the thread.
int64_t start_download(const std::string &source, const std::string &target, dhnet_position_cb pos, int64_t user,
                       std::pair<uint64_t, uint64_t> span = {0, UINT64_MAX})
{
    std::ifstream in(source, std::ios::binary);
    if (!in || target.empty())
        return 0;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The length is cut to what is left: a span of offset 1000 and length 500 in a 1200-byte file
    // yields 200 bytes. The default length of UINT64_MAX therefore means up to the end.
    if (span.first < bytes.size())
        bytes = bytes.substr(size_t(span.first), size_t(std::min<uint64_t>(span.second, bytes.size() - span.first)));
    auto dl = std::make_shared<Download>();
    const int64_t handle = new_handle();
    // Held until the thread member has been assigned below, so that dhnet_stop_download cannot
    // find the entry while there is no thread to join yet.
    std::lock_guard<std::mutex> g(st().lock);
    st().downloads[handle] = dl;
    // A chunk of 0 would never advance, and the loop would not end.
    const uint32_t chunk = std::max<uint32_t>(st().download_chunk.load(), 1);
    const uint32_t reported = st().download_reported_kb.load();
    // The thread gets a plain pointer, not a share in the ownership. That holds because stop and
    // cleanup keep the Download until they have joined the thread.
    Download *d = dl.get();
    dl->thread = std::thread([d, handle, bytes = std::move(bytes), target, pos, user, chunk, reported] {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        // A size set with dhsim_set_download_reported_kb replaces the real one in the reports
        // only; the bytes written stay the same.
        const uint32_t total = reported ? reported : uint32_t(std::max<size_t>(bytes.size() / 1024, 1));
        // The position in the reported size's KB.
        const auto position = [&](size_t done) {
            // With a reported size of 1000 KB and 4 MiB of data, 1 MiB done is position 250;
            // without a reported size it is 1024.
            return reported ? uint32_t(uint64_t(done) * reported / std::max<size_t>(bytes.size(), 1))
                            : uint32_t(done / 1024);
        };
        size_t done = 0;
        std::mutex m;
        std::condition_variable cv;
        // A target that cannot be opened ends the thread at once, with no position reported.
        while (out && !d->stop) {
            // The last chunk is whatever remains. An empty source gives 0 here, which still counts
            // as complete and leads to one final report.
            const size_t n = std::min<size_t>(chunk, bytes.size() - done);
            out.write(bytes.data() + done, std::streamsize(n));
            done += n;
            // Flushed before the final report, so a caller that opens the file on hearing of the
            // end finds all of it.
            if (done >= bytes.size())
                out.flush();
            // The last report is exactly the total, since rounding down could fall short of it:
            // 500 bytes make a total of 1 KB, but 500 / 1024 is 0.
            if (pos)
                pos(handle, total, done >= bytes.size() ? total : position(done), user);
            if (done >= bytes.size())
                break;
            // A transfer takes time on a network: one chunk each 10 ms.
            std::unique_lock<std::mutex> l(m);
            // Nothing signals this variable, so a stop is noticed when the 10 ms are over. With
            // the default chunk of 64 KB the pace is at most about 6.25 MB a second.
            cv.wait_for(l, std::chrono::milliseconds(10), [d] { return d->stop.load(); });
        }
    });
    return handle;
}

// The caller must hold the state lock for as long as it uses the reference, as dhsim_load clears
// the map. A channel asked for the first time gets a default entry.
PtzState &ptz_state(const std::string &ip, int channel)
{
    return st().ptz[{ip, channel}];
}

// Queues one notice for each login on the address, whether or not it is listening for alarms. The
// logins are collected under the lock and the events posted after it.
void post_to_logins(const std::string &ip, bool online)
{
    std::vector<std::pair<int64_t, Login>> logins;
    {
        std::lock_guard<std::mutex> g(st().lock);
        for (const auto &l : st().logins)
            if (l.second.ip == ip)
                logins.push_back(l);
    }
    for (const auto &l : logins) {
        st().events.post([l, online] {
            dhnet_disconnect_cb d;
            dhnet_reconnect_cb r;
            int64_t du, ru;
            {
                // Checked again at delivery: a login that logged out after the event was queued
                // gets no notice, and the callbacks used are those set now. They are copied out so
                // that they run without the lock and may call SDK functions.
                std::lock_guard<std::mutex> g(st().lock);
                if (!st().logins.count(l.first))
                    return;
                d = st().disconnected;
                r = st().reconnected;
                du = st().disconnected_user;
                ru = st().reconnected_user;
            }
            if (!online && d)
                d(l.first, l.second.ip.c_str(), l.second.port, du);
            if (online && r)
                r(l.first, l.second.ip.c_str(), l.second.port, ru);
        });
    }
}

} // namespace

extern "C" {

// ---- start, login, alarms ---------------------------------------------------------

bool dhnet_init(dhnet_disconnect_cb disconnected, int64_t user)
{
    std::lock_guard<std::mutex> g(st().lock);
    st().disconnected = disconnected;
    st().disconnected_user = user;
    st().initialised = true;
    return true;
}

void dhnet_cleanup(void)
{
    // Done before the lock is taken, since queued events take that same lock themselves.
    st().events.shutdown();
    std::map<int64_t, std::shared_ptr<Stream>> streams;
    std::map<int64_t, std::shared_ptr<Playback>> playbacks;
    std::map<int64_t, std::shared_ptr<Download>> downloads;
    {
        std::lock_guard<std::mutex> g(st().lock);
        st().initialised = false;
        st().disconnected = nullptr;
        st().reconnected = nullptr;
        st().message = nullptr;
        // The maps are emptied under the lock but their contents stopped after it. A download
        // thread may be inside a position callback that waits for this lock, and joining it while
        // holding the lock would hang.
        streams.swap(st().streams);
        playbacks.swap(st().playbacks);
        downloads.swap(st().downloads);
        st().logins.clear();
    }
    for (auto &s : streams)
        s.second->pump->stop();
    for (auto &p : playbacks)
        p.second->pump->stop();
    for (auto &d : downloads) {
        // Set for the thread to see before the join; otherwise the join would last until the whole
        // transfer is done.
        d.second->stop = true;
        if (d.second->thread.joinable())
            d.second->thread.join();
    }
}

// Only logged; the values do not change how a login behaves.
void dhnet_set_connect_time(int timeout_ms, int tries)
{
    Json::Value c = dhsim::call("set connect time");
    c["timeout"] = timeout_ms;
    c["tries"] = tries;
    log(c);
}

// Read at delivery, so a new callback also receives events already queued. Null turns the notices
// off.
void dhnet_set_reconnect_callback(dhnet_reconnect_cb reconnected, int64_t user)
{
    std::lock_guard<std::mutex> g(st().lock);
    st().reconnected = reconnected;
    st().reconnected_user = user;
}

// One callback serves all logins; it receives the login handle and address to tell them apart.
void dhnet_set_message_callback(dhnet_message_cb message, int64_t user)
{
    std::lock_guard<std::mutex> g(st().lock);
    st().message = message;
    st().message_user = user;
}

// The first failing check decides the code: unknown or offline device, an error forced by the
// scenario, user name, then password. Each attempt is logged with its code, successful or not.
// `error` and `info` may be null.
int64_t dhnet_login(const char *ip, uint16_t port, const char *user, const char *password, int mode, void *,
                    dhnet_device_info *info, int *error)
{
    const std::string address = ip ? ip : "";
    Json::Value c = dhsim::call("login");
    c["ip"] = address;
    c["port"] = port;
    c["mode"] = mode;
    int code = DHNET_LOGIN_OK;
    bool noHandle = false;
    dhnet_device_info found{};
    {
        auto &sc = dhsim::scenario();
        std::lock_guard<std::mutex> g(sc.lock());
        // Points into the scenario and is valid only under its lock, so what the answer needs is
        // copied into `found` within this block.
        const SimDevice *d = sc.find(address, port);
        if (!d || !d->online)
            code = DHNET_LOGIN_TIMEOUT;
        else if (d->extra.isMember("login error"))
            code = d->extra["login error"].asInt();
        else if (d->user != (user ? user : ""))
            code = DHNET_LOGIN_NO_USER;
        else if (d->password != (password ? password : ""))
            code = DHNET_LOGIN_BAD_PASSWORD;
        // Lets a scenario report the login code of a success and still return handle 0, to
        // exercise callers that look at only one of the two.
        noHandle = d && d->extra["login without handle"].asBool();
        if (code == DHNET_LOGIN_OK) {
            found.alarm_in_count = d->extra["alarm in"].asInt();
            found.alarm_out_count = d->extra["alarm out"].asInt();
            found.device_type = d->extra["device type"].asInt();
            found.channel_count = d->channels;
            const std::string serial = d->extra["serial"].asString();
            // `found` starts zeroed and the last byte is left alone, so a serial that is too long
            // is cut and still terminated.
            std::strncpy(reinterpret_cast<char *>(found.serial), serial.c_str(), sizeof found.serial - 1);
        }
    }
    c["error"] = code;
    log(c);
    if (error)
        *error = code;
    if (code != DHNET_LOGIN_OK || noHandle)
        return 0;
    // Written on success only; after a failure the caller's structure is unchanged.
    if (info)
        *info = found;
    const int64_t handle = new_handle();
    std::lock_guard<std::mutex> g(st().lock);
    st().logins[handle] = Login{address, port, false};
    return handle;
}

// Erasing the login first makes a second logout return false. The login's live streams leave the
// map under the lock and their pumps are stopped after it.
bool dhnet_logout(int64_t login)
{
    std::vector<std::shared_ptr<Stream>> gone;
    {
        std::lock_guard<std::mutex> g(st().lock);
        if (!st().logins.erase(login))
            return false;
        for (auto it = st().streams.begin(); it != st().streams.end();) {
            if (it->second->login == login) {
                gone.push_back(it->second);
                // erase returns the next element; stepping on from the erased iterator would be
                // invalid.
                it = st().streams.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &s : gone)
        s->pump->stop();
    Json::Value c = dhsim::call("logout");
    c["login"] = Json::Int64(login);
    log(c);
    return true;
}

// Listening gates the events of dhsim_raise_event only. Disconnect and reconnect notices reach
// logins that never listened.
bool dhnet_start_listen(int64_t login)
{
    std::lock_guard<std::mutex> g(st().lock);
    auto it = st().logins.find(login);
    if (it == st().logins.end())
        return false;
    it->second.listening = true;
    return true;
}

bool dhnet_stop_listen(int64_t login)
{
    std::lock_guard<std::mutex> g(st().lock);
    auto it = st().logins.find(login);
    if (it == st().logins.end())
        return false;
    it->second.listening = false;
    return true;
}

// Answers the camera state query alone. Both structures must carry their exact size in `size`, so
// a caller built with another layout is refused before anything is written.
bool dhnet_query_device_state(int64_t login, int type, void *in, void *out, int)
{
    SimDevice d;
    if (type != DHNET_QUERY_CAMERA_STATE || !in || !out || !device_of(login, d))
        return false;
    auto *request = static_cast<dhnet_camera_state_in *>(in);
    auto *answer = static_cast<dhnet_camera_state_out *>(out);
    if (request->size != sizeof(dhnet_camera_state_in) || answer->size != sizeof(dhnet_camera_state_out) ||
        !answer->states)
        return false;
    const Json::Value &states = d.extra["camera states"];
    // Bounded by the caller's array as well as by the device: capacity 2 on a device with 4
    // channels fills 2 entries.
    const int n = std::min(answer->capacity, d.channels);
    for (int i = 0; i < n; ++i) {
        answer->states[i].channel = i;
        // Channels beyond the scenario's list count as connected. With two listed states and four
        // channels, channels 2 and 3 report DHNET_CAMERA_CONNECTED.
        answer->states[i].connection_state =
            states.isArray() && Json::ArrayIndex(i) < states.size() ? states[i].asInt() : DHNET_CAMERA_CONNECTED;
    }
    // A negative capacity fills nothing and is reported as 0.
    answer->returned = std::max(n, 0);
    return true;
}

// ---- live streams and PTZ -----------------------------------------------------------

int64_t dhnet_real_play(int64_t login, int channel, void *window, int type)
{
    Json::Value c = dhsim::call("real play");
    c["channel"] = channel;
    c["type"] = type;
    SimDevice d;
    // Refused for an unknown or offline device, a channel outside 0 to channels - 1, or a device
    // without a live clip. The refusal is logged with result 0.
    if (!device_of(login, d) || channel < 0 || channel >= d.channels || d.live.empty()) {
        c["result"] = 0;
        log(c);
        return 0;
    }
    auto clip = dhsim::scenario().clip(d.live);
    if (!clip) {
        c["result"] = 0;
        log(c);
        return 0;
    }
    const int64_t handle = new_handle();
    auto s = std::make_shared<Stream>();
    s->login = login;
    MediaPump::Options o;
    o.window = window;
    // A live picture has no end, so the clip is repeated until the stream is stopped.
    o.loop = true;
    // The handle travels as the pump's tag, which is how the picture observer learns the stream a
    // picture belongs to.
    o.tag = uint64_t(handle);
    s->pump.reset(new MediaPump(clip, std::move(o)));
    if (!s->pump->start())
        return 0;
    {
        std::lock_guard<std::mutex> g(st().lock);
        st().streams[handle] = s;
    }
    c["result"] = Json::Int64(handle);
    log(c);
    return handle;
}

// The entry is removed under the lock, so of two simultaneous stops only one finds the stream and
// the other returns false. The pump is stopped with the lock released.
bool dhnet_stop_real_play(int64_t live)
{
    std::shared_ptr<Stream> s;
    {
        std::lock_guard<std::mutex> g(st().lock);
        auto it = st().streams.find(live);
        if (it == st().streams.end())
            return false;
        s = it->second;
        st().streams.erase(it);
    }
    s->pump->stop();
    Json::Value c = dhsim::call("stop real play");
    c["handle"] = Json::Int64(live);
    log(c);
    return true;
}

// Works on live streams and playbacks alike, as do the other functions that go through pump_of.
// Returns false for an unknown handle or a null file name.
bool dhnet_save_start(int64_t stream, const char *file)
{
    std::shared_ptr<void> keep;
    MediaPump *p = pump_of(stream, keep);
    return p && file && p->start_saving(file);
}

bool dhnet_save_stop(int64_t stream)
{
    std::shared_ptr<void> keep;
    MediaPump *p = pump_of(stream, keep);
    return p && p->stop_saving();
}

bool dhnet_sound_on(int64_t stream)
{
    std::shared_ptr<void> keep;
    MediaPump *p = pump_of(stream, keep);
    if (p)
        p->sound(true);
    return p != nullptr;
}

bool dhnet_sound_off(void)
{
    log(dhsim::call("sound off"));
    return true;
}

bool dhnet_set_volume(int64_t stream, int volume)
{
    std::shared_ptr<void> keep;
    MediaPump *p = pump_of(stream, keep);
    // Clamped before the cast, since a negative volume would turn into a huge unsigned number: -5
    // becomes 0 and 150 becomes 100.
    if (p)
        p->set_volume(unsigned(std::clamp(volume, 0, 100)));
    return p != nullptr;
}

bool dhnet_capture(int64_t stream, const char *file, int format)
{
    std::shared_ptr<void> keep;
    MediaPump *p = pump_of(stream, keep);
    Json::Value c = dhsim::call("capture");
    c["handle"] = Json::Int64(stream);
    c["format"] = format;
    // Logged before the arguments are judged, so a refused capture shows up too. Format 0 reaches
    // the pump as true and other formats as false.
    log(c);
    return p && file && p->capture(file, format == 0);
}

// Logs each call, refused ones included, then applies it to the state of the device's address and
// channel. For the preset commands 10, 11 and 12, `p2` is the preset number.
bool dhnet_ptz(int64_t login, int channel, int command, int p1, int p2, int p3, int stop)
{
    Json::Value c = dhsim::call("ptz");
    c["channel"] = channel;
    c["command"] = command;
    c["p1"] = p1;
    c["p2"] = p2;
    c["p3"] = p3;
    c["stop"] = stop;
    log(c);
    SimDevice d;
    if (!device_of(login, d) || channel < 0 || channel >= d.channels)
        return false;
    // Held to the end, so dhsim_ptz_state never sees a command half applied.
    std::lock_guard<std::mutex> g(st().lock);
    PtzState &s = ptz_state(d.ip, channel);
    Position &pos = s.position;
    // The device numbers its presets from 1, as its own web page shows them.
    if ((command == 10 || command == 11 || command == 12) && p2 < 1)
        return false;
    switch (command) {
    case 10: { // call a preset
        // A preset that was never stored is refused, and position and `called` stay as they were.
        // A known one takes effect at once, with no travelling time.
        auto it = s.presets.find(p2);
        if (it == s.presets.end())
            return false;
        pos = it->second;
        s.called = p2;
        break;
    }
    // Stores the current position and replaces an earlier preset of that number.
    case 11: s.presets[p2] = pos; break;
    // Clearing a number that holds no preset still counts as success.
    case 12: s.presets.erase(p2); break;
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 13:
    case 0x20: case 0x21: case 0x22: case 0x23: {
        // `stop` of 0 begins the movement, anything else ends it. Commands 6 to 9 and 13 change
        // only this flag and `last_command`, not the position.
        s.moving = stop == 0;
        s.last_command = command;
        if (stop)
            break;
        // Each start moves exactly one step, however long it runs, so results are predictable.
        // Diagonals set two directions: command 0x20 is up and left, which adds 1 to tilt and
        // takes 1 from pan.
        const int up = command == 0 || command == 0x20 || command == 0x21;
        const int down = command == 1 || command == 0x22 || command == 0x23;
        const int left = command == 2 || command == 0x20 || command == 0x22;
        const int right = command == 3 || command == 0x21 || command == 0x23;
        pos.tilt += up - down;
        pos.pan += right - left;
        pos.zoom += (command == 4) - (command == 5);
        break;
    }
    // An unknown command leaves the state untouched.
    default: return false;
    }
    return true;
}

// ---- record search ----------------------------------------------------------------

bool dhnet_set_device_mode(int64_t login, int mode, void *value)
{
    SimDevice d;
    if (!device_of(login, d) || mode != DHNET_MODE_RECORD_STREAM || !value)
        return false;
    int v;
    // Copied bytewise because `value` is an untyped pointer that need not be aligned for an int.
    std::memcpy(&v, value, sizeof v);
    Json::Value c = dhsim::call("set device mode");
    c["mode"] = mode;
    c["value"] = v;
    log(c);
    std::lock_guard<std::mutex> g(st().lock);
    st().record_stream_mode[login] = v;
    return true;
}

bool dhnet_query_record_status(int64_t login, int channel, int type, const dhnet_time *month, const char *,
                               uint8_t status[96], int)
{
    SimDevice d;
    if (!device_of(login, d) || !month || !status)
        return false;
    Json::Value c = dhsim::call("query record status");
    c["channel"] = channel;
    c["type"] = type;
    c["year"] = month->year;
    c["month"] = month->month;
    log(c);
    // Cleared in full first, so days without a record read 0 whatever the caller's buffer held.
    std::memset(status, 0, 96);
    // Only the day a record begins is marked, at index day - 1: day 1 sets status[0]. A record
    // running past midnight does not mark the second day. `type` is logged and does not filter.
    for (const SimRecord &r : d.records)
        if (r.channel == channel && r.begin.year == month->year && r.begin.month == month->month && r.begin.day >= 1 &&
            r.begin.day <= 31)
            status[r.begin.day - 1] = 1;
    return true;
}

// Takes the whole result at once, so later scenario changes do not alter a search in progress.
// `type` is logged but does not filter; each record carries its own type.
int64_t dhnet_find_file(int64_t login, int channel, int type, const char *, const dhnet_time *begin,
                        const dhnet_time *end, bool, int)
{
    SimDevice d;
    if (!device_of(login, d) || !begin || !end)
        return 0;
    Json::Value c = dhsim::call("find file");
    c["channel"] = channel;
    c["type"] = type;
    c["begin"] = time_json(*begin);
    c["end"] = time_json(*end);
    log(c);
    Find f;
    for (const SimRecord &r : records_in(d, channel, sim_time(*begin).epoch(), sim_time(*end).epoch())) {
        dhnet_record_file rec{};
        rec.channel = uint32_t(r.channel);
        // Keeps what follows the last slash. Without a slash, find_last_of gives npos, and npos +
        // 1 wraps to 0, which keeps the whole name.
        const std::string name = r.file.substr(r.file.find_last_of('/') + 1);
        std::strncpy(rec.file_name, name.c_str(), sizeof rec.file_name - 1);
        rec.size_kb = uint32_t(r.size / 1024);
        rec.start = net_time(r.begin);
        rec.end = net_time(r.end);
        rec.record_type = uint8_t(r.type);
        f.records.push_back(rec);
    }
    const int64_t handle = new_handle();
    std::lock_guard<std::mutex> g(st().lock);
    // An empty result gets a handle as well, and its first dhnet_find_next returns 0. A return of
    // 0 from this function therefore means bad arguments or no device, not that nothing was found.
    st().finds[handle] = std::move(f);
    return handle;
}

// Returns 1 with a record, 0 at the end of the list, and -1 for an unknown handle or a null
// `record`, in which case the reading position does not move.
int dhnet_find_next(int64_t find, dhnet_record_file *record)
{
    std::lock_guard<std::mutex> g(st().lock);
    auto it = st().finds.find(find);
    if (it == st().finds.end() || !record)
        return -1;
    if (it->second.next >= it->second.records.size())
        return 0;
    *record = it->second.records[it->second.next++];
    return 1;
}

bool dhnet_find_close(int64_t find)
{
    // Drops the snapshot; the handle then gives -1 in dhnet_find_next.
    std::lock_guard<std::mutex> g(st().lock);
    return st().finds.erase(find) != 0;
}

// ---- playback -----------------------------------------------------------------------

int64_t dhnet_playback_by_file(int64_t login, const dhnet_record_file *record, void *window, dhnet_position_cb pos,
                               int64_t pos_user, dhnet_data_cb, int64_t)
{
    SimDevice d;
    if (!record || !device_of(login, d))
        return 0;
    // Points into the local copy `d`, which lives until this function returns. A record that
    // matches nothing is logged as not found before 0 is returned.
    const SimRecord *r = record_at(d, *record);
    Json::Value c = dhsim::call("playback by file");
    c["channel"] = record->channel;
    c["begin"] = time_json(record->start);
    c["found"] = r != nullptr;
    log(c);
    // Null range ends make the record's own start and end the playback's range.
    return r ? start_playback(d, *r, 0, nullptr, nullptr, window, pos, pos_user) : 0;
}

int64_t dhnet_playback_by_time(int64_t login, int channel, const dhnet_time *begin, const dhnet_time *end,
                               void *window, dhnet_position_cb pos, int64_t pos_user, dhnet_data_cb, int64_t)
{
    SimDevice d;
    if (!begin || !end || !device_of(login, d))
        return 0;
    Json::Value c = dhsim::call("playback by time");
    c["channel"] = channel;
    c["begin"] = time_json(*begin);
    c["end"] = time_json(*end);
    log(c);
    const int64_t from = sim_time(*begin).epoch();
    const auto found = records_in(d, channel, from, sim_time(*end).epoch());
    if (found.empty())
        return 0;
    // Plays the oldest overlapping record only. If the range begins at 1000 and the record at 940,
    // playback starts 60 seconds in; if the record begins at 1030, the offset of -30 becomes 0.
    return start_playback(d, found.front(), from - found.front().begin.epoch(), begin, end, window, pos, pos_user);
}

bool dhnet_stop_playback(int64_t handle)
{
    std::shared_ptr<Playback> pb;
    {
        std::lock_guard<std::mutex> g(st().lock);
        auto it = st().playbacks.find(handle);
        if (it == st().playbacks.end())
            return false;
        pb = it->second;
        st().playbacks.erase(it);
    }
    // Stopped after the lock is released. Calls that fetched this playback earlier still hold a
    // share of it, so it is not destroyed under them.
    pb->pump->stop();
    return true;
}

bool dhnet_pause_playback(int64_t handle, bool pause)
{
    auto pb = playback(handle);
    if (pb)
        pb->pump->set_paused(pause);
    // Logged for unknown handles too; the return value tells whether the handle was known.
    Json::Value c = dhsim::call("pause");
    c["pause"] = pause;
    log(c);
    return pb != nullptr;
}

bool dhnet_normal_playback(int64_t handle)
{
    auto pb = playback(handle);
    if (pb) {
        // Speed 0 is normal; positive steps are faster and negative ones slower. A paused playback
        // also resumes.
        pb->pump->set_speed(0);
        pb->pump->set_paused(false);
    }
    log(dhsim::call("normal"));
    return pb != nullptr;
}

bool dhnet_fast_playback(int64_t handle)
{
    auto pb = playback(handle);
    log(dhsim::call("fast"));
    // With `fast_steps` at 2, the speed goes from 0 to 1 to 2 and the third call is refused.
    if (!pb || (pb->fast_steps >= 0 && pb->pump->speed() >= pb->fast_steps))
        return false;
    // At step 4 the speed stays put and the call still succeeds, unlike at the device's own limit
    // above. From a slow speed this climbs back towards normal.
    if (pb->pump->speed() < 4)
        pb->pump->set_speed(pb->pump->speed() + 1);
    return true;
}

bool dhnet_slow_playback(int64_t handle)
{
    auto pb = playback(handle);
    // The slowest step is -4; further calls leave the speed as it is and still return true.
    if (pb && pb->pump->speed() > -4)
        pb->pump->set_speed(pb->pump->speed() - 1);
    log(dhsim::call("slow"));
    return pb != nullptr;
}

bool dhnet_seek_playback(int64_t handle, uint32_t offset_seconds, uint32_t)
{
    auto pb = playback(handle);
    Json::Value c = dhsim::call("seek");
    c["offset"] = offset_seconds;
    log(c);
    if (!pb)
        return false;
    // The offset counts from the start of the playback's range.
    const int64_t target = pb->start.epoch() + int64_t(offset_seconds) - pb->record_begin;
    // If the range begins 60 seconds into the record, an offset of 30 seeks to second 90 of the
    // clip. A range beginning before the record can give a negative target, which must be ruled
    // out before the cast to unsigned. Targets at or past the clip's end are refused.
    if (target < 0 || uint64_t(target) * 1000000u >= pb->pump->clip().duration_us)
        return false;
    pb->pump->seek(uint64_t(target) * 1000000u);
    return true;
}

bool dhnet_playback_osd_time(int64_t handle, dhnet_time *current, dhnet_time *start, dhnet_time *end)
{
    auto pb = playback(handle);
    if (!pb)
        return false;
    // Whole seconds only: 2.9 seconds played count as 2. Each of the three outputs may be null.
    const int64_t now = pb->record_begin + int64_t(pb->pump->played_us() / 1000000u);
    if (current)
        *current = net_time(SimTime::from_epoch(now));
    if (start)
        *start = net_time(pb->start);
    if (end)
        *end = net_time(pb->end);
    return true;
}

// ---- download -------------------------------------------------------------------------

int64_t dhnet_download_by_file(int64_t login, const dhnet_record_file *record, const char *file,
                               dhnet_position_cb pos, int64_t user)
{
    SimDevice d;
    if (!record || !file || !device_of(login, d))
        return 0;
    const SimRecord *r = record_at(d, *record);
    Json::Value c = dhsim::call("download by file");
    c["channel"] = record->channel;
    c["begin"] = time_json(record->start);
    c["found"] = r != nullptr;
    log(c);
    // Uses the path from the scenario's record, not the file name in the caller's structure.
    return r ? start_download(r->file, file, pos, user) : 0;
}

int64_t dhnet_download_by_time(int64_t login, int channel, int type, const dhnet_time *begin, const dhnet_time *end,
                               const char *file, dhnet_position_cb pos, int64_t user)
{
    SimDevice d;
    if (!begin || !end || !file || !device_of(login, d))
        return 0;
    Json::Value c = dhsim::call("download by time");
    c["channel"] = channel;
    c["type"] = type;
    c["begin"] = time_json(*begin);
    c["end"] = time_json(*end);
    log(c);
    const int64_t from = sim_time(*begin).epoch(), to = sim_time(*end).epoch();
    const auto found = records_in(d, channel, from, to);
    if (found.empty())
        return 0;
    // The device sends the pictures of the asked range only.
    const SimRecord &r = found.front();
    // Stands for the whole file and stays so if the clip cannot be had.
    std::pair<uint64_t, uint64_t> span{0, UINT64_MAX};
    if (auto clip = dhsim::scenario().clip(r.file)) {
        // Turns clock times into seconds within the record. For a range of 1000 to 1060 and a
        // record beginning at 940, this is 60 to 120. A range that begins before the record starts
        // at 0. byte_span then gives the offset and length that start_download cuts out.
        const int64_t into = std::max<int64_t>(from - r.begin.epoch(), 0), until = to - r.begin.epoch();
        if (until > into)
            span = clip->byte_span(uint64_t(into) * 1000000u, uint64_t(until) * 1000000u);
    }
    return start_download(r.file, file, pos, user, span);
}

// A finished transfer keeps its entry until it is stopped or cleaned up, as its thread still has
// to be joined. Call it from another thread than the download's own position callback, because it
// waits for that thread. Once it returns, no more positions arrive.
bool dhnet_stop_download(int64_t handle)
{
    std::shared_ptr<Download> dl;
    {
        std::lock_guard<std::mutex> g(st().lock);
        auto it = st().downloads.find(handle);
        if (it == st().downloads.end())
            return false;
        dl = it->second;
        st().downloads.erase(it);
    }
    dl->stop = true;
    if (dl->thread.joinable())
        dl->thread.join();
    return true;
}

// ---- LAN search -------------------------------------------------------------------------

namespace {
// Follows the same pattern as Download: the thread holds a plain pointer to this object, and
// dhnet_stop_search_devices joins it before letting go.
struct LanSearch {
    std::thread thread;
    std::atomic<bool> stop{false};
};
std::mutex g_searchLock;
std::map<int64_t, std::shared_ptr<LanSearch>> g_searches;

// The field must be zeroed beforehand: text that is too long fills width - 1 characters, and the
// untouched last byte ends the string.
void put_text(char *field, size_t width, const Json::Value &v)
{
    std::strncpy(field, v.asString().c_str(), width - 1);
}
} // namespace

int64_t dhnet_start_search_devices(dhnet_found_cb found, void *user, const char *)
{
    if (!found)
        return 0;
    // Every device of the scenario with a "lan" object answers, as often as
    // its "announce" count says (once by default).
    std::vector<std::pair<dhnet_found_device, int>> answers;
    {
        auto &sc = dhsim::scenario();
        // The answers are built in full under the scenario lock and copied into the thread, so
        // `found` runs without the lock and a later load does not disturb the search.
        std::lock_guard<std::mutex> g(sc.lock());
        for (const SimDevice &d : sc.devices()) {
            const Json::Value &lan = d.extra["lan"];
            if (!lan.isObject())
                continue;
            dhnet_found_device r{};
            // Address and port default to the device's own, so an empty "lan" object is enough to
            // be found. Whether the device is online plays no part.
            put_text(r.ip, sizeof r.ip, lan.get("ip", d.ip));
            r.port = lan.get("port", d.port).asInt();
            put_text(r.netmask, sizeof r.netmask, lan["netmask"]);
            put_text(r.gateway, sizeof r.gateway, lan["gateway"]);
            put_text(r.mac, sizeof r.mac, lan["mac"]);
            put_text(r.device_type, sizeof r.device_type, lan["device type"]);
            r.dhcp = lan["dhcp"].asBool() ? 1 : 0;
            put_text(r.device_version, sizeof r.device_version, lan["version"]);
            put_text(r.device_name, sizeof r.device_name, lan["name"]);
            r.http_port = uint16_t(lan["http port"].asUInt());
            answers.push_back({r, lan.get("announce", 1).asInt()});
        }
    }
    log(dhsim::call("search devices"));
    auto search = std::make_shared<LanSearch>();
    LanSearch *s = search.get();
    search->thread = std::thread([s, answers, found, user] {
        // Devices answer in rounds. With A announcing once and B three times, the calls are A, B,
        // then B, then B. `more` tells whether some device still has a further round to come.
        for (int round = 0; !s->stop; ++round) {
            bool more = false;
            for (const auto &a : answers) {
                if (s->stop)
                    return;
                if (round < a.second) {
                    found(&a.first, user);
                    more = more || round + 1 < a.second;
                }
            }
            if (!more)
                break;
        }
        // A null device tells the caller that the search ended by itself; a stopped search does
        // not send it.
        if (!s->stop)
            found(nullptr, user);
    });
    // The thread is already running, so `found` may be called before the caller has received the
    // handle.
    std::lock_guard<std::mutex> g(g_searchLock);
    const int64_t handle = new_handle();
    g_searches[handle] = search;
    return handle;
}

bool dhnet_stop_search_devices(int64_t handle)
{
    std::shared_ptr<LanSearch> s;
    {
        std::lock_guard<std::mutex> g(g_searchLock);
        auto it = g_searches.find(handle);
        if (it == g_searches.end())
            return false;
        s = it->second;
        g_searches.erase(it);
    }
    // After the join, `found` is not called again and its `user` data may be freed. As the
    // function waits for the search thread, it must not be called from within `found`.
    s->stop = true;
    if (s->thread.joinable())
        s->thread.join();
    return true;
}

// ---- scenario control -------------------------------------------------------------------

bool dhsim_load(const char *json)
{
    {
        // PTZ positions and presets start afresh with each load, even if the text is null or is
        // rejected. Logins are left in place.
        std::lock_guard<std::mutex> g(st().lock);
        st().ptz.clear();
    }
    return json && dhsim::scenario().load(json);
}

void dhsim_set_online(const char *ip, bool online)
{
    if (!ip)
        return;
    {
        auto &sc = dhsim::scenario();
        std::lock_guard<std::mutex> g(sc.lock());
        // Matches by address alone, so devices on different ports of one address switch together.
        // The lock is released before the logins are told.
        for (SimDevice &d : sc.devices())
            if (d.ip == ip)
                d.online = online;
    }
    // Sent even if the state did not change. The notices are queued, so they may arrive after this
    // function has returned.
    post_to_logins(ip, online);
}

void dhsim_raise_event(const char *ip, int32_t event, const void *data, uint32_t length)
{
    if (!ip)
        return;
    std::vector<std::pair<int64_t, Login>> logins;
    {
        std::lock_guard<std::mutex> g(st().lock);
        for (const auto &l : st().logins)
            if (l.second.ip == ip && l.second.listening)
                logins.push_back(l);
    }
    // Copied because delivery comes later, when the caller's buffer may be gone. Null data counts
    // as length 0.
    const std::string bytes(static_cast<const char *>(data), data ? length : 0);
    for (const auto &l : logins) {
        st().events.post([l, event, bytes] {
            dhnet_message_cb m;
            int64_t user;
            {
                std::lock_guard<std::mutex> g(st().lock);
                // A login that logged out or stopped listening after the event was raised does not
                // receive it.
                auto it = st().logins.find(l.first);
                if (it == st().logins.end() || !it->second.listening)
                    return;
                m = st().message;
                user = st().message_user;
            }
            // Called without the lock, so it may use the SDK. The data pointer is valid only
            // during the call, and null for an event without data.
            if (m)
                m(event, l.first, bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()), l.second.ip.c_str(),
                  l.second.port, user);
        });
    }
}

const char *dhsim_calls(void)
{
    std::lock_guard<std::mutex> g(st().lock);
    // Kept in the shared state so that the returned pointer stays valid after this function ends.
    st().text = dhsim::scenario().calls_json();
    return st().text.c_str();
}

void dhsim_clear_calls(void)
{
    dhsim::scenario().clear_calls();
}

const char *dhsim_ptz_state(const char *ip, int channel)
{
    std::lock_guard<std::mutex> g(st().lock);
    // Asking about an address or channel that was never moved creates and reports the default
    // state: position 0, no presets, last command -1.
    const PtzState &s = ptz_state(ip ? ip : "", channel);
    auto pos = [](const Position &p) {
        Json::Value v(Json::objectValue);
        v["pan"] = p.pan;
        v["tilt"] = p.tilt;
        v["zoom"] = p.zoom;
        return v;
    };
    Json::Value v(Json::objectValue);
    v["position"] = pos(s.position);
    v["moving"] = s.moving;
    v["last command"] = s.last_command;
    v["called preset"] = s.called;
    v["presets"] = Json::Value(Json::objectValue);
    // JSON object keys are text, so preset 3 appears under "3".
    for (const auto &p : s.presets)
        v["presets"][std::to_string(p.first)] = pos(p.second);
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    st().text = Json::writeString(w, v);
    return st().text.c_str();
}

void dhsim_set_picture_observer(void (*observer)(int64_t stream, int width, int height, void *user), void *user)
{
    // Stream handles are the pumps' tags.
    static std::atomic<void (*)(int64_t, int, int, void *)> target{nullptr};
    // Held in a static because the function passed on is a plain function pointer and cannot
    // capture `observer`. It is set before registering, so the first picture already finds it.
    target = observer;
    vendorsim::set_picture_observer(
        observer ? +[](uint64_t tag, int w, int h, void *u) {
            // Loaded once into `t`, so a change to null by another thread cannot fall between the
            // test and the call.
            if (auto t = target.load())
                t(int64_t(tag), w, h, u);
        }
                 : nullptr,
        user);
}

void dhsim_set_download_chunk(uint32_t bytes)
{
    // Bytes sent every 10 ms by downloads started from now on; small values make a transfer last
    // long enough to stop it midway. 0 is treated as 1.
    st().download_chunk = bytes;
}

void dhsim_set_download_reported_kb(uint32_t kb)
{
    // Applies to downloads started from now on; 0 goes back to reporting the real size.
    st().download_reported_kb = kb;
}

} // extern "C"
