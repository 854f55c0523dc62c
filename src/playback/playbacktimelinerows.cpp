/*
 * Keeps the rows' store and the drawn time line in step by writing to the base class first and to
 * the widget second. The widget is held by a QPointer, so the tests of m_line also cover a time
 * line that was destroyed earlier.
 */
#include "playbacktimelinerows.h"

#include "widget_playback_timectrl.h"

PlaybackTimeLineRows::PlaybackTimeLineRows(Widget_Playback_TimeCtrl *timeLine, QObject *parent)
    : PlaybackTimeRows(parent), m_line(timeLine)
{
    // Without a time line the object works as a plain store.
    if (timeLine)
        connect(timeLine, &Widget_Playback_TimeCtrl::SendChangePos, this, &PlaybackTimeRows::SendChangePos);
}

TimelineSegment PlaybackTimeLineRows::paintedSegment(const PlaybackRecordSegment &segment)
{
    TimelineSegment t;
    // A segment whose colour was never set is drawn green instead of with an invalid colour.
    t.colour = segment.colour.isValid() ? segment.colour : QColor(0, 128, 0);
    t.begin = packDevTime(segment.beginTime());
    t.end = packDevTime(segment.endTime());
    t.recordType = qint32(segment.rsp.type);
    return t;
}

void PlaybackTimeLineRows::setRecordInfo(int row, const PlaybackRecordSegment &segment)
{
    PlaybackTimeRows::setRecordInfo(row, segment);
    if (!m_line)
        return;
    // The four types are copied out of the packed record into the int array that the widget takes.
    std::array<int, 4> newTypes{};
    for (int i = 0; i < 4; ++i)
        newTypes[size_t(i)] = int(segment.rsp.newType[i]);
    m_line->setRecordInfo(row, paintedSegment(segment), int(segment.rsp.type), newTypes, rowSession(row));
}

void PlaybackTimeLineRows::setRowSession(int row, quint64 session)
{
    PlaybackTimeRows::setRowSession(row, session);
    // The drawn row may not exist; the session then stays in the store, and setRecordInfo passes
    // it on with the next recording.
    if (ydTimeControlItem *r = m_line ? m_line->row(row) : nullptr)
        r->setSession(session);
}

void PlaybackTimeLineRows::clearRecords(int row)
{
    PlaybackTimeRows::clearRecords(row);
    if (m_line)
        m_line->clearRecords(row);
}

void PlaybackTimeLineRows::setPlayState(int row, bool playing, bool sync)
{
    PlaybackTimeRows::setPlayState(row, playing, sync);
    if (m_line)
        m_line->setPlayState(row, playing, sync);
}

QTime PlaybackTimeLineRows::curTime(int row) const
{
    return m_line ? m_line->curTime(row) : PlaybackTimeRows::curTime(row);
}

void PlaybackTimeLineRows::setCurTime(int row, int h, int m, int s, bool mouse)
{
    PlaybackTimeRows::setCurTime(row, h, m, s, mouse);
    // A window reports its own row's time; the shared cursor moves through
    // setAllCurTimes only.
    if (m_line)
        m_line->setCurTime(row, h, m, s, false);
}

void PlaybackTimeLineRows::setAllCurTimes(const QTime &t)
{
    PlaybackTimeRows::setAllCurTimes(t);
    // Row 0 with the mouse flag set moves the shared cursor. An invalid time reaches the store but
    // not the widget.
    if (m_line && t.isValid())
        m_line->setCurTime(0, t.hour(), t.minute(), t.second(), true);
}

void PlaybackTimeLineRows::setSingleRow(bool single, int currentRow)
{
    PlaybackTimeRows::setSingleRow(single, currentRow);
    if (!m_line)
        return;
    // A negative row keeps the widget's current row and changes the expansion alone.
    if (currentRow >= 0)
        m_line->setCurrentRow(currentRow);
    m_line->setExpanded(!single);
}
