#include "ydrectitem.h"

#include "readable_text.h"

#include "deviceiteminfo.h"
#include "language_text.h"
#include "model_settings.h"
#include "outside_text.h"
#include "readable_text.h"
#include "skin_paths.h"
#include "switchmodels.h"
#include "ydequipmentmodel.h"
#include "ydgraphicsview.h"

#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kTextNetwork = 1969, kTextSwitch = 1968, kTextUnknown = 648, kTextUnknownType = 2230;
constexpr int kTextPort = 708;
constexpr int kTipMs = 5000;

const char *const kAlarmColour = "#ff0000";
const char *const kOfflineColour = "#666666";

} // namespace

QColor topoNormalColour()
{
    // Start-up sets the customer's look on the record before any page exists.
    const Model_Settings *record = Model_Settings::instance();
    return QColor(record && record->maroonLook ? "#932900" : "#6e95fa");
}

ydRectItem::ydRectItem(int kind, const QString &name, const QString &text, const QString &key, QGraphicsItem *parent)
    : QGraphicsItem(parent),
      m_rect(-120, -60, 240, 120),
      m_kind(kind),
      m_name(name),
      m_text(text),
      m_key(key),
      m_colour(topoNormalColour())
{
    setMarker(QStringLiteral("Switch/b-"));
}

void ydRectItem::setDevice(DeviceIteminfo *device)
{
    if (!device)
        return;
    m_device = device;
    connect(device, &DeviceIteminfo::sendSwitchStatus, this, &ydRectItem::setCurStatus);
}

void ydRectItem::setName(const QString &name)
{
    m_name = name;
    update();
}

void ydRectItem::setParentInfo(const QString &parentKey, int parentPort)
{
    m_parentKey = parentKey;
    m_parentPort = parentPort;
}

void ydRectItem::addPortDevice(int port, YdTopoPortDevice *record)
{
    m_portMap[port].append(record);
}

void ydRectItem::setRect(const QRectF &rect)
{
    if (qFuzzyCompare(rect.x(), m_rect.x()) && qFuzzyCompare(rect.y(), m_rect.y())
        && qFuzzyCompare(rect.width(), m_rect.width()) && qFuzzyCompare(rect.height(), m_rect.height()))
        return;
    prepareGeometryChange();
    m_rect = rect;
    m_bounding = QRectF();
    update();
}

QRectF ydRectItem::boundingRect() const
{
    if (m_bounding.isNull())
        m_bounding = m_rect;
    return m_bounding;
}

QString ydRectItem::badgeText() const
{
    switch (m_kind) {
    case SwitchNodeSwitch: return languageText(kTextSwitch);
    case SwitchNodeNvr: return QStringLiteral("NVR");
    case SwitchNodeDvr: return QStringLiteral("DVR");
    case SwitchNodeCamera: return QStringLiteral("IPC");
    case SwitchNodePlainSwitch:
    case SwitchNodeJunction: return languageText(kTextUnknown);
    case SwitchNodeUnknown: return languageText(kTextUnknownType);
    default: return languageText(kTextNetwork);
    }
}

QString ydRectItem::iconPicture() const
{
    QString base;
    switch (m_kind) {
    case SwitchNodeTop: base = QStringLiteral("Switch/NetworkNode"); break;
    case SwitchNodeSwitch: base = QStringLiteral("Switch/Switchdevice"); break;
    case SwitchNodeCamera: base = QStringLiteral("Switch/Metachannel"); break;
    // A switch that is only seen, never polled, has no state of its own.
    case SwitchNodePlainSwitch: return QStringLiteral("Switch/Switchdevice");
    case SwitchNodeNvr:
    case SwitchNodeDvr:
    case SwitchNodeJunction:
    case SwitchNodeUnknown: base = QStringLiteral("Switch/Normaldevice"); break;
    default: return QString();
    }
    if (m_status == StatusAlarm)
        return base + QStringLiteral("Alarm");
    if (m_status == StatusOffline)
        return base + QStringLiteral("Offline");
    return base;
}

QString ydRectItem::portCaption() const
{
    if (m_parentPort <= 0)
        return QString();
    QString port = QString::number(m_parentPort);
    if (!m_parentKey.isEmpty()) {
        if (const YdEquipmentModel *list = YdEquipmentModel::instance()) {
            for (DeviceIteminfo *d : list->allDevices()) {
                if (d && topoMacKey(d->m_mac) == m_parentKey) {
                    const QString uplink = yd::sw::uplinkName(yd::sw::switchModelOf(quint64(d->m_devTypeCode)),
                                                              m_parentPort);
                    if (!uplink.isEmpty())
                        port = uplink;
                    break;
                }
            }
        }
    }
    return QStringLiteral("%1: %2").arg(languageText(kTextPort), port);
}

QRectF ydRectItem::nameRect() const
{
    const qreal x = m_rect.x(), y = m_rect.y(), w = m_rect.width(), h = m_rect.height();
    return QRectF(int(x + w / 2), int(y + 3 * h / 7), int(w / 2), 16);
}

QRectF ydRectItem::textRect() const
{
    const qreal x = m_rect.x(), y = m_rect.y(), w = m_rect.width(), h = m_rect.height();
    return QRectF(int(x + w / 2), int(y + 5 * h / 7), int(w / 2), 16);
}

bool ydRectItem::nameElided() const
{
    return QFontMetrics(m_font).horizontalAdvance(m_name) > nameRect().width();
}

bool ydRectItem::textElided() const
{
    return QFontMetrics(m_font).horizontalAdvance(m_text) > textRect().width();
}

void ydRectItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    const qreal x = m_rect.x(), y = m_rect.y(), w = m_rect.width(), h = m_rect.height();
    QPen pen(m_colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // The frame keeps the state's colour; the texts drawn in it, on the
    // white box, and the badge that white text lies on take the shade of it
    // that can be read (the normal blue and the alarm red are too light).
    // The box lets a little of the view's ground through: a margin over the
    // least contrast keeps the texts readable on what it makes of white.
    const QColor textColour = shadeForContrast(m_colour, Qt::white, kMinTextContrast + 0.25);
    painter->setPen(pen);
    painter->setBrush(QColor(255, 255, 255, 235));
    painter->drawRoundedRect(m_rect, 10, 10);
    painter->setBrush(Qt::NoBrush);

    if (parentItem()) {
        const char *dot = m_status == StatusAlarm ? "Switch/r" : m_status == StatusOffline ? "Switch/g" : "Switch/b";
        painter->drawImage(QRectF(int(x + w / 2 - 10), int(y - 10), 20, 20), QImage(imagePath(QLatin1String(dot))));
    }
    const QString icon = iconPicture();
    if (!icon.isEmpty())
        painter->drawImage(QRectF(int(x + w / 10), int(y + h / 4), int(w / 4), int(h / 2)), QImage(imagePath(icon)));

    // Type badge.
    const QString badge = badgeText();
    m_font = painter->font();
    const QFontMetrics fm(m_font);
    const int tw = fm.horizontalAdvance(badge), th = fm.height();
    const int u = int(x + (w - tw) / 2), v = int(y + h / 4);
    painter->setBrush(textColour);
    painter->drawRoundedRect(QRectF(u - 5, v - 10, tw + 10, th), 10, 10);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Qt::white, 2));
    painter->drawText(QRectF(u, v - 10, tw, th), Qt::AlignCenter, badge);

    painter->setPen(QPen(textColour, 2));
    const QString caption = portCaption();
    if (!caption.isEmpty())
        painter->drawText(QRectF(int(x + w / 10 + 10), int(y + h / 4 + h / 2), int(w / 4), int(h / 2)),
                          Qt::TextDontClip, caption);

    const QRectF nr = nameRect(), ar = textRect();
    const int dots = fm.horizontalAdvance(QStringLiteral("..."));
    const QString name = nameElided() ? fm.elidedText(m_name, Qt::ElideRight, int(nr.width()) - dots) : m_name;
    const QString text = textElided() ? fm.elidedText(m_text, Qt::ElideRight, int(ar.width()) - dots) : m_text;
    painter->drawText(nr, Qt::AlignLeft | Qt::AlignVCenter, name);
    painter->drawText(ar, Qt::AlignLeft | Qt::AlignVCenter, text);

    m_markerRect = QRectF(int(x + w / 2 - 10), int(y + h - 10), 20, 20);
    if (m_childCount != 0)
        painter->drawImage(m_markerRect, m_marker);
}

QString ydRectItem::statusLetter() const
{
    return m_status == StatusNormal ? QStringLiteral("b") : m_status == StatusAlarm ? QStringLiteral("r")
                                                                                     : QStringLiteral("g");
}

void ydRectItem::setMarker(const QString &name)
{
    m_markerName = name;
    m_marker = QImage(imagePath(name));
}

void ydRectItem::repaintViews()
{
    if (QGraphicsScene *s = scene()) {
        for (QGraphicsView *view : s->views()) {
            view->scale(1.01, 1.01);
            view->scale(1 / 1.01, 1 / 1.01);
            view->viewport()->update();
        }
    }
    update();
}

void ydRectItem::setCurStatus(int status)
{
    m_status = status;
    m_colour = status == StatusNormal ? topoNormalColour()
               : status == StatusAlarm ? QColor(kAlarmColour)
                                       : QColor(kOfflineColour);
    for (QGraphicsItem *child : childItems())
        setMarker(QStringLiteral("Switch/") + statusLetter() + (child->isVisible() ? "-" : "+"));
    repaintViews();
}

void ydRectItem::toggleChildren()
{
    for (QGraphicsItem *child : childItems()) {
        const bool show = !child->isVisible();
        child->setVisible(show);
        setMarker(QStringLiteral("Switch/") + statusLetter() + (show ? "-" : "+"));
    }
    repaintViews();
}

void ydRectItem::setExpanded(bool expanded)
{
    for (QGraphicsItem *child : childItems()) {
        child->setVisible(expanded);
        setMarker(QStringLiteral("Switch/") + statusLetter() + (expanded ? "-" : "+"));
    }
    repaintViews();
}

void ydRectItem::showTip(const QRectF &rect, const QString &text)
{
    QGraphicsScene *s = scene();
    if (!s || s->views().isEmpty())
        return;
    QGraphicsView *view = s->views().first();
    const QPoint global = view->viewport()->mapToGlobal(view->mapFromScene(mapToScene(rect.topLeft())));
    QToolTip::showText(global, plainToolTip(text), view, QRect(), kTipMs);
}

bool ydRectItem::ShowCompleteName()
{
    bool shown = false;
    if (nameElided()) {
        showTip(nameRect(), m_name);
        shown = true;
    }
    if (textElided()) {
        showTip(textRect(), m_text);
        shown = true;
    }
    return shown;
}

void ydRectItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_markerRect.contains(event->pos())) {
        toggleChildren();
        event->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(event);
}

void ydRectItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseMoveEvent(event);
}

void ydRectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseReleaseEvent(event);
}

void ydRectItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseDoubleClickEvent(event);
    // A switch of the device list that is not offline shows its details.
    if (m_device && m_kind == SwitchNodeSwitch && m_status != StatusOffline)
        if (const auto &panel = TopologyHooks::get().detailsPanel)
            panel(m_device);
}
