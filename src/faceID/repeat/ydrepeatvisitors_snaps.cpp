// What the repeat-visitor page asks from a shown result: one visitor's
// snapshots for the playback table or the detail grid, the video backup of
// chosen snapshots, one snapshot with its background for the face library,
// the calendars' record days, and the device tree's name filter.

#include "date_text.h"
#include "ydrepeatvisitors.h"

#include "repeatpicgrid.h"
#include "repeatvisitorshooks.h"
#include "repeatvisitorsreplies.h"
#include "ydrepeatvisitorstablemodel.h"

#include "aisearchstate.h"
#include "alarmgrpwidget.h"
#include "deviceapienv.h"
#include "deviceiteminfo.h"
#include "faceoperateobj.h"
#include "httpobj.h"
#include "language_text.h"
#include "yditemdata.h"
#include "yddatetimeedit.h"
#include "ydclientsvgpushbtn.h"
#include "ydcombobox.h"
#include "ydlineedit.h"
#include "ydtreemodel.h"
#include "ydtreemodelproxy.h"
#include "ydviews.h"

#include <QCheckBox>
#include <QListWidgetItem>
#include <QDebug>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>

namespace {

int visitorsSnapsIntOf(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}

qint64 startOf(const QJsonObject &o)
{
    return repeatreply::utcSeconds(o.value("StartTime"), "StartTime").toSecsSinceEpoch();
}

} // namespace

void YdRepeatVisitors::onVisitorPlay(const QVariant &id)
{
    if (m_picBusy)
        return;
    m_picBusy = true;
    if (OnPicClickRsp(id))
        showBusy(this, 90);
}

void YdRepeatVisitors::onVisitorDoubleClick(const QVariant &id)
{
    m_inDetail = true;
    onVisitorPlay(id);
}

bool YdRepeatVisitors::OnPicClickRsp(const QVariant &id)
{
    const RepeatVisitorInfo v = m_visitors.value(id.toString());
    m_detailUuids = v.snapUuids;
    m_savedPageCount = visitorsSnapsIntOf(m_pLabPage->text().remove('/'));
    m_savedPage = visitorsSnapsIntOf(m_pLinePage->text());
    m_pendingReplies = m_detailUuids.size();
    m_clickedSnaps.clear();
    if (m_inDetail) {
        m_detailSnaps.clear();
        emit detailShown({});
        m_pCheckAll->setChecked(false);
        m_pCheckAll->show();
        m_pBtnBackup->show();
        m_BtnVideoBackUp->show();
        m_PicWidget->setCurrentIndex(1);
        computePageSize();
        setPage(1);
        m_pBtnExit->show();
        m_pLineOccurrences->setEnabled(false);
        m_pComboBox->setEnabled(false);
    }
    return requestSnapsByIds(m_detailUuids, "Repeat_GetInfoByTableClick_ZEZ", false);
}

bool YdRepeatVisitors::requestSnapsByIds(const QJsonArray &uuids, const QString &msgId, bool withPictures)
{
    if (uuids.isEmpty()) {
        m_picBusy = false;
        setControlsEnabled(true, true);
        RepeatVisitorsHooks::idle();
        return false;
    }
    return getPicByUUID(QJsonObject{{"msgType", "AI_getSnapedFacesById"}},
                        QJsonObject{{"MsgId", msgId},
                                    {"Engine", 0},
                                    {"WithFaceImage", withPictures ? 1 : 0},
                                    {"WithBodyImage", 0},
                                    {"WithBackgroud", 0},
                                    {"WithFeature", 0}},
                        uuids);
}

void YdRepeatVisitors::parseClickedSnaps(const QJsonObject &d)
{
    const QJsonArray snaps = d.value("SnapedFaceInfo").toArray();
    for (const QJsonValue &x : snaps)
        m_clickedSnaps.insert(startOf(x.toObject()), x.toObject());
    // Over HTTP one reply comes per snapshot; the tunnel's one reply holds
    // the whole batch. Replies are counted, not the snapshots they bring: a
    // snapshot the recorder no longer holds comes back as an empty list.
    if (--m_pendingReplies > 0 && !isTunnel(m_curDevice))
        return;
    m_pendingReplies = 0;
    m_picBusy = false;
    if (m_inDetail) {
        askDetailPage();
        return;
    }
    RepeatVisitorsHooks::idle();
    ShowPlayBackDialog();
}

void YdRepeatVisitors::askDetailPage()
{
    m_detailSnaps.clear();
    const QList<QJsonObject> all = m_clickedSnaps.values();
    const int p = visitorsSnapsIntOf(m_pLinePage->text());
    const int from = (p - 1) * m_pageSize;
    QJsonArray uuids;
    for (int i = qMax(0, from); i < all.size() && i < from + m_pageSize; ++i)
        uuids << all.at(i).value("UUId");
    if (requestSnapsByIds(uuids, "Repeat_GetInfoByDouble_ZEZ", true))
        showBusy(this, 90);
}

void YdRepeatVisitors::parseDetailSnaps(const QJsonObject &d)
{
    const QJsonArray snaps = d.value("SnapedFaceInfo").toArray();
    for (const QJsonValue &x : snaps)
        m_detailSnaps.insert(startOf(x.toObject()), x.toObject());
    if (--m_pendingReplies > 0 && !isTunnel(m_curDevice))
        return;
    m_pendingReplies = 0;
    // Only the wait ends here: the detail grid keeps the threshold and sort
    // fields off until the operator goes back to the list.
    RepeatVisitorsHooks::idle();
    m_checkAllRunning = true;
    // The pictures chosen across pages stay chosen on this page.
    m_detailChecked.clear();
    for (const QJsonObject &o : qAsConst(m_detailSnaps))
        if (m_checkedUuids.contains(o.value("UUId").toVariant()))
            m_detailChecked << o.value("UUId").toVariant();
    emit detailShown(m_detailSnaps.values());
    m_checkAllRunning = false;
}

void YdRepeatVisitors::ShowPlayBackDialog(const QVariant &playUUId)
{
    if (m_pTableModel)
        m_pTableModel->setSnapRecords(m_clickedSnaps.values(), m_curDevice.data());
    if (RepeatVisitorsHooks::get().openPlayback)
        RepeatVisitorsHooks::get().openPlayback(m_curDevice.data(), playUUId, this);
}

void YdRepeatVisitors::showBackupVideoDialog(const QList<QJsonObject> &records)
{
    if (records.isEmpty()) {
        RepeatVisitorsHooks::showToast(languageText(1122));
        return;
    }
    if (RepeatVisitorsHooks::get().openVideoBackup)
        RepeatVisitorsHooks::get().openVideoBackup(records, m_curDevice.data(), this);
}

void YdRepeatVisitors::OnOpenInfoPageReq(const QVariant &id)
{
    if (!m_visitors.contains(id.toString()))
        return;
    requestVisitorBackground(id);
    showBusy(this, 90);
}

void YdRepeatVisitors::requestVisitorBackground(const QVariant &uuid)
{
    QJsonObject data{{"MsgId", "Repeat_GetSnapedFacesWithBackground_ZEZ"},
                     {"Engine", faceSearchEngine},
                     {"WithFaceImage", 1},
                     {"WithBodyImage", 0},
                     {"WithBackgroud", 1},
                     {"WithFeature", 0}};
    data["UUIds"] = QJsonArray{QJsonValue::fromVariant(uuid)};
    sendRequest("/API/AI/SnapedFaces/GetById", QJsonObject{{"msgType", "AI_getSnapedFacesById"}, {"data", data}});
}

void YdRepeatVisitors::parseBackground(const QJsonObject &d)
{
    RepeatVisitorsHooks::idle();
    const QJsonArray snaps = d.value("SnapedFaceInfo").toArray();
    if (snaps.isEmpty())
        return;
    QJsonObject s = snaps.first().toObject();
    const RepeatVisitorInfo v = m_visitors.value(s.value("UUId").toString());
    const bool known = v.matchedFaceId != -1;
    if (known) {
        s["Id"] = v.addedFaceInfo.value("Id");
        s["GrpId"] = v.addedFaceInfo.value("GrpId");
    }
    s["bRepeator"] = true;
    if (RepeatVisitorsHooks::get().openFaceItem
        && RepeatVisitorsHooks::get().openFaceItem(m_curDevice.data(), s, known, this) == 1)
        activateWindow();
}

// ---- calendar marks ----

void YdRepeatVisitors::onCalenderDateChange(QDate date)
{
    m_startCalendarAsked = sender() == m_pDateStart;
    searchRepeatMonth(date, 1);
}

void YdRepeatVisitors::searchRepeatMonth(QDate date, int mode)
{
    YdDateTimeEdit *calendar = m_startCalendarAsked ? m_pDateStart : m_pDateEnd;
    if (mode == 1)
        calendar->clearRecordMarks();
    else
        date = date.addMonths(-1);
    QList<ydChannelData *> marked;
    if (m_pTreeModel)
        m_pTreeModel->repeatVisitorChannels(marked);
    if (marked.isEmpty() || !m_selDevice || !m_selDevice->httpClient())
        return;
    if (m_monthDevice != m_selDevice) {
        leaveMonthDevice(false);
        m_monthDevice = m_selDevice;
        connect(m_selDevice, &DeviceIteminfo::RepeatorMonthSearchReq, this, &YdRepeatVisitors::recvRepeatMonthSearch,
                Qt::UniqueConnection);
    }
    // The caller value of this request is a caller object, as the HTTP
    // client takes it: the client frees it when the request times out, this
    // page takes it from the device record when the reply comes to it, and
    // the device record frees one no page took. It carries a number no other
    // repeat-visitor month record carries, so that a record the client freed
    // and whose address came back for another page's is not taken for ours.
    auto *record = new HttpCallerObject;
    record->first = date.toJulianDay();
    record->second = ++monthStamps();
    const qlonglong param = qlonglong(quintptr(record));
    m_monthQueries.insert(param, MonthQuery{date, mode, m_startCalendarAsked, record->second});
    const QJsonObject body{{"data", QJsonObject{{"channel", QJsonArray()},
                                                {"search_type", "Repeat"},
                                                {"start_date", formatDate(date, "MM/dd/yyyy")},
                                                {"stream_type", "Mainstream"}}},
                           {"version", "1.0"}};
    m_selDevice->httpClient()->postJsonWithParam("/API/Playback/SearchMonth/Get", body, kMonthIndex, param, 20, -1);
}

qint64 &YdRepeatVisitors::monthStamps()
{
    static qint64 stamps = 0;
    return stamps;
}

void YdRepeatVisitors::leaveMonthDevice(bool closing)
{
    // The page stops hearing the device's month replies: a reply still to
    // come reaches no one who takes it, and the device record frees its
    // record. A page that closes with no other page listening drops its
    // queries still out as well (the client frees their records); another
    // page's stay.
    if (m_monthDevice) {
        disconnect(m_monthDevice, &DeviceIteminfo::RepeatorMonthSearchReq, this,
                   &YdRepeatVisitors::recvRepeatMonthSearch);
        if (closing && m_monthDevice->httpClient() && m_monthDevice->callerReplyListeners(kMonthIndex) == 0)
            m_monthDevice->httpClient()->abortRequests(kMonthIndex);
    }
    m_monthDevice = nullptr;
    m_monthQueries.clear();
}

void YdRepeatVisitors::recvRepeatMonthSearch(int index, QJsonObject obj, int res, qlonglong param)
{
    auto it = m_monthQueries.find(param);
    if (index != kMonthIndex || it == m_monthQueries.end())
        return; // another page's query
    // The record is live while its reply is handed out: one that does not
    // carry this query's number is another page's at a reused address.
    const auto *peek = reinterpret_cast<const HttpCallerObject *>(quintptr(param));
    if (peek->first != it->date.toJulianDay() || peek->second != it->stamp)
        return;
    const MonthQuery q = *it;
    m_monthQueries.erase(it);
    // Taken from the device record that hands the reply out; a slot called
    // by no device record is handed the record outright.
    if (auto *from = qobject_cast<DeviceIteminfo *>(sender()))
        if (!from->takeCallerObject(index, param))
            return;
    delete peek;
    if (res != 0) {
        qDebug() << "search Repeator month record fail!";
        return;
    }
    if (m_twoMonthMarks && q.mode == 1) {
        const bool asked = m_startCalendarAsked;
        m_startCalendarAsked = q.startCalendar;
        searchRepeatMonth(q.date, 2);
        m_startCalendarAsked = asked;
    }
    YdDateTimeEdit *calendar = q.startCalendar ? m_pDateStart : m_pDateEnd;
    const QJsonArray days = obj.value("data").toObject().value("is_has_rec").toArray();
    const QDate first(q.date.year(), q.date.month(), 1);
    for (int i = 0; i < days.size() && i < first.daysInMonth(); ++i)
        if (days.at(i).toInt() != 0)
            calendar->markRecordDay(first.addDays(i));
}

// ---- tree filter ----

void YdRepeatVisitors::SearchFilter()
{
    const QString t = m_FilterEdit->text();
    m_pTreeProxy->setSearchExp(QRegExp(t, Qt::CaseInsensitive, QRegExp::FixedString));
    m_pTreeProxy->update();
    m_pDeviceTree->collapseAll();
    if (!m_pTreeModel)
        return;
    const QMap<QModelIndex, int> found = m_pTreeModel->findChannelsByName(t);
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        if (it.value() == 1 || it.value() == 3)
            openTreeRows(m_pDeviceTree, m_pTreeProxy->mapFromSource(it.key()), 1);
}

// ---- the detail page's selection and backups ----

void YdRepeatVisitors::onCheckAllClicked(bool checked)
{
    m_checkedUuids.clear();
    if (checked)
        for (const QJsonValue &u : m_detailUuids)
            m_checkedUuids << u.toVariant();
    m_checkAllRunning = true;
    m_pDetail->setAllChecked(checked);
    m_detailChecked.clear();
    if (checked)
        for (const QJsonObject &o : qAsConst(m_detailSnaps))
            m_detailChecked << o.value("UUId").toVariant();
    m_checkAllRunning = false;
}

void YdRepeatVisitors::selPicObj(int state, QJsonObject record)
{
    const QVariant u = record.value("UUId").toVariant();
    m_detailChecked.removeAll(u);
    if (state == 2)
        m_detailChecked << u;
    if (!m_checkedUuids.isEmpty() && !m_checkAllRunning) {
        if (state == 2)
            m_checkedUuids << u;
        else
            m_checkedUuids.removeAll(u);
    }
    const int total = m_detailUuids.size(), all = m_checkedUuids.size(), shown = m_detailChecked.size();
    const QSignalBlocker quiet(m_pCheckAll);
    if (all == 0 && shown == 0)
        m_pCheckAll->setCheckState(Qt::Unchecked);
    else
        m_pCheckAll->setCheckState(all == total ? Qt::Checked : Qt::PartiallyChecked);
}

QList<QJsonObject> YdRepeatVisitors::checkedDetailRecords() const
{
    QList<QJsonObject> records;
    for (const QJsonObject &o : m_detailSnaps)
        if (m_detailChecked.contains(o.value("UUId").toVariant()))
            records << o;
    return records;
}

void YdRepeatVisitors::onVideoBackupClicked()
{
    if (!m_curDevice) {
        qDebug() << "Please Select a device!";
        return;
    }
    if (!m_curDevice->isOnline()) {
        RepeatVisitorsHooks::showToast(languageText(1720));
        return;
    }
    showBackupVideoDialog(checkedDetailRecords());
}

void YdRepeatVisitors::onPictureBackupClicked()
{
    auto &open = RepeatVisitorsHooks::get().openPictureExport;
    if (m_checkedUuids.isEmpty()) {
        const QList<QJsonObject> records = checkedDetailRecords();
        if (records.isEmpty()) {
            RepeatVisitorsHooks::showToast(languageText(1122));
            return;
        }
        if (open)
            open(records, nullptr, {}, this);
        return;
    }
    if (open && m_curDevice)
        open({}, m_curDevice.data(), m_checkedUuids, this);
}

// ---- the face-group filter ----

namespace {
// The device's groups as the popup lists them: without the strangers'.
void fillGroups(AlarmGrpWidget *popup, DeviceIteminfo *device, const QList<qint64> &checked)
{
    QMap<qint64, QJsonObject> groups;
    for (auto it = device->m_faceGroups.cbegin(); it != device->m_faceGroups.cend(); ++it)
        if (it.key() != 4 && it->value("Name").toString() != QLatin1String("Stranger"))
            groups.insert(it.key(), *it);
    popup->setGroupList(groups, true, 0, false, checked);
}
} // namespace

void YdRepeatVisitors::OnAttributeRes()
{
    if (!m_pAttributesWidget)
        return;
    // Left edge on the button's right edge, bottoms level.
    const QPoint corner = m_pBtnAttributes->mapToGlobal(
        QPoint(m_pBtnAttributes->width(), m_pBtnAttributes->height() - m_pAttributesWidget->height()));
    m_pAttributesWidget->move(corner);
    m_pAttributesWidget->show();
}

void YdRepeatVisitors::OnBtnGroupClick()
{
    if (!m_selDevice) {
        RepeatVisitorsHooks::showToast(languageText(621));
        return;
    }
    const QPoint corner = m_PicWidget->mapToGlobal(QPoint(0, m_PicWidget->height() - m_pGroupWidget->height()));
    m_pGroupWidget->move(corner);
    if (!m_selDevice->m_faceGroups.isEmpty()) {
        fillGroups(m_pGroupWidget, m_selDevice, m_groupIds);
        m_pGroupWidget->show();
        return;
    }
    // The groups' reply goes to the program's AI hub, which tells when the
    // device's group list is in.
    auto *hub = dynamic_cast<FaceOperateObj *>(DeviceApiEnv::instance()->globalAiHub());
    if (!hub)
        return;
    connect(hub, &FaceOperateObj::updateAlarmGrpReq, this, &YdRepeatVisitors::updateGroup, Qt::UniqueConnection);
    FaceOperateObj::getFaceGroupConfigReq(hub, m_selDevice, "FDGroup_getInitGroupConfig_ZEZ", 123);
}

void YdRepeatVisitors::updateGroup(quint64)
{
    if (auto *hub = qobject_cast<FaceOperateObj *>(sender()))
        disconnect(hub, &FaceOperateObj::updateAlarmGrpReq, this, &YdRepeatVisitors::updateGroup);
    // The device may have been deleted while its groups were asked.
    if (!m_selDevice)
        return;
    if (m_selDevice->m_faceGroups.isEmpty()) {
        RepeatVisitorsHooks::showToast(languageText(1186));
        return;
    }
    // The groups have come: none is chosen until the operator ticks one.
    fillGroups(m_pGroupWidget, m_selDevice, m_groupIds);
    m_pGroupWidget->show();
}

void YdRepeatVisitors::getGroupId(QList<QListWidgetItem *> items)
{
    m_groupIds.clear();
    for (QListWidgetItem *item : items) {
        if (!item || item->checkState() != Qt::Checked || !m_selDevice)
            continue;
        for (auto g = m_selDevice->m_faceGroups.cbegin(); g != m_selDevice->m_faceGroups.cend(); ++g)
            if (g->value("Name").toString() == item->text())
                m_groupIds << g.key();
    }
    m_pLineSimilarity->setEnabled(m_groupIds.isEmpty() || !m_selDevice || isTunnel(m_selDevice));
}
