#include "ydpushsubscription.h"

#include "paramcodec.h"
#include "paramrecord.h"
#include "ydnet_param.h"

#include <vector>

using namespace paramcodec;

namespace {

constexpr Field kPushSubFields[] = {
    u8("intellect", 10),
    u8("hddPush", 11),
    u32("hddPushSub", 12),
    array(i32("motionAlarm", 76), 8),
    array(i32("pirAlarm", 108), 8),
    array(i32("videoLoss", 140), 8),
    array(i32("ioAlarm", 172), 8),
    array(i32("lowPower", 204), 8),
    array(i32("smartAlarm", 236), 8),
};
static_assert(fits(kPushSubFields, YdPushSubscription::kSize) && disjoint(kPushSubFields), "push subscription record");

} // namespace

std::string YdPushSubscription::query(bool defaults)
{
    std::vector<uint8_t> record(kSize, 0);
    paramrec::put<int32_t>(record.data(), 0, int32_t(kSize));
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Data = record.data();
    r.Count = int64_t(kSize);
    const int result = defaults ? YdNetQueryDefaultParamEx(sessionHandle(), &r, YDNET_DEFAULT_PARAM_CODE)
                                : YdNetQueryParamEx(sessionHandle(), &r);
    if (result == 0)
        return kErr;
    json = Json::Value(Json::objectValue);
    render(kPushSubFields, record.data(), record.size(), json);
    return replyText(json);
}

int32_t YdPushSubscription::set(std::string data)
{
    Json::Value v;
    if (!paramrec::parseSetData(data, v) || !(v.isObject() || v.isNull()))
        return 0;
    std::vector<uint8_t> record(kSize, 0);
    if (!write(kPushSubFields, v, record.data(), record.size()))
        return 0;
    paramrec::put<int32_t>(record.data(), 0, int32_t(kSize));
    return paramrec::sendRecord(sessionHandle(), kParamType, record.data());
}
