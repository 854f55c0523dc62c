#pragma once
// The IP speakers as the live page's intercom and broadcast tools use them:
// the speaker related to a cell's channel, talks and plays through the
// speaker links, and the end of a cell's use when its link reports one (the
// play finished, the speaker dropped, another cell took the speaker).

#include "ipspeakerservice.h"

#include <QHash>
#include <QSet>
#include <QObject>
#include <QPointer>

class IPSpeakerManager;
class ipspeakerOfflineTaskManager;
class textToAudioFileManager;
class ydSpeakerAlarmConfig;
class ydSpeakerRelation;

class SpeakerLiveService : public QObject, public YdIpSpeakerService {
    Q_OBJECT
public:
    SpeakerLiveService(IPSpeakerManager *manager, ydSpeakerRelation *relation, ydSpeakerAlarmConfig *configs,
                       textToAudioFileManager *tts, QObject *parent = nullptr);

    DeviceIteminfo *speakerForChannel(const ydChannelData *channel) override;
    bool startIntercom(DeviceIteminfo *speaker, ydChannelData *channel, QString *error, QObject *cell) override;
    bool startBroadcast(DeviceIteminfo *speaker, ydChannelData *channel, QString *error, const QString &audioFile,
                        int remainingPlays, QObject *cell) override;
    void stopBroadcast(DeviceIteminfo *speaker) override;
    QString fileForText(const QString &text) override;
    void resumeWaitingPlays() override;

    // Broadcasts waiting for their speaker's return.
    ipspeakerOfflineTaskManager *offlineTasks() const { return m_offline; }

private:
    void status(QObject *owner, DeviceIteminfo *speaker, int code, const QString &text, int value1, int value2);
    void forgetSpokenFile(const QString &file);

    IPSpeakerManager *m_manager;
    ydSpeakerRelation *m_relation;
    ydSpeakerAlarmConfig *m_configs;
    textToAudioFileManager *m_tts;
    ipspeakerOfflineTaskManager *m_offline = nullptr;
    QHash<QObject *, int> m_plays;       // cell -> plays asked
    // Cells whose use a failed link ended: the end their closed link reports
    // afterwards belongs to that same change and lets no waiting play go on.
    QSet<QObject *> m_cutEnded;
    QHash<QObject *, int> m_played;      // cell -> plays done (with those before a cut)
    QHash<QObject *, int> m_offset;      // cell -> plays done before a cut
    QHash<QObject *, QString> m_files;   // cell -> file it plays
    QHash<QString, QString> m_spoken;    // rendered file -> its text
};
