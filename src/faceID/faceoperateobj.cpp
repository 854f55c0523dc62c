#include "faceoperateobj.h"

#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_msghelper.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace {

// MsgIds whose replies are judged by their pages themselves.
const char kInitGroupMsgId[] = "FDGroup_getInitGroupConfig_ZEZ";
const char kDataBase[] = "DataBase";
constexpr int kDataBaseIndex = 104;

// The page families in the order the router tries them: the first name the
// MsgId holds wins, so a reply of another family is never taken for a later
// one. Only the families of the pages built so far have a signal; the
// replies of the others are dropped like an unknown MsgId.
enum class Family { None, EmapTracking };
struct FamilyRow {
    const char *name;
    Family family;
};
const FamilyRow kFamilies[] = {
    {"FaceID", Family::None},
    {"SelDevPicDialog", Family::None},
    {"Repeat", Family::None},
    {"Attendance", Family::None},
    {"FaceConfigAddFaceDialog", Family::None},
    {"DataBase", Family::None},
    {"FaceConfigDeviceDialog", Family::None},
    {"Recognition", Family::None},
    {"FaceConfigImage", Family::None},
    {"FaceItemInfo", Family::None},
    {"PersonnelManagement", Family::None},
    {"Clock", Family::None},
    {"Calculat", Family::None},
    {"getCurModel", Family::None},
    {"FDGroup", Family::None},
    {"PlateGroup", Family::None},
    {"EmapTracking", Family::EmapTracking},
};

} // namespace

FaceOperateObj::FaceOperateObj(QObject *owner) : QObject(nullptr), m_owner(owner)
{
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] {
            m_owner = nullptr;
            delete this;
        });
}

FaceOperateObj::~FaceOperateObj() = default;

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
    const QJsonValue result = reply.value(QLatin1String("data")).toObject().value(QLatin1String("Result"));
    // Only a number counts: per-item answers ("Result" an array) and texts
    // are the pages' to read.
    return result.isDouble() && qint64(result.toDouble()) != 0;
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
        return;
    }
    if (index == kDataBaseIndex)
        return; // the database dialogs' replies (not built here)
    for (const FamilyRow &row : kFamilies) {
        if (!msgId.contains(QLatin1String(row.name)))
            continue;
        if (row.family == Family::EmapTracking)
            emit EmapTracking_Rsp(reply);
        return;
    }
}

void FaceOperateObj::routeTunnelReply(const QByteArray &text, DeviceIteminfo *device)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        reportFailure(0);
        return;
    }
    routeReply(doc.object(), device, 0, true, kTunnelIndex);
}

bool FaceOperateObj::OnOperateRsp(QJsonObject data, DeviceIteminfo *dev)
{
    m_currentDevice = dev;
    if (!dev || !dev->connection() || !dev->m_httpClientSession)
        return false;
    const QByteArray text = QJsonDocument(data).toJson(QJsonDocument::Compact);
    return dev->sendFaceSessionMessage(text.constData(), text.size());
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
