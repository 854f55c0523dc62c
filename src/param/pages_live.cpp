// The live, channel, image, motion, PIR and video-blind pages in the page
// registry: one line per page.
#include "parampageregistry.h"

#include "alarmblock.h"
#include "alarmmotion.h"
#include "alarmpir.h"
#include "analogch.h"
#include "chlive.h"
#include "chninfo.h"
#include "fisheye.h"
#include "imgctrl.h"
#include "lensshade.h"
#include "liveparam.h"

void registerLivePages(ParamPageTable &t)
{
    t.add<ChLive>(ChLive::kMessageId);
    t.add<LiveParam>(LiveParam::kMessageId);
    t.add<AnalogCh>(AnalogCh::kMessageId);
    // Read only: its sets keep the base answer (failed, nothing sent).
    t.add<ChnInfo>(ChnInfo::kMessageId, SetRule::Free);
    t.add<ImgCtrl>(ImgCtrl::kMessageId);
    t.add<LensShade>(LensShade::kMessageId);
    t.add<FishEye>(FishEye::kMessageId);
    t.add<AlarmMotion>(AlarmMotion::kMessageId);
    t.add<AlarmPIR>(AlarmPIR::kMessageId);
    t.add<AlarmBlock>(AlarmBlock::kMessageId, SetRule::Free);
}
