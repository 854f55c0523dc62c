#pragma once
// What the repeat-visitor page needs of the AI search pages' picture grid:
// one page of visitor tiles (playback button, double click, info button) or
// of one visitor's snapshots (checkable), and the checked snapshots back.
// The program puts its grid behind this face (RepeatVisitorsHooks::
// makePicGrid); without one the page keeps the records without pictures.

#include "repeatvisitorinfo.h"

#include <QJsonObject>
#include <QList>
#include <QVariant>
#include <QWidget>

class DeviceIteminfo;

class YdRepeatPicGrid : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void clearPics() = 0;
    // One tile per visitor: its first snapshot's picture, the library name
    // (when `showNames`) or the stranger's caption, and how often it was seen.
    virtual void addVisitorPics(const QList<RepeatVisitorInfo> &visitors, bool showNames) = 0;
    // One checkable tile per snapshot record, in time order.
    virtual void addSnapPics(const QList<QJsonObject> &records) = 0;
    virtual void setAllChecked(bool checked) = 0;
    // Checks every tile whose id ("UUId") is in `ids`.
    virtual void checkPics(const QList<QVariant> &ids) = 0;
    virtual QList<QJsonObject> checkedPics() const = 0;
    virtual int picCount() const = 0;
    virtual void setDevice(DeviceIteminfo *device) = 0;

signals:
    void addPicFinish();
    void picDoubleClickReq(QVariant id);
    void OpenInfoPage(QVariant id);
    void FaceIdShowPlaybackSig(QVariant id);
    // A tile's check box changed (2 checked, 0 not) with the tile's record.
    void selPicObj(int state, QJsonObject record);
};
