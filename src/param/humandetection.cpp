#include "humandetection.h"

#include "arraylayout.h"
#include "ivarules.h"

namespace {

} // namespace

HumanDetection::HumanDetection()
    : AnalyticsPage(arraylayout::plain(kParamType, ivarules::kIvaDetectSize, ivarules::tableOf(ivarules::kHumanRule)))
{
}
