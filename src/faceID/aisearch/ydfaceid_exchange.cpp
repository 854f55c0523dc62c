// How the tab's AI requests reach a recorder and how their replies come
// back: over the recorder's web client with index 100, whose replies the
// device record hands to the recorder's hub; or, for recorders reached only
// through the SDK connection, through the hub itself. The hub checks the
// result and emits FaceID_Req; the tab dispatches by "MsgId". Replies carry
// no tab identity, so only the tab on screen stays connected.
#include "ydfaceid.h"

#include "aisearchhooks.h"
#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "ydfacedevbtn.h"
#include "ydnetworkserial.h"
#include "ydtreemodel.h"

#include "yd_clock.h"

#include <QDebug>
#include <QJsonArray>

#include <algorithm>

namespace {
// The web client aborts a request once it is older than its time-out, at its
// next check of the second; no answer comes after that. An answer through the
// SDK connection that came as no JSON names no request: its wait, too, ends
// with the time-out.
constexpr qint64 kGiveUpMarginMs = 5000;
} // namespace

const QStringList &YdFaceID::routedMsgIds()
{
    static const QStringList ids{
        QStringLiteral("FaceID_searchSnapedFaces_ZEZ"),     QStringLiteral("FaceID_SnapedFacesCompare_ZEZ"),
        QStringLiteral("FaceID_getSnapedFaces_ZEZ"),        QStringLiteral("FaceID_getSnapedFacesById_ZEZ"),
        QStringLiteral("FaceID_Add_ComparePic_ZEZ"),        QStringLiteral("FaceID_Add_ManualComparePic_ZEZ"),
        QStringLiteral("FaceID_SearchSnapedObjects_ZEZ"),   QStringLiteral("FaceID_GetSnapedObjects_ZEZ"),
        QStringLiteral("FaceID_GetSnapedObjectsById_ZEZ"),  QStringLiteral("FaceID_GetAddedFacesId_ZEZ"),
        QStringLiteral("FaceID_GetAddedFacesById_ZEZ"),     QStringLiteral("FaceID_GeGrpFaceInfosById_ZEZ"),
    };
    return ids;
}

bool YdFaceID::sendRequest(DeviceIteminfo *dev, const QString &path, const QJsonObject &request)
{
    if (!dev)
        return false;
    bool sent = false;
    if (dev->m_portType == kAccessSdkOnly) {
        sent = dev->m_faceOperate && dev->m_faceOperate->OnOperateRsp(request, dev);
    } else {
        httpObj *http = dev->httpClient();
        sent = http && http->postJson(path, request, kRequestIndex, kRequestTimeout, -1);
    }
    const QString msgId = request.value(QStringLiteral("data")).toObject().value(QStringLiteral("MsgId")).toString();
    if (sent && routedMsgIds().contains(msgId)) {
        const auto key = qMakePair(dev, msgId);
        m_leftWaits.remove(key);
        m_awaited[key] << yd::Clock::instance().monotonicMs();
    }
    return sent;
}

void YdFaceID::dropExpiredWaits(const QPair<DeviceIteminfo *, QString> &key)
{
    const qint64 now = yd::Clock::instance().monotonicMs();
    for (auto *waits : {&m_awaited, &m_leftWaits}) {
        const auto it = waits->find(key);
        if (it == waits->end())
            continue;
        QList<qint64> &sent = it.value();
        sent.erase(std::remove_if(sent.begin(), sent.end(),
                                  [now](qint64 at) {
                                      return at >= 0 && now - at > kRequestTimeout * 1000 + kGiveUpMarginMs;
                                  }),
                   sent.end());
        if (sent.isEmpty())
            waits->erase(it);
    }
}

int YdFaceID::awaitedReplies(DeviceIteminfo *dev, const QString &msgId) const
{
    const qint64 now = yd::Clock::instance().monotonicMs();
    const auto key = qMakePair(dev, msgId);
    QList<qint64> waits = m_awaited.value(key);
    // A hidden tab handles nothing of what it left out.
    if (m_active)
        waits << m_leftWaits.value(key);
    int n = 0;
    for (qint64 at : qAsConst(waits))
        n += at < 0 || now - at <= kRequestTimeout * 1000 + kGiveUpMarginMs;
    return n;
}

void YdFaceID::On_FaceID_Req_Slot(QJsonObject obj)
{
    const QJsonObject data = obj.value(QStringLiteral("data")).toObject();
    const QString msgId = data.value(QStringLiteral("MsgId")).toString();
    if (!routedMsgIds().contains(msgId))
        return;
    // Message ids name an action, not a tab: both tabs of a page may have a
    // device in common, so a tab takes only what it asked that device for.
    auto *hub = qobject_cast<FaceOperateObj *>(sender());
    DeviceIteminfo *dev = hub ? qobject_cast<DeviceIteminfo *>(hub->owner()) : nullptr;
    if (!takeWait(dev, msgId))
        return;
    dispatchReply(dev, data, msgId);
}

void YdFaceID::dispatchReply(DeviceIteminfo *dev, const QJsonObject &data, const QString &msgId)
{
    const YdFaceIDFeatures::ReplyHandler handler = YdFaceIDFeatures::get().replies.value(msgId);
    if (handler) {
        m_replyDev = dev;
        handler(this, data, msgId);
        m_replyDev = nullptr;
    }
}

bool YdFaceID::takeWait(DeviceIteminfo *dev, const QString &msgId, bool *left)
{
    const auto key = qMakePair(dev, msgId);
    // A request the client gave up on has no answer: a reply now is another's.
    dropExpiredWaits(key);
    for (auto *waits : {&m_awaited, &m_leftWaits}) {
        const auto it = waits->find(key);
        if (it == waits->end())
            continue;
        it.value().removeFirst();
        if (it.value().isEmpty())
            waits->erase(it);
        if (left)
            *left = waits == &m_leftWaits;
        return true;
    }
    return false;
}

void YdFaceID::onHiddenReply(QJsonObject obj)
{
    auto *hub = qobject_cast<FaceOperateObj *>(sender());
    DeviceIteminfo *dev = hub ? qobject_cast<DeviceIteminfo *>(hub->owner()) : nullptr;
    const QJsonObject data = obj.value(QStringLiteral("data")).toObject();
    const QString msgId = data.value(QStringLiteral("MsgId")).toString();
    // The answer to what this tab asked is its own: it is handled when the
    // operator comes back, so a search answered meanwhile is not lost.
    if (routedMsgIds().contains(msgId) && takeWait(dev, msgId))
        m_heldReplies << HeldReply{dev, msgId, data, false, 0};
}

void YdFaceID::handleHeldReplies()
{
    const QList<HeldReply> held = m_heldReplies;
    m_heldReplies.clear();
    for (const HeldReply &r : held) {
        if (!m_active)
            break;
        if (!r.dev)
            continue;
        if (!r.failed) {
            dispatchReply(r.dev.data(), r.data, r.msgId);
            continue;
        }
        // As the failure would have been taken on screen: off the page's
        // counters first, then by the page that asked.
        if (r.index == kRequestIndex) {
            if (m_hvReqCount > 0)
                --m_hvReqCount;
            if (m_faceReqCount > 0)
                --m_faceReqCount;
        }
        const YdFaceIDFeatures &features = YdFaceIDFeatures::get();
        if (features.replyFailed)
            features.replyFailed(this, r.msgId, r.dev.data());
    }
}

DeviceIteminfo *YdFaceID::replyDevice() const { return m_replyDev.data(); }

void YdFaceID::expectReplies(DeviceIteminfo *dev, const QString &msgId, int count)
{
    if (dev && count > 0) {
        m_leftWaits.remove(qMakePair(dev, msgId));
        QList<qint64> &waits = m_awaited[qMakePair(dev, msgId)];
        for (int i = 0; i < count; ++i)
            waits << -1;
    }
}

void YdFaceID::dropQueuedRequests(DeviceIteminfo *dev, const QString &msgId)
{
    if (!dev)
        return;
    int unsent = 0;
    if (const YdNetworkSerial *queue = dev->serialQueue()) {
        const QList<YdNetworkSerial::Entry> &entries = queue->entries();
        for (int i = 0; i < entries.size(); ++i) {
            const YdNetworkSerial::Entry &e = entries.at(i);
            const QString entryMsgId =
                e.body.value(QLatin1String("data")).toObject().value(QLatin1String("MsgId")).toString();
            // The head of the queue has gone out already, unless the answer
            // of a head dropped before is still due.
            unsent += (i > 0 || !queue->headOut()) && e.index == kRequestIndex && entryMsgId == msgId;
        }
    }
    dev->removeQueuedRequests(kRequestIndex, msgId);
    const auto key = qMakePair(dev, msgId);
    for (auto *waits : {&m_awaited, &m_leftWaits}) {
        const auto it = waits->find(key);
        if (it == waits->end())
            continue;
        QList<qint64> &list = it.value();
        for (int i = list.size() - 1; i >= 0 && unsent > 0; --i)
            if (list.at(i) < 0) {
                list.removeAt(i);
                --unsent;
            }
        if (list.isEmpty())
            waits->erase(it);
    }
}

void YdFaceID::forgetWaits(DeviceIteminfo *dev)
{
    for (auto *waits : {&m_awaited, &m_leftWaits})
        for (auto it = waits->begin(); it != waits->end();)
            it = it.key().first == dev ? waits->erase(it) : std::next(it);
}

void YdFaceID::onReplyFailed(int index, const QString &msgId, DeviceIteminfo *dev)
{
    Q_UNUSED(index);
    bool left = false;
    if (!takeWait(dev, msgId, &left))
        return;
    // A failure of what a hidden tab left out ends its wait, like an answer,
    // and is taken when the tab is back.
    if (left && !m_active) {
        m_heldReplies << HeldReply{dev, msgId, QJsonObject(), true, index};
        return;
    }
    const YdFaceIDFeatures &features = YdFaceIDFeatures::get();
    if (features.replyFailed)
        features.replyFailed(this, msgId, dev);
}

void YdFaceID::On_Req_Failed_Slot(int index)
{
    if (index == kRequestIndex) {
        if (m_hvReqCount > 0)
            --m_hvReqCount;
        if (m_faceReqCount > 0)
            --m_faceReqCount;
        // A failure that names no request (an answer that was no JSON) may
        // have been the last one a page waited for.
        auto *hub = qobject_cast<FaceOperateObj *>(sender());
        DeviceIteminfo *dev = hub ? qobject_cast<DeviceIteminfo *>(hub->owner()) : nullptr;
        const YdFaceIDFeatures &features = YdFaceIDFeatures::get();
        if (dev && features.replyFailed)
            features.replyFailed(this, QString(), dev);
    }
    AiSearchHooks::idle();
}

void YdFaceID::connectDevice(DeviceIteminfo *dev)
{
    if (!dev)
        return;
    if (FaceOperateObj *hub = dev->m_faceOperate) {
        disconnect(hub, &FaceOperateObj::FaceID_Req, this, &YdFaceID::onHiddenReply);
        connect(hub, &FaceOperateObj::FaceID_Req, this, &YdFaceID::On_FaceID_Req_Slot, Qt::UniqueConnection);
        connect(hub, &FaceOperateObj::Req_Failed, this, &YdFaceID::On_Req_Failed_Slot, Qt::UniqueConnection);
        connect(hub, &FaceOperateObj::Req_FailedReply, this, &YdFaceID::onReplyFailed, Qt::UniqueConnection);
    }
    connect(dev, &DeviceIteminfo::FaceMonthSearchReq, this, &YdFaceID::recvFaceMonthSearch, Qt::UniqueConnection);
}

void YdFaceID::disconnectDevice(DeviceIteminfo *dev)
{
    if (!dev)
        return;
    if (FaceOperateObj *hub = dev->m_faceOperate) {
        disconnect(hub, &FaceOperateObj::FaceID_Req, this, &YdFaceID::On_FaceID_Req_Slot);
        disconnect(hub, &FaceOperateObj::FaceID_Req, this, &YdFaceID::onHiddenReply);
        disconnect(hub, &FaceOperateObj::Req_Failed, this, &YdFaceID::On_Req_Failed_Slot);
        disconnect(hub, &FaceOperateObj::Req_FailedReply, this, &YdFaceID::onReplyFailed);
    }
    leaveMonthDevice(dev);
}

void YdFaceID::setActive(bool active)
{
    QList<DeviceIteminfo *> targets = devices();
    // The compare pictures' source device answers for the pictures it gave.
    if (m_pCompareSrcDev && !targets.contains(m_pCompareSrcDev.data()))
        targets << m_pCompareSrcDev.data();
    for (DeviceIteminfo *dev : qAsConst(targets)) {
        FaceOperateObj *hub = dev ? dev->m_faceOperate : nullptr;
        if (!hub)
            continue;
        disconnect(hub, &FaceOperateObj::FaceID_Req, this, &YdFaceID::On_FaceID_Req_Slot);
        disconnect(hub, &FaceOperateObj::FaceID_Req, this, &YdFaceID::onHiddenReply);
        disconnect(hub, &FaceOperateObj::Req_Failed, this, &YdFaceID::On_Req_Failed_Slot);
        if (active) {
            connect(hub, &FaceOperateObj::FaceID_Req, this, &YdFaceID::On_FaceID_Req_Slot, Qt::UniqueConnection);
            connect(hub, &FaceOperateObj::Req_Failed, this, &YdFaceID::On_Req_Failed_Slot, Qt::UniqueConnection);
        } else {
            // What comes now is not handled, but no longer awaited either.
            connect(hub, &FaceOperateObj::FaceID_Req, this, &YdFaceID::onHiddenReply, Qt::UniqueConnection);
        }
    }
    const bool wasActive = m_active;
    m_active = active;
    if (active) {
        if (!wasActive) {
            // The page requests counted when the tab went: what comes for
            // them now (or came meanwhile) is counted off as on screen.
            m_faceReqCount += m_heldFaceReqCount;
            m_hvReqCount += m_heldHvReqCount;
            m_heldFaceReqCount = m_heldHvReqCount = 0;
            handleHeldReplies();
        }
        return;
    }
    // A hidden tab handles no reply while hidden: what it asked is set aside,
    // answers coming meanwhile end their waits and are kept for its return
    // (the operator finds the results of a search answered meanwhile), and
    // one that never comes (or comes as no JSON, naming no request) is
    // superseded by the tab's next request of the kind. Back on screen before
    // an answer came, the tab takes it as its own. The page's counters go
    // with it and come back with it; the busy indicator comes down, as
    // nothing on the shown tab would take it down. A tab hidden already has
    // set its requests aside: the indicator up now is the shown tab's.
    const bool waiting = !m_awaited.isEmpty() || m_faceReqCount > 0 || m_hvReqCount > 0;
    for (auto it = m_awaited.cbegin(); it != m_awaited.cend(); ++it)
        m_leftWaits[it.key()] << it.value();
    m_awaited.clear();
    m_heldFaceReqCount += m_faceReqCount;
    m_heldHvReqCount += m_hvReqCount;
    m_faceReqCount = 0;
    m_hvReqCount = 0;
    if (waiting)
        AiSearchHooks::idle();
}

YdFaceID::~YdFaceID()
{
    // A closing tab stops what its recorders still search for it.
    const QJsonObject stop{
        {QStringLiteral("msgType"),
         m_bFaceID ? QStringLiteral("AI_stopSearchSnapedFaces") : QStringLiteral("AI_stopSearchSnapedObjects")},
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("MsgId"), QStringLiteral("ZEZ")},
                                             {QStringLiteral("Engine"), QJsonArray{0}}}}};
    const QString path =
        m_bFaceID ? QStringLiteral("/API/AI/SnapedFaces/StopSearch") : QStringLiteral("/API/AI/SnapedObjects/StopSearch");
    for (DeviceIteminfo *dev : devices()) {
        if (!dev || !dev->m_faceOperate)
            continue;
        sendRequest(dev, path, stop);
        dev->m_faceOperate->m_comparePics.clear();
    }
    for (DeviceIteminfo *dev : devices())
        leaveMonthDevice(dev);
    leaveMonthDevice(m_pCompareSrcDev.data());
    releaseMonthRequests();
    // The tab's ticks leave the whole tree with it.
    if (m_pTreeModel)
        m_pTreeModel->resetSearchSelection(m_bFaceID);
    qDeleteAll(m_devBtnMap);
    m_devBtnMap.clear();
    delete ui;
}
