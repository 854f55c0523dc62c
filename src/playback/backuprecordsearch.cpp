#include "backuprecordsearch.h"

#include "date_text.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbackenv.h"
#include "playbackrecords.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevparamwrap.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

#include <algorithm>
#include <atomic>

namespace {

constexpr int kBackupToastNoChannel = 1115;
constexpr int kBackupToastOffline = 1720;
constexpr int kBackupToastRefused = 180;
constexpr int kBackupToastSomeRefused = 252;
constexpr int kBackupToastRelayMain = 1338;
constexpr int kBackupToastBadRange = 473;
constexpr int kBackupToastNothingFound = 152;
constexpr int kBackupToastSomeMissing = 153;

// Sessions travel to the device layer as numbers, never as addresses: an
// answer of a stopped search cannot meet a new session that happens to
// live where the old one did.
std::atomic<quintptr> g_nextSession{1};

QString streamText(bool sub) { return sub ? QStringLiteral("sub stream") : QStringLiteral("main stream"); }

QByteArray compactJson(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

} // namespace

BackupRecordSearch::BackupRecordSearch(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<QList<BackupChannelRecord>>();
    qRegisterMetaType<QList<QDate>>();
}

BackupRecordSearch::~BackupRecordSearch() { stopAllSearches(); }

void BackupRecordSearch::toast(int textId) { YdPlaybackEnv::instance()->showMessage(languageText(textId), false); }

// ---- day search ------------------------------------------------------------------------

bool BackupRecordSearch::searchRecFilesByDay()
{
    if (m_chosen.isEmpty()) {
        toast(kBackupToastNoChannel);
        return false;
    }
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    QList<ydChannelData *> kept;
    for (ydChannelData *ch : m_chosen) {
        if (!ch)
            continue;
        DeviceIteminfo *d = env->deviceOfChannel(ch);
        if (d && !d->isOnline()) {
            toast(kBackupToastOffline);
            return false;
        }
        // What is found here is only ever downloaded: a channel the user may
        // not download from is not searched.
        if (env->may(PlaybackRight::Playback, ch) && env->may(PlaybackRight::Download, ch))
            kept << ch;
    }
    if (kept.isEmpty()) {
        toast(kBackupToastRefused);
        return false;
    }
    if (kept.size() < m_chosen.size())
        toast(kBackupToastSomeRefused);
    m_rows.clear();
    m_rowChannels.clear();
    m_kind = 1;
    m_recordDays.clear();
    stopAllSearches();
    m_dayRunning = true;
    m_refused.reset();
    m_noAuthority = false;
    emit searchButtonEnabled(false);
    bool any = false;
    for (int i = 0; i < kept.size(); ++i)
        any |= startDaySearch(kept.at(i), i);
    m_dayRunning = any;
    if (any)
        emit BackupStartDialog();
    else
        emit searchButtonEnabled(true);
    return any;
}

bool BackupRecordSearch::startDaySearch(ydChannelData *channel, int row)
{
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    DeviceIteminfo *device = env->deviceOfChannel(channel);
    if (!device || !device->connection())
        return false;
    const QString stream = streamText(m_options.subStream);
    if (env->buildOption(PlaybackBuildOption::AltDeviceProfile) && env->relayConnected(device) &&
        stream == QLatin1String("main stream")) {
        toast(kBackupToastRelayMain);
        return false;
    }
    // The edits show whole seconds: the range is what the texts say.
    const QString beginText = playbackrecords::timeText(m_rangeBegin);
    const QString endText = playbackrecords::timeText(m_rangeEnd);
    const QDateTime begin = playbackrecords::parseTimeText(beginText);
    const QDateTime end = playbackrecords::parseTimeText(endText);
    if (!begin.isValid() || !end.isValid() || !(begin < end)) {
        toast(kBackupToastBadRange);
        return false;
    }
    m_searchBegin = begin;
    m_searchEnd = end;
    m_subStreamSearched = stream == QLatin1String("main stream") ? 0 : 1;

    auto s = std::make_unique<Session>();
    s->serial = g_nextSession++;
    s->device = device;
    s->channel = channel;
    s->day = true;
    s->row = row;
    s->channelIndex = quint64(std::max(0, channel->channelIndex()));
    s->recordType = device->isIpc() ? m_options.cameraRecordType : m_options.recordType;
    for (const QJsonValue &v : m_options.recordTypeEx)
        s->recordTypeEx << v.toInt();
    s->recordTypeArr = playbackrecords::compactArrayText(m_options.recordTypeArr);

    QJsonObject o;
    o[QStringLiteral("channel")] = qint64(s->channelIndex);
    o[QStringLiteral("record type")] = qint64(s->recordType);
    if (!m_options.recordTypeEx.isEmpty())
        o[QStringLiteral("record type ex")] = m_options.recordTypeEx;
    o[QStringLiteral("stream type")] = stream;
    o[QStringLiteral("end time")] = endText;
    o[QStringLiteral("begin time")] = beginText;
    const YdDevParamWrap *wrap = device->paramWrap();
    if (wrap && wrap->supportNewRecordDetail())
        o[QStringLiteral("detail info")] = true;
    if (wrap && wrap->isHttpApi && !m_options.recordTypeArr.isEmpty()) {
        o[QStringLiteral("fusion type")] = 1;
        o[QStringLiteral("record type arr")] = m_options.recordTypeArr;
    }
    ydTaskParam t;
    t.receiver = this;
    t.user = reinterpret_cast<void *>(s->serial);
    t.json = compactJson(o);
    s->handle = device->connection()->searchRecordByDay(t);
    if (!s->handle)
        return false;
    m_sessions.push_back(std::move(s));
    return true;
}

// ---- month search ----------------------------------------------------------------------

void BackupRecordSearch::searchRecFilesByMonth(const QDate &date, bool fromStart)
{
    // A month search replaces the month search before it, never a running
    // day search: the day's sessions go on and their rows still arrive.
    stopSessions(false);
    m_monthMarks.clear();
    m_kind = 0;
    m_monthStarted = 0;
    m_monthFinished = 0;
    m_monthFromStart = fromStart;
    if (m_chosen.isEmpty() || !date.isValid())
        return;
    // One session per device, naming that device's own channels, in the
    // order they were chosen.
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    QList<DeviceIteminfo *> devices;
    QMap<DeviceIteminfo *, QStringList> channels;
    for (ydChannelData *ch : m_chosen) {
        if (!ch || !env->may(PlaybackRight::Download, ch))
            continue;
        DeviceIteminfo *d = env->deviceOfChannel(ch);
        if (!d || !d->connection())
            continue;
        if (!devices.contains(d))
            devices << d;
        channels[d] << QString::number(std::max(0, ch->channelIndex()));
    }
    for (DeviceIteminfo *d : devices) {
        const QString text = channels.value(d).join(QLatin1Char(' '));
        const int before = m_monthStarted;
        startMonthSearch(d, text, 1, date);
        if (m_persian && m_monthStarted > before)
            startMonthSearch(d, text, 2, date);
    }
    m_monthRunning = m_monthStarted > 0;
}

void BackupRecordSearch::startMonthSearch(DeviceIteminfo *device, const QString &channels, int pass,
                                          const QDate &date)
{
    const QDate month = pass == 2 ? date.addMonths(-1) : date;
    auto s = std::make_unique<Session>();
    s->serial = g_nextSession++;
    s->device = device;
    s->month = month;
    QJsonObject o;
    o[QStringLiteral("channel")] = channels;
    o[QStringLiteral("record type")] = qint64(4294967295LL);
    o[QStringLiteral("stream type")] = streamText(m_options.subStream);
    o[QStringLiteral("time")] = formatDate(month, QStringLiteral("yyyy-MM"));
    ydTaskParam t;
    t.receiver = this;
    t.user = reinterpret_cast<void *>(s->serial);
    t.json = compactJson(o);
    s->handle = device->connection()->searchRecordByMonth(t);
    if (!s->handle)
        return;
    ++m_monthStarted;
    m_sessions.push_back(std::move(s));
}

// ---- results ---------------------------------------------------------------------------

void BackupRecordSearch::customEvent(QEvent *event)
{
    const int kind = int(event->type());
    if (kind != DevEventType::RecordSearchByDay && kind != DevEventType::RecordSearchByMonth)
        return;
    auto *d = static_cast<QDevDataEvent *>(event);
    const quintptr serial = reinterpret_cast<quintptr>(d->user);
    Session *session = nullptr;
    for (const auto &s : m_sessions)
        if (s->serial == serial)
            session = s.get();
    const bool hasPayload = d->data != nullptr;
    if (!session) {
        // An answer of a stopped search: its record copy goes back.
        if (kind == DevEventType::RecordSearchByDay)
            playbackrecords::dropRecord(playbackrecords::parseDayResult(hasPayload, d->payload()));
        return;
    }
    if (kind == DevEventType::RecordSearchByDay)
        dayResult(session, hasPayload, d->payload());
    else
        monthResult(session, hasPayload, d->payload());
}

bool BackupRecordSearch::clipToSearchWindow(QDateTime &begin, QDateTime &end, quint32 &size,
                                            const QDateTime &searchBegin, const QDateTime &searchEnd)
{
    if (!begin.isValid() || !end.isValid() || end < begin || !(searchBegin < end) || !(begin < searchEnd))
        return false;
    const quint32 full = quint32(begin.secsTo(end));
    if (begin < searchBegin)
        begin = searchBegin;
    if (end > searchEnd)
        end = searchEnd;
    const quint32 kept = quint32(begin.secsTo(end));
    size = full == 0 ? 0 : quint32(double(size) * double(kept) / double(full));
    return true;
}

QColor BackupRecordSearch::segmentColour(quint32 type, const std::array<quint32, 4> &newTypes,
                                         const QString *typeNames, bool alt)
{
    // The type colours of the other tabs, but a first new type of 1 or 2 is
    // a thermal recording.
    QColor c = playbackrecords::segmentColour(type, 0, nullptr, alt);
    if (newTypes[0] == 1 || newTypes[0] == 2)
        c = QColor(0xFC, 0x69, 0x89);
    else if (newTypes[0] == 4 || newTypes[0] == 8 || newTypes[0] == 16)
        c = QColor(0, 180, 255);
    // Names of kinds replace the type's colour; names of no known kind
    // leave no colour at all.
    if (typeNames)
        c = playbackrecords::typeNamesColour(*typeNames, alt, QColor());
    return c;
}

void BackupRecordSearch::dayResult(Session *s, bool hasPayload, const QByteArray &payload)
{
    const playbackrecords::DayResult r = playbackrecords::parseDayResult(hasPayload, payload);
    // The page never reads the device layer's copy of the record: it goes
    // back however the row is handled.
    struct Release {
        const playbackrecords::DayResult &r;
        ~Release() { playbackrecords::dropRecord(r); }
    } release{r};
    switch (r.kind) {
    case playbackrecords::DayResult::Closed:
        if (s->closed)
            return;
        s->closed = true;
        ++m_dayFinished;
        if (m_dayFinished == sessionCount(true))
            finishDaySearch();
        return;
    case playbackrecords::DayResult::NoAuthority:
        m_noAuthority = true;
        if (s->channelIndex < 256)
            m_refused.set(size_t(s->channelIndex));
        return;
    case playbackrecords::DayResult::Ignored:
        return;
    case playbackrecords::DayResult::Record:
        break;
    }
    if (!s->day || !s->channel)
        return;
    QDateTime begin = r.begin, end = r.end;
    quint32 size = quint32(std::min<quint64>(r.size, 0xFFFFFFFFu));
    const quint32 asked = size;
    if (!clipToSearchWindow(begin, end, size, m_searchBegin, m_searchEnd))
        return;
    BackupTimeSegment seg;
    seg.begin = begin;
    seg.end = end;
    seg.size = size;
    seg.type = r.type;
    seg.newTypes = r.newType;
    seg.colour = segmentColour(r.type, r.newType, r.hasRecordTypeArr ? &r.recordTypeArr : nullptr,
                               YdPlaybackEnv::instance()->buildOption(PlaybackBuildOption::AltDeviceProfile));
    auto it = m_rows.find(s->row);
    if (it == m_rows.end()) {
        BackupChannelRecord rec;
        rec.channel = s->channel;
        rec.session = quint64(quintptr(s->handle));
        rec.index = r.index;
        rec.streamType = m_subStreamSearched;
        rec.unionFlag = r.hasUnionFlag ? r.unionFlag : 0;
        rec.recordTypeBits = s->recordType;
        rec.extendedTypes = s->recordTypeEx;
        rec.recordTypeNames = s->recordTypeArr;
        it = m_rows.insert(s->row, rec);
        m_rowChannels.insert(s->row, s->channel);
    }
    it->segments << seg;
    m_recordDays.insert(begin.date(), true);
    m_recordDays.insert(end.date(), true);
    qInfo().noquote() << "ydPlayVideoBackupWidget::customEvent" << 894 << "ChNO:" << s->channelIndex
                      << "StartTimestr:" << playbackrecords::timeText(begin)
                      << "EndTimestr:" << playbackrecords::timeText(end) << "size:" << asked;
}

void BackupRecordSearch::monthResult(Session *s, bool hasPayload, const QByteArray &payload)
{
    const playbackrecords::MonthResult r = playbackrecords::parseMonthResult(hasPayload, payload);
    switch (r.kind) {
    case playbackrecords::MonthResult::Closed:
        if (s->closed)
            return;
        s->closed = true;
        ++m_monthFinished;
        if (m_monthFinished == m_monthStarted)
            finishMonthSearch();
        return;
    case playbackrecords::MonthResult::NoAuthority:
        toast(kBackupToastRefused);
        return;
    case playbackrecords::MonthResult::Ignored:
        return;
    case playbackrecords::MonthResult::Day: {
        if (s->day)
            return;
        const QDate day(s->month.year(), s->month.month(), r.day);
        if (day.isValid() && !m_monthMarks.contains(day))
            m_monthMarks << day;
        return;
    }
    }
}

QString BackupRecordSearch::noAuthorityText() const
{
    QString text;
    for (size_t n = 0; n < m_refused.size(); ++n)
        if (m_refused.test(n))
            text += QStringLiteral("CH%1,").arg(n + 1);
    return text + languageText(kBackupToastRefused);
}

// The time-out ends whatever still runs with what has arrived.
void BackupRecordSearch::finishSearch()
{
    const bool day = m_dayRunning, month = m_monthRunning;
    if (month)
        finishMonthSearch();
    if (day)
        finishDaySearch();
    if (day || month)
        return;
    // Nothing runs: the page's wait ends all the same.
    if (m_kind == 1)
        finishDaySearch();
    else
        finishMonthSearch();
}

void BackupRecordSearch::finishDaySearch()
{
    // A row whose channel was deleted meanwhile is not shown.
    for (auto it = m_rows.begin(); it != m_rows.end();)
        it = m_rowChannels.value(it.key()) ? std::next(it) : m_rows.erase(it);
    // The channels that answered are shown whatever the others did: a
    // refusal names its channels, and channels that never answered (the
    // search ended by its time-out) are said to be missing.
    const QList<BackupChannelRecord> shown = m_rows.values();
    const bool unanswered = m_dayRunning && m_dayFinished < sessionCount(true);
    if (m_noAuthority)
        YdPlaybackEnv::instance()->showMessage(noAuthorityText(), false);
    else if (unanswered)
        toast(shown.isEmpty() ? kBackupToastNothingFound : kBackupToastSomeMissing);
    m_dayRunning = false;
    stopSessions(true);
    emit rowsReady(shown);
    emit recordDaysReady(m_recordDays.keys());
    emit searchButtonEnabled(true);
    emit BackupEndDialog();
}

void BackupRecordSearch::finishMonthSearch()
{
    m_monthRunning = false;
    stopSessions(false);
    emit monthMarksReady(m_monthMarks, m_monthFromStart);
    // The busy indicator and the search button belong to a running day
    // search: a month search that ends beside it leaves them alone.
    if (m_dayRunning)
        return;
    emit searchButtonEnabled(true);
    emit BackupEndDialog();
}

int BackupRecordSearch::sessionCount(bool day) const
{
    int n = 0;
    for (const auto &s : m_sessions)
        n += s->day == day;
    return n;
}

void BackupRecordSearch::stopSessions(bool day)
{
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        Session *s = it->get();
        if (s->day != day) {
            ++it;
            continue;
        }
        if (s->handle && s->device && s->device->connection())
            s->device->connection()->stopRecordSearch(s->handle);
        it = m_sessions.erase(it);
    }
    if (day) {
        m_dayFinished = 0;
        m_dayRunning = false;
    } else {
        m_monthStarted = 0;
        m_monthFinished = 0;
        m_monthRunning = false;
    }
}

void BackupRecordSearch::stopAllSearches()
{
    stopSessions(true);
    stopSessions(false);
}
