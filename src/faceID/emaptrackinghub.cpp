#include "emaptrackinghub.h"

#include "aisearchstate.h"
#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "ydemaptracking.h"

namespace {

class FaceHubForTracking : public YdEmapTrackingHub {
public:
    QList<QMetaObject::Connection> listen(DeviceIteminfo *device, QObject *context, ReplyHandler onReply,
                                          FailureHandler onFailure) override
    {
        FaceOperateObj *hub = device ? device->m_faceOperate : nullptr;
        if (!hub || !context)
            return {};
        // The connections go with the hub, so the handlers never see a gone one.
        return {QObject::connect(hub, &FaceOperateObj::EmapTracking_Rsp, context,
                                 [hub, onReply](QJsonObject obj) { onReply(obj, hub->currentDevice()); }),
                // With the MsgId: the page tells its own requests from those of
                // other pages sharing the hub, on the web road and the tunnel.
                QObject::connect(hub, &FaceOperateObj::Req_FailedReply, context,
                                 [onFailure](int index, const QString &msgId, DeviceIteminfo *asked) {
                                     onFailure(index, msgId, asked);
                                 })};
    }

    bool sendThroughTunnel(DeviceIteminfo *device, const QJsonObject &request) override
    {
        FaceOperateObj *hub = device ? device->m_faceOperate : nullptr;
        return hub && hub->OnOperateRsp(request, device);
    }

    void startFaceSearch() override
    {
        ::faceSearchMode = 1;
        ::faceSearchEngine = 0;
    }

    int faceSearchEngine() const override { return ::faceSearchEngine; }
};

} // namespace

void installEmapTrackingHub()
{
    static FaceHubForTracking hub;
    YdEmapTrackingHub::install(&hub);
}
