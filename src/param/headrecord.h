#pragma once
// The one-record pages read in the single-record form: the record goes to
// the device with its size word as input and comes back through the head
// callback; a set writes the data's members into the record of the last
// read and sends it back at its own size, whatever size word the device
// delivered (the network SDK sends as many bytes as the word says).

#include "paramcodec.h"
#include "parampage.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace headrecord {

struct Delivery {
    uint8_t *record;
    int32_t size;
    bool delivered = false;
};

inline void onRecord(const void *record, void *user)
{
    auto *d = static_cast<Delivery *>(user);
    std::memcpy(d->record, record, size_t(d->size));
    d->delivered = true;
}

// Reads `record` (`size` bytes) and renders it into `json`: "" done, else
// the page's answer ("err" also when the device answered without the record,
// which then tells nothing to show or to send back).
inline std::string read(uint64_t session, int32_t paramType, const paramcodec::Table &table, uint8_t *record,
                        int32_t size, bool &delivered, Json::Value &json)
{
    std::memset(record, 0, size_t(size));
    std::memcpy(record, &size, 4);
    const std::vector<uint8_t> input(record, record + size);
    Delivery d{record, size};
    ParamRequest r{};
    r.ParamType = paramType;
    r.Input = input.data();
    r.HeadSize = size;
    r.HeadCallback = &onRecord;
    r.User = &d;
    const std::string failed = parampage::queryAnswer(YdNetQueryParam(session, &r), false);
    delivered = failed.empty() && d.delivered;
    if (!delivered)
        return failed.empty() ? std::string("err") : failed;
    json = Json::Value(Json::objectValue);
    paramcodec::render(table, record, size_t(size), json);
    return {};
}

// The set: 0 with nothing sent without a delivered read, for a data text
// that is not an object or a value the table refuses; else the send's answer.
inline int32_t writeAndSend(uint64_t session, int32_t paramType, const std::string &data,
                            const paramcodec::Table &table, bool delivered, uint8_t *record, int32_t size)
{
    Json::Value v;
    if (!delivered || !parampage::parseSetData(data, v) || !v.isObject() ||
        !paramcodec::write(table, v, record, size_t(size)))
        return 0;
    return parampage::sendSingle(session, paramType, record, size_t(size));
}

} // namespace headrecord
