#pragma once
// How the local playback page finds its recordings: the recorded days of the
// shown month marked in the calendar for the checked channels, a day search
// of the checked channels into the cells (channel n into the cell of window
// index n), and the search of one dropped channel into one cell. The index
// queries are posted jobs of the "Local" database; each job fills a list of
// its own, which reaches the cell on the GUI thread with the job's answer, so
// the database thread never touches a list the GUI reads. A day search ends
// when every searched cell has put its files on its time-line row.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class YdCalendar;
class YdLocalRecordFileInfo;

// A channel the search works on: the tree item's 64-bit id and its name.
struct LocalPbChannel {
    quint64 id = 0;
    QString name;
};

// What the search needs of a playback cell.
class LocalPlaybackSearchCell {
public:
    virtual ~LocalPlaybackSearchCell() = default;
    virtual int searchWindowIndex() const = 0;
    // 0 when the cell has no channel.
    virtual quint64 searchChannelId() const = 0;
    virtual void setSearchChannel(const LocalPbChannel &channel) = 0;
    virtual void setSearchRange(const QDateTime &begin, const QDateTime &end) = 0;
    // Drops the files of the former search (and the channel).
    virtual void clearFiles() = 0;
    // Takes the rows a search job found (the cell owns them from now on).
    virtual void addFoundFiles(const QList<YdLocalRecordFileInfo *> &rows) = 0;
    virtual int fileCount() const = 0;
    virtual bool isPlaying() const = 0;
    // All answers are in: order and check the files and put them on the
    // time line, then call LocalPlaybackRecordSearch::cellRepaired (at once
    // when the cell has no files).
    virtual void placeFilesOnTimeLine() = 0;
};

class LocalPlaybackRecordSearch : public QObject {
    Q_OBJECT
public:
    enum RecordTypeCode { ScheduledRecords = 100, ManualRecords = 200 };
    // Texts of the search's toasts.
    enum Text {
        NothingFoundText = 152,
        SomeChannelsEmptyText = 153,
        NoRightText = 180,
        TimeOrderText = 473,
        NoMarkedDayText = 767,
        StopPlaybackText = 768,
        NoSelectedDayText = 1035,
        NoChannelText = 1115,
    };

    explicit LocalPlaybackRecordSearch(YdCalendar *calendar, QObject *parent = nullptr);
    ~LocalPlaybackRecordSearch() override;

    void setCells(const QList<LocalPlaybackSearchCell *> &cells) { m_cells = cells; }
    // The channels checked for local playback in the tree, in check order
    // (empty when the tool box does not show the tree page).
    void setCheckedChannels(std::function<QList<LocalPbChannel>()> f) { m_checked = std::move(f); }
    // Whether the current user may play the channel back locally.
    void setRightCheck(std::function<bool(const LocalPbChannel &)> f) { m_mayPlay = std::move(f); }
    void setRecordTypes(const QList<int> &codes) { m_recordTypes = codes; }
    void setDayTimes(const QTime &begin, const QTime &end)
    {
        m_beginTime = begin;
        m_endTime = end;
    }

    // The last day of the month search that starts on `first` (a first of
    // the month).
    static QDate monthSearchLastDay(const QDate &first);
    // The days of `mask` (bit d - 1 for day d, bits 0 to 30) marked in the
    // calendar's shown month.
    void markRecordDays(quint64 mask);

    // A channel checked or unchecked in the tree.
    void monthSearchRequest(const LocalPbChannel &channel, bool checked);
    // The calendar shows another month.
    void searchCalendarMonth();
    // The search button. False when no search started (a toast said why).
    bool searchDay();
    // A channel dropped on an idle cell. False when no job was posted
    // (refused without the local playback right, with a toast).
    bool searchChannelIntoCell(const LocalPbChannel &channel, int windowIndex);
    // A cell has put its files on its time line.
    void cellRepaired(LocalPlaybackSearchCell *cell);

    LocalPlaybackSearchCell *cellByIndex(int windowIndex) const;
    QMap<quint64, quint64> monthMarks() const { return m_monthMarks; }
    int expectedAnswers() const { return m_expected; }
    int receivedAnswers() const { return m_received; }
    int expectedMonthAnswers() const { return m_monthExpected; }
    int receivedMonthAnswers() const { return m_monthReceived; }
    bool isBusy() const { return m_busy; }
    bool isSearchEnabled() const { return m_searchEnabled; }

signals:
    void busyChanged(bool shown);
    void searchEnabledChanged(bool enabled);
    // The page disables single play while month marks load.
    void singlePlayDisabled();
    // Every searched cell answered; `anyFiles`: the current cell may play.
    void searchFinished(bool anyFiles);
    // A drop search brought files into the cell.
    void dragSearchDone(int windowIndex);
    void resetTimeCtrlBarRequest();

private:
    class Job;
    friend class Job;
    void searchMonthMarks(const LocalPbChannel &channel, bool checked);
    int postCellSearches(const LocalPbChannel &channel, LocalPlaybackSearchCell *cell, const QDateTime &begin,
                         const QDateTime &end);
    void jobAnswered(quint64 generation, int windowIndex, const QList<YdLocalRecordFileInfo *> &rows);
    void monthAnswered(quint64 generation, quint64 channelId, quint64 mask);
    void showNoRightChannels();
    // A day or drop search waits for answers or for its cells.
    bool dayBusy() const;
    void setBusy(bool on);
    void setSearchEnabled(bool on);
    void finishSearch();

    QPointer<YdCalendar> m_calendar;
    QList<LocalPlaybackSearchCell *> m_cells;
    std::function<QList<LocalPbChannel>()> m_checked;
    std::function<bool(const LocalPbChannel &)> m_mayPlay;
    QList<int> m_recordTypes{ScheduledRecords, ManualRecords};
    QTime m_beginTime{0, 0, 0}, m_endTime{23, 59, 59};

    // Day and drop searches, and month marks, count their answers apart, so
    // that a tree check during a day search does not end it.
    int m_expected = 0;
    int m_received = 0;
    int m_monthExpected = 0;
    int m_monthReceived = 0;
    // Bumped by every search start: answers of an older search are dropped.
    quint64 m_generation = 0;
    quint64 m_monthGeneration = 0;
    // Month answers still out, per channel: an unchecked channel's answer
    // is dropped, and the busy indicator stays while any is out.
    QMap<quint64, int> m_monthPending;
    bool m_dayPhase = false;     // the day search waits for its cells
    bool m_dragSearch = false;   // the running search is a drop on one cell
    int m_dragWindow = -1;
    QList<LocalPlaybackSearchCell *> m_waitingCells;
    int m_searchedCells = 0;
    QString m_namesWithoutRight;
    QMap<quint64, quint64> m_monthMarks;
    bool m_busy = false;
    bool m_searchEnabled = true;
};
