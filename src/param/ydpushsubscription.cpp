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

namespace {

// The device's record (current values or defaults) into `record`; the
// SDK's result.
int readSubscription(uint64_t session, bool defaults, std::vector<uint8_t> &record)
{
    record.assign(YdPushSubscription::kSize, 0);
    paramrec::put<int32_t>(record.data(), 0, int32_t(YdPushSubscription::kSize));
    ParamRequest r{};
    r.ParamType = YdPushSubscription::kParamType;
    r.Data = record.data();
    r.Count = int64_t(YdPushSubscription::kSize);
    return defaults ? YdNetQueryDefaultParamEx(session, &r, YDNET_DEFAULT_PARAM_CODE) : YdNetQueryParamEx(session, &r);
}

} // namespace

std::string YdPushSubscription::query(bool defaults)
{
    std::vector<uint8_t> record;
    const int read = readSubscription(sessionHandle(), defaults, record);
    if (read == 0)
        return kErr;
    // A refused read brings no bytes: its zeros are no subscriptions to show.
    if (read == 2 && !defaults)
        return kNoRight;
    json = Json::Value(Json::objectValue);
    render(kPushSubFields, record.data(), record.size(), json);
    return replyText(json);
}

int32_t YdPushSubscription::set(std::string data)
{
    Json::Value v;
    if (!paramrec::parseSetData(data, v) || !(v.isObject() || v.isNull()))
        return 0;
    // The keys go into the device's record as it is now: the bytes they do
    // not name are its settings too, and zeros would change them with every
    // push switch.
    std::vector<uint8_t> record;
    const int read = readSubscription(sessionHandle(), false, record);
    if (read == 0 || read == 2)
        return read;
    if (!write(kPushSubFields, v, record.data(), record.size()))
        return 0;
    paramrec::put<int32_t>(record.data(), 0, int32_t(kSize));
    return paramrec::sendRecord(sessionHandle(), kParamType, record.data());
}
