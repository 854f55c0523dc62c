#pragma once
// The two records of the electronic maps: a map (also the item of the map
// tree) and an object placed on a map (a camera hot spot or a link to
// another map).

#include "ydproxies.h"

#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>

#include "ydproxies.h"

// A map is also a node of the tree filter, so that the map trees can be
// searched by name.
class YdEmap : public QObject, public YdEmapNode {
    Q_OBJECT
public:
    YdEmap(const QString &name, const QString &path, QObject *parent = nullptr);
    explicit YdEmap(QObject *parent = nullptr);
    // Copies every member below, the tree links included (not the QObject
    // identity or parent).
    YdEmap(const YdEmap &other);
    YdEmap &operator=(const YdEmap &other);

    YdEmap *child(int row) const override;
    int childCount() const override;
    int row() const;
    void addChild(YdEmap *child);
    void removeChild(YdEmap *map);
    QString name() const override { return Name; }
    void setName(const QString &name) { Name = name; }
    bool nameMatches(const QRegularExpression &re) const;
    // The tree filter's test: the name holds a match of `exp`.
    bool nameMatches(const QRegExp &exp, int mode) const override;
    void setView(double x, double y, double zoom);

    enum Kind { PictureMap = 0, OnlineMapFirst = 1, OnlineMapSecond = 2 };

    QList<YdEmap *> children;
    YdEmap *parent = nullptr;
    qint64 ID = 0;
    quint64 Reserve1 = 0; // parent map ID, 0 = top level
    int Reserve2 = OnlineMapFirst; // map kind
    QString Name;
    QString Path;
    double ZoomRate = 0;
    double CoordinateX = 0;
    double CoordinateY = 0;
    double Width = 0;
    double Height = 0;

private:
    void copyFrom(const YdEmap &other);
};

class YdEmapObject : public QObject {
    Q_OBJECT
public:
    enum ObjectType : quint8 { HotSpot = 0, MapLink = 1 };

    explicit YdEmapObject(QObject *parent = nullptr) : QObject(parent) {}
    void assign(const YdEmapObject &other);

    qint64 ID = 0;
    double CoordinateX = 0.0;
    double CoordinateY = 0.0;
    quint8 Type = HotSpot;
    qint64 EmapID = 0;
    quint64 ChannelID = ~quint64(0);
    qint64 LinkMapID = -1;
    QString Name;
    QString ColorName = QStringLiteral("Black");
    qint8 picType = 0; // 0 box camera, non-zero dome camera
    int angle = 90;
    QString backGroundColor = QStringLiteral("White");
};
