#pragma once
// What the plate snapshot search needs of the picture grid of the AI search
// pages: one page of checkable plate pictures and the checked ones back. The
// program puts its grid behind this face (gridMaker of the search dialog).

#include "snapedobjrecord.h"

#include <QList>
#include <QWidget>

class DeviceIteminfo;

class YdPlateSnapGrid : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void setDevice(DeviceIteminfo *device) = 0;
    // Replaces the pictures by one checkable picture per record.
    virtual void addPlatePics(const QList<SnapedObjRecord> &records) = 0;
    virtual QList<SnapedObjRecord> getCheckedPlates() const = 0;
    virtual void setAllChecked(bool checked) = 0;
    virtual int picCount() const = 0;

signals:
    // A picture's check box changed (2 checked, 0 not).
    void picSelReq(int state);
};
