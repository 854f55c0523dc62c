#pragma once
// One tile of the AI scene video grid: plays the live stream of one channel
// into a native child window, shows an idle picture and a "to setup" button
// while nothing plays, and carries the channel's name and its crowd counters
// over the bottom edge of the picture. The stream is opened and closed
// through the device object of the channel's device; the tile follows the
// device's logout and the channel's video state.

#include "deviceiteminfo.h"
#include "ydchanneldata.h"
#include "yddocksidebar.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ydDev;

class ydScenePreview : public QWidget {
    Q_OBJECT
public:
    explicit ydScenePreview(QWidget *parent = nullptr);
    ~ydScenePreview() override;

    // Binds the tile to a channel (none: nothing). Opens no stream.
    void setChannel(ydChannelData *channel);
    ydChannelData *channel() const { return m_channel; }
    DeviceIteminfo *device() const { return m_device; }
    int channelNumber() const { return m_channelNo; }

    // The grid shows the tile on its current page: true opens the stream,
    // false closes it.
    void setVideoActive(bool active);
    bool videoActive() const { return m_active; }
    void startVideo();
    void stopVideo();
    // "main stream" for true, "sub stream" for false; whether that type is
    // now set (false: the channel has no sub stream).
    bool switchStreamType(bool main);
    bool supportsSubStream() const;
    QString streamType() const { return m_streamType; }

    void setSetupHidden(bool hidden);
    void setNumbersHidden(bool hidden);
    bool numbersHidden() const { return m_countersHidden; }
    void setAiMark(bool on) { m_aiMark = on; }
    bool aiMark() const { return m_aiMark; }
    void setCompactCounters(bool on) { m_compactCounters = on; }
    bool compactCounters() const { return m_compactCounters; }

    // The open stream of the device object, none while nothing plays.
    void *streamHandle() const { return m_handle; }
    bool streamWanted() const { return m_wanted; }
    const QImage &idlePicture() const { return m_idle; }

    ydDisplayNumbar *countersOverlay() const { return m_counters; }
    QLabel *channelLabel() const { return m_label; }
    QPushButton *setupButton() const { return m_form.m_pBtnToSetup; }
    QWidget *pictureFrame() const { return m_form.widget; }
    QWidget *videoArea() const { return m_form.widget_2; }

    // The channel name as the tiles and choosers show it: the device's
    // default name of the channel with "_" as a blank and "CH" as the
    // channel word of the text table.
    static QString displayName(const DeviceIteminfo *device, int channelNo);

signals:
    void sendnumber(displayNumbar number);
    void toSetupWidget();

public slots:
    void logoutStreamstop(qulonglong devid, int chid);
    void setpoint();
    void startorstopVideo(bool gone);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    struct Form {
        QGridLayout *gridLayout_3 = nullptr;
        QWidget *widget = nullptr;
        QVBoxLayout *verticalLayout = nullptr;
        QWidget *widget_2 = nullptr;
        QGridLayout *gridLayout = nullptr;
        QPushButton *m_pBtnToSetup = nullptr;
    };
    void setupForm();
    void showIdlePicture();
    bool channelHasSubStream() const;

    Form m_form;
    int m_channelNo = 0;
    QPointer<ydChannelData> m_channel;
    QPointer<DeviceIteminfo> m_device;
    void *m_handle = nullptr;
    // The device object the stream was opened on: a handle is closed only
    // while the device still holds that object, never on the object of a
    // later login (the record drops its object before destroying it).
    ydDev *m_openedOn = nullptr;
    QImage m_idle;
    ydDisplayNumbar *m_counters = nullptr;
    QLabel *m_label = nullptr;
    QTimer m_placeTimer;
    bool m_wanted = false;
    bool m_countersHidden = false;
    bool m_active = false;
    bool m_aiMark = false;
    bool m_compactCounters = false;
    bool m_setupHidden = false;
    QString m_streamType;
};
