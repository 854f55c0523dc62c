// Device context, login and logout of the ONVIF adapter: the library's
// connection states become the status texts the device object layer knows
// from the maker's SDK, and its event and channel reports become messages.
// Credentials pass to the library and are never written anywhere else.

#include "onvif_device.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

namespace ydo {

namespace {

// Device type words written over the library's after a login, so that the
// device object layer treats the camera like the maker's devices of that size.
constexpr uint32_t kSingleLowType = 0x00010100;
constexpr uint32_t kSingleHighType = 0x4B480401;
constexpr uint32_t kMultiLowType = 0x00120105;
constexpr uint32_t kMultiHighType = 0x59640305;
// The rights block of the record: every right on the first four channels.
constexpr size_t kRightsBegin = 120;
constexpr size_t kRightsEnd = 160;

constexpr int kMotionEvent = 191;
constexpr int kChannelStates = 611;
constexpr size_t kEventRecordSize = 616;
constexpr int kChannelOffered = 2;

const char *connection_text(int code)
{
    switch (code) {
    case 0: return "connecting";
    case 2: case 3: case 4: return "close";
    case 101: return "success";
    case 102: return "user logined";
    case 103: case 104: return "user or password error";
    case 106: return "user no right";
    case 107: return "ip filter";
    case 108: return "max user";
    case 110: return "user disabled";
    case 111: return "force change password";
    case 112: return "force close brower";
    case 113: return "forbidden ip";
    case 121: return "p2p mode";
    case 122: return "relay mode";
    default: return nullptr;
    }
}

void put_u32(unsigned char *p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// Refreshes the device information record after the device answered.
void fill_device_info(onvif_connection &c)
{
    onvif_connection::record_bytes bytes{};
    unsigned char *rec = bytes.data();
    std::memset(rec, 0, kRightsBegin);
    std::memset(rec + kRightsBegin, 0x0F, kRightsEnd - kRightsBegin);
    std::memset(rec + kRightsEnd, 0, kDeviceInfoSize - kRightsEnd);
    const bool read = YdOnvifGetDevInfo(&c.handle, rec, int(kDeviceInfoSize));
    // The library hands back its whole record, rights block zeroed: the
    // rights are set again afterwards, or an ONVIF device would open with no
    // right to preview, play back or move.
    std::memset(rec + kRightsBegin, 0x0F, kRightsEnd - kRightsBegin);
    if (read) {
        const bool single = rec[kChannelCountOffset] == 1;
        put_u32(rec, single ? kSingleLowType : kMultiLowType);
        put_u32(rec + 4, single ? kSingleHighType : kMultiHighType);
    }
    c.set_record(bytes);
}

void on_status(int code, void *user)
{
    std::lock_guard<std::recursive_mutex> g(sdk().lock);
    onvif_connection *c = current_login(user);
    if (!c || !c->status)
        return;
    const char *text = connection_text(code);
    if (code == 101)
        fill_device_info(*c);
    if (text)
        c->status(status_json(text).c_str(), c->user);
    if (code == 101 && c->message) {
        Json::Value channels(Json::arrayValue);
        for (int i = 0; i < c->channel_count(); ++i) {
            Json::Value one(Json::objectValue);
            one["online"] = true;
            channels.append(one);
        }
        if (!channels.empty())
            c->message("YdSDKChannelStatus", write_styled(channels).c_str(), c->user);
    }
}

void on_data(int type, const void *data, unsigned size, void *user)
{
    std::lock_guard<std::recursive_mutex> g(sdk().lock);
    onvif_connection *c = current_login(user);
    if (!c || !c->message || !data)
        return;
    switch (uint16_t(type)) {
    case kMotionEvent:
        c->message("OtherSDKAlarmStatus", write_styled(motion_message(data, size)).c_str(), c->user);
        break;
    case kChannelStates: {
        Json::Value msg;
        if (!channel_states_message(static_cast<const char *>(data), size, c->channel_count(), msg) || !c->logged_in)
            return;
        c->message("YdSDKChannelStatusEx", write_styled(msg).c_str(), c->user);
        break;
    }
    default:
        break;
    }
}

} // namespace

Json::Value motion_message(const void *data, size_t size)
{
    unsigned char rec[kEventRecordSize] = {};
    if (data)
        std::memcpy(rec, data, std::min<size_t>(size, kEventRecordSize));
    uint32_t channel;
    int32_t state;
    std::memcpy(&channel, rec, 4);
    std::memcpy(&state, rec + 4, 4);
    Json::Value entry(Json::objectValue);
    entry["channel"] = channel;
    entry["motion"] = state;
    Json::Value msg(Json::objectValue);
    msg["data"].append(entry);
    return msg;
}

bool channel_states_message(const char *data, size_t size, int channels, Json::Value &msg)
{
    Json::Value report;
    if (!data || !parse_object(data, size, report))
        return false;
    const Json::Value &entries = report["data"];
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < channels; ++i) {
        int state = 0;
        if (entries.isArray() && Json::ArrayIndex(i) < entries.size() && entries[i].isObject())
            state = as_int(entries[i]["ChnStatus"]);
        Json::Value one(Json::objectValue);
        one["online"] = state == kChannelOffered ? 1 : 0;
        list.append(one);
    }
    if (list.empty())
        return false;
    msg = Json::Value(Json::objectValue);
    msg["channel status"] = list;
    return true;
}

namespace {
// 0 not started, 1 started, 2 released or kept for good.
std::atomic<int> g_library{0};
} // namespace

onvif_sdk::onvif_sdk()
{
    // The library's I/O threads and frame pool serve every device; they are
    // started with the adapter's first use and live as long as the process.
    YdOnvifInit();
    g_library = 1;
    // Registered after the start, so that it runs at exit before the
    // process-wide objects the library made as it loaded and started are
    // destroyed.
    std::atexit([] { (void)onvif_api_release_library(); });
}

onvif_sdk &sdk()
{
    static onvif_sdk state;
    return state;
}

onvif_connection *current_login(void *user)
{
    const auto it = sdk().registry.find(reinterpret_cast<uintptr_t>(user));
    return it != sdk().registry.end() && it->second->logged_in ? it->second : nullptr;
}

namespace {
// The connections still ending; never destroyed, as a stop may still run
// while the program exits.
struct pending_stops {
    std::mutex lock;
    std::condition_variable idle;
    int running = 0;
};
pending_stops &stops()
{
    static auto *p = new pending_stops;
    return *p;
}
} // namespace

void stop_connection_later(session_handle **handle)
{
    if (!handle || !*handle)
        return;
    session_handle *h = *handle;
    *handle = nullptr;
    {
        std::lock_guard<std::mutex> g(stops().lock);
        if (stops().running++ == 0) {
            // Once per process: the library's threads are not left running
            // into the program's exit.
            static const bool settled_at_exit = [] {
                return std::atexit([] { (void)onvif_api_settle_stops_at_exit(); }) == 0;
            }();
            (void)settled_at_exit;
        }
    }
    std::thread([h]() mutable {
        YdOnvifConnectionStop(&h);
        std::lock_guard<std::mutex> g(stops().lock);
        if (--stops().running == 0)
            stops().idle.notify_all();
    }).detach();
}

uint32_t onvif_connection::low_type() const
{
    uint32_t v;
    std::lock_guard<std::mutex> g(info_lock);
    std::memcpy(&v, info.data(), 4);
    return v;
}

uint32_t onvif_connection::high_type() const
{
    uint32_t v;
    std::lock_guard<std::mutex> g(info_lock);
    std::memcpy(&v, info.data() + 4, 4);
    return v;
}

int as_int(const Json::Value &v, int def)
{
    return v.isInt() ? v.asInt() : (v.isBool() ? int(v.asBool()) : def);
}

unsigned as_uint(const Json::Value &v, unsigned def)
{
    return v.isUInt() ? v.asUInt() : def;
}

std::string as_text(const Json::Value &v)
{
    return v.isString() ? v.asString() : std::string();
}

int read_request(void *context, const char *json, Json::Value &v)
{
    if (!context)
        return -4;
    return parse_object(json, v) ? 0 : -3;
}

int copy_reply(const std::string &text, char *buffer, int size)
{
    if (!buffer || size < 0 || text.size() > size_t(size))
        return -6;
    std::memcpy(buffer, text.data(), text.size());
    return 0;
}

namespace {
std::mutex &live_lock()
{
    static std::mutex m;
    return m;
}
std::set<void *> &live_instances()
{
    static std::set<void *> s;
    return s;
}
} // namespace

onvif_base_instance::onvif_base_instance()
{
    std::lock_guard<std::mutex> g(live_lock());
    live_instances().insert(this);
}

onvif_base_instance::~onvif_base_instance()
{
    std::lock_guard<std::mutex> g(live_lock());
    live_instances().erase(this);
}

bool onvif_base_instance::live(void *instance)
{
    std::lock_guard<std::mutex> g(live_lock());
    return instance && live_instances().count(instance);
}

void onvif_device::add_session(onvif_base_instance *instance)
{
    std::lock_guard<std::mutex> g(lock);
    sessions[instance] = instance;
}

int onvif_device::stop_session(onvif_base_instance *instance)
{
    {
        std::lock_guard<std::mutex> g(lock);
        if (!sessions.erase(instance))
            return 0;
    }
    instance->stop();
    delete instance;
    return 0;
}

int onvif_device::logout()
{
    std::map<onvif_base_instance *, onvif_base_instance *> stopping;
    {
        std::lock_guard<std::mutex> g(lock);
        stopping.swap(sessions);
        records.clear();
    }
    for (auto &s : stopping) {
        s.second->stop();
        delete s.second;
    }
    session_handle *handle;
    {
        // A callback of this login that runs now ends first; later ones
        // find no login of that number.
        std::lock_guard<std::recursive_mutex> g(sdk().lock);
        sdk().registry.erase(connection.login);
        connection.logged_in = false;
        handle = connection.handle;
        connection.handle = nullptr;
    }
    stop_connection_later(&handle);
    connection.status = nullptr;
    connection.user = nullptr;
    return 0;
}

// The fronts are defined inside the namespace to reach its helpers; C
// linkage gives them their global names.

namespace {
onvif_device *dev(void *context)
{
    return static_cast<onvif_device *>(context);
}
} // namespace

extern "C" {

void *onvif_api_create_device_context(void)
{
    sdk();
    return new onvif_device;
}

int onvif_api_destroy_device_context(void *context)
{
    if (!context)
        return 0;
    dev(context)->logout();
    delete dev(context);
    return 0;
}

int onvif_api_start_connection(const connection_request *request)
{
    if (!request || !request->context)
        return -4;
    onvif_device *d = dev(request->context);
    d->logout();
    Json::Value login;
    if (!parse_object(request->json, login))
        return -3;
    onvif_connection &c = d->connection;
    c.status = request->status;
    c.message = request->message;
    c.user = request->user;
    c.set_record({});

    const std::string address = as_text(login["ip or id"]);
    const std::string user = as_text(login["user"]);
    const std::string password = as_text(login["password"]);
    onvif_connect_param p;
    std::memset(&p, 0, sizeof p);
    p.address = address.c_str();
    p.port = as_int(login["media port"]);
    p.user = user.c_str();
    p.password = password.c_str();
    // The operator's leave for Basic (the password in clear) on this
    // device's plain links; without it only a digest answers a challenge.
    p.basic_allowed = as_int(login["basic_auth_allowed"], 0) != 0 ? 1 : 0;
    {
        std::lock_guard<std::recursive_mutex> g(sdk().lock);
        c.login = ++sdk().last_login;
    }
    p.user_value = reinterpret_cast<void *>(c.login);
    p.reserved3 = 1;
    p.on_data = &on_data;
    p.reserved4 = 1;
    p.on_status = &on_status;
    session_handle *handle = YdOnvifConnectionStart(&p);
    {
        std::lock_guard<std::recursive_mutex> g(sdk().lock);
        c.handle = handle;
        if (handle)
            sdk().registry.emplace(c.login, &c);
        c.logged_in = handle != nullptr;
    }
    return handle ? 0 : -1;
}

int onvif_api_stop_connection(void *context)
{
    return context ? dev(context)->logout() : -4;
}

void onvif_api_settle_stops(void)
{
    std::unique_lock<std::mutex> g(stops().lock);
    stops().idle.wait(g, [] { return stops().running == 0; });
}

int onvif_api_settle_stops_for(int milliseconds)
{
    std::unique_lock<std::mutex> g(stops().lock);
    return stops().idle.wait_for(g, std::chrono::milliseconds(std::max(0, milliseconds)),
                                 [] { return stops().running == 0; })
               ? 1
               : 0;
}

int onvif_api_settle_stops_at_exit(void)
{
    // Long enough for a stop whose camera answers, short enough that a
    // camera holding its answer does not hold the program's exit. One span
    // for the whole exit, however many of its steps ask (the main window's
    // end, then the process's).
    static const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    std::unique_lock<std::mutex> g(stops().lock);
    return stops().idle.wait_until(g, deadline, [] { return stops().running == 0; }) ? 1 : 0;
}

int onvif_api_release_library(void)
{
    int started = 1;
    if (!g_library.compare_exchange_strong(started, 2))
        return 0;
    if (!onvif_api_settle_stops_at_exit())
        return 0;
    YdOnvifRelease();
    return 1;
}

int onvif_api_get_device_info(void *context, char *buffer, int size)
{
    if (!context)
        return -4;
    const onvif_connection &c = dev(context)->connection;
    Json::Value o(Json::objectValue);
    const onvif_connection::record_bytes record = c.record();
    device_record_rows(record.data(), onvif_connection::channel_count_of(record), o);
    const std::string text = write_styled(o);
    if (!buffer || text.empty() || size < 0 || text.size() >= size_t(size))
        return -6;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

int onvif_api_get_device_type(void *context)
{
    if (!context)
        return -1;
    return int((dev(context)->connection.high_type() >> 8) & 0xF);
}

int onvif_api_get_channel_count(void *context)
{
    if (!context)
        return -1;
    return dev(context)->connection.channel_count();
}

int onvif_api_query_abilities(void *context, char *buffer, unsigned size)
{
    if (!context)
        return -4;
    onvif_connection &c = dev(context)->connection;
    if (!c.logged_in || !c.handle)
        return -1;
    onvif_services services{};
    if (!YdOnvifGetServices(&c.handle, &services))
        return -1;
    Json::Value o(Json::objectValue);
    o["FirmwareUpgrade"] = services.http_firmware_upgrade != 0;
    o["SupportOSD"] = services.osd != 0;
    const std::string text = write_styled(o);
    if (!buffer || text.size() > size)
        return -6;
    std::memcpy(buffer, text.data(), text.size());
    return 0;
}

} // extern "C"

} // namespace ydo
