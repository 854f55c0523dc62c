// The schedule, linkage, capture, deterrence and IP channel pages in the page registry:
// one line per page, table.add<Page>(id[, rule]).

#include "parampageregistry.h"

void registerSchedulePages(ParamPageTable &table)
{
    (void)table;
}
