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
#include "livefacealarm.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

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

// One alarm log row of an accepted live AI alarm: the insert and its values,
// as the alarm log writer builds them.
struct FaceAlarmLogRow {
    QString sql;
    QVariantList values;
};

// What the live AI alarm intake needs of the program: the channels' alarm
// linkage, the alarm log writer and the live alarm list. Unset hooks accept
// every alarm, write nothing and forward nothing.
struct FaceAlarmHooks {
    enum Linkage {
        NoLinkage, // no channel record or no alarm configuration: accepted, no row
        Accepted,  // the configuration captures the kind now: `row` is its log row
        Refused,   // the configuration does not capture the kind, or not now
    };
    std::function<Linkage(DeviceIteminfo *device, int channel, int kind, FaceAlarmLogRow *row)> linkage;
    // Writes all rows in one job on the alarm database thread.
    std::function<void(const QList<FaceAlarmLogRow> &rows)> writeRows;
    // Whether face and plate alarms also go to the live alarm list, and the
    // hand-over itself.
    std::function<bool()> forwardAlarms;
    std::function<void(DeviceIteminfo *device, int channel, const QJsonObject &alarm, int kind)> pushAlarm;
    static FaceAlarmHooks &get();
};

class FaceOperateObj : public QObject, public DeviceAiReplyReceiver {
    Q_OBJECT
public:
    // Event type of a tunnel reply (the reply text in a QDevDataEvent).
    static constexpr int kTunnelReplyEvent = 1034;
    // Index the tunnel road hands to the router: it has no request index.
    static constexpr int kTunnelIndex = -1;
    // How long a request over the SDK session is waited for: the AI pages'
    // request time-out.
    static constexpr qint64 kTunnelRequestMs = 20000;
    // UI text of the failed-request toast.
    static constexpr int kTextRequestFailed = 1201;

    // The live AI alarm feed: one queued alarm per tick, at most this many
    // waiting; log rows are written in one batch per log tick.
    static constexpr int kFaceFeedMs = 300;
    static constexpr int kAlarmLogMs = 5000;
    static constexpr int kFaceQueueLimit = 200;
    // The report arrays of a live AI push.
    enum AlarmArray { FaceAlarms, ObjectAlarms, PlateAlarms };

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
    // The sort box index of the AI search's face tab, stored when the
    // operator turns its compare page by typing a page number.
    int faceSortIndex() const { return m_faceSortIndex; }
    void setFaceSortIndex(int index) { m_faceSortIndex = index; }

    QObject *owner() const { return m_owner; }
    // The device of the last tunnel send or of the last routed reply.
    DeviceIteminfo *currentDevice() const;

    // The reply router: `reportFailures` checks the transport result and
    // "data"."Result" first (a failure shows the toast and emits
    // Req_Failed(index), nothing else); then the first page family whose
    // name the MsgId holds gets the whole reply.
    void routeReply(const QJsonObject &reply, DeviceIteminfo *device, int res, bool reportFailures,
                    int index) override;
    // A reply text of the SDK tunnel: not JSON is a failure of index 0 (of
    // the oldest request this hub has out to the device, named by
    // Req_FailedReply), an object is routed with the check on and index -1.
    void routeTunnelReply(const QByteArray &text, DeviceIteminfo *device);

    // Whether `reply` counts as failed (transport result or "Result").
    static bool replyFailed(const QJsonObject &reply, int res);

    // A face alarm report of `device`'s report session: the header text
    // ("report type") and the body (JSON text up to the first NUL) with
    // "FaceInfo", "SnapedObjInfo" and "PlateInfo". Called on the global hub.
    void parseAlarmPush(const QByteArray &body, const QString &header, DeviceIteminfo *device);
    // One report array: filtered by the device's alarm groups and the
    // channels' alarm linkage, logged and queued for the live face list
    // with its pictures decoded (from `raw`, the raw picture texts of the
    // array's elements in the report's text, where it has them).
    void intakeAlarmObjects(AlarmArray array, const QJsonArray &items, DeviceIteminfo *device,
                            const QVector<QVector<LiveFaceAlarm::RawText>> *raw = nullptr);
    // The alarm kind of an element of `array` ("Type" for objects).
    static int alarmKind(AlarmArray array, int type);
    static QString arrayName(AlarmArray array);

    int queuedAlarmCount() const { return m_faceAlarms.size(); }
    int pendingLogRowCount() const { return m_pendingLogRows.size(); }
    bool faceFeedRunning() const { return m_feedRunning; }
    // Hands every queued alarm to the face list and writes the pending log
    // rows now (the hub is going away; nothing waits for a tick).
    void flushAlarms();
    // At the program's close: flushes, then takes no more alarms and stops
    // both tickers, so nothing is written after the alarm database is gone.
    void closeAlarmIntake();
    bool alarmIntakeClosed() const { return m_intakeClosed; }

public slots:
    // Sends `data` as compact JSON over the SDK HTTP-client session of
    // `dev`; false (nothing sent) without a device, session or device object.
    bool OnOperateRsp(QJsonObject data, DeviceIteminfo *dev = nullptr);

    void switchBroadcastReply(const QJsonObject &reply, DeviceIteminfo *device, int res) override;
    // The requests this hub sent over `device`'s SDK session whose answer is
    // lost: the oldest (an unreadable answer) or all (the session ended)
    // fail with index 0, one toast, and Req_FailedReply naming each.
    void tunnelAnswerLost(DeviceIteminfo *device, bool sessionEnded) override;
    // The requests sent over SDK sessions and not answered yet (nor older
    // than kTunnelRequestMs).
    int tunnelRequestsOut()
    {
        forgetStaleTunnelRequests();
        return m_tunnelOut.size();
    }

    // The face feed: the oldest queued alarm goes out by previewFaceAlarm.
    void onFacePicShow();
    // The live face list holds the feed back while its menus and dialogs
    // are open; alarms keep queueing meanwhile.
    void PauseFaceTimer();
    void RestartFaceTimer();
    // Writes the rows gathered since the last batch in one job.
    void addAIAlarmLog();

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
    void Req_Failed(int index = 0);
    // The same failure with the MsgId of the failed request and its device,
    // for pages whose requests share an index with others: the reply's own,
    // or, when the reply names none (time-out, not JSON, an HTTP error page),
    // that of the request the client handed back with it.
    void Req_FailedReply(int index, const QString &msgId, DeviceIteminfo *device);
    void SwitchBroadcastInfo_Req(QJsonObject obj, DeviceIteminfo *dev, int res);
    // The live AI intake: the face list's feed (global hub), the AI boards'
    // whole reports (cmd 1 faces, 0 objects) and the attendance board's
    // faces (device hub).
    void previewFaceAlarm(const LiveFaceAlarm &alarm);
    void AISceneShowPic(int cmd, QJsonObject obj);
    void UpdataAttendancePic(QJsonObject obj);
    // Declared for the pages; the hub never emits it.
    void QueryFaceScene(QJsonObject obj);

protected:
    void customEvent(QEvent *event) override;

private:
    void reportFailure(int index);
    void updateGroups(const QJsonObject &reply, DeviceIteminfo *device, bool plate);

    QObject *m_owner = nullptr;
    QPointer<DeviceIteminfo> m_currentDevice;
    // Requests out over SDK sessions, oldest first: the answers carry their
    // MsgId, the losses of a session do not.
    struct TunnelAsk {
        QString msgId;
        QPointer<DeviceIteminfo> device;
        qint64 sentMs; // monotonic
    };
    QList<TunnelAsk> m_tunnelOut;
    // Forgets the requests of devices gone and those past the pages' own
    // request time-out: their pages no longer wait, and a later loss must
    // not be taken for theirs.
    void forgetStaleTunnelRequests();
    int m_faceSortIndex = 0;
    QList<LiveFaceAlarm> m_faceAlarms;
    QList<FaceAlarmLogRow> m_pendingLogRows;
    bool m_intakeClosed = false;
    // The feed and the log tick every kFaceFeedMs and kAlarmLogMs from their
    // start, as timers of the hub's own would; but a tick waits in the
    // records' one schedule (DeviceDueTimers) only while it has work, so the
    // hubs of a whole site hold no timers while nothing comes in.
    bool m_feedRunning = false;
    bool m_logRunning = false;
    qint64 m_feedStartMs = 0;
    qint64 m_logStartMs = 0;
    void armFeedTick();
    void armLogTick();
};
