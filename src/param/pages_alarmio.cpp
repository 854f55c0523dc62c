// The I/O and exception alarm pages in the page registry:
// one line per page, table.add<Page>(id[, rule]).

#include "parampageregistry.h"

#include "alarmabnormity.h"
#include "alarmio.h"
#include "alarmnewio.h"
#include "ioalarmmanage.h"

void registerAlarmIoPages(ParamPageTable &table)
{
    table.add<AlarmAbnormity>(AlarmAbnormity::kMessageId);
    table.add<AlarmIO>(AlarmIO::kMessageId);
    table.add<AlarmNewIO>(AlarmNewIO::kMessageId);
    table.add<IOAlarmManage>(IOAlarmManage::kMessageId);
}
