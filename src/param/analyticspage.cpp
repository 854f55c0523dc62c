#include "analyticspage.h"

#include <cstring>

bool AnalyticsPage::recordSound(const uint8_t *record)
{
    int32_t size;
    std::memcpy(&size, record, 4);
    return size == int32_t(m_layout.recordSize);
}
