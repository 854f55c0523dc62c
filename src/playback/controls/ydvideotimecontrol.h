#pragma once
// The interval picker of the record backup page: a zoomable day scale with
// four rows of window recordings underneath; a left-button drag across the
// scale marks an interval, reported earlier time first.

#include "ydvideotimeline.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;

// A mark line: consumes presses so that a press on a mark starts nothing.
class ydVerticalLineWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
};

class ydVideoTimeControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 4;

    explicit ydVideoTimeControl(QWidget *parent = nullptr);

    ydVideoTimeLine *timeLine() const { return m_timeLine; }
    void setRowRecord(int row, const BackupWindowRecord &record);
    void clearRows();
    QList<BackupWindowRecord> rowsWithSegments() const;

    QDateTime beginTime() const { return m_beginTime; }
    QDateTime endTime() const { return m_endTime; }
    int beginX() const { return m_beginX; }
    int endX() const { return m_endX; }
    ydVerticalLineWidget *beginLine() const { return m_beginLine; }
    ydVerticalLineWidget *endLine() const { return m_endLine; }
    QLabel *beginLabel() const { return m_beginLabel; }
    QLabel *endLabel() const { return m_endLabel; }
    ydVideoTimeItem *row(int i) const { return i >= 0 && i < m_rows.size() ? m_rows.at(i) : nullptr; }
    QScrollArea *rowArea() const { return m_area; }

signals:
    void SendIntervalSing(QDateTime beginDateTime, QDateTime EndDateTime);

public slots:
    void TimeToPoint(bool bisvalide = false, bool bchangeTime = true);
    void setBeginDateTime(QDateTime begintime, bool bisvalide, bool bchangeTime);
    void setEndDateTime(QDateTime endtime, bool bisvalide, bool bchangeTime);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void updateMarks(bool emitInterval);

    int m_beginX = 0;
    int m_endX = 0;
    QDateTime m_beginTime;
    QDateTime m_endTime;
    ydVideoTimeLine *m_timeLine = nullptr;
    bool m_dragging = false;
    bool m_rightHeld = false;
    ydVerticalLineWidget *m_beginLine = nullptr;
    ydVerticalLineWidget *m_endLine = nullptr;
    QLabel *m_beginLabel = nullptr;
    QLabel *m_endLabel = nullptr;
    QList<ydVideoTimeItem *> m_rows;
    QScrollArea *m_area = nullptr;
};
