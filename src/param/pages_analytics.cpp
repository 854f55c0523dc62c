// The detection, perimeter, counting and intelligence pages in the page registry:
// one line per page, table.add<Page>(id[, rule]).

#include "parampageregistry.h"

#include "bemlovafd.h"
#include "facedetection.h"
#include "goodslostlegacy.h"
#include "humandetection.h"
#include "intelligentnewuser.h"
#include "intelligentplan.h"
#include "intrusiondetection.h"
#include "peoplecrosscounting.h"
#include "perimeterline.h"
#include "perimeterzone.h"
#include "redmantledetection.h"
#include "showintell.h"
#include "typemeterrecognition.h"

void registerAnalyticsPages(ParamPageTable &table)
{
    table.add<HumanDetection>(HumanDetection::kMessageId);
    table.add<FaceDetection>(FaceDetection::kMessageId);
    table.add<IntrusionDetection>(IntrusionDetection::kMessageId);
    table.add<RedMantleDetection>(RedMantleDetection::kMessageId);
    table.add<PerimeterLine>(PerimeterLine::kMessageId);
    table.add<PerimeterZone>(PerimeterZone::kMessageId);
    table.add<GoodsLostLegacy>(GoodsLostLegacy::kMessageId);
    table.add<PeopleCrossCounting>(PeopleCrossCounting::kMessageId);
    table.add<TypeMeterRecognition>(TypeMeterRecognition::kMessageId);
    table.add<ShowIntell>(ShowIntell::kMessageId);
    table.add<IntelligentPlan>(IntelligentPlan::kMessageId);
    table.add<IntelligentNewUser>(IntelligentNewUser::kMessageId);
    table.add<BemlovaFD>(BemlovaFD::kMessageId);
}
