/*
 * Runs talks and file plays for preview cells through the speaker manager and keeps, per cell, the
 * plays asked, the plays done and the file. The start methods fill these records; the manager's
 * signal then lands in status(), which either updates the progress bar or ends the cell's use and
 * empties them. A file play cut off by a lost speaker or link becomes a task of the offline
 * manager, whose callback hands it back to the cell's tools. Files rendered from text are dropped
 * once neither a cell nor the alarm configuration needs them.
 */
#include "speakerliveservice.h"

#include "deviceiteminfo.h"
#include "ipspeakermanager.h"
#include "ipspeakerofflinetaskmanager.h"
#include "ydpreviewdevctl.h"
#include "previewenv.h"
#include "previewtalkwidget.h"
#include "previewvideo.h"
#include "texttoaudiofilemanager.h"
#include "ydchanneldata.h"
#include "ydspeakercaches.h"

#include <algorithm>

SpeakerLiveService::SpeakerLiveService(IPSpeakerManager *manager, ydSpeakerRelation *relation,
                                       ydSpeakerAlarmConfig *configs, textToAudioFileManager *tts, QObject *parent)
    : QObject(parent), m_manager(manager), m_relation(relation), m_configs(configs), m_tts(tts)
{
    connect(m_manager, &IPSpeakerManager::ipSpeakerStatusSig, this, &SpeakerLiveService::status);
    m_offline = new ipspeakerOfflineTaskManager(
        [this](const IpSpeakerOfflineTask &t) {
            auto *tools = dynamic_cast<YdDevCtlTools *>(YdPreviewCellTools::instance());
            if (!tools || !t.cell)
                return false;
            VoiceTask task;
            task.isFile = t.isFile ? 1 : 0;
            task.playCount = t.total;
            task.playedCount = t.played;
            task.content = t.text;
            lastVoiceTask() = task;
            if (!tools->resumeSpeakerBroadcast(t.cell, task))
                return false;
            // Set only after the resume, since startBroadcast() stores the remaining plays as the
            // total and clears the offset. For 5 plays with 2 done, the total is 5 again and the
            // link's first finished play shows as 2 + 1 = 3 of 5.
            m_plays.insert(t.cell, t.total);
            m_offset.insert(t.cell, t.played);
            m_played.insert(t.cell, t.played);
            return true;
        },
        this);
}

DeviceIteminfo *SpeakerLiveService::speakerForChannel(const ydChannelData *channel)
{
    return m_relation ? m_relation->speakerForChannel(channel) : nullptr;
}

bool SpeakerLiveService::startIntercom(DeviceIteminfo *speaker, ydChannelData *channel, QString *error, QObject *cell)
{
    if (!speaker || !channel)
        return false;
    // Without a file on record, status() finds nothing to keep for later when a talk's link is
    // lost.
    m_plays.remove(cell);
    m_files.remove(cell);
    return m_manager->startTalk(speaker, qint64(channel->id()), error, cell);
}

bool SpeakerLiveService::startBroadcast(DeviceIteminfo *speaker, ydChannelData *channel, QString *error,
                                        const QString &audioFile, int remainingPlays, QObject *cell)
{
    if (!speaker || !channel || audioFile.isEmpty())
        return false;
    // A mark left by an earlier cut would make status() swallow the end of this new play.
    m_cutEnded.remove(cell);
    // The records are in place before playFile(), so a status reported during that call would
    // already find the total and the file.
    m_plays.insert(cell, remainingPlays);
    m_offset.remove(cell);
    m_played.remove(cell);
    m_files.insert(cell, audioFile);
    if (m_manager->playFile(speaker, qint64(channel->id()), error, audioFile, remainingPlays, cell))
        return true;
    m_plays.remove(cell);
    // take() removes the cell's entry first; otherwise forgetSpokenFile() would count this cell as
    // still playing the file and keep it.
    forgetSpokenFile(m_files.take(cell));
    return false;
}

void SpeakerLiveService::stopBroadcast(DeviceIteminfo *speaker) { m_manager->stopPlayFile(speaker); }

QString SpeakerLiveService::fileForText(const QString &text)
{
    const QString file = m_tts ? m_tts->textToFile(text) : QString();
    // Remembering the text marks the file as rendered speech, which status() and
    // forgetSpokenFile() use to tell it from an ordinary audio file.
    if (!file.isEmpty())
        m_spoken.insert(file, text);
    return file;
}

void SpeakerLiveService::resumeWaitingPlays() { m_offline->resumeTasks(); }

void SpeakerLiveService::forgetSpokenFile(const QString &file)
{
    // An ordinary audio file has no text here, so it is left alone.
    const QString text = m_spoken.value(file);
    if (text.isEmpty() || (m_configs && m_configs->isTextInUse(text)))
        return;
    for (const QString &other : qAsConst(m_files))
        if (other == file)
            return;  // another cell still plays it
    m_spoken.remove(file);
    if (m_tts)
        m_tts->removeFile(text);
}

void SpeakerLiveService::status(QObject *owner, DeviceIteminfo *speaker, int code, const QString &text, int value1,
                                int)
{
    // Reports whose owner is null or not a preview cell end here.
    auto *cell = qobject_cast<PreviewVideo *>(owner);
    if (!cell)
        return;
    if (code == IPSpeakerManager::PlayProgress) {
        // The link counts its own plays from its start, so those done before a cut are added.
        const int done = m_offset.value(cell) + value1;
        m_played.insert(cell, done);
        previewTalkWidget *bar = previewTalkWidget::instance();
        // The bar is shared by all cells and follows just the one whose channel it shows.
        if (bar->channel() && bar->channel() == cell->channel())
            bar->setBroadcastProgress(done, m_plays.value(cell, -1));
        return;
    }
    static const int ending[] = {2, 3, 4, 100, 102, 103, 104};
    if (std::find(std::begin(ending), std::end(ending), code) == std::end(ending))
        return;
    if (m_cutEnded.remove(cell))
        return;
    // The records leave the maps before the cell is closed: whatever the closing sets off finds no
    // stale entries, and forgetSpokenFile() no longer counts this cell.
    const int total = m_plays.take(cell);
    const int played = m_played.take(cell);
    m_offset.remove(cell);
    const QString file = m_files.take(cell);
    // A file play cut off by its speaker going away plays again on its return.
    const bool cut = code == IPSpeakerManager::SpeakerOffline || code == IPSpeakerManager::LinkError;
    IpSpeakerOfflineTask task;
    // Of 3 plays with 2 done, the rest is kept; with 3 done, nothing is left to resume. A negative
    // total is kept whatever the count.
    const bool keep = cut && !file.isEmpty() && (total < 0 || played < total);
    if (keep) {
        task.channel = cell->channel();
        task.speaker = speaker;
        task.cell = cell;
        task.isFile = !m_spoken.contains(file);
        task.total = total;
        task.played = played;
        // A speech task carries its text, not the path, because forgetSpokenFile() below may
        // delete the rendered file and its entry in m_spoken.
        task.text = task.isFile ? file : m_spoken.value(file);
    }
    // The cell ends its use: its tools stop the link and hide the bar, and
    // the cell's change lets waiting plays go on.
    if (YdPreviewCellTools *tools = YdPreviewCellTools::instance())
        tools->closeSpeakerTalk(cell);
    // Kept only now: a link that failed while its speaker is still listed
    // online is not retried by the very change that ended it, but waits for
    // the speaker's return or the next change.
    if (keep)
        m_offline->addTask(task);
    if (cut)
        m_cutEnded.insert(cell);
    forgetSpokenFile(file);
    if (!text.isEmpty())
        YdPreviewEnv::instance()->showMessage(text, false);
    // The speaker is free again: a waiting broadcast of another may go on.
    if (!cut)
        m_offline->resumeTasks();
}
