#pragma once
// The crowd-control live view of the AI scene page: the Enter, Exit,
// Inside and Available counts of the current recorder's channels and groups,
// today's figures, the map configuration and the signage images. It works on
// the device the scene page hands it and on the replies the page routes to
// it; it sends nothing itself yet but the image request and the tab request.

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QWidget>

class DeviceIteminfo;
class QTableWidget;

class ydSceneGroupChannel : public QWidget {
    Q_OBJECT
public:
    explicit ydSceneGroupChannel(QWidget *parent = nullptr);

    // Clears screens and groups and works on `device` (null: none).
    void setCurDevice(DeviceIteminfo *device);
    DeviceIteminfo *curDevice() const { return m_device; }
    // 0 the per-channel view, 1 the per-group view.
    void setDisplayMode(int mode);
    int displayMode() const { return m_displayMode; }
    void setAiMarkVisible(bool on) { m_aiMarks = on; }
    bool aiMarkVisible() const { return m_aiMarks; }
    // Signage images: name to Base64 text.
    void setAdvertisingConfig(const QMap<QString, QByteArray> &images) { m_images = images; }
    QMap<QString, QByteArray> advertisingConfig() const { return m_images; }
    // "CH3" and "IP_CH3" both name channel index 2.
    void setChannelType(const QString &channelKey, const QString &type);

    // Replies of the current device, handed over by the scene page. Each
    // ignores a reply that is empty, has no "data" or says "failed".
    void applyRealTimeData(const QJsonObject &reply, bool liveShown, bool fromPoll);
    void applyMapConfig(const QJsonObject &reply);
    void applyTodayStatistics(const QJsonObject &reply);

    // What the replies left: counts by channel id and group id, today's
    // "Num" arrays, the map configuration.
    QMap<int, QJsonObject> channelCounts() const { return m_channels; }
    QMap<qint64, QJsonObject> groupCounts() const { return m_groups; }
    QMap<int, QJsonArray> todayChannels() const { return m_todayChannels; }
    QMap<qint64, QJsonArray> todayGroups() const { return m_todayGroups; }
    QJsonObject mapConfig() const { return m_mapConfig; }
    int realTimeReplies() const { return m_realTimeReplies; }
    int windowMoves() const { return m_windowMoves; }
    bool advertising() const { return m_advertising; }
    int advertisingSeconds() const { return m_advertisingSeconds; }

    // Channel index from 0 to type text, group id to type text; the scene
    // page replaces them.
    QMap<int, QString> m_channelTypeMap;
    QMap<int, QString> m_groupTypeMap;

signals:
    void togetImage();
    void toSetupWidget();
    void toClearAPI();

public slots:
    void windowBaseMoveRes() { ++m_windowMoves; }
    void ImageConfigChangeSlot(bool advertising, bool nokeep, int time);

private:
    void showCounts();

    QPointer<DeviceIteminfo> m_device;
    int m_displayMode = 0;
    bool m_aiMarks = false;
    bool m_advertising = false;
    bool m_noKeep = false;
    int m_advertisingSeconds = 0;
    int m_realTimeReplies = 0;
    int m_windowMoves = 0;
    QMap<QString, QByteArray> m_images;
    QMap<int, QJsonObject> m_channels;
    QMap<qint64, QJsonObject> m_groups;
    QMap<int, QJsonArray> m_todayChannels;
    QMap<qint64, QJsonArray> m_todayGroups;
    QJsonObject m_mapConfig;
    QTableWidget *m_table = nullptr;
};

// Whether a crowd-control reply carries data to read: not empty, "data" not
// null, "result" not "failed".
bool crowdReplyUsable(const QJsonObject &reply);
