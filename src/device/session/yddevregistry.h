#pragma once
// Process-wide registries that make late SDK callbacks safe, the callbacks
// the device object hands to the SDKs, and the helpers that turn a callback
// into a posted event.
//
// The rule: a callback looks its pointer up in the registry under the
// registry's lock and posts only while the pointer is registered, still
// holding the lock; closing unregisters under the same lock before the
// object is stopped and freed. A callback after the unregistration finds
// nothing and is dropped.
//
// Lock order: the device lock guards the device-object, test and local
// playback registries; the session lock guards the session registry and the
// P2P progress receiver. The two are never held together.

#include "devbase.h"

#include <QByteArray>
#include <QList>

#include <functional>

class ydDev;

// What the SDK callbacks hand back for every session a device object opens
// (also used, with a null device, for local playback sessions).
struct ydSessionContext {
    QObject *receiver = nullptr;   // receives the session's events
    void *user = nullptr;          // handed back in the events
    devBase *device = nullptr;     // the device object that opened the session
    int kind = 0;                  // event type of the session's status texts
    void *context = nullptr;       // the device's backend context
    QList<void *> members;         // a synchronous group: the playback sessions it owns

    ydSessionContext() = default;
    ydSessionContext(QObject *receiver, void *user, devBase *device, int kind, void *context)
        : receiver(receiver), user(user), device(device), kind(kind), context(context)
    {
    }
};

// The alarm handling of the program, as far as the device layer uses it. The
// program installs it at start-up; without one, alarm reports are dropped.
class ydDevAlarmHandling {
public:
    virtual ~ydDevAlarmHandling() = default;
    virtual void postRegisterDevice(quint64 deviceKey, int channels, int analogChannels, int alarmChannels,
                                    int magicChannels, int deviceType) = 0;
    virtual void pushAlarmMsg(quint64 deviceKey, int code, const QByteArray &bytes) = 0;
};
// Installs (or, with null, removes) the alarm handling. Takes the device lock,
// so after it returns no callback uses the previous one.
void yd_dev_set_alarm_handling(ydDevAlarmHandling *handling);

// Message code under which HTTP alarm messages reach the alarm handling.
constexpr int kHttpAlarmMessageCode = 65502;

// ---- device objects -----------------------------------------------------------
// A new device object, registered. Login types 6 and 7 are passed as 0 by the caller.
ydDev *yd_dev_create(int loginType);
// Starts the device's connection (its login with `param`) on the connection
// starter thread, after the starts asked for before: starting a connection
// starts the SDK's threads for it, which a list of devices logging in at
// once must not pay for on the GUI thread. Call it once per device object.
void yd_dev_start_login(devBase *device, const ydLoginParam &param);
// Unregisters the device object, drops the parameter queries queued for its
// context, drops its connection start when that has not begun or waits for
// it to return, stops its connection, sets *device to null and deletes it.
// Does nothing for a null reference or a null pointer. Runs on the device
// worker thread.
void yd_dev_destroy(devBase **device);
bool yd_dev_is_registered(const devBase *device);
// The serial the device object was registered under (never reused); 0 when
// it is not registered.
quint64 yd_dev_serial(const devBase *device);
// For a thread other than the device worker that keeps a device object's
// pointer beyond the moment it took it: runs `use` only while the object is
// still registered under `serial`, and yd_dev_destroy waits until `use` has
// returned. `use` must not destroy the object nor wait for the device worker
// thread. Returns whether `use` ran.
bool yd_dev_use(devBase *device, quint64 serial, const std::function<void(devBase *)> &use);
// Sets *flag when the device has a live view or remote playback open.
void yd_dev_has_open_video(const devBase *device, bool *flag);

// ---- sessions -----------------------------------------------------------------
// Kind 1003 (live view) or 1006 (remote playback): opens the session and
// registers it after the open returned. Null on failure or another kind.
void *yd_dev_open_session(devBase *device, int kind, const ydSessionParam &param);
// Record search (1004 by day, 1005 by month), downloads (1009, 1010) and talk
// (1013, 1014): registered with a null handle before the open, so that a
// result the SDK reports before the open returns is delivered.
void *yd_dev_open_task_session(devBase *device, int kind, const QByteArray &options, QObject *receiver, void *user);
// Face sessions: 1033 (alarm reports; receiver and user both `receiver`) or
// 1034 (parameter session). Face sessions and P2P tunnels are registered
// before their open, like the task sessions.
void *yd_dev_open_face_session(devBase *device, int kind, QObject *receiver, void *user);
// Synchronous playback over the first 16 of `handles` (kind 1006).
void *yd_dev_open_sync_session(devBase *device, const QList<void *> &handles, QObject *receiver, void *user);
// P2P tunnel with the caller's event kind.
void *yd_dev_open_p2p_tunnel(devBase *device, const ydP2pTunnelParam &param);
// Most handles a synchronous playback takes.
constexpr int kMaxSyncPlaybackHandles = 16;
bool yd_dev_session_exists(void *handle);
// Removes the session of `handle` and returns its context (null when none);
// the caller frees the context after stopping the SDK session.
ydSessionContext *yd_dev_unregister_session(void *handle);
// True when a registered synchronous group holds the playback `member`.
bool yd_dev_group_holds(void *member);
// Number of registered sessions (diagnostics and tests).
int yd_dev_session_count();

// ---- P2P progress ---------------------------------------------------------------
// Every progress text of the network SDK goes to `receiver` as event 1051.
// A non-null receiver registers yd_dev_p2p_progress_callback with the SDK;
// null only stops the delivery here.
void yd_dev_set_p2p_progress_receiver(QObject *receiver);

// ---- posting helpers (nothing is posted to a null receiver) -------------------------
void post_dev_msg_event(int type, int msgId, const char *text, QObject *receiver, void *user);
void post_dev_data_event(int type, const char *text, QObject *receiver, void *user);

// ---- callbacks handed to the SDKs (each runs on an SDK thread) --------------------------
extern "C" {
void yd_dev_login_callback(const char *text, void *device);
void yd_dev_message_callback(const char *name, const char *text, void *device);
void yd_dev_alarm_callback(int code, const char *bytes, unsigned length, void *device);
void yd_dev_status_callback(const char *text, void *sessionContext);
void yd_dev_face_report_data_callback(const char *bytes, unsigned length, const char *name, void *sessionContext);
void yd_dev_face_report_status_callback(const char *text, void *sessionContext);
void yd_dev_face_param_data_callback(const char *bytes, unsigned length, void *sessionContext);
void yd_dev_face_param_status_callback(const char *text, void *sessionContext);
void yd_dev_remote_test_callback(int code, const char *text, void *testContext);
void yd_dev_upgrade_callback(const char *text, int ignored, void *upgradeContext);
// `user` is the receiver it was registered with; the current receiver is
// looked up under the session lock instead.
void yd_dev_p2p_progress_callback(const char *text, void *user = nullptr);
}
