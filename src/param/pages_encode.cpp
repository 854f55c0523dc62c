// The encode, video, recording and maintenance pages in the page registry:
// one line per page, table.add<Page>(id[, rule]).

#include "parampageregistry.h"
#include "autoupgrade.h"
#include "defaultparam.h"
#include "devlog.h"
#include "switchset.h"
#include "useraf.h"

void registerEncodePages(ParamPageTable &table)
{
    table.add<Defaultparam>(Defaultparam::kMessageId, SetRule::Free);
    table.add<AutoUpgrade>(AutoUpgrade::kMessageId);
    table.add<SwitchSet>(SwitchSet::kMessageId);
    table.add<UserAF>(UserAF::kMessageId);
    table.add<Devlog>(Devlog::kMessageId, SetRule::Free);
}
