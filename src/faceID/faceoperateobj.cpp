#include "faceoperateobj.h"

#include "devevents.h"
#include "deviceduetimers.h"
#include "deviceiteminfo.h"
#include "json_document.h"
#include "outside_text.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "device_login_mode.h"
#include "httpobj.h"
#include "yd_clock.h"

#include <cmath>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

namespace {

// MsgIds whose replies are judged by their pages themselves.
const char kInitGroupMsgId[] = "FDGroup_getInitGroupConfig_ZEZ";
const char kDataBase[] = "DataBase";
constexpr int kDataBaseIndex = 104;
constexpr int kHttpOk = 200;

// The page families in the order the router tries them: the first name the
// MsgId holds wins, so a reply of another family is never taken for a later
// one (request index 104 also selects the database family).
enum class Family {
    FaceID, SelDevPicDialog, Repeat, Attendance, AddFaceDialog, DataBase, DeviceDialog, Recognition, ConfigImage,
    ItemInfo, Personnel, Clock, Calculat, CurModel, FaceGroup, PlateGroup, EmapTracking, AIScene
};
struct FamilyRow {
    const char *name;
    Family family;
};
const FamilyRow kFamilies[] = {
    {"FaceID", Family::FaceID},
    {"SelDevPicDialog", Family::SelDevPicDialog},
    {"Repeat", Family::Repeat},
    {"Attendance", Family::Attendance},
    {"FaceConfigAddFaceDialog", Family::AddFaceDialog},
    {"DataBase", Family::DataBase},
    {"FaceConfigDeviceDialog", Family::DeviceDialog},
    {"Recognition", Family::Recognition},
    {"FaceConfigImage", Family::ConfigImage},
    {"FaceItemInfo", Family::ItemInfo},
    {"PersonnelManagement", Family::Personnel},
    {"Clock", Family::Clock},
    {"Calculat", Family::Calculat},
    {"getCurModel", Family::CurModel},
    {"FDGroup", Family::FaceGroup},
    {"PlateGroup", Family::PlateGroup},
    {"EmapTracking", Family::EmapTracking},
    {"AIScene", Family::AIScene},
};

constexpr int kGroupTimeout = 20;

QString echoedMsgId(const QJsonObject &reply)
{
    return reply.value(QLatin1String(httpObj::kEchoedRequestKey))
        .toObject()
        .value(QLatin1String("data"))
        .toObject()
        .value(QLatin1String("MsgId"))
        .toString();
}
constexpr int kPortMedia = 2; // reachable only through the SDK

} // namespace

FaceGroupHooks &FaceGroupHooks::get()
{
    static FaceGroupHooks hooks;
    return hooks;
}

FaceAlarmHooks &FaceAlarmHooks::get()
{
    static FaceAlarmHooks hooks;
    return hooks;
}

FaceOperateObj::FaceOperateObj(QObject *owner) : QObject(nullptr), m_owner(owner)
{
    qRegisterMetaType<facePicData>("facePicData");
    qRegisterMetaType<LiveFaceAlarm>("LiveFaceAlarm");
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] {
            m_owner = nullptr;
            delete this;
        });
    // Every hub runs both tickers; only the global one gets alarms to feed.
    m_feedRunning = m_logRunning = true;
    m_feedStartMs = m_logStartMs = yd::Clock::instance().monotonicMs();
}

namespace {
// The first tick after `nowMs` of a ticker of `periodMs` started at `startMs`.
qint64 nextTick(qint64 startMs, qint64 periodMs, qint64 nowMs)
{
    return startMs + ((qMax<qint64>(0, nowMs - startMs)) / periodMs + 1) * periodMs;
}
} // namespace

void FaceOperateObj::armFeedTick()
{
    DeviceDueTimers &due = DeviceDueTimers::instance();
    if (!m_feedRunning || m_faceAlarms.isEmpty() || due.isPending(this, DeviceDueTimers::FaceFeedTick))
        return;
    due.schedule(this, DeviceDueTimers::FaceFeedTick,
                 nextTick(m_feedStartMs, kFaceFeedMs, yd::Clock::instance().monotonicMs()), [this] {
                     onFacePicShow();
                     armFeedTick();
                 });
}

void FaceOperateObj::armLogTick()
{
    DeviceDueTimers &due = DeviceDueTimers::instance();
    if (!m_logRunning || m_pendingLogRows.isEmpty() || due.isPending(this, DeviceDueTimers::AlarmLogTick))
        return;
    due.schedule(this, DeviceDueTimers::AlarmLogTick,
                 nextTick(m_logStartMs, kAlarmLogMs, yd::Clock::instance().monotonicMs()), [this] {
                     addAIAlarmLog();
                     armLogTick();
                 });
}

FaceOperateObj::~FaceOperateObj()
{
    flushAlarms();
}

DeviceIteminfo *FaceOperateObj::currentDevice() const
{
    return m_currentDevice.data();
}

FaceOperateObj *FaceOperateObj::createForDevice(DeviceIteminfo *device)
{
    auto *hub = new FaceOperateObj(device);
    if (device)
        device->setAiReplyReceiver(hub);
    return hub;
}

bool FaceOperateObj::replyFailed(const QJsonObject &reply, int res)
{
    if (res != 0)
        return true;
    // An HTTP error page in JSON (the device's web server refusing, or
    // failing) names no request and would be dropped without a word.
    const QJsonValue status = reply.value(QLatin1String("htt_status"));
    if (status.isDouble() && status.toInt() != kHttpOk)
        return true;
    const QJsonValue result = reply.value(QLatin1String("data")).toObject().value(QLatin1String("Result"));
    // Only a number counts: per-item answers ("Result" an array) and texts
    // are the pages' to read.
    // Compared as a number: a device's value past the integers' range is a
    // failure too, and never converted.
    return result.isDouble() && std::trunc(result.toDouble()) != 0;
}

void FaceOperateObj::reportFailure(int index)
{
    if (Model_MsgHelper *toasts = Model_MsgHelper::instance())
        toasts->showMessage(languageText(kTextRequestFailed), false, 0, false, 3000, true);
    emit Req_Failed(index);
}

void FaceOperateObj::routeReply(const QJsonObject &reply, DeviceIteminfo *device, int res, bool reportFailures,
                                int index)
{
    m_currentDevice = device;
    const QString msgId = reply.value(QLatin1String("data")).toObject().value(QLatin1String("MsgId")).toString();
    const bool checked = reportFailures && msgId != QLatin1String(kInitGroupMsgId) && index != kDataBaseIndex
                         && !msgId.contains(QLatin1String(kDataBase));
    if (checked && replyFailed(reply, res)) {
        reportFailure(index);
        // A time-out, a reply that was no JSON or an error page of the web
        // server names no request; the client hands back the request it
        // answers, so the page that asked (and not another one sharing the
        // index) learns of it.
        emit Req_FailedReply(index, msgId.isEmpty() ? echoedMsgId(reply) : msgId, device);
        return;
    }
    const Family *family = nullptr;
    for (const FamilyRow &row : kFamilies) {
        if (msgId.contains(QLatin1String(row.name)) || (row.family == Family::DataBase && index == kDataBaseIndex)) {
            family = &row.family;
            break;
        }
    }
    if (!family)
        return;
    switch (*family) {
    case Family::FaceID: emit FaceID_Req(reply); break;
    case Family::SelDevPicDialog: emit SelDevPicDialog_Req(reply); break;
    case Family::Repeat: emit RepeatVisitor_rsp(reply); break;
    case Family::Attendance: emit Attendance_Req(reply); break;
    case Family::AddFaceDialog: emit FaceConfigAddFaceDialog(reply, device); break;
    case Family::DataBase: emit DBOperatRespondProcess(reply, res); break;
    case Family::DeviceDialog: emit FaceConfigFaceReq(reply, device); break;
    case Family::Recognition: emit QueryFacePicRes(reply); break;
    case Family::ConfigImage: emit FaceConfigImage(reply, device); break;
    case Family::ItemInfo: emit FaceItemInfo_Req(reply, device); break;
    case Family::Personnel: emit OnPersonnelManagementReq(reply); break;
    case Family::Clock: emit SendRecordObj(reply); break;
    case Family::Calculat: emit SendCalculatObj(reply); break;
    case Family::CurModel: emit SendUpdataModel(reply); break;
    case Family::FaceGroup: updateGroups(reply, device, false); break;
    case Family::PlateGroup: updateGroups(reply, device, true); break;
    case Family::EmapTracking: emit EmapTracking_Rsp(reply); break;
    case Family::AIScene: emit AISceneCount_Rsp(reply); break;
    }
}

void FaceOperateObj::switchBroadcastReply(const QJsonObject &reply, DeviceIteminfo *device, int res)
{
    emit SwitchBroadcastInfo_Req(reply, device, res);
}

// A group reply replaces the device's groups; the alarm switches follow
// from the first channel's alarm linkage (the groups it names alarm not).
void FaceOperateObj::updateGroups(const QJsonObject &reply, DeviceIteminfo *device, bool plate)
{
    // A refused query (it comes here unchecked on the silent indices and as
    // the initial query) tells nothing about the groups: keep those known.
    if (!device || replyFailed(reply, 0))
        return;
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    const QString msgId = data.value(QLatin1String("MsgId")).toString();
    QMap<qint64, QJsonObject> groups;
    QMap<qint64, QString> names;
    QMap<qint64, bool> alarms;
    for (const QJsonValue &v : data.value(QLatin1String("Group")).toArray()) {
        const QJsonObject g = v.toObject();
        const qint64 id = g.value(QLatin1String("Id")).toVariant().toLongLong();
        groups.insert(id, g);
        names.insert(id, withoutControlCharacters(g.value(QLatin1String("Name")).toString()));
        alarms.insert(id, true);
    }
    if (plate) {
        device->m_plateGroups = groups;
        device->m_aiGroupMap2 = names;
        emit updateAlarmGrpReq(qulonglong(device->m_id));
    } else {
        device->m_faceGroups = groups;
        device->m_aiGroupMap = names;
        if (msgId == QLatin1String("FDGroup_getPic0_ZEZ"))
            emit updateFaceAlarmGrpReq(qulonglong(device->m_id), false);
        else if (msgId == QLatin1String("FDGroup_getPic1_ZEZ"))
            emit updateFaceAlarmGrpReq(qulonglong(device->m_id), true);
        else
            emit updateAlarmGrpReq(qulonglong(device->m_id));
    }
    // Logged in straight to one device there is no alarm linkage to apply.
    if (DeviceLoginMode == 1)
        return;
    const FaceGroupHooks &hooks = FaceGroupHooks::get();
    const QList<quint64> channels =
        hooks.channelsOfDevice ? hooks.channelsOfDevice(quint64(device->m_id)) : QList<quint64>();
    if (channels.isEmpty())
        return;
    const QString off = hooks.switchedOffGroups ? hooks.switchedOffGroups(channels.first(), plate) : QString();
    for (const QString &part : off.split(QLatin1Char('-'))) {
        // Only a number names a group: an empty or garbled part must not
        // silence group 0 (an empty text would do so on every reply).
        bool ok = false;
        const qint64 id = part.toLongLong(&ok, 10);
        if (ok && alarms.contains(id))
            alarms[id] = false;
    }
    if (plate)
        device->setAiGroupMap2(alarms);
    else
        device->setAiGroupMap(alarms);
}

void FaceOperateObj::getFaceGroupConfigReq(FaceOperateObj *hub, DeviceIteminfo *device, const QString &msgId,
                                           int index)
{
    if (!device)
        return;
    const QJsonObject body{{"msgType", "AI_getGroupConfig"},
                           {"data", QJsonObject{{"MsgId", msgId},
                                                {"TypeFlags", 1},
                                                {"DefaultVal", 0},
                                                {"WithInternal", 0},
                                                {"SimpleInfo", 0}}}};
    // The effective port type: a login on "auto" that reached the SDK port
    // has no web road either.
    if (device->m_portType == kPortMedia) {
        if (hub)
            hub->OnOperateRsp(body, device);
        return;
    }
    if (!device->httpClient() || device->httpClient()->hasPendingRequest(index))
        return;
    device->postHttpRequest(QStringLiteral("/API/AI/FDGroup/Get"), body, index, kGroupTimeout);
}

void FaceOperateObj::getPlateGroupConfigReq(FaceOperateObj *, DeviceIteminfo *device, const QString &msgId,
                                            int index)
{
    if (!device || !device->httpClient() || device->httpClient()->hasPendingRequest(index))
        return;
    const QJsonObject body{{"version", "1.0"},
                           {"data", QJsonObject{{"DefaultVal", 0}, {"MsgId", msgId}, {"SimpleInfo", 1}}}};
    device->postHttpRequest(QStringLiteral("/API/AI/PlateGroup/Get"), body, index, kGroupTimeout);
}

bool FaceOperateObj::getAddedFacesByIdReq(const QJsonArray &ids, const QString &msgId)
{
    const QJsonObject body{{"msgType", "AI_getAddedFacesById"},
                           {"data", QJsonObject{{"MsgId", msgId},
                                                {"FacesId", ids},
                                                {"SimpleInfo", 0},
                                                {"WithImage", 1},
                                                {"WithFeature", 0},
                                                {"NeedMD5", 0}}}};
    return OnOperateRsp(body, m_currentDevice.data());
}

void FaceOperateObj::removeComparePics(const QList<QJsonObject> &pics)
{
    QList<QJsonObject> &list = m_comparePics.isEmpty() ? m_comparePics2 : m_comparePics;
    const QList<QJsonObject> before = list;
    for (const QJsonObject &entry : before) {
        const QJsonValue uiId = entry.value(QLatin1String("UIid"));
        for (const QJsonObject &p : pics) {
            if (p.value(QLatin1String("UIid")) == uiId) {
                list.removeOne(entry);
                break;
            }
        }
    }
}

void FaceOperateObj::markSelectedOnUi(const QList<QJsonObject> &pics)
{
    for (QJsonObject &entry : m_comparePics) {
        bool selected = false;
        for (const QJsonObject &p : pics)
            selected = selected || p.value(QLatin1String("UIid")) == entry.value(QLatin1String("UIid"));
        entry.insert(QLatin1String("bSelOnUi"), selected);
    }
}

void FaceOperateObj::routeTunnelReply(const QByteArray &text, DeviceIteminfo *device)
{
    QJsonParseError error;
    const QJsonDocument doc = yd::json::parse(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // Answers come in the order asked: text no one can read answers the
        // oldest request out to this device, whose asker learns of it.
        QString failed;
        for (int i = 0; i < m_tunnelOut.size(); ++i) {
            if (m_tunnelOut.at(i).device == device) {
                failed = m_tunnelOut.takeAt(i).msgId;
                break;
            }
        }
        m_currentDevice = device;
        reportFailure(0);
        if (!failed.isEmpty())
            emit Req_FailedReply(0, failed, device);
        return;
    }
    // The answer of the oldest request out with its MsgId.
    const QString msgId = doc.object().value(QLatin1String("data")).toObject().value(QLatin1String("MsgId")).toString();
    for (int i = 0; i < m_tunnelOut.size(); ++i) {
        if (m_tunnelOut.at(i).device == device && m_tunnelOut.at(i).msgId == msgId) {
            m_tunnelOut.removeAt(i);
            break;
        }
    }
    routeReply(doc.object(), device, 0, true, kTunnelIndex);
}

void FaceOperateObj::forgetStaleTunnelRequests()
{
    const qint64 now = yd::Clock::instance().monotonicMs();
    for (int i = 0; i < m_tunnelOut.size();) {
        if (!m_tunnelOut.at(i).device || now - m_tunnelOut.at(i).sentMs > kTunnelRequestMs)
            m_tunnelOut.removeAt(i);
        else
            ++i;
    }
}

void FaceOperateObj::tunnelAnswerLost(DeviceIteminfo *device, bool sessionEnded)
{
    forgetStaleTunnelRequests();
    QStringList lost;
    for (int i = 0; i < m_tunnelOut.size();) {
        DeviceIteminfo *asked = m_tunnelOut.at(i).device.data();
        if (asked != device) {
            ++i;
            continue;
        }
        lost << m_tunnelOut.takeAt(i).msgId;
        // Answers come in the order asked: bytes no one can read answer
        // the oldest request out.
        if (!sessionEnded)
            break;
    }
    // Nothing of this hub waited: the loss is another asker's.
    if (lost.isEmpty())
        return;
    m_currentDevice = device;
    reportFailure(0);
    for (const QString &msgId : lost)
        emit Req_FailedReply(0, msgId, device);
}

bool FaceOperateObj::OnOperateRsp(QJsonObject data, DeviceIteminfo *dev)
{
    m_currentDevice = dev;
    if (!dev || !dev->connection() || !dev->m_httpClientSession)
        return false;
    const QByteArray text = QJsonDocument(data).toJson(QJsonDocument::Compact);
    if (!dev->sendFaceSessionMessage(text.constData(), text.size()))
        return false;
    // Answers a device never sends (or that go to another hub) must not
    // pile up.
    forgetStaleTunnelRequests();
    constexpr int kTunnelOutLimit = 64;
    if (m_tunnelOut.size() >= kTunnelOutLimit)
        m_tunnelOut.removeFirst();
    m_tunnelOut.append({data.value(QLatin1String("data")).toObject().value(QLatin1String("MsgId")).toString(), dev,
                        yd::Clock::instance().monotonicMs()});
    return true;
}

void FaceOperateObj::customEvent(QEvent *event)
{
    if (int(event->type()) != kTunnelReplyEvent)
        return;
    auto *e = static_cast<QDevDataEvent *>(event);
    // A device hub's tunnel replies are its own device's.
    auto *device = qobject_cast<DeviceIteminfo *>(m_owner);
    routeTunnelReply(e->payload(), device ? device : m_currentDevice.data());
}

// ---- live AI alarm intake ----

namespace {

constexpr int kFaceKind = 35;
constexpr int kPlateKind = 34;
constexpr int kOtherObjectKind = 24; // not tied to a channel's linkage
// Object "Type" 1 to 9.
const int kObjectKinds[9] = {31, 32, 25, 26, 28, 29, 33, 27, 30};

QJsonObject parseObjectText(const QByteArray &text, bool *ok)
{
    QJsonParseError error;
    const QJsonDocument doc = yd::json::parse(text, &error);
    *ok = error.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

} // namespace

int FaceOperateObj::alarmKind(AlarmArray array, int type)
{
    switch (array) {
    case FaceAlarms: return kFaceKind;
    case PlateAlarms: return kPlateKind;
    case ObjectAlarms: break;
    }
    if (type >= 1 && type <= 9)
        return kObjectKinds[type - 1];
    if (type >= 11 && type <= 19)
        return type + 38;
    return kOtherObjectKind;
}

QString FaceOperateObj::arrayName(AlarmArray array)
{
    switch (array) {
    case FaceAlarms: return QStringLiteral("FaceInfo");
    case ObjectAlarms: return QStringLiteral("SnapedObjInfo");
    case PlateAlarms: return QStringLiteral("PlateInfo");
    }
    return QString();
}

void FaceOperateObj::parseAlarmPush(const QByteArray &body, const QString &header, DeviceIteminfo *device)
{
    if (!device)
        return;
    bool ok = false;
    const QJsonObject head = parseObjectText(header.toLatin1(), &ok);
    if (!ok || head.value(QLatin1String("report type")).isNull())
        return;
    const int nul = body.indexOf('\0');
    const QByteArray text = nul < 0 ? body : body.left(nul);
    const QJsonObject report = parseObjectText(text, &ok);
    if (!ok)
        return;
    // The pictures are decoded from the report's own text: the parsed
    // value would give them as UTF-16 first, twice their size again.
    const LiveFaceAlarm::RawReportTexts raw = LiveFaceAlarm::scanPictureTexts(text);
    FaceOperateObj *deviceHub = device->m_faceOperate;
    const QJsonValue faces = report.value(QLatin1String("FaceInfo"));
    if (!faces.isNull() && !faces.isUndefined()) {
        if (deviceHub)
            emit deviceHub->AISceneShowPic(1, report);
        intakeAlarmObjects(FaceAlarms, faces.toArray(), device, raw.of("FaceInfo"));
    }
    const QJsonValue objects = report.value(QLatin1String("SnapedObjInfo"));
    if (!objects.isNull() && !objects.isUndefined()) {
        if (deviceHub)
            emit deviceHub->AISceneShowPic(0, report);
        intakeAlarmObjects(ObjectAlarms, objects.toArray(), device, raw.of("SnapedObjInfo"));
    }
    const QJsonValue plates = report.value(QLatin1String("PlateInfo"));
    if (!plates.isNull() && !plates.isUndefined())
        intakeAlarmObjects(PlateAlarms, plates.toArray(), device, raw.of("PlateInfo"));
}

void FaceOperateObj::intakeAlarmObjects(AlarmArray array, const QJsonArray &items, DeviceIteminfo *device,
                                        const QVector<QVector<LiveFaceAlarm::RawText>> *raw)
{
    if (!device || m_intakeClosed)
        return;
    FaceAlarmHooks &hooks = FaceAlarmHooks::get();
    FaceOperateObj *deviceHub = device->m_faceOperate;
    // The raw texts must be those of these items.
    if (raw && raw->size() != items.size())
        raw = nullptr;
    for (int index = 0; index < items.size(); ++index) {
        const QJsonObject alarm = items.at(index).toObject();
        if (array == FaceAlarms && deviceHub)
            emit deviceHub->UpdataAttendancePic(alarm);
        if (array != ObjectAlarms) {
            // A group the device never named (or a device that never
            // answered) alarms; only a group switched off is silent.
            const QMap<qint64, bool> &groups =
                array == FaceAlarms ? device->m_faceAlarmGroups : device->m_plateAlarmGroups;
            const qint64 group = alarm.value(QLatin1String("GrpId")).toVariant().toLongLong();
            const auto it = groups.constFind(group);
            if (it != groups.constEnd() && !it.value())
                continue;
        }
        const int kind = alarmKind(array, alarm.value(QLatin1String("Type")).toInt());
        const int channel = alarm.value(QLatin1String("Chn")).toInt();
        if (kind != kOtherObjectKind && hooks.linkage) {
            FaceAlarmLogRow row;
            const FaceAlarmHooks::Linkage verdict = hooks.linkage(device, channel, kind, &row);
            if (verdict == FaceAlarmHooks::Refused)
                continue;
            if (verdict == FaceAlarmHooks::Accepted && !row.sql.isEmpty())
                m_pendingLogRows.append(row);
        }
        // The queue keeps the alarm without its pictures' texts (and
        // without "Image3", which nothing shows); a picture is decoded once
        // here and its bytes shared by whatever shows it later.
        const auto stamp = [&](auto &&out) {
            out.insert(QLatin1String("devId"), QString::number(device->m_id));
            out.insert(QLatin1String("alarmType"), arrayName(array));
            out.insert(QLatin1String("DeviceName"), device->m_name);
            out.remove(QLatin1String("Image3"));
        };
        LiveFaceAlarm live(alarm, raw ? &raw->at(index) : nullptr);
        stamp(live);
        while (m_faceAlarms.size() >= kFaceQueueLimit)
            m_faceAlarms.removeFirst();
        m_faceAlarms.append(live);
        if (array != ObjectAlarms && hooks.pushAlarm && hooks.forwardAlarms && hooks.forwardAlarms()) {
            // The alarm list takes the report as the device sent it.
            QJsonObject forwarded = alarm;
            stamp(forwarded);
            hooks.pushAlarm(device, channel, forwarded, kind);
        }
    }
    armFeedTick();
    armLogTick();
}

void FaceOperateObj::onFacePicShow()
{
    if (m_faceAlarms.isEmpty())
        return;
    emit previewFaceAlarm(m_faceAlarms.takeFirst());
}

void FaceOperateObj::PauseFaceTimer()
{
    m_feedRunning = false;
    DeviceDueTimers::instance().cancel(this, DeviceDueTimers::FaceFeedTick);
}

void FaceOperateObj::RestartFaceTimer()
{
    if (m_intakeClosed || m_feedRunning)
        return;
    // As a timer started again: its ticks count from now.
    m_feedRunning = true;
    m_feedStartMs = yd::Clock::instance().monotonicMs();
    armFeedTick();
}

void FaceOperateObj::addAIAlarmLog()
{
    const QList<FaceAlarmLogRow> rows = std::move(m_pendingLogRows);
    m_pendingLogRows.clear();
    if (rows.isEmpty())
        return;
    if (FaceAlarmHooks::get().writeRows)
        FaceAlarmHooks::get().writeRows(rows);
}

void FaceOperateObj::flushAlarms()
{
    while (!m_faceAlarms.isEmpty())
        emit previewFaceAlarm(m_faceAlarms.takeFirst());
    addAIAlarmLog();
}

void FaceOperateObj::closeAlarmIntake()
{
    flushAlarms();
    m_intakeClosed = true;
    m_feedRunning = m_logRunning = false;
    DeviceDueTimers::instance().cancel(this, DeviceDueTimers::FaceFeedTick);
    DeviceDueTimers::instance().cancel(this, DeviceDueTimers::AlarmLogTick);
}
