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

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>

#include <functional>

class DeviceIteminfo;

// Lists of face pictures travel through queued signals.
typedef QList<QJsonObject> facePicData;
Q_DECLARE_METATYPE(facePicData)

// What the face group cache needs of the program: the alarm-linkage text of
// a channel naming the groups whose live alarms are switched off ("3-7-12";
// `plate` picks the plate groups' text), empty when the channel has none.
struct FaceGroupHooks {
    std::function<QString(quint64 channelId, bool plate)> switchedOffGroups;
    // The channel ids of a device, first channel first.
    std::function<QList<quint64>(quint64 deviceId)> channelsOfDevice;
    static FaceGroupHooks &get();
};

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

    // The group configuration requests. Devices reachable only through the
    // SDK get the face request through `hub`'s tunnel; the others over HTTP
    // with `index` (20 s), unless a request of that index is still pending.
    static void getFaceGroupConfigReq(FaceOperateObj *hub, DeviceIteminfo *device, const QString &msgId, int index);
    static void getPlateGroupConfigReq(FaceOperateObj *hub, DeviceIteminfo *device, const QString &msgId, int index);
    // Faces by id from the current device, through the tunnel.
    bool getAddedFacesByIdReq(const QJsonArray &ids, const QString &msgId);

    // The AI search page's compare pictures ("UIid", "bSelOnUi").
    QList<QJsonObject> m_comparePics;
    QList<QJsonObject> m_comparePics2;
    void removeComparePics(const QList<QJsonObject> &pics);
    void markSelectedOnUi(const QList<QJsonObject> &pics);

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

    void switchBroadcastReply(const QJsonObject &reply, DeviceIteminfo *device, int res) override;

signals:
    void FaceID_Req(QJsonObject obj);
    void SelDevPicDialog_Req(QJsonObject obj);
    void RepeatVisitor_rsp(QJsonObject obj);
    void Attendance_Req(QJsonObject obj);
    void FaceConfigAddFaceDialog(QJsonObject obj, DeviceIteminfo *dev);
    void DBOperatRespondProcess(QJsonObject resObj, int res);
    void FaceConfigFaceReq(QJsonObject resObj, QObject *parent);
    void QueryFacePicRes(QJsonObject obj);
    void FaceConfigImage(QJsonObject obj, DeviceIteminfo *dev);
    void FaceItemInfo_Req(QJsonObject obj, DeviceIteminfo *dev);
    void OnPersonnelManagementReq(QJsonObject resobj);
    void SendRecordObj(QJsonObject resObj);
    void SendCalculatObj(QJsonObject resObj);
    void SendUpdataModel(QJsonObject resObj);
    void updateAlarmGrpReq(qulonglong id);
    void updateFaceAlarmGrpReq(qulonglong id, bool bAlarm);
    void EmapTracking_Rsp(QJsonObject obj);
    // The AI scene board's count replies that came through the tunnel.
    void AISceneCount_Rsp(QJsonObject obj);
    // A pushed report of the device for the live AI boards: cmd 1 with
    // "FaceInfo", cmd 0 with "SnapedObjInfo".
    void AISceneShowPic(int cmd, QJsonObject obj);
    void Req_Failed(int index = 0);
    void SwitchBroadcastInfo_Req(QJsonObject obj, DeviceIteminfo *dev, int res);
    // Declared for the pages; the hub never emits it.
    void QueryFaceScene(QJsonObject obj);

protected:
    void customEvent(QEvent *event) override;

private:
    void reportFailure(int index);
    void updateGroups(const QJsonObject &reply, DeviceIteminfo *device, bool plate);

    QObject *m_owner = nullptr;
    QPointer<DeviceIteminfo> m_currentDevice;
};
