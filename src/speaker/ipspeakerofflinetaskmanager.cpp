#include "ipspeakerofflinetaskmanager.h"

#include "deviceiteminfo.h"
#include "previewenv.h"
#include "previewvideo.h"
#include "ydequipmentmodel.h"

namespace {
constexpr int kOfflineSpeakerKind = 1000;
} // namespace

ipspeakerOfflineTaskManager::ipspeakerOfflineTaskManager(std::function<bool(const IpSpeakerOfflineTask &)> replay,
                                                         QObject *parent)
    : QObject(parent), m_replay(std::move(replay))
{
    if (YdEquipmentModel *devices = YdEquipmentModel::instance()) {
        connect(devices, &YdEquipmentModel::devConnectStatusChange, this,
                [this](qulonglong id) { speakerConnectStatusChange(quint64(id)); });
        connect(devices, &YdEquipmentModel::delDevForZEZOpReq, this,
                [this](qulonglong id) { speakerDelete(quint64(id)); });
    }
}

void ipspeakerOfflineTaskManager::addTask(const IpSpeakerOfflineTask &task)
{
    if (!task.cell || !task.speaker)
        return;
    m_tasks.append(task);
    connect(task.cell.data(), &QObject::destroyed, this, &ipspeakerOfflineTaskManager::videoDelete,
            Qt::UniqueConnection);
}

void ipspeakerOfflineTaskManager::resumeTasks()
{
    if (m_tasks.isEmpty())
        return;
    // One talk at a time: a cell's talk or play, or a device talk, waits the tasks out.
    if (YdPreviewCellTools *tools = YdPreviewCellTools::instance())
        if (tools->openChannelTalkCount() > 0 || tools->deviceTalkOpen())
            return;
    for (int i = 0; i < m_tasks.size();) {
        if (!m_tasks[i].speaker->isOnline()) {
            ++i;
            continue;
        }
        const IpSpeakerOfflineTask task = m_tasks.takeAt(i);
        if (!task.cell || task.cell->channel() != task.channel || !task.cell->isVisible())
            continue;  // its cell moved on: the play is dropped
        // One replay per occasion, started or not: a failed one reports
        // itself, and the plays behind it wait for the next occasion instead
        // of failing (and being lost) in the same go.
        m_replay(task);
        return;
    }
}

void ipspeakerOfflineTaskManager::speakerConnectStatusChange(quint64 id)
{
    YdEquipmentModel *devices = YdEquipmentModel::instance();
    DeviceIteminfo *d = devices ? devices->findDevice(id) : nullptr;
    if (!d) {
        // A speaker outside the list (not yet stored) is found among the tasks.
        for (const IpSpeakerOfflineTask &t : qAsConst(m_tasks))
            if (quint64(t.speaker->m_id) == id)
                d = t.speaker;
    }
    if (d && d->m_devType == kOfflineSpeakerKind && d->isOnline())
        resumeTasks();
}

void ipspeakerOfflineTaskManager::speakerDelete(quint64 id)
{
    for (int i = m_tasks.size() - 1; i >= 0; --i)
        if (quint64(m_tasks[i].speaker->m_id) == id && m_tasks[i].speaker->m_devType == kOfflineSpeakerKind)
            m_tasks.removeAt(i);
}

void ipspeakerOfflineTaskManager::videoDelete(QObject *video)
{
    for (int i = m_tasks.size() - 1; i >= 0; --i)
        if (!m_tasks[i].cell || static_cast<QObject *>(m_tasks[i].cell.data()) == video)
            m_tasks.removeAt(i);
}
