// The search of the repeat-visitor page: the requests to the recorder, the
// chain that each reply continues, and how visitors are formed, merged,
// filtered and paged.

#include "date_text.h"
#include "ydrepeatvisitors.h"

#include "repeatvisitorshooks.h"
#include "repeatvisitorsreplies.h"

#include "aisearchstate.h"
#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "ydchanneldata.h"
#include "yddatetimeedit.h"
#include "ydlineedit.h"
#include "ydtreemodel.h"
#include "ydcombobox.h"
#include "ydfacedevbtn.h"

#include <QCheckBox>
#include <QDebug>
#include <QHash>
#include <QPointer>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kRequestIndex = 101;
constexpr int kTimeout = 20;
constexpr int kFeaturesPage = 5000;
constexpr int kTextDeviceBusy = 2380; // "The device is busy."
constexpr int kSnapsPage = 10000;

QJsonObject envelope(const QString &msgType, const QJsonObject &data)
{
    return QJsonObject{{"msgType", msgType}, {"data", data}};
}

// The "data" of a snapshot request by id: the record, with the face picture
// only when asked for.
QJsonObject snapsByIdData(const char *msgId, int engine, int withFaceImage)
{
    return QJsonObject{{"MsgId", msgId}, {"Engine", engine}, {"WithFaceImage", withFaceImage},
                       {"WithBodyImage", 0}, {"WithBackgroud", 0}, {"WithFeature", 0}};
}

// The visitor `key` names, made with its one snapshot when first seen.
RepeatVisitorInfo &visitorOf(QMap<QString, RepeatVisitorInfo> &visitors, const QString &key)
{
    RepeatVisitorInfo &v = visitors[key];
    if (!v.uuid.isValid()) {
        v.uuid = key;
        v.snapUuids = QJsonArray{key};
    }
    return v;
}

void readSnapTimes(RepeatVisitorInfo &v, const QJsonObject &o)
{
    const repeatreply::SnapTimes t = repeatreply::snapTimes(o);
    v.snapId = t.snapId;
    v.startTime = t.start;
    v.endTime = t.end;
}

QJsonArray visitorKeys(const QMap<QString, RepeatVisitorInfo> &visitors)
{
    QJsonArray keys;
    for (auto it = visitors.cbegin(); it != visitors.cend(); ++it)
        keys << QJsonValue::fromVariant(it->uuid);
    return keys;
}

QJsonArray idArray(const QList<qint64> &ids)
{
    QJsonArray out;
    for (qint64 id : ids)
        out << id;
    return out;
}

int visitorsSearchIntOf(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}

} // namespace

// The page searching each device. Every page of a device hears the replies
// of its hub, and the chain's message ids are the same for every page: two
// chains on one device at once would each take the other's replies.
static QHash<const DeviceIteminfo *, QPointer<YdRepeatVisitors>> &deviceSearchers()
{
    static QHash<const DeviceIteminfo *, QPointer<YdRepeatVisitors>> searchers;
    return searchers;
}

bool YdRepeatVisitors::isTunnel(DeviceIteminfo *device) const
{
    return device && device->apiProtocol() == 2;
}

void YdRepeatVisitors::sendRequest(const QString &path, const QJsonObject &body)
{
    DeviceIteminfo *d = m_curDevice.data();
    if (!d)
        return;
    m_expected[body.value("data").toObject().value("MsgId").toString()] += 1;
    if (isTunnel(d)) {
        if (d->m_faceOperate)
            d->m_faceOperate->OnOperateRsp(body, d);
        return;
    }
    if (httpObj *http = d->httpClient())
        http->postJson(path, body, kRequestIndex, kTimeout, -1);
}

QList<int> YdRepeatVisitors::checkedChannels() const
{
    QList<int> out;
    if (!m_pTreeModel)
        return out;
    QList<ydChannelData *> marked;
    m_pTreeModel->repeatVisitorChannels(marked);
    for (ydChannelData *c : marked)
        if (!m_curDevice || device_of_channel(c) == m_curDevice.data())
            out << c->channelIndex();
    return out;
}

bool YdRepeatVisitors::validateSearch()
{
    if (!m_selDevice) {
        RepeatVisitorsHooks::showToast(languageText(605));
        return false;
    }
    if (!m_selDevice->m_faceOperate) {
        RepeatVisitorsHooks::showToast(languageText(989));
        return false;
    }
    bool anyChannel = false;
    if (m_pTreeModel) {
        QList<ydChannelData *> marked;
        m_pTreeModel->repeatVisitorChannels(marked);
        for (ydChannelData *c : marked)
            anyChannel = anyChannel || device_of_channel(c) == m_selDevice.data();
    }
    if (!anyChannel) {
        RepeatVisitorsHooks::showToast(languageText(605));
        return false;
    }
    if (m_pDateStart->dateTime() > m_pDateEnd->dateTime()) {
        RepeatVisitorsHooks::showToast(languageText(1237));
        return false;
    }
    return true;
}

void YdRepeatVisitors::OnSearchClick()
{
    if (!validateSearch())
        return;
    m_pCheckAll->setChecked(false);
    m_checkedUuids.clear();
    if (!(m_pDateStart->dateTime() < m_pDateEnd->dateTime())) {
        RepeatVisitorsHooks::showToast(languageText(473));
        return;
    }
    const QPointer<YdRepeatVisitors> other = deviceSearchers().value(m_selDevice.data());
    if (other && other != this && other->searching()) {
        RepeatVisitorsHooks::showToast(languageText(kTextDeviceBusy));
        return;
    }
    resetResults();
    if (m_curDevice && m_curDevice->m_faceOperate) {
        disconnect(m_curDevice->m_faceOperate, &FaceOperateObj::Req_Failed, this,
                   &YdRepeatVisitors::On_Req_Failed_Slot);
        disconnect(m_curDevice->m_faceOperate, &FaceOperateObj::RepeatVisitor_rsp, this,
                   &YdRepeatVisitors::RepeatVisitor_rspSlot);
    }
    FaceOperateObj *hub = m_selDevice->m_faceOperate;
    connect(hub, &FaceOperateObj::Req_Failed, this, &YdRepeatVisitors::On_Req_Failed_Slot, Qt::UniqueConnection);
    connect(hub, &FaceOperateObj::RepeatVisitor_rsp, this, &YdRepeatVisitors::RepeatVisitor_rspSlot,
            Qt::UniqueConnection);
    m_curDevice = m_selDevice;
    m_pDevname->setName(m_curDevice->m_name);
    m_pDevname->show();
    m_groupFilterOn = !m_groupIds.isEmpty();
    m_searching = true;
    deviceSearchers().insert(m_curDevice.data(), this);
    if (m_groupFilterOn) {
        const bool tunnel = isTunnel(m_curDevice);
        const QJsonObject data{{"MsgId", tunnel ? "Repeat_getAddedFacesId_ZEZ" : "Repeat_searchSnapedFacesIds_ZEZ"},
                               {"GrpId", idArray(m_groupIds)}};
        sendRequest("/API/AI/AddedFaces/GetId",
                    envelope(tunnel ? "AI_getAddedFacesId" : "AI_searchSnapedFaces", data));
    } else {
        sendSearchRequest();
    }
    setPagingVisible(true);
    if (m_searching)
        showBusy(this, 90);
}

void YdRepeatVisitors::sendSearchRequest()
{
    faceSearchEngine = 0;
    QJsonObject data;
    const bool tunnel = isTunnel(m_curDevice);
    const int similarity = visitorsSearchIntOf(m_pLineSimilarity->text());
    if (m_groupFilterOn) {
        data["MsgId"] = "Repeat_searchSnapedFacesGrp_ZEZ";
        if (tunnel) {
            const QJsonArray faces = repeatreply::faceIdObjects(m_faceIds);
            data["Similarity"] = similarity;
            data["FaceInfo"] = faces;
            data["count"] = faces.size();
        } else {
            data["AlarmGroup"] = idArray(m_groupIds);
            data["count"] = 0;
        }
    } else {
        data["MsgId"] = "Repeat_searchSnapedFaces_ZEZ";
        data["Similarity"] = similarity;
        data["count"] = 0;
    }
    data["StartTime"] = formatDateTime(m_pDateStart->dateTime(), "yyyy-MM-dd hh:mm:ss");
    data["EndTime"] = formatDateTime(m_pDateEnd->dateTime(), "yyyy-MM-dd hh:mm:ss");
    QJsonArray chn;
    for (int c : checkedChannels())
        chn << c;
    data["Chn"] = chn;
    data["WithRecord"] = 0;
    data["Engine"] = 0;
    // The attribute popup's choice: no option ticked is no filter.
    if (m_pAttributesWidget && RepeatVisitorsHooks::get().attributeChoice)
        m_attributeChoice = RepeatVisitorsHooks::get().attributeChoice(m_pAttributesWidget);
    for (const char *key : {"Gender", "fAttrAge", "MouthMask", "GlassesType", "Expression"})
        data[key] = m_attributeChoice.value(key).toArray();
    sendRequest("/API/AI/SnapedFaces/Search", envelope("AI_searchSnapedFaces", data));
}

void YdRepeatVisitors::showBusy(QWidget *anchor, int seconds)
{
    if (m_busyDepth > 0)
        return;
    const QPointer<YdRepeatVisitors> self(this);
    ++m_busyDepth;
    RepeatVisitorsHooks::busy(anchor, seconds);
    if (self)
        --m_busyDepth;
}

void YdRepeatVisitors::endSearch()
{
    m_searching = false;
    m_expected.clear();
    setControlsEnabled(true, true);
    RepeatVisitorsHooks::idle();
}

void YdRepeatVisitors::endSearchWith(int textNumber)
{
    RepeatVisitorsHooks::showToast(languageText(textNumber));
    endSearch();
}

void YdRepeatVisitors::RepeatVisitor_rspSlot(QJsonObject obj)
{
    // Replies of a search this page no longer runs (or never ran) are stale.
    if (sender() && m_curDevice && sender() != m_curDevice->m_faceOperate)
        return;
    const QJsonObject d = obj.value("data").toObject();
    const QString id = d.value("MsgId").toString();
    auto expected = m_expected.find(id);
    if (expected == m_expected.end() || *expected <= 0)
        return;
    --*expected;
    // The face ids of the chosen groups come by either path: the tunnel's
    // reply carries them, the web API's only starts the search.
    const bool tunnelIds = id == QLatin1String("Repeat_getAddedFacesId_ZEZ");
    if (tunnelIds || id == QLatin1String("Repeat_searchSnapedFacesIds_ZEZ")) {
        parseAddedFaceIds(d, tunnelIds);
        return;
    }
    using Parse = void (YdRepeatVisitors::*)(const QJsonObject &);
    static const QHash<QString, Parse> parsers{
        {QStringLiteral("Repeat_searchSnapedFaces_ZEZ"), &YdRepeatVisitors::parseSearchReply},
        {QStringLiteral("Repeat_GetSnapedFeaturesId_ZEZ"), &YdRepeatVisitors::parseRepeatObj_GetSnapedFeaturesId},
        {QStringLiteral("Repeat_FilterSnapedFaces_ZEZ"), &YdRepeatVisitors::parseRepeatObj_FilterSnapedFaces},
        {QStringLiteral("Repeat_GetSnapedFacesById_ZEZ"), &YdRepeatVisitors::parseDetailReply},
        {QStringLiteral("Repeat_MatchAddedFaces_ZEZ"), &YdRepeatVisitors::parseRepeatObj_MatchAddedFaces},
        {QStringLiteral("Repeat_searchSnapedFacesGrp_ZEZ"), &YdRepeatVisitors::parseGroupSearchReply},
        {QStringLiteral("Repeat_GetSnapedFaces_ZEZ"), &YdRepeatVisitors::parseSnapsByIndex},
        {QStringLiteral("Repeat_GetGrpSnapedFacesById_ZEZ"), &YdRepeatVisitors::parseGroupDetails},
        {QStringLiteral("Repeat_GetSnapedFacesByIdWithImage_ZEZ"), &YdRepeatVisitors::parsePictureReply},
        {QStringLiteral("Repeat_GetAddedFacesById_ZEZ"), &YdRepeatVisitors::parseAddedFaces},
        {QStringLiteral("Repeat_GetInfoByTableClick_ZEZ"), &YdRepeatVisitors::parseClickedSnaps},
        {QStringLiteral("Repeat_GetInfoByDouble_ZEZ"), &YdRepeatVisitors::parseDetailSnaps},
        {QStringLiteral("Repeat_GetSnapedFacesWithBackground_ZEZ"), &YdRepeatVisitors::parseBackground},
    };
    if (const Parse parse = parsers.value(id))
        (this->*parse)(d);
}

// ---- plain search ----

void YdRepeatVisitors::parseSearchReply(const QJsonObject &d)
{
    if (!m_searching)
        return;
    const int n = d.value("Count").toInt();
    if (n <= 0) {
        endSearchWith(1201);
        return;
    }
    m_remainCount = n;
    m_startIndex = 0;
    sendFeaturesPage();
}

void YdRepeatVisitors::sendFeaturesPage()
{
    // What is left shrinks by what each page brings (a recorder may send
    // fewer ids than asked), not by what it was asked for.
    const int c = qMin(m_remainCount, kFeaturesPage);
    sendRequest("/API/AI/SnapedFeaturesId/Get",
                envelope("AI_getSnapedFeaturesId", QJsonObject{{"MsgId", "Repeat_GetSnapedFeaturesId_ZEZ"},
                                                                {"Engine", 0},
                                                                {"StartIndex", m_startIndex},
                                                                {"Count", c}}));
}

void YdRepeatVisitors::parseRepeatObj_GetSnapedFeaturesId(const QJsonObject &d)
{
    if (!m_searching)
        return;
    const repeatreply::FeaturesPage page = repeatreply::featuresPage(d);
    qDebug() << "FeaturesIds: " << page.uuids.size() << "ids";
    if (!page.valid) {
        endSearchWith(1168);
        return;
    }
    m_startIndex += page.uuids.size();
    m_remainCount -= page.uuids.size();
    m_pendingUuids << page.uuids;
    m_pendingFtIds << page.ftIds;
    // A page that brought nothing would be asked again for ever; what was
    // counted but not delivered then is given up.
    if (m_remainCount > 0 && !page.uuids.isEmpty()) {
        sendFeaturesPage();
        return;
    }
    m_remainCount = 0;
    if (m_pendingUuids.isEmpty()) {
        endSearchWith(1201);
        return;
    }
    sendGroupingPass();
}

void YdRepeatVisitors::sendGroupingPass()
{
    QJsonArray uuids, ftIds;
    for (const QVariant &u : qAsConst(m_pendingUuids))
        uuids << QJsonValue::fromVariant(u);
    for (quint32 f : qAsConst(m_pendingFtIds))
        ftIds << qint64(f);
    QJsonObject filter{{"UUId", QJsonValue::fromVariant(m_pendingUuids.first())}};
    if (!m_pendingFtIds.isEmpty())
        filter["FtId"] = qint64(m_pendingFtIds.first());
    QJsonObject body = envelope("AI_filterSnapedFaces",
                                QJsonObject{{"MsgId", "Repeat_FilterSnapedFaces_ZEZ"},
                                            {"Engine", 0},
                                            {"MinInterval", visitorsSearchIntOf(m_pLineInterval->text())},
                                            {"Similarity", visitorsSearchIntOf(m_pLineSimilarity->text())},
                                            {"FtIdSet", QJsonObject{{"UUIds", uuids}, {"FtIds", ftIds}}},
                                            {"Filter", filter}});
    body["version"] = 1;
    sendRequest("/API/AI/FilterSnapedFaces/Get", body);
}

void YdRepeatVisitors::parseRepeatObj_FilterSnapedFaces(const QJsonObject &d)
{
    if (!m_searching || m_pendingUuids.isEmpty())
        return;
    const repeatreply::FilterGroup group = repeatreply::filterGroup(d, m_pendingUuids.first());
    qDebug() << "FilterSnapedFaces:" << group.count << "matched";
    for (const QVariant &u : group.examined) {
        const int at = m_pendingUuids.indexOf(u);
        if (at >= 0) {
            m_pendingUuids.removeAt(at);
            if (at < m_pendingFtIds.size())
                m_pendingFtIds.removeAt(at);
        }
    }
    // The recorder must list the filter snapshot in its own group; a reply
    // that leaves it out, or counts none of its matches, would let the
    // grouping go round for ever or make a visitor without a first snapshot.
    if (!group.filterListed || !group.anyCounted) {
        endSearchWith(1168);
        return;
    }
    RepeatVisitorInfo v;
    v.snapUuids = group.snapUuids;
    v.uuid = v.snapUuids.first().toVariant();
    m_visitors.insert(v.uuid.toString(), v);
    QJsonObject data = snapsByIdData("Repeat_GetSnapedFacesById_ZEZ", faceSearchEngine, 0);
    data["UUIds"] = QJsonArray{QJsonValue::fromVariant(v.uuid)};
    sendRequest("/API/AI/SnapedFaces/GetById", envelope("AI_getSnapedFacesById", data));
    if (!m_pendingUuids.isEmpty())
        sendGroupingPass();
}

void YdRepeatVisitors::parseDetailReply(const QJsonObject &d)
{
    if (!m_searching)
        return;
    m_remainCount += 1;
    for (const QJsonValue &x : d.value("SnapedFaceInfo").toArray()) {
        const QJsonObject o = x.toObject();
        readSnapTimes(visitorOf(m_visitors, o.value("UUId").toString()), o);
    }
    if (m_visitors.size() == m_remainCount && m_pendingUuids.isEmpty())
        sendMatching();
}

void YdRepeatVisitors::sendMatching()
{
    const QJsonArray keys = visitorKeys(m_visitors);
    sendRequest("/API/AI/MatchAddedFaces/Get",
                envelope("AI_matchAddedFaces", QJsonObject{{"MsgId", "Repeat_MatchAddedFaces_ZEZ"},
                                                           {"Engine", 0},
                                                           {"Similarity", visitorsSearchIntOf(m_pLineSimilarity->text())},
                                                           {"UUIds", keys}}));
}

void YdRepeatVisitors::parseRepeatObj_MatchAddedFaces(const QJsonObject &d)
{
    if (!m_searching)
        return;
    const QList<qint64> faceIds = repeatreply::matchedFaceIds(d);
    qDebug() << "MatchAddedFaces:" << faceIds << "count:" << faceIds.size();
    if (faceIds.size() != m_visitors.size()) {
        endSearchWith(1168);
        return;
    }
    const QStringList keys = m_visitors.keys();
    QMap<qint64, QString> owner;
    for (int i = 0; i < keys.size(); ++i) {
        const qint64 f = faceIds.at(i);
        if (f == -1)
            continue;
        if (!owner.contains(f)) {
            owner.insert(f, keys.at(i));
            RepeatVisitorInfo &v = m_visitors[keys.at(i)];
            v.matchedFaceId = f;
            v.isStranger = false;
            continue;
        }
        RepeatVisitorInfo &keep = m_visitors[owner.value(f)];
        for (const QJsonValue &u : m_visitors.value(keys.at(i)).snapUuids)
            keep.snapUuids << u;
        m_visitors.remove(keys.at(i));
    }
    computePageSize();
    setPage(1);
    m_pLinePage->setText("1");
    assemblePage();
}

// ---- search within face groups ----

void YdRepeatVisitors::parseAddedFaceIds(const QJsonObject &d, bool tunnel)
{
    if (!m_searching)
        return;
    if (tunnel) {
        m_faceIds = d.value("FaceIds").toArray();
        if (m_faceIds.isEmpty()) {
            endSearchWith(1201);
            return;
        }
    }
    sendSearchRequest();
}

void YdRepeatVisitors::parseGroupSearchReply(const QJsonObject &d)
{
    if (!m_searching)
        return;
    m_remainCount = d.value("Count").toInt();
    if (m_remainCount <= 0) {
        endSearchWith(1201);
        return;
    }
    m_startIndex = 0;
    m_matchedGroups.clear();
    sendSnapsByIndexPage();
}

void YdRepeatVisitors::sendSnapsByIndexPage()
{
    // As the features pages: what is left shrinks by what each page brings.
    const int c = qMin(m_remainCount, kSnapsPage);
    sendRequest("/API/AI/SnapedFaces/GetByIndex",
                envelope("AI_getSnapedFaces", QJsonObject{{"MsgId", "Repeat_GetSnapedFaces_ZEZ"},
                                                          {"Engine", 0},
                                                          {"MatchedFaces", 1},
                                                          {"StartIndex", m_startIndex},
                                                          {"Count", c},
                                                          {"SimpleInfo", 1},
                                                          {"WithFaceImage", 0},
                                                          {"WithBodyImage", 0},
                                                          {"WithBackgroud", 0},
                                                          {"WithFeature", 0}}));
}

void YdRepeatVisitors::parseSnapsByIndex(const QJsonObject &d)
{
    if (!m_searching)
        return;
    const int got = qMax(0, repeatreply::addMatchedGroups(d, m_matchedGroups));
    m_startIndex += got;
    m_remainCount -= got;
    if (m_remainCount > 0 && got > 0) {
        sendSnapsByIndexPage();
        return;
    }
    m_remainCount = 0;
    for (auto it = m_matchedGroups.cbegin(); it != m_matchedGroups.cend(); ++it) {
        if (it->isEmpty())
            continue;
        RepeatVisitorInfo v;
        v.snapUuids = *it;
        v.isStranger = false;
        v.matchedFaceId = it.key();
        v.uuid = it->first().toVariant();
        m_visitors.insert(v.uuid.toString(), v);
    }
    if (m_visitors.isEmpty()) {
        endSearchWith(1201);
        return;
    }
    getPicByUUID(envelope("AI_getSnapedFacesById", QJsonObject()),
                 snapsByIdData("Repeat_GetGrpSnapedFacesById_ZEZ", faceSearchEngine, 0), visitorKeys(m_visitors));
}

void YdRepeatVisitors::parseGroupDetails(const QJsonObject &d)
{
    if (!m_searching)
        return;
    if (m_pendingReplies > 0)
        --m_pendingReplies;
    for (const QJsonValue &x : d.value("SnapedFaceInfo").toArray()) {
        const QJsonObject o = x.toObject();
        const QString key = o.value("UUId").toString();
        if (!m_visitors.contains(key))
            continue;
        readSnapTimes(m_visitors[key], o);
    }
    if (isTunnel(m_curDevice) || m_pendingReplies == 0) {
        computePageSize();
        setPage(1);
        assemblePage();
    }
}

// ---- the shown page ----

bool YdRepeatVisitors::getPicByUUID(QJsonObject picFromUUId, QJsonObject data, const QJsonArray &uuids)
{
    m_pendingReplies = 0;
    DeviceIteminfo *d = m_curDevice.data();
    if (!d)
        return false;
    const QString msgId = data.value("MsgId").toString();
    if (isTunnel(d)) {
        data["UUIds"] = uuids;
        picFromUUId["data"] = data;
        m_expected[msgId] += 1;
        return d->m_faceOperate && d->m_faceOperate->OnOperateRsp(picFromUUId, d);
    }
    for (const QJsonValue &u : uuids) {
        data["UUIds"] = QJsonArray{u.toString()};
        picFromUUId["data"] = data;
        d->postHttpRequest("/API/AI/SnapedFaces/GetById", picFromUUId, kRequestIndex, kTimeout);
        m_expected[msgId] += 1;
        ++m_pendingReplies;
    }
    showBusy(nullptr, 35);
    return false;
}

QList<RepeatVisitorInfo> YdRepeatVisitors::buildVisitorPage()
{
    const int n = visitorsSearchIntOf(m_pLineOccurrences->text());
    QList<RepeatVisitorInfo> kept;
    for (const RepeatVisitorInfo &v : qAsConst(m_visitors))
        if (v.uuid.isNull() || v.snapUuids.size() >= n)
            kept << v;
    sortVisitors(m_pComboBox->currentIndex(), kept);
    const int p = visitorsSearchIntOf(m_pLinePage->text());
    const int from = (p - 1) * m_pageSize;
    if (from < 0 || from >= kept.size())
        return {};
    return kept.mid(from, m_pageSize);
}

void YdRepeatVisitors::refillQueues(const QList<RepeatVisitorInfo> &page)
{
    m_picQueue.clear();
    m_faceIds = QJsonArray();
    for (const RepeatVisitorInfo &v : page) {
        m_picQueue << v.uuid;
        if (v.matchedFaceId != -1)
            m_faceIds << v.matchedFaceId;
    }
}

void YdRepeatVisitors::assemblePage()
{
    refillQueues(buildVisitorPage());
    fetchNextPagePic();
}

void YdRepeatVisitors::fetchNextPagePic()
{
    if (m_picQueue.isEmpty()) {
        m_shownVisitors.clear();
        emit visitorsShown(m_shownVisitors);
        endSearch();
        return;
    }
    m_searching = true;
    const QVariant head = m_picQueue.takeFirst();
    getPicByUUID(envelope("AI_getSnapedFacesById", QJsonObject()),
                 snapsByIdData("Repeat_GetSnapedFacesByIdWithImage_ZEZ", faceSearchEngine, 1),
                 QJsonArray{QJsonValue::fromVariant(head)});
}

void YdRepeatVisitors::parsePictureReply(const QJsonObject &d)
{
    if (!m_searching)
        return;
    for (const QJsonValue &x : d.value("SnapedFaceInfo").toArray()) {
        const QJsonObject o = x.toObject();
        visitorOf(m_visitors, o.value("UUId").toString()).snapInfo = o;
    }
    if (!m_picQueue.isEmpty()) {
        fetchNextPagePic();
        return;
    }
    faceSearchEngine = 0;
    sendRequest("/API/AI/AddedFaces/GetById",
                envelope("AI_getAddedFacesById", QJsonObject{{"MsgId", "Repeat_GetAddedFacesById_ZEZ"},
                                                             {"FacesId", m_faceIds},
                                                             {"SimpleInfo", 1},
                                                             {"WithImage", 0},
                                                             {"WithFeature", 0},
                                                             {"NeedMD5", 0}}));
}

void YdRepeatVisitors::parseAddedFaces(const QJsonObject &d)
{
    if (!m_searching)
        return;
    const QMap<qint64, QJsonObject> byId = repeatreply::addedFacesById(d);
    for (RepeatVisitorInfo &v : m_visitors)
        if (byId.contains(v.matchedFaceId))
            v.addedFaceInfo = byId.value(v.matchedFaceId);
    endSearch();
    m_pCheckAll->setEnabled(true);
    m_shownVisitors = buildVisitorPage();
    emit visitorsShown(m_shownVisitors);
}

void YdRepeatVisitors::showPageVisitors()
{
    if (m_inDetail) {
        if (!m_detailUuids.isEmpty())
            askDetailPage();
        return;
    }
    assemblePage();
    if (m_searching)
        showBusy(this, 90);
}
