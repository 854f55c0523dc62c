#pragma once
// A one-day scale with six zoom levels (one day up to 24 scale widths wide),
// pan and zoom buttons and right-button panning, and the rows that draw the
// recordings of one playback window against it. The scale owns the mapping
// between times and pixels; at the finest zoom of a wide scale the products
// need 64 bits.

#include <QColor>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QRectF>
#include <QWidget>
#include <array>

class YdClientSvgPushBtn;
class ydVideoTimeControl;

// One recorded span of a window.
struct RecordSegment {
    QDateTime begin;
    QDateTime end;
    QColor colour;
    int value1 = 0;
    int value2 = 0;
    std::array<quint8, 16> spare{};
};

// The backup page's record of one playback window. Only begin, end and the
// segments mean something to the time rows; the rest is handed back as it
// came.
struct BackupWindowRecord {
    QDateTime begin;
    QDateTime end;
    qint64 value1 = 0;
    QList<RecordSegment> segments;
    qint64 value2 = 0;
    qint64 value3 = 0;
    std::array<int, 4> ints{0, 0, 1, 0};
    QJsonArray array;
    QString text;
};

class ydVideoTimeLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 120;
    static int zoomFactorAt(int level);

    explicit ydVideoTimeLine(QWidget *parent = nullptr);

    int timeToX(const QDateTime &t) const;
    QDateTime xToTime(int x) const;
    bool isOnScale(int x) const { return x >= kMargin && x <= width() - kMargin; }
    QDate date() const { return m_date; }
    void setDate(const QDate &d);
    bool segmentRect(const RecordSegment &s, QRectF *rect) const;
    void setZoomLevel(int level);

    int zoomLevel() const { return m_zoomLevel; }
    int zoomFactor() const { return m_zoomFactor; }
    int dayWidth() const { return m_dayWidth; }
    int offset() const { return m_offset; }
    int minutesPerTick() const { return m_minutesPerTick; }
    int ticksPerDay() const { return m_ticksPerDay; }
    YdClientSvgPushBtn *panLeftButton() const { return m_left; }
    YdClientSvgPushBtn *panRightButton() const { return m_right; }
    YdClientSvgPushBtn *zoomPlusButton() const { return m_plus; }
    YdClientSvgPushBtn *zoomMinusButton() const { return m_minus; }

signals:
    void SendRefreshSig();

public slots:
    void btnleft();
    void btnright();
    void btnzoomIn();
    void btnzoomout();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void applyZoomFactor(int factor);
    void normalise();
    int scaleWidth() const { return qMax(1, width() - 2 * kMargin); }

    QDate m_date;
    int m_dayWidth = 1;
    int m_zoomFactor = 1;
    int m_offset = 0;
    int m_savedScaleWidth = -1;
    int m_savedOffset = 0;
    int m_minutesPerTick = 120;
    int m_ticksPerDay = 12;
    int m_zoomLevel = 0;
    bool m_panning = false;
    QPoint m_lastPanPos;
    ydVideoTimeControl *m_owner = nullptr;
    YdClientSvgPushBtn *m_left;
    YdClientSvgPushBtn *m_right;
    YdClientSvgPushBtn *m_plus;
    YdClientSvgPushBtn *m_minus;
};

class ydVideoTimeItem : public QWidget {
    Q_OBJECT
public:
    ydVideoTimeItem(int index, ydVideoTimeLine *timeLine, QWidget *parent = nullptr);

    void setRecord(const BackupWindowRecord &record);
    void clearSegments() { m_record.segments.clear(); }
    const BackupWindowRecord &record() const { return m_record; }
    int index() const { return m_index; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    ydVideoTimeLine *m_timeLine;
    int m_index;
    BackupWindowRecord m_record;
};
