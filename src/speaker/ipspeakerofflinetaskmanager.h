#pragma once
// Broadcasts of live cells cut off because their speaker went away: kept
// until the speaker is back, then played again on the cell (the plays still
// owed) when the cell still shows the channel and no talk runs.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class DeviceIteminfo;
class PreviewVideo;
class ydChannelData;

struct IpSpeakerOfflineTask {
    ydChannelData *channel = nullptr;
    DeviceIteminfo *speaker = nullptr;
    QPointer<PreviewVideo> cell;
    bool isFile = true;
    int total = 1;   // plays asked, -1 endless
    int played = 0;  // plays done before the cut
    QString text;    // file path or text
};

class ipspeakerOfflineTaskManager : public QObject {
    Q_OBJECT
public:
    // `replay` starts the task on its cell; false when it did not start.
    explicit ipspeakerOfflineTaskManager(std::function<bool(const IpSpeakerOfflineTask &)> replay,
                                         QObject *parent = nullptr);

    void addTask(const IpSpeakerOfflineTask &task);
    // Replays the first task whose speaker is online and whose cell still
    // fits, once (a failed replay is not followed by the next task); tasks
    // whose cell no longer fits are dropped on the way.
    void resumeTasks();
    QList<IpSpeakerOfflineTask> tasks() const { return m_tasks; }

private slots:
    void speakerConnectStatusChange(quint64 id);
    void speakerDelete(quint64 id);
    void videoDelete(QObject *video);

private:
    QList<IpSpeakerOfflineTask> m_tasks;
    std::function<bool(const IpSpeakerOfflineTask &)> m_replay;
};
