// Date-time texts of playback requests: the SDK date reader and the local
// seek's microseconds must take any text without hanging or overflowing.
#include "playback.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    sdk_date_time t{};
    ydw::parse_date_time(text, t);
    const int64_t us = ydw::local_seek_microseconds(text);
    if (us < -1)
        __builtin_trap();
    ydw::play_code_of(text, true);
    return 0;
}
