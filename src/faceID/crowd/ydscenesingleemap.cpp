#include "ydscenesingleemap.h"

ydEditSceneObject::ydEditSceneObject(QObject *parent)
    : QObject(parent)
{
}

ydSceneSingleEmap::ydSceneSingleEmap(QObject *parent)
    : QObject(parent)
{
}

void ydSceneSingleEmap::clear()
{
    // The records belong to the live page as Qt parent; they are deleted here
    // so that a map request never leaves cameras of the previous group.
    qDeleteAll(cameras);
    cameras.clear();
    picture.clear();
    pictureChanged = false;
    zoomRate = 1.0;
    viewX = 0;
    viewY = 0;
    RefWidth = 0;
    RefHeight = 0;
    viewWidth = kViewWidth;
    viewHeight = kViewHeight;
}
