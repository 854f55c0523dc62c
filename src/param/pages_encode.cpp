// The encode, video, recording and maintenance pages in the page registry:
// one line per page, table.add<Page>(id[, rule]).

#include "parampageregistry.h"
#include "alarmencode.h"
#include "autoupgrade.h"
#include "defaultparam.h"
#include "devlog.h"
#include "switchset.h"
#include "useraf.h"
#include "mainencode.h"
#include "subencode.h"
#include "mobileencode.h"
#include "recconfig.h"
#include "recinfo.h"
#include "recplan.h"
#include "recplanipc.h"
#include "recplansmart.h"
#include "videoset.h"
#include "videocover.h"
#include "videoroi.h"
#include "videooutput.h"
#include "zerochannel.h"

void registerEncodePages(ParamPageTable &table)
{
    table.add<Defaultparam>(Defaultparam::kMessageId, SetRule::Free);
    table.add<AutoUpgrade>(AutoUpgrade::kMessageId);
    table.add<SwitchSet>(SwitchSet::kMessageId);
    table.add<UserAF>(UserAF::kMessageId);
    table.add<Devlog>(Devlog::kMessageId, SetRule::Free);
    table.add<MainEncode>(MainEncode::kMessageId);
    table.add<SubEncode>(SubEncode::kMessageId);
    table.add<MobileEncode>(MobileEncode::kMessageId);
    table.add<AlarmEncode>(AlarmEncode::kMessageId);
    table.add<RecConfig>(RecConfig::kMessageId);
    table.add<RecInfo>(RecInfo::kMessageId, SetRule::Free);
    table.add<RecPlan>(RecPlan::kMessageId);
    table.add<RecPlanIPC>(RecPlanIPC::kMessageId);
    table.add<RecPlanSmart>(RecPlanSmart::kMessageId);
    table.add<VideoSet>(VideoSet::kMessageId);
    table.add<VideoCover>(VideoCover::kMessageId);
    table.add<VideoRoi>(VideoRoi::kMessageId);
    table.add<VideoOutput>(VideoOutput::kMessageId);
    table.add<ZeroChannel>(ZeroChannel::kMessageId);
}
