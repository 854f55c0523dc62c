// The network, network service, IP filter, mail, cloud and JSON pages in the page registry:
// one line per page, table.add<Page>(id[, rule]).

#include "parampageregistry.h"

void registerNetworkPages(ParamPageTable &table)
{
    (void)table;
}
