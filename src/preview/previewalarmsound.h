#pragma once
// The sound device as live cells share it with alarm sounds. An alarm sound
// takes the audio (takeAudio): every cell that plays sound closes its audio
// but keeps its sound switch on; when the alarm sound ends (giveAudioBack)
// those cells open their audio again. A cell whose sound is switched on
// while an alarm sound holds the audio waits for it the same way.
//
// The alarm handling owns the alarm sounds; until it is in the program this
// object stands alone and nothing takes the audio. Cells open and close
// their audio through switchSound, so that the alarm side can follow which
// player makes sound.

#include <QObject>

class ydDev;

class PreviewAlarmSound : public QObject {
    Q_OBJECT
public:
    ~PreviewAlarmSound() override;
    // The installed object, or a default one; never null.
    static PreviewAlarmSound *instance();
    // Installs (or with null removes) the object the cells use; not owned.
    static void install(PreviewAlarmSound *sound);

    // Opens (on = 1) or closes a live session's audio on its device object.
    virtual int switchSound(ydDev *device, void *session, int on);

    // An alarm sound holds the sound device.
    bool audioTaken() const { return m_taken; }
    void takeAudio();
    void giveAudioBack();

signals:
    // Cells yield their audio (closeSoundSwitchVideo) and take it back
    // (openSoundSwitchVideo).
    void closeSoundRequest();
    void openSoundRequest();

private:
    bool m_taken = false;
};
