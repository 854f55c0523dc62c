#include "perimeterzone.h"

#include "ivarules.h"

namespace {

parampage::RecordArrayPage::Layout perimeterzoneLayout()
{
    parampage::RecordArrayPage::Layout l;
    l.paramType = PerimeterZone::kParamType;
    l.recordSize = ivarules::kPerimeterSize;
    l.table = ivarules::tableOf(ivarules::kPerimeterRule);
    return l;
}

} // namespace

PerimeterZone::PerimeterZone() : AnalyticsPage(perimeterzoneLayout()) {}
