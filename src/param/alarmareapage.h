#pragma once
// What the motion and PIR alarm pages share: per-channel records whose
// first 280 bytes (linkage, detection area, alarm outputs) and whose
// recording channels and output groups at 312 and 344 are laid out alike,
// read for every channel or refreshed for one, and written back whole. The
// detection area is rendered both as a block grid and as four rectangles;
// a set writes the view the device's "MbRow" selects.

#include "channelrefresh.h"
#include "parampage.h"

class AlarmAreaPage : public CParamBase {
public:
    struct Layout {
        int32_t paramType;
        size_t recordSize;
        paramcodec::Table tail;  // the page's own keys from byte 280 on
        bool detectArea;         // eight points at 440 ("DetectArea")
    };
    explicit AlarmAreaPage(const Layout &layout);

    std::string query(bool defaults) override;
    std::string queryIndex(int32_t index) override;
    // Element j of the array is written into cached record j; more elements
    // than cached records, or arrays longer than their fields, fail the set.
    int32_t set(std::string data) override;

private:
    Json::Value render(size_t index, const uint8_t *record);
    bool writeElement(const Json::Value &e, uint8_t *record) const;

    const Layout m_layout;
    parampage::RecordCache m_cache;
    channelrefresh::Owner m_cacheOf;
    // The device's alarm outputs as the last render saw them.
    int32_t m_alarmOutCountSeen = 0;
};
