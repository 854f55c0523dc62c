#include "ipspeakermanager.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "ydequipmentmodel.h"

#include <QCoreApplication>
#include <QUrl>

#include <atomic>

namespace {

constexpr int kTextPlayFailed = 2798;
constexpr int kTextTalkFailed = 2799;
constexpr int kTextTalkBusy = 2800;
constexpr int kTextConnected = 2801;
constexpr int kTextNotReached = 2802;
constexpr int kTextConnectRefused = 2803;
constexpr int kTextOffline = 2858;
constexpr int kTextConnectionBroke = 2859;

IPSpeakerManager *g_instance = nullptr;
std::atomic<int> g_voicePort{IPSpeakerManager::kVoicePort};

} // namespace

// Handed to the library with each connection; lives until the connection
// is stopped (after which the library calls back no more).
struct IPSpeakerManager::CallbackContext {
    IPSpeakerManager *manager = nullptr;
    quint64 connection = 0;
};

IPSpeakerManager::IPSpeakerManager(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<IPSoundResParam>("IPSoundResParam");
    connect(this, &IPSpeakerManager::connectResultCbSig, this, &IPSpeakerManager::connectResultCbSlot);
    if (YdEquipmentModel *devices = YdEquipmentModel::instance())
        connect(devices, &YdEquipmentModel::devConnectStatusChange, this,
                [this](qulonglong id) { speakerConnectStatusChange(quint64(id)); });
}

IPSpeakerManager::~IPSpeakerManager()
{
    for (Link &link : m_links) {
        if (link.handle)
            YdIPsoundStopTalk(link.handle);
        delete link.context;
    }
    if (g_instance == this)
        g_instance = nullptr;
}

IPSpeakerManager *IPSpeakerManager::existing() { return g_instance; }

IPSpeakerManager *IPSpeakerManager::instance()
{
    if (!g_instance) {
        g_instance = new IPSpeakerManager;
        if (QCoreApplication *app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, g_instance, &QObject::deleteLater);
    }
    return g_instance;
}

// Library thread: only the 12-byte result is copied; the queued signal takes
// it to the GUI thread.
void IPSpeakerManager::resultCallback(IPSoundResParam *result, void *context)
{
    auto *c = static_cast<CallbackContext *>(context);
    if (!result || !c || !c->manager)
        return;
    emit c->manager->connectResultCbSig(*result, c->connection);
}

IPSpeakerManager::Link &IPSpeakerManager::linkOf(DeviceIteminfo *speaker)
{
    return m_links[speaker];
}

void IPSpeakerManager::watch(DeviceIteminfo *speaker)
{
    connect(speaker, &QObject::destroyed, this, &IPSpeakerManager::clearDevInfo, Qt::UniqueConnection);
}

void IPSpeakerManager::toast(DeviceIteminfo *speaker, int text)
{
    const QString message = QStringLiteral("%1:%2").arg(speaker->m_name, languageText(text));
    if (m_toast)
        m_toast(message);
    else if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(message, false, 0, false, 3000);
}

void IPSpeakerManager::setVoicePort(int port) { g_voicePort = port > 0 && port <= 65535 ? port : kVoicePort; }

int IPSpeakerManager::voicePort() { return g_voicePort; }

bool IPSpeakerManager::connectSpeaker(DeviceIteminfo *speaker, int mode)
{
    // The credentials go to the library for its handshake only: the stream
    // path names the user and the use, never the password.
    const QByteArray address = speaker->m_address.toUtf8();
    const QByteArray port = QByteArray::number(voicePort());
    const QByteArray user = speaker->m_user.toUtf8();
    const QByteArray password = speaker->m_password.toUtf8();
    const QByteArray url = QStringLiteral("/MainStream?username=%1&mode=%2")
                               .arg(QString::fromLatin1(QUrl::toPercentEncoding(speaker->m_user)),
                                    mode == 0 ? QStringLiteral("talk") : QStringLiteral("play"))
                               .toUtf8();
    auto *context = new CallbackContext{this, ++m_lastConnection};
    YdIPsoundTalkParam p;
    p.address = address.constData();
    p.port = port.constData();
    p.user = user.constData();
    p.password = password.constData();
    p.url = url.constData();
    p.mode = mode;
    p.callback = &IPSpeakerManager::resultCallback;
    p.context = context;
    void *handle = YdIPsoundStartTalk(&p);
    if (!handle) {
        delete context;
        return false;
    }
    Link &link = linkOf(speaker);
    link.handle = handle;
    link.context = context;
    link.connection = context->connection;
    return true;
}

void IPSpeakerManager::stopCurrentTalk(DeviceIteminfo *speaker)
{
    auto it = m_links.find(speaker);
    if (it == m_links.end() || !it->handle)
        return;
    YdIPsoundStopTalk(it->handle);  // no callback follows its return
    delete it->context;
    it->handle = nullptr;
    it->context = nullptr;
    it->connection = 0;
    it->playing = false;
}

void IPSpeakerManager::closeLink(DeviceIteminfo *speaker)
{
    stopCurrentTalk(speaker);
    m_links.remove(speaker);
    disconnect(speaker, &QObject::destroyed, this, &IPSpeakerManager::clearDevInfo);
}

bool IPSpeakerManager::playFirstTask(DeviceIteminfo *speaker)
{
    stopCurrentTalk(speaker);
    if (!connectSpeaker(speaker, 1))
        return false;
    Link &link = linkOf(speaker);
    if (link.tasks.isEmpty())
        return true;
    link.current = link.tasks.takeFirst();
    link.playing = true;
    link.played = 0;
    link.channel = link.current.channel;
    const QByteArray path = link.current.path.toUtf8();
    YdIPsoundPlayFileParam play;
    play.path = path.constData();
    play.playCount = link.current.count;
    YdIPsoundSendPlayFile(link.handle, &play);
    return true;
}

void IPSpeakerManager::holdForReturn(DeviceIteminfo *speaker)
{
    Link &link = linkOf(speaker);
    if (link.playing) {
        IPSpeakerPlayTask rest = link.current;
        if (rest.count > 0)
            rest.count -= link.played;
        if (rest.count != 0)
            link.tasks.prepend(rest);
    }
    stopCurrentTalk(speaker);
    link.mode = Idle;
    link.channel = -1;
}

void IPSpeakerManager::addAlarmTask(DeviceIteminfo *speaker, qint64 channel, const QString &path, int count)
{
    if (!speaker)
        return;
    watch(speaker);
    Link &link = linkOf(speaker);
    if (link.tasks.size() >= 2) {
        const IPSpeakerPlayTask last = link.tasks.last();
        link.tasks = {last};
    }
    link.tasks.append({count, path, channel, QDateTime::currentDateTime()});
    // An offline speaker keeps the audio until it is back.
    if (link.mode != Idle || !speaker->isOnline())
        return;
    link.mode = AlarmQueue;
    if (!playFirstTask(speaker)) {
        closeLink(speaker);
        toast(speaker, kTextPlayFailed);
    }
}

bool IPSpeakerManager::startTalk(DeviceIteminfo *speaker, qint64 channel, QString *error, QObject *owner)
{
    if (!speaker)
        return false;
    watch(speaker);
    // The cell that talked or played is told before the link changes hands:
    // a cell left believing it still talks would end the new talk with its
    // own hang-up.
    {
        const Link &old = linkOf(speaker);
        if (old.mode == PlayFile || old.mode == Talk)
            emit ipSpeakerStatusSig(old.owner, speaker, TakenAway, QString(), 0, 0);
    }
    // The alarm audio playing now is cut; the audio still queued waits for
    // the talk's end.
    stopCurrentTalk(speaker);
    Link &l = linkOf(speaker);
    l.owner = owner;
    l.mode = Talk;
    l.channel = channel;
    if (connectSpeaker(speaker, 0))
        return true;
    if (error)
        *error = languageText(kTextTalkFailed);
    playNextTask(speaker);
    return false;
}

bool IPSpeakerManager::playFile(DeviceIteminfo *speaker, qint64 channel, QString *error, const QString &path,
                                int count, QObject *owner)
{
    if (!speaker)
        return false;
    watch(speaker);
    Link &link = linkOf(speaker);
    if (link.mode == Talk) {
        if (error)
            *error = languageText(kTextTalkBusy);
        return false;
    }
    stopCurrentTalk(speaker);
    Link &l = linkOf(speaker);
    l.owner = owner;
    l.mode = PlayFile;
    l.tasks.prepend({count, path, channel, QDateTime::currentDateTime()});
    if (playFirstTask(speaker))
        return true;
    if (error)
        *error = languageText(kTextPlayFailed);
    playNextTask(speaker);
    return false;
}

void IPSpeakerManager::playNextTask(DeviceIteminfo *speaker)
{
    if (!speaker || !m_links.contains(speaker))
        return;
    stopCurrentTalk(speaker);
    Link &link = linkOf(speaker);
    link.owner = nullptr;
    link.channel = -1;
    if (link.tasks.isEmpty()) {
        closeLink(speaker);
        return;
    }
    if (!speaker->isOnline()) {
        link.mode = Idle;  // waits for the speaker's return
        return;
    }
    link.mode = AlarmQueue;
    if (!playFirstTask(speaker)) {
        closeLink(speaker);
        toast(speaker, kTextPlayFailed);
    }
}

bool IPSpeakerManager::isBusyOnChannel(DeviceIteminfo *speaker, qint64 channel, int mask) const
{
    auto it = m_links.constFind(speaker);
    return it != m_links.constEnd() && it->channel == channel && (it->mode & mask) != 0;
}

void IPSpeakerManager::removeChannelTasks(DeviceIteminfo *speaker, const QList<qint64> &channels)
{
    auto it = m_links.find(speaker);
    if (it == m_links.end())
        return;
    for (int i = it->tasks.size() - 1; i >= 0; --i)
        if (channels.contains(it->tasks[i].channel))
            it->tasks.removeAt(i);
}

int IPSpeakerManager::modeOf(DeviceIteminfo *speaker) const
{
    auto it = m_links.constFind(speaker);
    return it == m_links.constEnd() ? 0 : it->mode;
}

qint64 IPSpeakerManager::channelOf(DeviceIteminfo *speaker) const
{
    auto it = m_links.constFind(speaker);
    return it == m_links.constEnd() ? -1 : it->channel;
}

QList<IPSpeakerPlayTask> IPSpeakerManager::tasksOf(DeviceIteminfo *speaker) const
{
    auto it = m_links.constFind(speaker);
    return it == m_links.constEnd() ? QList<IPSpeakerPlayTask>() : it->tasks;
}

void IPSpeakerManager::connectResultCbSlot(IPSoundResParam result, quint64 connection)
{
    DeviceIteminfo *speaker = nullptr;
    for (auto it = m_links.begin(); it != m_links.end(); ++it) {
        if (connection != 0 && it->connection == connection) {
            speaker = it.key();
            break;
        }
    }
    if (!speaker)
        return;  // a closed connection's late result
    Link &link = linkOf(speaker);
    QPointer<QObject> owner = link.owner;
    QString text;
    switch (result.code) {
    case Connected:
        text = languageText(kTextConnected);
        break;
    case ConnectFailed:
    case ConnectRefused:
        text = languageText(result.code == ConnectFailed ? kTextNotReached : kTextConnectRefused);
        if (link.mode == AlarmQueue) {
            closeLink(speaker);
            toast(speaker, result.code == ConnectFailed ? kTextNotReached : kTextConnectRefused);
        }
        break;
    case LinkError:
        text = languageText(kTextConnectionBroke);
        if (link.mode == AlarmQueue) {
            holdForReturn(speaker);
            toast(speaker, kTextConnectionBroke);
        }
        break;
    case PlayProgress:
        link.played = result.value1;
        break;
    case PlayDone:
        link.playing = false;
        if (link.mode == AlarmQueue) {
            link.channel = -1;
            if (link.tasks.isEmpty()) {
                closeLink(speaker);
            } else if (!playFirstTask(speaker)) {
                closeLink(speaker);
                toast(speaker, kTextPlayFailed);
            }
        }
        break;
    default:
        break;
    }
    if (owner)
        emit ipSpeakerStatusSig(owner, speaker, result.code, text, result.value1, result.value2);
}

void IPSpeakerManager::speakerConnectStatusChange(quint64 id)
{
    DeviceIteminfo *speaker = nullptr;
    for (auto it = m_links.begin(); it != m_links.end(); ++it)
        if (quint64(it.key()->m_id) == id)
            speaker = it.key();
    if (!speaker)
        return;
    Link &link = linkOf(speaker);
    if (!speaker->isOnline()) {
        if (link.mode & TalkOrPlay)
            emit ipSpeakerStatusSig(link.owner, speaker, SpeakerOffline, languageText(kTextOffline), 0, 0);
        else if (link.mode == AlarmQueue)
            holdForReturn(speaker);
        return;
    }
    if (link.mode == Idle && !link.tasks.isEmpty()) {
        link.mode = AlarmQueue;
        if (!playFirstTask(speaker)) {
            closeLink(speaker);
            toast(speaker, kTextPlayFailed);
        }
    }
}

void IPSpeakerManager::clearDevInfo(QObject *object)
{
    // The record is being destroyed: only its address is used.
    DeviceIteminfo *speaker = nullptr;
    for (auto it = m_links.begin(); it != m_links.end(); ++it)
        if (static_cast<QObject *>(it.key()) == object)
            speaker = it.key();
    if (!speaker)
        return;
    // The link and its queued audio go before the owner hears of it: an
    // owner ending its use hands the speaker back, and nothing may start
    // on a record that is half destroyed.
    const Link &link = linkOf(speaker);
    const QPointer<QObject> owner = link.owner;
    const bool inUse = (link.mode & TalkOrPlay) != 0;
    stopCurrentTalk(speaker);
    m_links.remove(speaker);
    if (inUse)
        emit ipSpeakerStatusSig(owner, speaker, TakenAway, QString(), 0, 0);
}
