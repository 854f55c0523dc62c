#pragma once
// The repeat-visitor pieces that need the AI search pages: the page's two
// picture grids and attribute popup over the search grid and filter, and the
// snapped-face picker as the face-library screens' snapshot choice.

#include "repeatpicgrid.h"

class YdSearchPicWidget;

// The repeat-visitor page's grid over the AI search pages' paged grid.
class YdRepeatSearchPicGrid : public YdRepeatPicGrid {
    Q_OBJECT
public:
    explicit YdRepeatSearchPicGrid(QWidget *parent = nullptr);

    void clearPics() override;
    void addVisitorPics(const QList<RepeatVisitorInfo> &visitors, bool showNames) override;
    void addSnapPics(const QList<QJsonObject> &records) override;
    void setAllChecked(bool checked) override;
    void checkPics(const QList<QVariant> &ids) override;
    QList<QJsonObject> checkedPics() const override;
    int picCount() const override;
    void setDevice(DeviceIteminfo *device) override;

    YdSearchPicWidget *grid() const { return m_grid; }

private:
    YdSearchPicWidget *m_grid = nullptr;
};

// Fills the repeat-visitor page's hooks for its grids and attribute popup.
void installRepeatVisitorGrids();

// Makes the snapped-face picker the snapshot choice of the picture strip of
// a face entry (several pictures, the entry's own face as query), of the
// member editor (several) and of the add-face dialog (one).
void installSnapedFacePicker();

class DeviceIteminfo;
class QJsonObject;
// Runs the picker for `device` over `parent` in `mode` (1: one picture),
// with `headPic` as the first query face when not empty; on acceptance
// appends the checked snapshot records and returns true.
bool runSnapedFacePicker(DeviceIteminfo *device, int mode, const QJsonObject &headPic, bool tipVisible,
                         QWidget *parent, QList<QJsonObject> &records);
