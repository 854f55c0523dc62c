#include "speakerprogram.h"

#include "deviceiteminfo.h"
#include "ipspeakermanager.h"
#include "speakerliveservice.h"
#include "texttoaudiofilemanager.h"
#include "ydchanneldata.h"
#include "ydspeakercaches.h"

#include <QPointer>

namespace yd::speaker {

namespace {
QPointer<SpeakerLiveService> g_service;
// The speaker manager and the speech files' manager install() made for the
// service (none of the program's other parts had made them yet).
QPointer<IPSpeakerManager> g_madeManager;
QPointer<textToAudioFileManager> g_madeSpeech;
} // namespace

void install(QObject *parent)
{
    if (g_service)
        return;
    auto *relation = ydSpeakerRelation::instance() ? ydSpeakerRelation::instance() : new ydSpeakerRelation(parent);
    auto *configs = ydSpeakerAlarmConfig::instance() ? ydSpeakerAlarmConfig::instance() : new ydSpeakerAlarmConfig(parent);
    if (!IPSpeakerManager::existing())
        g_madeManager = IPSpeakerManager::instance();
    if (!textToAudioFileManager::existing())
        g_madeSpeech = textToAudioFileManager::instance();
    g_service = new SpeakerLiveService(IPSpeakerManager::instance(), relation, configs,
                                       textToAudioFileManager::instance(), parent);
    YdIpSpeakerService::install(g_service);
    QObject::connect(g_service.data(), &QObject::destroyed, [] { YdIpSpeakerService::install(nullptr); });
}

void uninstall()
{
    // Its end uninstalls it from the live page.
    delete g_service.data();
    // The managers made for it go too (the speech folder with its own).
    delete g_madeManager.data();
    delete g_madeSpeech.data();
}

void alarmStarted(ydChannelData *channel, int kind)
{
    ydSpeakerRelation *relation = ydSpeakerRelation::instance();
    ydSpeakerAlarmConfig *configs = ydSpeakerAlarmConfig::instance();
    DeviceIteminfo *speaker = relation ? relation->speakerForChannel(channel) : nullptr;
    if (!speaker || !configs || !speaker->isOnline())
        return;
    QString file;
    int count = 1;
    if (configs->alarmAudio(speaker, kind, &file, &count))
        IPSpeakerManager::instance()->addAlarmTask(speaker, qint64(channel->id()), file, count);
}

QString speakerNameForChannel(const ydChannelData *channel)
{
    ydSpeakerRelation *relation = ydSpeakerRelation::instance();
    DeviceIteminfo *speaker = relation ? relation->speakerForChannel(channel) : nullptr;
    return speaker ? speaker->m_name : QString();
}

} // namespace yd::speaker
