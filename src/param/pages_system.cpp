// The system information, system parameter, FTP schedule and platform pages in the page registry:
// one line per page, table.add<Page>(id[, rule]).

#include "parampageregistry.h"

void registerSystemPages(ParamPageTable &table)
{
    (void)table;
}
