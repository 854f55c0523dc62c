/*
 * Shows one map object as a symbol with a name plate, and beside it six labels for alarms. The
 * widget copies name, colours, symbol and angle from its record; the setters change only these
 * copies and repaint, so a change can be shown without touching the record. The icon area is a
 * plain child widget, painted from this widget's event filter. showAlarm() picks a label by alarm
 * kind and starts it blinking, and one timer shared by the blinking labels of all objects switches
 * their icons. Mouse and context menu events go out as signals.
 */
#include "widget_emap_object.h"

#include "alarm_modelitem.h"
#include "model_settings.h"
#include "skin_paths.h"
#include "ydemap.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>

namespace {

QString picturePath(const char *name)
{
    return imagePath(QString::fromLatin1(name), true);
}

// The icon of an alarm kind beside a camera; null for a kind without one.
const char *alarmIconName(int kind)
{
    switch (kind) {
    case 0: return "emap/emap-alarm-motion";
    case 1: return "emap/emap-alarm-io";
    case 5: return "model/PID";
    case 6: return "model/LCD";
    case 7: return "model/SOD";
    case 8: return "emap/emap-alarm-PIR";
    case 9: return "emap/emap-alarm-covered";
    case 10: return "model/PD";
    case 11: return "model/FD";
    case 12: return "model/CC";
    case 14: return "emap/emap-alarm-sound";
    case 16: return "emap/emap-alarm-person";
    case 17: return "emap/emap-alarm-offline";
    case 18: return "emap/emap-alarm-pvd";
    case 19: return "emap/emap-alarm-cd";
    case 20: return "emap/emap-alarm-qd";
    case 21: return "emap/emap-alarm-lpd";
    case 22: return "emap/emap-alarm-rsd";
    case 23: return "emap/emap-alarm-ad";
    case 4: case 43: case 44: case 45: return "emap/emap-alarm-intelligent";
    case 46: return "emap/emap-alarm-firedetect";
    case 47: return "emap/emap-alarm-measure";
    default: return nullptr;
    }
}

// A tool tip shows markup of its own: an operator's name ("<b>Door") is
// shown as typed, as escaped text inside markup of ours.
QString emapToolTip(const QString &name)
{
    // Because the text starts with our own tag, the tool tip treats it as markup whatever the name
    // holds, and the escaped characters come out as typed. The pre style keeps runs of spaces.
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(name.toHtmlEscaped());
}

QColor namedColour(const QString &name)
{
    // QColor takes SVG colour names in any case and #RRGGBB codes.
    return QColor(name.trimmed().toLower());
}

} // namespace

// ---- alarm label ----

namespace {

// Drives the blinking labels from a single timer, so they change at the same tick. It holds plain
// pointers and owns none of the labels: a label has to take itself out before it dies.
class AlarmBlinker : public QObject {
public:
    explicit AlarmBlinker(QObject *parent) : QObject(parent)
    {
        // One tick shows the icon and the next hides it, so a full blink takes a second.
        timer.setInterval(500);
        connect(&timer, &QTimer::timeout, this, [this] {
            // A label may stop blinking while the others toggle.
            const QList<YdLabelForAlarm *> now = labels;
            for (YdLabelForAlarm *l : now)
                l->toggleIcon();
        });
    }
    void add(YdLabelForAlarm *l)
    {
        // A label listed twice would be toggled twice in one tick and would not seem to blink.
        if (!labels.contains(l))
            labels.append(l);
        // A running timer is not started again, as that would delay the tick for labels already
        // blinking.
        if (!timer.isActive())
            timer.start();
    }
    void remove(YdLabelForAlarm *l)
    {
        // Does nothing for a label that is not listed, so the destructor can call it without
        // checking.
        labels.removeOne(l);
        if (labels.isEmpty())
            timer.stop();
    }
    QTimer timer;
    QList<YdLabelForAlarm *> labels;
};

// Becomes null by itself when the application object deletes the blinker, so a label destroyed
// after that finds none.
QPointer<AlarmBlinker> g_blinker;

// With `make` false it only looks, and may return null; a label that stops or dies does not create
// a blinker.
AlarmBlinker *blinker(bool make)
{
    if (!g_blinker && make)
        g_blinker = new AlarmBlinker(QCoreApplication::instance());
    return g_blinker;
}

} // namespace

YdLabelForAlarm::YdLabelForAlarm(QWidget *parent) : QLabel(parent) {}

YdLabelForAlarm::~YdLabelForAlarm()
{
    // Without this the timer would go on calling toggleIcon() on a destroyed label.
    if (AlarmBlinker *b = blinker(false))
        b->remove(this);
}

QTimer *YdLabelForAlarm::blinkTimer()
{
    // Null until some label has blinked for the first time.
    AlarmBlinker *b = blinker(false);
    return b ? &b->timer : nullptr;
}

int YdLabelForAlarm::blinkingCount()
{
    AlarmBlinker *b = blinker(false);
    return b ? b->labels.size() : 0;
}

void YdLabelForAlarm::setBlinking(bool on)
{
    // Repeating the current state changes nothing, so a second alarm on a blinking label does not
    // enter it again.
    if (on == m_blinking)
        return;
    m_blinking = on;
    if (on) {
        if (AlarmBlinker *b = blinker(true))
            b->add(this);
    } else if (AlarmBlinker *b = blinker(false)) {
        b->remove(this);
    }
}

QString YdLabelForAlarm::iconPathOf(int kind)
{
    const char *name = alarmIconName(kind);
    return name ? picturePath(name) : QString();
}

QString YdLabelForAlarm::iconPath() const
{
    return iconPathOf(alarmKind);
}

void YdLabelForAlarm::toggleIcon()
{
    // The pixmap itself tells the phase: none means the dark half, so the icon is put back. A kind
    // without an icon stays empty at every tick.
    if (pixmap(Qt::ReturnByValue).isNull()) {
        // Read once per kind, not at every blink.
        if (m_iconKind != alarmKind) {
            // Read again when alarmKind differs from the cached kind, as happens when showAlarm()
            // gives a shared label another kind.
            m_icon = QPixmap(iconPath());
            m_iconKind = alarmKind;
        }
        setPixmap(m_icon);
    } else {
        setPixmap(QPixmap());
    }
}

// ---- object widget ----

Widget_emap_Object::Widget_emap_Object(YdEmapObject *record, QWidget *parent) : QWidget(parent), m_record(record)
{
    setObjectName(QStringLiteral("Widget_emap_Object"));
    setFixedSize(135, 78);
    m_Emapobject = new QWidget(this);
    m_Emapobject->setObjectName(QStringLiteral("m_Emapobject"));
    m_Emapobject->setFixedSize(60, 76);
    m_Emapobject->move(0, 0);
    // Places a 24 by 24 label for one fixed kind. The icon area takes x 0 to 59, so the labels
    // stand in columns from x 60 and 84. The kinds given below must agree with labelFor().
    auto label = [this](const char *name, int x, int y, int kind) {
        auto *l = new YdLabelForAlarm(this);
        l->setObjectName(QString::fromLatin1(name));
        l->move(x, y);
        l->setFixedSize(24, 24);
        l->alarmKind = kind;
        return l;
    };
    m_motion = label("m_motion", 60, 0, 0);
    m_inputIO = label("m_inputIO", 60, 24, 1);
    m_covered = label("m_covered", 60, 48, 9);
    m_PIR = label("m_PIR", 84, 0, 8);
    m_intelligent = new YdLabelForAlarm(this);
    m_intelligent->setObjectName(QStringLiteral("m_intelligent"));
    m_intelligent->setGeometry(84, 24, 32, 32);
    m_intelligent->setMinimumSize(32, 32);
    m_intelligent->setMaximumSize(40, 36);
    m_Thermal = new YdLabelForAlarm(this);
    m_Thermal->setObjectName(QStringLiteral("m_Thermal"));
    m_Thermal->setGeometry(84, 48, 24, 24);
    m_Thermal->setMinimumSize(24, 24);
    m_Thermal->setMaximumSize(40, 36);
    m_Thermal->alarmKind = 48;

    if (m_record) {
        // Without a text colour both colours take the defaults, black on white, and the record's
        // background is not read.
        if (!m_record->ColorName.isEmpty()) {
            m_textColor = namedColour(m_record->ColorName);
            m_backgroundColor = namedColour(m_record->backGroundColor);
        } else {
            m_textColor = QColor(Qt::black);
            m_backgroundColor = QColor(Qt::white);
        }
        m_displayName = m_record->Name;
        m_picType = m_record->picType;
        m_angle = m_record->angle;
        m_Emapobject->setToolTip(emapToolTip(m_record->Name));
    } else {
        m_textColor = QColor(Qt::black);
        m_backgroundColor = QColor(Qt::white);
    }
    hideAlarmLabels();
    // Lets eventFilter() paint the child without a class of its own for it.
    m_Emapobject->installEventFilter(this);
}

QList<YdLabelForAlarm *> Widget_emap_Object::alarmLabels() const
{
    return {m_motion, m_inputIO, m_covered, m_PIR, m_intelligent, m_Thermal};
}

YdLabelForAlarm *Widget_emap_Object::labelFor(int kind) const
{
    switch (kind) {
    case 0: return m_motion;
    case 1: return m_inputIO;
    case 8: return m_PIR;
    case 9: return m_covered;
    case 46: case 47: return m_Thermal;
    // Kinds without a label of their own share m_intelligent, so a later alarm of such a kind
    // replaces the one shown there.
    default: return m_intelligent;
    }
}

void Widget_emap_Object::setSelected()
{
    selected = true;
    m_Emapobject->update();
}

void Widget_emap_Object::setUnselected()
{
    selected = false;
    m_Emapobject->update();
}

void Widget_emap_Object::setDisplayName(const QString &name)
{
    m_displayName = name;
    m_Emapobject->update();
}

void Widget_emap_Object::setTextColor(const QColor &c)
{
    m_textColor = c;
    m_Emapobject->update();
}

void Widget_emap_Object::setBackgroundColor(const QColor &c)
{
    m_backgroundColor = c;
    m_Emapobject->update();
}

void Widget_emap_Object::setPicType(int type)
{
    m_picType = type;
    m_Emapobject->update();
}

void Widget_emap_Object::setAngle(int angle)
{
    m_angle = angle;
    m_Emapobject->update();
}

void Widget_emap_Object::setTrackMarker(int marker)
{
    m_trackMarker = marker;
    m_Emapobject->update();
}

void Widget_emap_Object::refreshToolTip()
{
    // Reads the record's name, not the one given to setDisplayName(): a previewed name reaches the
    // tool tip only once the record holds it.
    if (m_record)
        m_Emapobject->setToolTip(emapToolTip(m_record->Name));
}

QSize Widget_emap_Object::iconAreaSize() const
{
    return m_Emapobject->size();
}

void Widget_emap_Object::showAlarm(alarm_modelitem *alarm)
{
    if (alarm)
        showAlarm(alarm->kind, alarm->state != 0);
}

void Widget_emap_Object::showAlarm(int kind, bool active)
{
    YdLabelForAlarm *label = labelFor(kind);
    if (label == m_intelligent || label == m_Thermal) {
        // Only the two shared labels change kind. Kind 5 keeps its own icon on m_intelligent,
        // while kind 13 has none and is shown as 4.
        const bool listed = alarmIconName(kind) && kind != 4;
        label->alarmKind = listed ? kind : 4;
    }
    const char *name = alarmIconName(label->alarmKind);
    // An active alarm shows its icon at once and does not wait for the next tick.
    label->setPixmap(active && name ? QPixmap(picturePath(name)) : QPixmap());
    label->update();
    label->show();
    label->setBlinking(active);
    m_alarmShown = true;
    update();
}

void Widget_emap_Object::clearAlarm()
{
    for (YdLabelForAlarm *l : alarmLabels()) {
        l->setPixmap(QPixmap());
        l->update();
        l->hide();
        // A label left with the blinker would get its icon back at the next tick.
        l->setBlinking(false);
    }
}

void Widget_emap_Object::hideAlarmLabels()
{
    // Only hides the labels; pixmaps and blinking stay as they are, whereas clearAlarm() resets
    // both.
    for (YdLabelForAlarm *l : alarmLabels())
        l->hide();
    m_alarmShown = false;
    update();
}

void Widget_emap_Object::directionArrow(int angle, QString *picture, int *turn)
{
    // The left-hand picture is used from 181 to 359, which keeps the turn between -89 and 89 and
    // the arrow from standing on its head. 270 gives left with turn 0, 180 gives right with turn
    // 90, and 0 gives right with turn -90.
    if (angle >= 181 && angle <= 359) {
        *picture = QStringLiteral("emap/emap-hotspot-left");
        *turn = angle - 270;
    } else {
        *picture = QStringLiteral("emap/emap-hotspot-right");
        *turn = angle - 90;
    }
}

QString Widget_emap_Object::plateText(const QString &name)
{
    // Longer names are cut to eight characters, dots included: "Entrance" stays whole, "Warehouse"
    // becomes "Wareh...".
    return name.size() <= 8 ? name : name.left(5) + QStringLiteral("...");
}

QString Widget_emap_Object::symbolPicture() const
{
    if (!m_record)
        return QString();
    if (m_record->Type == YdEmapObject::MapLink)
        return QStringLiteral("emap/emap-hot-region");
    if (m_record->Type != YdEmapObject::HotSpot)
        return QString();
    // The order decides: a track marker overrides the ball symbol, and the ball overrides the
    // directional style.
    if (m_trackMarker != 0) {
        switch (m_trackMarker) {
        case 1: return QStringLiteral("emap/emap-hotspot-begin");
        case 2: return QStringLiteral("emap/emap-hotspot-end");
        case 3: return QStringLiteral("emap/emap-hotspot-beginend");
        default: return QStringLiteral("emap/emap-hotspot");
        }
    }
    if (m_picType != 0)
        return QStringLiteral("emap/emap-hotspot_ball");
    Model_Settings *s = Model_Settings::instance();
    if (s && s->directionalHotSpots)
        return QStringLiteral("emap/emap-hotspot-background");
    return QStringLiteral("emap/emap-hotspot");
}

void Widget_emap_Object::paintIconArea()
{
    // A widget can be painted only during its own paint event, so this must be called from
    // eventFilter() alone.
    QPainter p(m_Emapobject);
    p.save();
    p.setPen(m_textColor);
    if (selected) {
        const QRect r = m_Emapobject->rect();
        // In the area of 60 by 76 the four marks start at x 10 and 44 and at y 0 and 51, around
        // the symbol and above the name plate.
        for (const QPoint &at : {QPoint(r.left() + 10, r.top()), QPoint(r.right() - 15, r.top()),
                                 QPoint(r.left() + 10, r.bottom() - 24), QPoint(r.right() - 15, r.bottom() - 24)})
            p.drawRect(QRect(at, QSize(5, 5)));
    }
    if (m_record) {
        const QString symbol = symbolPicture();
        if (!symbol.isEmpty())
            p.drawPixmap(QRect(8, 5, 44, 44), QPixmap(imagePath(symbol, true)));
        if (symbol == QLatin1String("emap/emap-hotspot-background")) {
            QString arrow;
            int turn = 0;
            directionArrow(m_angle, &arrow, &turn);
            // Moves the origin to (30, 22), turns, and moves back, so the arrow turns about that
            // point and not about the widget's corner.
            p.translate(30, 22);
            p.rotate(turn);
            p.translate(-30, -22);
            p.drawPixmap(QRect(14, 8, 32, 32), QPixmap(imagePath(arrow, true)));
            // Without the reset the name plate would be drawn turned as well.
            p.resetTransform();
        }
        p.setFont(QFont());
        const QRect plate(0, 55, 60, 20);
        p.fillRect(plate, m_backgroundColor);
        p.setPen(m_textColor);
        p.drawText(plate, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, plateText(m_displayName));
    }
    p.restore();
}

bool Widget_emap_Object::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_Emapobject && event->type() == QEvent::Paint)
        paintIconArea();
    // The event is not consumed; the plain child's own paint handler runs afterwards and draws
    // nothing over the picture.
    return QWidget::eventFilter(watched, event);
}

void Widget_emap_Object::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Other buttons are left to the parent widget.
        event->ignore();
        return;
    }
    auto *canvas = dynamic_cast<YdEmapCanvasMode *>(parentWidget());
    // A press dismisses the alarms on a read-only map, or when the parent is no canvas; on an
    // editable canvas they stay.
    if (!canvas || !canvas->isEditable())
        clearAlarm();
    emit eMapObjectPress();
    event->accept();
}

void Widget_emap_Object::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Qt delivers the first press of a double click as an ordinary press, so eMapObjectPress has
    // already gone out.
    emit eMapObjectDBPress();
    event->accept();
}

void Widget_emap_Object::contextMenuEvent(QContextMenuEvent *event)
{
    emit eMapObjectRightPress();
    // Accepted so that the canvas beneath does not receive the same request.
    event->accept();
}
