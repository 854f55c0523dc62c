#pragma once
// The array page of the analytics records (detection, perimeter, counting
// and intelligence pages): the ordinary page, which in addition refuses a
// read whose records do not carry their own size, so that a spoiled device
// answer never becomes JSON nor the records a later set sends back.

#include "parampage.h"

class AnalyticsPage : public parampage::RecordArrayPage {
public:
    using RecordArrayPage::RecordArrayPage;

protected:
    // A record is sound when its size word is the record size (a device that
    // answers another layout, or a cut record, is refused). Pages add their
    // own counts.
    bool recordSound(const uint8_t *record) override;
};
