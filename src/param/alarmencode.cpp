#include "alarmencode.h"

#include "ydjson.h"

using namespace paramrec;

std::string AlarmEncode::query(bool defaults)
{
    // The main streams are read only when the alarm streams were.
    std::string failed = readFailure(m_alarm.read(context, sessionHandle(), kAlarmParamType, allChannels(), defaults),
                                     defaults);
    if (!failed.empty())
        return failed;
    failed = readFailure(m_main.read(context, sessionHandle(), kMainParamType, allChannels(), defaults), defaults);
    if (!failed.empty())
        return failed;
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_main.records.size(); ++i) {
        Json::Value o(Json::objectValue);
        o["ch"] = Json::UInt(i);
        encodestream::render(m_main.records[i].data(), encodestream::AlarmMain, o);
        // A channel the device sent no alarm stream for has none to show.
        if (i < m_alarm.records.size()) {
            Json::Value alarm(Json::objectValue);
            alarm["ch"] = Json::UInt(i);
            encodestream::render(m_alarm.records[i].data(), encodestream::Alarm, alarm);
            o["AlarmStream"] = alarm;
        }
        arr.append(o);
    }
    return replyText(arr);
}

int32_t AlarmEncode::set(std::string data)
{
    Json::Value v;
    if (!parseSetData(data, v) || !v.isArray() || !m_main.writableFor(context, v.size()) ||
        !m_alarm.writableFor(context, v.size()))
        return 0;
    auto main = m_main.records;
    auto alarm = m_alarm.records;
    for (Json::ArrayIndex j = 0; j < v.size(); ++j) {
        const Json::Value *stream = v[j].isObject() ? ydjson::present(v[j], "AlarmStream") : nullptr;
        const Json::Value streamKeys = stream ? *stream : Json::Value(Json::objectValue);
        if (!encodestream::write(v[j], main[j].data(), encodestream::AlarmMain) ||
            !encodestream::write(streamKeys, alarm[j].data(), encodestream::Alarm))
            return 0;
    }
    m_main.records = main;
    m_alarm.records = alarm;
    const int32_t first = m_alarm.send(sessionHandle(), kAlarmParamType);
    if (first != 1)
        return first;
    // A device that refuses the main streams for lack of rights has not
    // taken the whole set: that is no success.
    return m_main.send(sessionHandle(), kMainParamType);
}
