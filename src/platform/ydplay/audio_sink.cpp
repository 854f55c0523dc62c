#include "audio_sink.h"

#include <algorithm>
#include <cmath>

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioInput>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QEvent>
#include <QIODevice>
#include <QThread>

#include <deque>
#include <mutex>

namespace ydplay {
namespace {

std::mutex g_factoryMutex;
AudioSinkFactory g_factory;
AudioSourceFactory g_sourceFactory;

QAudioFormat pcmFormat(int rate, int channels) {
  QAudioFormat format;
  format.setSampleRate(rate);
  format.setChannelCount(channels);
  format.setSampleSize(16);
  format.setSampleType(QAudioFormat::SignedInt);
  format.setByteOrder(QAudioFormat::LittleEndian);
  format.setCodec("audio/pcm");
  return format;
}

// Reads the microphone on its own thread with an event loop.
class QtCaptureWorker : public QObject {
 public:
  QtCaptureWorker(int rate, PcmHandler handler) : rate_(rate), handler_(std::move(handler)) {}
  void begin() {
    input_ = new QAudioInput(QAudioDeviceInfo::defaultInputDevice(), pcmFormat(rate_, 1), this);
    input_->setNotifyInterval(20);
    device_ = input_->start();
    if (!device_) return;
    connect(device_, &QIODevice::readyRead, this, [this] {
      const QByteArray bytes = device_->readAll();
      if (bytes.size() >= 2)
        handler_(reinterpret_cast<const std::int16_t*>(bytes.constData()), std::size_t(bytes.size()) / 2);
    });
  }
  void end() {
    if (input_) input_->stop();
  }

 private:
  int rate_;
  PcmHandler handler_;
  QAudioInput* input_ = nullptr;
  QIODevice* device_ = nullptr;
};

class QtAudioSource : public AudioSource {
 public:
  QtAudioSource(int rate, PcmHandler handler) {
    worker_ = new QtCaptureWorker(rate, std::move(handler));
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    // Calls without captures: the worker was made before its thread started,
    // which the thread sanitizer sees; Qt's hand-over of a call's captures it
    // does not.
    QMetaObject::invokeMethod(worker_, &QtCaptureWorker::begin, Qt::QueuedConnection);
  }
  ~QtAudioSource() override {
    QMetaObject::invokeMethod(worker_, &QtCaptureWorker::end, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }

 private:
  QThread thread_;
  QtCaptureWorker* worker_ = nullptr;
};

// Lives on its own thread with an event loop, as QAudioOutput needs one.
class QtAudioWorker : public QObject {
 public:
  struct Block {
    QByteArray bytes;
    int rate = 0, channels = 0, volume = 0;
  };
  // Any thread: the block waits in a list under a lock of the standard
  // library, so what the caller's thread wrote reaches the worker's thread
  // seen by the thread sanitizer (a queued call's captures are not).
  void post(Block block) {
    std::lock_guard<std::mutex> lock(blocksMutex_);
    blocks_.push_back(std::move(block));
  }
  // The event that wakes the worker for its posted blocks: a plain Qt event,
  // made, queued, delivered and freed by Qt alone, so the only memory both
  // threads touch is the locked list (a queued call's slot object is made by
  // our code on the caller's thread and read by our code on the worker's,
  // through Qt's queue, which the thread sanitizer cannot see).
  static QEvent::Type playEvent() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
  }
  bool event(QEvent* e) override {
    if (e->type() != playEvent()) return QObject::event(e);
    playPosted();
    return true;
  }

 private:
  // On the worker's thread: plays every block posted so far, in order.
  void playPosted() {
    for (;;) {
      Block block;
      {
        std::lock_guard<std::mutex> lock(blocksMutex_);
        if (blocks_.empty()) return;
        block = std::move(blocks_.front());
        blocks_.pop_front();
      }
      play(block.bytes, block.rate, block.channels, block.volume);
    }
  }

  void play(const QByteArray& bytes, int rate, int channels, int volume) {
    if (!output_ || rate != rate_ || channels != channels_) {
      delete output_;
      output_ = new QAudioOutput(QAudioDeviceInfo::defaultOutputDevice(), pcmFormat(rate, channels), this);
      device_ = output_->start();
      rate_ = rate;
      channels_ = channels;
    }
    output_->setVolume(volume / 100.0);
    if (device_) device_->write(bytes);
  }

  std::mutex blocksMutex_;
  std::deque<Block> blocks_;
  QAudioOutput* output_ = nullptr;
  QIODevice* device_ = nullptr;
  int rate_ = 0, channels_ = 0;
};

class QtAudioSink : public AudioSink {
 public:
  QtAudioSink() {
    worker_ = new QtAudioWorker;
    worker_->moveToThread(&thread_);
    QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
  }
  ~QtAudioSink() override {
    thread_.quit();
    thread_.wait();
  }
  void play(const PcmBlock& pcm, int volume) override {
    QByteArray bytes(reinterpret_cast<const char*>(pcm.samples.data()),
                     static_cast<int>(pcm.samples.size() * sizeof(std::int16_t)));
    worker_->post({std::move(bytes), pcm.sample_rate, pcm.channels, volume});
    QCoreApplication::postEvent(worker_, new QEvent(QtAudioWorker::playEvent()));
  }

 private:
  QThread thread_;
  QtAudioWorker* worker_ = nullptr;
};

}  // namespace

void setAudioSinkFactory(AudioSinkFactory factory) {
  std::lock_guard<std::mutex> lock(g_factoryMutex);
  g_factory = std::move(factory);
}

std::unique_ptr<AudioSink> makeAudioSink() {
  {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    if (g_factory) return g_factory();
  }
  if (QCoreApplication::instance() && !QAudioDeviceInfo::defaultOutputDevice().isNull())
    return std::make_unique<QtAudioSink>();
  return std::make_unique<NullAudioSink>();
}

void setAudioSourceFactory(AudioSourceFactory factory) {
  std::lock_guard<std::mutex> lock(g_factoryMutex);
  g_sourceFactory = std::move(factory);
}

std::unique_ptr<AudioSource> makeAudioSource(int sampleRate, PcmHandler handler) {
  {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    if (g_sourceFactory) return g_sourceFactory(sampleRate, std::move(handler));
  }
  if (QCoreApplication::instance() && !QAudioDeviceInfo::defaultInputDevice().isNull())
    return std::make_unique<QtAudioSource>(sampleRate, std::move(handler));
  return nullptr;
}

int levelOf(const std::int16_t* s, std::size_t n) {
  if (!n) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
  const double rms = std::sqrt(sum / n);
  if (rms < 1.0) return 0;
  return std::clamp(static_cast<int>(20.0 * std::log10(rms) + 0.5), 0, 100);
}

}  // namespace ydplay
