// G.711 A-law at 8000 Hz mono, what the speakers take, from audio files of
// any format FFmpeg reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ydipsound {

constexpr int kRate = 8000;
constexpr int kPacketSamples = 160;  // 20 ms per RTP packet

// Decodes the first audio stream of a file into A-law 8000 Hz mono. False
// when the file cannot be read or holds no audio. Longer files are cut
// after `maxSeconds`.
bool fileToAlaw(const std::string &path, std::string *out, int maxSeconds = 600);

// Resamples 16-bit mono PCM of `rate` Hz to 8000 Hz and encodes it.
bool pcmToAlaw(const std::int16_t *samples, std::size_t count, int rate, std::string *out);

} // namespace ydipsound
