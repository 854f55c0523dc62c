#pragma once
// One link per IP speaker over the speaker library, shared by three users:
// a live cell talking through the speaker (talk), a live cell playing a file
// or a spoken text on it (play), and the alarm list queueing the speaker's
// alarm audio (alarm queue). What happens on a link reaches the cell that
// started it through ipSpeakerStatusSig.
//
// The library's results carry the connection id they belong to: a result of
// a closed connection finds no link and is dropped, so nothing follows a
// close. A speaker that drops during alarm audio leaves the alarm queue; the
// audio not yet played waits and plays again when the speaker is back.

#include "ydipsound.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class DeviceIteminfo;

Q_DECLARE_METATYPE(IPSoundResParam)

struct IPSpeakerPlayTask {
    int count = 1;        // plays asked (-1 endless)
    QString path;         // full path of the audio file
    qint64 channel = -1;  // group-channel id the audio belongs to
    QDateTime queued;
};

class IPSpeakerManager : public QObject {
    Q_OBJECT
public:
    enum Mode { Idle = 1, Talk = 16, PlayFile = 256, AlarmQueue = 4096, TalkOrPlay = Talk | PlayFile };
    enum Code { Connected = 1, ConnectFailed = 2, ConnectRefused = 3, PlayDone = 100, PlayProgress = 101,
                LinkError = 102, TakenAway = 103, SpeakerOffline = 104 };

    explicit IPSpeakerManager(QObject *parent = nullptr);
    ~IPSpeakerManager() override;

    // The program's manager, created on first use and deleted at quit.
    static IPSpeakerManager *instance();
    // The program's manager when one was made, else null (none is made).
    static IPSpeakerManager *existing();

    // The port of every speaker's voice link (RTSP, 554). It is not the
    // port of the speaker's device record, which is the port the device is
    // managed on (its web or SDK port, from the add dialog or the login).
    static constexpr int kVoicePort = 554;
    static void setVoicePort(int port);
    static int voicePort();

    void addAlarmTask(DeviceIteminfo *speaker, qint64 channel, const QString &path, int count);
    bool startTalk(DeviceIteminfo *speaker, qint64 channel, QString *error, QObject *owner);
    bool playFile(DeviceIteminfo *speaker, qint64 channel, QString *error, const QString &path, int count,
                  QObject *owner);
    // Ends a talk or play and goes on with the alarm queue, or closes the link.
    void playNextTask(DeviceIteminfo *speaker);
    void stopPlayFile(DeviceIteminfo *speaker) { playNextTask(speaker); }
    bool isBusyOnChannel(DeviceIteminfo *speaker, qint64 channel, int mask) const;
    void removeChannelTasks(DeviceIteminfo *speaker, const QList<qint64> &channels);

    // State of a speaker's link: its mode (0 when it has none), its channel
    // and the audio waiting.
    int modeOf(DeviceIteminfo *speaker) const;
    qint64 channelOf(DeviceIteminfo *speaker) const;
    QList<IPSpeakerPlayTask> tasksOf(DeviceIteminfo *speaker) const;

    // Where failure notices go (default: the toast service).
    void setToastHandler(std::function<void(const QString &)> handler) { m_toast = std::move(handler); }

signals:
    void ipSpeakerStatusSig(QObject *owner, DeviceIteminfo *speaker, int code, QString text, int value1, int value2);
    void connectResultCbSig(IPSoundResParam result, quint64 connection);

private slots:
    void connectResultCbSlot(IPSoundResParam result, quint64 connection);
    void speakerConnectStatusChange(quint64 id);
    void clearDevInfo(QObject *speaker);

private:
    struct CallbackContext;
    struct Link {
        void *handle = nullptr;
        CallbackContext *context = nullptr;
        quint64 connection = 0;
        int mode = Idle;
        QPointer<QObject> owner;
        qint64 channel = -1;
        QList<IPSpeakerPlayTask> tasks;
        // The task on the speaker now and the plays it has done.
        IPSpeakerPlayTask current;
        bool playing = false;
        int played = 0;
    };

    static void resultCallback(IPSoundResParam *result, void *context);
    Link &linkOf(DeviceIteminfo *speaker);
    bool connectSpeaker(DeviceIteminfo *speaker, int mode);
    bool playFirstTask(DeviceIteminfo *speaker);
    void stopCurrentTalk(DeviceIteminfo *speaker);
    void closeLink(DeviceIteminfo *speaker);
    // Puts what the current alarm play still owes back at the queue's front
    // and leaves the alarm queue: the speaker is gone for now.
    void holdForReturn(DeviceIteminfo *speaker);
    void watch(DeviceIteminfo *speaker);
    void toast(DeviceIteminfo *speaker, int text);

    QMap<DeviceIteminfo *, Link> m_links;
    quint64 m_lastConnection = 0;
    std::function<void(const QString &)> m_toast;
};
