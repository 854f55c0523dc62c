#pragma once
// The 24-hour time line under the playback windows: one row per window with
// the record segments its day search found and a line at its playing time,
// a head strip with the scale labels, the zoom and move buttons, and the
// time/pixel mapping. A click on a row picks a time for that window, the
// head can be dragged and the wheel zooms; in clip mode two marks bound a
// time range and the rows show selection boxes.

#include "timelinesegment.h"

#include <QPoint>
#include <QRect>
#include <QScrollArea>
#include <QTime>
#include <QWidget>

class QCheckBox;
class YdClientSvgPushBtn;
class Widget_Playback_TimeCtrl;

// Colours of the time line in the current colour scheme.
struct TimelineColours {
    QColor background;     // the control, palette Window
    QString rowAreaStyle;  // style sheet of the row area, empty for none
    QColor headText;       // labels and ticks of the head
    QColor rowScale;       // background of a row's scale
    QColor rowText;        // row labels and hover text; invalid: palette text
};
TimelineColours timelineColours();

class ydTimeHeadWidge : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScaleLeft = 120;
    static constexpr int kDivisions = 12;
    static int minutesPerDivisionAt(int level);

    explicit ydTimeHeadWidge(Widget_Playback_TimeCtrl *owner, QWidget *parent = nullptr);

    int viewBeginSecs() const;
    int timeToPos(int hour, int minute, int second) const;
    bool posToTime(int x, QTime &time) const;
    void applyZoomLevel();

    int zoomLevel() const { return m_zoomLevel; }
    void setZoomLevel(int level) { m_zoomLevel = qBound(0, level, 5); }
    int pixelsPerDivision() const { return m_pixelsPerDivision; }
    int minutesPerDivision() const { return m_minutesPerDivision; }
    int firstDivision() const { return m_firstDivision; }
    int lastDivision() const { return m_lastDivision; }
    int divisionCount() const { return m_divisionCount; }
    QTime viewTime() const { return m_viewTime; }
    int rulerBeginPos() const { return m_iRulerBeginPos; }
    int scaleWidth() const { return kDivisions * m_pixelsPerDivision; }
    bool isOnScale(const QPoint &p) const;

    YdClientSvgPushBtn *leftButton() const { return m_left; }
    YdClientSvgPushBtn *rightButton() const { return m_right; }
    YdClientSvgPushBtn *zoomInButton() const { return m_zoomIn; }
    YdClientSvgPushBtn *zoomOutButton() const { return m_zoomOut; }
    void setButtonsEnabled(bool on);

    // One division later / earlier, as the move buttons do it.
    void stepForward();
    void stepBack();

signals:
    void SendRefreshSig();

public slots:
    void btnZoomIn();
    void btnZoomOut();
    void btnNext();
    void btnForward();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void shiftViewMinutes(int minutes);

    QColor m_labelColour;
    QColor m_tickColour;
    QTime m_viewTime = QTime(0, 0);
    int m_iRulerBeginPos = 0;
    int m_pixelsPerDivision = 1;
    int m_minutesPerDivision = 120;
    YdClientSvgPushBtn *m_left;
    YdClientSvgPushBtn *m_right;
    YdClientSvgPushBtn *m_zoomIn;
    YdClientSvgPushBtn *m_zoomOut;
    Widget_Playback_TimeCtrl *m_owner;
    bool m_pressed = false;
    QPoint m_currentPoint;
    QPoint m_lastPoint;
    int m_zoomLevel = 0;
    int m_firstDivision = 0;
    int m_lastDivision = 12;
    int m_divisionCount = 12;
};

class ydTimeControlItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 25;

    ydTimeControlItem(int index, ydTimeHeadWidge *head, Widget_Playback_TimeCtrl *owner, QWidget *parent);

    int windowIndex() const { return m_index; }
    TimelineRowInfo *info() { return &m_info; }
    const TimelineRowInfo *info() const { return &m_info; }
    QCheckBox *selectionBox() const { return m_box; }
    TimelineSession session() const { return m_session; }
    const TimelineSession *sessionPtr() const { return &m_session; }
    void setSession(TimelineSession s) { m_session = s; }
    bool isPressed() const { return m_pressed; }
    QPoint pressPoint() const { return m_pressPoint; }

signals:
    void SendChangePos(QTime time, int index, bool mouse = false);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int m_index;
    bool m_pressed = false;
    QPoint m_pressPoint;
    QCheckBox *m_box;
    TimelineRowInfo m_info;
    ydTimeHeadWidge *m_head;
    Widget_Playback_TimeCtrl *m_owner;
    TimelineSession m_session = 0;
};

// The rows' scroll area: the wheel always goes to the time line (zoom).
class YdcrollArea : public QScrollArea {
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent *e) override;
};

class Widget_Playback_TimeCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowPitch = 30;

    explicit Widget_Playback_TimeCtrl(QWidget *parent = nullptr);

    // ---- rows ----
    int rowCount() const { return m_rowCount; }
    void setRecordInfo(int row, const TimelineSegment &segment, int recordType, const std::array<int, 4> &newTypes,
                       TimelineSession session);
    void clearRecords(int row);
    int recordCount(int row) const;
    const QList<TimelineSegment> *recordList(int row) const;
    TimelineRowInfo *rowInfo(int row);
    const TimelineSession *recordSession(int row) const;
    const TimelineSession *rowSession(int row) const { return recordSession(row); }
    void setCurTime(int row, int hour, int minute, int second, bool all);
    QTime curTime(int row) const;
    void setPlayState(int row, bool playing, bool all);
    bool hasRecordAt(int row, const QTime &t) const;
    int currentRow() const { return m_selectedRow; }
    void setCurrentRow(int row);
    void setExpanded(bool expanded);
    void setSingleRow(bool recordEndCheck);
    void setRecordEndCheck(bool on) { m_recordEndCheck = on; }
    bool isCompact() const { return m_compact; }
    bool isSync() const { return m_sync; }
    QTime commonTime() const { return m_commonTime; }

    // ---- clip selection ----
    void setClipMode(bool on);
    bool clipMode() const { return m_clipMode; }
    void startClipSelection();
    void showSelectionBoxes(bool on);
    quint64 checkedRowMask() const;
    QTime clipStartTime() const;
    QTime clipEndTime() const;
    QString clipStartText() const { return m_clipStartText; }
    QString clipEndText() const { return m_clipEndText; }
    QPoint clipStartPoint() const { return m_clipStartPoint; }
    QPoint clipEndPoint() const { return m_clipEndPoint; }
    void reset();
    void scrollToCurrentTime(bool forward);

    // ---- parts, for the pages and tests ----
    ydTimeHeadWidge *head() const { return m_head; }
    ydTimeControlItem *row(int index) const;
    YdcrollArea *rowArea() const { return m_area; }
    QWidget *pressLine() const { return m_pressLine; }
    QWidget *currentTimeLine() const { return m_curLine; }
    QWidget *startBar() const { return m_startBar; }
    QWidget *endBar() const { return m_endBar; }
    QString hoverText() const { return m_hoverText; }
    QRect startMarkHitRect() const { return m_startHit; }
    QRect endMarkHitRect() const { return m_endHit; }
    // The reference time of zooming and clip marks: the common time in sync
    // mode, else the selected row's.
    QTime referenceTime() const;
    QTime selectedRowTime() const;

signals:
    void RecfileOutOfBounds(int row);
    void SendChangePos(QTime time, int row, bool mouse);
    void ResetVideoClipRequest();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    bool validRow(int row) const { return row >= 0 && row < m_rowCount; }
    void drawPointer(QPainter &p, int x, int kind);
    void updatePressLine(const QPoint &point);
    void moveClipMark(QPoint &point);
    void applyRowVisibility();
    void repaintRows();

    int m_rowCount;
    int m_rowPitch = kRowPitch;
    QPoint m_hoverPoint;
    bool m_sync = false;
    QTime m_commonTime;
    bool m_recordEndCheck = false;
    bool m_singleRowRecordEndCheck = false;
    bool m_compact = false;
    int m_selectedRow = 0;
    bool m_clipMode = false;
    QList<ydTimeControlItem *> m_rows;
    ydTimeHeadWidge *m_head;
    QString m_clipStartText;
    QString m_clipEndText;
    QPoint m_clipStartPoint;
    QPoint m_clipEndPoint;
    bool m_dragStart = false;
    bool m_dragEnd = false;
    bool m_dragMark = false;
    bool m_clipButtonDown = false;
    QRect m_startHit;
    QRect m_endHit;
    QPoint m_syncPressPoint;
    bool m_syncPressActive = false;
    QWidget *m_pressLine;
    QWidget *m_curLine;
    QWidget *m_startBar;
    QWidget *m_endBar;
    QString m_hoverText;
    YdcrollArea *m_area = nullptr;
};
