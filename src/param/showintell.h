#pragma once
// Which analytics results and linkages each channel shows or uses: function
// switch, alarm, record, e-mail and alarm-output display, scene, in and out
// counts, cloud and FTP use. Read only; both queries read the current values.

#include "analyticspage.h"

class ShowIntell : public AnalyticsPage {
public:
    static constexpr int32_t kMessageId = 708;
    static constexpr int32_t kParamType = 708;
    static constexpr size_t kSize = 288;
    ShowIntell();
    // Nothing of this page is written: a set fails and sends nothing.
    int32_t set(std::string data) override;
};
