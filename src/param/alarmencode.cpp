#include "alarmencode.h"

#include "paramshared.h"
#include "ydjson.h"

#include <vector>

namespace {

// Reads every channel's record of `paramType` into `cache`; "" when they came.
std::string readAlarmEncodeCache(parampage::RecordCache &cache, uint64_t session, int32_t paramType, bool defaults)
{
    cache.clear();
    const ChannelMask mask = paramshared::allChannels();
    parampage::CallbackQuery q;
    q.paramType = paramType;
    q.input = &mask;
    q.elements = &cache;
    const std::string failed = parampage::queryAnswer(parampage::queryCallback(session, defaults, q), defaults);
    if (!failed.empty())
        cache.clear();
    return failed;
}

} // namespace

std::string AlarmEncode::query(bool defaults)
{
    // The main streams are read only when the alarm streams were.
    std::string failed = readAlarmEncodeCache(m_alarm, sessionHandle(), kAlarmParamType, defaults);
    if (!failed.empty())
        return failed;
    failed = readAlarmEncodeCache(m_main, sessionHandle(), kMainParamType, defaults);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_main.count(); ++i) {
        Json::Value o(Json::objectValue);
        o["ch"] = Json::UInt(i);
        encodestream::render(m_main.at(i), encodestream::AlarmMain, o);
        // A channel the device sent no alarm stream for has none to show.
        if (i < m_alarm.count()) {
            Json::Value alarm(Json::objectValue);
            alarm["ch"] = Json::UInt(i);
            encodestream::render(m_alarm.at(i), encodestream::Alarm, alarm);
            o["AlarmStream"] = alarm;
        }
        arr.append(o);
    }
    return replyText(arr);
}

int32_t AlarmEncode::set(std::string data)
{
    Json::Value v;
    // Every main stream the read showed may be written; a channel the device
    // has no alarm stream for shows none, and an "AlarmStream" given for it
    // names a record the read never saw.
    if (!parampage::parseSetData(data, v) || !v.isArray() || v.size() > m_main.count())
        return 0;
    std::vector<uint8_t> main = m_main.bytes();
    std::vector<uint8_t> alarm = m_alarm.bytes();
    for (Json::ArrayIndex j = 0; j < v.size(); ++j) {
        const Json::Value *stream = v[j].isObject() ? ydjson::present(v[j], "AlarmStream") : nullptr;
        if (!encodestream::write(v[j], main.data() + j * encodestream::kSize, encodestream::AlarmMain))
            return 0;
        // An element without its alarm stream leaves that record as read.
        if (!stream)
            continue;
        if (j >= m_alarm.count() ||
            !encodestream::write(*stream, alarm.data() + j * encodestream::kSize, encodestream::Alarm))
            return 0;
    }
    m_main.bytes() = main;
    m_alarm.bytes() = alarm;
    m_main.stampSizes(encodestream::kSize);
    m_alarm.stampSizes(encodestream::kSize);
    // A device without alarm streams gets its main streams alone.
    const int32_t first = m_alarm.empty() ? 1 : parampage::sendCache(sessionHandle(), kAlarmParamType, m_alarm);
    if (first != 1)
        return first;
    // A device that refuses the main streams for lack of rights has not
    // taken the whole set: that is no success.
    return parampage::sendCache(sessionHandle(), kMainParamType, m_main);
}
