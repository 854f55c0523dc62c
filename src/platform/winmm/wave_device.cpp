/*
 * Plays and records blocks of PCM sound, with one driver thread per open device between the
 * caller's queue and a back end. enqueue() adds a prepared header, the driver takes the front one,
 * lets the back end play or fill it with the lock released, then marks it done. The mutex guards
 * the queue and the stop flag, and the condition variable wakes the driver when either changes.
 * Closing resets the queue first, then joins the driver, and only then releases the back end.
 */
#include "wave_device.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace winmm {

wave_format pcm_format(int channels, int bits_per_sample, int sample_rate) {
  wave_format f;
  f.format_tag = 1;
  f.channels = static_cast<uint16_t>(channels);
  f.sample_rate = static_cast<uint32_t>(sample_rate);
  f.bits_per_sample = static_cast<uint16_t>(bits_per_sample);
  // A block is one sample for every channel: 16-bit mono at 8000 Hz gives 2 bytes a block and
  // 16000 bytes a second.
  f.block_align = static_cast<uint16_t>(channels * (bits_per_sample / 8));
  f.average_bytes_per_second = f.sample_rate * f.block_align;
  f.extra_size = 0;
  return f;
}

void message_queue::post(unsigned id, wave_header *header) {
  {
    std::lock_guard<std::mutex> lock(m_);
    q_.push_back({id, header});
  }
  cv_.notify_one();
}

bool message_queue::get(message &out) {
  std::unique_lock<std::mutex> lock(m_);
  // The condition is tested under the lock, so a post() or quit() made just before the wait isn't
  // missed.
  cv_.wait(lock, [&] { return quit_ || !q_.empty(); });
  // Messages still queued at quit() are delivered first; false comes only when none is left.
  if (q_.empty()) return false;
  out = q_.front();
  q_.pop_front();
  return true;
}

void message_queue::quit() {
  {
    std::lock_guard<std::mutex> lock(m_);
    quit_ = true;
  }
  cv_.notify_all();
}

namespace {

// The 16-bit rule is what scale() and the PulseAudio format rely on, and the non-zero byte rate
// keeps the pacer from dividing by zero.
bool valid(const wave_format &f) {
  return f.format_tag == 1 && f.channels >= 1 && f.channels <= 8 && f.bits_per_sample == 16 && f.sample_rate >= 1000 &&
         f.sample_rate <= 192000 && f.block_align == f.channels * 2 && f.average_bytes_per_second > 0;
}

// Keeps a back end's blocks at the pace the format plays them.
class pacer {
public:
  void start() { next_ = std::chrono::steady_clock::now(); }
  void wait(const wave_format &f, size_t length) {
    // Deadlines add up from the previous one, not from now, so small oversleeps don't accumulate.
    // At 16000 bytes a second, a block of 1600 bytes moves the deadline by 100 ms.
    next_ += std::chrono::microseconds(uint64_t(length) * 1000000u / f.average_bytes_per_second);
    const auto now = std::chrono::steady_clock::now();
    if (next_ < now - std::chrono::milliseconds(200)) next_ = now;  // fell behind: no burst to catch up
    std::this_thread::sleep_until(next_);
  }

private:
  std::chrono::steady_clock::time_point next_;
};

class null_back_end : public back_end {
public:
  bool open(const wave_format &format, bool) override {
    format_ = format;
    pacer_.start();
    return true;
  }
  bool play(const uint8_t *, size_t length) override {
    pacer_.wait(format_, length);
    return true;
  }
  bool capture(uint8_t *bytes, size_t length) override {
    std::memset(bytes, 0, length);
    pacer_.wait(format_, length);
    return true;
  }
  void close() override {}

private:
  wave_format format_;
  pacer pacer_;
};

// Played sound is appended to "<folder>/play.pcm", captured sound is read
// from "<folder>/capture.pcm" (silence once it has been read through), both
// at the pace the format plays.
class file_back_end : public back_end {
public:
  explicit file_back_end(std::string folder) : folder_(std::move(folder)) {}
  ~file_back_end() override { close(); }
  bool open(const wave_format &format, bool capture) override {
    format_ = format;
    const std::string path = folder_ + (capture ? "/capture.pcm" : "/play.pcm");
    // Playback appends, so sound from earlier opens stays in the file.
    file_ = std::fopen(path.c_str(), capture ? "rb" : "ab");
    pacer_.start();
    // A missing capture file is no failure, as capture() then delivers silence; playback needs its
    // file.
    return capture || file_ != nullptr;
  }
  bool play(const uint8_t *bytes, size_t length) override {
    // Flushing each block lets another reader of the file see it at once.
    const bool written = file_ && std::fwrite(bytes, 1, length, file_) == length && std::fflush(file_) == 0;
    pacer_.wait(format_, length);
    return written;
  }
  bool capture(uint8_t *bytes, size_t length) override {
    size_t got = file_ ? std::fread(bytes, 1, length, file_) : 0;
    // Whatever the file couldn't supply is filled with zeros, so the block is complete even at the
    // end of the file.
    std::memset(bytes + got, 0, length - got);
    pacer_.wait(format_, length);
    return true;
  }
  void close() override {
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }

private:
  std::string folder_;
  wave_format format_;
  std::FILE *file_ = nullptr;
  pacer pacer_;
};

class pulse_back_end : public back_end {
public:
  ~pulse_back_end() override { close(); }
  bool open(const wave_format &format, bool capture) override {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = format.sample_rate;
    spec.channels = static_cast<uint8_t>(format.channels);
    // Small buffers: the device's own 20 blocks are the buffering.
    pa_buffer_attr attr{};
    // A tenth of a second of sound: 1600 bytes at 16000 bytes a second. Playback aims for two such
    // blocks in the server's buffer, and recording asks for fragments of one. The value -1 leaves
    // a setting to the server.
    const uint32_t block = static_cast<uint32_t>(format.average_bytes_per_second / 10);
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = capture ? static_cast<uint32_t>(-1) : block * 2;
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = capture ? block : static_cast<uint32_t>(-1);
    int error = 0;
    s_ = pa_simple_new(nullptr, "yd_cloud_client", capture ? PA_STREAM_RECORD : PA_STREAM_PLAYBACK, nullptr,
                       capture ? "talk" : "play", &spec, nullptr, &attr, &error);
    return s_ != nullptr;
  }
  bool play(const uint8_t *bytes, size_t length) override {
    int error = 0;
    // No pacer here: the call blocks while the server's buffer is full, which keeps the driver at
    // playing speed.
    return s_ && pa_simple_write(s_, bytes, length, &error) == 0;
  }
  bool capture(uint8_t *bytes, size_t length) override {
    int error = 0;
    return s_ && pa_simple_read(s_, bytes, length, &error) == 0;
  }
  void close() override {
    if (s_) pa_simple_free(s_);
    s_ = nullptr;
  }

private:
  pa_simple *s_ = nullptr;
};

}  // namespace

// The variable is read at each open. "file:/tmp/a" selects the folder /tmp/a, as the prefix is
// five characters long; unset or unknown values select PulseAudio.
std::unique_ptr<back_end> make_back_end() {
  const char *choice = std::getenv("YD_CLOUD_AUDIO");
  const std::string c = choice ? choice : "";
  if (c == "null") return std::make_unique<null_back_end>();
  if (c.rfind("file:", 0) == 0) return std::make_unique<file_back_end>(c.substr(5));
  return std::make_unique<pulse_back_end>();
}

// ------------------------------------------------------------ wave-out

// ------------------------------------------------------------ both devices

int wave_device::start_driver(const wave_format &format, bool capture, void (wave_device::*driver)()) {
  if (open_ || !valid(format)) return failed;
  back_end_ = make_back_end();
  // The back end is opened before the thread exists, so a failure is returned to the caller and
  // there's no driver to undo.
  if (!back_end_->open(format, capture)) {
    back_end_.reset();
    return failed;
  }
  stop_ = false;
  open_ = true;
  // `driver` is a derived class's run() cast to the base type, so it must belong to this object's
  // actual class.
  driver_ = std::thread([this, driver] { (this->*driver)(); });
  return ok;
}

int wave_device::prepare(wave_header *header) {
  if (!open_ || !header || !header->data) return failed;
  header->flags |= header_prepared;
  return ok;
}

int wave_device::unprepare(wave_header *header) {
  // A queued header still belongs to the driver and can't be released until it is done or reset.
  if (!header || (header->flags & header_in_queue)) return failed;
  header->flags &= ~header_prepared;
  return ok;
}

int wave_device::enqueue(wave_header *header) {
  // Refusing a header already in the queue keeps it from being there twice. The queue holds only
  // the pointer, so header and data must stay alive until handed back.
  if (!open_ || !header || !(header->flags & header_prepared) || (header->flags & header_in_queue)) return failed;
  {
    std::lock_guard<std::mutex> lock(m_);
    header->flags = (header->flags & ~header_done) | header_in_queue;
    header->recorded = 0;
    queue_.push_back(header);
  }
  cv_.notify_all();
  return ok;
}

void wave_device::stop_driver() {
  {
    std::lock_guard<std::mutex> lock(m_);
    // Set under the lock, so the driver can't test the flag, miss the notification and then sleep
    // for good.
    stop_ = true;
  }
  cv_.notify_all();
  // The driver uses back_end_ without the lock, so it has to be gone before the back end is
  // closed. The join can last as long as the block in progress.
  if (driver_.joinable()) driver_.join();
  back_end_->close();
  back_end_.reset();
  open_ = false;
}

// ------------------------------------------------------------ wave-out

wave_out::~wave_out() { close(); }

int wave_out::open(const wave_format &format) {
  // The format is the driver's to read: set before it starts.
  const wave_format before = format_;
  format_ = format;
  // Both halves at 0xFFFF mean full volume, which scale() leaves untouched.
  volume_ = 0xFFFFFFFFu;
  if (start_driver(format, false, static_cast<void (wave_device::*)()>(&wave_out::run)) != ok) {
    format_ = before;
    return failed;
  }
  return ok;
}

int wave_out::set_volume(uint32_t volume) {
  if (!open_) return failed;
  volume_ = volume;
  return ok;
}

// Software volume: each channel's 16-bit level, left in the low half.
void wave_out::scale(uint8_t *bytes, size_t length) const {
  const uint32_t v = volume_.load();
  if (v == 0xFFFFFFFFu) return;
  // Mono uses the left level. With more channels, even ones take the left and odd ones the right,
  // so four channels go left, right, left, right.
  const uint32_t levels[2] = {v & 0xFFFF, v >> 16};
  const size_t samples = length / 2;
  for (size_t i = 0; i < samples; ++i) {
    const uint32_t level = levels[format_.channels == 1 ? 0 : (i % format_.channels) & 1];
    // Joins the little-endian bytes and restores the sign: 0x18, 0xFC make 0xFC18, which is -1000.
    int32_t s = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    // The 64-bit product stays signed; multiplied by the unsigned level in 32 bits, a negative
    // sample would turn into a large positive number. A sample of 10000 at level 0x8000 becomes
    // 5000.
    s = static_cast<int32_t>((int64_t(s) * level) / 0xFFFF);
    bytes[2 * i] = static_cast<uint8_t>(s & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
  }
}

void wave_out::run() {
  std::vector<uint8_t> block;
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    wave_header *h = queue_.front();
    // The copy is taken under the lock, so scaling never alters the caller's samples and a reset
    // during playback can't pull the data away.
    block.assign(h->data, h->data + h->length);
    // Playing can take a whole block's time; with the lock released, enqueue() and reset() needn't
    // wait for it. The header stays at the front of the queue meanwhile.
    lock.unlock();
    scale(block.data(), block.size());
    back_end_->play(block.data(), block.size());
    lock.lock();
    // A reset meanwhile has already handed the block back.
    if (!queue_.empty() && queue_.front() == h) {
      queue_.pop_front();
      h->flags = (h->flags & ~header_in_queue) | header_done;
    }
    cv_.notify_all();
  }
}

int wave_out::reset() {
  if (!open_) return failed;
  std::lock_guard<std::mutex> lock(m_);
  hand_back([](wave_header *) {});
  cv_.notify_all();
  return ok;
}

// A second close, or one on a device that never opened, just returns failed, so the destructor can
// call it in any state.
int wave_out::close() {
  if (!open_) return failed;
  reset();
  stop_driver();
  return ok;
}

// ------------------------------------------------------------ wave-in

wave_in::~wave_in() { close(); }

int wave_in::open(const wave_format &format, message_queue *target) {
  if (!target) return failed;
  // Set before the driver starts, as run() posts to it. The queue isn't owned and must outlive the
  // open device.
  target_ = target;
  started_ = false;
  return start_driver(format, true, static_cast<void (wave_device::*)()>(&wave_in::run));
}

int wave_in::start() {
  if (!open_) return failed;
  {
    std::lock_guard<std::mutex> lock(m_);
    started_ = true;
  }
  cv_.notify_all();
  return ok;
}

void wave_in::run() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    // Buffers may be queued before start(); nothing is recorded into them until then.
    cv_.wait(lock, [&] { return stop_ || (started_ && !queue_.empty()); });
    if (stop_) return;
    wave_header *h = queue_.front();
    lock.unlock();
    if (!back_end_->capture(h->data, h->length)) {
      // A lost sound server: silence, still at the format's pace.
      std::memset(h->data, 0, h->length);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    lock.lock();
    // If a reset emptied the queue during the capture, the header was already handed back and
    // mustn't be announced twice.
    if (!queue_.empty() && queue_.front() == h) {
      queue_.pop_front();
      h->recorded = h->length;
      h->flags = (h->flags & ~header_in_queue) | header_done;
      target_->post(notice_data, h);
    }
  }
}

int wave_in::reset() {
  if (!open_) return failed;
  std::lock_guard<std::mutex> lock(m_);
  // Recording stays off after a reset until start() is called again, even if new buffers are
  // queued.
  started_ = false;
  // Each header handed back is announced like a filled one, so the receiver gets its buffers back
  // by the same path.
  hand_back([this](wave_header *h) { target_->post(notice_data, h); });
  return ok;
}

int wave_in::close() {
  if (!open_) return failed;
  reset();
  stop_driver();
  // Posted after the driver has been joined, so no data notice from this device can follow the
  // close notice.
  target_->post(notice_close, nullptr);
  return ok;
}

}  // namespace winmm
