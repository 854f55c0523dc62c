#pragma once
// The topology node's status dialog and switch details panel, opened modally
// in a dialog frame over the view.
#include <functional>

class DeviceIteminfo;
class QWidget;
class YdNetTopology;

namespace yd::sw {

void runSwitchStatusDialog(DeviceIteminfo *device, QWidget *parent);
void runSwitchDetailsPanel(DeviceIteminfo *device, QWidget *parent);
// Sets the topology's node hooks for both, and how the details panel finds
// the topology page.
void installSwitchStatusDialogs(std::function<YdNetTopology *()> findTopology);

} // namespace yd::sw
