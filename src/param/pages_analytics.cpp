// The detection, perimeter, counting and intelligence pages in the page registry:
// one line per page, table.add<Page>(id[, rule]).

#include "parampageregistry.h"

void registerAnalyticsPages(ParamPageTable &table)
{
    (void)table;
}
