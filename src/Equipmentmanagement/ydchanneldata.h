#pragma once
// A channel node of the tree (one TGroupChannel row) or a face-group leaf:
// its row, the live-view state machine of the channel and the marks the
// device layer and the pages set on it.

#include "dbrecords.h"
#include "yditemdata.h"

#include <QBasicTimer>
#include <QMutex>
#include <QTimer>

class DeviceIteminfo;
class ydGroupData;

class ydChannelData : public ydItemData {
    Q_OBJECT
public:
    explicit ydChannelData(QObject *parent = nullptr);
    ~ydChannelData() override;
    // Told of every channel item before it goes (lists that point at items
    // without owning them take it out).
    static void setDestroyedHook(void (*hook)(ydChannelData *));
    // A second listener of its own for the live alarm list, which keeps the
    // channels' alarm sessions.
    static void setAlarmDestroyedHook(void (*hook)(ydChannelData *));

    // The stored row: ID, Name, GroupID, DeviceID, NO, StreamType, Reserve2,
    // HasRecord and the three fisheye modes live here.
    YdChannelRecord row;

    quint64 id() const override { return row.ID; }
    void setId(quint64 id) override { row.ID = id; }
    QString name() const override { return row.Name; }
    const QString &nameText() const override { return row.Name; }
    void setName(const QString &name) override { row.Name = name; }
    qint64 deviceId() const { return qint64(row.DeviceID); }
    int channelIndex() const { return int(row.NO); }
    quint64 groupId() const { return row.GroupID; }

    QIcon icon(int role) override;
    QIcon remoteIcon() override;
    QString textColor() const override;
    bool matches(const YdNamePattern &pattern, int mode) override;
    bool passMatches(const YdNamePattern &pattern, int mode, YdFilterPass &pass) override;

    void copyFrom(const ydChannelData *other);
    ydGroupData *groupItem() const;
    bool inCustomGroup() const;
    bool isOnline() const { return inCustomGroup(); }
    bool onSwitchDevice() const;
    bool deviceKindUnknown() const;
    bool isZeroChannel() const;
    bool nameMatches(const YdNamePattern &pattern) const;
    int maxNameLength(bool force) const;

    void setPreviewStatus(int status, bool update = true);
    void applyChannelState(int state);
    void setOnlineMarker(int offlineCode, int statusCode);
    void setPreviewFishEyeMode(int mode);
    void setPlaybackFishEyeMode(int mode);
    void setLocalPlaybackFishEyeMode(int mode);
    // Alarm kinds active on the channel (duplicates allowed).
    void setAlarmKind(int kind, bool on);
    QList<int> alarmKinds() const;

    int previewStatus() const { return m_nPreviewStatus; }
    bool liveTimerActive() const { return m_liveTimer.isActive(); }

    int m_nPreviewStatus = 0;
    int scheduleMark = 0;
    quint8 online = 0;   // the device reports the channel
    quint8 mapMark = 0;
    quint8 allGroupsMark = 0;
    int status = 0;      // channel status code when the marker was last set
    int recordingState = 0;
    quint8 scheduleOption = 0;
    // Channel list of device-login mode: relay stream and video state.
    bool relay = false;
    int listVideoState = 2; // 0 online, 2 offline, 3 sleeping
    void setVideoState(int state) { listVideoState = state; }
    // Device-login mode list: `offline` clears the marker, online stores the code.
    void setOnline(bool offline, int channelStatus)
    {
        online = offline ? 0 : 1;
        if (!offline)
            status = channelStatus;
    }

signals:
    void destroyItem();
    // Sent by the tree just before it takes this item out and deletes it:
    // a view opened from it lets it go (other items of the same camera, in
    // the device branch or in other groups, stay).
    void leavingTree();
    void updateListItemIcon(int chNo);
    void updatePreviewDrawPicReq(int alarmType);
    void videoState(bool gone);
    void switchAlarmStatus();

public slots:
    void OnAlarmTimeOut() {}
    void OnSimpleTimeOut() {}
    // The live-state timer's end (1000 ms after a start).
    void liveTimerExpired();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void refresh();
    // Runs only while a channel waits for its live state, seldom and on few
    // channels: a timer object and its connection on each of a site's tens
    // of thousands of channels would cost far more than the channel.
    QBasicTimer m_liveTimer;
    mutable QMutex m_alarmMutex;
    QList<int> m_alarmKinds;
};

// The device record of a channel: the login-mode device in device-login
// mode, otherwise the device list's record for its DeviceID (null if none).
DeviceIteminfo *device_of_channel(const ydChannelData *channel);
