#pragma once
// The crowd-control statistics search of the AI scene page: the channels and
// groups the current recorder counts on, and the result of its own
// statistics search, which the scene page routes back to it.

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

class DeviceIteminfo;
class QListWidget;

class ydSceneSearch : public QWidget {
    Q_OBJECT
public:
    explicit ydSceneSearch(QWidget *parent = nullptr);

    // Rebuilds the group list for `device` (null: none).
    void setCurDevice(DeviceIteminfo *device);
    DeviceIteminfo *curDevice() const { return m_device; }
    // Rebuilds the channel and group lists from "CCScenarioRTInfo".
    void applyRealTimeData(const QJsonObject &reply);
    // The result of a statistics search.
    void applyStatistics(const QJsonObject &reply);

    QList<int> channelIds() const { return m_channelIds; }
    QList<qint64> groupIds() const { return m_groupIds; }
    QJsonObject lastStatistics() const { return m_statistics; }

private:
    void showLists();

    QPointer<DeviceIteminfo> m_device;
    QList<int> m_channelIds;
    QList<qint64> m_groupIds;
    QJsonObject m_statistics;
    QListWidget *m_channels = nullptr;
    QListWidget *m_groups = nullptr;
};
