#include "librarygrids.h"

#include "platesnaprecord.h"
#include "ydchangegroupface.h"
#include "ydfaceimagewidget.h"
#include "ydlpdpicdialog.h"
#include "ydsearchpicwidget.h"

#include <QHBoxLayout>

namespace {
// The two records of one plate snapshot: the library's and the AI search
// pages' (the same fields, named by each side's habit).
PlateSnapRecord toSearch(const SnapedObjRecord &r)
{
    PlateSnapRecord p;
    p.chn = r.Chn;
    p.grpId = r.GrpId;
    p.type = r.Type;
    p.endTime = r.EndTime;
    p.snapId = r.SnapId;
    p.startTime = r.StartTime;
    p.matchedPlate = r.MatchedPlate;
    p.plate = r.Plate;
    p.strChn = r.StrChn;
    p.uuid = r.UUId;
    p.background = r.Background;
    p.objectImage = r.ObjectImage;
    return p;
}

SnapedObjRecord toLibrary(const PlateSnapRecord &p)
{
    SnapedObjRecord r;
    r.Chn = p.chn;
    r.GrpId = p.grpId;
    r.Type = p.type;
    r.EndTime = p.endTime;
    r.SnapId = p.snapId;
    r.StartTime = p.startTime;
    r.MatchedPlate = p.matchedPlate;
    r.Plate = p.plate;
    r.StrChn = p.strChn;
    r.UUId = p.uuid;
    r.Background = p.background;
    r.ObjectImage = p.objectImage;
    return r;
}

YdSearchPicWidget *innerGrid(QWidget *owner)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new YdSearchPicWidget(owner);
    layout->addWidget(grid);
    return grid;
}
} // namespace

YdGroupFaceSearchGrid::YdGroupFaceSearchGrid(QWidget *parent)
    : YdGroupFaceGrid(parent), m_grid(innerGrid(this))
{
    connect(m_grid, &YdSearchPicWidget::addPicFinish, this, &YdGroupFaceGrid::addPicFinish);
    connect(m_grid, &YdSearchPicWidget::picSelReq, this, &YdGroupFaceGrid::picSelReq);
    connect(m_grid, &YdSearchPicWidget::selPicObj, this, &YdGroupFaceGrid::selPicObj);
    connect(m_grid, &YdSearchPicWidget::showinfo, this, &YdGroupFaceGrid::showinfo);
    connect(m_grid, &YdSearchPicWidget::DeleteFaceInfoSig, this, &YdGroupFaceGrid::DeleteFaceInfoSig);
    connect(m_grid, &YdSearchPicWidget::MoveToFaceInfoSig, this, &YdGroupFaceGrid::MoveToFaceInfoSig);
}

void YdGroupFaceSearchGrid::clearPics() { m_grid->clearPics(); }

void YdGroupFaceSearchGrid::addFacePics(const QList<QJsonObject> &records, const QList<qint64> &checkedIds,
                                        bool manage)
{
    m_grid->addFacePics(records, checkedIds, manage);
}

void YdGroupFaceSearchGrid::setAllChecked(bool checked) { m_grid->setAllChecked(checked); }

int YdGroupFaceSearchGrid::picCount() const { return m_grid->tiles().size(); }

YdPlateSnapSearchGrid::YdPlateSnapSearchGrid(QWidget *parent)
    : YdPlateSnapGrid(parent), m_grid(innerGrid(this))
{
    connect(m_grid, &YdSearchPicWidget::picSelReq, this, &YdPlateSnapGrid::picSelReq);
}

void YdPlateSnapSearchGrid::setDevice(DeviceIteminfo *device) { m_grid->setDevice(device); }

void YdPlateSnapSearchGrid::addPlatePics(const QList<SnapedObjRecord> &records)
{
    QList<PlateSnapRecord> plates;
    for (const SnapedObjRecord &r : records)
        plates << toSearch(r);
    m_grid->addPlatePics(plates, false);
}

QList<SnapedObjRecord> YdPlateSnapSearchGrid::getCheckedPlates() const
{
    QList<SnapedObjRecord> out;
    // In tile order, as the operator sees them.
    for (YdFaceImageWidget *t : m_grid->tiles())
        if (t->isChecked())
            out << toLibrary(m_grid->plateOf(t));
    return out;
}

void YdPlateSnapSearchGrid::setAllChecked(bool checked) { m_grid->setAllChecked(checked); }

int YdPlateSnapSearchGrid::picCount() const { return m_grid->tiles().size(); }

void installLibraryGrids()
{
    ydChangeGroupFace::gridMaker() = [](QWidget *parent) -> YdGroupFaceGrid * {
        return new YdGroupFaceSearchGrid(parent);
    };
    YdLpdPicDialog::gridMaker() = [](QWidget *parent) -> YdPlateSnapGrid * { return new YdPlateSnapSearchGrid(parent); };
}
