#include "perimeterline.h"

#include "ivarules.h"

namespace {

parampage::RecordArrayPage::Layout perimeterlineLayout()
{
    parampage::RecordArrayPage::Layout l;
    l.paramType = PerimeterLine::kParamType;
    l.recordSize = ivarules::kPerimeterSize;
    l.table = ivarules::tableOf(ivarules::kPerimeterRule);
    return l;
}

} // namespace

PerimeterLine::PerimeterLine() : AnalyticsPage(perimeterlineLayout()) {}
