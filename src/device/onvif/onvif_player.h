#pragma once
// What the adapter's live and recorded sessions share: one player of the
// maker's player SDK that decodes and draws the frames the ONVIF library
// hands over, with sound, local recording and snapshots on that player.

#include "onvif_device.h"

namespace ydo {

class onvif_player_session : public onvif_base_instance {
public:
    explicit onvif_player_session(onvif_device *d) : dev(d), handle(d->connection.handle) {}

    int open_sound() override;
    int close_sound() override;
    int start_local_record(const char *json) override;
    int stop_local_record(uint64_t *result) override;
    int capture_picture(const char *json) override;
    YdPlayPort player_port() const override { return player; }
    onvif_device *device() const override { return dev; }

protected:
    // Sends {"status": text} to the caller while the session runs and has a
    // caller; a null text sends nothing.
    void report(const char *text);
    // Stops and destroys the player and forgets the caller.
    void release_player();

    onvif_device *dev;
    session_handle *handle; // the device's library handle, copied at creation
    std::atomic<bool> running{false};
    std::atomic<YdPlayPort> player{0};
    std::atomic<sdk_status_callback> status{nullptr};
    std::atomic<void *> user{nullptr};
    bool recording = false;
    bool sound = false;
};

// The fronts' view of an opaque instance.
inline onvif_base_instance *inst(void *instance)
{
    return static_cast<onvif_base_instance *>(instance);
}

// The stop front of every session that lives in its device's session map:
// -5 for a null instance or one without device, 0 otherwise (also for an
// instance that a logout already stopped and deleted).
int stop_session_front(void *instance);

} // namespace ydo
