#include "program_device_models.h"

#include "ydequipmentmodel.h"
#include "ydtreemodel.h"

#include <QDebug>
#include <QElapsedTimer>

namespace {
constexpr int kDevicesLoaded = 1030;
constexpr int kGroupsLoaded = 1031;
constexpr int kChannelsLoaded = 1032;
} // namespace

void ProgramDeviceModels::create(QObject *parent)
{
    if (!m_list)
        m_list = new YdEquipmentModel(parent);
    if (!m_tree)
        m_tree = new ydTreeModel(parent);
}

bool ProgramDeviceModels::startLoading(QObject *receiver)
{
    if (!m_list || !m_tree)
        return false;
    m_devices = m_groups = m_channels = m_done = false;
    // Both go to the "base" worker, which answers in the order asked:
    // devices, groups, channels.
    m_list->requestLoad(receiver);
    m_tree->load(receiver);
    return true;
}

bool ProgramDeviceModels::onLoaded(int type)
{
    if (!m_list || !m_tree || m_done)
        return false;
    switch (type) {
    case kDevicesLoaded:
        m_list->onDevicesLoaded();
        m_devices = true;
        break;
    case kGroupsLoaded:
        m_tree->adoptLoadedGroups();
        m_groups = true;
        break;
    case kChannelsLoaded: {
        QElapsedTimer t;
        t.start();
        m_tree->adoptLoadedChannels();
        m_channels = true;
        qDebug() << "DB_OPERT_CHANNEL copy :" << t.elapsed();
        break;
    }
    default:
        return false;
    }
    if (!m_devices || !m_groups || !m_channels)
        return false;
    m_done = true;
    // The tree is built before the first login, so that each login's
    // channel states land on items that are in the tree. The logins wait
    // for a main window: they are what it shows.
    m_tree->buildTree();
    if (Model_ServiceLocator::mainWindow())
        m_list->autoLoginAtStartup();
    qInfo() << "device models loaded:" << m_list->allDevices().size() << "devices,"
            << m_tree->channelMap().size() << "channels";
    return true;
}

void ProgramDeviceModels::destroy()
{
    // The locator's order: the device list, then the tree.
    delete m_list;
    m_list = nullptr;
    delete m_tree;
    m_tree = nullptr;
    m_devices = m_groups = m_channels = m_done = false;
}
