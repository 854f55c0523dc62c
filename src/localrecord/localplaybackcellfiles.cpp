/*
 * Keeps the records of one playback cell and turns them into spans on its time-line row. Once the
 * rows are added, resetTimeCtrlBarRespone sorts them and gives value copies to a pool task; the
 * task posts its result back as an event, applyCheck writes it into the records, and
 * repairToUISlot places them and emits repairFileFinish. Without files, or for login types 1 and
 * 2, the pool is skipped and the signal comes from within the call. A generation number ties each
 * answer to the list it was made from.
 */
#include "localplaybackcellfiles.h"

#include "app_utils.h"
#include "localrecordhooks.h"
#include "repairrecfile.h"
#include "timelinesegment.h"
#include "widget_localplayback_timectrl.h"
#include "ydlocalrecordfileinfo.h"

#include "thread_handover.h"

#include <QEvent>
#include <QRunnable>
#include <QThreadPool>
#include <QVector>
#include <algorithm>
#include <mutex>

struct LocalPlaybackCellFiles::CheckRow {
    QString path;
    QDateTime start, end, save;
    bool complete = false;
};

// Held by shared_ptr on both sides, so a task that outlives the list can still take the lock and
// find `owner` null.
struct LocalPlaybackCellFiles::CheckLink {
    std::mutex lock;
    LocalPlaybackCellFiles *owner = nullptr;
};

namespace {
const QEvent::Type kCheckDoneType = QEvent::Type(QEvent::registerEventType());
} // namespace

// The checked rows of one check, posted back to the list's thread.
class LocalPlaybackCellFiles::CheckDone : public QEvent {
public:
    CheckDone(quint64 generation, QVector<CheckRow> rows)
        : QEvent(kCheckDoneType), generation(generation), rows(std::move(rows))
    {
    }
    const quint64 generation;
    const QVector<CheckRow> rows;
};

// One check on the pool, on its own copies. Its start and its answer are
// handed over through locks and events the thread sanitizer sees, so that
// the check's reads and writes are still checked on both sides.
class LocalPlaybackCellFiles::CheckTask : public QRunnable {
public:
    CheckTask(std::shared_ptr<CheckLink> link, quint64 generation, QVector<CheckRow> rows, const QDateTime &begin,
              const QDateTime &end)
        : m_link(std::move(link)), m_generation(generation), m_rows(std::move(rows)), m_begin(begin), m_end(end)
    {
    }

    void run() override
    {
        zez::takeOver(this);
        check();
        // The lock is held across the test and the post. The destructor takes the same lock to
        // clear `owner`, so the receiver cannot go away between the two.
        std::lock_guard<std::mutex> g(m_link->lock);
        if (m_link->owner)
            zez::postEvent(m_link->owner, new CheckDone(m_generation, std::move(m_rows)));
    }

private:
    // An incomplete file of our own format gets the times its file holds
    // when they lie within the search; every record's end and save times
    // stop at the end day's last second.
    void check()
    {
        const QDate lastDay = m_end.date();
        for (CheckRow &r : m_rows) {
            if (!r.complete && recordFileVendor(r.path) == 0) {
                QDateTime s, e;
                if (repairRecFile::readFileTimes(r.path, &s, &e)) {
                    r.start = s;
                    r.end = e;
                    // Both limits are inclusive. In a search from 08:00:00 to 12:00:00, a file
                    // starting at 07:59:59 stays incomplete and gets no span.
                    r.complete = !(s < m_begin) && !(e > m_end);
                }
            }
            // Only the date is compared, not the time of day: with a search ending on the 10th at
            // 12:00, an end of 00:10 on the 11th becomes 23:59:59 on the 10th, while 18:00 on the
            // 10th is left alone.
            if (lastDay.isValid()) {
                if (r.end.isValid() && r.end.date() > lastDay)
                    r.end = QDateTime(lastDay, QTime(23, 59, 59));
                if (r.save.isValid() && r.save.date() > lastDay)
                    r.save = QDateTime(lastDay, QTime(23, 59, 59));
            }
        }
    }

    const std::shared_ptr<CheckLink> m_link;
    const quint64 m_generation;
    QVector<CheckRow> m_rows;
    const QDateTime m_begin, m_end;
};

namespace {

// Sort key of a record: its save start time, or its start time where the former is not valid.
QDateTime startKey(const YdLocalRecordFileInfo *r)
{
    return r->saveStartTime.isValid() ? r->saveStartTime : r->startTime;
}

} // namespace

// Record types without a case of their own share the default kind; 46 and 47 share one kind as
// well.
LocalPlaybackCellFiles::SpanKind LocalPlaybackCellFiles::spanKindOf(int recordType)
{
    switch (recordType) {
    case -1: return {1, QColor::fromRgba(0xff008000)};
    case 0: return {4, QColor::fromRgba(0xffffff00)};
    case 1: return {8, LocalRecordLooks::get().alarmRecordSpanColour()};
    case 8: return {0x10000, QColor::fromRgba(0xff9e33ff)};
    case 40: return {0x40000, QColor::fromRgba(0xff7ac943)};
    case 46:
    case 47: return {3, QColor::fromRgba(0xfffc6989)};
    default: return {128, QColor::fromRgba(0xff00b4ff)};
    }
}

LocalPlaybackCellFiles::LocalPlaybackCellFiles(QObject *parent) : QObject(parent), m_link(std::make_shared<CheckLink>())
{
    m_link->owner = this;
}

LocalPlaybackCellFiles::~LocalPlaybackCellFiles()
{
    {
        // A check still running answers no one; an answer posted already
        // goes with this object.
        std::lock_guard<std::mutex> g(m_link->lock);
        m_link->owner = nullptr;
    }
    qDeleteAll(m_files);
    qDeleteAll(m_waiting);
}

void LocalPlaybackCellFiles::setSearchRange(const QDateTime &begin, const QDateTime &end)
{
    m_begin = begin;
    m_end = end;
}

void LocalPlaybackCellFiles::addFoundFiles(const QList<YdLocalRecordFileInfo *> &rows)
{
    // The check's answer is matched to m_files by position, so the list must not change while a
    // check runs.
    if (m_checking)
        m_waiting += rows;
    else
        m_files += rows;
}

void LocalPlaybackCellFiles::clearFiles()
{
    // Makes the answer of a running check void. m_checking can therefore be cleared at once, and a
    // new check may start while the old task is still busy.
    ++m_generation;
    m_checking = false;
    m_placed = 0;
    m_dragSearchPending = false;
    m_hasFiles = false;
    if (m_line)
        m_line->clearRow(m_window);
    qDeleteAll(m_files);
    m_files.clear();
    qDeleteAll(m_waiting);
    m_waiting.clear();
}

void LocalPlaybackCellFiles::dropPlacement()
{
    m_placed = 0;
    m_hasFiles = false;
    if (m_line)
        m_line->clearRow(m_window);
}

void LocalPlaybackCellFiles::resetTimeCtrlBarRespone()
{
    // No signal is sent here; the running check ends in repairToUISlot, which emits it.
    if (m_checking)
        return;
    if (m_files.isEmpty()) {
        emit repairFileFinish();
        return;
    }
    // These files are placed with the times and the complete flag they came with, in the order
    // they were added.
    if (m_loginType == 1 || m_loginType == 2) {
        repairToUISlot();
        return;
    }
    // Stable, so files with equal starts keep the order in which they were found. Sorting comes
    // before the copying, since row i of the check has to match m_files.at(i).
    std::stable_sort(m_files.begin(), m_files.end(),
                     [](const YdLocalRecordFileInfo *a, const YdLocalRecordFileInfo *b) { return startKey(a) < startKey(b); });
    QVector<CheckRow> rows;
    rows.reserve(m_files.size());
    for (const YdLocalRecordFileInfo *f : qAsConst(m_files))
        rows.push_back({f->filePath, f->startTime, f->endTime, f->saveTime, f->complete});
    m_checking = true;
    auto *task = new CheckTask(m_link, m_generation, std::move(rows), m_begin, m_end);
    zez::handOver(task);
    QThreadPool::globalInstance()->start(task);
}

void LocalPlaybackCellFiles::customEvent(QEvent *event)
{
    if (event->type() == kCheckDoneType) {
        const auto *done = static_cast<const CheckDone *>(event);
        applyCheck(done->generation, done->rows);
        return;
    }
    QObject::customEvent(event);
}

void LocalPlaybackCellFiles::applyCheck(quint64 generation, const QVector<CheckRow> &rows)
{
    if (generation != m_generation)
        return; // the list was dropped while the check ran
    m_checking = false;
    // The path is compared as well as the position, so a row is never written into a different
    // file's record.
    for (int i = 0; i < rows.size() && i < m_files.size(); ++i) {
        YdLocalRecordFileInfo *f = m_files.at(i);
        if (f->filePath != rows.at(i).path)
            continue;
        f->startTime = rows.at(i).start;
        f->endTime = rows.at(i).end;
        f->saveTime = rows.at(i).save;
        f->complete = rows.at(i).complete;
    }
    // Rows that came during the check join behind the sorted ones and are placed in the same pass.
    m_files += m_waiting;
    m_waiting.clear();
    repairToUISlot();
}

void LocalPlaybackCellFiles::repairToUISlot()
{
    int count = 0;
    for (YdLocalRecordFileInfo *f : qAsConst(m_files)) {
        // An incomplete file stays in the list and in fileCount(), but gets no span and is not
        // counted as placed.
        if (!f->complete)
            continue;
        if (!f->startTime.isValid() || !f->endTime.isValid()) {
            f->complete = false;
            continue;
        }
        ++count;
        if (m_line) {
            const SpanKind kind = spanKindOf(f->recordType);
            TimelineSegment s;
            s.colour = kind.colour;
            s.begin = packDevTime(f->startTime);
            s.end = packDevTime(f->endTime);
            s.recordType = kind.code;
            m_line->addSpan(m_window, s);
        }
    }
    // Set before the signal, so a directly connected slot already reads the new placedCount().
    m_placed = count;
    emit repairFileFinish();
    m_hasFiles = count > 0;
    // A pending drag search starts playing only when at least one file was placed.
    if (m_dragSearchPending && count > 0)
        emit doDragSearchPlay(m_window);
}
