// The device log page turns the entries a device delivers into JSON text.
// Whatever the bytes and the entry size, the answer is "suc", "err" for more
// entries than an answer holds, or a JSON object whose "logArr" holds one
// object per entry, and nothing is read past the delivered bytes.
#include "devlog.h"
#include "ydjson.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the entry size (1 to 128 bytes); the rest are entries.
    const int32_t entrySize = int32_t(data[0] % 128) + 1;
    const size_t body = size - 1;
    const int32_t count = int32_t(body / size_t(entrySize));
    // An exact copy, so that a read past the entries shows under a sanitizer.
    std::vector<char> entries(data + 1, data + 1 + size_t(count) * size_t(entrySize));
    const std::string answer = Devlog::answer(entries.data(), count, entrySize);
    if (count == 0 || count > Devlog::kMaxEntries) {
        if (answer != (count == 0 ? "suc" : "err"))
            std::abort();
        return 0;
    }
    Json::Value root;
    if (!ydjson::parse_object(answer, root) || ydjson::items(ydjson::at(root, "logArr")) != Json::ArrayIndex(count))
        std::abort();
    return 0;
}
