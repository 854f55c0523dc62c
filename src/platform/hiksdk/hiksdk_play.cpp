#include "hiksdk_state.h"

#include <cstring>

using namespace hiksdk;

namespace {

std::shared_ptr<stream_entry> port_of(int32_t port)
{
    auto p = st().ports.find(port);
    return p == st().ports.end() ? nullptr : p->second;
}

// A call recorded for the tests, by the code of the matching playback control.
int note(int32_t port, uint32_t code, bool needs_playing = true)
{
    std::lock_guard<std::mutex> g(st().mu);
    auto e = port_of(port);
    if (!e || !e->opened || (needs_playing && (!e->media || !e->media->running()))) {
        set_error(HIK_ERR_ORDER);
        return 0;
    }
    e->info.controls.push_back(code);
    return 1;
}

struct sadp_state {
    std::mutex mu;
    std::condition_variable cv;
    std::thread thread;
    bool stop = false;
    bool announce = false;
    uint32_t interval = 60;
    hik_sadp_callback callback = nullptr;
    void *user = nullptr;
    std::vector<hik_sadp_device> devices;
    ~sadp_state()
    {
        {
            std::lock_guard<std::mutex> g(mu);
            stop = true;
        }
        cv.notify_all();
        if (thread.joinable())
            thread.join();
    }
};

sadp_state &sadp()
{
    static sadp_state s;
    return s;
}

void sadp_run()
{
    sadp_state &s = sadp();
    std::unique_lock<std::mutex> l(s.mu);
    for (;;) {
        const std::vector<hik_sadp_device> devices = s.devices;
        const hik_sadp_callback cb = s.callback;
        void *user = s.user;
        l.unlock();
        for (const auto &d : devices)
            if (cb)
                cb(&d, user);
        l.lock();
        // The interval counts in seconds: far beyond a test, which asks for
        // the next round itself.
        s.cv.wait_for(l, std::chrono::seconds(s.interval), [&] { return s.stop || s.announce; });
        if (s.stop)
            return;
        s.announce = false;
    }
}

void sadp_end()
{
    sadp_state &s = sadp();
    {
        std::lock_guard<std::mutex> g(s.mu);
        s.stop = true;
    }
    s.cv.notify_all();
    if (s.thread.joinable())
        s.thread.join();
}

} // namespace

namespace hiksdk {

void set_sadp_devices(const std::vector<hik_sadp_device> &devices)
{
    std::lock_guard<std::mutex> g(sadp().mu);
    sadp().devices = devices;
}

void sadp_announce()
{
    {
        std::lock_guard<std::mutex> g(sadp().mu);
        sadp().announce = true;
    }
    sadp().cv.notify_all();
}

} // namespace hiksdk

extern "C" {

uint32_t PlayM4_GetSdkVersion(void)
{
    return 0x07030800;
}

int PlayM4_GetPort(int32_t *port)
{
    if (!port)
        return 0;
    std::lock_guard<std::mutex> g(st().mu);
    auto e = std::make_shared<stream_entry>();
    e->info.handle = st().next_port++;
    e->info.kind = "file";
    st().ports[e->info.handle] = e;
    *port = e->info.handle;
    return 1;
}

int PlayM4_FreePort(int32_t port)
{
    std::shared_ptr<stream_entry> e;
    {
        std::lock_guard<std::mutex> g(st().mu);
        e = port_of(port);
        if (!e)
            return 0;
        e->info.handle = -1;
    }
    if (e->media)
        e->media->stop();
    return 1;
}

int PlayM4_OpenFile(int32_t port, const char *path)
{
    if (!path || !media_stream::readable(path))
        return 0;
    std::lock_guard<std::mutex> g(st().mu);
    auto e = port_of(port);
    if (!e || e->opened || e->info.handle < 0)
        return 0;
    e->path = path;
    e->opened = true;
    e->media.reset(new media_stream(path, false));
    return 1;
}

int PlayM4_CloseFile(int32_t port)
{
    std::shared_ptr<stream_entry> e;
    {
        std::lock_guard<std::mutex> g(st().mu);
        e = port_of(port);
        if (!e || !e->opened)
            return 0;
        e->opened = false;
    }
    e->media->stop();
    return 1;
}

int PlayM4_SetFileEndCallback(int32_t port, hik_file_end_callback callback, void *user)
{
    std::lock_guard<std::mutex> g(st().mu);
    auto e = port_of(port);
    if (!e || e->info.handle < 0)
        return 0;
    e->end_callback = callback;
    e->end_user = user;
    return 1;
}

int PlayM4_Play(int32_t port, void *)
{
    std::shared_ptr<stream_entry> e;
    {
        std::lock_guard<std::mutex> g(st().mu);
        e = port_of(port);
        if (!e || !e->opened)
            return 0;
        e->info.controls.push_back(HIK_PLAY_NORMAL);
    }
    e->media->pause(false);
    if (!e->media->running()) {
        const hik_file_end_callback cb = e->end_callback;
        void *user = e->end_user;
        e->media->start(nullptr, [cb, user, port] {
            if (cb)
                cb(port, user);
        });
    }
    return 1;
}

int PlayM4_Stop(int32_t port)
{
    std::shared_ptr<stream_entry> e;
    {
        std::lock_guard<std::mutex> g(st().mu);
        e = port_of(port);
        if (!e || !e->media)
            return 0;
    }
    e->media->stop();
    return 1;
}

int PlayM4_Pause(int32_t port, uint32_t pause)
{
    if (!note(port, HIK_PLAY_PAUSE))
        return 0;
    std::lock_guard<std::mutex> g(st().mu);
    port_of(port)->media->pause(pause != 0);
    return 1;
}

int PlayM4_Fast(int32_t port)
{
    return note(port, HIK_PLAY_FAST);
}

int PlayM4_Slow(int32_t port)
{
    return note(port, HIK_PLAY_SLOW);
}

// One picture further, then the player holds it until the next play.
int PlayM4_OneByOne(int32_t port)
{
    if (!note(port, HIK_PLAY_FRAME))
        return 0;
    std::lock_guard<std::mutex> g(st().mu);
    port_of(port)->media->step();
    return 1;
}

int PlayM4_PlaySoundShare(int32_t port)
{
    return note(port, HIK_PLAY_SOUND_ON);
}

int PlayM4_StopSoundShare(int32_t port)
{
    return note(port, HIK_PLAY_SOUND_OFF, false);
}

int PlayM4_GetJPEG(int32_t port, uint8_t *buffer, uint32_t size, uint32_t *returned)
{
    std::shared_ptr<stream_entry> e;
    {
        std::lock_guard<std::mutex> g(st().mu);
        e = find_stream(port);
    }
    if (!e || !e->media || !buffer)
        return 0;
    const std::vector<uint8_t> jpeg = e->media->jpeg();
    if (jpeg.empty() || jpeg.size() > size)
        return 0;
    std::memcpy(buffer, jpeg.data(), jpeg.size());
    if (returned)
        *returned = uint32_t(jpeg.size());
    return 1;
}

int PlayM4_SetPlayedTimeEx(int32_t port, uint32_t ms)
{
    std::lock_guard<std::mutex> g(st().mu);
    auto e = port_of(port);
    if (!e || !e->opened || !e->media->running())
        return 0;
    const uint32_t duration = e->media->duration_ms();
    if (duration && ms > duration)
        return 0;
    e->media->seek_ms(ms);
    return 1;
}

uint32_t PlayM4_GetPlayedTimeEx(int32_t port)
{
    std::lock_guard<std::mutex> g(st().mu);
    auto e = port_of(port);
    return e && e->opened ? e->media->played_ms() : 0;
}

uint32_t PlayM4_GetFileTime(int32_t port)
{
    std::string path;
    {
        std::lock_guard<std::mutex> g(st().mu);
        auto e = port_of(port);
        if (!e || !e->opened)
            return 0;
        path = e->path;
    }
    return media_stream::file_duration_ms(path) / 1000;
}

int PlayM4_GetSystemTime(int32_t port, hik_time *time)
{
    std::lock_guard<std::mutex> g(st().mu);
    auto e = port_of(port);
    if (!e || !e->opened || !time)
        return 0;
    auto t = st().file_times.find(e->path);
    if (t == st().file_times.end())
        return 0;
    *time = from_seconds(to_seconds(t->second) + e->media->played_ms() / 1000);
    return 1;
}

int SADP_Start_V30(hik_sadp_callback callback, int, void *user)
{
    sadp_end();
    sadp_state &s = sadp();
    {
        std::lock_guard<std::mutex> g(s.mu);
        s.stop = false;
        s.announce = false;
        s.callback = callback;
        s.user = user;
    }
    s.thread = std::thread(sadp_run);
    return 1;
}

int SADP_Stop(void)
{
    sadp_end();
    return 1;
}

int SADP_Clearup(void)
{
    sadp_end();
    return 1;
}

int SADP_SetAutoRequestInterval(uint32_t interval)
{
    std::lock_guard<std::mutex> g(sadp().mu);
    sadp().interval = interval;
    return 1;
}

} // extern "C"
