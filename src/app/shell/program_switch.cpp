#include "program_switch.h"

#include "faceoperateobj.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "model_servicelocator.h"
#include "page_table.h"
#include "ydrectitem.h"
#include "remote_config_opener.h"
#include "switchbroadcastrelay.h"
#include "switchstatusopeners.h"
#include "ydevupgradewidget.h"
#include "mainwindow.h"
#include "ydgraphicsview.h"
#include "ydnettopology.h"
#include "ydpreviewvideoforemap.h"
#include "ydequipmentmodel.h"
#include "ydequipmenttable.h"
#include "ydeventhandling.h"
#include "ydeventhandlingmodel.h"
#include "ydrectitem.h"
#include "ydtopologydialogs.h"
#include "ydtreemodel.h"
#include "ydwaitingdialog.h"

namespace yd::shell {

namespace {

constexpr int kTopologyPageIndex = 21;
constexpr int kTextSwitchEvents = 1956;

// The alarm rows of a switch node's switch, application modal over the view.
void runSwitchEvents(QWidget *parent, ydRectItem *node)
{
    ydEventHandlingModel *model = Model_ServiceLocator::eventHandlingModel();
    if (!model || !node || !node->device())
        return;
    auto *content = new ydEventHandling(node->device(), node->name(), model);
    Dialog_Base frame(content, languageText(kTextSwitchEvents), parent);
    frame.setWindowModality(Qt::ApplicationModal);
    frame.show();
    frame.activateWindow();
    frame.raise();
    frame.exec();
}

// A camera node's live video in a maximisable window-modal frame.
void runCameraPreview(QWidget *parent, DeviceIteminfo *device, const QString &title)
{
    ydTreeModel *tree = Model_ServiceLocator::treeModel();
    const QList<ydChannelData *> channels = tree ? tree->channelsOfDeviceAll(quint64(device->m_id))
                                                 : QList<ydChannelData *>();
    if (channels.isEmpty() || !channels.first())
        return;
    auto *preview = new YdPreviewVideoForEmap(channels.first(), parent, true, false);
    Dialog_Base frame(preview, title, parent);
    frame.setMaximizable(true);
    frame.setWindowModality(Qt::WindowModal);
    QObject::connect(&frame, &Dialog_Base::sendmaxchangeSig, preview, &YdPreviewVideoForEmap::enlargeWidget,
                     Qt::UniqueConnection);
    frame.show();
    frame.activateWindow();
    frame.raise();
    frame.exec();
}

} // namespace

// The program's AI hub takes every reply the device records hand it; its
// switch broadcast replies go on to the topology page through the relay.
DeviceAiReplyReceiver *programReplyHub()
{
    FaceOperateObj *hub = Model_ServiceLocator::faceOperateObj();
    static QPointer<FaceOperateObj> wired;
    if (wired != hub) {
        wired = hub;
        QObject::connect(hub, &FaceOperateObj::SwitchBroadcastInfo_Req, SwitchBroadcastRelay::instance(),
                         &SwitchBroadcastRelay::SwitchBroadcastInfo_Req);
    }
    return hub;
}

void installProgramSwitch()
{
    TopologyHooks &h = TopologyHooks::get();
    h.showBusy = [](QWidget *anchor, int seconds) { Model_ServiceLocator::waitingDialog()->showWaiting(anchor, seconds); };
    h.hideBusy = [] { Model_ServiceLocator::waitingDialog()->hideWaiting(); };
    h.toast = [](const QString &text, bool success) {
        if (Model_MsgHelper *m = Model_MsgHelper::instance())
            m->showMessage(text, success, 0, false, 3000, true);
    };
    h.cameraPreview = runCameraPreview;
    h.eventsDialog = runSwitchEvents;
    installTopologyDialogs();
    // The node menu's status dialog and a switch node's details panel.
    const auto findTopology = [] {
        auto *window = qobject_cast<MainWindow *>(Model_ServiceLocator::mainWindow());
        return window ? qobject_cast<YdNetTopology *>(window->findPage(QStringLiteral("Topology_Management"))) : nullptr;
    };
    yd::sw::installSwitchStatusDialogs(findTopology);
    // The node menu's upgrade of the devices on a switch's ports.
    yd::sw::installSwitchUpgradeDialog(findTopology);
    // A new drawing has new switch nodes: the alarm model tells them their
    // switches' alarm and offline states again.
    h.resendSwitchStatus = [] {
        if (ydEventHandlingModel *model = Model_ServiceLocator::eventHandlingModel())
            model->resendSwitchStatus();
    };
    h.remoteConfigDialog = [](QWidget *parent, ydRectItem *node) {
        // A switch node opens the switch's dialog; other nodes their device's.
        DeviceIteminfo *device = node ? node->device() : nullptr;
        if (device && device->m_devType == 7)
            runSwitchSettings(device, parent);
        else if (device)
            openRemoteConfig(device);
    };
    // A switch renamed on the topology keeps the name in the device table.
    h.storeDevice = [](DeviceIteminfo *device) {
        YdDeviceRecord row = YdEquipmentModel::recordOf(device);
        return YdEquipmentTable().updateDevice(&row);
    };
    registerPageMaker(kTopologyPageIndex, [](QWidget *parent) { return new YdNetTopology(parent); });
}

} // namespace yd::shell
