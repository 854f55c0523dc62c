#include "player.h"

#include "container_reader.h"

#include <QApplication>
#include <QFileInfo>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace ydplay {
namespace {

using steady = std::chrono::steady_clock;

// A gap between the due time of a frame and now larger than this means the
// stream's times jumped (new recording, device clock change): re-anchor
// instead of waiting or racing.
constexpr auto kMaxPacingGap = std::chrono::seconds(3);

// How many frame buffers are kept for input() to fill again.
constexpr std::size_t kSpareBuffers = 4;

thread_local Player* t_drawing = nullptr;

std::mutex g_registryMutex;
std::map<YdPlayPort, std::shared_ptr<Player>> g_players;
YdPlayPort g_nextPort = 0x1000;
std::atomic<int> g_volume{50};

QImage frameToImage(const AVFrame* f, ScaleContext& context) {
  if (!f || f->width <= 0 || f->height <= 0) return {};
  // The converter writes whole blocks of pixels: give it room past the
  // picture's right and bottom edges. The picture reads that image in place
  // and keeps it alive: cutting it out by a copy cost a second pass over a
  // whole picture.
  auto room = std::make_unique<QImage>((f->width + 31) & ~31, f->height + 2, QImage::Format_RGB32);
  if (room->isNull()) return {};
  SwsContext* ctx = context.get(f->width, f->height, f->format, f->width, f->height, AV_PIX_FMT_BGRA, SWS_BILINEAR);
  if (!ctx) return {};
  std::uint8_t* dst[4] = {room->bits(), nullptr, nullptr, nullptr};
  int dstStride[4] = {static_cast<int>(room->bytesPerLine()), 0, 0, 0};
  sws_scale(ctx, f->data, f->linesize, 0, f->height, dst, dstStride);
  const uchar* bits = room->constBits();
  const int stride = static_cast<int>(room->bytesPerLine());
  return QImage(
      bits, f->width, f->height, stride, QImage::Format_RGB32, [](void* p) { delete static_cast<QImage*>(p); },
      room.release());
}

double speedOf(int mode) {
  switch (mode) {
    case YDPLAY_MODE_SLOW2: return 0.5;
    case YDPLAY_MODE_SLOW4: return 0.25;
    case YDPLAY_MODE_SLOW8: return 0.125;
    case YDPLAY_MODE_SLOW16: return 0.0625;
    case YDPLAY_MODE_FAST2: return 2;
    case YDPLAY_MODE_FAST4: return 4;
    case YDPLAY_MODE_FAST8: return 8;
    case YDPLAY_MODE_FAST16: return 16;
    default: return 1;
  }
}

bool isWidgetsApp() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Calls from player threads for the GUI thread. They wait in a list under a
// lock of the standard library and the queued call that runs them carries
// nothing: what a player thread wrote before its call (the call's captures,
// the player they point to) reaches the GUI thread through that lock, which
// the thread sanitizer sees; it does not see Qt's own hand-over of a queued
// call's captures.
std::mutex guiCallsMutex;
std::deque<std::function<void()>> guiCalls;

void runGuiCalls() {
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard<std::mutex> lock(guiCallsMutex);
      if (guiCalls.empty()) return;
      call = std::move(guiCalls.front());
      guiCalls.pop_front();
    }
    call();
  }
}

template <typename F>
void onGuiThread(F&& f) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  if (QThread::currentThread() == app->thread()) {
    f();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(guiCallsMutex);
    guiCalls.emplace_back(std::forward<F>(f));
  }
  QMetaObject::invokeMethod(app, &runGuiCalls, Qt::QueuedConnection);
}

std::string partName(const std::string& path, int part) {
  if (part == 0) return path;
  const auto slash = path.find_last_of("/\\");
  const auto dot = path.find_last_of('.');
  const std::string suffix = "_" + std::to_string(part);
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + suffix;
  return path.substr(0, dot) + suffix + path.substr(dot);
}

}  // namespace

// ---------------------------------------------------------------- registry

std::shared_ptr<Player> findPlayer(YdPlayPort port) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  auto it = g_players.find(port);
  return it == g_players.end() ? nullptr : it->second;
}

YdPlayPort addPlayer(std::shared_ptr<Player> player) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  const YdPlayPort port = g_nextPort++;
  g_players[port] = std::move(player);
  return port;
}

std::shared_ptr<Player> removePlayer(YdPlayPort port) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  auto it = g_players.find(port);
  if (it == g_players.end()) return nullptr;
  auto p = std::move(it->second);
  g_players.erase(it);
  return p;
}

std::vector<std::shared_ptr<Player>> removeAllPlayers() {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  std::vector<std::shared_ptr<Player>> all;
  for (auto& [port, p] : g_players) all.push_back(std::move(p));
  g_players.clear();
  return all;
}

Player* drawingPlayer() { return t_drawing; }
int globalVolume() { return g_volume.load(); }
void setGlobalVolume(int volume) { g_volume.store(std::clamp(volume, 0, 100)); }

// ---------------------------------------------------------------- Player

Player::Player(int kind) : kind_(kind) {
  volume_.store(globalVolume());
  video_.setBandCallback(
      [](void* user, const AVFrame* picture, int y, int height) {
        static_cast<Player*>(user)->drawScaler_.band(picture, y, height);
      },
      this);
}

Player::~Player() {
  stop();
  closeFiles();
  {
    std::lock_guard<std::mutex> lock(fisheyeMutex_);
    fishEyeRealese(&fisheye_);
  }
  std::lock_guard<std::mutex> lock(pictureMutex_);
  av_frame_free(&lastFrame_);
}

void Player::setWindow(void* window, bool) {
  const WId wid = reinterpret_cast<WId>(window);
  windowId_.store(static_cast<std::uint64_t>(wid));
  createSurface();
}

void Player::createSurface() {
  const WId wid = static_cast<WId>(windowId_.load());
  std::weak_ptr<Player> weak = weak_from_this();
  dropSurface();
  if (!wid || !isWidgetsApp()) return;
  const std::uint64_t generation = windowGeneration_.load();
  onGuiThread([weak, wid, generation] {
    auto self = weak.lock();
    // A stop or another window since the call: this window is not wanted.
    if (!self || self->windowGeneration_.load() != generation) return;
    QWidget* parent = QWidget::find(wid);
    if (!parent) return;
    auto* surface = new VideoSurface(parent);
    std::lock_guard<std::mutex> lock(self->windowMutex_);
    delete self->surface_.data();  // on the GUI thread here
    self->surface_ = surface;
    self->surfaceSize_ = surface->sizeCell();
    self->surfaceMailbox_ = surface->mailbox();
  });
}

void Player::dropSurface() {
  ++windowGeneration_;
  QPointer<VideoSurface> surface;
  {
    std::lock_guard<std::mutex> lock(windowMutex_);
    surface = surface_;
    surface_.clear();
    surfaceSize_.reset();
    surfaceMailbox_.reset();
  }
  // isNull(), not a test of the pointer: that casts it to the surface's type,
  // which reads the object, and off the GUI thread it may be half destroyed.
  if (surface.isNull()) return;
  // On the GUI thread the caller's widget shows its own painting again at once.
  // Elsewhere it goes with the GUI thread's next events (a deferred delete
  // would wait for the outer event loop). Off the GUI thread the surface is
  // never touched, not even to ask its thread: the GUI thread may be deleting
  // it with its window right now (a page closed while the device worker stops
  // the cells' players), and a pointer checked a moment ago is no proof
  // against that. Surfaces are made on the GUI thread only.
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread())
    delete surface.data();
  else
    onGuiThread([surface] {
      if (surface) delete surface.data();
    });
}

void Player::setMessageCallback(YdPlayMessageCallback cb, void* user) { setCallback(messageCb_, messageUser_, cb, user); }

void Player::setTextCallback(YdPlayTextCallback cb, void* user) { setCallback(textCb_, textUser_, cb, user); }

void Player::setDrawCallback(YdPlayDrawCallback cb, void* user) { setCallback(drawCb_, drawUser_, cb, user); }

void Player::setPictureCallback(const YdPlayPictureInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(cbMutex_);
  pictureInfo_ = info;
}

void Player::setZoomCallback(YdPlayZoomCallback cb, void* user) { setCallback(zoomCb_, zoomUser_, cb, user); }

void Player::setCushion(int low, int high) {
  std::lock_guard<std::mutex> lock(m_);
  high_ = static_cast<std::size_t>(std::max(1, high));
  low_ = static_cast<std::size_t>(std::clamp(low, 0, static_cast<int>(high_)));
}

bool Player::paced() const { return kind_ == YDPLAY_KIND_FILE || kind_ == YDPLAY_KIND_PLAYBACK || groupClock_; }

std::shared_ptr<PlayClock> Player::clock() const { return groupClock_ ? groupClock_ : ownClock_; }

int Player::start() {
  std::vector<std::shared_ptr<Player>> members;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (running_) return 0;
    running_ = true;
    ++runs_;
    stopRequested_ = false;
    ended_ = false;
    endedMembers_.clear();
    members = members_;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(cbMutex_);
    callbacksEnabled_ = true;
  }
  // A player stopped and started again draws into its window again.
  if (kind_ != YDPLAY_KIND_SYNC && kind_ != YDPLAY_KIND_TALK && windowId_.load()) {
    bool haveSurface;
    {
      std::lock_guard<std::mutex> lock(windowMutex_);
      haveSurface = !surface_.isNull();
    }
    if (!haveSurface && stoppedOnce_) createSurface();
  }
  if (kind_ == YDPLAY_KIND_SYNC) {
    ownClock_->clearAnchor();
    for (auto& m : members) m->start();
    return 0;
  }
  {
    // A picture decoded on a pool thread may still be on its way out of a
    // run stopped from its own callback; from that callback, this thread
    // already holds the lock.
    bool here;
    {
      std::lock_guard<std::mutex> lock(m_);
      here = decodingHere_ && decodingThread_ == std::this_thread::get_id();
    }
    std::unique_lock<std::mutex> decoding(decodeMutex_, std::defer_lock);
    if (!here) decoding.lock();
    waitKey_ = true;
    renderedSinceClear_ = false;
  }
  // Such a picture's thread leaves the decoders open to a run started before
  // it is done: the new run starts them afresh all the same.
  clearDecoderRequested_.store(true);
  thread_ = std::thread([self = shared_from_this()] { const DecodingThreadMark mark; self->run(); });
  return 0;
}

int Player::stop() {
  std::thread worker;
  {
    std::lock_guard<std::mutex> lock(m_);
    stopRequested_ = true;
    running_ = false;
    if (decodingHere_ && decodingThread_ == std::this_thread::get_id()) decodersLeftToCaller_ = true;
    // The pool's turn, when it comes, finds nothing of this run.
    inbox_.clear();
    worker = std::move(thread_);
    cv_.notify_all();
  }
  if (worker.joinable()) {
    if (worker.get_id() == std::this_thread::get_id())
      worker.detach();  // stopped from one of its own callbacks: it ends after it returns
    else
      worker.join();
  }
  {
    // Waits for a callback in flight on another thread (group messages come
    // from the members' threads) and keeps any later one away.
    std::lock_guard<std::recursive_mutex> lock(cbMutex_);
    callbacksEnabled_ = false;
  }
  talkStop();
  std::unique_ptr<FileConverter> converter;
  {
    std::lock_guard<std::mutex> lock(convertMutex_);
    converter = std::move(converter_);
  }
  converter.reset();  // returns after the conversion thread ended
  // Sound stays as the caller set it: a restarted player is heard again.
  dropSurface();
  stoppedOnce_ = true;
  std::uint64_t b, e;
  stopRecord(&b, &e);
  if (kind_ == YDPLAY_KIND_SYNC) {
    std::vector<std::shared_ptr<Player>> members;
    {
      std::lock_guard<std::mutex> lock(m_);
      members.swap(members_);
      memberPlaces_.clear();
    }
    for (auto& m : members) m->leaveGroup();
  }
  return 0;
}

int Player::input(const std::uint8_t* data, std::uint32_t length) {
  FrameHeader h;
  if (!parseFrame(data, length, h)) return -1;
  bool wake = false;
  bool schedule = false, nudge = false;
  {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<std::uint8_t> bytes;
    if (!spareBuffers_.empty()) {
      bytes.swap(spareBuffers_.back());
      spareBuffers_.pop_back();
    }
    // A live picture that finds the worker idle, waiting for frames, goes to
    // the decoding pool, and so does every frame after it while the pool has
    // this player's frames: handed to the worker, each picture of a wall cost
    // a wake-up of the worker and its sleep again (on a wall of 64 cells
    // about an eighth of the time), and decoded on the thread that brought
    // it, on a cold core (see DecodePool). Sound and any frame while the
    // worker has work still go through the queue, so frames are handled in
    // the order they came.
    const bool pool =
        kind_ == YDPLAY_KIND_LIVE && !paced() && running_ && !stopRequested_ &&
        (inPool_ ? !workerAwaitsHere_
                 : h.isVideo() && !h.isEnd() && waitingForFrames_ && queue_.empty() && talkQueue_.empty() &&
                       pendingMessages_.empty());
    std::deque<std::vector<std::uint8_t>>& into = pool ? inbox_ : queue_;
    if (into.size() >= high_) {
      inputRefused_ = true;
      keepSpare(std::move(bytes));
      return YDPLAY_E_OUTOFMEMORY;
    }
    bytes.assign(data, data + kFrameHeaderSize + h.payload_length);
    into.push_back(std::move(bytes));
    if (pool) {
      schedule = !inPool_;
      nudge = inPool_ && inbox_.size() > 1;
      inPool_ = true;
    } else {
      if (queue_.size() >= low_) askedForData_ = false;
      // Only a worker waiting for frames is woken: one waiting for its frame's
      // time has nothing to do with the next one (woken for each, a paced
      // player woke two or three times a picture, video and sound coming in).
      wake = waitingForFrames_;
    }
  }
  if (schedule)
    DecodePool::shared().schedule(weak_from_this());
  else if (nudge)
    DecodePool::shared().nudge();
  // Woken once the lock is let go: woken under it, the worker ran into the
  // held lock, slept on it, and had to be woken a second time as it went.
  if (wake) cv_.notify_all();
  return 0;
}

// Under m_. See generation_: the picture waiting for the GUI thread was made
// before the call too, and is given to the caller to let go after m_.
std::optional<PictureMailbox::Picture> Player::newGeneration() {
  ++generation_;
  cv_.notify_all();
  std::shared_ptr<PictureMailbox> mailbox;
  {
    std::lock_guard<std::mutex> lock(windowMutex_);
    mailbox = surfaceMailbox_;
  }
  return mailbox ? mailbox->take() : std::nullopt;
}

void Player::clearBuffer() {
  std::shared_ptr<Player> group;
  std::optional<PictureMailbox::Picture> dropped;
  {
    std::lock_guard<std::mutex> lock(m_);
    queue_.clear();
    inbox_.clear();
    // An end that has not been told yet belongs to the stream just dropped
    // (a seek or a speed change starts a new one).
    pendingMessages_.erase(std::remove(pendingMessages_.begin(), pendingMessages_.end(), int(YDPLAY_MSG_FILE_END)),
                           pendingMessages_.end());
    dropped = newGeneration();
    group = group_.lock();
  }
  if (group) {
    std::lock_guard<std::mutex> lock(group->m_);
    group->endedMembers_.erase(this);
  }
}

void Player::clearDecoder() {
  clearDecoderRequested_.store(true);
  std::optional<PictureMailbox::Picture> dropped;
  std::lock_guard<std::mutex> lock(m_);
  dropped = newGeneration();
}

void Player::clearTime() {
  clock()->clearAnchor();
  std::optional<PictureMailbox::Picture> dropped;
  std::lock_guard<std::mutex> lock(m_);
  // Under m_, where the worker sets it only for a picture of this generation.
  played_.store(0);
  dropped = newGeneration();
}

void Player::postMessage(int code) {
  std::lock_guard<std::mutex> lock(m_);
  if (!running_) return;
  pendingMessages_.push_back(code);
  cv_.notify_all();
}

int Player::setMode(int mode) {
  const auto clk = clock();
  std::vector<std::shared_ptr<Player>> members;
  {
    std::lock_guard<std::mutex> lock(m_);
    members = members_;
    switch (mode) {
      case YDPLAY_MODE_PAUSE:
        clk->setPaused(true);
        break;
      case YDPLAY_MODE_SINGLE_FRAME:
        clk->setPaused(true);
        singleFrame_ = true;
        break;
      case YDPLAY_MODE_REVERSE:
        if (!reverse_) clk->clearAnchor();
        reverse_ = true;
        break;
      case YDPLAY_MODE_FORWARD:
        reverse_ = false;
        clk->clearAnchor();
        break;
      case YDPLAY_MODE_NORMAL: case YDPLAY_MODE_SLOW2: case YDPLAY_MODE_SLOW4: case YDPLAY_MODE_SLOW8:
      case YDPLAY_MODE_SLOW16: case YDPLAY_MODE_FAST2: case YDPLAY_MODE_FAST4: case YDPLAY_MODE_FAST8:
      case YDPLAY_MODE_FAST16:
        clk->setSpeed(speedOf(mode));
        clk->setPaused(false);
        break;
      default:
        return -1;
    }
    mode_ = mode;
    cv_.notify_all();
  }
  if (kind_ == YDPLAY_KIND_SYNC && mode == YDPLAY_MODE_SINGLE_FRAME)
    for (auto& m : members) {
      std::lock_guard<std::mutex> lock(m->m_);
      m->singleFrame_ = true;
      m->cv_.notify_all();
    }
  else if (kind_ == YDPLAY_KIND_SYNC)
    for (auto& m : members) {
      std::lock_guard<std::mutex> lock(m->m_);
      m->cv_.notify_all();
    }
  return 0;
}

int Player::seek(std::uint64_t time) {
  std::optional<PictureMailbox::Picture> dropped;
  std::lock_guard<std::mutex> lock(m_);
  if (files_.empty()) return -1;
  seekPending_ = true;
  seekTime_ = time;
  dropped = newGeneration();
  return 0;
}

int Player::seekKeyFrame(std::int64_t file, std::int64_t key) {
  std::optional<PictureMailbox::Picture> dropped;
  std::lock_guard<std::mutex> lock(m_);
  if (file < 0 || static_cast<std::size_t>(file) >= files_.size()) return -1;
  if (key < 0 || static_cast<std::size_t>(key) >= files_[file].reader->index().size()) return -1;
  keyPending_ = true;
  keyFile_ = file;
  keyIndex_ = key;
  dropped = newGeneration();
  return 0;
}

int Player::openFiles(const YdPlayFileList& list) {
  if (!list.entries || list.count <= 0) return YDPLAY_OPEN_UNKNOWN;
  std::vector<FileItem> items;
  for (int i = 0; i < list.count; ++i) {
    const YdPlayFileEntry& e = list.entries[i];
    FileItem item;
    item.path.assign(e.path, strnlen(e.path, sizeof e.path));
    auto record = std::make_unique<RecordReader>();
    switch (record->open(item.path)) {
      case OpenError::None: item.reader = std::move(record); break;
      case OpenError::NotFound: return YDPLAY_OPEN_NOT_FOUND;
      case OpenError::Access: return YDPLAY_OPEN_ACCESS;
      case OpenError::Format: {
        // A record file of ours that the reader refuses (cut before its
        // second key frame) is nothing else either: read as a container,
        // the codec data in its frames would pass for a stream with times
        // of its own.
        if (hasRecordFileMagic(item.path)) return YDPLAY_OPEN_UNKNOWN;
        // Not a record file: an MP4 or AVI file plays from its packets.
        auto container = std::make_unique<ContainerReader>();
        if (container->open(item.path)) {
          item.reader = std::move(container);
          break;
        }
        // Tell MP4 files apart: the caller reports them by name.
        std::FILE* f = std::fopen(item.path.c_str(), "rb");
        char box[8] = {};
        const bool mp4 = f && std::fread(box, 1, 8, f) == 8 && std::memcmp(box + 4, "ftyp", 4) == 0;
        if (f) std::fclose(f);
        return mp4 ? YDPLAY_OPEN_UNKNOWN_MP4 : YDPLAY_OPEN_UNKNOWN;
      }
    }
    item.begin = item.reader->beginTime();
    item.end = item.reader->endTime();
    items.push_back(std::move(item));
  }
  std::lock_guard<std::mutex> lock(m_);
  if (running_) return YDPLAY_OPEN_UNKNOWN;
  files_ = std::move(items);
  currentFile_ = 0;
  ended_ = false;
  return YDPLAY_OPEN_OK;
}

int Player::fileTimeRange(std::uint64_t* begin, std::uint64_t* end) const {
  std::lock_guard<std::mutex> lock(m_);
  if (files_.empty()) return -1;
  std::uint64_t b = files_.front().begin, e = files_.front().end;
  for (const auto& f : files_) {
    b = std::min(b, f.begin);
    e = std::max(e, f.end);
  }
  if (begin) *begin = b;
  if (end) *end = e;
  return 0;
}

void Player::closeFiles() {
  std::lock_guard<std::mutex> lock(m_);
  if (running_) return;
  files_.clear();
  currentFile_ = 0;
}

// ---------------------------------------------------------------- groups

int Player::addMember(const std::shared_ptr<Player>& member) {
  if (kind_ != YDPLAY_KIND_SYNC || !member || member.get() == this) return -1;
  bool running;
  std::size_t slot;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (std::find(members_.begin(), members_.end(), member) != members_.end()) return 0;
    // The lowest place no member holds: one that joins after another left
    // takes the place it left, not one a member already has.
    slot = 0;
    while (std::find(memberPlaces_.begin(), memberPlaces_.end(), slot) != memberPlaces_.end()) ++slot;
    members_.push_back(member);
    memberPlaces_.push_back(slot);
    running = running_;
  }
  member->joinGroup(ownClock_, shared_from_this(), slot);
  if (running) member->start();
  return 0;
}

int Player::removeMember(const std::shared_ptr<Player>& member) {
  if (kind_ != YDPLAY_KIND_SYNC || !member) return -1;
  {
    std::lock_guard<std::mutex> lock(m_);
    auto it = std::find(members_.begin(), members_.end(), member);
    if (it == members_.end()) return -1;
    memberPlaces_.erase(memberPlaces_.begin() + (it - members_.begin()));
    members_.erase(it);
    endedMembers_.erase(member.get());
  }
  member->leaveGroup();
  return 0;
}

namespace {
// The share of a frame interval a group member's frames are shown early: the
// places 0, 1, 2, 3 ... get 0, 1/2, 1/4, 3/4, 1/8 ... (the bits of the place
// read backwards), so that any number of members spreads evenly over the
// interval, sixteen of them a sixteenth apart.
double leadOfSlot(std::size_t slot) {
  constexpr int kBits = 4;
  unsigned reversed = 0;
  for (int i = 0; i < kBits; ++i)
    if (slot & (std::size_t(1) << i)) reversed |= 1u << (kBits - 1 - i);
  return double(reversed) / double(1u << kBits);
}
}  // namespace

void Player::joinGroup(const std::shared_ptr<PlayClock>& clock, const std::shared_ptr<Player>& group,
                       std::size_t slot) {
  std::lock_guard<std::mutex> lock(m_);
  groupClock_ = clock;
  group_ = group;
  paceLead_ = leadOfSlot(slot);
  cv_.notify_all();
}

void Player::leaveGroup() {
  std::lock_guard<std::mutex> lock(m_);
  groupClock_.reset();
  group_.reset();
  paceLead_ = 0;
  ownClock_->clearAnchor();
  cv_.notify_all();
}

void Player::streamEnded() {
  std::shared_ptr<Player> group;
  {
    std::lock_guard<std::mutex> lock(m_);
    pendingMessages_.push_back(YDPLAY_MSG_FILE_END);
    group = group_.lock();
  }
  if (group) group->memberEnded(this);
}

void Player::memberEnded(Player* member) {
  bool all;
  {
    std::lock_guard<std::mutex> lock(m_);
    endedMembers_.insert(member);
    all = !members_.empty() && endedMembers_.size() >= members_.size();
  }
  if (all) emitMessage(YDPLAY_MSG_FILE_END);
}

// ---------------------------------------------------------------- sound

int Player::openSound() {
  std::lock_guard<std::mutex> lock(soundMutex_);
  if (!sink_) sink_ = makeAudioSink();
  soundOn_ = sink_ != nullptr;
  return soundOn_ ? 0 : -1;
}

int Player::closeSound() {
  std::lock_guard<std::mutex> lock(soundMutex_);
  soundOn_ = false;
  sink_.reset();
  return 0;
}

void Player::setVolume(int volume) { volume_.store(std::clamp(volume, 0, 100)); }

// ---------------------------------------------------------------- pictures

int Player::capture(const std::string& path) {
  QImage img;
  {
    std::lock_guard<std::mutex> lock(pictureMutex_);
    if (!lastFrame_) return -1;
    ScaleContext once;
    img = frameToImage(lastFrame_, once);
  }
  if (img.isNull() || path.empty()) return -1;
  const QString name = QString::fromStdString(path);
  const bool bmp = QFileInfo(name).suffix().compare("bmp", Qt::CaseInsensitive) == 0;
  return img.save(name, bmp ? "BMP" : "JPG") ? 0 : -1;
}

bool Player::pictureSize(int* w, int* h) const {
  std::lock_guard<std::mutex> lock(pictureMutex_);
  if (w) *w = picWidth_;
  if (h) *h = picHeight_;
  return picWidth_ > 0;
}

bool Player::openRecordFile(const std::string& path) {
  // The name says what to write: MP4 or AVI by their extensions, else our
  // own record file.
  auto writer = makeFrameRecorder(path);
  if (!writer->create(path)) return false;
  writer_ = std::move(writer);
  return true;
}

int Player::startRecord(const YdPlayLocalRecordInfo& info) {
  if (!info.file_name || !*info.file_name) return -1;
  std::lock_guard<std::mutex> lock(recordMutex_);
  if (writer_) return -1;
  recordPath_ = info.file_name;
  recordPart_ = 0;
  if (!openRecordFile(recordPath_)) return -1;
  recordMaxBytes_ = info.max_file_size > 0 ? std::uint64_t(info.max_file_size) << 20 : 0;
  recordPicture_ = info.picture_name ? info.picture_name : "";
  recordSnapshotPending_ = !recordPicture_.empty();
  recordBegin_ = recordEnd_ = 0;
  recordWriteFailed_ = false;
  return 0;
}

int Player::stopRecord(std::uint64_t* begin, std::uint64_t* end) {
  std::lock_guard<std::mutex> lock(recordMutex_);
  if (!writer_) return -1;
  const bool ok = writer_->close();
  writer_.reset();
  recordSnapshotPending_ = false;
  if (begin) *begin = recordBegin_;
  if (end) *end = recordEnd_;
  return ok ? 0 : -1;
}

int Player::switchRecord(const YdPlaySwitchRecordInfo& info) {
  if (!info.file_name || !*info.file_name) return -1;
  std::lock_guard<std::mutex> lock(recordMutex_);
  if (!writer_) return -1;
  writer_->close();
  writer_.reset();
  recordPath_ = info.file_name;
  recordPart_ = 0;
  return openRecordFile(recordPath_) ? 0 : -1;
}

void Player::recordFrame(const std::vector<std::uint8_t>& bytes, const FrameHeader& h) {
  bool failed = false, createFailed = false;
  {
    std::lock_guard<std::mutex> lock(recordMutex_);
    if (!writer_) return;
    if (recordMaxBytes_ && h.type == 'I' && writer_->bytesWritten() >= recordMaxBytes_) {
      // The file is full: go on in the next part at this key frame.
      writer_->close();
      writer_.reset();
      if (!openRecordFile(partName(recordPath_, ++recordPart_))) createFailed = true;
    }
    if (writer_) {
      if (!writer_->write(bytes.data(), bytes.size())) {
        failed = !recordWriteFailed_;
        recordWriteFailed_ = true;
      } else if (writer_->started()) {
        if (!recordBegin_) recordBegin_ = h.absolute_time ? h.absolute_time : h.time_stamp;
        recordEnd_ = h.absolute_time ? h.absolute_time : h.time_stamp;
      }
    }
  }
  if (createFailed) emitMessage(YDPLAY_MSG_FILE_CREATE_FAILED);
  if (failed) emitMessage(YDPLAY_MSG_FILE_WRITE_FAILED);
}

// ---------------------------------------------------------------- view

namespace {

// The part of a w x h picture that a view cut shows; null for the whole
// picture (also when the cut leaves nothing).
QRect viewAreaOf(const QMargins& cut, int w, int h) {
  const int right = w - cut.right(), bottom = h - cut.bottom();
  if (cut.isNull() || w <= 0 || h <= 0 || right <= cut.left() || bottom <= cut.top()) return QRect();
  return QRect(QPoint(cut.left(), cut.top()), QPoint(right - 1, bottom - 1));
}

}  // namespace

int Player::setViewArea(int left, int rightCut, int top, int bottomCut) {
  // Right and bottom come as the distances of the shown part from the
  // picture's right and bottom edges (the callers pass (1 - right fraction)
  // x width), so all four 0 is the whole picture. The part follows the
  // picture's size, which may not be known yet.
  const QMargins cut(left, top, rightCut, bottomCut);
  int w = 0, h = 0;
  pictureSize(&w, &h);
  const QRect area = viewAreaOf(cut, w, h);
  {
    std::lock_guard<std::mutex> lock(windowMutex_);
    viewCut_ = cut;
  }
  YdPlayZoomRect zoom{w, h, area.left(), area.top(), area.width(), area.height()};
  if (!area.isValid()) zoom = YdPlayZoomRect{w, h, 0, 0, w, h};
  {
    // The zoom notification is the player's answer to the change; its worker
    // sends it.
    std::lock_guard<std::recursive_mutex> lock(cbMutex_);
    if (!zoomCb_ || !callbacksEnabled_) return 0;
    pendingZoom_ = zoom;
    zoomPending_.store(true);
  }
  postMessage(0);
  return 0;
}

void Player::surfaceLost(bool lost) {
  surfaceLost_.store(lost);
  postMessage(lost ? 41 : 42);
}

// ---------------------------------------------------------------- overlays

void Player::setColour(const float* rgb, int width) {
  std::lock_guard<std::mutex> lock(overlayMutex_);
  if (rgb)
    colour_ = QColor::fromRgbF(std::clamp(rgb[0], 0.f, 1.f), std::clamp(rgb[1], 0.f, 1.f),
                               std::clamp(rgb[2], 0.f, 1.f));
  if (width > 0) lineWidth_ = width;
}

void Player::addOverlay(OverlayOp op) {
  std::lock_guard<std::mutex> lock(overlayMutex_);
  op.colour = colour_;
  if (op.line_width <= 0) op.line_width = lineWidth_;
  overlays_.push_back(std::move(op));
}

int Player::uploadPicture(const std::uint8_t* data, std::uint32_t length) {
  if (!data || !length) return 0;
  QImage img;
  if (!img.loadFromData(data, static_cast<int>(length))) return 0;
  std::lock_guard<std::mutex> lock(overlayMutex_);
  const int id = nextPictureId_++;
  pictures_[id] = img;
  return id;
}

int Player::deletePicture(int id) {
  std::lock_guard<std::mutex> lock(overlayMutex_);
  return pictures_.erase(id) ? 0 : -1;
}

int Player::drawPicture(int id, const float* rect, float alpha) {
  if (!rect) return -1;
  OverlayOp op;
  {
    std::lock_guard<std::mutex> lock(overlayMutex_);
    auto it = pictures_.find(id);
    if (it == pictures_.end()) return -1;
    op.picture = it->second;
  }
  op.kind = OverlayOp::Picture;
  std::copy(rect, rect + 4, op.v);
  op.alpha = alpha;
  addOverlay(std::move(op));
  return 0;
}

// ---------------------------------------------------------------- messages

void Player::emitMessage(int code, std::int64_t v1, std::int64_t v2) {
  std::lock_guard<std::recursive_mutex> lock(cbMutex_);
  if (!callbacksEnabled_ || !messageCb_) return;
  messageCb_(code, messageUser_, v1, v2);
}

void Player::emitPendingMessages() {
  std::vector<int> codes;
  {
    std::lock_guard<std::mutex> lock(m_);
    codes.swap(pendingMessages_);
  }
  std::lock_guard<std::recursive_mutex> lock(cbMutex_);
  if (zoomPending_.exchange(false)) {
    if (callbacksEnabled_ && zoomCb_) zoomCb_(&pendingZoom_, zoomUser_);
  }
  for (int code : codes)
    if (code != 0) emitMessage(code);
}

// ---------------------------------------------------------------- worker

void Player::run() {
  std::vector<std::uint8_t> bytes;
  std::unique_lock<std::mutex> lock(m_);
  while (!stopRequested_) {
    if (!talkQueue_.empty()) {
      std::vector<std::int16_t> pcm = std::move(talkQueue_.front());
      talkQueue_.pop_front();
      lock.unlock();
      talkEncode(pcm);
      lock.lock();
      continue;
    }
    if (!pendingMessages_.empty() || zoomPendingFlag()) {
      lock.unlock();
      emitPendingMessages();
      lock.lock();
      continue;
    }
    const std::uint64_t taken = generation_;
    if (!nextFrame(bytes, lock)) continue;
    // A frame given while the pool had this player's frames comes after
    // them. A stop ends the wait: the pool's thread may be stopping the
    // player from a picture's callback, and waiting for this one to end.
    if (inPool_) {
      workerAwaitsHere_ = true;
      cv_.wait(lock, [this] { return !inPool_ || stopRequested_; });
      workerAwaitsHere_ = false;
      if (stopRequested_) continue;
    }
    // Cleared or sought while the frame was taken (the lock is let go to ask
    // the source for more): it belongs to the stream just left, and so does
    // an end mark.
    if (generation_ != taken) continue;
    takenGeneration_ = taken;
    FrameHeader h;
    if (!parseFrame(bytes.data(), bytes.size(), h)) continue;
    if (h.isEnd()) {
      // Everything the source sent before its end mark has been shown.
      lock.unlock();
      streamEnded();
      lock.lock();
      continue;
    }
    if (h.isVideo() && paced() && !(h.flags & kDecodeOnlyFlag) && h.playTime() >= showFrom_) {
      if (!waitUntilDue(h, lock)) continue;
    }
    lock.unlock();
    {
      std::lock_guard<std::mutex> decoding(decodeMutex_);
      handleFrame(bytes, h);
    }
    ++handledFrames_;
    lock.lock();
  }
  // Leaves the decoders to this thread's end, unless the picture being
  // decoded on a pool thread stopped the player from its callback: that
  // thread holds them still and closes them itself.
  const bool leftToCaller = decodersLeftToCaller_;
  lock.unlock();
  if (leftToCaller) return;
  std::lock_guard<std::mutex> decoding(decodeMutex_);
  closeDecoders();
}

void Player::closeDecoders() {
  video_.close();
  audio_.close();
  sws_.reset();
  drawScaler_.reset();
}

void Player::keepSpare(std::vector<std::uint8_t>&& buffer) {
  if (spareBuffers_.size() < kSpareBuffers && buffer.capacity() > 0) spareBuffers_.push_back(std::move(buffer));
}

bool Player::runTurn() {
  std::vector<std::uint8_t> bytes;
  std::uint64_t run;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (inbox_.empty() || !running_ || stopRequested_) {
      inbox_.clear();
      inPool_ = false;
      if (workerAwaitsHere_) cv_.notify_all();
      return false;
    }
    bytes.swap(inbox_.front());
    inbox_.pop_front();
    run = runs_;
    decodingHere_ = true;
    decodingThread_ = std::this_thread::get_id();
  }
  FrameHeader h;
  const bool parsed = parseFrame(bytes.data(), bytes.size(), h);
  {
    std::unique_lock<std::mutex> decoding(decodeMutex_);
    bool handle;
    {
      std::lock_guard<std::mutex> lock(m_);
      // Stopped meanwhile: the worker may have closed the decoders as it went.
      handle = parsed && running_ && !stopRequested_ && runs_ == run;
      if (handle) takenGeneration_ = generation_;
    }
    if (handle && h.isEnd()) {
      // Everything the source sent before its end mark has been shown.
      decoding.unlock();
      streamEnded();
    } else if (handle) {
      handleFrame(bytes, h);
      ++handledFrames_;
    }
  }
  bool close = false, more;
  {
    std::lock_guard<std::mutex> lock(m_);
    decodingHere_ = false;
    decodingThread_ = std::thread::id();
    if (decodersLeftToCaller_) {
      decodersLeftToCaller_ = false;
      // Started again from the same callback: the new run keeps them.
      close = !running_;
    }
    keepSpare(std::move(bytes));
    more = !inbox_.empty() && running_ && !stopRequested_;
    if (!more) {
      inbox_.clear();
      inPool_ = false;
    }
    // What came for the worker meanwhile (messages, talk), or the worker
    // waiting with a frame for the pool's to be done.
    if (workerAwaitsHere_ || !queue_.empty() || !pendingMessages_.empty() || !talkQueue_.empty()) cv_.notify_all();
  }
  if (close) closeDecoders();
  return more;
}

void Player::applySeek(std::uint64_t time) {
  std::size_t i = 0;
  while (i + 1 < files_.size() && files_[i].end < time) ++i;
  files_[i].reader->seek(time);
  currentFile_ = i;
  showFrom_ = time;
  ended_ = false;
  waitKey_ = true;
  renderedSinceClear_ = false;
  clearDecoderRequested_.store(true);
  clock()->reanchor(time);
  if (auto g = group_.lock()) {
    std::lock_guard<std::mutex> lock(g->m_);
    g->endedMembers_.erase(this);
  }
}

bool Player::nextFrame(std::vector<std::uint8_t>& out, std::unique_lock<std::mutex>& lock) {
  if (seekPending_) {
    seekPending_ = false;
    applySeek(seekTime_);
  }
  if (keyPending_) {
    keyPending_ = false;
    currentFile_ = static_cast<std::size_t>(keyFile_);
    auto& r = *files_[currentFile_].reader;
    r.seekToIndex(static_cast<std::size_t>(keyIndex_));
    const std::uint64_t t = r.index()[static_cast<std::size_t>(keyIndex_)].time;
    showFrom_ = t;
    ended_ = false;
    waitKey_ = true;
    clearDecoderRequested_.store(true);
    clock()->reanchor(t);
  }
  if (!files_.empty()) {
    if (ended_) {
      cv_.wait(lock);
      return false;
    }
    if (reverse_) return nextReverseFrame(out, lock);
    while (currentFile_ < files_.size()) {
      if (files_[currentFile_].reader->readFrame(out)) return true;
      if (++currentFile_ < files_.size()) files_[currentFile_].reader->seekToIndex(0);
    }
    currentFile_ = files_.size() - 1;
    ended_ = true;
    pendingMessages_.push_back(YDPLAY_MSG_FILE_END);
    if (auto g = group_.lock()) {
      lock.unlock();
      g->memberEnded(this);
      lock.lock();
    }
    return false;
  }
  if (queue_.empty()) {
    // Emptied by a clear or a seek while the source held a refused frame:
    // nothing is popped to ask for more, so it is asked for here.
    if (kind_ == YDPLAY_KIND_PLAYBACK && inputRefused_) {
      inputRefused_ = false;
      const std::int64_t free = static_cast<std::int64_t>(high_);
      lock.unlock();
      emitMessage(YDPLAY_MSG_NEED_DATA, free, 0);
      lock.lock();
      return false;
    }
    waitingForFrames_ = true;
    cv_.wait(lock);
    waitingForFrames_ = false;
    return false;
  }
  out.swap(queue_.front());
  // The worker's previous frame buffer, now in the queue entry, is kept for
  // input() to fill again.
  keepSpare(std::move(queue_.front()));
  queue_.pop_front();
  if (kind_ == YDPLAY_KIND_PLAYBACK && queue_.size() < low_ && !askedForData_) {
    askedForData_ = true;
    needData_ = true;
  }
  // A source turned away waits to be asked (it does not poll): it is asked
  // once a quarter of the cushion is free, so that it sends a batch of
  // frames for each wake-up instead of one frame each time one is shown.
  if (kind_ == YDPLAY_KIND_PLAYBACK && inputRefused_ && high_ - queue_.size() >= std::max<std::size_t>(1, high_ / 4)) {
    inputRefused_ = false;
    needData_ = true;
  }
  if (needData_) {
    needData_ = false;
    const std::int64_t free = static_cast<std::int64_t>(high_ - queue_.size());
    lock.unlock();
    emitMessage(YDPLAY_MSG_NEED_DATA, free, 0);
    lock.lock();
  }
  return true;
}

// Reverse play of files: the key frames, latest first, each shown for the
// time to the previous one divided by the speed.
bool Player::nextReverseFrame(std::vector<std::uint8_t>& out, std::unique_lock<std::mutex>& lock) {
  const std::uint64_t now = played_.load();
  for (;;) {
    auto& r = *files_[currentFile_].reader;
    const auto& idx = r.index();
    std::size_t found = idx.size();
    for (std::size_t i = idx.size(); i-- > 0;)
      if (idx[i].time < now || now == 0) {
        found = i;
        break;
      }
    if (found < idx.size()) {
      const std::uint64_t gen = generation_;
      const double gapUs = now ? double(now - idx[found].time) : 0.0;
      const double speed = std::max(0.0625, clock()->speed());
      const auto wait = std::chrono::duration<double, std::micro>(std::min(gapUs / speed, 2e6));
      cv_.wait_for(lock, std::chrono::duration_cast<steady::duration>(wait),
                   [&] { return stopRequested_ || generation_ != gen || !reverse_; });
      if (stopRequested_ || generation_ != gen || !reverse_) return false;
      r.seekToIndex(found);
      waitKey_ = true;
      clearDecoderRequested_.store(true);
      showFrom_ = 0;
      // The reference key frame (and the virtual key frame after it).
      if (!r.readFrame(out)) return false;
      FrameHeader h;
      if (parseFrame(out.data(), out.size(), h) && (h.flags & kDecodeOnlyFlag)) {
        lock.unlock();
        handleFrame(out, h);
        lock.lock();
        if (!r.readFrame(out)) return false;
      }
      clock()->reanchor(idx[found].time);
      return true;
    }
    if (currentFile_ == 0) {
      ended_ = true;
      pendingMessages_.push_back(YDPLAY_MSG_FILE_END);
      return false;
    }
    --currentFile_;
  }
}

bool Player::waitUntilDue(const FrameHeader& h, std::unique_lock<std::mutex>& lock) {
  if (reverse_ && !files_.empty()) return true;  // the reverse reader paces itself
  const auto clk = clock();
  // A device's reverse stream comes latest first: its times are paced as if
  // they ran forwards.
  constexpr std::uint64_t kMirror = 1ull << 62;
  const std::uint64_t t = reverse_ ? kMirror - std::min(h.playTime(), kMirror) : h.playTime();
  const std::uint64_t gen = generation_;
  const bool wasReverse = reverse_;
  // The members of a group share one clock, so that without a lead their
  // frames all fall due at the same instants: sixteen decoders woken
  // together fought over the memory bus and the shared cache, each frame
  // costing about a third more than decoded alone. Each member is shown its
  // frames its own share of a frame interval early (see leadOfSlot), which
  // spreads the decoding over the interval; the group stays within a frame.
  constexpr std::uint64_t kLongestPacedGap = 200000;  // us: longer is a jump, not the frame rate
  if (t > lastPacedTime_ && t - lastPacedTime_ <= kLongestPacedGap) paceGap_ = t - lastPacedTime_;
  lastPacedTime_ = t;
  const std::uint64_t lead = std::min(t, static_cast<std::uint64_t>(double(paceGap_) * paceLead_));
  for (;;) {
    if (stopRequested_ || seekPending_ || keyPending_ || generation_ != gen) return false;
    // Turned round while waiting: a forward frame of a file is not shown.
    if (reverse_ != wasReverse && !files_.empty()) return false;
    if (singleFrame_) {
      singleFrame_ = false;
      clk->reanchor(t);
      return true;
    }
    steady::time_point at;
    if (!clk->nowAndDueAt(t, at)) {  // anchors an unanchored clock at this frame
      // A paused player still shows the first picture after a start or seek.
      if (clk->paused() && !renderedSinceClear_) return true;
      cv_.wait_for(lock, std::chrono::milliseconds(200));
      continue;
    }
    if (lead) clk->dueAt(t - lead, at);
    const auto wall = steady::now();
    // A frame further ahead than the limit is a jump in the time stamps; at
    // a slow speed each frame interval is stretched on the wall clock, and
    // so is the limit, or a recording of a few frames a second played slowly
    // would be shown as fast as it decodes.
    // The speed is read only for a frame past the plain limit: every other
    // wait keeps to one reading of the clock.
    const auto stretched = [&] {
      return std::chrono::duration_cast<steady::duration>(std::chrono::duration<double>(kMaxPacingGap) /
                                                          std::min(1.0, std::max(clk->speed(), 1.0 / 64)));
    };
    if ((at > wall + kMaxPacingGap && at > wall + stretched()) || at + kMaxPacingGap < wall) {
      clk->reanchor(t);
      return true;
    }
    if (at <= wall) return true;
    cv_.wait_until(lock, at);
  }
}

// A live player without a window, a draw or picture callback, or a pending
// recording thumbnail only records: its pictures would go nowhere.
bool Player::wantsPictures() {
  if (kind_ != YDPLAY_KIND_LIVE || windowId_.load()) return true;
  {
    std::lock_guard<std::recursive_mutex> lock(cbMutex_);
    if (drawCb_ || pictureInfo_.callback) return true;
  }
  std::lock_guard<std::mutex> lock(recordMutex_);
  return recordSnapshotPending_;
}

void Player::handleFrame(const std::vector<std::uint8_t>& bytes, const FrameHeader& h) {
  if (kind_ != YDPLAY_KIND_FILE) recordFrame(bytes, h);
  const std::uint8_t* payload = bytes.data() + kFrameHeaderSize;
  if (h.isVideo()) {
    if (wantsPictures()) {
      handleVideo(h, payload);
    } else {
      // Decoding starts afresh at a key frame once someone looks.
      clearDecoderRequested_.store(true);
    }
  } else {
    handleAudio(h, payload);
  }
}

void Player::handleVideo(const FrameHeader& h, const std::uint8_t* payload) {
  if (clearDecoderRequested_.exchange(false)) {
    video_.flush();
    waitKey_ = true;
    renderedSinceClear_ = false;
  }
  if (waitKey_ && !h.isKey()) return;
  if (video_.codec() == VideoCodec::Unknown || h.codec != videoCodecByte_) {
    videoCodecByte_ = h.codec;
    if (!video_.open(videoCodecOf(h.codec))) {
      if (!decoderFailedSent_) emitMessage(YDPLAY_MSG_DECODER_FAILED);
      decoderFailedSent_ = true;
      return;
    }
    decoderFailedSent_ = false;
  }
  waitKey_ = false;
  const bool show = !(h.flags & kDecodeOnlyFlag) && h.playTime() >= showFrom_;
  // The callback reaches its state through one pointer: a capture of several
  // references does not fit in the std::function and cost an allocation per
  // frame.
  struct Shown {
    Player* self;
    bool show;
    FrameHeader header;
  } state{this, show, h};
  // A picture drawn as the last one was is shrunk while it is decoded; one
  // that comes out of order, or is not shown, is not.
  const bool bands = show && !bandTarget_.isEmpty() && !video_.reorders();
  drawScaler_.expectBands(bands ? bandSource_ : QRect(), bands ? bandTarget_ : QSize());
  const bool ok = video_.decode(payload, h.payload_length, static_cast<std::int64_t>(h.playTime()),
                                [s = &state](const AVFrame* f) {
                                  if (!s->show) return;
                                  if (f->pts != AV_NOPTS_VALUE) s->header.absolute_time = static_cast<std::uint64_t>(f->pts);
                                  s->self->showPicture(f, s->header);
                                });
  drawScaler_.expectBands(QRect(), QSize());
  if (!ok) {
    if (!decodeErrorSent_) emitMessage(YDPLAY_MSG_DECODE_FAILED);
    decodeErrorSent_ = true;
  } else {
    decodeErrorSent_ = false;
  }
}

void Player::showPicture(const AVFrame* f, const FrameHeader& h) {
  {
    std::lock_guard<std::mutex> lock(m_);
    if (generation_ != takenGeneration_) return;  // cleared or sought while it was decoded
    played_.store(h.playTime());
  }
  {
    std::lock_guard<std::mutex> lock(pictureMutex_);
    if (!lastFrame_) lastFrame_ = av_frame_alloc();
    av_frame_unref(lastFrame_);
    av_frame_ref(lastFrame_, f);
    picWidth_ = f->width;
    picHeight_ = f->height;
  }
  ++shownFrames_;
  // The kind message says this picture is shown: its played time, its size
  // and the picture itself are there for whoever it reaches to ask for (the
  // local playback's first status comes from it). It still comes before the
  // picture is handed out and drawn, so that a fisheye view is set up first.
  const int fisheye = (h.video_flags & kFisheyeFlag) ? 1 : 0;
  if (fisheye != fisheyeState_) {
    fisheyeState_ = fisheye;
    emitMessage(fisheye ? YDPLAY_MSG_FISHEYE_FRAME : YDPLAY_MSG_NORMAL_FRAME);
  }

  QImage image;
  {
    std::lock_guard<std::recursive_mutex> lock(cbMutex_);
    if (callbacksEnabled_ && pictureInfo_.callback) {
      YdPlayPicture pic{};
      pic.width = f->width;
      pic.height = f->height;
      if (f->format == AV_PIX_FMT_YUV420P || f->format == AV_PIX_FMT_YUVJ420P) {
        pic.format = 0;
        for (int i = 0; i < 3; ++i) {
          pic.plane[i] = f->data[i];
          pic.stride[i] = f->linesize[i];
        }
      } else {
        image = frameToImage(f, sws_);
        pic.format = 1;
        pic.plane[0] = image.constBits();
        pic.stride[0] = static_cast<int>(image.bytesPerLine());
      }
      pic.absolute_time = h.absolute_time;
      pic.time_stamp = h.time_stamp;
      pic.value = pictureInfo_.value;
      pic.parameter = pictureInfo_.parameter;
      pic.flags = h.video_flags;
      pictureInfo_.callback(&pic, pictureInfo_.user);
    }
  }

  std::string snapshot;
  {
    std::lock_guard<std::mutex> lock(recordMutex_);
    if (recordSnapshotPending_) {
      snapshot = recordPicture_;
      recordSnapshotPending_ = false;
    }
  }
  if (!snapshot.empty()) capture(snapshot);

  QPointer<VideoSurface> surface;
  VideoSurface::SizeCell surfaceSize;
  std::shared_ptr<PictureMailbox> mailbox;
  QMargins cut;
  {
    std::lock_guard<std::mutex> lock(windowMutex_);
    surface = surface_;
    surfaceSize = surfaceSize_;
    mailbox = surfaceMailbox_;
    cut = viewCut_;
  }
  bool drawn = false;
  bandTarget_ = QSize();
  {
    std::lock_guard<std::recursive_mutex> lock(cbMutex_);
    if (callbacksEnabled_ && drawCb_) {
      {
        std::lock_guard<std::mutex> o(overlayMutex_);
        overlays_.clear();
      }
      t_drawing = this;
      drawCb_(nullptr, drawUser_);
      t_drawing = nullptr;
      drawn = true;
    }
  }
  // isNull(): the worker never casts the pointer (see dropSurface).
  if (!surface.isNull() && mailbox && !surfaceLost_.load()) {
    // Only the shown part of the picture is converted, straight to the size it
    // takes in the window: the same place the surface computes when it paints.
    const int proportion = proportion_.load();
    const QRect shown = PictureScaler::shownArea(f->format, f->width, f->height, viewAreaOf(cut, f->width, f->height));
    // One reading of the window's size serves both ways of drawing, so that a
    // resize meanwhile cannot give them different sizes.
    const QSize window = surfaceSize ? VideoSurface::unpack(surfaceSize->load()) : QSize();
    QImage picture = dewarp(f, h, window);
    const bool dewarped = !picture.isNull();
    YuvImage planar;
    if (!dewarped) {
      const QSize size = window.isEmpty() ? shown.size() : targetRect(window, shown.size(), proportion).size();
      // Shrunk within its own format, the picture is made RGB only as it is
      // drawn, straight into the window.
      planar = drawScaler_.takeBands(f, shown, size);
      if (planar.isNull()) planar = drawScaler_.shrinkPlanar(f, shown, size);
      if (planar.isNull()) picture = drawScaler_.scale(f, shown, size);
    }
    bandSource_ = shown;
    bandTarget_ = planar.isNull() ? QSize() : planar.size();
    std::vector<OverlayOp> ops;
    if (drawn) {
      std::lock_guard<std::mutex> o(overlayMutex_);
      // A dewarped picture has no overlays: their places mean nothing in it.
      if (!dewarped) ops.swap(overlays_);
      overlays_.clear();
    }
    // The dewarped picture is made at the window's size and fills it.
    const QSize shownSize = dewarped ? picture.size() : shown.size();
    const int shownProportion = dewarped ? YDPLAY_PROPORTION_FULL : proportion;
    // One delivery when the mailbox fills; a picture the GUI thread has not
    // taken by the next one is replaced there. Put under m_, so that a clear
    // or seek made while the picture was drawn keeps it from the window.
    bool deliver = false;
    {
      std::lock_guard<std::mutex> lock(m_);
      if (generation_ != takenGeneration_) return;
      deliver = mailbox->put({std::move(picture), shownSize, shownProportion, std::move(ops), std::move(planar)});
    }
    if (deliver) deliverPicture(surface, mailbox);
  }
  if (!renderedSinceClear_) {
    renderedSinceClear_ = true;
    emitMessage(YDPLAY_MSG_RENDER_PICTURE);
  }
}

void Player::handleAudio(const FrameHeader& h, const std::uint8_t* payload) {
  AudioSink* sink = nullptr;
  {
    std::lock_guard<std::mutex> lock(soundMutex_);
    if (!soundOn_ || !sink_) return;
    sink = sink_.get();
  }
  if (audio_.codec() == AudioCodec::Unknown || h.codec != audioCodecByte_) {
    audioCodecByte_ = h.codec;
    if (!audio_.open(audioCodecOf(h.codec), static_cast<int>(h.sample_rate), h.channels)) {
      if (!decoderFailedSent_) emitMessage(YDPLAY_MSG_DECODER_FAILED);
      decoderFailedSent_ = true;
      return;
    }
  }
  std::size_t skip = 0;
  if (audio_.codec() != AudioCodec::Aac) skip = audioUnitPrefix(payload, h.payload_length);
  PcmBlock pcm;
  if (!audio_.decode(payload + skip, h.payload_length - skip, pcm)) {
    if (!decodeErrorSent_) emitMessage(YDPLAY_MSG_DECODE_FAILED);
    decodeErrorSent_ = true;
    return;
  }
  if (pcm.samples.empty()) return;
  playDb_.store(levelOf(pcm.samples.data(), pcm.samples.size()));
  std::lock_guard<std::mutex> lock(soundMutex_);
  if (soundOn_ && sink_.get() == sink) sink->play(pcm, volume_.load());
}

}  // namespace ydplay
