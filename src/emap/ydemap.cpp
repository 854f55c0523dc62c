#include "ydemap.h"

YdEmap::YdEmap(const QString &name, const QString &path, QObject *parent)
    : QObject(parent), Name(name), Path(path)
{
}

YdEmap::YdEmap(QObject *parent) : QObject(parent) {}

YdEmap::YdEmap(const YdEmap &other) : QObject(nullptr)
{
    copyFrom(other);
}

YdEmap &YdEmap::operator=(const YdEmap &other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

void YdEmap::copyFrom(const YdEmap &o)
{
    children = o.children;
    parent = o.parent;
    ID = o.ID;
    Reserve1 = o.Reserve1;
    Reserve2 = o.Reserve2;
    Name = o.Name;
    Path = o.Path;
    ZoomRate = o.ZoomRate;
    CoordinateX = o.CoordinateX;
    CoordinateY = o.CoordinateY;
    Width = o.Width;
    Height = o.Height;
}

YdEmap *YdEmap::child(int row) const
{
    return row < 0 || row >= children.size() ? nullptr : children.at(row);
}

int YdEmap::childCount() const
{
    return children.size();
}

int YdEmap::row() const
{
    if (!parent)
        return 0;
    return parent->children.indexOf(const_cast<YdEmap *>(this));
}

void YdEmap::addChild(YdEmap *child)
{
    if (!child)
        return;
    children.append(child);
    child->setParent(this);
    child->parent = this;
}

void YdEmap::removeChild(YdEmap *map)
{
    if (!map)
        return;
    for (int i = 0; i < children.size(); ++i) {
        if (children.at(i)->ID == map->ID) {
            children.removeAt(i);
            return;
        }
    }
}

bool YdEmap::nameMatches(const QRegularExpression &re) const
{
    return re.match(Name).hasMatch();
}

bool YdEmap::nameMatches(const QRegExp &exp, int) const
{
    return Name.contains(exp);
}

void YdEmap::setView(double x, double y, double zoom)
{
    CoordinateX = x;
    CoordinateY = y;
    ZoomRate = zoom;
}

void YdEmapObject::assign(const YdEmapObject &o)
{
    ID = o.ID;
    CoordinateX = o.CoordinateX;
    CoordinateY = o.CoordinateY;
    Type = o.Type;
    EmapID = o.EmapID;
    ChannelID = o.ChannelID;
    LinkMapID = o.LinkMapID;
    Name = o.Name;
    ColorName = o.ColorName;
    picType = o.picType;
    angle = o.angle;
    backGroundColor = o.backGroundColor;
}
