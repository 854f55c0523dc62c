// The play-library side of the Dahua SDK stand-in: one MediaPump per port.

#include "dhplay.h"
#include "dhsim_state.h"
#include "media_pump.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace {

constexpr int kPorts = 32;

// A port's clip outlives its pump: stopping drops only the pump, so play can start again without
// reopening the file. Access goes through g_lock.
struct Port {
    bool taken = false;
    std::shared_ptr<const vendorsim::MediaClip> clip;
    std::unique_ptr<vendorsim::MediaPump> pump;
    dhplay_file_end_cb end = nullptr;
    void *end_user = nullptr;
};

std::mutex g_lock;
std::array<Port, kPorts> g_ports;

// Turns a caller's number into its port, or null when it is out of range or not taken. Call it
// with g_lock held and use the result under that lock.
Port *port_at(int32_t port)
{
    return port >= 0 && port < kPorts && g_ports[size_t(port)].taken ? &g_ports[size_t(port)] : nullptr;
}

// Stops the port's pump outside the lock: its thread may be waiting to report.
void stop_pump(std::unique_lock<std::mutex> &g, Port &p)
{
    // Moving the pump out first means calls that slip in while the lock is open find no pump, and
    // two stops can't both stop the same one. The port stays taken meanwhile, so it can't be
    // handed out again.
    std::unique_ptr<vendorsim::MediaPump> pump = std::move(p.pump);
    g.unlock();
    if (pump)
        pump->stop();
    g.lock();
}

// Callers log before checking the port, so refused calls appear in the scenario's log too.
void log_call(const char *name, int32_t port)
{
    Json::Value c = dhsim::call(name);
    c["port"] = port;
    dhsim::scenario().log(c);
}

} // namespace

extern "C" {

bool dhplay_get_free_port(int32_t *port)
{
    std::lock_guard<std::mutex> g(g_lock);
    // The lowest free number wins: with 0 and 1 taken the caller gets 2. With all 32 taken the
    // call fails.
    for (int i = 0; i < kPorts; ++i) {
        if (!g_ports[size_t(i)].taken) {
            g_ports[size_t(i)].taken = true;
            if (port)
                *port = i;
            return true;
        }
    }
    return false;
}

bool dhplay_release_port(int32_t port)
{
    std::unique_lock<std::mutex> g(g_lock);
    Port *p = port_at(port);
    if (!p)
        return false;
    stop_pump(g, *p);
    *p = Port{};
    return true;
}

bool dhplay_set_file_end_callback(int32_t port, dhplay_file_end_cb callback, void *user)
{
    std::lock_guard<std::mutex> g(g_lock);
    Port *p = port_at(port);
    if (!p)
        return false;
    p->end = callback;
    p->end_user = user;
    return true;
}

bool dhplay_open_file(int32_t port, const char *path)
{
    // Loading happens before the lock is taken, so a slow file doesn't hold up other ports. If it
    // fails, the port keeps its earlier clip and pump.
    auto clip = path ? vendorsim::MediaClip::load(path) : nullptr;
    std::unique_lock<std::mutex> g(g_lock);
    Port *p = port_at(port);
    if (!p || !clip)
        return false;
    stop_pump(g, *p);
    p->clip = clip;
    return true;
}

bool dhplay_close_file(int32_t port)
{
    std::unique_lock<std::mutex> g(g_lock);
    Port *p = port_at(port);
    if (!p)
        return false;
    stop_pump(g, *p);
    p->clip.reset();
    return true;
}

bool dhplay_play(int32_t port, void *window)
{
    log_call("play", port);
    std::lock_guard<std::mutex> g(g_lock);
    Port *p = port_at(port);
    if (!p || !p->clip)
        return false;
    if (p->pump) { // playing already: back to normal speed
        p->pump->set_speed(0);
        p->pump->set_paused(false);
        return true;
    }
    vendorsim::MediaPump::Options o;
    o.window = window;
    o.tag = uint64_t(port);
    // The callback is copied into the pump's options, so its thread reports without reading the
    // port. A callback set later takes effect only with the next pump.
    const dhplay_file_end_cb end = p->end;
    void *user = p->end_user;
    if (end)
        o.end = [end, user, port] { end(port, user); };
    p->pump.reset(new vendorsim::MediaPump(p->clip, std::move(o)));
    return p->pump->start();
}

bool dhplay_stop(int32_t port)
{
    std::unique_lock<std::mutex> g(g_lock);
    Port *p = port_at(port);
    if (!p)
        return false;
    stop_pump(g, *p);
    return true;
}

// Finds the port's running pump or returns false from the calling function, then runs body with
// g_lock held until that function returns. It declares locals, so use it once per function, and
// body must return a value.
#define WITH_PUMP(port, body)                                                                                          \
    std::lock_guard<std::mutex> g(g_lock);                                                                             \
    Port *p = port_at(port);                                                                                           \
    if (!p || !p->pump)                                                                                                \
        return false;                                                                                                  \
    vendorsim::MediaPump &pump = *p->pump;                                                                             \
    body

bool dhplay_pause(int32_t port, int pause)
{
    log_call(pause ? "pause" : "resume", port);
    WITH_PUMP(port, pump.set_paused(pause != 0); return true;)
}

bool dhplay_fast(int32_t port)
{
    log_call("fast", port);
    // Speed moves one step per call within -4 to 4, with 0 as normal: from 3 it goes to 4 and then
    // stays there.
    WITH_PUMP(port, pump.set_speed(std::min(pump.speed() + 1, 4)); return true;)
}

bool dhplay_slow(int32_t port)
{
    log_call("slow", port);
    WITH_PUMP(port, pump.set_speed(std::max(pump.speed() - 1, -4)); return true;)
}

bool dhplay_one_frame(int32_t port)
{
    log_call("one frame", port);
    WITH_PUMP(port, pump.step(); return true;)
}

bool dhplay_sound_on(int32_t port)
{
    WITH_PUMP(port, pump.sound(true); return true;)
}

bool dhplay_sound_off(int32_t port)
{
    WITH_PUMP(port, pump.sound(false); return true;)
}

bool dhplay_set_volume(int32_t port, int volume)
{
    // Clamping comes before the unsigned cast, since -5 would otherwise turn into a huge volume;
    // here it gives 0, and 150 gives 100.
    WITH_PUMP(port, pump.set_volume(unsigned(std::clamp(volume, 0, 100))); return true;)
}

uint32_t dhplay_get_played_time(int32_t port)
{
    std::lock_guard<std::mutex> g(g_lock);
    Port *p = port_at(port);
    return p && p->pump ? uint32_t(p->pump->played_us() / 1000u) : 0u;
}

uint32_t dhplay_get_file_time(int32_t port)
{
    std::lock_guard<std::mutex> g(g_lock);
    Port *p = port_at(port);
    // Part seconds are dropped: 59,999,999 microseconds give 59.
    return p && p->clip ? uint32_t(std::min<std::uint64_t>(p->clip->duration_us / 1000000u, UINT32_MAX)) : 0u;
}

bool dhplay_set_played_time(int32_t port, uint32_t ms)
{
    Json::Value c = dhsim::call("set played time");
    c["port"] = port;
    c["ms"] = ms;
    dhsim::scenario().log(c);
    // Positions at or past the end are refused: in a 10-second clip 9999 ms seeks and 10000 fails.
    // The product is 64-bit because 32 bits would overflow above 4,294,967 ms.
    WITH_PUMP(port, if (uint64_t(ms) * 1000u >= pump.clip().duration_us) return false; pump.seek(uint64_t(ms) * 1000u);
              return true;)
}

bool dhplay_capture(int32_t port, const char *file, int format)
{
    Json::Value c = dhsim::call("capture");
    c["port"] = port;
    c["format"] = format;
    dhsim::scenario().log(c);
    WITH_PUMP(port, return file && pump.capture(file, format == 0);)
}

} // extern "C"
