#pragma once
// The 24-hour time line under the local playback grid: one row per playback
// window with the record spans of that window's files in their colours and a
// marker at the played time; a click on a row asks to seek that window. The
// scale band on top zooms through six scales and scrolls by its buttons or by
// dragging. Four rows are shown at once, or only the current one.

#include "timelinesegment.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <QTime>
#include <QVector>
#include <QWidget>

class YdClientSvgPushBtn;

class Widget_LocalPlayback_TimeCtrl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScaleHeight = 30;
    static constexpr int kLabelWidth = 120;
    static constexpr int kRowHeight = 25;
    static constexpr int kVisibleTicks = 12;

    explicit Widget_LocalPlayback_TimeCtrl(QWidget *parent = nullptr);
    ~Widget_LocalPlayback_TimeCtrl() override;

    void addSpan(int row, const TimelineSegment &span);
    void clearRow(int row);
    int spanCount(int row) const;
    bool isTimeInRow(int row, const QTime &t) const;
    void setPlayTime(int row, int h, int m, int s, bool synchronous);
    void setRowActive(int row, bool active, bool synchronous);
    void setCurrentRow(int row) { m_currentRow = row; }
    void setRowMode(int mode);

    int viewStartSeconds() const;
    int rowAt(const QPoint &p) const;
    bool timeAtX(int x, QTime &t) const;
    // The x of a time of day relative to the scale's start.
    int xOfTime(const QTime &t) const;

    int rowCount() const { return m_rows.size(); }
    int zoomLevel() const { return m_zoom; }
    int minutesPerTick() const { return m_minutesPerTick; }
    int pixelsPerTick() const { return m_pixelsPerTick; }
    int rightMargin() const { return m_rightMargin; }
    int firstTick() const { return m_firstTick; }
    int lastTick() const { return m_lastTick; }
    int totalTicks() const { return m_totalTicks; }
    int subTickOffset() const { return m_subTickOffset; }
    QTime viewStart() const { return m_viewStart; }
    QTime lastClickedTime() const { return m_lastClicked; }
    int rowMode() const { return m_rowMode; }
    int currentRow() const { return m_currentRow; }
    bool isSynchronous() const { return m_synchronous; }
    QString hoverText() const { return m_hoverText; }
    // The labels the scale band shows, left to right.
    QStringList scaleLabels() const;
    YdClientSvgPushBtn *previousButton() const { return m_prev; }
    YdClientSvgPushBtn *nextButton() const { return m_next; }
    YdClientSvgPushBtn *finerButton() const { return m_finer; }
    YdClientSvgPushBtn *coarserButton() const { return m_coarser; }

signals:
    void SendChangePos(QTime tm, int wndIndex);

public slots:
    void btnZoomIn();
    void btnZoomOut();
    void btnNext();
    void btnForward();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    struct Row {
        int active = 0;
        QTime position{0, 0, 0};
        QList<TimelineSegment> spans;
    };
    void applyZoomLevel();
    void followMarker();
    void stepBack();
    void stepForward();
    void setCursorShape(Qt::CursorShape shape);
    QRect scaleRect() const;
    QRect rowsRect() const;
    QTime spansEnd(const QList<TimelineSegment> &spans) const;
    void paintSpans(QPainter &p, int shown, const Row &row);
    void paintMarker(QPainter &p, int x, int y, int length, const QColor &colour);

    QVector<Row> m_rows;
    int m_zoom = 0;
    int m_rightMargin = 15;
    int m_pixelsPerTick = 1;
    int m_minutesPerTick = 120;
    int m_subTickOffset = 0;
    int m_firstTick = 0;
    int m_lastTick = 12;
    int m_totalTicks = 12;
    int m_pressX = 0;
    int m_pressedRow = -1;
    int m_cursorShape = -1;
    int m_rowMode = 4;
    int m_currentRow = 0;
    bool m_pressedInScale = false;
    bool m_pressedInRows = false;
    bool m_pressMarker = false;
    bool m_synchronous = false;
    QColor m_scaleBackground{245, 247, 248};
    QColor m_rowsBackground{245, 247, 248};
    QColor m_tickPen{199, 214, 222};
    QColor m_labelText{0, 43, 54};
    // The hours over the scale: a grey dark enough to read on its light
    // ground (the paler grey stood out from it by 1.8:1).
    QColor m_scaleTextPen{91, 103, 112};
    QString m_hoverText;
    QPoint m_pointer, m_prevPointer;
    QTime m_viewStart{0, 0};
    QTime m_syncTime{0, 0, 0};
    QTime m_lastClicked{0, 0};
    QFont m_rowFont;
    YdClientSvgPushBtn *m_prev = nullptr;
    YdClientSvgPushBtn *m_next = nullptr;
    YdClientSvgPushBtn *m_finer = nullptr;
    YdClientSvgPushBtn *m_coarser = nullptr;
};
