// Plays a MediaClip into a window the way a device's stream reaches a
// vendor SDK: frames paced in real time on a thread of their own, decoded and
// drawn by our player library. Speed, pause, single steps, seek, sound,
// snapshots and saving the stream to a file work on the running stream.
//
// Callbacks run on the pump's thread; none runs after stop() has returned,
// and a callback must not stop or destroy its own pump.
#pragma once

#include "media_clip.h"
#include "ydplay.h"

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vendorsim {

// Every decoded picture of every pump: (tag of the pump, width, height, user).
// For tests: they count and size what a stand-in "drew".
using PictureObserver = void (*)(std::uint64_t tag, int width, int height, void *user);
void set_picture_observer(PictureObserver observer, void *user);

class MediaPump {
public:
    struct Options {
        void *window = nullptr;
        bool loop = false;            // live streams start again at the end
        std::uint64_t start_us = 0;   // where in the clip to begin
        std::uint64_t tag = 0;        // handed to the picture observer
        std::uint64_t absolute_us = 0; // wall time of the clip's start
        // After each frame: (played time in the clip, bytes of the file up to it).
        std::function<void(std::uint64_t played_us, std::uint64_t bytes)> progress;
        std::function<void()> end;    // the clip played to its end (not looping)
    };

    MediaPump(std::shared_ptr<const MediaClip> clip, Options options);
    ~MediaPump();
    MediaPump(const MediaPump &) = delete;
    MediaPump &operator=(const MediaPump &) = delete;

    bool start();
    void stop();

    void set_paused(bool paused);
    bool paused() const;
    // Speed as a power of two: 0 normal, +n 2^n times faster, -n slower.
    void set_speed(int steps);
    int speed() const;
    // Shows the next picture while paused.
    void step();
    void seek(std::uint64_t clip_us);
    std::uint64_t played_us() const;
    const MediaClip &clip() const { return *clip_; }

    bool sound(bool on);
    bool set_volume(unsigned volume);
    // Saves the last decoded picture as BMP or, when `bmp` is false, JPEG.
    bool capture(const std::string &path, bool bmp);
    bool start_saving(const std::string &path);
    bool stop_saving();

private:
    void run();
    void feed(const MediaUnit &u, std::uint32_t seq);

    std::shared_ptr<const MediaClip> clip_;
    Options options_;
    YdPlayPort port_ = 0;
    std::thread thread_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool running_ = false;
    bool paused_ = false;
    int steps_wanted_ = 0;
    int speed_ = 0;
    bool rebase_ = true;
    size_t next_ = 0;
    std::uint64_t played_ = 0;
    std::FILE *save_ = nullptr;
    bool save_started_ = false;
    // The last picture (I420 planes, packed) for snapshots.
    std::mutex picture_lock_;
    std::vector<std::uint8_t> picture_;
    int picture_w_ = 0, picture_h_ = 0;

    static void on_picture(const YdPlayPicture *p, void *self);
};

} // namespace vendorsim
