// Dahua device sessions: the network SDK's start at program load, the login
// registry, login with its thread, channel states, alarms, disconnect and
// reconnect reports, logout and the device information. The user name and
// password go to the SDK's login only and are never logged.

#include "dh_device.h"

#include "date_text.h"
#include "playback.h"
#include "stopped_searches.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ydh {

namespace {

// The registry is searched by login handle, so a report for a login already taken out is dropped.
// The lock is held through the report, which keeps stop_connection from clearing the callbacks
// halfway.
void on_disconnect(int64_t login, const char *, int32_t, int64_t)
{
    ydw::print_message("===============device_disconnect_callback_fun:%lld\n", static_cast<long long>(login));
    std::lock_guard<std::recursive_mutex> g(sdk().lock);
    auto it = sdk().registry.find(login);
    if (it != sdk().registry.end())
        it->second->report_status(dh_login_status(3));
}

void on_reconnect(int64_t login, const char *, int32_t, int64_t)
{
    ydw::print_message("===============reconnect_callback_fun:%lld\n", static_cast<long long>(login));
    std::lock_guard<std::recursive_mutex> g(sdk().lock);
    auto it = sdk().registry.find(login);
    if (it != sdk().registry.end()) {
        it->second->report_status(dh_login_status(0));
        // Only starts or prolongs a thread. Reading the states right here would hold sdk().lock
        // for as long as the device takes to answer.
        it->second->recheck_channel_states();
    }
}

int on_message(int32_t event, int64_t login, const char *data, uint32_t length, const char *, int32_t, int64_t)
{
    ydw::print_message("===============alarm_message_callback_fun:%lld alarm:%d\n", static_cast<long long>(login),
                       event);
    std::lock_guard<std::recursive_mutex> g(sdk().lock);
    auto it = sdk().registry.find(login);
    if (it != sdk().registry.end())
        it->second->on_alarm_message(event, data, length);
    return 1;
}

// Starts the network SDK when the program loads and releases it at exit.
struct sdk_start {
    sdk_start()
    {
        sdk(); // the lock exists before the SDK can call back
        if (dhnet_init(&on_disconnect, 0)) {
            dhnet_set_connect_time(3000, 1);
            dhnet_set_reconnect_callback(&on_reconnect, 0);
            dhnet_set_message_callback(&on_message, 0);
        }
        std::atexit([] { dhnet_cleanup(); });
    }
} g_start;

// Copies the bytes because the offset need not be aligned for an int. The caller must have checked
// that the record reaches offset + 4.
int32_t read_i32(const char *data, size_t offset)
{
    int32_t v;
    std::memcpy(&v, data + offset, 4);
    return v;
}

} // namespace

dh_sdk &sdk()
{
    static dh_sdk *state = new dh_sdk; // outlives the SDK's last callback at exit
    return *state;
}

// Codes are the SDK's login errors, and 0 reads as success. A caller with a failure but no code
// must therefore pass something else, as login() does with -1, which ends in "unknown error".
const char *dh_login_status(int code)
{
    switch (code) {
    case 0: return "success";
    case 1: case 2: return "user or password error";
    case 3: return "connect fail";
    case 6: return "user disabled";
    case 10: return "max user";
    case 13: return "user no right";
    default: return "unknown error";
    }
}

std::string as_text(const Json::Value &v)
{
    return v.isString() ? v.asString() : std::string();
}

int as_int(const Json::Value &v)
{
    if (v.isInt())
        return v.asInt();
    if (v.isUInt())
        return int(v.asUInt());
    // A fraction is cut, as before; a number past an int is none (converting
    // it was undefined).
    if (v.isDouble()) {
        const double d = v.asDouble();
        // The bounds lie one past the int range on both sides, so 2147483647.9 is still cut to
        // 2147483647, while 2147483648.0 gives 0. A NaN fails both comparisons and gives 0 as
        // well.
        return d > -2147483649.0 && d < 2147483648.0 ? int(d) : 0;
    }
    return 0;
}

// `out` is written only on success, so a caller's earlier value survives a text that cannot be
// read.
bool read_time(const std::string &text, dhnet_time &out)
{
    sdk_date_time t{};
    if (text.empty() || ydw::parse_date_time(text, t) != 0)
        return false;
    out = dhnet_time{t.year, t.month, t.day, t.hour, t.minute, t.second};
    return true;
}

int picture_format(const std::string &name)
{
    // Only these two spellings count: "a.Bmp" matches neither and gives 1.
    return name.find(".BMP") != std::string::npos || name.find(".bmp") != std::string::npos ? 0 : 1;
}

// The step count is half the factor: "8 times slower" gives -4. The text must match a row exactly;
// otherwise `steps` is left as it was.
bool speed_steps(const std::string &operation, int &steps)
{
    static const struct {
        const char *text;
        int steps;
    } table[] = {{"16 times slower", -8}, {"8 times slower", -4}, {"4 times slower", -2}, {"2 times slower", -1},
                 {"2 times faster", 1},   {"4 times faster", 2},  {"8 times faster", 4},  {"16 times faster", 8}};
    for (const auto &row : table) {
        if (operation == row.text) {
            steps = row.steps;
            return true;
        }
    }
    return false;
}

int64_t to_utc_microseconds(const dhnet_time &t)
{
    // A clock time that comes out at 10 seconds gives 10 * 1000000 - 500000 = 9500000.
    return deviceClockSeconds(deviceClock(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second))) * 1000000 -
           500000;
}

std::string from_utc_microseconds(uint64_t us)
{
    return formatDateTime(deviceClockFromMicroseconds(us), "yyyy-MM-dd hh:mm:ss").toStdString();
}

// ---- the device -------------------------------------------------------------------

dh_device::~dh_device()
{
    // Destroying a device whose connection still runs: end it first, or a
    // late login or SDK callback would reach freed memory.
    stop_connection();
}

// The caller holds sdk().lock, so `started` and `status` cannot change between the test and the
// call. The text handed over lives only until the callback returns.
void dh_device::report_status(const char *text)
{
    if (started && status)
        status(status_json(text).c_str(), user);
}

int dh_device::start_connection(const connection_request &request)
{
    // Runs before the JSON is looked at, so a request refused with -3 has still ended the previous
    // connection. It also joins the old login thread; assigning to a std::thread that is still
    // joinable would end the program.
    stop_connection();
    Json::Value v;
    if (!parse_object(request.json, v))
        return -3;
    std::lock_guard<std::recursive_mutex> g(sdk().lock);
    status = request.status;
    message = request.message;
    user = request.user;
    address = as_text(v["ip or id"]);
    port = uint16_t(as_int(v["media port"]));
    user_name = as_text(v["user"]);
    password = as_text(v["password"]);
    // Must be set before the thread starts, since report_status drops everything while it is
    // false.
    started = true;
    try {
        login_thread = std::thread([this] { login(); });
    } catch (const std::system_error &) {
        // No thread, no login: the device object tries again later.
    }
    return 0;
}

void dh_device::login()
{
    // The SDK fills a local record because the login can block for long and runs without
    // sdk().lock. The members are written only afterwards, under the lock.
    dhnet_device_info fresh{};
    int error = 0;
    const int64_t handle = dhnet_login(address.c_str(), port, user_name.c_str(), password.c_str(), 0, nullptr, &fresh,
                                       &error);
    // The count is the device's word: everything sized by it (channel
    // states here, channel records in the program) stays within the
    // program's channel limit.
    if (fresh.channel_count < 0 || fresh.channel_count > kMaxReportedChannels) {
        ydw::print_message("dahua device %s:%d reports %d channels; %d are used\n", address.c_str(), int(port),
                           int(fresh.channel_count), fresh.channel_count < 0 ? 0 : kMaxReportedChannels);
        // A report of 5000 channels becomes 1024, one of -3 becomes 0.
        fresh.channel_count = fresh.channel_count < 0 ? 0 : kMaxReportedChannels;
    }
    {
        std::lock_guard<std::recursive_mutex> g(sdk().lock);
        info = fresh;
        login_handle = handle;
        if (!handle) {
            // An error code of 0 with no handle is still a failure.
            report_status(dh_login_status(error == 0 ? -1 : error));
            return;
        }
        // Entry and success report share one hold of the lock, so a disconnect callback for this
        // handle cannot report before "success" does. If stop_connection has already cleared
        // `started`, the report is dropped, and the entry made here is erased after the join.
        sdk().registry.emplace(handle, this);
        report_status(dh_login_status(0));
    }
    // Listening starts once the device is registered, because on_message drops events of an
    // unknown login. This and the state query run without the lock, so other devices' callbacks
    // need not wait for them.
    dhnet_start_listen(handle);
    report_channel_states();
}

void dh_device::report_channel_states()
{
    const int count = std::max(channel_count(), 0);
    std::vector<dhnet_camera_state> states(static_cast<size_t>(count));
    dhnet_camera_state_in in{};
    in.size = sizeof in;
    in.get_all = 1;
    dhnet_camera_state_out out{};
    out.size = sizeof out;
    out.capacity = count;
    out.states = states.data();
    // With no channels the SDK is not asked at all. The query may take up to 3000 ms, so
    // sdk().lock is taken only after it.
    const bool ok = count > 0 && dhnet_query_device_state(login_handle, DHNET_QUERY_CAMERA_STATE, &in, &out, 3000);
    std::lock_guard<std::recursive_mutex> g(sdk().lock);
    Json::Value list(Json::arrayValue);
    // A failed query counts each channel as online: with 4 channels, four entries of 1 are sent.
    // After a good query only the returned states are listed, so 3 returned of 4 give three
    // entries.
    const int n = ok ? std::min(out.returned, count) : count;
    for (int i = 0; i < n; ++i) {
        Json::Value one(Json::objectValue);
        one["online"] = !ok || states[size_t(i)].connection_state == DHNET_CAMERA_CONNECTED ? 1 : 0;
        list.append(one);
    }
    // Tested after the wait, under the lock, since stop_connection may have cleared the callback
    // while the query ran.
    if (!list.empty() && started && message) {
        Json::Value msg(Json::objectValue);
        msg["channel status"] = list;
        message("YdSDKChannelStatusEx", write_styled(msg).c_str(), user);
    }
}

// on_reconnect calls this with sdk().lock held, so the order is sdk().lock, then recheck_lock. The
// thread never holds both: report_channel_states has released the first before the loop takes the
// second.
void dh_device::recheck_channel_states()
{
    std::lock_guard<std::mutex> g(recheck_lock);
    if (recheck_running) {
        recheck_again = true;
        return;
    }
    if (recheck_thread.joinable())
        recheck_thread.join(); // past its last use of the lock: it has ended or is ending
    recheck_running = true;
    try {
        recheck_thread = std::thread([this] {
            for (;;) {
                report_channel_states();
                std::lock_guard<std::mutex> l(recheck_lock);
                // The choice to end and the clearing of `recheck_running` happen under one lock. A
                // reconnection thus either finds the thread running and gets another round, or
                // starts a new thread; none is lost. Three reconnections during one read lead to a
                // single further read.
                if (!recheck_again) {
                    recheck_running = false;
                    return;
                }
                recheck_again = false;
            }
        });
    } catch (const std::system_error &) {
        recheck_running = false; // the states stay as they were
    }
}

void dh_device::on_alarm_message(int32_t event, const char *data, uint32_t length)
{
    if (!started || !message)
        return;
    const Json::Value list = alarm_entries(event, data, length, channel_count(), alarms);
    if (!list.empty()) {
        Json::Value msg(Json::objectValue);
        msg["data"] = list;
        message("OtherSDKAlarmStatus", write_styled(msg).c_str(), user);
    }
}

Json::Value alarm_entries(int32_t event, const char *data, uint32_t length, int channels, alarm_table &alarms)
{
    Json::Value list(Json::arrayValue);
    auto entry = [&](const char *key, int flag, int channel) {
        Json::Value e(Json::objectValue);
        e[key] = flag;
        e["channel"] = channel;
        list.append(e);
    };
    // One byte per channel, where 1 is on and any other value off. Entries stop at the shorter of
    // record and channel count: 80 bytes for 100 channels give 80 entries, of which the first 64
    // are also kept in `alarms`.
    auto per_byte = [&](const char *key, uint8_t dh_alarm_flags::*field, const char *line) {
        for (int i = 0; data && i < int(length) && i < channels; ++i) {
            const int flag = data[i] == 1 ? 1 : 0;
            if (i < kAlarmChannels)
                alarms[size_t(i)].*field = uint8_t(flag);
            entry(key, flag, i);
        }
        ydw::print_message("%s\n", line);
    };
    // A single-channel record: the channel at byte 4, unless the record is too short.
    auto channel_at = [&](size_t need, int &channel) {
        // `need` has to cover the last field the case reads, not just the channel: the motion
        // event reads 4 bytes at offset 56, hence 60.
        if (!data || length < need)
            return false;
        channel = read_i32(data, 4);
        // The channel comes out of the record and later indexes `alarms`, so a negative one must
        // be refused here; single() tests only the upper end.
        return channel >= 0 && channel < channels;
    };
    auto single = [&](const char *key, uint8_t dh_alarm_flags::*field, int flag, int channel) {
        if (channel < kAlarmChannels)
            alarms[size_t(channel)].*field = uint8_t(flag);
        entry(key, flag, channel);
    };
    int channel = 0;
    switch (event) {
    case DH_ALARM_ALARM_EX: per_byte("io", &dh_alarm_flags::io, "======DH_ALARM_ALARM_EX=="); break;
    case DH_MOTION_ALARM_EX: per_byte("motion", &dh_alarm_flags::motion, "======DH_MOTION_ALARM_EX==="); break;
    case DH_VIDEOLOST_ALARM_EX:
        per_byte("video loss", &dh_alarm_flags::video_loss, "======DH_VIDEOLOST_ALARM_EX===\n");
        break;
    // This kind and the two after it are only logged. The list stays empty, and on_alarm_message
    // then sends nothing.
    case DH_SHELTER_ALARM_EX: ydw::print_message("======DH_SHELTER_ALARM_EX===\n\n"); break;
    case DH_DISKFULL_ALARM_EX: ydw::print_message("======DH_DISKFULL_ALARM_EX===\n\n"); break;
    case DH_DISKERROR_ALARM_EX: ydw::print_message("======DH_DISKERROR_ALARM_EX===\n\n"); break;
    case DH_ALARM_FRONTDISCONNECT:
        if (channel_at(12, channel)) {
            const int action = read_i32(data, 8);
            // Action 1 clears the loss, and any other value sets it. The motion and video loss
            // events below clear on 2 instead.
            single("video loss", &dh_alarm_flags::video_loss, action != 1 ? 1 : 0, channel);
            ydw::print_message("======DH_ALARM_FRONTDISCONNECT:%d:%d\n", channel, action);
        }
        break;
    case DH_EVENT_MOTIONDETECT:
        if (channel_at(60, channel)) {
            single("motion", &dh_alarm_flags::motion, read_i32(data, 52) != 2 ? 1 : 0, channel);
            ydw::print_message("======DH_EVENT_MOTIONDETECT:%d:%d\n", channel, read_i32(data, 56));
        }
        break;
    case DH_ALARM_VIDEO_LOSS:
        if (channel_at(8, channel)) {
            // Here the action comes first, at offset 0, and the channel follows at 4, so 8 bytes
            // are enough.
            const int action = read_i32(data, 0);
            single("video loss", &dh_alarm_flags::video_loss, action != 2 ? 1 : 0, channel);
            ydw::print_message("======DH_ALARM_VIDEO_LOSS:%%d%d:%d\n", channel, action);
        }
        break;
    default: break;
    }
    return list;
}

int dh_device::stop_connection()
{
    // Held to the end, including both joins, so neither the login thread nor the recheck thread
    // may ever take session_lock. Sessions go first, while the login they use still exists.
    std::lock_guard<std::recursive_mutex> sessionsHeld(session_lock);
    for (auto &s : sessions) {
        s.first->stop();
        delete s.first;
    }
    sessions.clear();
    // These pointers are also in `sessions`, so their objects are already deleted; the list is
    // only emptied.
    stopped_searches.clear();
    {
        std::lock_guard<std::recursive_mutex> g(sdk().lock);
        // Leaving the registry and clearing the callbacks before the join silences a login that
        // finishes late. The lock is released again before the join, because login() needs it to
        // finish.
        sdk().registry.erase(login_handle);
        started = false;
        status = nullptr;
        message = nullptr;
        user = nullptr;
    }
    if (login_thread.joinable()) {
        login_thread.join();
        std::lock_guard<std::recursive_mutex> g(sdk().lock);
        // The login may have registered itself after the first erase, under a handle not known
        // then. Without this second erase, the registry would keep a pointer to a device that may
        // be deleted next.
        sdk().registry.erase(login_handle);
    }
    // Out of the registry: no reconnection starts another read. The one
    // under way uses the login, so it ends before the logout.
    std::thread recheck;
    {
        std::lock_guard<std::mutex> g(recheck_lock);
        // Moved out under the lock but joined outside it, because the thread takes recheck_lock to
        // end. With `recheck_again` cleared, it stops after the read under way.
        recheck = std::move(recheck_thread);
        recheck_again = false;
    }
    if (recheck.joinable())
        recheck.join();
    // Stays -1 when there was no login or when either SDK call fails. Both calls are made in any
    // case, and after a failure the handle is kept, so the next stop tries again.
    int result = -1;
    const int64_t handle = login_handle;
    if (handle) {
        const bool listenStopped = dhnet_stop_listen(handle);
        const bool loggedOut = dhnet_logout(handle);
        if (listenStopped && loggedOut) {
            login_handle = 0;
            result = 0;
        }
    }
    alarms = {};
    return result;
}

// Type 31 has no kind of its own and gives 0, although device_info_json names it "NVR".
int dh_device::device_kind() const
{
    switch (info.device_type) {
    case 20: return 4;
    case 28: return 6;
    case 46: return 3;
    default: return 0;
    }
}

// `info` holds the answer of the last login attempt and is not reset by stop_connection. Before
// any login it is all zero, which gives "DVR" with counts of 0.
std::string dh_device::device_info_json() const
{
    const char *name = "DVR";
    switch (info.device_type) {
    case 20: name = "IPC"; break;
    case 28: name = "HYDVR"; break;
    case 31: case 46: name = "NVR"; break;
    default: break;
    }
    Json::Value v(Json::objectValue);
    v["AlarmInNum"] = info.alarm_in_count;
    v["AlarmOutNum"] = info.alarm_out_count;
    v["ChannelNum"] = info.channel_count;
    v["device_type"] = name;
    return write_styled(v);
}

void dh_device::register_session(dh_base_instance *instance)
{
    std::lock_guard<std::recursive_mutex> g(session_lock);
    // From here on the device owns the session and deletes it on stop or logout. Registering the
    // same pointer twice changes nothing.
    sessions.emplace(instance, instance);
}

int dh_device::stop_session(dh_base_instance *instance)
{
    {
        std::lock_guard<std::recursive_mutex> g(session_lock);
        // The erase decides who deletes: of two stops for one session, only the first gets past
        // this line, and the second returns 0 without touching the object.
        if (!sessions.erase(instance))
            return 0;
        stopped_searches.erase(std::remove(stopped_searches.begin(), stopped_searches.end(), instance),
                               stopped_searches.end());
    }
    // No longer reachable through the registry, so stopping and deleting need no session_lock, and
    // a slow stop does not hold up the device's other sessions.
    instance->stop();
    delete instance;
    return 0;
}

// About 200 bytes each: some 13 MiB per device at most, the records of 64
// full day searches (one per channel of a large recorder's page).
std::atomic<size_t> dh_device::kept_found_records{64 * 1024};

int dh_device::stop_record_search(dh_base_instance *search)
{
    std::vector<dh_base_instance *> gone;
    {
        std::lock_guard<std::recursive_mutex> g(session_lock);
        if (!sessions.count(search))
            return 0;
        // Stopped under the lock, unlike in stop_session, because the search is still registered
        // here and a logout could otherwise delete it meanwhile.
        search->stop();
        gone = wrapper::keepStoppedSearch(search, stopped_searches, sessions, kept_found_records.load());
    }
    // Deleted after the lock is released, so whatever keepStoppedSearch hands back must already be
    // out of `sessions` and `stopped_searches`.
    for (dh_base_instance *s : gone)
        delete s;
    return 0;
}

bool dh_device::find_record(uint32_t index, found_record &out)
{
    // The lock keeps each session alive while it is asked. Stopped searches that were kept are
    // still in `sessions` and answer too, other kinds fall back on the base class's false, and the
    // first match wins.
    std::lock_guard<std::recursive_mutex> g(session_lock);
    for (auto &s : sessions)
        if (s.first->find_record(index, out))
            return true;
    return false;
}

} // namespace ydh
