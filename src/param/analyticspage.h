#pragma once
// The array page of the analytics records (detection, perimeter, counting
// and intelligence pages): the ordinary page, which in addition refuses a
// read whose records are not sound, so that a spoiled device answer never
// becomes JSON nor the records a later set sends back.

#include "parampage.h"

class AnalyticsPage : public parampage::RecordArrayPage {
public:
    using RecordArrayPage::RecordArrayPage;

    // "err" when a delivered record is not sound; the cache is then empty.
    std::string query(bool defaults) override;

protected:
    // A record is sound when its size word is the record size (a device that
    // answers another layout, or a cut record, is refused). Pages add their
    // own counts.
    virtual bool recordSound(const uint8_t *record) const;
    // True when every cached record is sound; otherwise empties the cache.
    bool cacheSound();
    // The reply of the cached records, as `query` renders them.
    std::string renderCache();
};
