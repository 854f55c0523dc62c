// Where decoded sound goes: the sound card through Qt Multimedia, or a null
// output (tests, machines without a sound device).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "decoder.h"

namespace ydplay {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // volume 0..100
  virtual void play(const PcmBlock& pcm, int volume) = 0;
};

// Accepts and drops everything.
class NullAudioSink : public AudioSink {
 public:
  void play(const PcmBlock&, int) override {}
};

using AudioSinkFactory = std::function<std::unique_ptr<AudioSink>()>;

// Replaces the factory every player uses when its sound is opened; an empty
// factory restores the default (Qt Multimedia when an output device exists,
// else the null output).
void setAudioSinkFactory(AudioSinkFactory factory);
std::unique_ptr<AudioSink> makeAudioSink();

// Where talk audio comes from: the microphone through Qt Multimedia. A
// source delivers 16-bit mono PCM from its own thread until it is destroyed;
// its destructor returns only after the last delivery.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
};

using PcmHandler = std::function<void(const std::int16_t* samples, std::size_t count)>;
using AudioSourceFactory = std::function<std::unique_ptr<AudioSource>(int sample_rate, PcmHandler handler)>;

// Replaces the factory of talk players; an empty factory restores the
// default (the default input device, or no capture when there is none).
void setAudioSourceFactory(AudioSourceFactory factory);
std::unique_ptr<AudioSource> makeAudioSource(int sample_rate, PcmHandler handler);

// Level of 16-bit samples in dB above the quietest step, 0..100 (about 90
// for a full-scale sine).
int levelOf(const std::int16_t* s, std::size_t n);

}  // namespace ydplay
