#include "analyticspage.h"

#include <cstring>

std::string AnalyticsPage::query(bool defaults)
{
    const std::string reply = RecordArrayPage::query(defaults);
    if (reply == kErr || reply == kNoRight)
        return reply;
    return cacheSound() ? reply : std::string(kErr);
}

bool AnalyticsPage::recordSound(const uint8_t *record) const
{
    int32_t size;
    std::memcpy(&size, record, 4);
    return size == int32_t(m_layout.recordSize);
}

bool AnalyticsPage::cacheSound()
{
    for (size_t i = 0; i < m_cache.count(); ++i)
        if (!recordSound(m_cache.at(i))) {
            m_cache.clear();
            return false;
        }
    return true;
}

std::string AnalyticsPage::renderCache()
{
    const paramcodec::Limits limits = renderLimits();
    Json::Value arr(Json::arrayValue);
    for (size_t i = 0; i < m_cache.count(); ++i) {
        json = Json::Value(Json::objectValue);
        if (m_layout.renderChannel)
            json["ch"] = Json::UInt(i);
        paramcodec::render(m_layout.table, m_cache.at(i), m_cache.recordSize(), json, limits);
        renderMore(i, m_cache.at(i), json);
        arr.append(json);
    }
    return replyText(arr);
}
