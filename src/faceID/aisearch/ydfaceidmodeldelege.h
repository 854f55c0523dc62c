#pragma once
// The check boxes of the AI search tabs' device trees: each tab kind keeps
// its ticks in a role of its own of the shared tree (face tab 361,
// human-vehicle tab 370). A left press or double click on the indicator
// toggles it (partly checked becomes checked); keys never toggle, and a press
// beside the indicator is left to the view.

#include "ydcheckdelegates.h"

class YdFaceIDModelDelege : public YdRoleCheckDelegate {
    Q_OBJECT
public:
    static constexpr int kRole = Qt::UserRole + 105; // FaceTabCheckRole
    YdFaceIDModelDelege();
};

class YdHVObjectModelDelege : public YdRoleCheckDelegate {
    Q_OBJECT
public:
    static constexpr int kRole = Qt::UserRole + 114; // HVTabCheckRole
    YdHVObjectModelDelege();
};
