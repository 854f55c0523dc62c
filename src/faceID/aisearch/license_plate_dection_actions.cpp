// The licence-plate tab's actions on the records it found (details, event
// clip, recording download, picture export) and the record marks of its two
// date edits.
#include "license_plate_dection.h"

#include "aisearchhooks.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "faceiteminfo.h"
#include "httpobj.h"
#include "language_text.h"
#include "widget_playback_fisheye.h"
#include "ydbackupfacerecordwidget.h"
#include "ydchanneldata.h"
#include "yddatetimeedit.h"
#include "ydexportfacepicdlg.h"
#include "yditemdata.h"
#include "ydsearchpicwidget.h"
#include "ydtreemodel.h"

#include <QDebug>
#include <QJsonArray>
#include <QLocale>
#include <QTimeZone>

#include <cmath>
#include <memory>

namespace {
const char kPlateActionsByIdPath[] = "/API/AI/SnapedObjects/GetById";
const char kPlateActionsMonthPath[] = "/API/Playback/SearchMonth/Get";
const QString kPlateActionsMsgInfo = QStringLiteral("LicensePlateDection_GetInfoById_ZEZ");
// A failed AI request.
constexpr int kTextRequestFailed = 1201;
// Records asked at once for a download of checks on other pages.
constexpr int kDownloadBatch = 50;
constexpr int kPlateActionsBusySeconds = 35;
constexpr int kPlateActionsTimeout = 20;
// The clip lasts at least this long (seconds), and its recording search
// reaches this far on either side.
constexpr int kShortestClip = 10;
constexpr int kSearchMargin = 600;

License_Plate_Dection::DialogRunner &runner()
{
    static License_Plate_Dection::DialogRunner r;
    return r;
}

int runDialog(Dialog_Base *dialog)
{
    if (runner())
        return runner()(dialog);
    dialog->activateWindow();
    dialog->raise();
    return dialog->exec();
}

QString decimal(const QJsonValue &v)
{
    const double d = v.toDouble(0);
    return QString::number(d >= 0 && d <= 4294967295.0 ? quint32(d) : 0u);
}

// Wall-clock fields of a UTC time as a local time.
QDateTime asLocal(const QDateTime &utc)
{
    return QDateTime(utc.date(), utc.time(), Qt::LocalTime);
}
} // namespace

void License_Plate_Dection::setDialogRunner(DialogRunner r)
{
    runner() = std::move(r);
}

QJsonObject License_Plate_Dection::detailRecord(const QJsonObject &reply, const QString &deviceName)
{
    const QString object = reply.value(QLatin1String("ObjectImage")).toString();
    const QString background = reply.value(QLatin1String("Background")).toString();
    return QJsonObject{{"DeviceName", deviceName},
                       {"Chn", reply.value(QLatin1String("Chn")).toInt()},
                       {"StartTime", decimal(reply.value(QLatin1String("StartTime")))},
                       {"EndTime", decimal(reply.value(QLatin1String("EndTime")))},
                       {"Type", 10},
                       {"SnapId", reply.value(QLatin1String("Plate")).toString()},
                       {"alarmType", "PlateInfo"},
                       {"ObjectImage", object},
                       {"PlateImg", object},
                       {"Background", background},
                       {"BgImg", background}};
}

QList<QJsonObject> License_Plate_Dection::downloadList(const QList<PlateSnapRecord> &records)
{
    QList<QJsonObject> out;
    for (const PlateSnapRecord &r : records)
        out << QJsonObject{{"StartTime", QString::number(r.startTime)},
                           {"EndTime", QString::number(r.endTime)},
                           {"StrChn", r.strChn},
                           {"Chn", r.chn}};
    return out;
}

License_Plate_Dection::ClipWindow License_Plate_Dection::clipWindow(quint32 startTime, quint32 endTime)
{
    QDateTime start = deviceClockFromSeconds(qint64(startTime));
    QDateTime end = deviceClockFromSeconds(qint64(endTime));
    const qint64 d = qint64(endTime) - qint64(startTime);
    if (d < kShortestClip) {
        const qint64 k = qint64(std::ceil(double(kShortestClip - d) / 2.0));
        start = start.addSecs(-k);
        end = end.addSecs(k);
    }
    ClipWindow w;
    w.start = asLocal(start);
    w.end = asLocal(end);
    // The margins stay within the event's days (by their wall-clock dates).
    const QDateTime from = start.addSecs(-kSearchMargin);
    w.from = from.date() == start.date() ? asLocal(from) : QDateTime(start.date(), QTime(0, 0, 0), Qt::LocalTime);
    const QDateTime to = end.addSecs(kSearchMargin);
    w.to = to.date() == end.date() ? asLocal(to) : QDateTime(end.date(), QTime(23, 59, 59), Qt::LocalTime);
    return w;
}

// ---- details ------------------------------------------------------------------------------

void License_Plate_Dection::ShowInfoDialog()
{
    if (!m_pCurDev || !m_pCurDev->m_httpObj || m_curUuid.isEmpty())
        return;
    const QJsonObject body{{"version", "1.0"},
                           {"data", QJsonObject{{"Engine", 1},
                                                {"MsgId", kPlateActionsMsgInfo},
                                                {"WithBackgroud", 1},
                                                {"WithObjectImage", 1},
                                                {"UUIds", QJsonArray{m_curUuid}}}}};
    if (m_pCurDev->m_httpObj->postJson(QLatin1String(kPlateActionsByIdPath), body, kSearchIndex, kPlateActionsTimeout))
        ++m_detailsOut;
}

void License_Plate_Dection::recvLicensePlateInfo(QJsonObject obj)
{
    AiSearchHooks::idle();
    const QJsonArray info =
        obj.value(QLatin1String("data")).toObject().value(QLatin1String("SnapedObjInfo")).toArray();
    if (info.isEmpty() || !m_pCurDev)
        return;
    const QJsonObject record = detailRecord(info.first().toObject(), m_pCurDev->m_name);
    auto *content = new FaceItemInfo(3, m_pCurDev, record);
    content->showSnapInfo(false);
    content->hideEditWidgets();
    Dialog_Base dialog(content, languageText(920), this);
    dialog.setWindowModality(Qt::ApplicationModal);
    runDialog(&dialog);
}

// ---- event clip ---------------------------------------------------------------------------

void License_Plate_Dection::play()
{
    if (!m_pCurDev)
        return;
    // One clip at a time: the player of an earlier request still searching,
    // or found with nothing to show, goes before the next one is made.
    dropClip();
    auto *clip = new Widget_Playback_Fisheye(this, 1);
    clip->setPlayMode(1);
    if (!m_pCurDev->connection()) {
        clip->deleteLater();
        return;
    }
    const PlateSnapRecord *record = nullptr;
    for (const PlateSnapRecord &r : qAsConst(m_pageRecords))
        if (r.uuid == m_curUuid) {
            record = &r;
            break;
        }
    if (!record) {
        clip->deleteLater();
        return;
    }
    ydChannelData *channel = nullptr;
    if (QList<ydChannelData *> *list = m_pTreeModel ? m_pTreeModel->selectionList(YdCheckRole::LicensePlate) : nullptr)
        for (ydChannelData *c : qAsConst(*list))
            if (c->channelIndex() == record->chn) {
                channel = c;
                break;
            }
    if (!channel) {
        clip->deleteLater();
        return;
    }
    const ClipWindow w = clipWindow(record->startTime, record->endTime);
    clip->setFixedSize(1028, 768);
    clip->setTimeRange(w.start, w.end);
    m_pClip = clip;
    // The report is posted to the page and names the clip by a guard: a
    // clip dropped meanwhile is gone, and its late report finds nothing.
    const QPointer<Widget_Playback_Fisheye> guard(clip);
    connect(clip, &Widget_Playback_Fisheye::getRecSuccess, this,
            [this, guard](bool ok) {
                if (guard)
                    clipSearched(guard, ok);
            },
            Qt::QueuedConnection);
    clip->searchRecFile(channel, 0, w.from, w.to, 1);
    // A search that did not start reports nothing.
    if (clip->pendingSearches() == 0)
        dropClip();
}

namespace {
// The one open clip dialog.
QPointer<Dialog_Base> m_pClipDialog;
} // namespace

void License_Plate_Dection::recvRecordFile(bool bSuccess)
{
    // Only the current clip's report counts; the sender is compared, never
    // read, since an earlier clip may be gone.
    if (m_pClip && (!sender() || sender() == m_pClip.data()))
        clipSearched(m_pClip, bSuccess);
}

void License_Plate_Dection::clipSearched(Widget_Playback_Fisheye *clip, bool bSuccess)
{
    if (clip != m_pClip) {
        clip->deleteLater();
        return;
    }
    // A clip that cannot be shown now never will be: it goes, rather than
    // staying hidden on the page with its playback.
    if (!bSuccess || !m_pCurDev || !m_pCurDev->connection() || !clip->playWindowBegin().isValid() || m_pClipDialog) {
        m_pClip = nullptr;
        clip->hide();
        clip->deleteLater();
        return;
    }
    clip->seekTo(QTime());
    clip->hideSidePanel();
    m_pClipDialog = new Dialog_Base(clip, languageText(422), this);
    m_pClipDialog->setWindowModality(Qt::WindowModal);
    runDialog(m_pClipDialog);
    closelpddialog();
}

void License_Plate_Dection::dropClip()
{
    // A clip shown in its dialog goes with the dialog.
    Widget_Playback_Fisheye *clip = m_pClip;
    if (!clip || (m_pClipDialog && m_pClipDialog->isAncestorOf(clip)))
        return;
    m_pClip = nullptr;
    delete clip;
}

void License_Plate_Dection::closelpddialog()
{
    if (!m_pClipDialog)
        return;
    Dialog_Base *d = m_pClipDialog;
    m_pClipDialog = nullptr;
    d->setParent(nullptr);
    delete d;
}

// ---- download and export ------------------------------------------------------------------

void License_Plate_Dection::OnExportRecord()
{
    // The checks span the pages (as the picture export takes them): the
    // download takes every checked record, not only those on show.
    const QList<PlateSnapRecord> onPage = ui->m_pSearchWidget->getCheckedPlateList();
    QList<QVariant> wanted = m_checkedUuids;
    for (const PlateSnapRecord &r : onPage)
        if (!wanted.contains(QVariant(r.uuid)))
            wanted << QVariant(r.uuid);
    if (wanted.isEmpty()) {
        AiSearchHooks::showToast(languageText(1122));
        return;
    }
    if (!m_pCurDev) {
        qDebug() << "License_Plate_Dection::OnExportRecord" << "Please Select a device!";
        AiSearchHooks::showToast(languageText(474));
        return;
    }
    if (!m_pCurDev->isOnline()) {
        AiSearchHooks::showToast(languageText(1720));
        return;
    }
    DownloadFetch fetch;
    fetch.device = m_pCurDev;
    fetch.search = m_searchSeq;
    fetch.wanted = wanted;
    for (const PlateSnapRecord &r : qAsConst(m_pageRecords))
        fetch.found.insert(r.uuid, r);
    for (const QVariant &id : qAsConst(wanted))
        if (!fetch.found.contains(id.toString()))
            fetch.left << id.toString();
    m_download = fetch;
    if (m_download.left.isEmpty()) {
        finishDownloadFetch();
        return;
    }
    // The records of the other pages are fetched first, without pictures:
    // the download needs their times and camera only.
    AiSearchHooks::busy(this, kPlateActionsBusySeconds);
    sendDownloadBatch();
}

void License_Plate_Dection::sendDownloadBatch()
{
    QJsonArray ids;
    while (!m_download.left.isEmpty() && ids.size() < kDownloadBatch)
        ids << m_download.left.takeFirst();
    if (!m_download.device || m_download.device != m_pCurDev || !m_pCurDev->m_httpObj) {
        m_download = DownloadFetch();
        AiSearchHooks::idle();
        return;
    }
    m_download.out = true;
    post(QLatin1String(kPlateActionsByIdPath),
         QJsonObject{{"Engine", 1},
                     {"MsgId", kMsgDownloadRecords},
                     {"WithBackgroud", 0},
                     {"WithObjectImage", 0},
                     {"UUIds", ids}},
         kSearchIndex);
}

void License_Plate_Dection::recvDownloadRecords(const QJsonObject &obj, int res)
{
    if (!m_download.out)
        return;
    m_download.out = false;
    // A new search or another device since: these records are no longer the
    // ones checked.
    if (m_download.search != m_searchSeq || !m_download.device || m_download.device != m_pCurDev) {
        m_download = DownloadFetch();
        AiSearchHooks::idle();
        return;
    }
    if (res != 0) {
        // A part of the selection is unknown: no download that would leave
        // it out without a word.
        m_download = DownloadFetch();
        AiSearchHooks::idle();
        AiSearchHooks::showToast(languageText(kTextRequestFailed));
        return;
    }
    const QJsonArray info = obj.value(QLatin1String("data")).toObject().value(QLatin1String("SnapedObjInfo")).toArray();
    for (const QJsonValue &v : info) {
        const PlateSnapRecord r = PlateSnapRecord::fromJson(v.toObject());
        if (!r.uuid.isEmpty())
            m_download.found.insert(r.uuid, r);
    }
    if (!m_download.left.isEmpty()) {
        sendDownloadBatch();
        return;
    }
    AiSearchHooks::idle();
    finishDownloadFetch();
}

void License_Plate_Dection::finishDownloadFetch()
{
    const DownloadFetch fetch = m_download;
    m_download = DownloadFetch();
    QList<PlateSnapRecord> records;
    for (const QVariant &id : fetch.wanted) {
        const auto it = fetch.found.constFind(id.toString());
        if (it != fetch.found.constEnd())
            records << *it;
    }
    if (records.isEmpty() || !fetch.device) {
        AiSearchHooks::showToast(languageText(1122));
        return;
    }
    auto *content = new YdBackupFaceRecordWidget(downloadList(records), fetch.device);
    Dialog_Base dialog(content, languageText(757), this);
    dialog.setWindowModality(Qt::ApplicationModal);
    runDialog(&dialog);
}

void License_Plate_Dection::onBtnExportClicked()
{
    if (m_checkedUuids.isEmpty()) {
        AiSearchHooks::showToast(languageText(1122));
        return;
    }
    auto *content = new YdExportFacePicDlg(m_pCurDev, QList<QVariant>(m_checkedUuids), YdExportFacePicDlg::Plates);
    const AiSearchSwitches &sw = AiSearchSwitches::get();
    if (sw.exportListOptions[0] || sw.exportListOptions[1])
        content->showListTypes();
    Dialog_Base dialog(content, languageText(2276), this);
    dialog.setWindowModality(Qt::ApplicationModal);
    runDialog(&dialog);
}

// ---- calendar marks -----------------------------------------------------------------------

YdDateTimeEdit *License_Plate_Dection::markedEdit() const
{
    return m_bStartCalendar ? ui->m_pStartTimeEdit : ui->m_pEndTimeEdit;
}

void License_Plate_Dection::onCalenderDateChange(QDate date)
{
    m_bStartCalendar = sender() != ui->m_pEndTimeEdit;
    requestMonthRecords(date, 1);
}

void License_Plate_Dection::requestMonthRecords(QDate date, int kind)
{
    if (kind == 1)
        markedEdit()->clearRecordMarks();
    else
        date = date.addMonths(-1);
    if (!date.isValid())
        return;
    const QJsonObject body{
        {"version", "1.0"},
        {"data", QJsonObject{{"channel", QJsonArray()},
                             {"search_type", "LicensePlate"},
                             {"start_date", QLocale(QLocale::English, QLocale::UnitedStates)
                                                .toString(date, QStringLiteral("MM/dd/yyyy"))},
                             {"stream_type", "Mainstream"}}}};
    if (!m_pCurDev || !m_pCurDev->m_httpObj)
        return;
    // The record says what was asked by value, with a number no other month
    // record of a plate page carries: the client frees it when the request
    // fails, the answer below takes it from the recorder's record, and the
    // recorder's record frees one no page took.
    auto *record = new HttpCallerObject;
    record->first = date.toJulianDay();
    record->second = kind + kMonthStampStep * ++monthStamps();
    m_monthAsks.insert(quintptr(record), MonthAsk{date, kind, record->second});
    m_pCurDev->m_httpObj->postJsonWithParam(QLatin1String(kPlateActionsMonthPath), body, kMonthIndex, qint64(quintptr(record)),
                                            kPlateActionsTimeout, -1);
}

qint64 &License_Plate_Dection::monthStamps()
{
    static qint64 stamps = 0;
    return stamps;
}

void License_Plate_Dection::leaveMonthDevice()
{
    // The page stops hearing the recorder's month replies. With no other
    // page listening, its month requests still out are dropped (the client
    // frees their records); another page's stay, and a reply of ours that
    // only that page hears is freed by the recorder's record, since no one
    // takes it.
    if (m_pCurDev) {
        disconnect(m_pCurDev, &DeviceIteminfo::LicensePlateMonthRes, this,
                   &License_Plate_Dection::recvLicensePlateMothSearch);
        if (m_pCurDev->httpClient() && m_pCurDev->callerReplyListeners(kMonthIndex) == 0)
            m_pCurDev->httpClient()->abortRequests(kMonthIndex);
    }
    m_monthAsks.clear();
}

void License_Plate_Dection::recvLicensePlateMothSearch(int index, QJsonObject obj, int res, qlonglong parameter)
{
    if (index != kMonthIndex)
        return;
    const quintptr key = quintptr(parameter);
    const auto it = m_monthAsks.find(key);
    if (it == m_monthAsks.end())
        return; // not this page's request
    const MonthAsk asked = it.value();
    // A record the client released on a failure may have left its address
    // to another page's: only a record that still says what was asked, with
    // this request's number, is ours. The record is live while its reply is
    // handed out.
    auto *raw = reinterpret_cast<HttpCallerObject *>(key);
    if (raw->first != asked.date.toJulianDay() || raw->second != asked.stamp)
        return;
    m_monthAsks.erase(it);
    // Taken from the recorder's record that hands the reply out; a slot
    // called by no recorder is handed the record outright.
    if (auto *from = qobject_cast<DeviceIteminfo *>(sender()))
        if (!from->takeCallerObject(index, parameter))
            return;
    const std::unique_ptr<HttpCallerObject> record(raw);
    if (res != 0) {
        qDebug() << "License_Plate_Dection::recvLicensePlateMothSearch" << "search plate month record fail!";
        return;
    }
    const QJsonArray days =
        obj.value(QLatin1String("data")).toObject().value(QLatin1String("is_has_rec")).toArray();
    if (m_bPersianCalendar && asked.kind == 1)
        requestMonthRecords(asked.date, 2);
    YdDateTimeEdit *target = markedEdit();
    for (int i = 0; i < days.size() && i < asked.date.daysInMonth(); ++i)
        if (days.at(i).toInt() != 0)
            target->markRecordDay(QDate(asked.date.year(), asked.date.month(), i + 1));
}
