#pragma once
// One decoded stream of the Hikvision stand-in: reads a media file on a
// thread of its own, decodes its video at the scenario's picture rate and
// keeps count of the pictures, their size, the played time and the last
// picture. A live stream loops its clip; a recording ends and tells so.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVFrame;

namespace hiksdk {

class media_stream {
public:
    media_stream(std::string path, bool loop);
    ~media_stream();
    media_stream(const media_stream &) = delete;
    media_stream &operator=(const media_stream &) = delete;

    // Whether the file holds a video stream that can be decoded.
    static bool readable(const std::string &path);
    // Length of the file in milliseconds; 0 when it cannot be read.
    static uint32_t file_duration_ms(const std::string &path);
    // Starts decoding; `online` is asked before each picture and stalls the
    // stream while false; `on_end` runs on the stream's thread when a file
    // that does not loop ends. Neither runs after stop() returned.
    void start(std::function<bool()> online, std::function<void()> on_end);
    void stop();
    bool running() const { return thread_.joinable(); }
    void pause(bool paused);
    // Single-step mode, as the file player's one-by-one: one more picture,
    // then held there until pause(false) (the player's next play).
    void step();
    bool stepping() const { return stepping_; }
    void seek_ms(uint32_t ms);
    // Saves every video packet to `file` from now on; empty stops saving.
    bool save_to(const std::string &file);

    int pictures() const { return pictures_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t played_ms() const { return played_ms_; }
    uint32_t duration_ms() const { return duration_ms_; }
    // The last picture as JPEG; empty before the first.
    std::vector<uint8_t> jpeg();
    // Waits until `n` pictures were decoded; false after `ms`.
    bool wait_pictures(int n, int ms);

private:
    void run();

    const std::string path_;
    const bool loop_;
    std::thread thread_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool stop_ = false;
    bool paused_ = false;
    std::atomic<bool> stepping_{false};
    int steps_ = 0; // pictures still to show in single-step mode
    int64_t seek_ms_ = -1;
    std::function<bool()> online_;
    std::function<void()> on_end_;
    FILE *save_ = nullptr;
    std::atomic<int> pictures_{0}, width_{0}, height_{0};
    std::atomic<uint32_t> played_ms_{0}, duration_ms_{0};
    std::vector<uint8_t> last_jpeg_;
    AVFrame *last_ = nullptr;
};

// Milliseconds between two pictures, from the scenario.
int frame_interval_ms();

} // namespace hiksdk
