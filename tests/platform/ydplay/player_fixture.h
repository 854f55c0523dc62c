// What the player tests share: an observer of what a player reports, feeding
// and record-file helpers, a captured sound sink and what ffprobe reads.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "audio_sink.h"
#include "container_writer.h"
#include "decoder.h"
#include "media_fixtures.h"
#include "media_frame.h"
#include "player.h"
#include "record_file.h"
#include "test_support.h"
#include "video_surface.h"
#include "ydplay.h"


namespace ydplay_player_test {

using namespace ydplay_test;
using yd::test::waitUntil;

constexpr std::uint64_t kT0 = 1700000000000000ull;

#define NEED_FFMPEG() \
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed"

// What a player reported, collected from its threads.
struct Observer {
  std::mutex m;
  std::vector<int> messages;
  std::vector<std::pair<int, int>> sizes;
  std::vector<std::uint64_t> times;
  std::vector<std::chrono::steady_clock::time_point> shownAt;  // when each picture came
  std::atomic<int> pictures{0};

  // Pictures shown when each end (message 11) was told.
  std::vector<int> picturesAtEnd;

  static void onMessage(int code, void* user, std::int64_t, std::int64_t) {
    auto* o = static_cast<Observer*>(user);
    std::lock_guard<std::mutex> lock(o->m);
    o->messages.push_back(code);
    if (code == YDPLAY_MSG_FILE_END) o->picturesAtEnd.push_back(o->pictures.load());
  }
  int count(int code) {
    std::lock_guard<std::mutex> lock(m);
    return int(std::count(messages.begin(), messages.end(), code));
  }
  static void onPicture(const YdPlayPicture* p, void* user) {
    auto* o = static_cast<Observer*>(user);
    std::lock_guard<std::mutex> lock(o->m);
    o->sizes.push_back({p->width, p->height});
    o->times.push_back(p->absolute_time);
    o->shownAt.push_back(std::chrono::steady_clock::now());
    ++o->pictures;
  }
  std::vector<int> messagesCopy() {
    std::lock_guard<std::mutex> lock(m);
    return messages;
  }
  bool has(int code) {
    std::lock_guard<std::mutex> lock(m);
    return std::find(messages.begin(), messages.end(), code) != messages.end();
  }
  void attach(YdPlayPort port) {
    YdPlaySetCallbackMessageEx(port, &Observer::onMessage, this);
    YdPlayPictureInfo info{};
    info.callback = &Observer::onPicture;
    info.user = this;
    YdPlayRegisterPictureCallback(port, &info);
  }
};

// One frame, given once (a full buffer refuses it).
inline int feedOne(YdPlayPort port, const Bytes& frame) {
  return YdPlayInputNetFrame(port, frame.data(), static_cast<std::uint32_t>(frame.size()));
}

inline void feed(YdPlayPort port, const std::vector<Bytes>& frames) {
  for (const auto& f : frames) {
    // A full buffer is the caller's cue to offer the frame again.
    while (feedOne(port, f) == YDPLAY_E_OUTOFMEMORY)
      std::this_thread::yield();
  }
}

inline std::string writeRecord(const QString& path, const std::vector<Bytes>& frames) {
  ydplay::RecordWriter w;
  EXPECT_TRUE(w.create(path.toStdString()));
  for (const auto& f : frames) w.write(f.data(), f.size());
  EXPECT_TRUE(w.close());
  return path.toStdString();
}

inline YdPlayFileList fileList(std::vector<YdPlayFileEntry>& entries, const std::vector<std::string>& paths) {
  entries.assign(paths.size(), YdPlayFileEntry{});
  for (std::size_t i = 0; i < paths.size(); ++i)
    std::snprintf(entries[i].path, sizeof entries[i].path, "%s", paths[i].c_str());
  YdPlayFileList list{};
  list.entries = entries.data();
  list.count = static_cast<int>(entries.size());
  return list;
}

// A live player reporting to `obs`, started.
inline YdPlayPort startLive(Observer& obs) {
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
  obs.attach(port);
  YdPlayStartPlay(port);
  return port;
}

// A live player whose pictures go to `callback` with `user`, started; 0 when
// none could be made.
inline YdPlayPort startLive(void (*callback)(const YdPlayPicture*, void*), void* user) {
  const YdPlayPort port = YdPlayCreatePlayInstance(YDPLAY_KIND_LIVE);
  if (!port) return 0;
  YdPlayPictureInfo info{};
  info.callback = callback;
  info.user = user;
  YdPlayRegisterPictureCallback(port, &info);
  YdPlayStartPlay(port);
  return port;
}

// A file player over the record files at `paths`, opened as one recording
// and reporting to `obs` (`entries` holds the list the player was given).
inline void openObserved(const std::vector<std::string>& paths, std::vector<YdPlayFileEntry>& entries, Observer& obs,
                  YdPlayPort& port) {
  const YdPlayFileList list = fileList(entries, paths);
  port = YdPlayCreatePlayInstance(YDPLAY_KIND_FILE);
  ASSERT_EQ(YdPlayNewOpenPlayFileListExV1(port, &list), 0);
  obs.attach(port);
}

// The same, paused before its first picture.
inline void openPaused(const std::vector<std::string>& paths, std::vector<YdPlayFileEntry>& entries, Observer& obs,
                YdPlayPort& port) {
  ASSERT_NO_FATAL_FAILURE(openObserved(paths, entries, obs, port));
  YdPlaySetPlayModeEx(port, YDPLAY_MODE_PAUSE, 0);
}

// Captures the sound a player plays instead of sending it to a device.
struct CapturedSound {
  std::mutex m;
  int rate = 0, channels = 0;
  std::size_t samples = 0;
  double energy = 0;
  int lastVolume = -1;
};

class CapturingSink : public ydplay::AudioSink {
 public:
  explicit CapturingSink(std::shared_ptr<CapturedSound> s) : s_(std::move(s)) {}
  void play(const ydplay::PcmBlock& pcm, int volume) override {
    std::lock_guard<std::mutex> lock(s_->m);
    s_->rate = pcm.sample_rate;
    s_->channels = pcm.channels;
    s_->samples += pcm.samples.size();
    for (auto v : pcm.samples) s_->energy += double(v) * v;
    s_->lastVolume = volume;
  }

 private:
  std::shared_ptr<CapturedSound> s_;
};

struct SinkGuard {
  ~SinkGuard() { ydplay::setAudioSinkFactory({}); }
};



// Waits until the worker of `port` has finished with `count` frames.
inline bool handled(YdPlayPort port, std::uint64_t count) {
  auto player = ydplay::findPlayer(port);
  return player && waitUntil([&] { return player->handledFrames() >= count; }, 20000);
}

// What ffprobe reads of a file: format, and per stream its codec and the
// frames it decodes.
struct Probe {
  QString format;
  double duration = 0;
  QStringList codecs;
  QList<int> frames;
};
inline Probe probe(const QString& path) {
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                      "format=format_name,duration:stream=codec_name,nb_read_frames", "-of", "json", path});
  Probe out;
  if (!p.waitForFinished(30000)) return out;
  const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  out.format = o.value("format").toObject().value("format_name").toString();
  out.duration = o.value("format").toObject().value("duration").toString().toDouble();
  for (const QJsonValue& v : o.value("streams").toArray()) {
    out.codecs << v.toObject().value("codec_name").toString();
    out.frames << v.toObject().value("nb_read_frames").toString().toInt();
  }
  return out;
}


}  // namespace ydplay_player_test
