#include "basicplaybacksearch.h"

#include "date_text.h"
#include "dbevents.h"
#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbackenv.h"
#include "playbacktimerows.h"
#include "widget_playback_video.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "ydlocalrecordfileinfo.h"
#include "ydlocalrecordfileinfotable.h"
#include "ydrecordfileindex.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <functional>

namespace {

constexpr int kToastNoChannel = 1115;
constexpr int kToastTooMany = 282;
constexpr int kToastOffline = 1720;
constexpr int kToastSyncVendor = 275;
constexpr int kToastWindowPlays = 768;
constexpr int kToastOnvifMonth = 2583;
constexpr int kToastRelayMain = 1338;
constexpr int kToastBadRange = 473;
constexpr int kToastMonthRefused = 180;
constexpr int kToastNothingFound = 152;
constexpr int kToastSomeFound = 153;
constexpr int kToastNoPlaybackRight = 252;
// The record-type boxes' codes of the plain local kinds.
constexpr int kScheduledKind = 100;
constexpr int kManualKind = 200;

// Requests travel to the device layer and back as numbers, never as
// addresses: an answer of a cleared search cannot meet a new request that
// happens to live where the old one did.
std::atomic<quintptr> g_nextRequest{1};

PlaybackLocalFile localFileOf(const YdLocalRecordFileInfo &r)
{
    PlaybackLocalFile f;
    f.groupDevId = qint64(r.groupDevId);
    f.channelId = qint64(r.channelId);
    f.filePath = r.filePath;
    f.SaveTime = r.saveTime;
    f.SaveStartTime = r.saveStartTime;
    f.StartTime = r.startTime;
    f.EndTime = r.endTime;
    f.recordType = r.recordType;
    f.factory = r.factory;
    return f;
}

} // namespace

// The receiver of one local query. The database thread fills `files` and
// then posts the answer here, so the holder lives until the answer came,
// even when its search was cleared or the search itself went meanwhile.
class LocalQueryHolder : public QObject {
public:
    LocalQueryHolder(BasicPlaybackSearch *owner, quintptr serial) : m_owner(owner), m_serial(serial) {}
    ~LocalQueryHolder() override
    {
        qDeleteAll(files);
        qDeleteAll(rows);
    }

    QList<YdLocalRecordFileInfo *> files;
    // Rows of the alarm and manual recording tables, filled instead of files.
    QList<YdLocalRecordFileRecord *> rows;

protected:
    void customEvent(QEvent *event) override
    {
        const int type = int(event->type());
        if (type != DbEventType::LocalRecordSearch && type != DbEventType::LocalDayMarks)
            return;
        auto *answer = static_cast<QLocalPbDataEvent *>(event);
        if (type == DbEventType::LocalDayMarks) {
            if (m_owner)
                m_owner->localMonthAnswer(m_serial, answer->payload.value<QList<localflag>>());
            deleteLater();
            return;
        }
        for (const YdLocalRecordFileRecord *r : qAsConst(rows))
            files << fileInfoOf(*r);
        qDeleteAll(rows);
        rows.clear();
        if (m_owner)
            m_owner->localAnswer(m_serial, files);
        qDeleteAll(files);
        files.clear();
        deleteLater();
    }

private:
    static YdLocalRecordFileInfo *fileInfoOf(const YdLocalRecordFileRecord &r)
    {
        auto *f = new YdLocalRecordFileInfo;
        f->id = quint64(r.ID);
        f->groupDevId = quint64(r.GroupDevId);
        f->channelId = quint64(r.ChannelId);
        f->filePath = r.filePath;
        f->saveTime = r.SaveTime;
        f->saveStartTime = r.SaveStartTime;
        f->startTime = r.StartTime;
        f->endTime = r.EndTime;
        f->complete = r.timesValid;
        f->factory = r.Factory;
        f->recordType = r.AlarmType;
        f->locked = r.Lock;
        return f;
    }

    QPointer<BasicPlaybackSearch> m_owner;
    quintptr m_serial;
};

BasicPlaybackSearch::BasicPlaybackSearch(QObject *parent) : QObject(parent)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(kTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, &BasicPlaybackSearch::searchTimeOut);
}

BasicPlaybackSearch::~BasicPlaybackSearch() { clearSearchRequests(); }

void BasicPlaybackSearch::toast(int textId) { YdPlaybackEnv::instance()->showMessage(languageText(textId), false); }

void BasicPlaybackSearch::startBusy()
{
    // A second start keeps the first time-out.
    if (!m_timeout.isActive())
        m_timeout.start();
    emit basicStartDialog();
}

void BasicPlaybackSearch::stopBusy()
{
    m_timeout.stop();
    emit basicStopDialog();
}

Widget_Playback_Video *BasicPlaybackSearch::windowOfIndex(int index) const
{
    for (Widget_Playback_Video *w : m_windows)
        if (w->windowIndex() == index)
            return w;
    return nullptr;
}

// ---- month marks --------------------------------------------------------------------

void BasicPlaybackSearch::searchCalendarRecFilesByMonth()
{
    m_monthMarks.clear();
    m_kind = 0;
    // The month asked before is no longer shown: its open requests go, so
    // that their answers neither mark it nor end this count.
    dropMonthRequests();
    m_started = m_finished = 0;
    m_localMonth.clear();
    m_localOtherMonth.clear();
    m_marked.clear();
    emit calendarMarksChanged();
    if (m_chosen.size() > m_windows.size())
        return;
    for (ydChannelData *ch : m_chosen)
        searchRecFilesByMonth(ch, false, true);
}

void BasicPlaybackSearch::searchRecFilesByMonth(ydChannelData *channel, bool bclear, bool checked)
{
    if (!channel)
        return;
    if (bclear) {
        m_kind = 0;
        // A month request still open (another channel checked just before)
        // belongs to the new count: its end must not end this one early.
        m_started = openMonthRequests();
        m_finished = 0;
    }
    if (!m_remote) {
        if (!checked) {
            m_localMonth.remove(channel->id());
            m_localOtherMonth.remove(channel->id());
            markLocalMonths();
            return;
        }
        const QDate month = m_month.isValid() ? m_month : m_selected;
        searchLocalMonth(channel, month);
        if (m_persian)
            searchLocalMonth(channel, month.addMonths(-1));
        return;
    }
    if (!checked) {
        const quint64 key = channel->id();
        for (int i = m_monthMarks.size() - 1; i >= 0; --i) {
            if (m_monthMarks.at(i).first != key)
                continue;
            const QDate day = m_monthMarks.at(i).second;
            m_monthMarks.removeAt(i);
            bool other = false;
            for (const auto &m : m_monthMarks)
                other |= m.second == day;
            if (!other)
                m_marked.remove(day);
        }
        emit calendarMarksChanged();
        return;
    }
    DeviceIteminfo *device = YdPlaybackEnv::instance()->deviceOfChannel(channel);
    if (!device)
        return;
    if (device->sdkType() == 3) {
        toast(kToastOnvifMonth);
        return;
    }
    if (!device->connection())
        return;
    for (Widget_Playback_Video *w : qAsConst(m_windows))
        if (w->getChannel() == channel)
            w->clearTimeRepaired();
    searchMonth(device, channel, 1);
    if (m_persian && m_started != 0)
        searchMonth(device, channel, 2);
}

void BasicPlaybackSearch::searchMonth(DeviceIteminfo *device, ydChannelData *channel, int callIndex)
{
    QDate month = m_month.isValid() ? m_month : m_selected;
    if (callIndex != 1)
        month = month.addMonths(-1);
    auto r = std::make_unique<Request>();
    r->record.receiver = this;
    r->record.channel = channel->id();
    r->record.month = QDate(month.year(), month.month(), 1);
    r->record.deviceId = QString::number(device->m_id);
    r->device = device;
    const quintptr serial = g_nextRequest++;
    ydTaskParam t;
    t.receiver = this;
    t.user = reinterpret_cast<void *>(serial);
    t.json = playbackrecords::monthSearchJson(quint32(channel->channelIndex()), streamTypeFor(device), month);
    r->serial = serial;
    r->handle = device->connection()->searchRecordByMonth(t);
    if (!r->handle)
        return;
    ++m_started;
    m_requests.push_back(std::move(r));
}

namespace {
QString streamName(bool sub) { return sub ? QStringLiteral("sub stream") : QStringLiteral("main stream"); }
} // namespace

QString BasicPlaybackSearch::streamTypeFor(const DeviceIteminfo *device) const
{
    return streamName(device && device->abilityPageFlag() ? m_options.subStream : m_options.subStreamWithoutPaging);
}

void BasicPlaybackSearch::searchLocalMonth(ydChannelData *channel, const QDate &month)
{
    const QDate first(month.year(), month.month(), 1);
    if (!first.isValid())
        return;
    auto r = std::make_unique<Request>();
    r->record.receiver = this;
    r->record.channel = channel->id();
    r->record.month = first;
    r->local = true;
    r->serial = g_nextRequest++;
    auto *holder = new LocalQueryHolder(this, r->serial);
    YdLocalAlarmTable().queryMonth(first, qint64(channel->id()), holder);
    ++m_started;
    m_requests.push_back(std::move(r));
}

void BasicPlaybackSearch::markLocalMonths()
{
    const QDate month = m_month.isValid() ? m_month : m_selected;
    m_marked.clear();
    auto mark = [this](const QMap<quint64, QList<localflag>> &channels, const QDate &m, int from, int to) {
        const QDate first(m.year(), m.month(), 1);
        for (const QList<localflag> &days : channels) {
            const quint32 mask = chosenDays(days);
            for (int d = std::max(1, from); d <= std::min(to, first.daysInMonth()) && d <= 31; ++d)
                if (mask & (1u << (d - 1)))
                    m_marked.insert(first.addDays(d - 1));
        }
    };
    const auto inMonth = [](const QDate &d, const QDate &m) {
        return d.isValid() && d.year() == m.year() && d.month() == m.month();
    };
    const QDate before = month.addMonths(-1);
    // The current month up to the last shown day, the month before from the
    // first shown day on.
    mark(m_localMonth, month, 1, inMonth(m_shownLast, month) ? m_shownLast.day() : 31);
    mark(m_localOtherMonth, before, inMonth(m_shownFirst, before) ? m_shownFirst.day() : 1, 31);
    emit calendarMarksChanged();
}

quint32 BasicPlaybackSearch::chosenDays(const QList<localflag> &days) const
{
    // Bytes 16 to 31 of a day are its recorded kinds; the first half, the
    // kinds of its pictures, marks nothing here.
    quint32 mask = 0;
    for (int d = 0; d < days.size() && d < 31; ++d)
        if ((days.at(d).word(2) & m_options.localTypes[0]) || (days.at(d).word(3) & m_options.localTypes[1]))
            mask |= quint32(1) << d;
    return mask;
}

QMap<quint64, quint32> BasicPlaybackSearch::localMonthDays(bool currentMonth) const
{
    QMap<quint64, quint32> out;
    const QMap<quint64, QList<localflag>> &channels = currentMonth ? m_localMonth : m_localOtherMonth;
    for (auto it = channels.constBegin(); it != channels.constEnd(); ++it)
        out.insert(it.key(), chosenDays(it.value()));
    return out;
}

// ---- day search ------------------------------------------------------------------------

bool BasicPlaybackSearch::searchRecFilesByDay()
{
    emit searchButtonEnabled(false);
    const QList<ydChannelData *> chosen = m_chosen;
    auto refuse = [this](int id) {
        emit searchButtonEnabled(true);
        toast(id);
        return false;
    };
    if (chosen.isEmpty())
        return refuse(kToastNoChannel);
    if (chosen.size() > m_windows.size())
        return refuse(kToastTooMany);
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    if (m_remote)
        for (ydChannelData *ch : chosen) {
            DeviceIteminfo *d = env->deviceOfChannel(ch);
            if (d && !d->isOnline())
                return refuse(kToastOffline);
        }
    if (m_sync)
        for (int i = 1; i < chosen.size(); ++i) {
            DeviceIteminfo *d = env->deviceOfChannel(chosen.at(i));
            if (d && d->sdkType() != 0)
                return refuse(kToastSyncVendor);
        }
    for (Widget_Playback_Video *w : m_windows)
        if (w->m_open)
            return refuse(kToastWindowPlays);
    for (Widget_Playback_Video *w : m_windows) {
        if (m_rows) {
            playbackrecords::releaseSegments(m_rows->recordList(w->windowIndex()));
            m_rows->clearRecords(w->windowIndex());
        }
        w->setHasRecords(false);
        w->resetSource();
    }
    m_kind = 1;
    clearSearchRequests();
    bool any = false;
    int k = 0;
    for (ydChannelData *ch : chosen) {
        if (!ch)
            continue;
        any |= searchChannel(ch, k++, QStringLiteral("main stream"));
    }
    if (any)
        startBusy();
    else
        emit searchButtonEnabled(true);
    return any;
}

bool BasicPlaybackSearch::searchChannel(ydChannelData *channel, int windowIndex, const QString &streamOverride)
{
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    // Rights first: a channel the user may not play back is not searched.
    if (!env->may(PlaybackRight::Playback, channel)) {
        toast(kToastNoPlaybackRight);
        return false;
    }
    // A channel whose device is gone is not searched, of the device's
    // recordings or of this client's own.
    DeviceIteminfo *device = env->deviceOfChannel(channel);
    if (!device || (m_remote && !device->connection()))
        return false;
    m_refused.reset();
    m_noAuthority = false;
    Widget_Playback_Video *window = windowOfIndex(windowIndex);
    if (windowIndex >= m_windows.size() || !window)
        return false;
    window->setChannel(channel);
    // The device-login options of that build offer the sub stream by what
    // the device can page; elsewhere the stream box alone decides.
    QString stream = env->deviceLoginMode() && env->buildOption(PlaybackBuildOption::AltDeviceProfile)
                         ? streamTypeFor(device)
                         : streamName(m_options.subStream);
    // A stream switch of the one window (only ever started in that build)
    // asks for its own target while no synchronous session plays.
    if (m_streamSwitch && !syncSessionOpen() && !streamOverride.isEmpty())
        stream = streamOverride;
    if (m_remote && env->buildOption(PlaybackBuildOption::AltDeviceProfile) && env->relayConnected(device) &&
        stream == QLatin1String("main stream")) {
        toast(kToastRelayMain);
        return false;
    }
    const QDateTime begin(m_selected, m_options.beginTime), end(m_selected, m_options.endTime);
    if (!(begin < end)) {
        toast(kToastBadRange);
        return false;
    }
    if (m_rows)
        m_rows->setSearchDate(m_selected);
    // A camera numbers the record types otherwise than a recorder.
    const quint32 recordType = device && device->isIpc() ? m_options.cameraRecordType : m_options.recordType;
    window->setPlayParams(playbackrecords::timeText(begin), playbackrecords::timeText(end), stream, recordType,
                          QJsonValue(m_options.recordTypeEx));
    if (!m_remote)
        return searchLocalChannel(channel, window, begin, end);
    auto r = std::make_unique<Request>();
    r->record.receiver = this;
    r->record.windowIndex = windowIndex;
    r->record.channel = quint64(channel->channelIndex());
    r->record.deviceId = QString::number(device->m_id);
    r->record.recordType = recordType;
    r->record.recordTypeEx = m_options.recordTypeEx;
    r->record.recordTypeArr = playbackrecords::compactArrayText(m_options.recordTypeArr);
    r->device = device;
    r->day = true;
    playbackrecords::DaySearchOptions o;
    o.channel = quint32(channel->channelIndex());
    o.recordType = recordType;
    o.recordTypeEx = m_options.recordTypeEx;
    o.recordTypeArr = m_options.recordTypeArr;
    o.streamType = stream;
    o.date = m_selected;
    o.beginTime = m_options.beginTime;
    o.endTime = m_options.endTime;
    // The type tokens, and the richer rows they come back in, only go to
    // devices of the HTTP-API generation; the new record detail only to
    // devices that report it.
    if (const YdDevParamWrap *wrap = device->paramWrap()) {
        o.httpApiDevice = wrap->isHttpApi;
        o.detailInfo = wrap->supportNewRecordDetail();
    }
    const quintptr serial = g_nextRequest++;
    r->serial = serial;
    ydTaskParam t;
    t.receiver = this;
    t.user = reinterpret_cast<void *>(serial);
    t.json = playbackrecords::daySearchJson(o);
    qInfo().noquote() << "search start:" << QString::fromUtf8(t.json).trimmed();
    r->handle = device->connection()->searchRecordByDay(t);
    if (!r->handle)
        return false;
    ++m_started;
    m_requests.push_back(std::move(r));
    return true;
}

std::unique_ptr<BasicPlaybackSearch::Request> BasicPlaybackSearch::localDayRequest(ydChannelData *channel,
                                                                                  Widget_Playback_Video *window)
{
    auto r = std::make_unique<Request>();
    r->record.receiver = this;
    r->record.windowIndex = window->windowIndex();
    r->record.channel = channel->id();
    r->day = true;
    r->local = true;
    r->serial = g_nextRequest++;
    return r;
}

bool BasicPlaybackSearch::searchLocalChannel(ydChannelData *channel, Widget_Playback_Video *window,
                                             const QDateTime &begin, const QDateTime &end)
{
    window->localFiles().clear();
    const QList<int> &kinds = m_options.localKinds;
    int started = 0;
    // A query that starts becomes a request of its own; no day table means
    // no recording of that kind that day, and nothing starts.
    auto post = [&](const std::function<bool(LocalQueryHolder *)> &query) {
        std::unique_ptr<Request> r = localDayRequest(channel, window);
        auto *holder = new LocalQueryHolder(this, r->serial);
        if (!query(holder)) {
            delete holder;
            return;
        }
        ++m_started;
        ++started;
        m_requests.push_back(std::move(r));
    };
    // The alarm recordings of the chosen alarm kinds (the table holds no
    // rows of the plain kinds).
    post([&](LocalQueryHolder *h) {
        return YdLocalAlarmRecordFileInfoTable().searchFiles(kinds, qint64(channel->id()), begin, end, h, &h->rows);
    });
    if (kinds.contains(kScheduledKind))
        post([&](LocalQueryHolder *h) {
            return YdLocalRecordFileInfoTable().searchChannelFiles(channel->id(), begin, end, h, &h->files);
        });
    if (kinds.contains(kManualKind))
        post([&](LocalQueryHolder *h) {
            return YdLocalManualRecordFileInfoTable().searchFiles(&h->rows, qint64(channel->id()), begin, end, h);
        });
    if (started == 0)
        return false;
    ++m_localWindows;
    m_localSearched << window;
    return true;
}

void BasicPlaybackSearch::localMonthAnswer(quintptr serial, const QList<localflag> &days)
{
    Request *request = nullptr;
    for (const auto &r : m_requests)
        if (r->serial == serial && r->local)
            request = r.get();
    if (!request || request->closed)
        return;   // an answer of a cleared search
    request->closed = true;
    const QDate month = m_month.isValid() ? m_month : m_selected;
    const bool current =
        request->record.month.year() == month.year() && request->record.month.month() == month.month();
    (current ? m_localMonth : m_localOtherMonth)[request->record.channel] = days;
    ++m_finished;
    if (m_finished == m_started)
        finishSearch();
}

void BasicPlaybackSearch::localAnswer(quintptr serial, QList<YdLocalRecordFileInfo *> &files)
{
    Request *request = nullptr;
    for (const auto &r : m_requests)
        if (r->serial == serial && r->local)
            request = r.get();
    if (!request || request->closed)
        return;   // an answer of a cleared search: the holder deletes its files
    request->closed = true;
    Widget_Playback_Video *window = windowOfIndex(request->record.windowIndex);
    if (window && window->getChannel() && window->getChannel()->id() == request->record.channel)
        for (const YdLocalRecordFileInfo *f : files)
            if (f)
                window->localFiles() << localFileOf(*f);
    ++m_finished;
    if (m_finished == m_started) {
        m_started = m_finished = 0;
        m_localRebuilt = 0;
        if (m_kind == 2) {
            // A drop searched one window: the others keep their rows as
            // they are (a rebuild would add their segments once more).
            const QList<Widget_Playback_Video *> searched = m_localSearched;
            for (Widget_Playback_Video *w : searched)
                w->resetTimeCtrlBarRespone();
        } else {
            emit resetTimeCtrlBarRequest();
        }
    }
}

void BasicPlaybackSearch::localRowsRebuilt()
{
    if (m_remote || m_kind == 0 || m_localWindows == 0)
        return;
    // A window this search did not read rebuilt a row of an earlier one.
    if (auto *w = qobject_cast<Widget_Playback_Video *>(sender()))
        if (!m_localSearched.contains(w))
            return;
    if (++m_localRebuilt == m_localWindows)
        finishSearch();
}

bool BasicPlaybackSearch::searchDropped(ydChannelData *channel, int windowIndex)
{
    clearSearchRequests();
    m_kind = 2;
    if (m_rows) {
        playbackrecords::releaseSegments(m_rows->recordList(windowIndex));
        m_rows->clearRecords(windowIndex);
    }
    if (!searchChannel(channel, windowIndex, QStringLiteral("main stream")))
        return false;
    startBusy();
    return true;
}

// ---- results --------------------------------------------------------------------------

void BasicPlaybackSearch::customEvent(QEvent *event)
{
    const int kind = int(event->type());
    if (kind != DevEventType::RecordSearchByDay && kind != DevEventType::RecordSearchByMonth)
        return;
    auto *d = static_cast<QDevDataEvent *>(event);
    const quintptr serial = reinterpret_cast<quintptr>(d->user);
    Request *request = nullptr;
    for (const auto &r : m_requests)
        if (r->serial == serial)
            request = r.get();
    const bool hasPayload = d->data != nullptr;
    if (!request) {
        // An answer of a search that was cleared: its copy goes back.
        if (kind == DevEventType::RecordSearchByDay)
            playbackrecords::dropRecord(playbackrecords::parseDayResult(hasPayload, d->payload()));
        return;
    }
    if (kind == DevEventType::RecordSearchByDay)
        dayResult(request, hasPayload, d->payload());
    else
        monthResult(request, hasPayload, d->payload());
}

void BasicPlaybackSearch::dayResult(Request *request, bool hasPayload, const QByteArray &payload)
{
    const playbackrecords::DayResult r = playbackrecords::parseDayResult(hasPayload, payload);
    switch (r.kind) {
    case playbackrecords::DayResult::Closed:
        if (request->closed)
            return;
        request->closed = true;
        ++m_finished;
        if (m_finished == int(m_requests.size()))
            finishSearch();
        return;
    case playbackrecords::DayResult::NoAuthority:
        m_noAuthority = true;
        if (request->record.channel < 256)
            m_refused.set(size_t(request->record.channel));
        return;
    case playbackrecords::DayResult::Ignored:
        return;
    case playbackrecords::DayResult::Record:
        break;
    }
    playbackrecords::SegmentOptions o;
    o.day = m_selected;
    o.beginOfDay = m_options.beginTime;
    o.endOfDay = m_options.endTime;
    o.altDeviceProfile = YdPlaybackEnv::instance()->buildOption(PlaybackBuildOption::AltDeviceProfile);
    PlaybackRecordSegment s;
    if (!playbackrecords::takeRecord(r, request->record, o, s))
        return;
    if (m_rows && request->record.windowIndex < m_windows.size()) {
        m_rows->setRowSession(request->record.windowIndex, quint64(quintptr(request->handle)));
        m_rows->setRecordInfo(request->record.windowIndex, s);
    }
}

void BasicPlaybackSearch::monthResult(Request *request, bool hasPayload, const QByteArray &payload)
{
    const playbackrecords::MonthResult r = playbackrecords::parseMonthResult(hasPayload, payload);
    switch (r.kind) {
    case playbackrecords::MonthResult::Closed:
        if (request->closed)
            return;
        request->closed = true;
        ++m_finished;
        if (m_finished == m_started)
            finishSearch();
        return;
    case playbackrecords::MonthResult::NoAuthority:
        toast(kToastMonthRefused);
        return;
    case playbackrecords::MonthResult::Ignored:
        return;
    case playbackrecords::MonthResult::Day: {
        const QDate day(request->record.month.year(), request->record.month.month(), r.day);
        if (day.isValid())
            m_monthMarks.append({request->record.channel, day});
        return;
    }
    }
}

QString BasicPlaybackSearch::noAuthorityText() const
{
    QString text;
    for (size_t n = 0; n < m_refused.size(); ++n)
        if (m_refused.test(n))
            text += QStringLiteral("CH%1,").arg(n + 1);
    return text + languageText(kToastMonthRefused);
}

void BasicPlaybackSearch::finishSearch()
{
    if (m_kind == 0) {
        if (!m_remote) {
            markLocalMonths();
            clearSearchRequests();
            emit clipModeLeft();
            endSearch();
            return;
        }
        for (const auto &m : m_monthMarks)
            m_marked.insert(m.second);
        emit calendarMarksChanged();
        clearSearchRequests();
        emit clipModeLeft();
        endSearch();
        return;
    }
    int withSegments = 0, daySearches = 0;
    for (const auto &r : m_requests) {
        if (!r->day)
            continue;
        ++daySearches;
        const int index = r->record.windowIndex;
        if (m_rows && m_rows->recordCount(index) > 0) {
            ++withSegments;
            if (Widget_Playback_Video *w = windowOfIndex(index))
                w->setHasRecords(true);
        }
    }
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    // A pending switch ends with its search whatever happened meanwhile: left
    // set, it would resume the window after some later search. A synchronous
    // session opened since plays the window itself.
    if (m_streamSwitch) {
        m_streamSwitch = false;
        if (m_switchWindow && !syncSessionOpen())
            m_switchWindow->resume();
    }
    if (m_kind == 2 && withSegments > 0) {
        // The dropped channel's window shows its hover bar as if the mouse
        // came in, and plays what was found.
        // A local search asks several tables for the one window: it plays once.
        QList<Widget_Playback_Video *> found;
        for (const auto &r : m_requests)
            if (r->day)
                if (Widget_Playback_Video *w = windowOfIndex(r->record.windowIndex))
                    if (!found.contains(w))
                        found << w;
        for (Widget_Playback_Video *w : found) {
            QCoreApplication::postEvent(w, new QEvent(QEvent::Enter));
            emit droppedChannelFound(w);
        }
    } else if (withSegments > 0 && withSegments < daySearches) {
        if (m_noAuthority)
            env->showMessage(noAuthorityText(), false);
        else if (!env->buildOption(PlaybackBuildOption::CustomerProfileA))
            toast(kToastSomeFound);
    } else if (withSegments == 0) {
        if (m_noAuthority)
            env->showMessage(noAuthorityText(), false);
        else
            toast(kToastNothingFound);
        // The calendar marks the day from the index; a whole day without a
        // file that still plays is not a recorded day. Only a search of every
        // chosen channel says so: a dropped channel's search looked at that
        // one channel, and the others' records of the day stay.
        if (m_kind == 1 && !m_remote && m_options.beginTime == QTime(0, 0, 0) && m_options.endTime == QTime(23, 59, 59) &&
            m_marked.remove(m_selected)) {
            // The chosen kinds leave that day's records of the searched
            // channels too, so that the next month search does not mark it
            // again.
            QList<qint64> ids;
            for (const ydChannelData *ch : qAsConst(m_chosen))
                ids << qint64(ch->id());
            YdLocalAlarmTable().clearChannelDayMarks(m_selected, ids, m_options.localTypes, 1);
            emit calendarMarksChanged();
        }
    }
    const int kind = m_kind;
    clearSearchRequests();
    // A clip being chosen stays over the rows that were found; with nothing
    // found there is nothing left to clip from.
    if (withSegments == 0)
        emit clipModeLeft();
    endSearch();
    if (kind == 1)
        emit channelsSearchEnded(withSegments > 0);
}

void BasicPlaybackSearch::endSearch()
{
    emit searchButtonEnabled(true);
    stopBusy();
}

int BasicPlaybackSearch::openMonthRequests() const
{
    int open = 0;
    for (const auto &r : m_requests)
        open += !r->day && !r->closed;
    return open;
}

void BasicPlaybackSearch::dropMonthRequests()
{
    for (auto it = m_requests.begin(); it != m_requests.end();) {
        const Request &r = **it;
        if (r.day) {
            ++it;
            continue;
        }
        if (r.handle && r.device && r.device->connection())
            r.device->connection()->stopRecordSearch(r.handle);
        it = m_requests.erase(it);
    }
}

void BasicPlaybackSearch::clearSearchRequests()
{
    for (const auto &r : m_requests)
        if (r->handle && r->device && r->device->connection())
            r->device->connection()->stopRecordSearch(r->handle);
    // Local queries have no handle: their answers find no request and are dropped.
    m_requests.clear();
    m_started = m_finished = 0;
    m_localWindows = m_localRebuilt = 0;
    m_localSearched.clear();
}

bool BasicPlaybackSearch::syncSessionOpen() const { return m_syncSession && m_syncSession(); }

bool BasicPlaybackSearch::switchStream(Widget_Playback_Video *current, bool oneWindow)
{
    if (!YdPlaybackEnv::instance()->buildOption(PlaybackBuildOption::SingleWindowMainStream) || syncSessionOpen())
        return false;
    ydChannelData *channel = current ? current->getChannel() : nullptr;
    if (!channel)
        return false;
    QString target;
    if (oneWindow) {
        m_savedStream = current->streamType();
        target = QStringLiteral("main stream");
    } else {
        target = m_savedStream;
    }
    // A grid that played the main stream already has nothing to switch.
    if (m_savedStream == QLatin1String("main stream"))
        return false;
    current->stop();
    current->setHasRecords(false);
    current->resetSource();
    if (m_rows) {
        playbackrecords::releaseSegments(m_rows->recordList(current->windowIndex()));
        m_rows->clearRecords(current->windowIndex());
    }
    m_kind = 1;
    clearSearchRequests();
    m_streamSwitch = true;
    m_switchWindow = current;
    return searchChannel(channel, current->windowIndex(), target);
}

void BasicPlaybackSearch::searchTimeOut()
{
    // finishSearch ends the busy state and the timer with it.
    finishSearch();
}
