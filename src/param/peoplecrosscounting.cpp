#include "peoplecrosscounting.h"

#include "arraylayout.h"
#include "ivarules.h"

namespace {

} // namespace

PeopleCrossCounting::PeopleCrossCounting()
    : AnalyticsPage(arraylayout::plain(kParamType, ivarules::kCrossCountSize, ivarules::tableOf(ivarules::kCrossCountRule)))
{
}
