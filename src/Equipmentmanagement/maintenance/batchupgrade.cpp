#include "batchupgrade.h"

#include "upgradefile.h"
#include "ydhttpsupgrade.h"
#include "ydhttpupgrade.h"
#include "ydprivateupgrade.h"

batchUpgrade::batchUpgrade(QObject *parent) : QObject(parent) {}

void batchUpgrade::setTask(const UpgradeTask &task)
{
    m_task = task;
    ensureUpgrader();
}

void batchUpgrade::ensureUpgrader()
{
    if (m_upgrader) {
        m_upgrader->stop();
        if (m_protocol == m_task.protocol) {
            m_upgrader->setTask(m_task);
            return;
        }
        delete m_upgrader.data();
    }
    m_protocol = m_task.protocol;
    UpgradeBase *u = nullptr;
    switch (m_task.protocol) {
    case UpgradeTask::RawHttp: u = new YdHttpUpgrade(this); break;
    case UpgradeTask::Https: u = new YdHttpsUpgrade(this); break;
    case UpgradeTask::DeviceSdk: u = new YdPrivateUpgrade(this); break;
    default:
        emit upgradeStatus(m_task.id, UpgradeProtocolError);
        return;
    }
    m_upgrader = u;
    u->setTask(m_task);
    // The SDK transport emits on an SDK thread: these connections queue.
    connect(u, &UpgradeBase::upgradeStatus, this, &batchUpgrade::upgradeStatus);
    connect(u, &UpgradeBase::currentProgress, this, &batchUpgrade::currentProgress);
}

void batchUpgrade::setChunkSize(int bytes)
{
    if (auto *raw = qobject_cast<YdHttpUpgrade *>(m_upgrader.data()))
        raw->setChunkSize(bytes);
}

bool batchUpgrade::loadFile(const QString &path) { return loadUpgradeFile(path); }

void batchUpgrade::start()
{
    if (m_upgrader)
        m_upgrader->start();
}

void batchUpgrade::stop()
{
    if (m_upgrader)
        m_upgrader->stop();
}
