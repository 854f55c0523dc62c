#pragma once
// The site map of the current crowd-control group as the live page keeps it:
// the picture, the editor's view rectangle and zoom, and one camera record per
// camera of the group. Positions live in a 320 x 180 reference space that
// covers the whole picture whatever its pixel size; the recorder keeps its own
// reference space of RefWidth x RefHeight units, and the ratios convert
// between the two.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class ydEditSceneObject : public QObject {
    Q_OBJECT
public:
    explicit ydEditSceneObject(QObject *parent = nullptr);

    double xPos = 0;
    double yPos = 0;
    qint32 chnId = 0;
    QString chnName;
    qint32 enterNum = 0;
    qint32 exitNum = 0;
};

class ydSceneSingleEmap : public QObject {
    Q_OBJECT
public:
    static constexpr double kViewWidth = 320;
    static constexpr double kViewHeight = 180;

    explicit ydSceneSingleEmap(QObject *parent = nullptr);

    // Drops the cameras and the picture and resets the view; the ratios of
    // the last configuration stay until the next one arrives.
    void clear();

    QByteArray picture;
    double zoomRate = 1.0;
    double viewX = 0;
    double viewY = 0;
    double RefWidth = 0;
    double RefHeight = 0;
    double viewWidth = kViewWidth;
    double viewHeight = kViewHeight;
    double xRatio = 0;
    double yRatio = 0;
    bool pictureChanged = false;
    QList<ydEditSceneObject *> cameras;

signals:
    void updateChannelinfo();
};
