// The Basic tab's clipping and downloads: two marks on the time line bound
// a range of the checked rows' channels, the current window's record files
// or local files are offered for download; each is confirmed in a download
// window and handed to the backup list by a signal, as values.
#include "widget_basic_playback.h"

#include "app_utils.h"
#include "date_text.h"
#include "deviceiteminfo.h"
#include "language_text.h"
#include "playbackenv.h"
#include "playbacktimelinerows.h"
#include "widget_playback_timectrl.h"
#include "widget_playback_video.h"
#include "ydchanneldata.h"
#include "ydclientsvgpushbtn.h"
#include "yddatetimeedit.h"

namespace {

constexpr int kTabTipClip = 41;
constexpr int kTabTipSaveClip = 221;
constexpr int kTabToastCannotClip = 1060;
constexpr int kTabToastEqualMarks = 1069;
constexpr int kTabToastNoDownloadRight = 2426;
constexpr int kTabToastNothingToDownload = 623;
constexpr int kTabToastNoRecords = 766;

// Only the maker's SDK, Dahua and Hikvision devices cut recordings.
bool tab_canClip(const ydChannelData *channel)
{
    // A channel without a device gets family 4, which is none of the three accepted values, so it
    // is refused in the same way as a device that cannot cut.
    const DeviceIteminfo *device = YdPlaybackEnv::instance()->deviceOfChannel(channel);
    const int family = device ? device->sdkType() : 4;
    return family == 0 || family == 1 || family == 2;
}

} // namespace

ydChannelData *widget_basic_playback::channelOfWindow(int number) const
{
    Widget_Playback_Video *w = windowOfIndex(number);
    return w ? w->getChannel() : nullptr;
}

// The day the rows were searched for wins over the calendar's selection, because the operator may
// have picked another day since and the marks lie on the rows shown.
QDate widget_basic_playback::rowsDay() const
{
    const QDate searched = m_rows->searchDate();
    return searched.isValid() ? searched : m_calendar->selectedDate();
}

QString widget_basic_playback::streamTypeOfWindow(int number) const
{
    Widget_Playback_Video *w = windowOfIndex(number);
    return w ? w->streamTypeCode() : QString();
}

// Builds one window's request from plain values, so the result no longer depends on the marks once
// the time line is reset. Both marks are placed on the same day, so a clip cannot run past
// midnight.
YdDownload_Cut widget_basic_playback::clipRequest(int n, const QDate &day, const QTime &a, const QTime &b) const
{
    YdDownload_Cut c;
    c.window = n;
    // The marks may be set in either order: a at 10:30 and b at 10:10 give first 10:10 and last
    // 10:30.
    const QTime first = b < a ? b : a, last = b < a ? a : b;
    const QString fmt = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    c.beginTime = dateTimeTextToDevTime(formatDateTime(QDateTime(day, first), fmt));
    c.endTime = dateTimeTextToDevTime(formatDateTime(QDateTime(day, last), fmt));
    c.channel = channelOfWindow(n);
    c.segments = m_rows->recordList(n);
    c.streamType = streamTypeOfWindow(n).toInt();
    c.session = m_rows->rowSession(n);
    c.size = 0;
    return c;
}

void widget_basic_playback::onBtnClipVideoClicked()
{
    // The button has two roles. The first click enters clip mode and returns; the next one reads
    // the marks and offers the download.
    if (!m_clipMode) {
        m_clipMode = true;
        m_clipIcon = QStringLiteral("preview/SaveView");
        setIcon(m_buttons[ClipVideo], m_clipIcon);
        m_buttons[ClipVideo]->setToolTip(languageText(kTabTipSaveClip));
        m_timeLine->setClipMode(true);
        m_timeLine->startClipSelection();
        return;
    }
    const QDate day = rowsDay();
    const quint64 mask = m_timeLine->checkedRowMask();
    const QTime a = m_timeLine->clipStartTime(), b = m_timeLine->clipEndTime();
    QList<YdDownload_Cut> clips;
    if (m_timeLine->isCompact()) {
        const int n = m_timeLine->currentRow();
        ydChannelData *channel = channelOfWindow(n);
        if (!channel)
            return;
        if (!tab_canClip(channel)) {
            toast(kTabToastCannotClip);
            return;
        }
        // With a single row, equal marks are reported and clip mode stays on, so the operator can
        // move a mark and try again.
        if (a == b) {
            toast(kTabToastEqualMarks);
            return;
        }
        clips << clipRequest(n, day, a, b);
    } else {
        for (int i = 0; i < m_windows.size(); ++i) {
            ydChannelData *channel = channelOfWindow(i);
            // The mask has 64 bits and a shift by 64 or more is undefined, so the test for i >= 64
            // has to stand before the shift. A mask of binary 101 takes windows 0 and 2, provided
            // they have records and a channel.
            if (m_rows->recordCount(i) == 0 || (i >= 64 || !(mask & (quint64(1) << i))) || !channel)
                continue;
            // One checked channel that cannot be cut gives up the whole request, including the
            // clips already collected. The return skips the reset, so the marks remain.
            if (!tab_canClip(channel)) {
                toast(kTabToastCannotClip);
                return;
            }
            // Equal marks add nothing here. The list then stays empty, openClipDownload returns at
            // once and clip mode ends without a message.
            if (a == b)
                continue;
            clips << clipRequest(i, day, a, b);
        }
    }
    openClipDownload(clips);
    resetVideoClipRespone();
}

void widget_basic_playback::resetVideoClipRespone()
{
    m_clipMode = false;
    m_clipIcon = QStringLiteral("playback/Cut");
    setIcon(m_buttons[ClipVideo], m_clipIcon);
    m_buttons[ClipVideo]->setToolTip(languageText(kTabTipClip));
    m_timeLine->reset();
}

// Playback and download rights are both needed. A refused clip brings its own message and is left
// out, while the others still go to the download window.
void widget_basic_playback::openClipDownload(QList<YdDownload_Cut> clips)
{
    YdPlaybackEnv *env = YdPlaybackEnv::instance();
    QList<YdDownload_Cut> items;
    for (const YdDownload_Cut &c : clips) {
        if (!env->may(PlaybackRight::Playback, c.channel) || !env->may(PlaybackRight::Download, c.channel)) {
            const QString text = languageText(kTabToastNoDownloadRight);
            // A translation may lack the %1 place for the channel name. QString::arg would then
            // log a warning, so the text is shown as it is.
            env->showMessage(text.contains(QLatin1String("%1")) ? text.arg(c.channel ? c.channel->name() : QString())
                                                                : text,
                             false);
            continue;
        }
        items << c;
    }
    if (items.isEmpty())
        return;
    PlaybackDownloadDialogs *dialogs = PlaybackDownloadDialogs::instance();
    if (dialogs->clipSizeMiB(items) <= 0) {
        toast(kTabToastNothingToDownload);
        return;
    }
    ClipMap chosen;
    bool privateType = false;
    // The signal goes out on the answer 1; with another answer the chosen clips are dropped.
    if (dialogs->confirmClips(this, items, chosen, privateType) == 1)
        emit SendBackupByTimeCutSig(chosen, privateType);
}

void widget_basic_playback::onBtnDownloadClicked()
{
    Widget_Playback_Video *w = m_current;
    if (!w)
        return;
    // The count comes from the same source that is handed on below: the rows' record list for a
    // remote window, the window's own files otherwise.
    const int n = w->isRemote() ? m_rows->recordCount(w->windowIndex()) : w->localFiles().size();
    if (n <= 0) {
        toast(kTabToastNoRecords);
        return;
    }
    if (w->isRemote())
        openFileDownload(w, m_rows->recordList(w->windowIndex()), m_rows->rowSession(w->windowIndex()));
    else
        openLocalFileBackup(w, w->localFiles());
}

void widget_basic_playback::openFileDownload(Widget_Playback_Video *w, const QList<recfile_info_t> &files,
                                             session_id session)
{
    ydChannelData *channel = w->getChannel();
    if (!channel)
        return;
    RecordFileMap chosen;
    bool privateType = false;
    if (PlaybackDownloadDialogs::instance()->confirmFiles(this, channel, files, session, chosen, privateType) == 1)
        emit SendBackupByFileSig(channel, chosen, session, privateType);
}

void widget_basic_playback::openLocalFileBackup(Widget_Playback_Video *w, const QList<PlaybackLocalFile> &files)
{
    ydChannelData *channel = w->getChannel();
    if (!channel)
        return;
    LocalFileMap chosen;
    if (PlaybackDownloadDialogs::instance()->confirmLocalFiles(this, channel, files, chosen) == 1)
        emit SendLocalBackupByFileSig(channel, chosen);
}
