#pragma once
// Steps every session of the wrapper takes the same way: keeping a session
// that started, handing the player its window, and passing states and texts
// to the caller while the session runs.

#include "wrapper_context.h"

#include "ydplay.h"

#include <cstring>
#include <mutex>

namespace ydw {

// Keeps a session whose start returned 0 (registered with its device
// context, so that a logout stops it) and deletes one that did not start.
inline void *keep_if_started(wrapper_device_context *context, base_instance *session, int startResult)
{
    if (startResult != 0) {
        delete session;
        return nullptr;
    }
    context->register_instance(session);
    return session;
}

// Hands the player the window it draws into, with the decoding choice and
// the names its log lines carry (`logName` may be null).
inline void set_player_window(YdPlayPort player, void *window, bool disableHardwareDecode, const char *logName,
                              uint32_t channel)
{
    YdPlayWndInfo wnd;
    std::memset(&wnd, 0, sizeof wnd);
    wnd.disable_hardware_decode = disableHardwareDecode ? 1 : 0;
    wnd.log_name = logName;
    wnd.channel = channel;
    YdPlaySetPlayWndEx(player, window, &wnd);
}

// Passes a text to the caller as it is, while the session runs. The
// callback and its pointer are read under the session's lock, which the
// stop holds while it clears them: nothing reaches the caller after a stop.
inline void forward_text(base_instance &session, sdk_status_callback const &callback, void *const &user,
                         const char *text)
{
    std::lock_guard<std::recursive_mutex> g(session.lock);
    if (session.running && text && callback)
        callback(text, user);
}

// The same for a state, sent as {"status": text}.
inline void forward_status(base_instance &session, sdk_status_callback const &callback, void *const &user,
                           const char *text)
{
    std::lock_guard<std::recursive_mutex> g(session.lock);
    if (!session.running || !text || !callback)
        return;
    callback(status_json(text).c_str(), user);
}

// Marks the session stopped under its lock: a callback that takes the lock
// after this sees the session stopped.
inline void mark_stopped(base_instance &session)
{
    std::lock_guard<std::recursive_mutex> g(session.lock);
    session.running = 0;
}

// Sets the caller's callback and pointer (nulls forget them) under the
// session's lock, under which the callbacks read them.
template <class Callback>
void set_caller(base_instance &session, Callback &slot, void *&userSlot, Callback callback, void *user)
{
    std::lock_guard<std::recursive_mutex> g(session.lock);
    slot = callback;
    userSlot = user;
}

} // namespace ydw
