// The schedule, linkage, capture, deterrence and IP channel pages in the page registry:
// one line per page, table.add<Page>(id[, rule]).

#include "parampageregistry.h"

#include "alarmplan.h"
#include "alarmptz.h"
#include "capturejh.h"
#include "captureset.h"
#include "emailplan.h"
#include "floodlight.h"
#include "ipcset.h"
#include "soundalarm.h"
#include "voicectrl.h"
#include "vornreport.h"

void registerSchedulePages(ParamPageTable &t)
{
    t.add<AlarmPlan>(AlarmPlan::kMessageId);
    t.add<EmailPlan>(EmailPlan::kMessageId);
    t.add<AlarmPtz>(AlarmPtz::kMessageId);
    t.add<VORNReport>(VORNReport::kMessageId);
    t.add<CaptureSet>(CaptureSet::kMessageId);
    t.add<CaptureJh>(CaptureJh::kMessageId);
    t.add<FloodLight>(FloodLight::kMessageId);
    t.add<SoundAlarm>(SoundAlarm::kMessageId);
    t.add<VoiceCtrl>(VoiceCtrl::kMessageId);
    // Its network set (type 3) carries all it sends; the channel sets check
    // their read themselves.
    t.add<IPCSet>(IPCSet::kMessageId, SetRule::Free);
}
