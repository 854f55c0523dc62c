#include "autoupgrade.h"

#include "paramrecord.h"

using namespace paramrec;

std::string AutoUpgrade::query(bool defaults)
{
    m_record.fill(0);
    put<int32_t>(m_record.data(), 0, kSize);
    ParamRequest r{};
    r.ParamType = kParamType;
    r.Data = m_record.data();
    r.Count = kSize;
    const int result = defaults ? YdNetQueryDefaultParamEx(sessionHandle(), &r, YDNET_DEFAULT_PARAM_CODE)
                                : YdNetQueryParamEx(sessionHandle(), &r);
    // This page knows no "no right": any answer but 0 brought the record.
    if (result == 0) {
        // The record was zeroed and holds nothing of the device now.
        m_owner = nullptr;
        return kErr;
    }
    m_owner = context;
    json = Json::Value(Json::objectValue);
    json["AutoUpgradeEnable"] = Json::UInt(m_record[4]);
    json["AutoUpgradePrompt"] = Json::UInt(m_record[5]);
    json["DeviceType"] = text(m_record.data(), 16, 36);
    json["SoftwareVer"] = text(m_record.data(), 52, 36);
    return replyText(json);
}

int32_t AutoUpgrade::set(std::string data)
{
    Json::Value v;
    int64_t enable, prompt;
    if (!m_owner || m_owner != context || !parseSetData(data, v) || !byteOf(v, "AutoUpgradeEnable", enable) ||
        !byteOf(v, "AutoUpgradePrompt", prompt))
        return 0;
    m_record[4] = uint8_t(enable);
    m_record[5] = uint8_t(prompt);
    put<int32_t>(m_record.data(), 0, kSize);
    return sendRecord(sessionHandle(), kParamType, m_record.data());
}
