#include "perimeterline.h"

#include "arraylayout.h"
#include "ivarules.h"

namespace {

} // namespace

PerimeterLine::PerimeterLine()
    : AnalyticsPage(arraylayout::plain(kParamType, ivarules::kPerimeterSize, ivarules::tableOf(ivarules::kPerimeterRule)))
{
}
