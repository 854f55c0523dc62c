// A recorder's answers about its zero channel, read and acted on as a live
// cell does:
//   byte 0  the road: 0 the web API reply body (through the device layer's
//           reply handling), 1 the SDK road's JSON text, 2 the SDK's state
//           record through the device layer's conversion
//   byte 1  bit 0: the wall showed the cell alone when it asked
//   2 to 5  the press on the cell (x, y) and the cell's size (w, h)
//   rest    the answer
// Reading and deciding must end on every input, the press must pick a window
// of the split picture, and the SDK record must always read.
#include "httpobj.h"
#include "param_remote_test.h"
#include "zerochannelanswer.h"

#include <json/json.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Windows of the split pictures that have a window map.
int windowsOf(int split)
{
    switch (split) {
    case 4: case 6: case 8: case 9: case 16: return split;
    default: return 0;
    }
}

} // namespace

// Qt's JSON parser keeps a few allocations the leak checker can only match
// against fuzz/lsan.supp with the full unwinder.
extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6 || size > (1u << 16))
        return 0;
    const int road = data[0] % 3;
    const bool maximised = data[1] & 1;
    const int x = int(int8_t(data[2])) * 8, y = int(int8_t(data[3])) * 8;
    const int w = data[4] * 4, h = data[5] * 4;
    const QByteArray body(reinterpret_cast<const char *>(data + 6), int(size - 6));

    ZeroChannelState state;
    bool read = false;
    if (road == 0) {
        const DeviceReply r =
            buildDeviceReply(218, body, "application/json;charset=UTF-8", "", 200, false, "", 1 << 20);
        read = readZeroChannelHttpAnswer(r.obj, r.result, state);
    } else if (road == 1) {
        read = readZeroChannelSdkAnswer(body, state);
    } else {
        Json::Value v;
        if (ydw::remote_test_reply_json(336, body.constData(), body.size(), v)) {
            Json::StreamWriterBuilder b;
            read = readZeroChannelSdkAnswer(QByteArray::fromStdString(Json::writeString(b, v)), state);
            // The device layer's text of a whole record always reads, with a
            // channel for every window.
            if (!read || state.channels.size() != 32)
                std::abort();
        }
    }
    if (!read)
        return 0;
    const int window = zeroChannelWindow(state.split, x, y, w, h);
    const int windows = windowsOf(state.split);
    const bool noMap = windows == 0 || w <= 0 || h <= 0;
    if (noMap ? window != -1 : (window < 0 || window >= windows))
        std::abort();
    const ZeroChannelAction a = zeroChannelAction(state, maximised, window, road == 0);
    if (a.send) {
        const QByteArray record = zeroChannelSetRecord(a.encode, a.previewMode);
        if (record.size() != zerochannel::kSetRecordSize || record.at(0) != zerochannel::kSetRecordSize ||
            record.at(4) != 1)
            std::abort();
    }
    return 0;
}
