#pragma once
// What the live page's intercom and broadcast tools use of the IP speakers:
// the speaker related to a channel and the talk and broadcast operations.
// Until the speakers are in the program, nothing is installed and every
// channel counts as having no speaker.

#include <QString>

class DeviceIteminfo;
class QObject;
class ydChannelData;

// A broadcast request.
struct VoiceTask {
    int isFile = 0;      // 1 an audio file, 0 a text to speak
    int playCount = 0;   // -1 endless
    int playedCount = 0;
    QString content;     // the file path or the text
};

// The last broadcast set up or started; callers pre-fill the editor from it.
VoiceTask &lastVoiceTask();

class YdIpSpeakerService {
public:
    virtual ~YdIpSpeakerService() = default;
    // The installed service, null when none.
    static YdIpSpeakerService *instance();
    static void install(YdIpSpeakerService *service);

    virtual DeviceIteminfo *speakerForChannel(const ydChannelData *channel) = 0;
    virtual bool startIntercom(DeviceIteminfo *speaker, ydChannelData *channel, QString *error, QObject *cell) = 0;
    virtual bool startBroadcast(DeviceIteminfo *speaker, ydChannelData *channel, QString *error,
                                const QString &audioFile, int remainingPlays, QObject *cell) = 0;
    virtual void stopBroadcast(DeviceIteminfo *speaker) = 0;
    // The audio file a text is spoken into, empty on failure.
    virtual QString fileForText(const QString &text) = 0;
    // A cell's video state changed or the live page switched its device talk:
    // plays that wait for their speaker may go on once no talk is open.
    virtual void resumeWaitingPlays() {}
};
