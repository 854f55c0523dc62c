/*
 * Builds the two widgets that float over a picture map and keeps the visible part of that map as a
 * rectangle in thumbnail pixels. The pan and zoom panel holds no map state: its clicks and slider
 * moves go straight out as signals. The thumbnail's shared state is viewport, which setViewport
 * changes from outside and a mouse drag changes through eventFilter; both then ask for a repaint
 * and emit updateEditEmapRequest. setEmap swaps the picture and resets viewport silently, so
 * refresh is needed to show the change. saveObjectPosition adds viewport's corner to a point of
 * the visible part to place an object on the whole thumbnail.
 */
#include "widget_emap_panels.h"

#include "bounded_picture.h"
#include "language_text.h"
#include "skin_paths.h"
#include "widget_emap_object.h"
#include "ydclientsvgpushbtn.h"
#include "ydemap.h"
#include "ydemapsmodel.h"

#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// The tips of the thumbnail's side button: what its next click does.
constexpr int kCollapseText = 91;
constexpr int kExpandText = 80;
// The tips of the pan and zoom buttons.
constexpr int kUpText = 3442, kLeftText = 3443, kWholeMapText = 3444, kRightText = 3445, kDownText = 3446;
constexpr int kZoomInText = 317, kZoomOutText = 316;

QPixmap readPicture(const QString &path)
{
    return QPixmap::fromImage(boundedpicture::readFile(path, "e-map thumbnail picture"));
}

} // namespace

// Paints back to front, as later layers cover earlier ones: the picture stretched to area, a tint
// of about 30 percent (alpha 76 of 255), then the frames. The view is given in the painter's
// coordinates like area, not in picture pixels. The painter keeps the pen and brush set here, so a
// caller that paints on must set its own.
void paintThumbnailView(QPainter &p, const QRect &area, const QPixmap &picture, const QRectF &view)
{
    if (!picture.isNull())
        p.drawPixmap(area, picture);
    p.fillRect(view, QColor(137, 52, 242, 76));
    p.setPen(QPen(Qt::black, 5));
    // drawRect fills with the current brush, so one left set by the caller would hide the picture
    // under the view.
    p.setBrush(Qt::NoBrush);
    p.drawRect(view);
    p.drawLine(area.topLeft(), area.topRight());
    p.drawLine(area.topRight(), area.bottomRight());
    p.drawLine(area.bottomRight(), area.bottomLeft());
    p.drawLine(area.bottomLeft(), area.topLeft());
}

// ---- pan and zoom panel ----

Widget_emap_movePanel::Widget_emap_movePanel(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Widget_emap_movePanel"));
    setFixedSize(90, 250);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layoutWidget = new QWidget(this);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    layoutWidget->setGeometry(2, 2, 91, 247);
    auto *grid = new QGridLayout(layoutWidget);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(1);
    grid->setContentsMargins(0, 0, 0, 0);
    // A button held down repeats clicked about every 150 ms, so one long press arrives at the
    // receivers as many pan or zoom steps.
    auto button = [layoutWidget](const char *name, const char *sprite, int tip) {
        auto *b = new YdClientSvgPushBtn(layoutWidget);
        // Pictures only: the tip says what the button does.
        b->setToolTip(languageText(tip));
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(25, 25);
        b->setIconSize(QSize(24, 24));
        b->setAutoRepeat(true);
        b->setAutoRepeatInterval(150);
        b->setImage(imagePath(QString::fromLatin1(sprite)), QString(), 4, 2);
        return b;
    };
    m_pButtonTop = button("m_pButtonTop", "emap/emap-move-up", kUpText);
    m_pButtonLtft = button("m_pButtonLtft", "emap/emap-move-left", kLeftText);
    m_pButtonFull = button("m_pButtonFull", "emap/emap-full-screen", kWholeMapText);
    m_pButtonRight = button("m_pButtonRight", "emap/emap-move-right", kRightText);
    m_pButtonBottom = button("m_pButtonBottom", "emap/emap-move-down", kDownText);
    m_pButtonBottom->setAutoExclusive(false);
    grid->addWidget(m_pButtonTop, 0, 1);
    grid->addWidget(m_pButtonLtft, 1, 0);
    grid->addWidget(m_pButtonFull, 1, 1);
    grid->addWidget(m_pButtonRight, 1, 2);
    grid->addWidget(m_pButtonBottom, 2, 1);
    auto *column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    m_pSliderBarAdd = button("m_pSliderBarAdd", "emap/emap-scacle-add", kZoomInText);
    verticalSlider = new QSlider(Qt::Vertical, layoutWidget);
    verticalSlider->setObjectName(QStringLiteral("verticalSlider"));
    verticalSlider->setFixedSize(25, 100);
    // Raising the minimum also lifts the slider's value from 0 to 33. The connect comes later, so
    // building the panel sends no valueChangedReq.
    verticalSlider->setRange(33, 330);
    verticalSlider->setTracking(true);
    verticalSlider->setTickPosition(QSlider::TicksBothSides);
    verticalSlider->setTickInterval(10);
    m_pSliderbaReduce = button("m_pSliderbaReduce", "emap/emap-scacle-reduce", kZoomOutText);
    column->addWidget(m_pSliderBarAdd);
    column->addWidget(verticalSlider);
    column->addWidget(m_pSliderbaReduce);
    grid->addLayout(column, 3, 1);

    // These loops replace the names given above, and the second one wins: findChild with a
    // member's name finds none of the buttons, so use the accessors. buttons() must not be called
    // before all seven exist, because the loops dereference its entries.
    for (YdClientSvgPushBtn *b : buttons())
        b->setObjectName(QStringLiteral("movePanelButton"));
    verticalSlider->setObjectName(QStringLiteral("movePanelSlider"));
    verticalSlider->setFocusPolicy(Qt::NoFocus);
    // The style sheet draws the buttons under this one name.
    for (YdClientSvgPushBtn *b : buttons())
        b->setObjectName(QStringLiteral("emapmovepanelbutton"));

    connect(m_pButtonFull, &QPushButton::clicked, this, &Widget_emap_movePanel::fullScreen);
    connect(verticalSlider, &QSlider::valueChanged, this, &Widget_emap_movePanel::valueChangedReq);
    connect(m_pButtonBottom, &QPushButton::clicked, this, &Widget_emap_movePanel::forwordToDown);
    connect(m_pButtonRight, &QPushButton::clicked, this, &Widget_emap_movePanel::forwordToRight);
    connect(m_pButtonTop, &QPushButton::clicked, this, &Widget_emap_movePanel::forwordToUp);
    connect(m_pButtonLtft, &QPushButton::clicked, this, &Widget_emap_movePanel::forwordToLeft);
    connect(m_pSliderBarAdd, &QPushButton::clicked, this, &Widget_emap_movePanel::larger);
    connect(m_pSliderbaReduce, &QPushButton::clicked, this, &Widget_emap_movePanel::smaller);
}

QList<YdClientSvgPushBtn *> Widget_emap_movePanel::buttons() const
{
    return {m_pButtonTop,   m_pButtonLtft,    m_pButtonFull,     m_pButtonRight,
            m_pButtonBottom, m_pSliderBarAdd, m_pSliderbaReduce};
}

// ---- thumbnail ----

widget_emap_thumbnails_preview::widget_emap_thumbnails_preview(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("widget_emap_thumbnails_preview"));
    setFixedSize(230, 180);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    // The button and area take 15 + 210 of the 230 px, which leaves 5 for this spacer. With the
    // area hidden it grows to 215 and the button slides to the right edge.
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    toolButton = new QToolButton(this);
    toolButton->setFixedSize(15, 45);
    toolButton->setIconSize(QSize(15, 44));
    toolButton->setCheckable(true);
    // The checked state affects at most the look: showPanel ignores it and goes by whether the
    // area is visible.
    toolButton->setChecked(true);
    row->addWidget(toolButton);
    m_Fullwidget = new QWidget(this);
    m_Fullwidget->setObjectName(QStringLiteral("m_Fullwidget"));
    m_Fullwidget->setFixedSize(210, 180);
    row->addWidget(m_Fullwidget);
    toolButton->setObjectName(QStringLiteral("emapHideShowBtn"));
    toolButton->setIcon(QIcon(imagePath(QStringLiteral("emap/collapse"))));
    // The button has no text: its tip says what a click does.
    toolButton->setToolTip(languageText(kCollapseText));
    connect(toolButton, &QToolButton::clicked, this, &widget_emap_thumbnails_preview::showPanel);

    // The area is a plain QWidget, so its painting and dragging are done in this object's
    // eventFilter instead of in a subclass.
    m_Fullwidget->installEventFilter(this);
    objectWidgets.clear();
    // Laid out once, so that the area has its place before the first map.
    layout()->activate();
    // The widget's own 230 x 180 rectangle, wider than the 210 px area, marks that no view has
    // been set yet; eventFilter compares against it.
    viewport = QRectF(rect());
}

// Reads the picture once, so a later change of map->Path has no effect until the next call. A null
// map or an unreadable file leaves a null pixmap, and then just the tint and frames are painted.
// The object widgets in objectWidgets are left as they are.
void widget_emap_thumbnails_preview::setEmap(YdEmap *map)
{
    m_map = map;
    selectedObject = nullptr;
    viewport = QRectF(rect());
    m_picture = map ? readPicture(map->Path) : QPixmap();
}

void widget_emap_thumbnails_preview::refresh()
{
    // With a direct connection the listener runs before the repaint is requested, so anything it
    // changes is already in the next picture.
    emit updateEditEmapRequest();
    m_Fullwidget->update();
}

// Sets the size first, then pans by dx and dy from the resulting position. The signal goes out
// even when nothing changed, so a directly connected slot that calls back here without a guard
// would recurse without end.
void widget_emap_thumbnails_preview::setViewport(double width, double height, double dx, double dy)
{
    const QRect area = m_Fullwidget->rect();
    // QRect::right() is left plus width minus one, so the limits here are 209 and 179 for the 210
    // x 180 area.
    const double right = area.right();
    const double bottom = area.bottom();
    // Both sizes zero means the whole map: the view becomes the area itself and the pan values are
    // ignored.
    if (qAbs(width) < 1e-11 && qAbs(height) < 1e-11) {
        viewport = QRectF(area);
        m_Fullwidget->update();
        emit updateEditEmapRequest();
        return;
    }
    // If just one size is zero, or either is negative, the rectangle stays as it was and the
    // signal is still sent.
    if (width > 1e-11 && height > 1e-11) {
        double x = viewport.x();
        double y = viewport.y();
        double w = viewport.width();
        double h = viewport.height();
        // The left edge stays put while the new width fits, otherwise the view is pushed back
        // inside. With x = 150 and width = 80, 230 passes 209, so x becomes 129. A width that
        // would push x to zero or below falls back to x = 0 and the full area width.
        if (width != w) {
            if (width == area.width()) {
                x = 0;
                w = width;
            } else if (x + width > right) {
                x = right - width;
                w = width;
                if (x < 1e-11) {
                    x = 0;
                    w = area.width();
                }
            } else {
                w = width;
            }
        }
        if (height != h) {
            if (height == area.height()) {
                y = 0;
                h = height;
            } else if (y + height > bottom) {
                y = bottom - height;
                h = height;
                if (y < 1e-9) {
                    y = 0;
                    h = area.height();
                }
            } else {
                h = height;
            }
        }
        // A pan past an edge stops at the edge, unlike a drag, which drops such a step. With x =
        // 100, w = 80 and dx = 50, 230 passes 209, so x becomes 129. The tiny limits absorb
        // rounding in the caller's sums.
        if (dx > 1e-9) {
            if (x + w + dx <= right)
                x += dx;
            else if (right - w < 1e-7)
                x = 0;
            else
                x = right - w;
        } else if (dx < -1e-9) {
            if (x + dx < 1e-8)
                x = 0;
            else
                x += dx;
        }
        if (dy > 1e-8) {
            if (y + h + dy <= bottom)
                y += dy;
            else if (bottom - h < 1e-7)
                y = 0;
            else
                y = bottom - h;
        } else if (dy < -1e-9) {
            if (y + dy < m_Fullwidget->y())
                y = 0;
            else
                y += dy;
        }
        viewport = QRectF(x, y, w, h);
    }
    emit updateEditEmapRequest();
    m_Fullwidget->update();
}

void widget_emap_thumbnails_preview::saveObjectPosition(double dx, double dy, Widget_emap_Object *object, YdEmap *map,
                                                        int kind)
{
    if (!object || !object->emapObject())
        return;
    // A drop at exactly (0, 0) counts as no position and is refused, as is a negative coordinate;
    // one zero coordinate is accepted.
    if ((qAbs(dx) < 1e-14 && qAbs(dy) < 1e-14) || dx < -1e-14 || dy < -1e-14)
        return;
    YdEmapObject *record = object->emapObject();
    // The offsets count from the corner of the visible part: with viewport at (30, 20), a drop at
    // (12.5, 8) is stored as (42.5, 28). The record is changed before the model is asked to store
    // it.
    record->CoordinateX = viewport.x() + dx;
    record->CoordinateY = viewport.y() + dy;
    YdEMapsModel *maps = m_maps ? m_maps : YdEMapsModel::instance();
    // Through the model, which alone writes the map tables.
    const bool stored = maps ? maps->modifyEmapObject(record) : false;
    // Listeners hear of the object just after a successful store. Any kind other than 0 is
    // announced as modified.
    if (stored && map && maps)
        maps->updateEmapobj(map, record, kind == 0 ? YdEMapsModel::ObjectAdded : YdEMapsModel::ObjectModified);
}

// Folding also lowers the widget behind its siblings, so that its empty part does not cover them.
// The icon and tip must change together with the visibility, since they announce the next click.
void widget_emap_thumbnails_preview::showPanel(bool)
{
    if (m_Fullwidget->isVisible()) {
        m_Fullwidget->hide();
        m_Fullwidget->lower();
        lower();
        toolButton->setIcon(QIcon(imagePath(QStringLiteral("emap/expand"))));
        toolButton->setToolTip(languageText(kExpandText));
    } else {
        m_Fullwidget->show();
        m_Fullwidget->raise();
        raise();
        toolButton->setIcon(QIcon(imagePath(QStringLiteral("emap/collapse"))));
        toolButton->setToolTip(languageText(kCollapseText));
    }
    m_Fullwidget->update();
    update();
}

// Must run inside the area's own paint event, because Qt does not let a painter open on a widget
// at other times.
void widget_emap_thumbnails_preview::paintArea()
{
    QPainter p(m_Fullwidget);
    paintThumbnailView(p, m_Fullwidget->rect(), m_picture, viewport);
}

bool widget_emap_thumbnails_preview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_Fullwidget)
        return QWidget::eventFilter(watched, event);
    const bool shown = !m_Fullwidget->isHidden();
    switch (event->type()) {
    case QEvent::Paint:
        if (shown)
            paintArea();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPointF pt = me->localPos();
        // Returning true keeps the event from the area, but an event left ignored is still offered
        // by Qt to the parent widget. Accepting it below, for a point inside the view, stops that.
        event->ignore();
        if (shown && viewport.contains(pt)) {
            if (event->type() == QEvent::MouseButtonPress) {
                lastX = int(pt.x());
                lastY = int(pt.y());
            } else {
                const QRect area = m_Fullwidget->rect();
                double dx = int(pt.x()) - lastX;
                double dy = int(pt.y()) - lastY;
                // A step that would cross an edge is dropped whole.
                if ((dx > 0 && viewport.x() + dx + viewport.width() > area.width()) || (dx < 0 && viewport.x() + dx < 0))
                    dx = 0;
                if ((dy > 0 && viewport.y() + dy + viewport.height() > area.height())
                    || (dy < 0 && viewport.y() + dy < 0))
                    dy = 0;
                viewport.translate(dx, dy);
                m_Fullwidget->update();
                emit updateEditEmapRequest();
                // The last point moves on even when the step was dropped at an edge, so the view
                // follows at once when the pointer turns back.
                lastX = int(pt.x());
                lastY = int(pt.y());
            }
            event->accept();
        }
        // Until setViewport has given a real view there is nothing to drag: the start point is
        // cleared and the event is passed on.
        if (viewport == QRectF(rect())) {
            lastX = 0;
            lastY = 0;
            event->ignore();
        }
        return true;
    }
    // Swallowed here, so the area's default handlers do not see them.
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
