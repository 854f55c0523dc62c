// One player instance: a worker thread that takes frames (from the caller or
// from record files), decodes them, paces them, shows them, records them and
// plays their sound.
#pragma once

#include <QImage>
#include <QMargins>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio_sink.h"
#include "container_writer.h"
#include "decode_pool.h"
#include "decoder.h"
#include "file_converter.h"
#include "fisheye.h"
#include "media_frame.h"
#include "picture_scaler.h"
#include "record_file.h"
#include "video_surface.h"
#include "ydplay.h"

struct AVFrame;
struct SwsContext;

namespace ydplay {

// Media clock shared by the members of a synchronous group (and owned
// privately by a single paced player): media time advances with wall time
// times the speed, unless paused.
class PlayClock {
 public:
  using steady = std::chrono::steady_clock;
  // Media time now; anchors itself at media when it has no anchor yet.
  std::uint64_t now(std::uint64_t media_if_unanchored);
  void reanchor(std::uint64_t media);
  void clearAnchor();
  void setSpeed(double speed);
  void setPaused(bool paused);
  bool paused() const;
  double speed() const;
  // Wall time at which media time t is due; false when paused / unanchored.
  bool dueAt(std::uint64_t t, steady::time_point& at) const;
  // now() and dueAt() under one lock: anchors an unanchored clock at t and
  // tells when t is due (false when paused).
  bool nowAndDueAt(std::uint64_t t, steady::time_point& at);

 private:
  bool dueAtLocked(std::uint64_t t, steady::time_point& at) const;

  mutable std::mutex m_;
  bool anchored_ = false;
  bool paused_ = false;
  double speed_ = 1.0;
  std::uint64_t media_ = 0;
  steady::time_point wall_{};
};

class Player : public std::enable_shared_from_this<Player>, public PooledWork {
 public:
  explicit Player(int kind);
  ~Player() override;

  int kind() const { return kind_; }

  // Configuration.
  void setWindow(void* window, bool disableHardwareDecode);
  void setMessageCallback(YdPlayMessageCallback cb, void* user);
  void setTextCallback(YdPlayTextCallback cb, void* user);
  void setDrawCallback(YdPlayDrawCallback cb, void* user);
  void setPictureCallback(const YdPlayPictureInfo& info);
  void setZoomCallback(YdPlayZoomCallback cb, void* user);
  void setCushion(int low, int high);

  // Life.
  int start();
  int stop();

  // Frames from the caller.
  int input(const std::uint8_t* data, std::uint32_t length);
  void clearBuffer();
  void clearDecoder();
  void clearTime();
  void postMessage(int code);

  // Play control.
  int setMode(int mode);
  std::uint64_t playedTime() const { return played_.load(); }
  std::uint64_t shownFrames() const { return shownFrames_.load(); }
  // Frames the worker has taken from the queue and finished with.
  std::uint64_t handledFrames() const { return handledFrames_.load(); }
  // Buffers made for pictures at the window's size.
  std::size_t drawBuffersMade() const { return drawScaler_.buffersMade(); }
  // Pictures shrunk while they were decoded.
  std::size_t drawBandedPictures() const { return drawScaler_.bandedPictures(); }
  int seek(std::uint64_t time);
  int seekKeyFrame(std::int64_t file, std::int64_t key);

  // Files.
  int openFiles(const YdPlayFileList& list);
  int fileTimeRange(std::uint64_t* begin, std::uint64_t* end) const;
  void closeFiles();

  // Groups (this player is the group's synchronisation player).
  int addMember(const std::shared_ptr<Player>& member);
  int removeMember(const std::shared_ptr<Player>& member);
  // `slot`: the member's place in the group, which sets how early it is
  // shown its frames (see waitUntilDue).
  void joinGroup(const std::shared_ptr<PlayClock>& clock, const std::shared_ptr<Player>& group, std::size_t slot = 0);
  void leaveGroup();
  void memberEnded(Player* member);
  // The frames fed by the caller reached the source's end mark: tells the
  // caller (message 11) and, in a group, the group.
  void streamEnded();

  // Sound.
  int openSound();
  int closeSound();
  void setVolume(int volume);
  int volume() const { return volume_.load(); }

  // Pictures and recording.
  int capture(const std::string& path);
  bool pictureSize(int* w, int* h) const;
  int startRecord(const YdPlayLocalRecordInfo& info);
  int stopRecord(std::uint64_t* begin, std::uint64_t* end);
  int switchRecord(const YdPlaySwitchRecordInfo& info);

  // View.
  // left and top in picture pixels; rightCut and bottomCut: how far the
  // shown part ends before the right and bottom edges.
  int setViewArea(int left, int rightCut, int top, int bottomCut);
  void setProportion(int proportion) { proportion_.store(proportion); }
  // Fisheye display: 41 is off; other modes draw fisheye pictures dewarped.
  // -1 for a mode the dewarping does not know, or a control it refuses.
  int setFisheyeMode(unsigned mode);
  int fisheyeControl(const YdPlayFishControlInfo& info);
  void surfaceLost(bool lost);

  // Conversion of a record file into MP4 (progress 0..99, then 100 or -1).
  int convertStart(const std::string& source, const std::string& target, YdPlayConvertCallback cb, void* user);

  // Talk: device audio comes in as frames (sound always on), microphone
  // audio from the caller is encoded and handed to the dual callback.
  void setDualCallback(YdPlayDualCallback cb, void* user);
  void setAudioDbCallback(YdPlayAudioDbCallback cb, void* user);
  int talkStart(const YdPlayTalkInfo& info);
  int talkSend(const std::uint8_t* pcm, std::size_t bytes);

  // Overlays, inside the draw callback.
  void setColour(const float* rgb, int width);
  void addOverlay(OverlayOp op);
  int uploadPicture(const std::uint8_t* data, std::uint32_t length);
  int deletePicture(int id);
  int drawPicture(int id, const float* rect, float alpha);

 private:
  void run();
  bool nextFrame(std::vector<std::uint8_t>& out, std::unique_lock<std::mutex>& lock);
  void handleFrame(const std::vector<std::uint8_t>& bytes, const FrameHeader& h);
  // The decoding pool's turn: the next frame of the inbox (see input()).
  bool runTurn() override;
  // Under m_: a frame buffer done with is kept for input() to fill again.
  void keepSpare(std::vector<std::uint8_t>&& buffer);
  // The decoders and scalers go (under decodeMutex_).
  void closeDecoders();
  bool nextReverseFrame(std::vector<std::uint8_t>& out, std::unique_lock<std::mutex>& lock);
  bool zoomPendingFlag() const { return zoomPending_.load(); }
  void talkStop();
  void dropSurface();
  void createSurface();
  void talkEncode(const std::vector<std::int16_t>& pcm);
  void handleVideo(const FrameHeader& h, const std::uint8_t* payload);
  void handleAudio(const FrameHeader& h, const std::uint8_t* payload);
  void showPicture(const AVFrame* frame, const FrameHeader& h);
  void recordFrame(const std::vector<std::uint8_t>& bytes, const FrameHeader& h);
  bool waitUntilDue(const FrameHeader& h, std::unique_lock<std::mutex>& lock);
  void emitMessage(int code, std::int64_t v1 = 0, std::int64_t v2 = 0);
  void emitPendingMessages();
  bool paced() const;
  std::shared_ptr<PlayClock> clock() const;
  void applySeek(std::uint64_t time);
  std::optional<PictureMailbox::Picture> newGeneration();
  QImage toImage(const AVFrame* frame);
  bool openRecordFile(const std::string& path);
  // Whether anything looks at this player's pictures (see handleFrame).
  bool wantsPictures();

  const int kind_;

  // Worker state, guarded by m_. Held with windowMutex_ and a surface's
  // mailbox lock, m_ is taken first (a clear drops the waiting picture and the
  // worker hands its picture over under m_); windowMutex_ never holds m_.
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::thread thread_;
  bool running_ = false;
  bool stopRequested_ = false;
  std::deque<std::vector<std::uint8_t>> queue_;
  bool waitingForFrames_ = false;  // the worker waits for input()
  // A live stream's frames go to the decoding pool while the worker is idle
  // (see input()): they wait in the inbox, in the order they came, and the
  // pool has this player in its queue (or runs its turn) while inPool_. Only
  // the pool's turn clears inPool_, so the player is never queued twice.
  std::deque<std::vector<std::uint8_t>> inbox_;
  bool inPool_ = false;
  // Counts the starts: a frame the pool took before a stop is not decoded
  // after a start that came before its turn reached the decoders (a cell
  // given another camera would show the last one's picture).
  std::uint64_t runs_ = 0;
  // A pool thread decodes one of the inbox's frames (that thread's id).
  bool decodingHere_ = false;
  std::thread::id decodingThread_;
  // stop() came from a callback of the picture the pool decodes: the worker
  // ends without closing the decoders, which that thread still uses, and
  // the thread closes them once its picture is done.
  bool decodersLeftToCaller_ = false;
  // The worker holds a frame that came while the pool had this player's
  // frames, and waits for them to be done.
  bool workerAwaitsHere_ = false;
  // Frame buffers given back by the worker and the pool, reused by input()
  // so that a steady stream allocates nothing per frame (a few are kept,
  // each at the size of the largest frame it held; see keepSpare).
  std::vector<std::vector<std::uint8_t>> spareBuffers_;
  std::size_t low_ = 1, high_ = 200;
  bool askedForData_ = false;
  // input() turned a frame away: the source holds it until it is asked for
  // data again, which happens once a good share of the cushion is free.
  bool inputRefused_ = false;
  std::vector<int> pendingMessages_;
  int mode_ = YDPLAY_MODE_NORMAL;
  bool singleFrame_ = false;
  bool seekPending_ = false;
  std::uint64_t seekTime_ = 0;
  bool keyPending_ = false;  // seek by key frame index
  std::int64_t keyFile_ = 0, keyIndex_ = 0;
  bool ended_ = false;
  bool reverse_ = false;
  bool needData_ = false;
  // Bumped by every clear and seek (newGeneration): the frames taken before
  // and the pictures made of them belong to a stream the caller has left.
  // None of them reaches the window once the call has returned, nor sets the
  // played time; a picture already being made then may still reach the
  // picture and draw callbacks, which it passes on its way.
  std::uint64_t generation_ = 0;
  // The generation of the frame being handled (under m_).
  std::uint64_t takenGeneration_ = 0;
  // Held by whichever thread handles a frame (the worker, or a pool thread
  // for a live picture) and by the worker as it closes the decoders: the
  // decoders, scalers and the state of the picture being made are used by
  // one thread at a time. Taken before m_, never under it.
  std::mutex decodeMutex_;

  // Files (worker thread once started; open/close before start or under m_).
  struct FileItem {
    std::string path;
    std::unique_ptr<FrameSource> reader;
    std::uint64_t begin = 0, end = 0;
  };
  std::vector<FileItem> files_;
  std::size_t currentFile_ = 0;

  // Group.
  std::shared_ptr<PlayClock> ownClock_ = std::make_shared<PlayClock>();
  std::shared_ptr<PlayClock> groupClock_;
  std::weak_ptr<Player> group_;
  std::vector<std::shared_ptr<Player>> members_;
  std::vector<std::size_t> memberPlaces_;  // each member's place in the group, as members_
  std::set<Player*> endedMembers_;
  // Pacing of a member (worker thread; paceLead_ under m_): the share of a
  // frame interval its frames are shown early, the interval seen between
  // its last two paced frames, and the media time of the last one.
  double paceLead_ = 0;
  std::uint64_t paceGap_ = 0;
  std::uint64_t lastPacedTime_ = 0;

  // Callbacks; the recursive lock is held while one runs, so that a caller
  // that replaces or clears a callback knows the old one has finished.
  std::recursive_mutex cbMutex_;
  // Sets a callback and its user pointer together, under cbMutex_, so that
  // a caller of the callback never pairs one with the other's old value.
  template <class Callback>
  void setCallback(Callback& slot, void*& userSlot, Callback cb, void* user) {
    std::lock_guard<std::recursive_mutex> lock(cbMutex_);
    slot = cb;
    userSlot = user;
  }
  YdPlayMessageCallback messageCb_ = nullptr;
  void* messageUser_ = nullptr;
  YdPlayTextCallback textCb_ = nullptr;
  void* textUser_ = nullptr;
  YdPlayDrawCallback drawCb_ = nullptr;
  void* drawUser_ = nullptr;
  YdPlayPictureInfo pictureInfo_{};
  YdPlayZoomCallback zoomCb_ = nullptr;
  void* zoomUser_ = nullptr;
  bool callbacksEnabled_ = false;
  YdPlayZoomRect pendingZoom_{};
  std::atomic<bool> zoomPending_{false};

  // Decoding (worker thread only).
  VideoDecoder video_;
  AudioDecoder audio_;
  std::uint8_t videoCodecByte_ = 0, audioCodecByte_ = 0;
  bool decoderFailedSent_ = false;
  bool decodeErrorSent_ = false;
  bool waitKey_ = true;
  bool renderedSinceClear_ = false;
  int fisheyeState_ = -1;
  std::uint64_t showFrom_ = 0;  // frames earlier than this are decoded, not shown
  std::atomic<std::uint64_t> played_{0};
  std::atomic<std::uint64_t> shownFrames_{0};
  std::atomic<std::uint64_t> handledFrames_{0};
  ScaleContext sws_;  // pictures for the picture callback
  PictureScaler drawScaler_;  // pictures at the window's size
  // The part and size the last picture was shrunk to within its format (an
  // empty size when it was not): the next one is shrunk as it is decoded.
  QRect bandSource_;
  QSize bandTarget_;

  // Last picture (capture, size).
  mutable std::mutex pictureMutex_;
  AVFrame* lastFrame_ = nullptr;
  int picWidth_ = 0, picHeight_ = 0;
  std::atomic<bool> clearDecoderRequested_{false};

  // Window.
  std::mutex windowMutex_;
  QPointer<VideoSurface> surface_;
  VideoSurface::SizeCell surfaceSize_;  // the surface's size, for the worker
  std::shared_ptr<PictureMailbox> surfaceMailbox_;  // the surface's next picture
  std::atomic<std::uint64_t> windowGeneration_{0};  // bumped when the window is dropped
  std::atomic<std::uint64_t> windowId_{0};
  std::atomic<bool> stoppedOnce_{false};
  std::atomic<bool> surfaceLost_{false};
  std::atomic<int> proportion_{0};
  // The shown part as set: left and top, and the cuts at the right and
  // bottom, in picture pixels; all 0 is the whole picture.
  QMargins viewCut_;
  std::atomic<unsigned> fisheyeMode_{FISHEYE_MODE_OFF};

  // Dewarping (made when a fisheye mode is set, used by the worker and the
  // controls under the mutex). The library draws into fisheyeImage_.
  std::mutex fisheyeMutex_;
  FishEyeHandle fisheye_ = nullptr;
  FishEyeWindow fisheyeWindow_{};
  QImage fisheyeImage_;
  std::vector<std::uint8_t> fisheyeWork_ = std::vector<std::uint8_t>(FISHEYE_WORK_AREA_SIZE);
  static void fisheyeDraw(void* user, const std::uint32_t* rgb, int w, int h, int stride);
  QImage dewarp(const AVFrame* f, const FrameHeader& h, const QSize& window);

  // Overlays collected while the draw callback runs.
  std::mutex overlayMutex_;
  std::vector<OverlayOp> overlays_;
  QColor colour_ = Qt::red;
  int lineWidth_ = 1;
  std::map<int, QImage> pictures_;
  int nextPictureId_ = 1;

  // Sound.
  std::mutex soundMutex_;
  bool soundOn_ = false;
  std::unique_ptr<AudioSink> sink_;
  std::atomic<int> volume_{50};

  // Recording.
  std::mutex recordMutex_;
  std::unique_ptr<FrameRecorder> writer_;
  std::string recordPath_;
  std::string recordPicture_;
  std::uint64_t recordMaxBytes_ = 0;
  int recordPart_ = 0;
  std::uint64_t recordBegin_ = 0, recordEnd_ = 0;
  bool recordSnapshotPending_ = false;
  bool recordWriteFailed_ = false;

  // Talk.
  YdPlayDualCallback dualCb_ = nullptr;  // under cbMutex_
  void* dualUser_ = nullptr;
  YdPlayAudioDbCallback dbCb_ = nullptr;
  void* dbUser_ = nullptr;
  bool talking_ = false;  // under m_
  std::deque<std::vector<std::int16_t>> talkQueue_;  // under m_
  YdPlayTalkInfo talkInfo_{};
  AudioEncoder encoder_;  // worker thread
  std::uint32_t talkSequence_ = 0;
  std::uint64_t talkTime_ = 0;
  std::atomic<int> playDb_{0};
  std::unique_ptr<AudioSource> microphone_;  // created and destroyed by the caller's thread
  std::mutex microphoneMutex_;

  std::mutex convertMutex_;
  std::unique_ptr<FileConverter> converter_;
};

// Registry of handles.
std::shared_ptr<Player> findPlayer(YdPlayPort port);
YdPlayPort addPlayer(std::shared_ptr<Player> player);
std::shared_ptr<Player> removePlayer(YdPlayPort port);
std::vector<std::shared_ptr<Player>> removeAllPlayers();
// The player whose draw callback runs on this thread, if any.
Player* drawingPlayer();
int globalVolume();
void setGlobalVolume(int volume);

}  // namespace ydplay
