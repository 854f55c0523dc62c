#include "audio_sink.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QIODevice>
#include <QPointer>
#include <QThread>

#include <mutex>

namespace ydplay {
namespace {

std::mutex g_factoryMutex;
AudioSinkFactory g_factory;

// Lives on its own thread with an event loop, as QAudioOutput needs one.
class QtAudioWorker : public QObject {
 public:
  void play(const QByteArray& bytes, int rate, int channels, int volume) {
    if (!output_ || rate != rate_ || channels != channels_) {
      delete output_;
      QAudioFormat format;
      format.setSampleRate(rate);
      format.setChannelCount(channels);
      format.setSampleSize(16);
      format.setSampleType(QAudioFormat::SignedInt);
      format.setByteOrder(QAudioFormat::LittleEndian);
      format.setCodec("audio/pcm");
      output_ = new QAudioOutput(QAudioDeviceInfo::defaultOutputDevice(), format, this);
      device_ = output_->start();
      rate_ = rate;
      channels_ = channels;
    }
    output_->setVolume(volume / 100.0);
    if (device_) device_->write(bytes);
  }

 private:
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
    QPointer<QtAudioWorker> w = worker_;
    const int rate = pcm.sample_rate, channels = pcm.channels;
    QMetaObject::invokeMethod(
        worker_, [w, bytes, rate, channels, volume] {
          if (w) w->play(bytes, rate, channels, volume);
        },
        Qt::QueuedConnection);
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

}  // namespace ydplay
