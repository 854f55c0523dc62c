// The live, channel, image, motion, PIR and video-blind pages in the page registry:
// one line per page, table.add<Page>(id[, rule]).

#include "parampageregistry.h"

void registerLivePages(ParamPageTable &table)
{
    (void)table;
}
