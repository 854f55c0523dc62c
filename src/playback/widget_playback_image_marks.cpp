// The picture tab's calendar marks: days with pictures, from the searched
// recorder's month search (remote mode) or from the local alarm table
// (local mode).
#include "widget_playback_image.h"

#include "date_text.h"
#include "dbevents.h"
#include "deviceiteminfo.h"
#include "httpobj.h"
#include "picplaybackparse.h"
#include "playbackenv.h"
#include "widget_playback_searchconfig.h"
#include "ydchanneldata.h"
#include "yddatetimeedit.h"
#include "ydlocalalarmtable.h"

#include <QCoreApplication>
#include <QLocale>

#include <memory>

namespace {
const QString kMonthPath = QStringLiteral("/API/Playback/SearchMonth/Get");

// The month request's caller value, a date record {Julian day, pass and
// serial} (pass 1 the shown month, 2 the month before it; the serial tells
// a superseded request's reply) made with new: the slot of the tab that asked
// takes and frees it, the HTTP client frees it itself when the request times
// out or is dropped, and the recorder's record when no tab took it (its
// asker has gone, whoever else listens).
constexpr qint64 kPassBase = 10;
HttpCallerObject *imagemarks_param(const QDate &date, int index, int serial)
{
    auto *record = new HttpCallerObject;
    record->first = date.toJulianDay();
    record->second = qint64(serial) * kPassBase + index;
    return record;
}

// The receiver of one round of local month reads. A new round deletes the
// one before it, so that reads still under way for an earlier round are
// never counted toward the new one (the alarm table hands an answer only
// to a receiver that still lives).
class ImageMonthRound : public QObject {
public:
    explicit ImageMonthRound(Widget_Playback_Image *tab) : QObject(tab), m_tab(tab) {}

protected:
    void customEvent(QEvent *event) override { QCoreApplication::sendEvent(m_tab, event); }

private:
    Widget_Playback_Image *m_tab;
};
} // namespace

void Widget_Playback_Image::refreshOnShow()
{
    if (!m_remoteMode)
        searchLocalIamgebyMonth();
}

void Widget_Playback_Image::DelayImageSearch()
{
    if (!m_remoteMode)
        return searchLocalIamgebyMonth();
    if (!m_monthBusy)
        searchImagePlayBackbyMonth(1);
    else if (!m_monthTimer.isActive())
        m_monthTimer.start();
}

void Widget_Playback_Image::dropMonthRequest()
{
    // The tab stops listening to the month device. With no other window
    // listening, its month requests still under way are dropped, which frees
    // their records. Another window's requests to the same recorder are its
    // own and stay: this tab's replies then reach only tabs that did not ask,
    // none takes their record, and the recorder's record frees it.
    if (m_monthDevice) {
        disconnect(m_monthDevice.data(), &DeviceIteminfo::sendGetPicRecordByMonth, this,
                   &Widget_Playback_Image::AnalysePicMonth);
        if (m_monthDevice->httpClient() && m_monthDevice->callerReplyListeners(kMonthIndex) == 0)
            m_monthDevice->httpClient()->abortRequests(kMonthIndex);
    }
    m_monthRecords.clear();
    m_monthBusy = false;
    m_monthGuard.stop();
}

void Widget_Playback_Image::connectMonthDevice(DeviceIteminfo *device)
{
    if (m_monthDevice && m_monthDevice.data() != device)
        dropMonthRequest();
    m_monthDevice = device;
    if (device)
        connect(device, &DeviceIteminfo::sendGetPicRecordByMonth, this, &Widget_Playback_Image::AnalysePicMonth,
                Qt::UniqueConnection);
}

void Widget_Playback_Image::searchImagePlayBackbyMonth(int index)
{
    // The month timer may fire after a switch to local mode: the local
    // marks stay.
    if (!m_remoteMode)
        return;
    if (index == 1)
        m_calendar->clearRecordMarks();
    DeviceIteminfo *device = firstCheckedDevice();
    connectMonthDevice(device);
    if (!device || device->m_portType == 2 || !device->httpClient() || !device->m_supportSnapDownload)
        return;
    // Only this recorder's channels, and only those the user may search:
    // the day search asks for the playback right.
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    QJsonArray names;
    for (ydChannelData *c : channelsOf(device, checkedChannels()))
        if (env->may(PlaybackRight::Playback, c))
            names.append(device->channelName(uint(c->channelIndex())));
    if (names.isEmpty())
        return;
    QDate date = m_calendar->currentDate();
    if (index == 2)
        date = date.addMonths(-1);
    const bool main =
        m_remoteOptions->streamTypeText(device->abilityPageFlag()) == QLatin1String("main stream");
    const QJsonObject data{
        {QStringLiteral("stream_type"), main ? QStringLiteral("Mainstream") : QStringLiteral("Substream")},
        {QStringLiteral("start_date"), formatDate(date, QStringLiteral("MM/dd/yyyy"))},
        {QStringLiteral("search_type"), QStringLiteral("Picture")},
        {QStringLiteral("channel"), names}};
    m_monthBusy = true;
    HttpCallerObject *record = imagemarks_param(date, index, ++m_monthSerial);
    m_monthRecords.insert(quintptr(record));
    device->httpClient()->postJsonWithParam(
        kMonthPath, QJsonObject{{QStringLiteral("version"), QStringLiteral("1.0")}, {QStringLiteral("data"), data}},
        kMonthIndex, qlonglong(quintptr(record)), requestTimeoutSeconds(), -1);
    // A request that times out is answered without its caller value, which
    // never reaches this tab: "busy" ends with the request's own time-out.
    m_monthGuard.start(requestTimeoutSeconds() * 1000 + 1500);
}

void Widget_Playback_Image::AnalysePicMonth(int index, QJsonObject obj, int res, qlonglong param)
{
    // Every tab listening to the recorder sees the reply: only the one that
    // asked reads and frees its record.
    if (index != kMonthIndex || !m_monthRecords.contains(quintptr(param)))
        return;
    // Taken from the recorder's record that hands the reply out; a slot
    // called by no recorder is handed the record outright.
    if (auto *from = qobject_cast<DeviceIteminfo *>(sender()))
        if (!from->takeCallerObject(index, param))
            return;
    m_monthRecords.remove(quintptr(param));
    std::unique_ptr<HttpCallerObject> record(reinterpret_cast<HttpCallerObject *>(quintptr(param)));
    // The reply of a request that a later one replaced marks nothing and
    // leaves that later one busy.
    if (record->second / kPassBase != m_monthSerial)
        return;
    m_monthBusy = false;
    m_monthGuard.stop();
    const int pass = int(record->second % kPassBase);
    if (!m_remoteMode || res != 0 || obj.value(QStringLiteral("result")).toString() != QLatin1String("success"))
        return;
    const QDate asked = QDate::fromJulianDay(record->first);
    if (!asked.isValid())
        return;
    if (m_persian && pass == 1 && m_calendar->currentDate() == asked)
        searchImagePlayBackbyMonth(2);
    for (int day : picplayback::markedDays(obj, asked.daysInMonth()))
        m_calendar->markRecordDay(QDate(asked.year(), asked.month(), day));
}

void Widget_Playback_Image::searchLocalIamgebyMonth()
{
    m_localMonthRequests = 0;
    m_localMonthReplies = 0;
    m_curMonthRows.clear();
    m_prevMonthRows.clear();
    m_calendar->clearRecordMarks();
    delete m_localRound.data();
    m_localRound = new ImageMonthRound(this);
    const QDate shown = m_calendar->currentDate();
    for (ydChannelData *c : checkedChannels()) {
        m_alarmTable->queryMonth(shown, qint64(c->id()), m_localRound);
        ++m_localMonthRequests;
        if (m_persian) {
            m_alarmTable->queryMonth(shown.addMonths(-1), qint64(c->id()), m_localRound);
            ++m_localMonthRequests;
        }
    }
}

void Widget_Playback_Image::customEvent(QEvent *event)
{
    if (int(event->type()) != DbEventType::LocalDayMarks)
        return;
    auto *e = static_cast<QLocalPbDataEvent *>(event);
    // Only answers to the current round's reads are counted.
    if (m_localMonthRequests == 0 || !m_localRound || e->user != m_localRound.data())
        return;
    const QList<localflag> rows = e->payload.value<QList<localflag>>();
    if (e->date == m_calendar->currentDate())
        m_curMonthRows.insert(e->id, rows);
    else
        m_prevMonthRows.insert(e->id, rows);
    ++m_localMonthReplies;
    if (m_localMonthReplies == m_localMonthRequests) {
        m_localMonthRequests = 0;
        m_localMonthReplies = 0;
        setLocalImageFlags(1);
        if (m_persian)
            setLocalImageFlags(2);
    }
}

void Widget_Playback_Image::setLocalImageFlags(int index)
{
    const RecordTypeSet mask = m_localOptions->localRecordTypeMask();
    QDate first, last;
    m_calendar->monthRange(first, last);
    const QDate shown = m_calendar->currentDate();
    const QMap<qint64, QList<localflag>> &rows = index == 1 ? m_curMonthRows : m_prevMonthRows;
    const QDate month = index == 1 ? shown : shown.addMonths(-1);
    int from = 0, to = 0;
    if (index == 1) {
        to = last.day() - 1;
    } else {
        from = first.day() - 1;
        to = first.daysInMonth() - 1;
    }
    quint32 days = 0;
    for (auto it = rows.constBegin(); it != rows.constEnd(); ++it)
        for (int p = from; p <= to && p < 32 && p < it.value().size(); ++p) {
            const localflag &f = it.value().at(p);
            if ((f.word(0) & mask.low) || (f.word(1) & mask.high))
                days |= 1u << p;
        }
    for (int p = 0; p < 32; ++p) {
        const QDate d(month.year(), month.month(), p + 1);
        if ((days >> p) & 1u && d.isValid())
            m_calendar->markRecordDay(d);
    }
}
