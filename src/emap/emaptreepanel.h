#pragma once
// The map trees of the tree panel: a panel of map-tree kind (1 or 2) gets a
// map tree view over its filter proxy of the shared map tree model; the
// other kinds stay with the services installed before (the live page's).

class YdEmapTreeModel;

namespace emaptree {

// Installs the panel services of the map pages over the ones installed now
// (or plain channel-tree ones when there are none), once; later calls only
// change the model.
void installPanelServices(YdEmapTreeModel *model);
YdEmapTreeModel *panelModel();

} // namespace emaptree
