// What a device sends the network SDK stand-in before anything is shown: its
// reports on the control link, and the challenge every link answers with a
// proof of the password. Byte 0 picks the reader (bit 7 set: the challenge)
// and, for a report, the device's layout (bit 0: the long channel status
// record); byte 1 is the device's channel count (255: 256); the rest is the
// body. A reader must refuse what it cannot use without throwing, and what
// it accepts must have the sizes its callers rely on.

#include "ydjson.h"
#include "ydnet_messages.h"
#include "ydnet_proof.h"
#include "ydnet_wire.h"

#include <json/json.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void quiet(const std::string &) {}

void checkReport(const std::string &body, const ydnet::ReportLayout &layout)
{
    int kind = 0;
    std::string data;
    if (!ydnet::readReport(body, layout, kind, data))
        return;
    Json::Value v;
    if (!ydnet::parseJsonObject(body, v))
        std::abort(); // taken, yet no object
    if (v.isMember("hex")) {
        if (data.size() * 2 != ydjson::text_or(ydjson::at(v, "hex")).size())
            std::abort();
        return;
    }
    if (kind == 189 && data.size() != 616)
        std::abort();
    if (kind == 190 && data.size() != (layout.longStatus ? 616u : 36u))
        std::abort();
    if (kind == 611) {
        if (data.size() != size_t(layout.channels) * 312)
            std::abort();
        const Json::ArrayIndex listed = ydjson::items(ydjson::at(v, "channels"));
        for (size_t i = 0; i < size_t(layout.channels) && i < listed; ++i) {
            uint32_t size;
            std::memcpy(&size, data.data() + i * 312, 4);
            // Each listed channel's element: its size, then its number.
            if (size != 312 || uint8_t(data[i * 312 + 8 + 37]) != uint8_t(i + 1))
                std::abort();
        }
    }
}

void checkChallenge(const std::string &body)
{
    ydnet::Challenge c;
    if (!ydnet::readChallenge(body, c))
        return;
    if (c.nonce.size() < ydnet::kMinChallengeBytes || c.nonce.size() > ydnet::kMaxChallengeBytes ||
        c.salt.size() < ydnet::kMinChallengeBytes || c.salt.size() > ydnet::kMaxChallengeBytes ||
        c.rounds < ydnet::kMinProofRounds || c.rounds > ydnet::kMaxProofRounds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const bool once = (ydjson::set_log_sink(&quiet), true);
    (void)once;
    const std::string body(reinterpret_cast<const char *>(data + 2), size - 2);
    if (data[0] & 0x80) {
        checkChallenge(body);
        return 0;
    }
    ydnet::ReportLayout layout;
    layout.longStatus = (data[0] & 1) != 0;
    layout.channels = data[1] == 255 ? 256 : data[1];
    checkReport(body, layout);
    return 0;
}
