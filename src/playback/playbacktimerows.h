#pragma once
// What a playback window reads and sets on its owner's time line: one row
// per window with the row's segments, its play state and its current time.
// The time line widget of the playback controls implements it; this class
// also works alone as the rows' store (owners without a drawn time line,
// and the tests of the windows).

#include "playbackrecords.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTime>

class PlaybackTimeRows : public QObject {
    Q_OBJECT
public:
    explicit PlaybackTimeRows(QObject *parent = nullptr) : QObject(parent) {}

    virtual int recordCount(int row) const { return m_rows.value(row).segments.size(); }
    virtual QList<PlaybackRecordSegment> recordList(int row) const { return m_rows.value(row).segments; }
    virtual void setRecordInfo(int row, const PlaybackRecordSegment &segment) { m_rows[row].segments << segment; }
    virtual void clearRecords(int row) { m_rows[row].segments.clear(); }
    // The day search that filled the row (its device session handle), kept
    // for the downloads of the row's recordings; 0 when none.
    virtual void setRowSession(int row, quint64 session) { m_rows[row].session = session; }
    virtual quint64 rowSession(int row) const { return m_rows.value(row).session; }
    virtual void setPlayState(int row, bool playing, bool sync) { m_rows[row].playing = playing; }
    virtual bool playState(int row) const { return m_rows.value(row).playing; }
    virtual QTime curTime(int row) const { return m_rows.value(row).current; }
    virtual void setCurTime(int row, int h, int m, int s, bool mouse) { m_rows[row].current = QTime(h, m, s); }
    // Sets the current time of every row (the shared cursor of a synchronous playback).
    virtual void setAllCurTimes(const QTime &t)
    {
        for (auto it = m_rows.begin(); it != m_rows.end(); ++it)
            it->current = t;
    }
    // A time the row can seek to: inside a segment or before the end of the last one.
    virtual bool acceptsTime(int row, const QTime &t) const
    {
        const QList<PlaybackRecordSegment> segs = recordList(row);
        if (segs.isEmpty() || !t.isValid())
            return false;
        for (const PlaybackRecordSegment &s : segs)
            if (t < s.endTime().time() || s.endTime().date() > s.beginTime().date())
                return true;
        return false;
    }

    // The grid shows one window (the time line shows only that row, 60
    // pixels high) or several (every row, 150 pixels high).
    virtual void setSingleRow(bool single, int currentRow)
    {
        m_single = single;
        m_singleRow = currentRow;
    }
    bool singleRow() const { return m_single; }
    int height() const { return m_single ? 60 : 150; }

    // The day of the last day search into these rows, kept when a search
    // finds nothing: a drop on another day starts afresh even when no row
    // holds a segment. Invalid before the first search.
    void setSearchDate(const QDate &day) { m_searchDate = day; }
    QDate searchDate() const { return m_searchDate; }

signals:
    void SendChangePos(QTime time, int row, bool mouse);

private:
    struct Row {
        QList<PlaybackRecordSegment> segments;
        bool playing = false;
        QTime current{0, 0, 0};
        quint64 session = 0;
    };
    QMap<int, Row> m_rows;
    bool m_single = false;
    int m_singleRow = 0;
    QDate m_searchDate;
};
