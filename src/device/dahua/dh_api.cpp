// The fronts of the Dahua adapter: handle checks, then the device's or the
// session's operation.

#include "dh_device.h"

#include <set>

namespace ydh {

namespace {
// Guards the set below. It is held for one lookup or change at a time, never across a call into a
// session.
std::mutex g_liveLock;
// Built on first use, so the set exists before the first session enters itself, whatever the order
// of static start-up.
std::set<void *> &live_set()
{
    static std::set<void *> s;
    return s;
}

// The handle is only compared with the registered addresses, not read through, so one whose
// session was deleted gives null. The set holds base pointers, so a handle must be a
// dh_base_instance pointer turned into void *.
dh_base_instance *session(void *instance)
{
    return dh_base_instance::live(instance) ? static_cast<dh_base_instance *>(instance) : nullptr;
}

// A plain cast with no registry behind it: the context must come from dh_api_create_device_context
// and not be destroyed yet. The fronts test for null before they use the result.
dh_device *device(void *context)
{
    return static_cast<dh_device *>(context);
}

// Stop of a session that lives in its device's registry.
int stop_through_device(void *instance)
{
    dh_base_instance *s = session(instance);
    if (!s || !s->device)
        return -5;
    return s->device->stop_session(s);
}
} // namespace

dh_base_instance::dh_base_instance(dh_device *owner) : device(owner)
{
    std::lock_guard<std::mutex> g(g_liveLock);
    // Entering here and leaving in the destructor covers every kind of session and every way it is
    // deleted, so no derived class has to register itself.
    live_set().insert(this);
}

dh_base_instance::~dh_base_instance()
{
    std::lock_guard<std::mutex> g(g_liveLock);
    live_set().erase(this);
}

bool dh_base_instance::live(void *instance)
{
    std::lock_guard<std::mutex> g(g_liveLock);
    return instance && live_set().count(instance);
}

} // namespace ydh

using namespace ydh;

extern "C" {

void *dh_api_create_device_context(void)
{
    return new dh_device;
}

int dh_api_destroy_device_context(void *context)
{
    if (!context)
        return -4;
    // The destructor ends the connection first, so this waits for a login still under way.
    delete device(context);
    return 0;
}

int dh_api_start_connection(const connection_request *request)
{
    if (!request || !request->context)
        return -4;
    // A 0 from here means only that the request was taken; the outcome of the login comes through
    // the status callback.
    return device(request->context)->start_connection(*request);
}

int dh_api_stop_connection(void *context)
{
    return context ? device(context)->stop_connection() : -4;
}

int dh_api_get_device_info(void *context, char *buffer, int size)
{
    if (!context)
        return -4;
    const std::string text = device(context)->device_info_json();
    // The terminator needs room too: a text of 100 characters wants a size of at least 101, and at
    // 100 the answer is -6 with the buffer untouched.
    if (!buffer || text.empty() || size <= 0 || text.size() >= size_t(size))
        return -6;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

int dh_api_get_device_type(void *context)
{
    return context ? device(context)->device_kind() : -1;
}

int dh_api_get_channel_count(void *context)
{
    return context ? device(context)->channel_count() : -1;
}

int dh_api_stop_preview(void *instance)
{
    return stop_through_device(instance);
}

int dh_api_stop_download(void *instance)
{
    return stop_through_device(instance);
}

int dh_api_stop_record_search(void *instance)
{
    dh_base_instance *s = session(instance);
    if (!s || !s->device)
        return -5;
    // A live session that is no search is left running and gives 0. A stopped search may stay
    // registered, so its handle can still be live afterwards.
    return s->is_record_search() ? s->device->stop_record_search(s) : 0;
}

int dh_api_stop_playback(void *instance)
{
    dh_base_instance *s = session(instance);
    if (!s)
        return -5;
    // A session with a device belongs to that device's registry, which deletes it. One without a
    // device has no other owner, so it is stopped and deleted here, and the result of its own stop
    // is returned.
    if (s->device)
        return s->device->stop_session(s);
    const int result = s->stop();
    delete s;
    return result;
}

// Expands to a whole function body and expects a parameter called `instance`. A -5 means no live
// session, while -1 is also the base class's answer for an operation the session kind lacks.
#define DH_SESSION_OP(call)                                                                                            \
    dh_base_instance *s = session(instance);                                                                           \
    return s ? s->call : -5;

int dh_api_switch_stream(void *instance, const char *json) { DH_SESSION_OP(switch_stream(json)) }
int dh_api_play_seek(void *instance, const char *json) { DH_SESSION_OP(seek(json)) }
int dh_api_play_control(void *instance, const char *json) { DH_SESSION_OP(play_control(json)) }
int dh_api_play_open_sound(void *instance) { DH_SESSION_OP(open_sound()) }
int dh_api_play_close_sound(void *instance) { DH_SESSION_OP(close_sound()) }
int dh_api_play_set_volume(void *instance, unsigned volume) { DH_SESSION_OP(set_volume(volume)) }
int dh_api_play_capture_picture(void *instance, const char *json) { DH_SESSION_OP(capture_picture(json)) }
int dh_api_play_start_local_record(void *instance, const char *json) { DH_SESSION_OP(start_local_record(json)) }
int dh_api_play_stop_local_record(void *instance) { DH_SESSION_OP(stop_local_record()) }
int dh_api_get_played_time_text(void *instance, char *buffer, int size) { DH_SESSION_OP(played_time_text(buffer, size)) }

uint64_t dh_api_get_played_time(void *instance)
{
    dh_base_instance *s = session(instance);
    return s ? uint64_t(s->played_time()) : 0;
}

bool dh_api_play_next_file(void *instance)
{
    dh_base_instance *s = session(instance);
    return s && s->play_next_file();
}

} // extern "C"
