#pragma once
// The rows of the drawn time line as the playback windows and the search
// road see them. The windows and the search work with whole recordings
// (PlaybackRecordSegment: times, colour, detail block, request types); the
// drawn time line keeps what it paints (TimelineSegment: colour and packed
// times). This keeps both in step: every recording put on a row goes to the
// drawn row as its painted segment, clears and play states reach both, and
// the current times are the drawn time line's (the shared cursor while a
// synchronous playback runs). A click on a drawn row comes out as
// SendChangePos, like a window's move to its next recording.

#include "playbacktimerows.h"
#include "timelinesegment.h"

#include <QPointer>

#include "widget_playback_timectrl.h"

class PlaybackTimeLineRows : public PlaybackTimeRows {
    Q_OBJECT
public:
    explicit PlaybackTimeLineRows(Widget_Playback_TimeCtrl *timeLine, QObject *parent = nullptr);

    Widget_Playback_TimeCtrl *timeLine() const { return m_line; }

    // What the drawn row paints of one recording.
    static TimelineSegment paintedSegment(const PlaybackRecordSegment &segment);

    void setRecordInfo(int row, const PlaybackRecordSegment &segment) override;
    void setRowSession(int row, quint64 session) override;
    void clearRecords(int row) override;
    void setPlayState(int row, bool playing, bool sync) override;
    QTime curTime(int row) const override;
    void setCurTime(int row, int h, int m, int s, bool mouse) override;
    void setAllCurTimes(const QTime &t) override;
    void setSingleRow(bool single, int currentRow) override;

private:
    QPointer<Widget_Playback_TimeCtrl> m_line;
};
