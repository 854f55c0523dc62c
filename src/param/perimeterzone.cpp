#include "perimeterzone.h"

#include "arraylayout.h"
#include "ivarules.h"

namespace {

} // namespace

PerimeterZone::PerimeterZone()
    : AnalyticsPage(arraylayout::plain(kParamType, ivarules::kPerimeterSize, ivarules::tableOf(ivarules::kPerimeterRule)))
{
}
