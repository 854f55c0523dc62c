// Profile tokens are names a camera gives its media profiles; the client
// reads a channel number out of them by several makers' patterns and files
// each profile under that channel. Whatever the names, a channel is one the
// device has, and the channel tables grow only by the profiles filed.
// Byte 0 gives the video source count (0 to 255), the rest is one token per
// line (at most 1023, as a profile reply). Every token is filed in the
// current table first, then again in the fresh one; each filing groups by
// the records of the table it fills.

#include "nvc_api.h"
#include "nvc_types.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int streams(const nvc_channel_entry *table, int count)
{
    int n = 0;
    for (int i = 0; table && i < count; ++i)
        n += table[i].count;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    std::vector<std::string> tokens;
    std::string line;
    for (size_t i = 1; i < size && tokens.size() < 1023; ++i) {
        if (data[i] == '\n') {
            tokens.push_back(line);
            line.clear();
        } else {
            line += char(data[i]);
        }
    }
    if (tokens.size() < 1023)
        tokens.push_back(line);

    const int count = data[0];
    nvc_cap_device device{};
    device.video_source_count = count;
    if (count > 0) {
        device.current_channels = static_cast<nvc_channel_entry *>(std::calloc(size_t(count), sizeof(nvc_channel_entry)));
        device.fresh_channels = static_cast<nvc_channel_entry *>(std::calloc(size_t(count), sizeof(nvc_channel_entry)));
    }
    nvc_capabilities caps{};
    caps.device = &device;
    nvc_dev dev{};
    dev.capabilities = &caps;

    for (nvc_channel_entry *table : {device.current_channels, device.fresh_channels}) {
        int filed = 0;
        for (const std::string &t : tokens) {
            const int channel = nvc_assign_channel(&dev, table, t.c_str());
            if (channel < -1 || channel >= count || (count > 0 && channel < 0 && count == 1))
                std::abort(); // a channel of the device, or none
            filed += channel >= 0 && table ? 1 : 0;
            nvc_add_profile_stream(&dev, table, t.c_str(), "vsc", "vs");
        }
        if (streams(table, count) != filed)
            std::abort();
    }
    nvc_free_channel_table(device.current_channels, count);
    nvc_free_channel_table(device.fresh_channels, count);
    return 0;
}
