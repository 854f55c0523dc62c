/*
 * Searches the local record index for the checked channels, by day into the playback cells and by
 * month into the calendar's marks. Posted queries carry a Job that receives the answer and passes
 * it on to the search. A day search has two phases: jobAnswered counts the answers against the
 * jobs postCellSearches posted, then the cells place their files and report through cellRepaired
 * until finishSearch ends it. Month answers are counted per channel on their own, and both kinds
 * share one busy state. Generation numbers make answers to an older search void.
 */
#include "localplaybackrecordsearch.h"

#include "dbevents.h"
#include "dbrecords.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "ydlocalrecordfileinfo.h"
#include "ydlocalrecordfileinfotable.h"
#include "ydrecordfileindex.h"
#include "yddatetimeedit.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <memory>

namespace {

// Without a message helper the text is dropped silently.
void toast(const QString &text)
{
    if (Model_MsgHelper *m = Model_MsgHelper::instance())
        m->showMessage(text, false, 0, false, 3000, true);
}

// Makes a new row that the caller owns; the record itself is only read and stays the caller's to
// delete.
YdLocalRecordFileInfo *infoFromRecord(const YdLocalRecordFileRecord &r, int recordType)
{
    auto *info = new YdLocalRecordFileInfo;
    info->id = quint64(r.ID);
    info->groupDevId = quint64(r.GroupDevId);
    info->channelId = quint64(r.ChannelId);
    info->filePath = r.filePath;
    info->saveTime = r.SaveTime;
    info->saveStartTime = r.SaveStartTime;
    info->startTime = r.StartTime;
    info->endTime = r.EndTime;
    info->complete = r.timesValid;
    info->factory = r.Factory;
    info->recordType = recordType;
    info->locked = r.Lock;
    return info;
}

} // namespace

// One posted index job. It lives on the GUI thread and owns the list the
// database thread fills; the job's answer arrives here once the list is
// complete, and only then are the rows handed to the search. It outlives a
// search that is gone (the database thread may still be writing its list)
// and deletes itself with its answer.
class LocalPlaybackRecordSearch::Job : public QObject {
public:
    enum Kind { Scheduled, Alarm, Manual, Month };
    Job(LocalPlaybackRecordSearch *search, Kind kind, quint64 generation, int windowIndex)
        : m_search(search), m_kind(kind), m_generation(generation), m_window(windowIndex)
    {
        // Events are delivered on the thread a QObject lives on, so the answer is handled on the
        // search's thread whichever thread posts it.
        moveToThread(search->thread());
    }
    // Frees what was not handed over. After an answer to a living search both lists are empty; if
    // the search is gone, the rows are freed here.
    ~Job() override
    {
        qDeleteAll(scheduled);
        for (YdLocalRecordFileRecord *r : qAsConst(records))
            delete r;
    }

    QList<YdLocalRecordFileInfo *> scheduled;
    QList<YdLocalRecordFileRecord *> records;

protected:
    void customEvent(QEvent *e) override
    {
        const int type = int(e->type());
        if (type != DbEventType::LocalRecordSearch && type != DbEventType::LocalDayMarks)
            return;
        auto *ev = static_cast<QLocalPbDataEvent *>(e);
        if (m_search) {
            if (m_kind == Month) {
                // The step through quint32 stops a negative value from extending its sign into the
                // upper half: -1 becomes 0xffffffff, not 64 set bits.
                m_search->monthAnswered(m_generation, quint64(ev->id), quint64(quint32(ev->value)));
            } else {
                QList<YdLocalRecordFileInfo *> rows;
                // Swapping empties the member list, so the destructor does not free rows that now
                // belong to the search.
                rows.swap(scheduled);
                for (YdLocalRecordFileRecord *r : qAsConst(records)) {
                    rows << infoFromRecord(*r, r->AlarmType);
                    delete r;
                }
                records.clear();
                m_search->jobAnswered(m_generation, m_window, rows);
            }
        }
        // Deferred, because the job is still inside its own event handler.
        deleteLater();
    }

private:
    QPointer<LocalPlaybackRecordSearch> m_search;
    Kind m_kind;
    quint64 m_generation;
    int m_window;
};

LocalPlaybackRecordSearch::LocalPlaybackRecordSearch(YdCalendar *calendar, QObject *parent)
    : QObject(parent), m_calendar(calendar)
{
}

LocalPlaybackRecordSearch::~LocalPlaybackRecordSearch() = default;

// Expects the first day of a month. 1 January plus 30 days is 31 January and is taken; 1 April
// plus 30 is 1 May, so 29 days are added instead, giving 30 April.
QDate LocalPlaybackRecordSearch::monthSearchLastDay(const QDate &first)
{
    if (!first.isValid())
        return {};
    // February needs its own case, as adding 29 days would already land in March.
    if (first.month() == 2) {
        const int y = first.year();
        const bool leap = y % 400 == 0 || (y % 4 == 0 && y % 100 != 0);
        return first.addDays(leap ? 28 : 27);
    }
    const QDate last = first.addDays(30);
    return last.month() != first.month() ? first.addDays(29) : last;
}

// Bit b stands for day b + 1 of the month the calendar shows, so mask 0x5 marks the 1st and the
// 3rd. Marks are only added here, never removed.
void LocalPlaybackRecordSearch::markRecordDays(quint64 mask)
{
    if (!m_calendar || mask == 0)
        return;
    const QDate shown = m_calendar->currentDate();
    for (int b = 0; b <= 30; ++b) {
        if (!(mask & (quint64(1) << b)))
            continue;
        const QDate day(shown.year(), shown.month(), b + 1);
        // A bit beyond the end of the month, such as bit 30 in April, gives an invalid date and is
        // skipped.
        if (day.isValid())
            m_calendar->markRecordDay(day);
    }
}

void LocalPlaybackRecordSearch::searchMonthMarks(const LocalPbChannel &channel, bool checked)
{
    if (channel.id == 0 || !m_calendar)
        return;
    // A mark names only its day, not the channel it came from. Taking a channel away therefore
    // means clearing all marks and drawing those of the remaining channels again.
    if (!checked) {
        m_monthMarks.remove(channel.id);
        m_calendar->clearRecordMarks();
        // QMap iterates in ascending channel id order.
        for (auto it = m_monthMarks.cbegin(); it != m_monthMarks.cend(); ++it)
            markRecordDays(it.value());
        return;
    }
    const QDate shown = m_calendar->currentDate();
    const QDate first(shown.year(), shown.month(), 1);
    const QDate last = monthSearchLastDay(first);

    // The manual recordings first, waited for: their days show at once.
    QList<YdLocalRecordFileRecord *> monthFiles;
    YdLocalManualRecordFileInfoTable manual;
    manual.searchFilesByDates(&monthFiles, qint64(channel.id), first, last);
    quint64 mask = 0;
    for (YdLocalRecordFileRecord *r : qAsConst(monthFiles)) {
        const QDate d = (r->StartTime.isValid() ? r->StartTime : r->SaveStartTime).date();
        // The range test also keeps the shift between 0 and 30: a recording that started on the
        // last day of the previous month sets no bit.
        if (d.isValid() && d >= first && d <= last)
            mask |= quint64(1) << (d.day() - 1);
        delete r;
    }
    if (mask != 0) {
        markRecordDays(mask);
        m_monthMarks.insert(channel.id, mask);
    }

    // A count and not a flag, since the same channel can be asked again before its first answer is
    // in. monthAnswered takes one off for each answer.
    ++m_monthPending[channel.id];
    auto *job = new Job(this, Job::Month, m_monthGeneration, -1);
    YdLocalRecordFileInfoTable table;
    table.queryMonthMask(channel.id, first, last, job);
    emit singlePlayDisabled();
}

void LocalPlaybackRecordSearch::monthSearchRequest(const LocalPbChannel &channel, bool checked)
{
    // Only this channel's answers change: others still out keep theirs.
    if (!checked)
        m_monthPending.remove(channel.id);
    searchMonthMarks(channel, checked);
    if (checked && channel.id != 0) {
        ++m_monthExpected;
        // The busy state is left only when no other channel's month answer and no day search is
        // still awaited.
        setBusy(true);
    } else if (m_monthPending.isEmpty() && !dayBusy()) {
        setBusy(false);
    }
}

void LocalPlaybackRecordSearch::searchCalendarMonth()
{
    // Raised before the jobs are made, as each job carries the current value; answers for the
    // previous month then no longer match.
    ++m_monthGeneration;
    m_monthExpected = m_monthReceived = 0;
    m_monthPending.clear();
    m_monthMarks.clear();
    if (m_calendar)
        m_calendar->clearRecordMarks();
    const QList<LocalPbChannel> channels = m_checked ? m_checked() : QList<LocalPbChannel>();
    for (const LocalPbChannel &c : channels) {
        if (c.id == 0)
            continue;
        searchMonthMarks(c, true);
        ++m_monthExpected;
    }
    if (m_monthExpected > 0)
        setBusy(true);
}

void LocalPlaybackRecordSearch::monthAnswered(quint64 generation, quint64 channelId, quint64 mask)
{
    if (generation != m_monthGeneration)
        return;
    auto pending = m_monthPending.find(channelId);
    if (pending == m_monthPending.end())
        return; // unchecked since
    if (--pending.value() <= 0)
        m_monthPending.erase(pending);
    // Keeps bits 0 to 30, one for each possible day of a month.
    mask &= 0x7fffffffULL;
    markRecordDays(mask);
    m_monthMarks.insert(channelId, mask);
    ++m_monthReceived;
    if (m_monthPending.isEmpty() && !dayBusy())
        setBusy(false);
}

// True in both phases of a day search: while the cells place their files, and before that while
// job answers are missing.
bool LocalPlaybackRecordSearch::dayBusy() const
{
    return m_dayPhase || (m_expected > 0 && m_received < m_expected);
}

LocalPlaybackSearchCell *LocalPlaybackRecordSearch::cellByIndex(int windowIndex) const
{
    for (LocalPlaybackSearchCell *c : m_cells)
        if (c->searchWindowIndex() == windowIndex)
            return c;
    return nullptr;
}

bool LocalPlaybackRecordSearch::searchDay()
{
    const QList<LocalPbChannel> channels = m_checked ? m_checked() : QList<LocalPbChannel>();
    if (channels.isEmpty()) {
        toast(languageText(NoChannelText));
        return false;
    }
    // A playing cell refuses the search before anything is dropped: its
    // channel and files are what it plays, seeks and logs the stop of.
    for (LocalPlaybackSearchCell *c : qAsConst(m_cells)) {
        if (c->isPlaying()) {
            toast(languageText(StopPlaybackText));
            return false;
        }
    }
    // The cells are emptied before the calendar is asked, so a search refused for a missing day
    // leaves them empty.
    for (LocalPlaybackSearchCell *c : qAsConst(m_cells))
        c->clearFiles();
    if (!m_calendar || !m_calendar->hasMarkedDays()) {
        toast(languageText(NoMarkedDayText));
        return false;
    }
    const QDate day = m_calendar->selectedDate();
    if (!day.isValid()) {
        toast(languageText(NoSelectedDayText));
        return false;
    }

    ++m_generation;
    m_expected = m_received = 0;
    m_dayPhase = false;
    m_dragSearch = false;
    m_waitingCells.clear();
    m_searchedCells = 0;
    m_namesWithoutRight.clear();
    const QDateTime begin(day, m_beginTime), end(day, m_endTime);
    // Equal times are refused too: 08:00 to 08:00 is no interval.
    if (!(begin < end)) {
        toast(languageText(TimeOrderText));
        return false;
    }
    // Channel n belongs to the cell with window index n. A channel without the right leaves its
    // cell unused and does not move the next ones up, and channels beyond the number of cells are
    // not searched.
    for (int n = 0; n < channels.size() && n < m_cells.size(); ++n) {
        LocalPlaybackSearchCell *cell = cellByIndex(n);
        if (!cell)
            continue;
        const LocalPbChannel &ch = channels.at(n);
        // Without a permission callback every channel may be played.
        if (!m_mayPlay || m_mayPlay(ch)) {
            cell->setSearchChannel(ch);
            cell->setSearchRange(begin, end);
            ++m_searchedCells;
            // The total has to be complete before the first answer is handled, because jobAnswered
            // ends the phase as soon as the received count equals it.
            m_expected += postCellSearches(ch, cell, begin, end);
        } else {
            m_namesWithoutRight += ch.name + QLatin1Char(' ');
        }
    }
    if (m_expected == 0) {
        // Channels searched with nothing to ask (no index of the day for
        // the kinds chosen) found nothing, and the operator is told so.
        if (m_searchedCells > 0)
            toast(languageText(NothingFoundText));
        showNoRightChannels();
        return false;
    }
    setSearchEnabled(false);
    setBusy(true);
    return true;
}

bool LocalPlaybackRecordSearch::searchChannelIntoCell(const LocalPbChannel &channel, int windowIndex)
{
    // A channel already assigned to a cell is refused without a message.
    for (LocalPlaybackSearchCell *c : qAsConst(m_cells))
        if (channel.id != 0 && c->searchChannelId() == channel.id)
            return false;
    LocalPlaybackSearchCell *cell = cellByIndex(windowIndex);
    if (!cell || !m_calendar)
        return false;
    // A drop is a search like any other: a channel the user may not play
    // back locally is named and left out of the cell.
    if (m_mayPlay && !m_mayPlay(channel)) {
        toast(channel.name + QLatin1Char(' ') + languageText(NoRightText));
        return false;
    }
    ++m_generation;
    m_expected = m_received = 0;
    m_dayPhase = false;
    m_dragSearch = true;
    m_dragWindow = windowIndex;
    m_waitingCells.clear();
    m_searchedCells = 1;
    m_namesWithoutRight.clear();
    const QDate day = m_calendar->selectedDate();
    // A drop covers the whole selected day and does not use the chosen begin and end times.
    const QDateTime begin(day, QTime(0, 0, 0)), end(day, QTime(23, 59, 59));
    // The cell shows one channel: the files of an earlier search go first.
    cell->clearFiles();
    cell->setSearchChannel(channel);
    cell->setSearchRange(begin, end);
    m_expected = postCellSearches(channel, cell, begin, end);
    if (m_expected > 1) {
        setSearchEnabled(false);
        setBusy(true);
    }
    return m_expected > 0;
}

// Returns how many jobs will answer, which is the number jobAnswered waits for. The alarm index is
// asked whatever kinds are chosen, and gets the list of kinds itself.
int LocalPlaybackRecordSearch::postCellSearches(const LocalPbChannel &channel, LocalPlaybackSearchCell *cell,
                                               const QDateTime &begin, const QDateTime &end)
{
    const int window = cell->searchWindowIndex();
    int posted = 0;
    {
        auto job = std::make_unique<Job>(this, Job::Alarm, m_generation, window);
        YdLocalAlarmRecordFileInfoTable alarms;
        // The job is released only when the query was accepted, and then deletes itself with its
        // answer. Otherwise the unique_ptr frees it and it is not counted, so the search does not
        // wait for it.
        if (alarms.searchFiles(m_recordTypes, qint64(channel.id), begin, end, job.get(), &job->records)) {
            job.release();
            ++posted;
        }
    }
    for (int code : qAsConst(m_recordTypes)) {
        if (code == ScheduledRecords) {
            auto job = std::make_unique<Job>(this, Job::Scheduled, m_generation, window);
            YdLocalRecordFileInfoTable table;
            if (table.searchChannelFiles(channel.id, begin, end, job.get(), &job->scheduled)) {
                job.release();
                ++posted;
            }
        } else if (code == ManualRecords) {
            // This query reports no refusal here, so its job is counted unconditionally and left
            // to delete itself.
            auto *job = new Job(this, Job::Manual, m_generation, window);
            YdLocalManualRecordFileInfoTable manual;
            manual.searchFiles(&job->records, qint64(channel.id), begin, end, job);
            ++posted;
        }
    }
    return posted;
}

void LocalPlaybackRecordSearch::jobAnswered(quint64 generation, int windowIndex,
                                            const QList<YdLocalRecordFileInfo *> &rows)
{
    // The rows belong to this method once it is called, so an answer that is not wanted must free
    // them.
    if (generation != m_generation || m_dayPhase) {
        qDeleteAll(rows);
        return;
    }
    if (LocalPlaybackSearchCell *cell = cellByIndex(windowIndex))
        cell->addFoundFiles(rows);
    else
        qDeleteAll(rows);
    ++m_received;
    // With three jobs posted, the first two answers stop here and the third starts the placing.
    if (m_received != m_expected)
        return;
    // Every job answered: the cells check their files and report back.
    m_dayPhase = true;
    emit resetTimeCtrlBarRequest();
    m_waitingCells.clear();
    // The list is filled completely before any cell starts. A cell can report back from inside
    // placeFilesOnTimeLine, and with a partly filled list the search would end too early.
    for (LocalPlaybackSearchCell *c : qAsConst(m_cells))
        if (c->searchChannelId() != 0)
            m_waitingCells << c;
    if (m_waitingCells.isEmpty()) {
        finishSearch();
        return;
    }
    const quint64 gen = m_generation;
    // The loop runs over a copy, because cellRepaired removes cells from m_waitingCells meanwhile.
    // The generation is tested each time round, as a slot reached from a cell may have started
    // another search.
    const QList<LocalPlaybackSearchCell *> cells = m_waitingCells;
    for (LocalPlaybackSearchCell *c : cells) {
        if (gen != m_generation)
            return;
        c->placeFilesOnTimeLine();
    }
}

void LocalPlaybackRecordSearch::cellRepaired(LocalPlaybackSearchCell *cell)
{
    // A second report of the same cell, or one from a cell that is not waited for, changes
    // nothing.
    if (!m_dayPhase || !m_waitingCells.removeOne(cell))
        return;
    if (m_waitingCells.isEmpty())
        finishSearch();
}

void LocalPlaybackRecordSearch::finishSearch()
{
    // Cleared first, so that dayBusy() is already false for whatever the signals below reach.
    m_dayPhase = false;
    int withFiles = 0;
    for (LocalPlaybackSearchCell *c : qAsConst(m_cells))
        if (c->fileCount() > 0)
            ++withFiles;
    if (withFiles == 0)
        toast(languageText(NothingFoundText));
    else if (withFiles < m_searchedCells)
        toast(languageText(SomeChannelsEmptyText));
    // With month answers still out the busy state stays on, and the last monthAnswered ends it.
    if (m_monthPending.isEmpty())
        setBusy(false);
    showNoRightChannels();
    setSearchEnabled(true);
    // Taken and reset before searchFinished goes out, so that a search started from a slot can set
    // the flag for itself.
    const bool drag = m_dragSearch;
    m_dragSearch = false;
    emit searchFinished(withFiles > 0);
    if (drag) {
        LocalPlaybackSearchCell *cell = cellByIndex(m_dragWindow);
        if (cell && cell->fileCount() > 0)
            emit dragSearchDone(m_dragWindow);
    }
}

void LocalPlaybackRecordSearch::showNoRightChannels()
{
    if (!m_namesWithoutRight.isEmpty())
        toast(m_namesWithoutRight + languageText(NoRightText));
}

// Signals only a real change, so callers may repeat the same state freely.
void LocalPlaybackRecordSearch::setBusy(bool on)
{
    if (m_busy == on)
        return;
    m_busy = on;
    emit busyChanged(on);
}

void LocalPlaybackRecordSearch::setSearchEnabled(bool on)
{
    if (m_searchEnabled == on)
        return;
    m_searchEnabled = on;
    emit searchEnabledChanged(on);
}
