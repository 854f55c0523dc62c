#pragma once
// A node of the topology drawing: a rounded box that shows one device (the
// top node, a switch, a recorder, a camera, a junction of devices on one
// switch port) with its icon, type badge, name, address, uplink port and
// state, and that collapses or expands the part of the tree below it.
#include "deviceiteminfo.h"
#include "ydtoporecords.h"

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QImage>
#include <QObject>
#include <QPointer>

class DeviceIteminfo;

// The colour of nodes and links in normal state: "#6e95fa", or "#932900"
// in the builds whose settings record has the maroon customer look.
QColor topoNormalColour();

class ydRectItem : public QObject, public QGraphicsItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    enum { Type = QGraphicsItem::UserType + 1 };
    enum Status { StatusNormal = 0, StatusAlarm = 1, StatusOffline = 2 };

    ydRectItem(int kind, const QString &name, const QString &text, const QString &key,
               QGraphicsItem *parent = nullptr);

    void setDevice(DeviceIteminfo *device);
    DeviceIteminfo *device() const { return m_device; }

    int kind() const { return m_kind; }
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString text() const { return m_text; }
    QString key() const { return m_key; }
    int status() const { return m_status; }
    QColor colour() const { return m_colour; }

    void setParentInfo(const QString &parentKey, int parentPort);
    QString parentKey() const { return m_parentKey; }
    int parentPort() const { return m_parentPort; }

    void addChild() { ++m_childCount; }
    int childCount() const { return m_childCount; }
    int ordinal() const { return m_ordinal; }
    void setOrdinal(int ordinal) { m_ordinal = ordinal; }

    void addPortDevice(int port, YdTopoPortDevice *record);
    const YdTopoPortMap &portMap() const { return m_portMap; }
    void setPortMap(const YdTopoPortMap &map) { m_portMap = map; }
    QList<YdTopoOtherDevice *> &deviceList() { return m_devices; }
    void setDeviceList(const QList<YdTopoOtherDevice *> &list) { m_devices = list; }

    void setRect(const QRectF &rect);
    QRectF rect() const { return m_rect; }
    QRectF markerRect() const { return m_markerRect; }
    // The skin picture of the expand/collapse marker ("Switch/b-" ...).
    QString markerPicture() const { return m_markerName; }

    // The caption of the uplink port ("Port: 3", "Port: G1"); empty when
    // the node hangs on no port.
    QString portCaption() const;
    // The badge text and the icon picture of the node's kind and status.
    QString badgeText() const;
    QString iconPicture() const;

    void toggleChildren();
    void setExpanded(bool expanded);
    // Shows the full name, then the full address, as tooltips when they do
    // not fit their boxes; true when a tooltip was shown.
    bool ShowCompleteName();
    bool nameElided() const;
    bool textElided() const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return Type; }

public slots:
    void setCurStatus(int status);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void setMarker(const QString &name);
    QString statusLetter() const;
    void repaintViews();
    QRectF nameRect() const;
    QRectF textRect() const;
    void showTip(const QRectF &rect, const QString &text);

    int m_ordinal = 0;
    QPointer<DeviceIteminfo> m_device;
    QRectF m_rect;
    mutable QRectF m_bounding;
    int m_childCount = 0;
    QRectF m_markerRect;
    QImage m_marker;
    QString m_markerName;
    int m_kind = 0;
    QString m_name;
    QString m_text;
    YdTopoPortMap m_portMap;
    QList<YdTopoOtherDevice *> m_devices;
    QString m_key;
    QString m_parentKey;
    int m_parentPort = 0;
    int m_status = StatusNormal;
    QColor m_colour;
    QFont m_font;
};
