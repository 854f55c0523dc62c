// The reply buffer of a channel's colour page as the device SDK fills it:
// JSON text that may end with a NUL or fill the buffer without one. The
// decoder must read nothing past the buffer and keep every narrow field
// within its bits.
#include "channelcolour.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// Qt's JSON parser keeps a few allocations the leak checker can only match
// against fuzz/lsan.supp with the full unwinder.
extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    // The buffer exactly as long as the input, so that a read past it shows.
    std::unique_ptr<char[]> buffer(new char[size ? size : 1]);
    if (size)
        std::memcpy(buffer.get(), data, size);
    ChannelColourValues v;
    if (!readChannelColourReply(buffer.get(), int(size), v))
        return 0;
    if (v.colorMode > 3 || v.displayRule > 15 || v.showDefault > 1)
        std::abort();
    return 0;
}
