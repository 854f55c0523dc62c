#include "hik_device.h"

#include "playback.h"
#include "stopped_searches.h"
#include "wrapper_context.h"
#include "ydjson.h"

#include <QDebug>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace ydhik {

namespace {

// Clears a copy of a secret about to go out of scope; a plain memset of a
// dying local may be left out by the compiler.
void wipe(char *p, size_t n)
{
    volatile char *v = p;
    while (n--)
        *v++ = 0;
}

std::mutex &live_lock()
{
    static std::mutex m;
    return m;
}

std::set<void *> &live_set()
{
    static std::set<void *> s;
    return s;
}

void copy_field(char *out, size_t width, const std::string &text)
{
    // Longer texts are cut to the field, always zero-terminated.
    std::memset(out, 0, width);
    std::memcpy(out, text.data(), std::min(text.size(), width - 1));
}

void on_login_result(int32_t id, uint32_t result, const hik_device_info_ex *info, void *value);
void on_message(int32_t command, const hik_alarmer *alarmer, const char *buffer, uint32_t length, void *);

// Starts the SDK when the program loads and releases it at exit.
struct sdk_start {
    sdk_start()
    {
        sdk(); // the lock and the registry outlive the release below
        NET_DVR_Init();
        debug_line("hik play version: " + std::to_string(PlayM4_GetSdkVersion()) +
                   " hik net version: " + std::to_string(NET_DVR_GetSDKVersion()));
        std::atexit([] { NET_DVR_Cleanup(); });
    }
} const started_at_load;

} // namespace

hik_sdk &sdk()
{
    static hik_sdk *s = new hik_sdk; // kept until the process ends: SDK threads may still ask
    return *s;
}

// ---- helpers ------------------------------------------------------------------------

std::string write_json(const Json::Value &v)
{
    return ydw::write_styled(v);
}

bool parse_json(const char *text, Json::Value &out)
{
    return ydw::parse_object(text, out);
}

int as_int(const Json::Value &v, int def)
{
    int64_t x;
    return ydjson::to_int64(v, x) ? int(x) : def;
}

unsigned as_uint(const Json::Value &v, unsigned def)
{
    // Negative numbers read as their 32-bit pattern, as the SDK's unsigned
    // fields take them.
    int64_t x;
    uint64_t y;
    if (ydjson::to_int64(v, x))
        return unsigned(x);
    return ydjson::to_uint64(v, y) ? unsigned(y) : def;
}

std::string as_text(const Json::Value &v)
{
    return v.isString() ? v.asString() : std::string();
}

int save_player_jpeg(int32_t port, const char *json)
{
    Json::Value v;
    if (!parse_json(json, v))
        return -3;
    std::vector<uint8_t> buffer(2097152, 0);
    uint32_t size = 0;
    if (!PlayM4_GetJPEG(port, buffer.data(), uint32_t(buffer.size()), &size))
        return -1;
    if (FILE *f = std::fopen(as_text(v["picture name"]).c_str(), "wb")) {
        std::fwrite(buffer.data(), 1, size, f);
        std::fclose(f);
    }
    return 0;
}

bool read_time(const std::string &text, hik_time &out)
{
    sdk_date_time t{};
    if (ydw::parse_date_time(text, t) != 0)
        return false;
    out = hik_time{t.year, t.month, t.day, t.hour, t.minute, t.second};
    return true;
}

void write_time(char *buffer, size_t size, const hik_time &t)
{
    std::snprintf(buffer, size, "%04d-%02d-%02d %02d:%02d:%02d", int(t.year), int(t.month), int(t.day), int(t.hour),
                  int(t.minute), int(t.second));
}

void debug_line(const std::string &text)
{
    qDebug().noquote() << QString::fromStdString(text);
}

const char *hik_login_status(uint32_t error)
{
    switch (error) {
    case 1:
        return "password error";
    case 2:
        return "login no right";
    case 5:
        return "over max user";
    case 6:
        return "not support login type";
    case 7:
    case 8:
        return "connect fail";
    case 250:
        return "need active the device";
    default: // 9, 10, 73 and every code not known here
        return "connect closed";
    }
}

device_kind_row device_kind_of(int analog, int digital)
{
    if (analog == 0 && digital > 0)
        return {"NVR", 3};
    if (analog == 1 && digital == 0)
        return {"IPC", 4};
    if (analog > 0 && digital > 0)
        return {"HYDVR", 6};
    return {"DVR", 0};
}

// ---- local recordings of streams ------------------------------------------------------

bool saved_clip::start(int32_t id, const std::string &name)
{
    if (on)
        stop(id);
    file = name;
    parts.clear();
    on = saving = NET_DVR_SaveRealData(id, file.c_str()) != 0;
    return on;
}

void saved_clip::leave(int32_t id)
{
    if (saving)
        NET_DVR_StopSaveRealData(id);
    saving = false;
}

void saved_clip::resume(int32_t id)
{
    if (!on || saving)
        return;
    const std::string part = file + ".part" + std::to_string(parts.size() + 1);
    if (NET_DVR_SaveRealData(id, part.c_str())) {
        parts.push_back(part);
        saving = true;
    } else {
        debug_line("record continue err: " + std::to_string(NET_DVR_GetLastError()));
    }
}

bool saved_clip::stop(int32_t id)
{
    if (!on)
        return false;
    on = false;
    bool ok = true;
    if (saving)
        ok = id != -1 && NET_DVR_StopSaveRealData(id);
    saving = false;
    return join() && ok;
}

bool saved_clip::join()
{
    bool ok = true;
    if (!parts.empty()) {
        FILE *out = std::fopen(file.c_str(), "ab");
        ok = out != nullptr;
        for (const std::string &part : parts) {
            if (FILE *in = out ? std::fopen(part.c_str(), "rb") : nullptr) {
                char buffer[65536];
                size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
                    ok = std::fwrite(buffer, 1, n, out) == n && ok;
                std::fclose(in);
            }
            std::remove(part.c_str());
        }
        if (out)
            ok = std::fclose(out) == 0 && ok;
    }
    parts.clear();
    return ok;
}

// ---- sessions -------------------------------------------------------------------------

hik_base_instance::hik_base_instance(hik_device *o) : owner(o)
{
    std::lock_guard<std::mutex> g(live_lock());
    live_set().insert(this);
}

hik_base_instance::~hik_base_instance()
{
    std::lock_guard<std::mutex> g(live_lock());
    live_set().erase(this);
}

bool hik_base_instance::live(void *instance)
{
    std::lock_guard<std::mutex> g(live_lock());
    return instance && live_set().count(instance);
}

// ---- the device -------------------------------------------------------------------------

hik_device::hik_device()
{
    const int r = NET_DVR_SetDVRMessageCallBack_V30(on_message, this);
    debug_line("regist alaram: " + std::to_string(r));
}

hik_device::~hik_device()
{
    end_retries();
}

void hik_device::register_session(hik_base_instance *instance)
{
    std::lock_guard<std::mutex> g(session_lock);
    sessions[instance] = instance;
}

int hik_device::stop_session(hik_base_instance *instance)
{
    {
        std::lock_guard<std::mutex> g(session_lock);
        if (!sessions.erase(instance))
            return 0;
        stopped_searches.erase(std::remove(stopped_searches.begin(), stopped_searches.end(), instance),
                               stopped_searches.end());
    }
    instance->stop();
    delete instance;
    return 0;
}

// About 200 bytes each: the records of 64 full day searches (one per
// channel of a large recorder's page) at most, per device.
std::atomic<size_t> hik_device::kept_found_records{64 * 1024};

int hik_device::stop_record_search(hik_base_instance *search)
{
    std::vector<hik_base_instance *> gone;
    {
        std::lock_guard<std::mutex> g(session_lock);
        if (!sessions.count(search))
            return 0;
        search->stop();
        gone = wrapper::keepStoppedSearch(search, stopped_searches, sessions, kept_found_records.load());
    }
    for (hik_base_instance *s : gone) {
        s->stop();
        delete s;
    }
    return 0;
}

void hik_device::stop_sessions()
{
    std::map<hik_base_instance *, hik_base_instance *> gone;
    {
        std::lock_guard<std::mutex> g(session_lock);
        gone.swap(sessions);
        stopped_searches.clear();
    }
    for (auto &s : gone) {
        s.first->stop();
        delete s.first;
    }
}

void hik_device::logout()
{
    end_retries();
    {
        std::lock_guard<std::recursive_mutex> g(sdk().lock);
        sdk().registry.erase(this);
        sdk().attempts.erase(login_attempt);
        login_attempt = 0;
        logged_in = false;
        status = nullptr;
        message = nullptr;
        user = nullptr;
    }
    if (user_id >= 0) {
        if (alarm_handle >= 0) {
            NET_DVR_CloseAlarmChan_V30(alarm_handle);
            alarm_handle = -1;
        }
        NET_DVR_Logout(user_id);
    }
    user_id = -1;
    std::memset(login.password, 0, sizeof login.password);
}

int hik_device::start_connection(const char *json, sdk_status_callback st, sdk_message_callback msg, void *u)
{
    stop_sessions();
    logout();
    Json::Value v;
    if (!parse_json(json, v))
        return -3;
    const std::string address = as_text(v["ip or id"]);
    const uint16_t port = uint16_t(as_uint(v["media port"]));
    std::memset(&info, 0, sizeof info);
    std::memset(&login, 0, sizeof login);
    copy_field(login.address, sizeof login.address, address);
    copy_field(login.user, sizeof login.user, as_text(v["user"]));
    copy_field(login.password, sizeof login.password, as_text(v["password"]));
    login.port = port;
    login.async = 1;
    login.callback = on_login_result;
    {
        std::lock_guard<std::recursive_mutex> g(sdk().lock);
        status = st;
        message = msg;
        user = u;
        // Registered before the SDK is asked, so that a quick answer finds it.
        sdk().registry.emplace(this, -1);
    }
    {
        std::lock_guard<std::mutex> g(retry_mu);
        retry_due = false;
        retry_end = false;
    }
    retry_worker = std::thread([this] { retry_logins(); });
    send_login();
    return 0;
}

std::atomic<int> hik_device::login_retry_ms{8000};

// One login attempt under a number of its own: only the answer to the newest
// one counts.
void hik_device::send_login()
{
    // The answer of an earlier attempt clears the password under the lock
    // (on the callback's thread) while a retry may be starting here: the SDK
    // is handed a copy taken under the lock, wiped once the SDK has it.
    hik_login_record attempt{};
    {
        std::lock_guard<std::recursive_mutex> g(sdk().lock);
        if (!sdk().registry.count(this))
            return;
        sdk().attempts.erase(login_attempt);
        login_attempt = ++sdk().last_attempt;
        sdk().attempts[login_attempt] = this;
        login.user_value = reinterpret_cast<void *>(login_attempt);
        attempt = login;
    }
    hik_device_info_ex ignored{};
    NET_DVR_Login_V40(&attempt, &ignored);
    wipe(attempt.password, sizeof attempt.password);
}

void hik_device::ask_login_again()
{
    {
        std::lock_guard<std::mutex> g(retry_mu);
        retry_due = true;
    }
    retry_cv.notify_all();
}

void hik_device::retry_logins()
{
    std::unique_lock<std::mutex> l(retry_mu);
    for (;;) {
        retry_cv.wait(l, [&] { return retry_end || retry_due; });
        if (retry_end)
            return;
        retry_due = false;
        if (retry_cv.wait_for(l, std::chrono::milliseconds(login_retry_ms.load()), [&] { return retry_end; }))
            return;
        l.unlock();
        send_login();
        l.lock();
    }
}

void hik_device::end_retries()
{
    {
        std::lock_guard<std::mutex> g(retry_mu);
        retry_end = true;
    }
    retry_cv.notify_all();
    if (retry_worker.joinable())
        retry_worker.join();
}

int hik_device::stop_connection()
{
    stop_sessions();
    logout();
    return 0;
}

void hik_device::on_login(int32_t id, const hik_device_info_ex *record)
{
    user_id = id;
    if (record)
        std::memcpy(&info, &record->info, sizeof info);
    logged_in = true;
    debug_line("hik dev angnum: " + std::to_string(info.analog_count) + " dig num: " + std::to_string(info.ip_count) +
               " angstart: " + std::to_string(info.first_analog) + " dig start: " + std::to_string(info.first_digital));
    if (alarm_handle < 0) {
        uint8_t setup[20] = {};
        const uint32_t size = sizeof setup;
        std::memcpy(setup, &size, 4);
        alarm_handle = NET_DVR_SetupAlarmChan_V41(id, setup);
        if (alarm_handle < 0)
            debug_line("NET_DVR_SetupAlarmChan_V41 error, %d" + std::to_string(NET_DVR_GetLastError()));
    }
    debug_line("set alaram :set_login_rsp");
}

void hik_device::report_login_status(bool success)
{
    if (!status)
        return;
    const std::string text = ydw::status_json(success ? "success" : hik_login_status(NET_DVR_GetLastError()));
    status(text.c_str(), user);
}

namespace {

void on_login_result(int32_t id, uint32_t result, const hik_device_info_ex *info, void *value)
{
    {
        std::lock_guard<std::recursive_mutex> g(sdk().lock);
        // Only the answer of the device's current start counts; one of a start
        // that was stopped or replaced since is given back below.
        auto attempt = sdk().attempts.find(reinterpret_cast<uintptr_t>(value));
        hik_device *d = attempt != sdk().attempts.end() ? attempt->second : nullptr;
        auto entry = d ? sdk().registry.find(d) : sdk().registry.end();
        if (entry != sdk().registry.end()) {
            if (result == 1) {
                entry->second = id;
                d->on_login(id, info);
                // HCNetSDK keeps the login alive from here: no more attempts,
                // and the password is needed no longer.
                std::memset(d->login.password, 0, sizeof d->login.password);
            } else {
                const uint32_t error = NET_DVR_GetLastError();
                if (error == 1 || error == 2)
                    std::memset(d->login.password, 0, sizeof d->login.password);
                else
                    d->ask_login_again(); // the device may be back at the next try
            }
            d->report_login_status(result == 1);
            return;
        }
    }
    // The connection was stopped or started again meanwhile: the login nobody
    // waits for is given back instead of staying open on the device.
    if (result == 1 && id >= 0)
        NET_DVR_Logout(id);
}

void on_message(int32_t command, const hik_alarmer *alarmer, const char *buffer, uint32_t length, void *)
{
    if (!alarmer || !alarmer->user_id_valid)
        return;
    std::lock_guard<std::recursive_mutex> g(sdk().lock);
    for (auto &entry : sdk().registry) {
        hik_device *d = entry.first;
        if (entry.second != alarmer->user_id || !d->logged_in || !d->message)
            continue;
        if (command == HIK_MSG_EXCEPTION) {
            d->report_channel_states();
        } else if (command == HIK_MSG_ALARM || command == HIK_MSG_ALARM_V30) {
            d->report_alarms(alarm_entries(command, buffer, length, d->info));
        }
    }
}

} // namespace

Json::Value alarm_entries(int32_t command, const char *buffer, uint32_t length, const hik_device_info &info)
{
    if (command == HIK_MSG_ALARM) {
        uint8_t rec[kHikAlarmSize] = {};
        if (buffer)
            std::memcpy(rec, buffer, std::min<size_t>(length, sizeof rec));
        uint32_t type, input;
        std::memcpy(&type, rec, 4);
        std::memcpy(&input, rec + kHikAlarmInputAt, 4);
        return alarm_flag_entries(type, input, rec + 88, 16, 4, info);
    }
    if (command == HIK_MSG_ALARM_V30) {
        uint8_t rec[kHikAlarmV30Size] = {};
        if (buffer)
            std::memcpy(rec, buffer, std::min<size_t>(length, sizeof rec));
        uint32_t type, input;
        std::memcpy(&type, rec, 4);
        std::memcpy(&input, rec + kHikAlarmInputAt, 4);
        return alarm_flag_entries(type, input, rec + 168, 64, 1, info);
    }
    return Json::Value(Json::arrayValue);
}

void hik_device::report_alarms(const Json::Value &list)
{
    if (!list.empty() && logged_in && message) {
        Json::Value o;
        o["data"] = list;
        message("OtherSDKAlarmStatus", write_json(o).c_str(), user);
    }
}

Json::Value alarm_flag_entries(uint32_t type, uint32_t input, const uint8_t *channels, size_t channel_count,
                               size_t width, const hik_device_info &info)
{
    const char *key = nullptr;
    const uint8_t *flags = channels;
    size_t count = channel_count;
    switch (type) {
    case 0: {
        // An alarm input names itself: its number is the alarm's index, as
        // the inputs of the other backends are counted. The output flags say
        // which relays the device switched in answer, not which input fired,
        // and the channel formula made an NVR's inputs negative.
        Json::Value list(Json::arrayValue);
        if (input < info.alarm_in_count) { // beyond the device's inputs it names nothing
            Json::Value entry;
            entry["channel"] = int(input);
            entry["io"] = 1;
            list.append(entry);
        }
        return list;
    }
    case 2:
        key = "video loss";
        break;
    case 3:
        key = "motion";
        break;
    case 6:
        key = "vt";
        break;
    case 1:
    case 4:
    case 5:
        return Json::Value(Json::arrayValue); // disk states: not reported
    default:
        break;
    }
    const int analog = info.analog_count;
    Json::Value list(Json::arrayValue);
    for (size_t i = 0; i < count; ++i) {
        uint32_t flag = 0;
        std::memcpy(&flag, flags + i * width, width);
        if (flag != 1)
            continue;
        debug_line("alarm ch: " + std::to_string(i) + " ang ch: " + std::to_string(analog) +
                   " dig start: " + std::to_string(info.first_digital));
        const int channel = int(i) < analog ? int(i) : analog + int(i) - info.first_digital + 1;
        if (key) {
            Json::Value entry;
            entry["channel"] = channel;
            entry[key] = 1;
            list.append(entry);
        }
    }
    return list;
}

int hik_device::report_channel_states()
{
    std::lock_guard<std::recursive_mutex> g(sdk().lock);
    if (!message)
        return -1;
    std::vector<uint8_t> condition(kHikWorkStateConditionSize, 0);
    std::vector<uint8_t> result(kHikWorkStateSize, 0);
    const uint32_t cs = uint32_t(condition.size()), rs = uint32_t(result.size());
    std::memcpy(condition.data(), &cs, 4);
    std::memcpy(result.data(), &rs, 4);
    uint32_t item = 1;
    if (!NET_DVR_GetDeviceConfig(user_id, HIK_GET_WORK_STATE, 1, condition.data(), cs, &item, result.data(), rs) ||
        item != 0)
        return -1;
    const int analog = info.analog_count, digital = info.ip_count;
    const size_t fit = (kHikWorkStateSize - kHikWorkStateChannelsAt) / kHikWorkStateEntrySize;
    Json::Value list(Json::arrayValue);
    for (size_t i = 0; i < size_t(analog + digital) && i < fit; ++i) {
        const uint8_t *entry = result.data() + kHikWorkStateChannelsAt + i * kHikWorkStateEntrySize;
        uint32_t number;
        std::memcpy(&number, entry + 888, 4);
        Json::Value e;
        if (entry[1] == 0 && number < uint32_t(info.first_digital + digital)) {
            e["online"] = 1;
            e["dwChannelNo"] = number;
        } else {
            e["online"] = 0;
        }
        list.append(e);
    }
    if (!list.empty() && logged_in) {
        Json::Value o;
        o["channel status"] = list;
        message("YdSDKChannelStatusEx", write_json(o).c_str(), user);
    }
    return 0;
}

int hik_device::device_kind() const
{
    return device_kind_of(info.analog_count, info.ip_count).code;
}

std::string hik_device::device_info_json()
{
    const device_kind_row kind = device_kind_of(info.analog_count, info.ip_count);
    info.device_type = uint8_t(kind.code);
    Json::Value o;
    o["AlarmInNum"] = info.alarm_in_count;
    o["AlarmOutNum"] = info.alarm_out_count;
    o["AnalogChNum"] = info.analog_count;
    o["AudioNum"] = info.audio_count;
    o["ChannelNum"] = channel_count();
    o["device_type"] = kind.name;
    return write_json(o);
}

int hik_device::sdk_channel(int c) const
{
    const int analog = info.analog_count, digital = info.ip_count;
    if (digital > 0 && analog == 0)
        return c + info.first_digital;
    if (digital == 0 && analog > 0)
        return c + info.first_analog;
    return c < analog ? c + info.first_analog : info.first_digital + (c - analog);
}

bool hik_device::channel_has_substream(int32_t id, int channel)
{
    if (id == -1)
        return false;
    char request[500];
    std::snprintf(request, sizeof request,
                  "<?xml version=\"1.0\" encoding=\"utf-8\" ?><ChannelInputAbility "
                  "version=\"2.0\"><channelNO>%d</channelNO></ChannelInputAbility>",
                  channel);
    std::vector<char> answer(2097152, 0);
    if (!NET_DVR_GetDeviceAbility(id, HIK_CHANNEL_INPUT_ABILITY, request, uint32_t(std::strlen(request)),
                                  answer.data(), uint32_t(answer.size())))
        return false;
    answer.back() = 0;
    return std::strstr(answer.data(), "<recordPlanAbility opt=\"substream\"/>") != nullptr;
}

} // namespace ydhik

using namespace ydhik;

namespace {
hik_device *device_of(void *context)
{
    return static_cast<hik_device *>(context);
}
} // namespace

extern "C" {

void *hik_api_create_device_context(void)
{
    return new hik_device;
}

int hik_api_destroy_device_context(void *context)
{
    if (!context)
        return -4;
    // A connection still running is stopped first: the registry must not
    // keep a device that is gone.
    hik_device *d = device_of(context);
    d->stop_connection();
    delete d;
    return 0;
}

int hik_api_start_connection(const connection_request *request)
{
    if (!request || !request->context)
        return -4;
    return device_of(request->context)->start_connection(request->json, request->status, request->message, request->user);
}

int hik_api_stop_connection(void *context)
{
    return context ? device_of(context)->stop_connection() : -4;
}

int hik_api_get_device_info(void *context, char *buffer, int size)
{
    if (!context)
        return -4;
    const std::string text = device_of(context)->device_info_json();
    if (!buffer || text.empty() || int(text.size()) >= size)
        return -6;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

int hik_api_get_device_type(void *context)
{
    return context ? device_of(context)->info.device_type : -1;
}

int hik_api_get_channel_count(void *context)
{
    return context ? device_of(context)->channel_count() : -1;
}

int hik_api_get_analog_channel_count(void *context)
{
    return context ? device_of(context)->info.analog_count : -1;
}

int hik_api_send_simple_cmd(void *context, const simple_cmd_record *record)
{
    if (!context || !record || record->main_cmd != 611)
        return -1;
    return device_of(context)->report_channel_states();
}

int hik_api_stop_session(void *instance)
{
    if (!hik_base_instance::live(instance))
        return -5;
    auto *s = static_cast<hik_base_instance *>(instance);
    if (s->owner)
        return s->owner->stop_session(s);
    const int r = s->stop(); // a local playback stands alone
    delete s;
    return r;
}

int hik_api_stop_device_session(void *instance)
{
    if (!hik_base_instance::live(instance))
        return -5;
    auto *s = static_cast<hik_base_instance *>(instance);
    return s->owner ? s->owner->stop_session(s) : -5;
}

int hik_api_stop_record_search(void *instance)
{
    if (!hik_base_instance::live(instance) || !static_cast<hik_base_instance *>(instance)->owner)
        return -5;
    auto *s = static_cast<hik_base_instance *>(instance);
    return s->is_record_search() ? s->owner->stop_record_search(s) : 0;
}

#define HIK_INSTANCE_CALL(call)                                 \
    if (!hik_base_instance::live(instance))                     \
        return -5;                                              \
    return static_cast<hik_base_instance *>(instance)->call

int hik_api_switch_stream(void *instance, const char *json) { HIK_INSTANCE_CALL(switch_stream(json)); }
int hik_api_play_seek(void *instance, const char *json) { HIK_INSTANCE_CALL(seek(json)); }
int hik_api_play_control(void *instance, const char *json) { HIK_INSTANCE_CALL(play_control(json)); }
int hik_api_play_open_sound(void *instance) { HIK_INSTANCE_CALL(open_sound()); }
int hik_api_play_close_sound(void *instance) { HIK_INSTANCE_CALL(close_sound()); }
int hik_api_play_set_volume(void *instance, unsigned volume) { HIK_INSTANCE_CALL(set_volume(volume)); }
int hik_api_play_capture_picture(void *instance, const char *json) { HIK_INSTANCE_CALL(capture_picture(json)); }
int hik_api_play_start_local_record(void *instance, const char *json) { HIK_INSTANCE_CALL(start_local_record(json)); }
int hik_api_play_stop_local_record(void *instance) { HIK_INSTANCE_CALL(stop_local_record()); }
int hik_api_get_played_time_text(void *instance, char *buffer, int size) { HIK_INSTANCE_CALL(played_time_text(buffer, size)); }
int hik_api_play_next_file(void *instance) { HIK_INSTANCE_CALL(play_next_file()) ? 1 : 0; }

#undef HIK_INSTANCE_CALL

} // extern "C"
