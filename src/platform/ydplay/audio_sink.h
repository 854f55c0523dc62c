// Where decoded sound goes: the sound card through Qt Multimedia, or a null
// output (tests, machines without a sound device).
#pragma once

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

}  // namespace ydplay
