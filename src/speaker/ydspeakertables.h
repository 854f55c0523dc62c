#pragma once
// The two stored facts about IP speakers: the audio each plays for an alarm
// kind (ten numbered rows per speaker, table TSpeakerAlarmConfig of the
// "Alarm" database) and the camera channels each serves (TSpeakerChannel of
// the "base" database, whose foreign keys drop a relation with its device or
// channel). Statements run on the connection's thread; writes block the
// caller and are all or nothing.

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <memory>

namespace SpeakerDbEvent {
enum : int { Channels = 1059, AlarmConfig = 1060 };
}

struct SpeakerAlarmConfig {
    qint64 DeviceID = 0;
    qint64 number = 0;
    qint64 AlarmType = -1;  // -1 row not assigned
    int Type = 1;           // 1 audio file, 2 text to speak
    QString Path;           // the file, or the text
    qint64 PlayCount = 1;

    enum { File = 1, Text = 2 };
    bool operator==(const SpeakerAlarmConfig &o) const
    {
        return DeviceID == o.DeviceID && number == o.number && AlarmType == o.AlarmType && Type == o.Type &&
               Path == o.Path && PlayCount == o.PlayCount;
    }
};

// Speaker device id -> group-channel ids.
using SpeakerChannelMap = QMap<qint64, QList<qint64>>;

class ydSpeakerAlarmConfigTable : public QObject {
    Q_OBJECT
public:
    // Queued: creates the table when missing, reads every row into `rows`
    // (a list of this load alone) and posts event 1060 (status 3) to
    // `receiver`.
    void loadAll(std::shared_ptr<QList<SpeakerAlarmConfig>> rows, QObject *receiver);
    // Blocking; false when a row failed, and then nothing is kept.
    bool insertConfigs(const QList<SpeakerAlarmConfig> &rows);
    bool updateConfigs(const QList<SpeakerAlarmConfig> &rows);
    bool deleteConfigs(const QList<SpeakerAlarmConfig> &rows);
    // Stores rows: each updates its (DeviceID, number) row, or is inserted
    // when the table lacks it.
    bool saveConfigs(const QList<SpeakerAlarmConfig> &rows);
};

class ydSpeakerChannelTable : public QObject {
    Q_OBJECT
public:
    // Queued: creates the table when missing, reads every relation into
    // `pending` (each channel once per speaker) and posts event 1059.
    void loadAll(std::shared_ptr<SpeakerChannelMap> pending, QObject *receiver);
    bool insertRelations(const SpeakerChannelMap &relations);
    bool deleteRelations(const SpeakerChannelMap &relations);
    // Deletes and inserts in one transaction: all or nothing.
    bool replaceRelations(const SpeakerChannelMap &removed, const SpeakerChannelMap &added);
};
