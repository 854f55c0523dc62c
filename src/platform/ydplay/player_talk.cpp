// The player's file conversion and its talk-back: the microphone's sound
// encoded and handed to the caller.
#include "player.h"

namespace ydplay {

// ---------------------------------------------------------------- conversion

int Player::convertStart(const std::string& source, const std::string& target, YdPlayConvertCallback cb,
                         void* user) {
  // The new converter is started before it is stored, so a failed start returns -1 and leaves the
  // one in converter_ as it was.
  auto converter = std::make_unique<FileConverter>();
  if (!converter->start(source, target, cb, user)) return -1;
  // Declared outside the locked block, so the converter being replaced is destroyed after
  // convertMutex_ has been released.
  std::unique_ptr<FileConverter> previous;
  {
    std::lock_guard<std::mutex> lock(convertMutex_);
    previous = std::move(converter_);
    converter_ = std::move(converter);
  }
  return 0;
}

// ---------------------------------------------------------------- talk

void Player::setDualCallback(YdPlayDualCallback cb, void* user) { setCallback(dualCb_, dualUser_, cb, user); }

void Player::setAudioDbCallback(YdPlayAudioDbCallback cb, void* user) { setCallback(dbCb_, dbUser_, cb, user); }

int Player::talkStart(const YdPlayTalkInfo& info) {
  const AudioCodec codec = audioCodecOf(static_cast<std::uint8_t>(info.audio_format));
  // Format 1 is let through even if audioCodecOf gives Unknown for it; any other unknown format is
  // refused before the player's state changes.
  if (codec == AudioCodec::Unknown && info.audio_format != 1) return -1;
  {
    std::lock_guard<std::mutex> lock(m_);
    if (talking_) return -1;
    talkInfo_ = info;
    // The rate must not stay 0, because talkEncode divides by it to advance talkTime_.
    if (talkInfo_.sample_rate <= 0) talkInfo_.sample_rate = 8000;
    talking_ = true;
    talkSequence_ = 0;
    talkTime_ = 0;
  }
  // The device's side of the talk is always heard.
  openSound();
  const int rc = start();
  // The microphone is made only after start() has succeeded, since talkSend refuses samples until
  // the worker is running.
  if (rc == 0 && !info.disable_record) {
    // The microphone feeds the same queue as the caller's own talk data.
    std::weak_ptr<Player> weak = weak_from_this();
    // The callback holds a weak pointer because the player owns the source: a shared one would
    // form a cycle and keep both alive. n counts 16-bit samples, so it is doubled into bytes.
    auto source = makeAudioSource(talkInfo_.sample_rate, [weak](const std::int16_t* s, std::size_t n) {
      if (auto self = weak.lock()) self->talkSend(reinterpret_cast<const std::uint8_t*>(s), n * 2);
    });
    std::lock_guard<std::mutex> lock(microphoneMutex_);
    microphone_ = std::move(source);
  }
  return rc;
}

// Copies the samples into talkQueue_ and wakes the waiting threads, so the caller may reuse its
// buffer on return. An odd last byte is dropped: 5 bytes give 2 samples.
int Player::talkSend(const std::uint8_t* pcm, std::size_t bytes) {
  std::lock_guard<std::mutex> lock(m_);
  if (!talking_ || !running_) return -1;
  // The limit is the upper cushion value also kept for frames, here counted in blocks of samples,
  // 200 by default.
  if (talkQueue_.size() >= high_) return YDPLAY_E_OUTOFMEMORY;
  std::vector<std::int16_t> samples(bytes / 2);
  std::memcpy(samples.data(), pcm, samples.size() * 2);
  talkQueue_.push_back(std::move(samples));
  cv_.notify_all();
  return 0;
}

// The microphone is taken out under its own mutex and destroyed with no lock held. Its callback
// takes m_ in talkSend, so waiting for the last delivery under m_ could deadlock. The queue is
// cleared afterwards, which also removes what that delivery added.
void Player::talkStop() {
  std::unique_ptr<AudioSource> microphone;
  {
    std::lock_guard<std::mutex> lock(microphoneMutex_);
    microphone = std::move(microphone_);
  }
  microphone.reset();  // returns after its last delivery
  std::lock_guard<std::mutex> lock(m_);
  talking_ = false;
  talkQueue_.clear();
}

void Player::talkEncode(const std::vector<std::int16_t>& pcm) {
  const AudioCodec codec = audioCodecOf(static_cast<std::uint8_t>(talkInfo_.audio_format));
  if (encoder_.codec() != codec && !encoder_.open(codec, talkInfo_.sample_rate)) {
    // The flag keeps the message from being repeated for each block that arrives while the encoder
    // cannot be opened.
    if (!decoderFailedSent_) emitMessage(YDPLAY_MSG_DECODER_FAILED);
    decoderFailedSent_ = true;
    return;
  }
  std::vector<std::vector<std::uint8_t>> units;
  if (!encoder_.encode(pcm.data(), pcm.size(), units)) return;
  const int recordDb = levelOf(pcm.data(), pcm.size());
  for (const auto& unit : units) {
    // Non-AAC units carry the 4-byte unit header the devices expect.
    const bool prefix = codec != AudioCodec::Aac;
    FrameHeader h;
    h.type = 'A';
    h.codec = static_cast<std::uint8_t>(talkInfo_.audio_format);
    h.sequence = talkSequence_++;
    h.payload_length = static_cast<std::uint32_t>(unit.size() + (prefix ? 4 : 0));
    h.time_stamp = h.absolute_time = talkTime_;
    h.sample_rate = static_cast<std::uint32_t>(talkInfo_.sample_rate);
    h.channels = 1;
    h.bits = 16;
    h.unit_length = static_cast<std::uint16_t>(h.payload_length);
    std::vector<std::uint8_t> frame(kFrameHeaderSize + h.payload_length);
    writeFrameHeader(h, frame.data());
    std::uint8_t* p = frame.data() + kFrameHeaderSize;
    if (prefix) {
      // The prefix holds 0, 1 and then half the unit's size, low byte first. A 320-byte unit gives
      // 160, so the prefix is 00 01 A0 00 and the payload length 324.
      const std::size_t half = unit.size() / 2;
      p[0] = 0x00;
      p[1] = 0x01;
      p[2] = static_cast<std::uint8_t>(half & 0xFF);
      p[3] = static_cast<std::uint8_t>(half >> 8);
      p += 4;
    }
    std::memcpy(p, unit.data(), unit.size());
    std::lock_guard<std::recursive_mutex> lock(cbMutex_);
    if (callbacksEnabled_ && dualCb_) dualCb_(static_cast<std::uint32_t>(frame.size()), frame.data(), dualUser_);
  }
  // Advances in microseconds, after the loop, so the units of one block share a time stamp: 160
  // samples at 8000 Hz add 20000.
  talkTime_ += std::uint64_t(pcm.size()) * 1000000u / std::uint64_t(talkInfo_.sample_rate);
  std::lock_guard<std::recursive_mutex> lock(cbMutex_);
  if (callbacksEnabled_ && dbCb_) dbCb_(recordDb, playDb_.load(), dbUser_);
}

}  // namespace ydplay
