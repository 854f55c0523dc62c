#include "ydpush.h"

#include "paramcodec.h"
#include "paramrecord.h"
#include "ydjson.h"
#include "ydnet_param.h"

#include <cstdint>
#include <vector>

using namespace paramcodec;

namespace {

constexpr Field kPushFields[] = {
    i32("msg type", 4),
    i32("device type", 8),
    i32("push flag", 12),
    i32("push type", 16),
    i32("status", 20),
    text("device token", 32, 256).uncut(),
    text("channel id", 288, 256).uncut(),
    text("api key", 544, 256).uncut(),
    text("secret key", 800, 256).uncut(),
    text("deviece name", 1056, 256),
    text("phone name", 1312, 256),
    text("phone type", 1568, 256),
};
static_assert(fits(kPushFields, YdPush::kSize) && disjoint(kPushFields), "push registration record");
static_assert(YdPush::kTimeOutOffset + 4 <= sizeof(ParamRequest), "time-out word");

} // namespace

int32_t YdPush::set(std::string data)
{
    Json::Value v;
    // There is nothing to register without the phone's values.
    if (!paramrec::parseSetData(data, v) || !v.isObject())
        return 0;
    for (const Field &f : kPushFields) {
        const Json::Value *t = ydjson::present(v, f.key);
        if (f.kind == Kind::Text && t && !t->isString())
            return 0;
    }
    int64_t timeOut;
    if (!convert(ydjson::present(v, "time out"), Conv::Integer, timeOut) ||
        !inFieldRange("time out", timeOut, INT32_MIN, INT32_MAX))
        return 0;
    std::vector<uint8_t> record(kSize, 0);
    if (!write(kPushFields, v, record.data(), record.size()))
        return 0;
    paramrec::put<int32_t>(record.data(), 0, int32_t(kSize));
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Input = record.data();
    paramrec::put<int32_t>(&r, kTimeOutOffset, int32_t(timeOut));
    return paramrec::setAnswer(YdNetSetParam(sessionHandle(), &r));
}
