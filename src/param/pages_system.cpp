// The system information, system parameter, FTP schedule and platform pages in the page registry:
// one line per page, table.add<Page>(id[, rule]).

#include "parampageregistry.h"

#include "csysinfbase.h"
#include "csysmaintain.h"
#include "csystemid.h"
#include "eplatform.h"
#include "ftp.h"
#include "ftpplan.h"
#include "gb28181.h"
#include "jsonpage.h"
#include "platformset.h"
#include "promanage.h"
#include "ptzschedule.h"
#include "sysinfhdd.h"
#include "sysparamdst.h"
#include "sysparamptz.h"
#include "sysparamserial.h"
#include "sysparamuser.h"

void registerSystemPages(ParamPageTable &table)
{
    table.add<CSysInfBase>(CSysInfBase::kMessageId);
    table.add<JsonPage>(JsonPage::kMessageId, SetRule::Free);
    table.add<SysInfHdd>(SysInfHdd::kMessageId);
    table.add<CSysMaintain>(CSysMaintain::kMessageId);
    table.add<CSystemID>(CSystemID::kMessageId);
    table.add<ProManage>(ProManage::kMessageId);
    table.add<SysParamSerial>(SysParamSerial::kMessageId);
    // The administrator's password (800) reads the list itself; the list's
    // own set checks its read.
    table.add<SysParamUSer>(SysParamUSer::kMessageId, SetRule::Free);
    table.add<SysParamPTZ>(SysParamPTZ::kMessageId);
    table.add<SysParamDst>(SysParamDst::kMessageId);
    table.add<FtpPlan>(FtpPlan::kMessageId);
    table.add<PtzSchedule>(PtzSchedule::kMessageId);
    table.add<PlatformSet>(PlatformSet::kMessageId);
    table.add<FTP>(FTP::kMessageId);
    table.add<EPlatform>(EPlatform::kMessageId);
    table.add<GB28181>(GB28181::kMessageId);
}
