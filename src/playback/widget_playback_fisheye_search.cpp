// The one-window playback's record search by day, its results on the one-row
// time line, one event played without a search, and the play window with its
// 30-second steps.
#include "date_text.h"
#include "json_document.h"
#include "widget_playback_fisheye.h"

#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbackcontrolsenv.h"
#include "playbackenv.h"
#include "playbacklocalfile.h"
#include "playbacktabvideo.h"
#include "playbacktimelinerows.h"
#include "recordcolours.h"
#include "widget_playback_timectrl.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "ydeventdownloadwidget.h"
#include "ydfisheyemodewidget.h"
#include "ydjson.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>

namespace {

constexpr int kFsToastNothingFound = 151, kFsToastNoPlaybackRight = 252, kFsToastWindowLimit = 2756;
// All 32 bits set, held in 64 bits so that the JSON carries the positive number 4294967295; a
// signed 32-bit value would be written as -1.
constexpr qint64 kFsAllTypes = 4294967295LL;
// Web access through the media port: such devices take no record-type names.
constexpr int kFsMediaPortProtocol = 2;
// The live face list searches the sub stream when the main stream has nothing.
constexpr qint64 kFsFaceListMode = 4;

// Starts at 1 because a fresh Pending holds serial 0 and an event without a user value reads as 0
// too. One counter serves every view in the program, so two views do not hand out the same number.
std::atomic<quintptr> g_nextFisheyeSearch{1};

QString feTimeText(const QDateTime &t) { return formatDateTime(t, QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

// The names of a "record type arr" joined in order, without separator.
QString feJoinedNames(const QString &compactArray)
{
    // Two names "a" and "b" come out as "ab". An entry that is not a string adds nothing.
    QString out;
    for (const QJsonValue &v : yd::json::parse(compactArray.toUtf8()).array())
        out += v.toString();
    return out;
}

FisheyeRecordSpan feSpanOf(const PlaybackRecordSegment &s)
{
    return FisheyeRecordSpan{s.rsp.start(), s.rsp.end(), s.rsp.recordSize};
}

void feApplySpan(PlaybackRecordSegment &s, const FisheyeRecordSpan &span)
{
    s.rsp.setStart(span.begin);
    s.rsp.setEnd(span.end);
    // The field has 32 bits, so a larger size is held at the maximum instead of wrapping: 5 GiB
    // would otherwise turn into 1 GiB.
    s.rsp.recordSize = quint32(std::min<quint64>(span.size, 0xFFFFFFFFu));
    // The text copies of the times must change together with the binary ones, or the segment would
    // carry two different spans.
    s.begin = feTimeText(span.begin);
    s.end = feTimeText(span.end);
}

} // namespace

// ---- the clipping rules ----------------------------------------------------------------

quint64 Widget_Playback_Fisheye::scaledSize(quint64 size, qint64 keptSeconds, qint64 wholeSeconds)
{
    // Guards the division below, and makes a span that was clipped to nothing weigh nothing.
    if (wholeSeconds <= 0 || keptSeconds <= 0)
        return 0;
    // Capping the kept part at the whole keeps the result from exceeding the size. For 1000 bytes,
    // 30 of 60 seconds kept: 1000 / 60 = 16, times 30 is 480; the rest 40 * 30 / 60 adds 20, which
    // gives 500.
    const quint64 w = quint64(wholeSeconds), k = quint64(std::min(keptSeconds, wholeSeconds));
    // Split so that a size near the limit does not overflow.
    return (size / w) * k + (size % w) * k / w;
}

// Moves the begin and end of the span into the window and then shrinks the size by the share of
// seconds left. With a window of 10:00 to 12:00, a record of 600 bytes from 09:30 to 10:30 keeps
// 1800 of 3600 seconds and so 300 bytes.
bool Widget_Playback_Fisheye::clampToSearchWindow(FisheyeRecordSpan &span, const QDateTime &windowBegin,
                                                  const QDateTime &windowEnd)
{
    if (!span.begin.isValid() || !span.end.isValid())
        return false;
    // The day is taken from the begin of the window; of the window's end just the time of day is
    // used below.
    const QDate day = windowBegin.date();
    if (span.end.date() < day || span.begin.date() > day)
        return false;
    if (span.begin.date() < day)
        span.begin = QDateTime(day, QTime(0, 0, 0));
    // Measured before the end is cut, so that the cut shows up as a lost share. A file from
    // 23:50:00 to 00:10:00 is 1200 seconds long; with a window end of 23:59:59 it keeps 599 of
    // them.
    const qint64 whole = span.begin.secsTo(span.end);
    // Devices cut their files by length, not at midnight: a file running
    // into the next day still holds the search day's part up to its end.
    if (span.end.date() > day)
        span.end = QDateTime(day, windowEnd.time());
    // Begin and end now lie on the search day, so comparing times of day is enough.
    if (span.begin.time() < windowBegin.time())
        span.begin.setTime(windowBegin.time());
    if (span.end.time() >= windowEnd.time())
        span.end.setTime(windowEnd.time());
    // For a record from 13:00 to 14:00 and a window ending at 12:00, the end has moved to 12:00
    // while the begin stayed at 13:00, which gives -3600 here.
    const qint64 kept = span.begin.secsTo(span.end);
    // A record wholly before or after the window would come out with its end
    // before its begin: nothing of it can be drawn or played.
    if (kept < 0 || whole < 0)
        return false;
    // A span of zero seconds gets this far as well and leaves with size 0.
    span.size = scaledSize(span.size, kept, whole);
    return true;
}

// Works on full date and time, unlike clampToSearchWindow. A record that merely touches the
// window, ending exactly at its begin or beginning exactly at its end, does not count as meeting
// it.
bool Widget_Playback_Fisheye::clipToPlayWindow(FisheyeRecordSpan &span, const QDateTime &playBegin,
                                               const QDateTime &playEnd)
{
    if (!span.begin.isValid() || !span.end.isValid() || span.end <= playBegin || span.begin >= playEnd)
        return false;
    if (span.begin < playBegin)
        span.begin = playBegin;
    if (span.end > playEnd)
        span.end = playEnd;
    return true;
}

// An event with a length is its own window. An event of one instant, with an invalid end or an end
// equal to its begin, gets 30 seconds on both sides: 12:00:00 gives 11:59:30 to 12:00:30.
void Widget_Playback_Fisheye::playWindowOf(const QDateTime &begin, const QDateTime &end, QDateTime &playBegin,
                                           QDateTime &playEnd)
{
    if (end.isValid() && end != begin) {
        playBegin = begin;
        playEnd = end;
        return;
    }
    playBegin = begin.addSecs(-30);
    playEnd = begin.addSecs(30);
    // The window must stay on the event's day, because positions and seeks are handled as times of
    // day without a date. An event at 00:00:10 gets 00:00:00 to 00:00:40, one at 23:59:50 gets
    // 23:59:20 to 23:59:59.
    if (playBegin.date() != begin.date())
        playBegin = QDateTime(begin.date(), QTime(0, 0, 0));
    if (playEnd.date() != begin.date())
        playEnd = QDateTime(begin.date(), QTime(23, 59, 59));
}

void Widget_Playback_Fisheye::setTimeRange(const QDateTime &begin, const QDateTime &end)
{
    // The event's own times are kept beside the window: the window may grow with the 30-second
    // steps, while the 600-second limit goes on counting from the event.
    m_eventBegin = begin;
    m_eventEnd = end;
    playWindowOf(begin, end, m_playBegin, m_playEnd);
}

// What of a received record the time line shows.
bool Widget_Playback_Fisheye::segmentFor(const PlaybackRecordSegment &unclipped, PlaybackRecordSegment &shown) const
{
    // The uncut span is kept for the size calculation at the end; the cuts work on a copy.
    const FisheyeRecordSpan whole = feSpanOf(unclipped);
    FisheyeRecordSpan span = whole;
    if (clipsToPlayWindow() && !clipToPlayWindow(span, m_playBegin, m_playEnd))
        return false;
    if (!clampToSearchWindow(span, m_searchBegin, m_searchEnd))
        return false;
    // clampToSearchWindow scaled the size against a span that was already cut to the play window,
    // so the share is worked out again from the whole record. 3600000 bytes over one hour, cut to
    // 60 seconds, give 60000.
    if (clipsToPlayWindow())
        span.size = scaledSize(whole.size, span.begin.secsTo(span.end), whole.begin.secsTo(whole.end));
    // Type, colour and detail bytes come from the received record; times and size are then
    // replaced by the cut ones.
    shown = unclipped;
    feApplySpan(shown, span);
    return true;
}

// ---- the search ------------------------------------------------------------------------

void Widget_Playback_Fisheye::searchRecFile(ydChannelData *channel, int windowIndex, const QDateTime &begin,
                                            const QDateTime &end, int streamChoice)
{
    // The previous result goes before the checks below, so a search that cannot start does not
    // leave old records for rebuildTimeLine to draw.
    m_received.clear();
    m_finished = 0;
    button("fisheyeBtn")->hide();
    if (m_sidePicker)
        m_sidePicker->hide();
    if (m_ptz)
        m_ptz->hide();
    // Has to run before the new request is added, as it empties the whole list of pending
    // searches.
    StopWaitForDialg();

    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    DeviceIteminfo *device = env->deviceOfChannel(channel);
    if (!device || !device->connection())
        return;
    m_searchDevice = device;
    m_streamChoice = streamChoice;
    m_channel = channel;
    // In mode 0 the two buttons keep the state they have.
    if (m_mode != 0) {
        button("captureBtn")->setEnabled(env->may(PlaybackRight::Capture, channel));
        button("recordBtn")->setEnabled(env->may(PlaybackRight::Record, channel));
    }
    // Owned locally until the device has accepted the search, so an early return frees it.
    auto pending = std::make_unique<Pending>();
    pending->context.receiver = this;
    pending->context.windowIndex = windowIndex;
    pending->context.flag = 0;
    pending->context.deviceId = QString::number(device->m_id);
    pending->context.recordType = quint32(kFsAllTypes);
    pending->context.recordTypeEx = QJsonArray{kFsAllTypes};
    pending->device = device;

    m_windowIndex = windowIndex;
    m_window->setWindowIndex(windowIndex);
    m_window->setChannel(channel);
    m_rows->clearRecords(windowIndex);
    const bool koral = playbackControlFlags().customerKoral;
    // In the customerKoral build the device's m_aiPlaybackStreamType decides together with the
    // choice. Choice 1 means the main stream when that value is 0 and the sub stream otherwise;
    // another choice gives the opposite.
    bool main = streamChoice == 1;
    // That build lets the device say which stream its event playback uses.
    if (koral)
        main = streamChoice == 1 ? device->m_aiPlaybackStreamType == 0 : device->m_aiPlaybackStreamType != 0;
    m_streamText = main ? QStringLiteral("main stream") : QStringLiteral("sub stream");
    m_searchBegin = begin;
    m_searchEnd = end;
    // Here the search covers the whole day, while the begin that was asked for is kept below as
    // the time to seek to.
    if (koral && m_mode == kFsFaceListMode) {
        m_searchBegin = QDateTime(begin.date(), QTime(0, 0, 0));
        m_searchEnd = QDateTime(begin.date(), QTime(23, 59, 59));
    }
    m_seekTime = begin.time();
    qDebug() << "Widget_Playback_Fisheye::searchRecFile" << feTimeText(begin);

    // The channel passes through quint32 so that it cannot be written as a negative number.
    QJsonObject request{{QStringLiteral("channel"), qint64(quint32(channel->channelIndex()))},
                        {QStringLiteral("record type"), kFsAllTypes},
                        {QStringLiteral("record type ex"), QJsonArray{kFsAllTypes}},
                        {QStringLiteral("stream type"), m_streamText},
                        {QStringLiteral("begin time"), feTimeText(m_searchBegin)},
                        {QStringLiteral("end time"), feTimeText(m_searchEnd)}};
    // Asked for just where the device says it can answer with details.
    if (device->paramWrap() && device->paramWrap()->supportNewRecordDetail())
        request[QStringLiteral("detail info")] = true;
    if (device->m_portType != kFsMediaPortProtocol) {
        request[QStringLiteral("fusion type")] = 1;
        request[QStringLiteral("record type arr")] = QJsonArray{QStringLiteral("all")};
    }
    pending->serial = g_nextFisheyeSearch++;
    ydTaskParam t;
    t.receiver = this;
    t.user = reinterpret_cast<void *>(pending->serial);
    t.json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    // The handle is needed to stop the search later, and its number also marks the row and
    // m_session.
    pending->handle = device->connection()->searchRecordByDay(t);
    m_searchHandle = pending->handle;
    // Without a handle no search is running: nothing is added to m_pending and m_session keeps its
    // value.
    if (!pending->handle)
        return;
    m_session = quint64(quintptr(pending->handle));
    m_pending.push_back(std::move(pending));
}

void Widget_Playback_Fisheye::StopWaitForDialg()
{
    // The device is held by a QPointer, so a device deleted meanwhile is skipped instead of being
    // called.
    for (const auto &p : m_pending)
        if (p->handle && p->device && p->device->connection())
            p->device->connection()->stopRecordSearch(p->handle);
    // After this, late answers match no serial in customEvent and are dropped there.
    m_pending.clear();
}

void Widget_Playback_Fisheye::customEvent(QEvent *event)
{
    // The type must be checked before the cast below, which is valid for this kind of event alone.
    if (int(event->type()) != DevEventType::RecordSearchByDay)
        return;
    auto *d = static_cast<QDevDataEvent *>(event);
    const quintptr serial = reinterpret_cast<quintptr>(d->user);
    Pending *pending = nullptr;
    // The user value is compared as a number and is not followed as an address, so an old one does
    // no harm.
    for (const auto &p : m_pending)
        if (p->serial == serial)
            pending = p.get();
    const bool hasPayload = d->data != nullptr;
    const QByteArray payload = hasPayload ? d->payload() : QByteArray();
    // The end of a search: an event without text or an empty object.
    Json::Value v;
    // An event without data counts as the end before anything is parsed; with data, the text "{}"
    // counts as the end.
    const bool endMarker = !hasPayload || (ydjson::parse(payload.constData(), size_t(payload.size()), v) &&
                                           v.isObject() && v.empty());
    if (!pending) {
        // An answer of a search already stopped: its copy goes back.
        if (!endMarker)
            playbackrecords::dropRecord(playbackrecords::parseDayResult(hasPayload, payload));
        return;
    }
    if (endMarker) {
        // Each search empties the list before adding itself, so one end marker is enough.
        // searchEnded clears m_pending and frees the object behind `pending`, which must not be
        // used afterwards.
        ++m_finished;
        if (m_finished >= int(m_pending.size()))
            searchEnded();
        return;
    }
    recordResult(pending, payload);
}

void Widget_Playback_Fisheye::recordResult(Pending *pending, const QByteArray &payload)
{
    const playbackrecords::DayResult r = playbackrecords::parseDayResult(true, payload);
    if (r.kind != playbackrecords::DayResult::Record)
        return;
    PlaybackRecordSegment s;
    s.index = r.index;
    s.unionFlag = r.hasUnionFlag ? r.unionFlag : 0;
    // How many detail bytes belong to the record depends on its union flag. Without a copy number,
    // or with a block size of zero, the detail stays empty.
    const int block = playbackrecords::detailBlockSize(s.unionFlag);
    if (r.copyNumber != 0 && block > 0)
        playbackrecords::RecordCopies::instance()->take(r.copyNumber, s.detail, block);
    // The view keeps the detail bytes and downloads by time only: the device
    // layer's copy goes back as soon as its bytes are read.
    playbackrecords::dropRecord(r);
    // These three fields repeat what the search asked for; the record's own type goes into
    // rsp.type further down.
    s.recordType = pending->context.recordType;
    s.recordTypeEx = pending->context.recordTypeEx;
    s.recordTypeArr = pending->context.recordTypeArr;
    const RecordSubTypes sub{{r.newType[0], r.newType[1], r.newType[2], r.newType[3]}};
    // Names sent by the device take precedence over the numeric type and its subtypes.
    s.colour = r.hasRecordTypeArr ? recordNameColor(feJoinedNames(r.recordTypeArr)) : recordTypeColor(r.type, sub);
    s.rsp.size = 56;
    s.rsp.type = r.type;
    for (int i = 0; i < 4; ++i)
        s.rsp.newType[i] = r.newType[size_t(i)];
    if (r.begin.isValid() && r.end.isValid()) {
        feApplySpan(s, FisheyeRecordSpan{r.begin, r.end, r.size});
    } else {
        s.rsp.recordSize = quint32(std::min<quint64>(r.size, 0xFFFFFFFFu));
    }
    // Stored uncut, because rebuildTimeLine cuts it afresh each time the play window grows. A
    // record without valid times is kept here too but is not drawn.
    m_received.append(s);
    PlaybackRecordSegment shown;
    if (!r.begin.isValid() || !r.end.isValid() || !segmentFor(s, shown))
        return;
    const int row = pending->context.windowIndex;
    m_rows->setRowSession(row, quint64(quintptr(pending->handle)));
    m_rows->setRecordInfo(row, shown);
}

void Widget_Playback_Fisheye::searchEnded()
{
    // Comes first because the second attempt below starts a new search, and because the finished
    // one needs no further answers.
    StopWaitForDialg();
    m_window->setPlayParams(feTimeText(m_searchBegin), feTimeText(m_searchEnd), m_streamText, kFsAllTypes,
                            QJsonValue(QJsonArray{kFsAllTypes}));
    if (m_rows->recordCount(0) < 1) {
        // The second attempt runs with stream choice 2, which makes this condition false the next
        // time, so it cannot repeat itself endlessly.
        if (m_mode == kFsFaceListMode && m_streamChoice == 1) {
            searchRecFile(m_channel, m_window->windowIndex(), m_searchBegin, m_searchEnd, 2);
            return;
        }
        toast(kFsToastNothingFound);
        emit getRecSuccess(false);
        return;
    }
    if (!m_channel)
        return;
    if (!YdPlaybackEnv::instance()->may(PlaybackRight::Playback, m_channel)) {
        toast(kFsToastNoPlaybackRight);
        return;
    }
    m_window->setHasRecords(true);
    // The qualified name calls the Widget_Playback_Video version directly, even where
    // PlaybackTabVideo has one of its own.
    m_window->Widget_Playback_Video::play();
    if (playbackControlFlags().customerKoral)
        m_window->seekTo(m_seekTime.isValid() ? m_seekTime : m_playBegin.time());
    showPlay(true);
    emit getRecSuccess(true);
}

// ---- one event without a search --------------------------------------------------------

void Widget_Playback_Fisheye::playEventRecord(ydChannelData *channel, const recordInfo &record,
                                             const QDateTime &begin, const QDateTime &end,
                                             const PlaybackLocalFile *local)
{
    m_searchBegin = begin;
    m_searchEnd = end;
    m_windowIndex = 0;
    m_window->setWindowIndex(0);
    m_window->setChannel(channel);
    button("fisheyeBtn")->hide();
    if (m_sidePicker)
        m_sidePicker->hide();

    // The record's given range serves as search window and as span, so the same clamping rules
    // apply as for a found record.
    FisheyeRecordSpan span{begin, end, record.size};
    if (!clampToSearchWindow(span, m_searchBegin, m_searchEnd))
        return;
    PlaybackRecordSegment s;
    s.index = record.index;
    s.unionFlag = record.unionFlag;
    // Flag 1 keeps 64 bytes, flag 2 keeps 84 and other flags keep 92; a shorter descriptor is
    // taken as it is.
    const int block = record.unionFlag == 1 ? 64 : record.unionFlag == 2 ? 84 : 92;
    s.detail = record.descriptor.left(block);
    s.copyNumber = record.copyNumber;
    s.recordType = record.recordType;
    s.recordTypeEx = record.recordTypeEx;
    s.recordTypeArr = record.recordTypeNames;
    s.rsp.size = 56;
    s.rsp.type = record.recordType;
    for (int i = 0; i < 4; ++i)
        s.rsp.newType[i] = record.subTypes[i];
    feApplySpan(s, span);
    if (m_window->isRemote()) {
        const RecordSubTypes sub{{record.subTypes[0], record.subTypes[1], record.subTypes[2], record.subTypes[3]}};
        s.colour = record.recordTypeNames.isNull() ? recordTypeColor(record.recordType, sub)
                                                   : recordNameColor(record.recordTypeNames);
    } else {
        if (local)
            m_window->localFiles().append(*local);
        // For a local recording the lookup supplies the colour and also replaces the type that was
        // set above.
        const LocalEventColour c = localEventTypeColor(int(record.recordType));
        s.colour = c.colour;
        s.rsp.type = c.recordType;
        m_window->resetTimeCtrlBarRespone();
    }
    // Cleared first so that the row holds this event alone and the count below speaks for it.
    m_rows->clearRecords(0);
    m_rows->setRecordInfo(0, s);
    m_window->setPlayParams(feTimeText(begin), feTimeText(end), QStringLiteral("main stream"), kFsAllTypes,
                            QJsonValue(QJsonArray{kFsAllTypes}));
    if (m_rows->recordCount(0) > 0) {
        m_window->setHasRecords(true);
        m_window->Widget_Playback_Video::play();
        showPlay(true);
        emit getRecSuccess(true);
    } else {
        toast(kFsToastNothingFound);
        emit getRecSuccess(false);
    }
}

// ---- the play window -------------------------------------------------------------------

void Widget_Playback_Fisheye::jumpTo(const QDateTime &u)
{
    // A time without a recording, or a window that is not open, leaves playback where it is.
    if (!m_timeCtrl->hasRecordAt(0, u.time()) || !m_window->m_open)
        return;
    // Playback is started before the seek, so a jump from the paused state goes on playing at the
    // new position.
    if (!m_showsPause)
        playOrPause();
    m_window->seekTo(u.time());
}

void Widget_Playback_Fisheye::rebuildTimeLine()
{
    // Playback is paused before its row is emptied and filled again.
    m_window->playControl(QStringLiteral("pause"));
    m_rows->clearRecords(m_window->windowIndex());
    // Starts from the uncut records: a record that lay outside the old window can appear now, and
    // a shortened one can become longer.
    for (const PlaybackRecordSegment &s : m_received) {
        qDebug() << "start time: " << s.rsp.start() << " end time: " << s.rsp.end();
        PlaybackRecordSegment shown;
        if (segmentFor(s, shown))
            m_rows->setRecordInfo(0, shown);
    }
    // Playback continues in both cases: it is started when the button shows play and resumed when
    // it shows pause.
    if (!m_showsPause)
        playOrPause();
    else
        m_window->resumeNormal();
}

void Widget_Playback_Fisheye::changeAdd30()
{
    // The row gives a time of day, and the date comes from the window, which lies within one day.
    const QDateTime t(m_playBegin.date(), m_rows->curTime(0));
    // With more than 50 seconds left the jump fits without widening: at 12:00:00 in a window
    // ending at 12:01:00 it goes to 12:00:30.
    if (t.secsTo(m_playEnd) > 50) {
        jumpTo(t.addSecs(30));
        return;
    }
    // The extra 10 seconds make the jump below possible near the end. With 0 seconds left, 30 more
    // would give exactly 30, which fails the test "more than 30"; 40 passes it.
    QDateTime end = m_playEnd.addSecs(t.secsTo(m_playEnd) < 10 ? 40 : 30);
    // Counted from the event's begin. For an event at 12:00:00 and a window end of 12:09:50, the
    // new end would be 620 seconds away and is refused.
    if (m_eventBegin.secsTo(end) > kPlayWindowLimit) {
        toast(kFsToastWindowLimit);
        return;
    }
    if (end.date() != m_eventBegin.date())
        end = QDateTime(m_eventBegin.date(), QTime(23, 59, 59));
    m_playEnd = end;
    rebuildTimeLine();
    // Asked again because the cut at midnight may have added less than 30 seconds.
    if (t.secsTo(m_playEnd) > 30)
        jumpTo(t.addSecs(30));
}

void Widget_Playback_Fisheye::changeMinus30()
{
    const QDateTime t(m_playBegin.date(), m_rows->curTime(0));
    // The 31 keeps the target at least one second inside the window. In a window from 11:59:30 the
    // position 12:00:00 is 30 seconds in, so the window first grows to 11:59:00 and the jump then
    // lands on 11:59:30.
    if (m_playBegin.secsTo(t) >= 31) {
        jumpTo(t.addSecs(-30));
        return;
    }
    QDateTime begin = m_playBegin.addSecs(-30);
    // An event of one instant has no end: the limit counts from its begin.
    const QDateTime eventEnd = m_eventEnd.isValid() ? m_eventEnd : m_eventBegin;
    if (begin.secsTo(eventEnd) > kPlayWindowLimit) {
        // At the limit the window stays as it is and playback goes to its begin, so the button
        // still has an effect.
        if (!m_showsPause)
            playOrPause();
        m_window->seekTo(m_playBegin.time());
        toast(kFsToastWindowLimit);
        return;
    }
    if (begin.date() != eventEnd.date())
        begin = QDateTime(eventEnd.date(), QTime(0, 0, 0));
    m_playBegin = begin;
    rebuildTimeLine();
    // The cut at midnight may have left too little room, in which case the window has grown but
    // the position stays.
    if (m_playBegin.secsTo(t) >= 31)
        jumpTo(t.addSecs(-30));
}
