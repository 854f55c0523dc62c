#include "humandetection.h"

#include "ivarules.h"

namespace {

parampage::RecordArrayPage::Layout humandetectionLayout()
{
    parampage::RecordArrayPage::Layout l;
    l.paramType = HumanDetection::kParamType;
    l.recordSize = ivarules::kIvaDetectSize;
    l.table = ivarules::tableOf(ivarules::kHumanRule);
    return l;
}

} // namespace

HumanDetection::HumanDetection() : AnalyticsPage(humandetectionLayout()) {}
