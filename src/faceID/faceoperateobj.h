#pragma once
// The AI request and reply hub of a device: the AI pages send their requests
// to a recorder over the device web API, or through this hub over the SDK
// session for recorders that have no web road, and the replies come back
// here to be checked and handed to the page family their "MsgId" names.
//
// One hub per device record (made at the record's first successful login,
// released with the record). GUI thread only: HTTP replies come from the
// device record's routing, tunnel replies as events the record forwards.

#include "deviceapienv.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

class DeviceIteminfo;

class FaceOperateObj : public QObject, public DeviceAiReplyReceiver {
    Q_OBJECT
public:
    // Event type of a tunnel reply (the reply text in a QDevDataEvent).
    static constexpr int kTunnelReplyEvent = 1034;
    // Index the tunnel road hands to the router: it has no request index.
    static constexpr int kTunnelIndex = -1;
    // UI text of the failed-request toast.
    static constexpr int kTextRequestFailed = 1201;

    // `owner` is kept, not used; when it is destroyed, so is the hub.
    explicit FaceOperateObj(QObject *owner = nullptr);
    ~FaceOperateObj() override;

    // The device hub of `device`: its AI replies come here from now on.
    static FaceOperateObj *createForDevice(DeviceIteminfo *device);

    QObject *owner() const { return m_owner; }
    // The device of the last tunnel send or of the last routed reply.
    DeviceIteminfo *currentDevice() const;

    // The reply router: `reportFailures` checks the transport result and
    // "data"."Result" first (a failure shows the toast and emits
    // Req_Failed(index), nothing else); then the first page family whose
    // name the MsgId holds gets the whole reply.
    void routeReply(const QJsonObject &reply, DeviceIteminfo *device, int res, bool reportFailures,
                    int index) override;
    // A reply text of the SDK tunnel: not JSON is a failure of index 0,
    // an object is routed with the check on and index -1.
    void routeTunnelReply(const QByteArray &text, DeviceIteminfo *device);

    // Whether `reply` counts as failed (transport result or "Result").
    static bool replyFailed(const QJsonObject &reply, int res);

public slots:
    // Sends `data` as compact JSON over the SDK HTTP-client session of
    // `dev`; false (nothing sent) without a device, session or device object.
    bool OnOperateRsp(QJsonObject data, DeviceIteminfo *dev = nullptr);

signals:
    void EmapTracking_Rsp(QJsonObject obj);
    void Req_Failed(int index = 0);

protected:
    void customEvent(QEvent *event) override;

private:
    void reportFailure(int index);

    QObject *m_owner = nullptr;
    QPointer<DeviceIteminfo> m_currentDevice;
};
