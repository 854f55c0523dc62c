#pragma once
// The search panels over the map trees: a `ydCustomTreeWidget` whose view is
// a map-tree view over the shared e-map tree model. The panel takes its view
// from the tree-panel services; the map pages make theirs through this
// helper, which lends the panel the map tree for the time of its
// construction and leaves the program's services as they were.

class QWidget;
class YdEmapTreeModel;
class ydCustomTreeWidget;

namespace yd::emap {

// A panel in map mode (view kind 2): a read-only tree of the maps of
// `emapTree` (drags off), with the search box over it.
ydCustomTreeWidget *makeMapTreePanel(YdEmapTreeModel *emapTree, QWidget *parent);

} // namespace yd::emap
