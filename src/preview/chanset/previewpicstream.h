#pragma once
// A small still-picture view of one channel with the channel's on-screen
// display drawn over it: the channel name and the date and time as red
// labels that the operator can drag. The containers decode nothing: they
// hand over picture bytes, OSD texts, positions and formats, and read the
// label positions back when they save the OSD.

#include <QDateTime>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;

class PreviewPicStream : public QWidget {
    Q_OBJECT
public:
    // OSD positions travel to and from devices in this frame.
    static constexpr int kFrameWidth = 704;
    static constexpr int kFrameHeight = 576;

    explicit PreviewPicStream(QWidget *parent = nullptr);

    // Decodes one picture (format recognised from the content) and asks for
    // a repaint; bytes that do not decode, or whose header claims a size past
    // the outside picture bound, change nothing and ask for none.
    bool loadPicture(const char *data, int length);
    void setPicture(const QImage &image);
    void setOsd(const QString &name, QPoint namePos, QPoint timePos);
    void setNameText(const QString &name);
    void setNameVisible(bool visible);
    void setTimeVisible(bool visible);
    void setDateTimeFormat(int dateIndex, int timeFormat);
    void setCustomDateFormat(int timeFormat, const QString &format);
    void showTime(const QDateTime &time);
    void showTimeRemote(const QDateTime &time);
    // The picture session the container opened; only kept.
    void setStreamSession(QObject *device, void *session);

    // Device frame <-> view pixels, integer arithmetic.
    QPoint toView(QPoint devicePos) const;
    QPoint toDevice(QPoint viewPos) const;

    QLabel *nameLabel() const { return m_name; }
    QLabel *timeLabel() const { return m_time; }
    QObject *streamDevice() const { return m_streamDevice; }
    void *streamSession() const { return m_streamSession; }
    // How often the view asked for a repaint since it was built.
    int repaintRequests() const { return m_repaints; }

    // Read and written by the containers.
    QImage picture;
    QPoint namePos;
    QPoint timePos;
    QRect nameRect;
    QRect timeRect;
    int dateFormatIndex = 0;
    int timeFormat = 0; // 0 24-hour, 1 12-hour with AM/PM
    bool customDateFormatSet = false;
    QString customDateFormat = QStringLiteral("dd/MM/yyyy");
    int formatTable = 0; // 0 or 3: the table showTimeRemote uses

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QPoint clamped(const QLabel *label, QPoint p) const;
    void placeName(QPoint p);
    void placeTime(QPoint p);
    void requestRepaint();

    QLabel *m_name = nullptr;
    QLabel *m_time = nullptr;
    int m_dragTarget = -1; // -1 none, 0 name, 1 time
    bool m_dragging = false;
    QPoint m_lastMouse;
    QPoint m_curMouse;
    QObject *m_streamDevice = nullptr;
    void *m_streamSession = nullptr;
    int m_repaints = 0;
};
