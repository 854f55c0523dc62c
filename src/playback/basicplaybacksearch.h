#pragma once
// The search road of the basic playback tab, device recordings: the month
// marks of the chosen channels, the day search of every chosen channel into
// its window's time-line row, the end of a search (has-records marks and the
// messages of an empty or partial result, the channels that were refused)
// and the search time-out. The tab's widgets (calendar, options, buttons)
// hand their choices in and follow the signals.
//
// Every result event carries the request it answers; a request leaves the
// map when its search is cleared, and an event whose request is no longer
// there is ignored (its record copy is given back).
//
// Local record mode searches the client's own recordings in the "Local"
// database instead: the kinds recorded on each day of a month for the
// calendar (a day is marked when one of them is a kind the record-type boxes
// choose) and a channel's files of the day for its window. Each query answers through a
// holder of its own that carries the search's number and the whole list the
// database thread filled; the list is read on the GUI thread only after the
// answer arrived, and the answer of a cleared search is dropped.

#include "playbackrecords.h"
#include "ydlocalalarmtable.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QPair>
#include <QSet>
#include <QTimer>

#include <array>
#include <functional>
#include <bitset>
#include <memory>

class DeviceIteminfo;
class YdLocalRecordFileInfo;
class PlaybackTimeRows;
class Widget_Playback_Video;
class ydChannelData;

class BasicPlaybackSearch : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 30000;

    explicit BasicPlaybackSearch(QObject *parent = nullptr);
    ~BasicPlaybackSearch() override;

    // What the tab's widgets give the road.
    struct Options {
        // The chosen record types as a recorder numbers them, and as a
        // camera does.
        quint32 recordType = 4294967295u;
        quint32 cameraRecordType = 4294967295u;
        QJsonArray recordTypeEx;
        QJsonArray recordTypeArr;
        QTime beginTime{0, 0, 0}, endTime{23, 59, 59};
        bool subStream = false;
        // The sub stream as the options offer it to a device that cannot
        // page its records (the device-login options give it the main
        // stream only).
        bool subStreamWithoutPaging = false;
        // Local-record mode: the kinds the record-type boxes choose. 100
        // searches the scheduled recordings, 200 the manual ones; the alarm
        // recordings are searched for the alarm kinds among them.
        QList<int> localKinds{100, 200};
        // Local-record mode: the record kinds the boxes choose (bit t of word
        // 0 for kind t, of word 1 for kind 64 + t; 41 scheduled, 40 manual),
        // for the calendar's marks.
        std::array<quint64, 2> localTypes{{~quint64(0), ~quint64(0)}};
    };
    void setWindows(const QList<Widget_Playback_Video *> &windows) { m_windows = windows; }
    void setTimeRows(PlaybackTimeRows *rows) { m_rows = rows; }
    void setOptions(const Options &o) { m_options = o; }
    void setSelectedDate(const QDate &d) { m_selected = d; }
    void setCurrentMonth(const QDate &d) { m_month = d; }
    void setPersianCalendar(bool on) { m_persian = on; }
    // The channels checked in the tree, in the tree's order.
    void setChosenChannels(const QList<ydChannelData *> &channels) { m_chosen = channels; }
    void setSyncMode(bool on) { m_sync = on; }
    // The calendar's shown range, its first and last shown date: the local
    // month marks stay inside it (a Persian month shows the end of one
    // Gregorian month and the start of the next). Unset: whole months.
    void setShownRange(const QDate &first, const QDate &last)
    {
        m_shownFirst = first;
        m_shownLast = last;
    }
    // Whether the synchronous session is open now.
    void setSyncSessionProbe(std::function<bool()> probe) { m_syncSession = std::move(probe); }
    void setTimeoutInterval(int ms) { m_timeout.setInterval(ms); }
    // Device recordings (true, the start) or the client's local recordings.
    void setRemoteMode(bool on) { m_remote = on; }
    bool remoteMode() const { return m_remote; }

    // ---- the road ----
    void searchCalendarRecFilesByMonth();
    // A channel checked (or unchecked) in the tree.
    void searchRecFilesByMonth(ydChannelData *channel, bool bclear, bool checked);
    bool searchRecFilesByDay();
    bool searchChannel(ydChannelData *channel, int windowIndex, const QString &streamOverride);
    // A channel dropped on the window of `windowIndex`: the earlier search is
    // cleared, the window's row emptied and the channel searched into it
    // (search kind 2). True when the search started.
    bool searchDropped(ydChannelData *channel, int windowIndex);
    void finishSearch();
    void clearSearchRequests();
    // The page's time-out: the search ends as if every answer had come.
    void searchTimeOut();
    // The grid toggled the one-window layout (`oneWindow` true when it
    // entered it) with `current` as its current window: with the build
    // option, the one window plays the main stream and the grid its saved
    // stream again. The window is searched anew for the target stream and
    // resumes where it stopped when the search ends. True when it started.
    bool switchStream(Widget_Playback_Video *current, bool oneWindow);
    bool streamSwitchPending() const { return m_streamSwitch; }
    QString savedStreamType() const { return m_savedStream; }
    // A window rebuilt its row from its local files (its "repairFileFinish").
    void localRowsRebuilt();

    // ---- what the road leaves ----
    int searchKind() const { return m_kind; }
    int startedCount() const { return m_started; }
    int finishedCount() const { return m_finished; }
    int openRequests() const { return m_requests.size(); }
    // Windows whose local day search started, of the current search.
    int localWindowCount() const { return m_localWindows; }
    // Local record mode: the days (bit d - 1 for day d) of each channel key
    // that recorded a kind the options choose, of the calendar's current
    // month and of the month before.
    QMap<quint64, quint32> localMonthDays(bool currentMonth) const;
    // (channel key, date) of every day the month searches found.
    const QList<QPair<quint64, QDate>> &monthMarks() const { return m_monthMarks; }
    // The days the calendar shows marked.
    const QSet<QDate> &markedDays() const { return m_marked; }
    bool noAuthority() const { return m_noAuthority; }
    bool timeoutActive() const { return m_timeout.isActive(); }
    int timeoutRemaining() const { return m_timeout.remainingTime(); }
    // The message of the channels that refused a day search.
    QString noAuthorityText() const;

signals:
    void basicStartDialog();
    void basicStopDialog();
    void searchButtonEnabled(bool on);
    void calendarMarksChanged();
    // The search ended without rows to clip from (a month search, or a day
    // search that found nothing): clip mode ends before the busy state does.
    void clipModeLeft();
    // A dropped channel's search found recordings for its window.
    void droppedChannelFound(Widget_Playback_Video *window);
    // A search of the chosen channels ended; `found`: some window's row holds segments.
    void channelsSearchEnded(bool found);
    // Local record mode: the day's files are in the windows' lists; each
    // window rebuilds its row from them.
    void resetTimeCtrlBarRequest();

protected:
    void customEvent(QEvent *event) override;

private:
    struct Request;
    friend class LocalQueryHolder;
    // The answer of a local query of the search numbered `serial`; `files`
    // belong to this call (kept or deleted).
    void localAnswer(quintptr serial, QList<YdLocalRecordFileInfo *> &files);
    // The kinds recorded on each day of a month (list position day - 1).
    void localMonthAnswer(quintptr serial, const QList<localflag> &days);
    // Bit d - 1 for each day d of `days` that recorded a kind the options choose.
    quint32 chosenDays(const QList<localflag> &days) const;
    bool searchLocalChannel(ydChannelData *channel, Widget_Playback_Video *window, const QDateTime &begin,
                            const QDateTime &end);
    // A request of a local day query for the window (not yet in the map).
    std::unique_ptr<Request> localDayRequest(ydChannelData *channel, Widget_Playback_Video *window);
    void searchLocalMonth(ydChannelData *channel, const QDate &month);
    void markLocalMonths();
    void startBusy();
    void stopBusy();
    void searchMonth(DeviceIteminfo *device, ydChannelData *channel, int callIndex);
    // The options' stream type for what the device can page.
    QString streamTypeFor(const DeviceIteminfo *device) const;
    bool syncSessionOpen() const;
    void dayResult(Request *request, bool hasPayload, const QByteArray &payload);
    void monthResult(Request *request, bool hasPayload, const QByteArray &payload);
    void endSearch();
    int openMonthRequests() const;
    void dropMonthRequests();
    Widget_Playback_Video *windowOfIndex(int index) const;
    void toast(int textId);

    struct Request {
        PlaybackSearchRequest record;
        quintptr serial = 0;   // the user value the device layer hands back
        void *handle = nullptr;
        // Known only while it exists: the device list may delete it while
        // its search is open.
        QPointer<DeviceIteminfo> device;
        bool day = false;
        bool closed = false;
        bool local = false;
    };
    QList<Widget_Playback_Video *> m_windows;
    PlaybackTimeRows *m_rows = nullptr;
    Options m_options;
    QDate m_selected, m_month;
    bool m_persian = false;
    bool m_sync = false;
    QList<ydChannelData *> m_chosen;
    std::vector<std::unique_ptr<Request>> m_requests;
    int m_kind = 0;
    int m_started = 0, m_finished = 0;
    std::bitset<256> m_refused;
    bool m_noAuthority = false;
    QList<QPair<quint64, QDate>> m_monthMarks;
    QSet<QDate> m_marked;
    QTimer m_timeout;
    bool m_remote = true;
    int m_localWindows = 0;
    int m_localRebuilt = 0;
    // The windows whose local files this search reads: only their rebuilt rows count.
    QList<Widget_Playback_Video *> m_localSearched;
    QMap<quint64, QList<localflag>> m_localMonth, m_localOtherMonth;
    std::function<bool()> m_syncSession;
    QDate m_shownFirst, m_shownLast;
    bool m_streamSwitch = false;
    QString m_savedStream = QStringLiteral("sub stream");
    QPointer<Widget_Playback_Video> m_switchWindow;
};
