#pragma once
// The library pages' picture grids over the AI search pages' paged grid: the
// member editor's face tiles (Move and Delete in management mode) and the
// plate snapshot search's checkable plate pictures.

#include "ydgroupfacegrid.h"
#include "ydplatesnapgrid.h"

class YdSearchPicWidget;

class YdGroupFaceSearchGrid : public YdGroupFaceGrid {
    Q_OBJECT
public:
    explicit YdGroupFaceSearchGrid(QWidget *parent = nullptr);

    void clearPics() override;
    void addFacePics(const QList<QJsonObject> &records, const QList<qint64> &checkedIds, bool manage) override;
    void setAllChecked(bool checked) override;
    int picCount() const override;

    YdSearchPicWidget *grid() const { return m_grid; }

private:
    YdSearchPicWidget *m_grid = nullptr;
};

class YdPlateSnapSearchGrid : public YdPlateSnapGrid {
    Q_OBJECT
public:
    explicit YdPlateSnapSearchGrid(QWidget *parent = nullptr);

    void setDevice(DeviceIteminfo *device) override;
    void addPlatePics(const QList<SnapedObjRecord> &records) override;
    QList<SnapedObjRecord> getCheckedPlates() const override;
    void setAllChecked(bool checked) override;
    int picCount() const override;

    YdSearchPicWidget *grid() const { return m_grid; }

private:
    YdSearchPicWidget *m_grid = nullptr;
};

// Puts these grids behind the member editor and the plate snapshot search.
void installLibraryGrids();
