#include "paramrecord.h"

#include "paramcodec.h"
#include "paramshared.h"
#include "ydjson.h"

namespace paramrec {

std::string text(const void *record, size_t offset, size_t width)
{
    return paramcodec::readText(static_cast<const char *>(record) + offset, width);
}

bool parseSetData(const std::string &data, Json::Value &out)
{
    return data != "null" && ydjson::parse(data, out);
}

namespace {

bool intValue(const Json::Value *v, int64_t &out)
{
    if (!v) {
        out = 0;
        return true;
    }
    // The JSON library's integer conversion: a switch may come as a boolean
    // and a number as a real, cut toward zero.
    if (v->isBool()) {
        out = v->asBool() ? 1 : 0;
        return true;
    }
    if (v->type() == Json::realValue) {
        const double d = v->asDouble();
        if (!(d > double(INT32_MIN) - 1 && d < double(UINT32_MAX) + 1))
            return false;
        out = int64_t(d);
        return true;
    }
    // Any 32-bit integer, signed or unsigned: the field keeps its low bits.
    return ydjson::to_int64(*v, out) && out >= INT32_MIN && out <= int64_t(UINT32_MAX);
}

} // namespace

bool intOf(const Json::Value &obj, const char *key, int64_t &out)
{
    return obj.isObject() && intValue(ydjson::present(obj, key), out);
}

bool intAt(const Json::Value &arr, Json::ArrayIndex i, int64_t &out)
{
    if (!arr.isArray())
        return false;
    const Json::Value &v = ydjson::at(arr, i);
    return intValue(v.isNull() ? nullptr : &v, out);
}

bool intIn(const Json::Value &obj, const char *key, int64_t least, int64_t most, int64_t &out)
{
    return intOf(obj, key, out) && paramcodec::inFieldRange(key, out, least, most);
}

bool intAtIn(const Json::Value &arr, Json::ArrayIndex i, const char *key, int64_t least, int64_t most, int64_t &out)
{
    return intAt(arr, i, out) && paramcodec::inFieldRange(key, out, least, most);
}

bool arrayOf(const Json::Value &obj, const char *key, Json::Value &out)
{
    const Json::Value *v = obj.isObject() ? ydjson::present(obj, key) : nullptr;
    if (!obj.isObject() || (v && !v->isArray()))
        return false;
    out = v ? *v : Json::Value(Json::arrayValue);
    return true;
}

int32_t setAnswer(int sdkResult)
{
    return sdkResult == 0 ? 0 : sdkResult == 2 ? 2 : 1;
}

int32_t sendRecord(uint64_t session, int32_t paramType, const void *record)
{
    ParamRequest r{};
    r.ParamType = paramType;
    r.Input = record;
    return setAnswer(YdNetSetParam(session, &r));
}

ChannelMask channelMask(int index) { return paramshared::channelMask(index); }

ChannelMask allChannels() { return paramshared::allChannels(); }

} // namespace paramrec
