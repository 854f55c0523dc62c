// Which consumer gets a device web API reply, by request index. Every page
// that posts requests through a device record relies on these ranges; an
// index that no range holds is dropped after the queue has advanced.
#include "deviceiteminfo.h"

#include <algorithm>

namespace {
using D = DeviceIteminfo;

// Sorted by first index, ranges disjoint (checked once, at first use).
const QVector<D::HttpRoute> kRoutes = {
    {0, 0, &D::analyzeinformation},
    {1, 7, &D::sendHttpObjSigConfig},
    {8, 8, &D::analyzeAIconfig},
    {9, 40, &D::sendHttpObjSigAlarmWidget},
    {41, 74, &D::sendHttpObjSigSetupWidget},
    {75, 77, &D::sendHttpObjSigSceneCountWidget},
    {78, 79, &D::sendHttpObjSigCognition},
    {80, 84, &D::sendHttpObjSigChangeGroup},
    {85, 88, &D::sendHttpObjSigCognition},
    {89, 94, &D::sendHttpObjSigAISceneCC},
    {95, 95, &D::routeOsdChannelReply},
    {96, 96, &D::routeOsdSetReply},
    {97, 98, &D::sendHttpObjSigPreviewPTZ},
    {99, 99, &D::routeGlobalAiReported},
    {100, 109, &D::routeOwnAi},
    {110, 115, &D::sendHttpObjSigVideoSetting},
    {116, 122, &D::sendHttpObjSigAISceneCC},
    {123, 123, &D::routeGlobalAiSilent},
    {124, 130, &D::sendHttpObjSigPreviewPTZ},
    {131, 131, &D::sendPlayBackPic},
    {132, 132, &D::sendPicimage},
    {133, 133, &D::sendRemoteLog},
    {134, 137, &D::routeOwnAi},
    {138, 138, &D::sendSearchTagPlayBack},
    {139, 139, &D::routeAddTagName},
    {140, 140, &D::sendModifyTagName},
    {141, 141, &D::sendDelTagPlayBack},
    {142, 142, &D::routePreviewTime},
    {143, 143, &D::routeOwnAi},
    {146, 146, &D::SetEncyPwdSuccess},
    {147, 147, &D::routeSwitchBroadcast},
    {148, 160, &D::sendSwitchRemoteSetting},
    {161, 161, &D::sendSwitchStatusInfo},
    {162, 163, &D::sendSwitchRemoteSetting},
    {164, 164, &D::analyzeSwitchDevTime},
    {166, 166, &D::routeLoginRange},
    {168, 168, &D::sendSwitchStatusInfo},
    {169, 169, &D::sendGetPasswordRuleRes},
    {170, 170, &D::sendGetPublicKeyRes},
    {171, 172, &D::upgradeReply},
    {173, 173, &D::routeRecoverRange},
    {174, 174, &D::sendGetPbkSetRecvoerPwd},
    {175, 175, &D::sendGetCertificate},
    {176, 176, &D::routeRecoverSet},
    {177, 177, &D::getRecoverPwdAuthRangeRes},
    {178, 178, &D::RecoverPwdAuthRes},
    {179, 179, &D::GetSaltRecvoerPwdSetRes},
    {180, 180, &D::SetRecoverPwdAuthRes},
    {181, 181, &D::sendSwitchRemoteSetting},
    {182, 182, &D::getDevChannelInfo},
    {183, 183, &D::sendSwitchStatusInfo},
    {184, 184, &D::GetHttpObjSigPreviewManualAlarm},
    {185, 185, &D::SetHttpObjSigPreviewManualAlarm},
    {186, 187, &D::sendHttpObjSigPreviewPTZ},
    {188, 188, &D::channelConfigSlot},
    {189, 189, &D::devicePageSlot},
    {190, 193, &D::sendHttpObjSigCognition},
    {194, 202, &D::sendLPDetectHttpObjSig},
    {203, 205, &D::getPlateByIdRes},
    {206, 206, &D::stopPlateSearchRes},
    {208, 208, &D::SearchAISceneFaceCount},
    {212, 217, &D::sendPromptsPageRes},
    {218, 219, &D::SendHttpZeroChnInfo},
    {220, 222, &D::SendHttpkomandInfo},
    {223, 223, &D::routeGlobalAiSilent},
    {224, 224, &D::addPlatePicRes},
    {225, 226, &D::RecvSubscribe},
    {227, 227, &D::routeWebLogout},
    {228, 228, &D::addPlatePicRes},
    {229, 229, &D::routeLpdDataBase},
    {230, 233, &D::routeDevInfo},
    {234, 236, &D::upgradeReply},
    {237, 237, &D::analysisChannelNameRange},
    {238, 238, &D::routeSystemConfig},
    {239, 239, &D::routeRecoverSet},
    {240, 240, &D::routeSwitchBase},
    {241, 242, &D::sendSwitchRemoteSetting},
    {243, 243, &D::upgradeReply},
    {244, 244, &D::sendSetEventLockState},
    {245, 247, &D::SendHttpLightInfo},
    {248, 248, &D::routeGetMobiledev},
    {249, 249, &D::routeSetMobiledev},
    {253, 253, &D::routeDevInfo},
    {254, 254, &D::sendHttpObjSigPreviewPTZ},
    {257, 260, &D::SendDeviceConfig},
    {264, 265, &D::sendVoiceChangeInfo},
    {266, 267, &D::analysisArmInfo},
    {268, 268, &D::sendHttpObjSigAISceneCC},
    {269, 272, &D::routeUserResq},
    {273, 273, &D::routeOwnAi},
    {276, 276, &D::searchPlateRes},
    {277, 277, &D::searchPicbyID},
};

bool routesSound(const QVector<D::HttpRoute> &routes)
{
    for (int i = 0; i < routes.size(); ++i) {
        if (routes[i].first > routes[i].last || !routes[i].handler)
            return false;
        if (i > 0 && routes[i - 1].last >= routes[i].first)
            return false;
    }
    return true;
}

} // namespace

const QVector<DeviceIteminfo::HttpRoute> &DeviceIteminfo::httpRoutes()
{
    static const bool sound = routesSound(kRoutes);
    Q_ASSERT_X(sound, "DeviceIteminfo::httpRoutes", "ranges must be sorted and disjoint");
    (void)sound;
    return kRoutes;
}

DeviceIteminfo::HttpReplyHandler DeviceIteminfo::httpRouteFor(int index)
{
    const QVector<HttpRoute> &routes = httpRoutes();
    auto it = std::upper_bound(routes.begin(), routes.end(), index,
                               [](int i, const HttpRoute &r) { return i < r.first; });
    if (it == routes.begin())
        return nullptr;
    --it;
    return index <= it->last ? it->handler : nullptr;
}

bool DeviceIteminfo::routesToAiHub(int index)
{
    const HttpReplyHandler h = httpRouteFor(index);
    return h == &D::routeOwnAi || h == &D::routeGlobalAiReported || h == &D::routeGlobalAiSilent;
}

namespace {
// Replies of requests posted with a caller value (never through the queue).
struct ParamRoute {
    int index;
    DeviceIteminfo::HttpParamReplyHandler handler;
    // The time-outs and network failures of these requests come here too,
    // with the value the client echoed in them; the others' keep going to
    // the index's own route without it, where their askers look for them.
    bool lostReplies = false;
};
const ParamRoute kParamRoutes[] = {
    {142, static_cast<DeviceIteminfo::HttpParamReplyHandler>(&D::sendGetPreviewTime)},
    {144, &D::sendGetPicRecordByMonth},
    {145, &D::sendGetTagRecordByMonth},
    // The switch pages' numbered requests: the settings dialog's (148 to
    // 163 but 161, 169, 181, 241, 242), the status dialog's polls (152, 161)
    // and counter resets (168), and the sub-device upgrade dialog's port
    // status and versions (161, 183).
    {148, &D::sendSwitchPollReply, true},
    {149, &D::sendSwitchPollReply, true},
    {150, &D::sendSwitchPollReply, true},
    {151, &D::sendSwitchPollReply, true},
    {152, &D::sendSwitchPollReply, true},
    {153, &D::sendSwitchPollReply, true},
    {154, &D::sendSwitchPollReply, true},
    {155, &D::sendSwitchPollReply, true},
    {156, &D::sendSwitchPollReply, true},
    {157, &D::sendSwitchPollReply, true},
    {158, &D::sendSwitchPollReply, true},
    {159, &D::sendSwitchPollReply, true},
    {160, &D::sendSwitchPollReply, true},
    {161, &D::sendSwitchPollReply, true},
    {162, &D::sendSwitchPollReply, true},
    {163, &D::sendSwitchPollReply, true},
    {167, &D::sendGetReordDevTime},
    {168, &D::sendSwitchPollReply, true},
    {169, &D::sendSwitchPollReply, true},
    {181, &D::sendSwitchPollReply, true},
    {183, &D::sendSwitchPollReply, true},
    {207, &D::LicensePlateMonthRes},
    {241, &D::sendSwitchPollReply, true},
    {242, &D::sendSwitchPollReply, true},
    {250, &D::FaceMonthSearchReq},
    {251, &D::FaceMonthSearchReq},
    {252, &D::RepeatorMonthSearchReq},
    {274, &D::EmapTrackMonthSearchReq},
};

const ParamRoute *paramRouteOf(int index)
{
    for (const ParamRoute &r : kParamRoutes)
        if (r.index == index)
            return &r;
    return nullptr;
}
} // namespace

DeviceIteminfo::HttpParamReplyHandler DeviceIteminfo::httpParamRouteFor(int index)
{
    const ParamRoute *r = paramRouteOf(index);
    return r ? r->handler : nullptr;
}

bool DeviceIteminfo::paramRouteTakesLostReplies(int index)
{
    const ParamRoute *r = paramRouteOf(index);
    return r && r->lostReplies;
}
