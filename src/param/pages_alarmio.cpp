// The I/O and exception alarm pages in the page registry:
// one line per page, table.add<Page>(id[, rule]).

#include "parampageregistry.h"

void registerAlarmIoPages(ParamPageTable &table)
{
    (void)table;
}
