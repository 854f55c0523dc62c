#pragma once
// Live page of the ONVIF parameter window: edits the on-screen display of
// the device's first channel (name text, what is shown, date and time
// formats) and lets the operator drag the name and the date-time over a live
// picture of that channel. The window reads and writes the record; the page
// only owns the picture session.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

#include "remoteparaminfo.h"

class DeviceIteminfo;
class ydChannelData;
class PreviewPicStream;
class QCheckBox;
class QLabel;
class QTimer;
class ydBaseLineEdit;
class YdXPComboBox;
struct YdPlayPicture;

class ydRemoteParameterSettingLive : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPictureEvent = 1037;
    static constexpr int kPictureMinGapMs = 200;

    explicit ydRemoteParameterSettingLive(QWidget *parent = nullptr);
    ~ydRemoteParameterSettingLive() override;

    void setDevice(DeviceIteminfo *device);
    // Takes the record and shows it; null shows the stored one again.
    void setLiveParam(LiveParamInfo *info);
    // The stored record with the page's current values written into it
    // (still owned by the page), or null when none is stored.
    LiveParamInfo *getLiveParam();
    void closePreview();

    // Where the page takes the device's channel records from: the channel
    // tree unless another source is installed (null restores the tree).
    using ChannelSource = std::function<QList<ydChannelData *>(DeviceIteminfo *)>;
    static void setChannelSource(ChannelSource source);

    bool previewOpen() const { return m_session != nullptr; }
    QTimer *refreshTimer() const { return m_timer; }
    const QImage &currentPicture() const { return m_picture; }

    QLabel *m_pLabChannel, *m_pLabName, *m_pLabHourSys, *m_pLabDateMode, *m_pLabShowName, *m_pLabShowTime,
        *m_pLabInformation;
    YdXPComboBox *m_pComChannel, *m_pComHourSys, *m_pComDateMode;
    ydBaseLineEdit *m_pLineName;
    QCheckBox *m_pChkShowName, *m_pChkShowTime;
    PreviewPicStream *widget;

public slots:
    void logoutStreamstop(quint64, qint32);
    void modifyDataFormat(int index);
    void modifyTimeFormat(int index);

protected:
    void customEvent(QEvent *event) override;

private:
    static void pictureCallback(const YdPlayPicture *picture, void *user);
    void openPreview(int channel);
    void loadBlankPicture();
    void refresh();

    QPointer<DeviceIteminfo> m_device;
    std::unique_ptr<LiveParamInfo> m_info;
    void *m_session = nullptr;
    QImage m_picture;
    QTimer *m_timer;
    std::atomic<qint64> m_lastPictureMs{0};
};
