// Legacy binary face reports as the device sends them: the conversion must
// read nothing outside the report, whatever its lengths and counts say, and
// every message it delivers must be JSON.

#include "face_session.h"

#include <json/json.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The report is copied to a buffer of its own size so that any read past
    // its end is caught.
    std::unique_ptr<unsigned char[]> copy(new unsigned char[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    ydw::convert_face_report(copy.get(), size, [](const std::string &body, const std::string &header) {
        Json::CharReaderBuilder b;
        std::unique_ptr<Json::CharReader> r(b.newCharReader());
        Json::Value v;
        std::string err;
        if (!r->parse(body.data(), body.data() + body.size(), &v, &err) || !v.isObject() ||
            !r->parse(header.data(), header.data() + header.size(), &v, &err) || !v.isObject())
            std::abort();
    });
    return 0;
}
