#pragma once
// What the program asks about IP speakers, kept in memory once the device
// list has loaded: the alarm audio rows of each speaker (ydSpeakerAlarmConfig)
// and the camera channels each serves (ydSpeakerRelation). Every change
// writes the table first and then the cache.

#include "ydspeakertables.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <functional>
#include <memory>

class DeviceIteminfo;
class IPSpeakerManager;
class ydChannelData;
class textToAudioFileManager;

class ydSpeakerAlarmConfig : public QObject {
    Q_OBJECT
public:
    explicit ydSpeakerAlarmConfig(QObject *parent = nullptr);
    ~ydSpeakerAlarmConfig() override;
    // The program's cache (the last one made), null before.
    static ydSpeakerAlarmConfig *instance();

    void setTextToSpeech(textToAudioFileManager *tts) { m_tts = tts; }
    // Where failure notices go (default: the toast service).
    void setToastHandler(std::function<void(const QString &)> handler) { m_toast = std::move(handler); }

    void reload();
    // The speaker's rows; ten unassigned rows when it has none stored.
    QList<SpeakerAlarmConfig> configsOfSpeaker(DeviceIteminfo *speaker) const;
    // Stores the speaker's rows (all or nothing); false, with the cache
    // unchanged, when the table refused them.
    bool saveConfigs(DeviceIteminfo *speaker, const QList<SpeakerAlarmConfig> &rows);
    bool isTextInUse(const QString &text) const;
    // The audio file and play count of the speaker's first row of the
    // alarm kind; a text row is rendered to speech first.
    bool alarmAudio(DeviceIteminfo *speaker, qint64 alarmKind, QString *file, int *playCount);
    void removeSpeakerConfigs(DeviceIteminfo *speaker);

protected:
    void customEvent(QEvent *event) override;

private:
    void deviceDeleted(quint64 id);
    textToAudioFileManager *tts() const;
    void toast(const QString &text);

    // One list per load asked, answered in the order asked: a load's answer
    // takes its own rows only.
    QList<std::shared_ptr<QList<SpeakerAlarmConfig>>> m_loads;
    QMap<DeviceIteminfo *, QList<SpeakerAlarmConfig>> m_cache;
    textToAudioFileManager *m_tts = nullptr;
    std::function<void(const QString &)> m_toast;
};

class ydSpeakerRelation : public QObject {
    Q_OBJECT
public:
    explicit ydSpeakerRelation(QObject *parent = nullptr);
    ~ydSpeakerRelation() override;
    static ydSpeakerRelation *instance();

    void setSpeakerManager(IPSpeakerManager *manager) { m_manager = manager; }

    void reload();
    DeviceIteminfo *speakerForChannel(const ydChannelData *channel) const;
    bool hasSpeaker(const ydChannelData *channel) const { return speakerForChannel(channel) != nullptr; }
    QList<ydChannelData *> channelsOfSpeaker(DeviceIteminfo *speaker) const;
    // Replaces the speaker's channels; a channel the speaker is talking or
    // playing for stays, and then the result is false with `message` naming
    // it. When the table refuses the change nothing changes and the result
    // is false with `message` saying so.
    bool setSpeakerChannels(DeviceIteminfo *speaker, const QList<ydChannelData *> &channels, QString *message);
    void removeChannels(const QList<ydChannelData *> &channels);

signals:
    // Channels of a deleted camera device, or one channel deleted on its
    // own, for the relation editor.
    void channelsRemoved(const QList<ydChannelData *> &channels);

protected:
    void customEvent(QEvent *event) override;

private:
    void deviceDeleted(quint64 id);
    IPSpeakerManager *manager() const;
    // The lists hold channel records they do not own: a record that goes
    // leaves every list as it goes.
    void watch(ydChannelData *channel);
    void channelDestroyed(QObject *object);

    // One map a load, answered in the order asked: two loads never share
    // the rows they read.
    QList<std::shared_ptr<SpeakerChannelMap>> m_loads;
    QMap<DeviceIteminfo *, QList<ydChannelData *>> m_cache;
    // The watched records by their QObject address, taken while they live.
    QHash<QObject *, ydChannelData *> m_watched;
    IPSpeakerManager *m_manager = nullptr;
};
