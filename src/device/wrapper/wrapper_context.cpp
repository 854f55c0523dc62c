#include "wrapper_context.h"
#include "search_record.h"

#include "ydjson.h"

#include "ydnet.h"
#include "ydnet_param.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>

namespace ydw {

// ---- call log -------------------------------------------------------------------

namespace {
std::mutex g_logLock;
FILE *g_log = nullptr;
std::atomic<bool> g_logOpen{false};
} // namespace

bool open_call_log(const std::string &path)
{
    std::lock_guard<std::mutex> g(g_logLock);
    if (g_log)
        std::fclose(g_log);
    g_log = std::fopen(path.c_str(), "a");
    g_logOpen = g_log != nullptr;
    return g_log != nullptr;
}

void close_call_log()
{
    std::lock_guard<std::mutex> g(g_logLock);
    if (g_log)
        std::fclose(g_log);
    g_log = nullptr;
    g_logOpen = false;
}

bool call_log_open() { return g_logOpen; }

void print_message(const char *format, ...)
{
    if (!g_logOpen)
        return;
    char line[256];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const int prefix = std::snprintf(line, sizeof line, "[%04d-%02d-%02d %02d:%02d:%02d] ", tm.tm_year + 1900,
                                     tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    if (prefix <= 0 || size_t(prefix) >= sizeof line)
        return;
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(line + prefix, sizeof line - size_t(prefix), format, ap);
    va_end(ap);
    if (n <= 0 || size_t(n) >= sizeof line - size_t(prefix))
        return; // empty or cut: the whole line is dropped
    std::lock_guard<std::mutex> g(g_logLock);
    if (!g_log)
        return;
    std::fwrite(line, 1, size_t(prefix + n), g_log);
    std::fflush(g_log);
}

std::string open_call_log_from_ini(const std::string &iniPath)
{
    std::ifstream in(iniPath);
    if (!in)
        return {};
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 255)
            line.resize(255);
        const size_t key = line.find("log_path");
        if (key == std::string::npos)
            continue;
        const size_t eq = line.find('=', key);
        if (eq == std::string::npos)
            return {};
        std::string value;
        for (char c : line.substr(eq + 1))
            if (c != ' ' && c != '\r' && c != '\n')
                value += c;
        if (value.empty())
            return {};
        size_t cut = value.rfind('\\');
        if (cut == std::string::npos)
            cut = value.rfind('/');
        if (cut == std::string::npos)
            return {};
        // The folder keeps the writer's own separator; the file name is
        // joined with '/' on this platform.
        const std::string path = value.substr(0, cut) + "/YdWrapper.txt";
        return open_call_log(path) ? path : std::string();
    }
    return {};
}

// ---- JSON helpers -----------------------------------------------------------------

std::string write_styled(const Json::Value &v)
{
    Json::StreamWriterBuilder b;
    return Json::writeString(b, v);
}

std::string write_compact(const Json::Value &v)
{
    Json::StreamWriterBuilder b;
    b["commentStyle"] = "None";
    b["indentation"] = "";
    return Json::writeString(b, v);
}

bool parse_object(const char *text, size_t length, Json::Value &out)
{
    return ydjson::parse_object(text, length, out);
}

bool parse_object(const char *text, Json::Value &out)
{
    return text && parse_object(text, std::strlen(text), out);
}

std::string status_json(const char *text)
{
    Json::Value v(Json::objectValue);
    v["status"] = text;
    return write_styled(v);
}

// ---- sessions ---------------------------------------------------------------------

base_instance::base_instance(wrapper_device_context *ctx, const char *kindName)
    : context(ctx), kind_name(kindName ? kindName : "")
{
    if (ctx)
        device_log_name = ctx->connection.name;
}

base_instance::~base_instance() = default;

namespace {
// Installed by the parameter framework on its thread, read by the threads
// that ask the device (the message worker, device workers).
std::atomic<param_query_entry> g_paramQuery{nullptr};
std::atomic<param_set_entry> g_paramSet{nullptr};
std::atomic<param_temp_entry> g_paramTemp{nullptr};
} // namespace

void set_param_entries(param_query_entry query, param_set_entry set)
{
    g_paramQuery = query;
    g_paramSet = set;
}

void set_param_temp_entry(param_temp_entry temp)
{
    g_paramTemp = temp;
}

namespace {
thread_local std::string t_setRefusal;
} // namespace

void note_set_refusal(std::string why) { t_setRefusal = std::move(why); }

std::string take_set_refusal()
{
    std::string why;
    why.swap(t_setRefusal);
    return why;
}

namespace {
std::atomic<uint64_t> g_nextContextSerial{1};
} // namespace

wrapper_device_context::wrapper_device_context() : serial(g_nextContextSerial++)
{
    remote_test = new CParamRemoteTest(this);
}

wrapper_device_context::~wrapper_device_context()
{
    logout();
    delete remote_test;
}

void wrapper_device_context::register_instance(base_instance *instance)
{
    std::lock_guard<context_lock> g(lock);
    registry.insert(instance);
}

int wrapper_device_context::login(const connection_request &request)
{
    logout();
    const int result = connection.start(request.json, request.status, request.message, request.alarm, request.user);
    password = connection.password;
    return result;
}

int wrapper_device_context::logout()
{
    std::lock_guard<context_lock> g(lock);
    for (base_instance *instance : registry) {
        print_message("[%s] call <logout_clear_instance> name:%s\n", connection.name.c_str(), instance->kind_name.c_str());
        if (instance->is_sync_member()) {
            // Its synchronous group owns it and ends it later: only its device
            // stream goes with the connection. It leaves this context for
            // good, and the context may be destroyed before the group ends.
            instance->stop_network_stream();
            instance->detach();
            instance->context = nullptr;
            continue;
        }
        instance->stop();
        delete instance;
    }
    registry.clear();
    release_record_copies(this);
    password.clear();
    connection.stop();
    return 0;
}

void wrapper_device_context::reset_connection()
{
    if (!connection.handle)
        return;
    YdNetResetConnection(connection.handle, 0, 0);
    print_message("[%s] call <connection reset_connection> result:success\n", connection.name.c_str());
}

std::string wrapper_device_context::device_info_json()
{
    return connection.device_info_json();
}

// ---- parameter sessions -----------------------------------------------------------

uint32_t wrapper_device_context::start_async_param(const async_param_record &r, bool query)
{
    if (!connection.handle)
        return 0;
    YdNetAsyncParamRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.command = r.command;
    rec.json = r.json;
    rec.jsonLength = r.json_length;
    rec.callback = r.callback;
    rec.user = r.user;
    rec.flag = r.flag;
    return query ? YdNetAsyncStartQueryParamJson(connection.handle, &rec)
                 : YdNetAsyncStartSetParamJson(connection.handle, &rec);
}

int wrapper_device_context::stop_async_param(uint32_t request)
{
    if (!connection.handle)
        return -1;
    YdNetAsyncStopQueryParamJson(connection.handle, request);
    return 0;
}

int wrapper_device_context::query_temporary_param(const temporary_param_request &r)
{
    if (!connection.handle)
        return -1;
    TemporaryParamRequest rec;
    std::memset(&rec, 0, sizeof rec);
    rec.ParamType = r.main_cmd;
    rec.SubType = r.sub_cmd;
    if (r.data_length > 0 && r.data) {
        rec.Input = r.data;
        rec.InputSize = r.data_length;
    }
    rec.Output = r.reply;
    rec.OutputSize = r.reply_size;
    YdNetQueryTemporaryParam(connection.handle, &rec);
    return 0;
}

int wrapper_device_context::send_simple_cmd(const simple_cmd_record &r)
{
    if (!connection.handle)
        return -1;
    YdNetSimpleCmdRecord rec{};
    rec.mainCmd = r.main_cmd;
    rec.subCmd = r.sub_cmd;
    rec.data = r.data;
    rec.dataLength = r.data_length;
    YdNetSimpleCmd(connection.handle, &rec, r.data);
    return 0;
}

int wrapper_device_context::start_remote_test(int kind, const char *json, sdk_remote_test_callback callback, void *user)
{
    Json::Value v;
    if (!parse_object(json, v))
        return -3;
    const int type = int(int16_t(kind));
    std::pair<sdk_remote_test_callback, void *> earlier{nullptr, nullptr};
    std::pair<sdk_remote_test_callback, void *> earlierLast{nullptr, nullptr};
    bool hadEarlier = false;
    {
        std::lock_guard<std::mutex> g(remote_test_lock);
        earlierLast = {remote_test_callback, remote_test_user};
        auto it = remote_test_callers.find(type);
        if (it != remote_test_callers.end()) {
            earlier = it->second;
            hadEarlier = true;
        }
        remote_test_callback = callback;
        remote_test_user = user;
        remote_test_callers[type] = {callback, user};
    }
    if (remote_test->startTest(kind, v) > 0)
        return 0;
    // Nothing was started for this caller: a test of the same type still
    // running for an earlier caller keeps its reply going there.
    {
        std::lock_guard<std::mutex> g(remote_test_lock);
        auto it = remote_test_callers.find(type);
        if (it != remote_test_callers.end() && it->second == std::make_pair(callback, user)) {
            if (hadEarlier)
                it->second = earlier;
            else
                remote_test_callers.erase(it);
        }
        if (remote_test_callback == callback && remote_test_user == user) {
            remote_test_callback = earlierLast.first;
            remote_test_user = earlierLast.second;
        }
    }
    return -1;
}

void wrapper_device_context::set_async_result_callback(sdk_remote_test_callback callback, void *user)
{
    std::lock_guard<std::mutex> g(remote_test_lock);
    async_result_callback = callback;
    async_result_user = user;
}

void sdk_notify_param_json(wrapper_device_context *context, int messageId, int kind, const Json::Value &value)
{
    constexpr int kRemoteTest = 7, kAsyncJsonSet = 5, kAsyncJsonSetMessage = 35;
    const bool asyncSet = kind == kAsyncJsonSet && messageId == kAsyncJsonSetMessage;
    if (!context || (kind != kRemoteTest && !asyncSet))
        return;
    sdk_remote_test_callback callback = nullptr;
    void *user = nullptr;
    {
        std::lock_guard<std::mutex> g(context->remote_test_lock);
        if (asyncSet) {
            callback = context->async_result_callback;
            user = context->async_result_user;
        } else {
            auto it = context->remote_test_callers.find(int(int16_t(messageId)));
            if (it != context->remote_test_callers.end()) {
                callback = it->second.first;
                user = it->second.second;
            }
        }
    }
    if (!callback)
        return;
    const std::string text = write_styled(value);
    callback(messageId, text.c_str(), user);
}

} // namespace ydw

using namespace ydw;

namespace {
wrapper_device_context *ctx(void *p)
{
    return static_cast<wrapper_device_context *>(p);
}
} // namespace

extern "C" {

void *wrapper_create_device_context(void)
{
    return new wrapper_device_context();
}

int wrapper_destroy_device_context(void *context)
{
    delete ctx(context);
    return 0;
}

int wrapper_start_connection(const connection_request *request)
{
    if (!request || !request->context)
        return -4;
    return ctx(request->context)->login(*request);
}

int wrapper_stop_connection(void *context)
{
    if (!context)
        return -4;
    return ctx(context)->logout();
}

int wrapper_reset_connection(void *context, uint64_t, uint64_t)
{
    if (!context)
        return -4;
    ctx(context)->reset_connection();
    return 0;
}

int wrapper_get_device_info(void *context, char *buffer, int size)
{
    if (!context)
        return -4;
    const std::string text = ctx(context)->device_info_json();
    if (!buffer || text.empty() || size <= 0 || text.size() >= size_t(size))
        return -6;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

int wrapper_get_device_type(void *context)
{
    if (!context)
        return -1;
    std::lock_guard<std::mutex> g(ctx(context)->connection.info_lock);
    return ctx(context)->connection.kind();
}

int wrapper_get_channel_count(void *context)
{
    if (!context)
        return -1;
    std::lock_guard<std::mutex> g(ctx(context)->connection.info_lock);
    return ctx(context)->connection.channel_count;
}

int wrapper_get_analog_channel_count(void *context)
{
    if (!context)
        return -1;
    std::lock_guard<std::mutex> g(ctx(context)->connection.info_lock);
    return ctx(context)->connection.analog_channel_count();
}

int wrapper_query_param(void *context, const char *request, char *buffer, int size)
{
    if (!context)
        return -4;
    Json::Value v;
    if (!parse_object(request, v))
        return -3;
    const param_query_entry query = g_paramQuery;
    return query ? query(context, request, buffer, size) : -11;
}

int wrapper_set_param(void *context, const char *request, const char *data)
{
    if (!context)
        return -4;
    Json::Value v;
    if (!parse_object(request, v))
        return -3;
    const param_set_entry set = g_paramSet;
    return set ? set(context, request, data) : -11;
}

int wrapper_query_temporary_param(void *context, const temporary_param_request *request)
{
    if (!context)
        return -4;
    if (const param_temp_entry temp = g_paramTemp)
        return temp(context, request);
    if (request)
        ctx(context)->query_temporary_param(*request);
    return 0;
}

int wrapper_send_simple_cmd(void *context, const simple_cmd_record *record)
{
    if (!context)
        return -4;
    if (record)
        ctx(context)->send_simple_cmd(*record);
    return 0;
}

uint32_t wrapper_start_async_query_param(void *context, const async_param_record *record)
{
    if (!context || !record)
        return 0;
    return ctx(context)->start_async_param(*record, true);
}

uint32_t wrapper_start_async_set_param(void *context, const async_param_record *record)
{
    if (!context || !record)
        return 0;
    return ctx(context)->start_async_param(*record, false);
}

int wrapper_stop_async_param(void *context, uint32_t request)
{
    if (!context || request == 0)
        return -5;
    return ctx(context)->stop_async_param(request);
}

int wrapper_start_remote_test(void *context, int kind, const char *json, sdk_remote_test_callback callback, void *user)
{
    if (!context)
        return -4;
    return ctx(context)->start_remote_test(kind, json, callback, user);
}

int wrapper_stop_instance(void *p)
{
    auto *instance = static_cast<base_instance *>(p);
    if (!instance || !instance->context)
        return -5;
    wrapper_device_context *c = instance->context;
    {
        std::lock_guard<context_lock> g(c->lock);
        auto it = c->registry.find(instance);
        if (it == c->registry.end())
            return 0;
        c->registry.erase(it);
    }
    if (instance->is_sync_member()) {
        instance->detach();
    } else {
        instance->stop();
        delete instance;
    }
    return 0;
}

int wrapper_stop_playback(void *p)
{
    auto *instance = static_cast<base_instance *>(p);
    if (!instance)
        return -5;
    if (instance->context)
        return wrapper_stop_instance(p);
    if (instance->is_sync_member())
        return -5;
    const int result = instance->stop();
    delete instance;
    return result;
}

int wrapper_is_sync_member(void *p)
{
    return p && static_cast<base_instance *>(p)->is_sync_member() ? 1 : 0;
}

int sdk_stop_standalone_instance(void *p)
{
    auto *instance = static_cast<base_instance *>(p);
    if (!instance)
        return -5;
    const int result = instance->stop();
    delete instance;
    return result;
}

int wrapper_switch_stream(void *p, const char *json)
{
    return p ? static_cast<base_instance *>(p)->switch_stream(json) : -5;
}

int wrapper_play_seek(void *p, const char *json)
{
    return p ? static_cast<base_instance *>(p)->seek(json) : -5;
}

int wrapper_play_control(void *p, const char *json)
{
    return p ? static_cast<base_instance *>(p)->play_control(json) : -5;
}

int wrapper_send_instance_message(void *p, const void *data, unsigned length)
{
    return p ? static_cast<base_instance *>(p)->send_message(data, length) : -5;
}

} // extern "C"
