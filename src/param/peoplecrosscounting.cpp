#include "peoplecrosscounting.h"

#include "ivarules.h"

namespace {

parampage::RecordArrayPage::Layout peoplecrosscountingLayout()
{
    parampage::RecordArrayPage::Layout l;
    l.paramType = PeopleCrossCounting::kParamType;
    l.recordSize = ivarules::kCrossCountSize;
    l.table = ivarules::tableOf(ivarules::kCrossCountRule);
    return l;
}

} // namespace

PeopleCrossCounting::PeopleCrossCounting() : AnalyticsPage(peoplecrosscountingLayout()) {}
