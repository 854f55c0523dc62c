// The recording marks of the tab's date edits: turning a calendar to another
// month asks the tab's recorders on which days of it they recorded AI events
// (faces, or people and vehicles), and marks those days. A Persian month
// spans two calendar months, so each recorder that answers for the shown
// month is asked for the month before it too.
#include "ydfaceid.h"

#include "yd_clock.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "httpobj.h"
#include "yddatetimeedit.h"

#include <QDebug>
#include <QJsonArray>

#include <memory>

namespace {

const char kMonthPath[] = "/API/Playback/SearchMonth/Get";
// A request the client gave up on (its time-out) never answers: its record
// is forgotten after this long.
constexpr qint64 kForgetMs = 60 * 1000;

// The month records out, by address, with the tab that sent each. The client
// frees a record it gave up on (a time-out, a request it could not send), and
// the address may come back for the next record of any face tab asking the
// same recorder: the newest sender alone owns it, so no tab takes another's
// reply for its own and frees that record.
QHash<quintptr, YdFaceID *> &monthRecordSenders()
{
    static QHash<quintptr, YdFaceID *> senders;
    return senders;
}

void forgetSender(quintptr key, const YdFaceID *tab)
{
    QHash<quintptr, YdFaceID *> &senders = monthRecordSenders();
    const auto it = senders.find(key);
    if (it != senders.end() && it.value() == tab)
        senders.erase(it);
}

} // namespace

void YdFaceID::onCalenderDateChange(QDate date)
{
    m_bStartCalendar = sender() == ui->m_pDateStart;
    requestMonthRecords(date, 1, nullptr);
}

void YdFaceID::requestMonthRecords(QDate date, int mode, DeviceIteminfo *dev)
{
    YdDateTimeEdit *target = m_bStartCalendar ? ui->m_pDateStart : ui->m_pDateEnd;
    if (mode == 1)
        target->clearRecordMarks();
    else
        date = date.addMonths(-1);
    if (!date.isValid())
        return;
    const QJsonObject body{
        {QStringLiteral("version"), QStringLiteral("1.0")},
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("channel"), QJsonArray()},
                     {QStringLiteral("search_type"), m_bFaceID ? QStringLiteral("FD") : QStringLiteral("PVD")},
                     {QStringLiteral("start_date"), formatDate(date, QStringLiteral("MM/dd/yyyy"))},
                     {QStringLiteral("stream_type"), QStringLiteral("Mainstream")}}}};

    const qint64 now = yd::Clock::instance().monotonicMs();
    for (auto it = m_monthRequests.begin(); it != m_monthRequests.end();) {
        if (now - it->sentMs <= kForgetMs) {
            ++it;
            continue;
        }
        forgetSender(it.key(), this);
        it = m_monthRequests.erase(it);
    }

    const QList<DeviceIteminfo *> targets = dev ? QList<DeviceIteminfo *>{dev} : devices();
    for (DeviceIteminfo *d : targets) {
        httpObj *http = d ? d->httpClient() : nullptr;
        if (!http || d->m_portType == kAccessSdkOnly)
            continue;
        // The record travels with the request by value: the month and the
        // mode, nothing that points into this tab.
        auto *record = new HttpCallerObject;
        record->first = date.toJulianDay();
        record->second = mode;
        const quintptr key = quintptr(record);
        YdFaceID *&owner = monthRecordSenders()[key];
        if (owner && owner != this)
            owner->m_monthRequests.remove(key);
        owner = this;
        m_monthRequests.insert(key, MonthRequest{date, mode, now});
        http->postJsonWithParam(QLatin1String(kMonthPath), body,
                                m_bFaceID ? kMonthIndexFace : kMonthIndexHumanVehicle, qint64(quintptr(record)),
                                kMonthTimeout, -1);
    }
}

void YdFaceID::releaseMonthRequests()
{
    for (auto it = m_monthRequests.cbegin(); it != m_monthRequests.cend(); ++it)
        forgetSender(it.key(), this);
    m_monthRequests.clear();
}

void YdFaceID::leaveMonthDevice(DeviceIteminfo *dev)
{
    // The tab stops hearing the recorder's month replies. With no other tab
    // or page listening, the requests of the tab's kind still out are
    // dropped (the client frees their records); another tab's stay, and a
    // reply of ours that only that tab hears is freed by the recorder's
    // record, since no one takes it.
    if (!dev)
        return;
    disconnect(dev, &DeviceIteminfo::FaceMonthSearchReq, this, &YdFaceID::recvFaceMonthSearch);
    const int index = m_bFaceID ? kMonthIndexFace : kMonthIndexHumanVehicle;
    if (dev->httpClient() && dev->callerReplyListeners(index) == 0)
        dev->httpClient()->abortRequests(index);
}

void YdFaceID::recvFaceMonthSearch(int index, QJsonObject obj, int res, qlonglong param)
{
    // Both tabs (and other pages) listen to the same device signal: only
    // the replies to this tab's own requests are read, and only their
    // records released here.
    if (index != (m_bFaceID ? kMonthIndexFace : kMonthIndexHumanVehicle))
        return;
    const quintptr key = quintptr(param);
    const auto it = m_monthRequests.find(key);
    if (it == m_monthRequests.end())
        return;
    const MonthRequest asked = it.value();
    m_monthRequests.erase(it);
    if (monthRecordSenders().value(key) != this)
        return;
    forgetSender(key, this);
    // A record the client released on a time-out may have left its address
    // to someone else's: only a record that still says what was asked is ours.
    auto *raw = reinterpret_cast<HttpCallerObject *>(key);
    if (raw->first != asked.date.toJulianDay() || raw->second != asked.mode)
        return;
    // Taken from the recorder's record that hands the reply out; a slot
    // called by no recorder is handed the record outright.
    if (auto *from = qobject_cast<DeviceIteminfo *>(sender()))
        if (!from->takeCallerObject(index, param))
            return;
    const std::unique_ptr<HttpCallerObject> record(raw);
    if (res != 0) {
        qDebug() << "search face month record fail!";
        return;
    }
    const QJsonValue days = obj.value(QStringLiteral("data")).toObject().value(QStringLiteral("is_has_rec"));
    if (m_bPersianCalendar && asked.mode == 1)
        if (auto *device = qobject_cast<DeviceIteminfo *>(sender()))
            requestMonthRecords(asked.date, 2, device);
    if (!days.isArray())
        return;
    YdDateTimeEdit *target = m_bStartCalendar ? ui->m_pDateStart : ui->m_pDateEnd;
    const QJsonArray marks = days.toArray();
    for (int i = 0; i < marks.size() && i < asked.date.daysInMonth(); ++i)
        if (marks.at(i).toInt() != 0)
            target->markRecordDay(QDate(asked.date.year(), asked.date.month(), i + 1));
}
