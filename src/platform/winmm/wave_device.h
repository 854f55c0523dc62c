#pragma once
// Stand-in for the Windows wave audio devices the cloud library plays and
// captures sound with: a wave-out device that plays prepared blocks in the
// order they are written and marks each one done once played, and a wave-in
// device that fills the blocks given to it in order and hands each filled
// one to a thread's message queue as a data notice. Sound goes to and comes
// from PulseAudio (simple API); for tests a null back end (silence, paced in
// real time) and a file back end (played blocks appended to a file, captured
// blocks read from one) keep the same blocks. The back end is chosen by the
// environment variable YD_CLOUD_AUDIO: "null", "file:<folder>" or anything
// else for PulseAudio. No Qt here.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace winmm {

constexpr int ok = 0;
constexpr int failed = -1;

// Header flags.
constexpr uint32_t header_done = 0x01;
constexpr uint32_t header_prepared = 0x02;
constexpr uint32_t header_in_queue = 0x10;

// Notices a wave-in device posts to its thread.
constexpr unsigned notice_close = 0x3BF;
constexpr unsigned notice_data = 0x3C0;

struct wave_format {
  uint16_t format_tag = 1;  // PCM
  uint16_t channels = 1;
  uint32_t sample_rate = 8000;
  uint32_t average_bytes_per_second = 16000;
  uint16_t block_align = 2;
  uint16_t bits_per_sample = 16;
  uint16_t extra_size = 0;
};

// PCM format with the derived fields filled in.
wave_format pcm_format(int channels, int bits_per_sample, int sample_rate);

struct wave_header {
  uint8_t *data = nullptr;
  uint32_t length = 0;
  uint32_t recorded = 0;
  std::atomic<uint32_t> flags{0};
};

// A thread's message queue: what the capture thread waits on.
class message_queue {
public:
  struct message {
    unsigned id = 0;
    wave_header *header = nullptr;
  };
  void post(unsigned id, wave_header *header);
  // Blocks until a message comes; false once `quit` was called and the
  // queue is empty.
  bool get(message &out);
  void quit();

private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<message> q_;
  bool quit_ = false;
};

// Where sound goes to and comes from.
class back_end {
public:
  virtual ~back_end() = default;
  virtual bool open(const wave_format &format, bool capture) = 0;
  // Plays the bytes; returns when the back end has taken them.
  virtual bool play(const uint8_t *bytes, size_t length) = 0;
  // Fills the bytes with the next captured sound.
  virtual bool capture(uint8_t *bytes, size_t length) = 0;
  virtual void close() = 0;
};
std::unique_ptr<back_end> make_back_end();

// What both devices share: the blocks handed to the device, in order, and
// the driver thread that works through them.
class wave_device {
public:
  wave_device(const wave_device &) = delete;
  wave_device &operator=(const wave_device &) = delete;

  int prepare(wave_header *header);
  int unprepare(wave_header *header);
  bool is_open() const { return open_; }

protected:
  wave_device() = default;
  ~wave_device() = default;
  // Opens the back end and starts `driver` on its own thread.
  int start_driver(const wave_format &format, bool capture, void (wave_device::*driver)());
  // Queues a prepared block behind the others.
  int enqueue(wave_header *header);
  // Marks every queued block done and empties the queue; each block handed
  // back goes to `returned`.
  template <typename F>
  void hand_back(F returned) {
    for (wave_header *h : queue_) {
      h->flags = (h->flags & ~header_in_queue) | header_done;
      returned(h);
    }
    queue_.clear();
  }
  // Stops the driver thread and closes the back end.
  void stop_driver();

  std::unique_ptr<back_end> back_end_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<wave_header *> queue_;
  std::thread driver_;
  bool stop_ = false;
  bool open_ = false;
};

class wave_out : public wave_device {
public:
  wave_out() = default;
  ~wave_out();

  int open(const wave_format &format);
  // Queues a prepared block; it is played after the blocks before it.
  int write(wave_header *header) { return enqueue(header); }
  // Low 16 bits the left channel's volume, high 16 bits the right's.
  int set_volume(uint32_t volume);
  uint32_t volume() const { return volume_.load(); }
  // Stops playing; blocks not yet played are marked done.
  int reset();
  int close();

private:
  void run();
  void scale(uint8_t *bytes, size_t length) const;

  wave_format format_;
  std::atomic<uint32_t> volume_{0xFFFFFFFFu};
};

class wave_in : public wave_device {
public:
  wave_in() = default;
  ~wave_in();

  // Filled blocks and the close notice go to `target`.
  int open(const wave_format &format, message_queue *target);
  int add_buffer(wave_header *header) { return enqueue(header); }
  int start();
  // Stops capturing; blocks not yet filled are returned (data notices).
  int reset();
  int close();

private:
  void run();

  message_queue *target_ = nullptr;
  bool started_ = false;
};

}  // namespace winmm
