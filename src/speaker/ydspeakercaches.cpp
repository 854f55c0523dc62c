#include "ydspeakercaches.h"

#include "dbevents.h"
#include "deviceiteminfo.h"
#include "ipspeakermanager.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "texttoaudiofilemanager.h"
#include "ydchanneldata.h"
#include "ydequipmentmodel.h"
#include "ydtreemodel.h"

#include <QSet>

namespace {

constexpr int kSpeakerKind = 1000;
constexpr int kRowsPerSpeaker = 10;
constexpr int kTextNoSpeech = 2815;
constexpr int kTextChannelsKept = 2873;
constexpr int kTextSaveFailed = 691;
constexpr int kUnfilteredLookup = 3;

ydSpeakerAlarmConfig *g_config = nullptr;
ydSpeakerRelation *g_relation = nullptr;

DeviceIteminfo *deviceById(qint64 id)
{
    YdEquipmentModel *devices = YdEquipmentModel::instance();
    return devices ? devices->findDevice(quint64(id)) : nullptr;
}

} // namespace

// ---- alarm audio rows ------------------------------------------------------------

ydSpeakerAlarmConfig::ydSpeakerAlarmConfig(QObject *parent) : QObject(parent)
{
    g_config = this;
    if (YdEquipmentModel *devices = YdEquipmentModel::instance())
        connect(devices, &YdEquipmentModel::delDevForZEZOpReq, this,
                [this](qulonglong id) { deviceDeleted(quint64(id)); });
}

ydSpeakerAlarmConfig::~ydSpeakerAlarmConfig()
{
    if (g_config == this)
        g_config = nullptr;
}

ydSpeakerAlarmConfig *ydSpeakerAlarmConfig::instance() { return g_config; }

textToAudioFileManager *ydSpeakerAlarmConfig::tts() const
{
    return m_tts ? m_tts : textToAudioFileManager::instance();
}

void ydSpeakerAlarmConfig::toast(const QString &text)
{
    if (m_toast)
        m_toast(text);
    else if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(text, false, 0, false, 3000);
}

void ydSpeakerAlarmConfig::reload()
{
    m_loads.append(std::make_shared<QList<SpeakerAlarmConfig>>());
    ydSpeakerAlarmConfigTable().loadAll(m_loads.last(), this);
}

void ydSpeakerAlarmConfig::customEvent(QEvent *event)
{
    auto *e = dynamic_cast<QDataBaseEvent *>(event);
    if (!e || int(event->type()) != SpeakerDbEvent::AlarmConfig || e->status() != DbStatus::Loaded ||
        m_loads.isEmpty())
        return;
    const std::shared_ptr<QList<SpeakerAlarmConfig>> rows = m_loads.takeFirst();
    // A table that could not be read keeps what the cache holds.
    if (!e->ok())
        return;
    // Every device-list load reads the whole table again: its rows replace
    // the cached ones.
    QMap<DeviceIteminfo *, QList<SpeakerAlarmConfig>> loaded;
    QList<SpeakerAlarmConfig> orphans;
    for (const SpeakerAlarmConfig &row : qAsConst(*rows)) {
        if (DeviceIteminfo *speaker = deviceById(row.DeviceID))
            loaded[speaker].append(row);
        else
            orphans.append(row);
    }
    m_cache = loaded;
    if (!orphans.isEmpty())
        ydSpeakerAlarmConfigTable().deleteConfigs(orphans);
}

QList<SpeakerAlarmConfig> ydSpeakerAlarmConfig::configsOfSpeaker(DeviceIteminfo *speaker) const
{
    if (!speaker)
        return {};
    const QList<SpeakerAlarmConfig> rows = m_cache.value(speaker);
    if (!rows.isEmpty())
        return rows;
    QList<SpeakerAlarmConfig> defaults;
    for (int n = 1; n <= kRowsPerSpeaker; ++n) {
        SpeakerAlarmConfig r;
        r.DeviceID = speaker->m_id;
        r.number = n;
        defaults.append(r);
    }
    return defaults;
}

bool ydSpeakerAlarmConfig::saveConfigs(DeviceIteminfo *speaker, const QList<SpeakerAlarmConfig> &rows)
{
    if (!speaker)
        return false;
    // Rows belong to the speaker they are saved for.
    QList<SpeakerAlarmConfig> own = rows;
    for (SpeakerAlarmConfig &r : own)
        r.DeviceID = speaker->m_id;
    if (!ydSpeakerAlarmConfigTable().saveConfigs(own))
        return false;
    QStringList oldTexts;
    for (const SpeakerAlarmConfig &r : m_cache.value(speaker))
        if (r.Type == SpeakerAlarmConfig::Text)
            oldTexts << r.Path;
    m_cache[speaker] = own;
    for (const QString &text : qAsConst(oldTexts))
        if (!isTextInUse(text))
            tts()->removeFile(text);
    return true;
}

bool ydSpeakerAlarmConfig::isTextInUse(const QString &text) const
{
    if (text.isEmpty())
        return false;
    for (const auto &rows : m_cache)
        for (const SpeakerAlarmConfig &r : rows)
            if (r.Type == SpeakerAlarmConfig::Text && r.Path == text)
                return true;
    return false;
}

bool ydSpeakerAlarmConfig::alarmAudio(DeviceIteminfo *speaker, qint64 alarmKind, QString *file, int *playCount)
{
    for (const SpeakerAlarmConfig &r : m_cache.value(speaker)) {
        if (r.AlarmType != alarmKind)
            continue;
        // Bounded: a stored count outside what a play takes counts once.
        *playCount = r.PlayCount >= 1 && r.PlayCount <= 999 ? int(r.PlayCount) : 1;
        if (r.Type == SpeakerAlarmConfig::File) {
            *file = r.Path;
            return !r.Path.isEmpty();
        }
        if (r.Path.isEmpty())
            return false;
        *file = tts()->textToFile(r.Path);
        if (file->isEmpty()) {
            toast(languageText(kTextNoSpeech));
            return false;
        }
        return true;
    }
    return false;
}

void ydSpeakerAlarmConfig::removeSpeakerConfigs(DeviceIteminfo *speaker)
{
    auto it = m_cache.find(speaker);
    if (it == m_cache.end())
        return;
    ydSpeakerAlarmConfigTable().deleteConfigs(*it);
    m_cache.erase(it);
}

void ydSpeakerAlarmConfig::deviceDeleted(quint64 id)
{
    DeviceIteminfo *device = deviceById(qint64(id));
    if (device && device->m_devType == kSpeakerKind)
        removeSpeakerConfigs(device);
}

// ---- speaker-channel relation ------------------------------------------------------

ydSpeakerRelation::ydSpeakerRelation(QObject *parent) : QObject(parent)
{
    g_relation = this;
    qRegisterMetaType<QList<ydChannelData *>>("QList<ydChannelData*>");
    if (YdEquipmentModel *devices = YdEquipmentModel::instance())
        connect(devices, &YdEquipmentModel::delDevForZEZOpReq, this,
                [this](qulonglong id) { deviceDeleted(quint64(id)); });
}

ydSpeakerRelation::~ydSpeakerRelation()
{
    if (g_relation == this)
        g_relation = nullptr;
}

ydSpeakerRelation *ydSpeakerRelation::instance() { return g_relation; }

IPSpeakerManager *ydSpeakerRelation::manager() const
{
    return m_manager ? m_manager : IPSpeakerManager::instance();
}

void ydSpeakerRelation::reload()
{
    m_loads.append(std::make_shared<SpeakerChannelMap>());
    ydSpeakerChannelTable().loadAll(m_loads.last(), this);
}

void ydSpeakerRelation::customEvent(QEvent *event)
{
    auto *e = dynamic_cast<QDataBaseEvent *>(event);
    if (!e || int(event->type()) != SpeakerDbEvent::Channels || e->status() != DbStatus::Loaded ||
        m_loads.isEmpty())
        return;
    const std::shared_ptr<SpeakerChannelMap> rows = m_loads.takeFirst();
    // A table that could not be read keeps the relations the cache holds.
    if (!e->ok())
        return;
    m_cache.clear();
    ydTreeModel *tree = ydTreeModel::instance();
    for (auto it = rows->cbegin(); it != rows->cend(); ++it) {
        DeviceIteminfo *speaker = deviceById(it.key());
        if (!speaker)
            continue;
        QList<ydChannelData *> &list = m_cache[speaker];
        for (qint64 id : it.value())
            if (ydChannelData *channel = tree ? tree->findChannelById(quint64(id), kUnfilteredLookup) : nullptr) {
                watch(channel);
                list.append(channel);
            }
    }
}

DeviceIteminfo *ydSpeakerRelation::speakerForChannel(const ydChannelData *channel) const
{
    if (!channel)
        return nullptr;
    for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it)
        if (it.value().contains(const_cast<ydChannelData *>(channel)))
            return it.key();
    return nullptr;
}

QList<ydChannelData *> ydSpeakerRelation::channelsOfSpeaker(DeviceIteminfo *speaker) const
{
    return m_cache.value(speaker);
}

bool ydSpeakerRelation::setSpeakerChannels(DeviceIteminfo *speaker, const QList<ydChannelData *> &channels,
                                           QString *message)
{
    if (!speaker)
        return false;
    const QList<ydChannelData *> old = m_cache.value(speaker);
    QList<ydChannelData *> next;
    for (ydChannelData *c : channels)
        if (c && !next.contains(c))
            next.append(c);
    QList<ydChannelData *> busy;
    SpeakerChannelMap removed, added;
    for (ydChannelData *c : old) {
        if (next.contains(c))
            continue;
        if (manager()->isBusyOnChannel(speaker, qint64(c->id()), IPSpeakerManager::TalkOrPlay))
            busy.append(c);
        else
            removed[speaker->m_id].append(qint64(c->id()));
    }
    for (ydChannelData *c : next)
        if (!old.contains(c))
            added[speaker->m_id].append(qint64(c->id()));
    // The list changes only when the table took the change.
    if (!ydSpeakerChannelTable().replaceRelations(removed, added)) {
        if (message)
            *message = languageText(kTextSaveFailed);
        return false;
    }
    if (!removed.isEmpty())
        manager()->removeChannelTasks(speaker, removed.value(speaker->m_id));
    for (ydChannelData *c : next)
        watch(c);
    m_cache[speaker] = next + busy;
    if (busy.isEmpty())
        return true;
    QString names;
    for (ydChannelData *c : busy) {
        DeviceIteminfo *device = deviceById(c->deviceId());
        names += QStringLiteral("%1(%2) ").arg(c->name(), device ? device->m_name : QString());
    }
    if (message)
        *message = languageText(kTextChannelsKept).replace(QStringLiteral("%1"), names);
    return false;
}

void ydSpeakerRelation::watch(ydChannelData *channel)
{
    if (m_watched.contains(channel))
        return;
    m_watched.insert(channel, channel);
    connect(channel, &QObject::destroyed, this, &ydSpeakerRelation::channelDestroyed);
}

void ydSpeakerRelation::channelDestroyed(QObject *object)
{
    // Only the address is left of the record: it is compared, never read.
    ydChannelData *gone = m_watched.take(object);
    bool listed = false;
    for (const auto &list : qAsConst(m_cache))
        listed |= list.contains(gone);
    if (!gone || !listed)
        return;
    removeChannels({gone});
    emit channelsRemoved({gone});
}

void ydSpeakerRelation::removeChannels(const QList<ydChannelData *> &channels)
{
    for (auto &list : m_cache)
        for (ydChannelData *c : channels)
            list.removeAll(c);
}

void ydSpeakerRelation::deviceDeleted(quint64 id)
{
    DeviceIteminfo *device = deviceById(qint64(id));
    if (!device)
        return;
    if (device->m_devType == kSpeakerKind) {
        m_cache.remove(device);
        return;
    }
    ydTreeModel *tree = ydTreeModel::instance();
    const QList<ydChannelData *> channels = tree ? tree->channelsOfDeviceAll(id) : QList<ydChannelData *>();
    if (channels.isEmpty())
        return;
    removeChannels(channels);
    emit channelsRemoved(channels);
}
