#pragma once
// The live page's device controls: floodlight, red-blue light and siren
// buttons with their pop-ups, the mobile-device (USB) switch, whole-device
// talk with the talk bar, the manual alarm output pop-up and the device
// information panel. One controller per live page, attached when the page
// is built; it works on the page's control-bar buttons and wall.

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include "deviceiteminfo.h"
#include "ipspeakerservice.h"
#include "previewenv.h"

class DeviceIteminfo;
class PreviewTree;
class PreviewVideo;
class PreviewVideoFrame;
class QToolButton;
class YdLightWidget;
class YdPreview;
class YdVolumeWidget;
class ydChannelData;
class ydpopupdialog;
class ydDevBaseInfoWidget;

class YdPreviewDevCtl : public QObject {
    Q_OBJECT
public:
    explicit YdPreviewDevCtl(YdPreview *page);
    ~YdPreviewDevCtl() override;

    static YdPreviewDevCtl *of(YdPreview *page);

    QJsonObject lightStatusRecord() const { return m_lightStatus; }
    bool floodlightHasValue() const { return m_floodHasValue; }
    bool audioAlarmHasValue() const { return m_alarmHasValue; }
    YdVolumeWidget *floodlightPopup() const { return m_floodPopup; }
    YdVolumeWidget *audioAlarmPopup() const { return m_alarmPopup; }
    YdLightWidget *floodDeterrencePopup() const { return m_floodDeterrence; }
    YdLightWidget *redBlueDeterrencePopup() const { return m_redBlueDeterrence; }
    ydpopupdialog *devInfoPopup() const { return m_devInfoPopup; }
    ydDevBaseInfoWidget *devInfoWidget() const { return m_devInfoWidget; }
    QString usbText() const { return m_usbText; }
    // The talk session of a device opened here, null when none.
    void *talkSession(const DeviceIteminfo *device) const { return m_talks.value(device); }
    bool deviceTalkOpen() const { return !m_talks.isEmpty(); }

    // The device the page's device tree points at (a device row, or the
    // device of a channel row); set by the page's tree.
    void setCurrentTreeDevice(DeviceIteminfo *device) { m_treeDevice = device; }
    // The page's device tree when its last menu was for `device`, else null.
    PreviewTree *menuTreeOf(DeviceIteminfo *device) const;

public slots:
    void OnLightOrBuzzerBtnClick();
    void onBtnRBLightClicked();
    void setLightResp(bool on);
    void setLightValueResp(int value);
    void setAudioAlarmResp(bool on);
    void setAudioAlarmValueResp(int value);
    void openLightorRed(bool open, int type);
    void recHttpResp(int index, QJsonObject reply, int res);
    void OnUpdateFloodLightBtnStaus(QJsonObject report);
    void devUSBControl(DeviceIteminfo *device);
    void setUsbJsonRes(bool ok);

    void onBtnManualAlarmClicked(DeviceIteminfo *device = nullptr);
    void onBtnDevInfoClicked(DeviceIteminfo *device = nullptr);

    void openDevTalkForDev(DeviceIteminfo *device);
    void closeCHTalk();

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void analysePreviewManualinfo(int index, QJsonObject reply, int res);

private:
    void onSelectionChanged(PreviewVideoFrame *frame);
    void applyLightStatus(const QJsonObject &reply, int res);
    ydChannelData *currentChannel() const;
    DeviceIteminfo *currentDevice() const;
    bool lightAllowed(ydChannelData *channel) const;
    bool deviceCommandAllowed() const;
    // The light buttons act only where their Sets reach the device (not
    // SDK-only devices) and the user may steer the camera.
    bool lightControlsOffered() const;
    DeviceIteminfo *resolveDevice(DeviceIteminfo *device) const;
    // A Set of the light API for the current channel. The part it changes
    // (its "operation_type") and that part's switch before the change are
    // kept until the reply, so that a refused Set puts the switch back.
    void postLightSet(const QJsonObject &body, const QString &switchKey, bool before);
    void postCacheForm(const QString &key, const QJsonValue &value, const QString &operation);
    void postFreshForm(bool redBlueOn);
    void placeAbove(QWidget *popup, QToolButton *button);
    bool confirmSiren();
    void setChecked(QToolButton *button, bool on);
    void showButtonsFromRecord();
    void endDeviceTalk(DeviceIteminfo *device);
    void setCellsShown(bool shown);
    void showDevTalkIcon(bool on);
    // Plays waiting for their speaker's return go on when no talk holds them.
    void resumeSpeakerPlays();

    YdPreview *m_page;
    QToolButton *m_btnLight = nullptr;
    QToolButton *m_btnBuzzer = nullptr;
    QToolButton *m_btnRBLight = nullptr;
    QToolButton *m_btnDevTalk = nullptr;
    YdVolumeWidget *m_floodPopup = nullptr;
    YdVolumeWidget *m_alarmPopup = nullptr;
    bool m_floodShown = false; // the pop-ups' open marks (see the constructor)
    bool m_alarmShown = false;
    YdLightWidget *m_floodDeterrence = nullptr;
    YdLightWidget *m_redBlueDeterrence = nullptr;
    QJsonObject m_lightStatus;
    bool m_floodHasValue = false;
    bool m_alarmHasValue = false;
    QString m_usbText;
    QPointer<DeviceIteminfo> m_usbDevice;
    QSet<const DeviceIteminfo *> m_usbWatched;
    QHash<const DeviceIteminfo *, bool> m_mobileState;
    QPointer<DeviceIteminfo> m_lightReplyDevice;
    ydChannelData *m_lightChannel = nullptr; // only compared, never used
    struct PendingSet {
        QJsonObject body;
        QString switchKey;
        bool before = false;
        bool sent = false;
    };
    void sendNextLightSet();
    // A status request of the selected device is out.
    bool lightStatusAsked() const;
    // A status reply may have been taken by the device before a Set that
    // was out at the same time: it does not show the switches as they are.
    // Such replies are dropped and the status asked again once no Set is out.
    bool m_statusSuspect = false;
    bool m_statusReask = false;
    // The switches as the device last reported or accepted them.
    QHash<QString, bool> m_confirmedSwitches;
    QList<PendingSet> m_pendingSets;

    ydpopupdialog *m_devInfoPopup = nullptr;
    ydDevBaseInfoWidget *m_devInfoWidget = nullptr;
    QPointer<DeviceIteminfo> m_treeDevice;
    QList<QPointer<PreviewVideoFrame>> m_hiddenCells;

    QHash<const DeviceIteminfo *, void *> m_talks;
    QPointer<DeviceIteminfo> m_talkDevice;
    bool m_soundWasOn = false;
};

// The live page's talk, device-command and IP-speaker entries, installed
// at start-up. Channel talk and IP speakers go through the speaker seam.
class YdDevCtlTools : public YdPreviewCellTools {
public:
    // The cells' channel talks and their IP-speaker talks.
    int openChannelTalkCount() override;
    bool deviceTalkOpen() override;
    bool speakerOnline(const ydChannelData *channel) override;
    bool speakerTalkOn(const PreviewVideo *video) override { return m_speakerTalks.contains(video); }
    void toggleSpeakerIntercom(PreviewVideo *video) override;
    void startSpeakerBroadcast(PreviewVideo *video) override;
    // Plays a broadcast on the cell's speaker without asking (a broadcast cut
    // off by its speaker going away, played again on its return): the plays
    // still owed of `task`. False, with a toast, when it does not start.
    bool resumeSpeakerBroadcast(PreviewVideo *video, const VoiceTask &task);
    void closeSpeakerTalk(PreviewVideo *video) override;
    void showTalkBar(PreviewVideo *video) override;
    void hideTalkBar(PreviewVideo *video) override;
    bool deviceTalkOn(const DeviceIteminfo *device) override;
    void deviceCommand(DeviceIteminfo *device, quint64 groupId, int code) override;
    // The device tree's playback entry: the remote playback page opens on
    // the group; nothing until that page is in the program.
    virtual void openRemotePlayback(quint64 /*groupId*/) {}
    void attachPage(YdPreview *page) override;
    // Pages attached so far that still exist.
    QList<YdPreviewDevCtl *> controllers() const;

private:
    void showSpeakerBar(PreviewVideo *video);
    QList<QPointer<YdPreviewDevCtl>> m_controllers;
    // Cells whose IP-speaker intercom or broadcast runs, and their speaker.
    QHash<const PreviewVideo *, DeviceIteminfo *> m_speakerTalks;
};
