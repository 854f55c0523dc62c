/*
 * Holds the object that instance() hands out, and changes m_taken before each signal, so a slot
 * that asks audioTaken() sees the new state. Destroying the installed object brings the fallback
 * back.
 */
#include "previewalarmsound.h"

#include "yddev.h"

namespace {
PreviewAlarmSound *g_alarmSound = nullptr;
}

PreviewAlarmSound::~PreviewAlarmSound()
{
    if (g_alarmSound == this)
        g_alarmSound = nullptr;
}

PreviewAlarmSound *PreviewAlarmSound::instance()
{
    static PreviewAlarmSound fallback;
    return g_alarmSound ? g_alarmSound : &fallback;
}

void PreviewAlarmSound::install(PreviewAlarmSound *sound) { g_alarmSound = sound; }

int PreviewAlarmSound::switchSound(ydDev *device, void *session, int on)
{
    return device && session ? device->enableSound(session, on) : -1;
}

void PreviewAlarmSound::takeAudio()
{
    m_taken = true;
    emit closeSoundRequest();
}

void PreviewAlarmSound::giveAudioBack()
{
    // Takes do not nest: after two takeAudio calls the first call here already reopens the sound.
    if (!m_taken)
        return;
    m_taken = false;
    emit openSoundRequest();
}
