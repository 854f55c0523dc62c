/*
 * Plays the recording of one event, taken either from a device by a day search or from a local
 * file. searchRecFile starts the search and returns; its answers arrive later in customEvent,
 * which collects the records in row 0 of m_rows and starts playback when the search closes.
 * playLocalRecord skips the search and plays at once. Both routes end in report, which emits
 * getRecSuccess. setTimeRange has to be called before the search closes, because playback and
 * seekTo work from that range, not from the searched one.
 */
#include "eventrecordwindow.h"

#include "devevents.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbackenv.h"
#include "skin_paths.h"
#include "widget_playback_video.h"
#include "ydchanneldata.h"
#include "yddev.h"
#include "yddevparamwrap.h"
#include "ydlocalrecordfileinfo.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QJsonValue>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>

namespace {

constexpr int kEvwTextDownload = 73;
// Shared by all windows, so two searches do not carry the same serial. It starts at 1, which keeps
// the user pointer made from it from being null.
std::atomic<quintptr> g_evwNextSearch{1};

} // namespace

EventRecordWindow::EventRecordWindow(QWidget *parent) : EventRecordPlayer(parent)
{
    setObjectName(QStringLiteral("EventRecordWindow"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_video = new Widget_Playback_Video(this, &m_current);
    m_video->setWindowIndex(0);
    m_video->setTimeCtrl(&m_rows);
    layout->addWidget(m_video, 1);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    m_download = new QPushButton(languageText(kEvwTextDownload), this);
    m_download->setObjectName(QStringLiteral("tablebtn"));
    m_download->setIcon(QIcon(imagePath(QStringLiteral("playback/Download"))));
    m_download->setMinimumHeight(30);
    bar->addWidget(m_download);
    layout->addLayout(bar);
    connect(m_download, &QPushButton::clicked, this, &EventRecordPlayer::sendDownloadSig);
}

EventRecordWindow::~EventRecordWindow()
{
    // Search and player are stopped while m_rows and m_current, to which the player was given
    // pointers, still exist.
    stopSearch();
    m_video->stop();
}

void EventRecordWindow::setTimeRange(const QDateTime &begin, const QDateTime &end)
{
    m_begin = begin;
    m_end = end;
}

void EventRecordWindow::stopPlayback() { m_video->stop(); }

void EventRecordWindow::stopSearch()
{
    // The search is stopped on the connection that started it, so this has to run before m_device
    // changes. The handle is dropped even when the connection is gone, and a second call does
    // nothing.
    if (m_search && m_device && m_device->connection())
        m_device->connection()->stopRecordSearch(m_search);
    m_search = nullptr;
}

void EventRecordWindow::report(bool ok)
{
    // Only the first outcome is sent; the failure and success paths can therefore call this
    // without checking one another.
    if (m_reported)
        return;
    m_reported = true;
    emit getRecSuccess(ok);
}

void EventRecordWindow::searchRecFile(ydChannelData *channel, int flag, const QDateTime &begin, const QDateTime &end,
                                      bool mainStream)
{
    Q_UNUSED(flag);
    // The former search ends and its records go before the new channel is taken over, so the
    // records of two searches do not mix in row 0.
    stopSearch();
    m_rows.clearRecords(0);
    m_channel = channel;
    m_mainStream = mainStream;
    m_searchBegin = begin;
    m_searchEnd = end;
    m_video->setRecordMode(true);
    m_video->setChannel(channel);
    m_device = channel ? YdPlaybackEnv::instance()->deviceOfChannel(channel) : nullptr;
    if (!m_device || !m_device->connection()) {
        report(false);
        return;
    }
    playbackrecords::DaySearchOptions o;
    o.channel = quint32(channel->channelIndex());
    o.recordType = 4294967295u;
    o.streamType = mainStream ? QStringLiteral("main stream") : QStringLiteral("sub stream");
    // The search covers a single calendar day: the date comes from begin, and end adds only its
    // time of day.
    o.date = begin.date();
    o.beginTime = begin.time();
    o.endTime = end.time();
    if (const YdDevParamWrap *wrap = m_device->paramWrap()) {
        o.httpApiDevice = wrap->isHttpApi;
        o.detailInfo = wrap->supportNewRecordDetail();
    }
    // The serial travels with the request as its user pointer and comes back in every answer,
    // where customEvent compares it.
    m_serial = g_evwNextSearch++;
    ydTaskParam t;
    t.receiver = this;
    t.user = reinterpret_cast<void *>(m_serial);
    t.json = playbackrecords::daySearchJson(o);
    m_search = m_device->connection()->searchRecordByDay(t);
    // Without a handle no answer would be accepted, so the failure is reported here.
    if (!m_search)
        report(false);
}

void EventRecordWindow::customEvent(QEvent *event)
{
    // The cast below holds only for this event type.
    if (int(event->type()) != DevEventType::RecordSearchByDay)
        return;
    auto *d = static_cast<QDevDataEvent *>(event);
    const playbackrecords::DayResult r = playbackrecords::parseDayResult(d->data != nullptr, d->payload());
    // Answers of an earlier search, or ones still queued when the search was stopped, are not
    // used. They are parsed first all the same, because a record in them has to go through
    // dropRecord.
    if (reinterpret_cast<quintptr>(d->user) != m_serial || !m_search) {
        playbackrecords::dropRecord(r);
        return;
    }
    if (r.kind == playbackrecords::DayResult::Record) {
        PlaybackSearchRequest request;
        request.receiver = this;
        request.windowIndex = 0;
        request.channel = m_channel ? quint64(m_channel->channelIndex()) : 0;
        request.recordType = 4294967295u;
        playbackrecords::SegmentOptions options;
        options.day = m_searchBegin.date();
        options.beginOfDay = m_searchBegin.time();
        options.endOfDay = m_searchEnd.time();
        PlaybackRecordSegment segment;
        // A record that takeRecord turns down is left out, so a search can close with no rows
        // although records came in.
        if (playbackrecords::takeRecord(r, request, options, segment))
            m_rows.setRecordInfo(0, segment);
        return;
    }
    // Record answers have returned above; of the remaining kinds only Closed ends the search, and
    // others are passed over while it goes on.
    if (r.kind != playbackrecords::DayResult::Closed)
        return;
    stopSearch();
    if (m_rows.recordCount(0) == 0) {
        report(false);
        return;
    }
    m_video->setPlayParams(playbackrecords::timeText(m_begin), playbackrecords::timeText(m_end),
                           m_mainStream ? QStringLiteral("main stream") : QStringLiteral("sub stream"), 4294967295LL,
                           QJsonValue());
    m_video->setHasRecords(true);
    report(m_video->play());
}

void EventRecordWindow::playLocalRecord(ydChannelData *channel, const recordInfo &record, const QDateTime &begin,
                                        const QDateTime &end, const YdLocalRecordFileInfo *file)
{
    m_channel = channel;
    m_video->setRecordMode(false);
    m_video->setChannel(channel);
    PlaybackLocalFile f;
    f.filePath = record.localFilePath;
    f.channelId = channel ? qint64(channel->id()) : 0;
    // The file's own times are used when its details are given; otherwise the file is taken to
    // span exactly the requested range. Either way the play parameters below hold the requested
    // range.
    f.StartTime = file ? file->startTime : begin;
    f.EndTime = file ? file->endTime : end;
    f.SaveStartTime = f.StartTime;
    f.SaveTime = f.EndTime;
    f.recordType = int(record.recordType);
    if (file) {
        f.groupDevId = qint64(file->groupDevId);
        f.factory = file->factory;
    }
    m_video->localFiles() << f;
    m_video->setPlayParams(playbackrecords::timeText(begin), playbackrecords::timeText(end), QString(), 4294967295LL,
                           QJsonValue());
    report(m_video->play());
}

// With a range beginning at 10:00:00, position 90 seeks to 10:01:30. The player gets a time of day
// without a date, and nothing happens until a valid begin has been set.
void EventRecordWindow::seekTo(int position)
{
    // -1 keeps the played place; a position is seconds into the played range.
    if (position >= 0 && m_begin.isValid())
        m_video->seekTo(m_begin.addSecs(position).time());
}

QString EventRecordWindow::channelTitle() const { return m_channel ? m_channel->name() : QString(); }

// Looks for a found record whose begin and end both equal the given times exactly; a copy number
// of 0 rules a record out. The first match fills out, which stays untouched when the result is
// false.
bool EventRecordWindow::foundCopy(const QDateTime &begin, const QDateTime &end, FoundCopy &out) const
{
    for (const PlaybackRecordSegment &s : m_rows.recordList(0)) {
        if (s.copyNumber == 0 || s.beginTime() != begin || s.endTime() != end)
            continue;
        out.index = s.index;
        out.unionFlag = s.unionFlag;
        out.detail = s.detail;
        out.copyNumber = s.copyNumber;
        return true;
    }
    return false;
}
