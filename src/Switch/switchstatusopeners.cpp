#include "switchstatusopeners.h"

#include "deviceiteminfo.h"
#include "dialog_base.h"
#include "language_text.h"
#include "ydevicedetails.h"
#include "ydevicestatuspage.h"
#include "ydgraphicsview.h"
#include "ydnettopology.h"
#include "ydrectitem.h"

namespace yd::sw {

namespace {

constexpr int kStatusTitle = 1958, kDetailsTitle = 1971;

void openerRunFramed(QWidget *content, int title, QWidget *parent)
{
    Dialog_Base frame(content, languageText(title), parent);
    frame.setWindowModality(Qt::ApplicationModal);
    frame.show();
    frame.activateWindow();
    frame.raise();
    frame.exec();
}

} // namespace

void runSwitchStatusDialog(DeviceIteminfo *device, QWidget *parent)
{
    if (device)
        openerRunFramed(new YdDeviceStatusPage(device), kStatusTitle, parent);
}

void runSwitchDetailsPanel(DeviceIteminfo *device, QWidget *parent)
{
    if (!device)
        return;
    auto *panel = new ydDevicedetails(true);
    panel->InitDevice(device);
    panel->getDevicedetails();
    openerRunFramed(panel, kDetailsTitle, parent);
}

void installSwitchStatusDialogs(std::function<YdNetTopology *()> findTopology)
{
    ydDevicedetails::setTopologyFinder(findTopology);
    TopologyHooks &h = TopologyHooks::get();
    h.statusDialog = [](QWidget *parent, ydRectItem *node) {
        if (node && node->device())
            runSwitchStatusDialog(node->device(), parent);
    };
    // The panel opens over the window that holds the topology page (the main
    // window), so that it centres on the program, on the program's screen.
    h.detailsPanel = [findTopology](DeviceIteminfo *device) {
        YdNetTopology *page = findTopology ? findTopology() : nullptr;
        runSwitchDetailsPanel(device, page ? page->window() : nullptr);
    };
}

} // namespace yd::sw
