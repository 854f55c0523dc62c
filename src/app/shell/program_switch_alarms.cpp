#include "program_switch_alarms.h"

#include "deviceiteminfo.h"
#include "devicerecordenv.h"
#include "mainwindow.h"
#include "model_servicelocator.h"
#include "ydeventhandlingmodel.h"

#include <QPointer>

namespace yd::shell {

namespace {
QPointer<ydEventHandlingModel> g_model;
// The topology page, by its page-table name.
const char *const kTopologyPage = "Topology_Management";
// The standard build shows the short notice of a new switch alarm while the
// topology page is open.
constexpr bool kSwitchAlarmNotice = true;
} // namespace

ydEventHandlingModel *createSwitchAlarmModel(QObject *parent)
{
    if (g_model)
        return g_model;
    g_model = new ydEventHandlingModel(parent);
    ydEventHandlingModel::setProgramModel(g_model);
    g_model->setNoticeCondition([] {
        auto *window = qobject_cast<MainWindow *>(Model_ServiceLocator::mainWindow());
        return kSwitchAlarmNotice && window && window->findPage(QLatin1String(kTopologyPage)) != nullptr;
    });
    return g_model;
}

ydEventHandlingModel *switchAlarmModel() { return g_model; }

void destroySwitchAlarmModel()
{
    delete g_model.data();
    g_model.clear();
}

void analyseSwitchAlarm(DeviceIteminfo *device, const QJsonObject &message)
{
    if (!g_model || !device || DeviceRecordEnv::quitting() || !device->m_enabled)
        return;
    g_model->AnalysisAlarmEvent(device, message);
}

void loadSwitchAlarms()
{
    if (g_model)
        g_model->loadStoredEvents();
}

void removeSwitchAlarms(DeviceIteminfo *device)
{
    if (g_model)
        g_model->removeDevice(device);
}

void saveSwitchAlarms()
{
    if (g_model)
        g_model->saveEvents();
}

} // namespace yd::shell
