/*
 * Shows one picture map and lets an operator zoom it, pan it and, in edit mode, place, move,
 * change and delete the cameras and map links on it. Zoom goes through the move panel's slider
 * into m_zoom. layoutPicture then works out where the picture lies on the canvas (m_targetRect)
 * and which part is seen, kept as a viewport in thumbnail units, and updateEditEmapRes turns both
 * into the view's transform and moves the object widgets. The thumbnail also holds the shared list
 * of object widgets and the selection. Widgets own copies of their records, while edits are stored
 * through YdEMapsModel, which keeps its own.
 */
#include "ydeditemapwidget.h"

#include "alarm_tablemodel.h"
#include "bounded_picture.h"
#include "databasewrap.h"
#include "date_text.h"
#include "dbevents.h"
#include "dialog_base.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "widget_dialogbase.h"
#include "widget_emap_dialogs.h"
#include "widget_emap_panels.h"
#include "ydemap.h"
#include "ydemapsmodel.h"
#include "ydemaptable.h"
#include "ydemaptreemodel.h"
#include "ydpopupdialog.h"
#include "ydtreemodel.h"
#include "ydwidgetaction.h"

#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QSlider>
#include <QtMath>

// The inner view: no frame, no scroll bars, no input of its own (the canvas
// takes the mouse and the drops); it draws the track over the picture.
class YdEmapPictureView : public QGraphicsView {
public:
    // The view is created as a child of the canvas and stays exactly as large as it, so a point in
    // the view has the same coordinates on the canvas.
    YdEmapPictureView(QGraphicsScene *scene, YdEditEmapWidget *canvas) : QGraphicsView(scene, canvas), m_canvas(canvas)
    {
        setObjectName(QStringLiteral("emapPictureView"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setTransformationAnchor(QGraphicsView::NoAnchor);
        setResizeAnchor(QGraphicsView::NoAnchor);
        setInteractive(false);
        setAcceptDrops(false);
        setFocusPolicy(Qt::NoFocus);
        // With DontSavePainterState the view does not protect the painter between drawing steps,
        // so drawForeground has to save and restore it itself.
        setOptimizationFlags(QGraphicsView::DontSavePainterState | QGraphicsView::DontAdjustForAntialiasing);
        setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
        setStyleSheet(QStringLiteral("background: transparent;"));
    }

protected:
    // The painter arrives scaled to picture pixels. Resetting the transform lets drawTrack work in
    // canvas pixels, the same units as the positions of the object widgets it joins.
    void drawForeground(QPainter *painter, const QRectF &) override
    {
        painter->save();
        painter->resetTransform();
        m_canvas->drawTrack(painter);
        painter->restore();
    }

private:
    YdEditEmapWidget *m_canvas;
};

namespace {

// Distance in pixels, on both axes, from an object widget's top-left corner to the map point it
// marks. A point at canvas (120, 80) puts the widget at (100, 60).
constexpr int kObjectOffset = 20;

// A name QColor does not know, or an empty one, gives an invalid colour instead of a default one.
QColor editEmapNamedColour(const QString &name)
{
    return QColor(name.trimmed().toLower());
}

QString timeText(unsigned int t)
{
    const QDateTime dt = deviceClockFromSeconds(qint64(t));
    return formatDateTimeForLanguage(dt, QStringLiteral("MM/dd/yyyy hh:mm:ss"));
}

} // namespace

YdEditEmapWidget::YdEditEmapWidget(QWidget *parent, bool editable) : QWidget(parent), editable(editable)
{
    // Qt needs the type registered under this name before a queued connection can carry it as an
    // argument.
    qRegisterMetaType<QList<quint64>>("QList<quint64>");
    m_scene = new QGraphicsScene(this);
    // This one item lives as long as the scene; loadPicture swaps its pixmap and showEmap never
    // adds another.
    m_pictureItem = m_scene->addPixmap(QPixmap());
    m_pictureItem->setTransformationMode(Qt::FastTransformation);
    // The bounding rectangle serves as the shape, so Qt does not have to derive an outline from
    // the picture's transparent pixels.
    m_pictureItem->setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    m_view = new YdEmapPictureView(m_scene, this);
    m_view->setGeometry(rect());

    m_movePanel = new Widget_emap_movePanel(this);
    m_movePanel->hide();
    m_thumbnail = new widget_emap_thumbnails_preview(this);
    m_thumbnail->hide();

    m_popupMenu = new ydPopMenuWidget(this);
    m_modifyAction = new YdWidgetAction(m_popupMenu);
    m_modifyAction->setText(languageText(919));
    m_modifyAction->hideIcon();
    m_modifyAction->setItemSize(QSize(90, 38));
    m_deleteAction = new YdWidgetAction(m_popupMenu);
    m_deleteAction->setText(languageText(54));
    m_deleteAction->hideIcon();
    m_deleteAction->setItemSize(QSize(90, 38));
    m_popupMenu->addAction(m_modifyAction);
    m_popupMenu->addAction(m_deleteAction);

    // The panel's buttons and slider only send signals. The slots below either set the slider or
    // shift the thumbnail's viewport, so zoom and pan each have one path whatever started them.
    connect(m_movePanel, &Widget_emap_movePanel::forwordToDown, this, &YdEditEmapWidget::forwordToDown);
    connect(m_movePanel, &Widget_emap_movePanel::forwordToUp, this, &YdEditEmapWidget::forwordToUp);
    connect(m_movePanel, &Widget_emap_movePanel::forwordToLeft, this, &YdEditEmapWidget::forwordToLeft);
    connect(m_movePanel, &Widget_emap_movePanel::forwordToRight, this, &YdEditEmapWidget::forwordToRight);
    connect(m_movePanel, &Widget_emap_movePanel::fullScreen, this, &YdEditEmapWidget::fullScreen);
    connect(m_movePanel, &Widget_emap_movePanel::larger, this, &YdEditEmapWidget::largerres);
    connect(m_movePanel, &Widget_emap_movePanel::smaller, this, &YdEditEmapWidget::smaller);
    connect(m_movePanel, &Widget_emap_movePanel::valueChangedReq, this, &YdEditEmapWidget::valueChangedRes);
    connect(m_thumbnail, &widget_emap_thumbnails_preview::updateEditEmapRequest, this,
            &YdEditEmapWidget::updateEditEmapRes);
    if (alarm_tablemodel *alarms = alarm_tablemodel::instance())
        connect(alarms, &alarm_tablemodel::clearAllAlarmForEmap, this, &YdEditEmapWidget::processClearAllAlarmReq);
    connect(m_modifyAction, &QAction::triggered, this, &YdEditEmapWidget::modifyEmapObject);
    connect(m_deleteAction, &QAction::triggered, this, &YdEditEmapWidget::deleteEmapObject);
    // Passing null selects the shared model instance and makes the save connection; an owner can
    // set another model later.
    setEmapsModel(nullptr);
    setAcceptDrops(true);
}

YdEditEmapWidget::~YdEditEmapWidget()
{
    // saveStateOnClose clears the flag after saving, so a canvas closed that way is not stored a
    // second time here. The save must come before the object widgets are deleted, because their
    // records are part of what is written.
    if (editable && unsavedOnClose)
        saveStateToDB();
    // A linkable-maps query still queued writes into our list.
    if (m_linkRequest) {
        // This has to happen before the list is freed below, since the pending query holds a
        // pointer to m_linkableMaps.
        if (DataBaseWrap *db = DataBaseWrap::instance(QStringLiteral("base")))
            db->sendSql([](ydDataBase *) {});
    }
    qDeleteAll(m_linkableMaps);
    // The widgets are deleted while the thumbnail still exists, and the list is then emptied so
    // that the thumbnail does not keep dead pointers until the base destructor deletes it.
    qDeleteAll(m_thumbnail->objectWidgets);
    m_thumbnail->objectWidgets.clear();
}

// Moves the canvas to another model. The old model is disconnected first, otherwise its save
// request would go on triggering saveStateToDB here. Null falls back to the shared instance, which
// may itself be null, so users of m_maps test it.
void YdEditEmapWidget::setEmapsModel(YdEMapsModel *maps)
{
    if (m_maps)
        disconnect(m_maps, &YdEMapsModel::savePicEmapToDB, this, &YdEditEmapWidget::saveStateToDB);
    m_maps = maps ? maps : YdEMapsModel::instance();
    m_thumbnail->setEmapsModel(m_maps);
    if (m_maps)
        connect(m_maps, &YdEMapsModel::savePicEmapToDB, this, &YdEditEmapWidget::saveStateToDB);
}

YdEMapsModel *YdEditEmapWidget::emapsModel() const
{
    return m_maps;
}

ydTreeModel *YdEditEmapWidget::tree() const
{
    return m_maps ? m_maps->treeModel() : nullptr;
}

QList<Widget_emap_Object *> YdEditEmapWidget::objectWidgets() const
{
    return m_thumbnail->objectWidgets;
}

Widget_emap_Object *YdEditEmapWidget::selectedObject() const
{
    return m_thumbnail->selectedObject;
}

QGraphicsView *YdEditEmapWidget::pictureView() const
{
    return m_view;
}

// Shows a short message through the message helper; without a helper the text is dropped silently.
void YdEditEmapWidget::toast(const QString &text)
{
    if (Model_MsgHelper *h = Model_MsgHelper::instance())
        h->showMessage(text, false, 0, false, 3000, true);
}

// ---- showing a map ----

void YdEditEmapWidget::showEmap(YdEmap *map, int width, int height)
{
    // Asking for the map already shown neither saves nor reloads it. The same holds for null while
    // no map is current.
    if (map == m_currentEmap)
        return;
    // The old map is stored first, while m_currentEmap, m_zoom, the viewport and the object
    // widgets still describe it. Any later and its view would be lost or written to the new map.
    saveStateToDB();
    if (m_currentEmap)
        disconnect(m_currentEmap, &QObject::destroyed, this, &YdEditEmapWidget::YdEmapDeletedSlot);
    m_currentEmap = map;
    // The canvas does not own the map, so it watches for its deletion and drops the pointer in
    // YdEmapDeletedSlot.
    if (map)
        connect(map, &QObject::destroyed, this, &YdEditEmapWidget::YdEmapDeletedSlot);
    m_zoom = 1.0;
    // The list and the selection are emptied before the widgets are deleted, so code that runs
    // during the deletion cannot reach a dying widget through them.
    const QList<Widget_emap_Object *> old = m_thumbnail->objectWidgets;
    m_thumbnail->objectWidgets.clear();
    m_thumbnail->selectedObject = nullptr;
    qDeleteAll(old);
    if (!map) {
        loadPicture(QString());
        update();
        return;
    }
    // A zoom of zero marks a map without a stored view. This branch computes a fresh viewport from
    // the zoom at the end, while the other one restores the stored viewport through loadObjects.
    if (qAbs(map->ZoomRate) <= 1e-9) {
        // A map no canvas has saved yet opens at full size; its objects are
        // read all the same (cameras are placed on a map before any canvas
        // writes its view).
        m_thumbnail->setEmap(map);
        // The order matters: the fit scale needs the picture's size, placePanels may fall back to
        // the fit scale, and the layout needs the final zoom.
        loadPicture(map->Path);
        computeFitScale(width, height);
        placePanels(width);
        readObjects();
        layoutPicture(width, height);
    } else {
        m_zoom = map->ZoomRate > 1e-9 ? map->ZoomRate : m_fitScale;
        m_thumbnail->setEmap(map);
        loadPicture(map->Path);
        computeFitScale(width, height);
        // The slider holds whole percents and feeds back into m_zoom, so loadObjects must follow
        // to put the exact values back. A stored zoom of 0.756 gives slider value 75 and a zoom of
        // 0.75, until loadObjects sets 0.756 again.
        placePanels(width);
        loadObjects(width, height);
    }
    if (m_thumbnail->fullWidget()->isVisible() || !isVisible())
        m_thumbnail->raise();
    update();
}

void YdEditEmapWidget::loadPicture(const QString &path)
{
    // Read by content, whatever its name says; a picture past the bound
    // leaves the map without one, as a missing file does.
    m_picture = QPixmap::fromImage(boundedpicture::readFile(path, "e-map picture"));
    // The pixmap is kept in m_picture as well, because the layout code takes the picture's size
    // from there. A null picture also hides the item.
    m_pictureItem->setPixmap(m_picture);
    m_pictureItem->setVisible(!m_picture.isNull());
}

// Forgets the map without saving it. The object widgets stay, but saveStateToDB does nothing from
// then on because no map is current.
void YdEditEmapWidget::detachEmap()
{
    if (m_currentEmap)
        disconnect(m_currentEmap, &QObject::destroyed, this, &YdEditEmapWidget::YdEmapDeletedSlot);
    m_currentEmap = nullptr;
}

// QObject sends destroyed from its own destructor, when the YdEmap part is already gone, so the
// pointer may only be compared here and not used as a map.
void YdEditEmapWidget::YdEmapDeletedSlot(QObject *map)
{
    if (map == m_currentEmap)
        m_currentEmap = nullptr;
}

// Stores the view once if unsavedOnClose is set. Clearing the flag keeps the destructor from
// saving again.
void YdEditEmapWidget::saveStateOnClose()
{
    if (!unsavedOnClose)
        return;
    saveStateToDB();
    unsavedOnClose = false;
}

// Finds the zoom at which the whole picture just fits. Zero for w or h means the canvas's own
// size. A 2000 by 1000 picture on a 1000 by 800 canvas gives min(0.5, 0.8) = 0.5. Without a
// picture the scale is 0, which mouseMoveEvent reads as nothing to pan.
void YdEditEmapWidget::computeFitScale(int w, int h)
{
    const double W = w ? w : width();
    const double H = h ? h : height();
    if (m_picture.isNull()) {
        m_fitScale = 0;
        return;
    }
    m_fitScale = qMin(W / m_picture.width(), H / m_picture.height());
}

// The common way to change the zoom: the slider limits the value to its range and the change comes
// back through valueChangedRes. Setting the value it already has changes nothing, as QSlider then
// stays silent.
void YdEditEmapWidget::setSliderValue(int value)
{
    m_movePanel->slider()->setValue(value);
}

void YdEditEmapWidget::placePanels(int w)
{
    const int W = w ? w : width();
    m_movePanel->move(10, 10);
    m_movePanel->show();
    // A usable zoom is shown on the slider as it is; one of practically zero is replaced by the
    // fit scale.
    if (m_zoom > 1e-12) {
        setSliderValue(int(m_zoom * 100));
    } else {
        setSliderValue(int(m_fitScale * 100));
        m_zoom = m_fitScale;
    }
    // The thumbnail sits in the bottom right corner. The mouse handlers compute the same corner
    // from the full widget's size to keep presses there from panning the map.
    m_thumbnail->move(W - m_thumbnail->width(), height() - m_thumbnail->height());
    m_thumbnail->show();
    setObjectName(QStringLiteral("Emap_edit"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Works out which part of the canvas the zoomed picture covers: centred along an axis where it
// fits, the full canvas length where it does not. A 400 by 200 picture at zoom 2 on a 1000 by 300
// canvas is 800 by 400, so the target is 800 wide starting at x = 100 and 300 high starting at y =
// 0.
void YdEditEmapWidget::placeTargetRect(int w, int h)
{
    const double W = w ? w : width();
    const double H = h ? h : height();
    const double sw = m_picture.width() * m_zoom;
    const double sh = m_picture.height() * m_zoom;
    if (sw <= W && sh <= H)
        m_targetRect = QRectF((W - sw) / 2, (H - sh) / 2, sw, sh);
    else if (sw > W && sh > H)
        m_targetRect = QRectF(0, 0, W, H);
    else if (sw < W)
        m_targetRect = QRectF((W - sw) / 2, 0, sw, H);
    else
        m_targetRect = QRectF(0, (H - sh) / 2, W, sh);
}

// Lays the picture out for the current zoom. The thumbnail gets a viewport size that stands for
// the visible share of the picture, and a shift of zero, so the zoom changes the size and does not
// pan by itself.
void YdEditEmapWidget::layoutPicture(int w, int h)
{
    const double W = w ? w : width();
    const double H = h ? h : height();
    const double sw = m_picture.width() * m_zoom;
    const double sh = m_picture.height() * m_zoom;
    // The target is set before the viewport, because the thumbnail's update request leads to
    // updateEditEmapRes, which reads m_targetRect.
    placeTargetRect(w, h);
    if (m_picture.isNull() || (sw <= W && sh <= H)) {
        m_thumbnail->setViewport(0, 0, 0, 0);
        return;
    }
    const QWidget *area = m_thumbnail->fullWidget();
    const double TW = area->width();
    // The visible share of the picture becomes the same share of the thumbnail area. With the
    // picture 2000 pixels wide after zooming, a 1000 pixel canvas and an area 200 wide, the
    // viewport is 200 * 1000 / 2000 = 100 wide.
    const double TH = area->height();
    // Along an axis where the whole picture fits, the viewport spans the area.
    m_thumbnail->setViewport(sw > W ? W * TW / sw : TW, sh > H ? TH * H / sh : TH, 0, 0);
}

// Used when a stored view is restored: it recomputes the target but leaves the viewport
// loadObjects has just set, which layoutPicture would replace with a computed one.
void YdEditEmapWidget::layoutPictureKeepViewport(int w, int h)
{
    placeTargetRect(w, h);
    m_thumbnail->refresh();
}

// Turns the thumbnail's viewport into what the view shows. It runs on the thumbnail's update
// request, so both zooming and panning end here.
void YdEditEmapWidget::updateEditEmapRes()
{
    const QRectF v = m_thumbnail->viewport;
    const QWidget *area = m_thumbnail->fullWidget();
    const double TW = area->width();
    const double TH = area->height();
    const double pw = m_picture.width();
    const double ph = m_picture.height();
    // A viewport spanning the whole area means the whole picture. Otherwise it is scaled up to
    // picture pixels: in a 200 by 100 area, the viewport (50, 25, 100, 50) over a 2000 by 1000
    // picture gives the source (500, 250, 1000, 500).
    if (v == QRectF(area->rect()))
        m_sourceRect = QRectF(0, 0, pw, ph);
    else
        m_sourceRect = QRectF(pw * v.x() / TW, ph * v.y() / TH, pw * v.width() / TW, ph * v.height() / TH);

    m_view->setGeometry(rect());
    // Each size is used as a divisor or a scale below, so an empty rectangle or a missing picture
    // leaves the transform as it was.
    if (!m_picture.isNull() && m_sourceRect.width() > 0 && m_sourceRect.height() > 0 && m_targetRect.width() > 0
        && m_targetRect.height() > 0) {
        // Picture pixels to canvas pixels: sourceRect onto targetRect. The
        // scene rectangle is what that maps onto the whole canvas, so the view
        // neither scrolls nor aligns anything of its own.
        const double sx = m_targetRect.width() / m_sourceRect.width();
        const double sy = m_targetRect.height() / m_sourceRect.height();
        m_view->setTransform(QTransform::fromScale(sx, sy));
        // With the source starting at x = 500, the target at x = 100 and sx = 0.8, the scene
        // starts at 500 - 100 / 0.8 = 375. Canvas x = 100 then shows scene x = 375 + 125 = 500,
        // the source's left edge.
        m_view->setSceneRect(QRectF(m_sourceRect.x() - m_targetRect.x() / sx, m_sourceRect.y() - m_targetRect.y() / sy,
                                    width() / sx, height() / sy));
        // Only the part of the picture meant to be seen.
        m_pictureItem->setVisible(true);
    }
    m_view->viewport()->update();
    update();
    // The objects are separate widgets and not scene items, so the view's transform does not move
    // them; they have to be placed again after each change.
    relayoutObjects();
}

// Converts a record's place, kept in thumbnail area units, into the top-left corner of its widget
// on the canvas. Records therefore stay valid at any zoom. A null record or an empty viewport
// gives (0, 0).
QPoint YdEditEmapWidget::positionObject(const YdEmapObject *record) const
{
    if (!record)
        return QPoint();
    const QRectF v = m_thumbnail->viewport;
    if (v.width() <= 0 || v.height() <= 0)
        return QPoint();
    const QRectF &t = m_targetRect;
    // With the viewport (50, 25, 100, 50) and the target (0, 0, 1000, 500), a record at (100, 50)
    // lies at canvas (500, 250), so its widget goes to (480, 230). mouseMoveEvent does the
    // reverse.
    return QPoint(int(t.x() + t.width() * (record->CoordinateX - v.x()) / v.width() - kObjectOffset),
                  int(t.y() + t.height() * (record->CoordinateY - v.y()) / v.height() - kObjectOffset));
}

void YdEditEmapWidget::relayoutObjects()
{
    for (Widget_emap_Object *w : m_thumbnail->objectWidgets) {
        // Widgets hidden on purpose, by the camera filter for example, are skipped. Whoever shows
        // them again has to place them, as applyCameraFilter does.
        if (!w->isHidden() || !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            w->move(positionObject(w->emapObject()));
    }
}

// Raising an object widget can put it above the thumbnail, so this is called after such a raise to
// bring the thumbnail back on top.
void YdEditEmapWidget::raiseThumbnailIfShown()
{
    if (m_thumbnail->fullWidget()->isVisible())
        m_thumbnail->raise();
}

// Creates a widget as a child of the canvas and connects its presses. The caller then makes the
// record a child of the widget, so that deleting the widget frees both, and adds the widget to the
// list, without which senderObject ignores its signals.
Widget_emap_Object *YdEditEmapWidget::makeObjectWidget(YdEmapObject *record)
{
    auto *w = new Widget_emap_Object(record, this);
    connect(w, &Widget_emap_Object::eMapObjectPress, this, &YdEditEmapWidget::ProcessEmapObjectPress);
    connect(w, &Widget_emap_Object::eMapObjectDBPress, this, &YdEditEmapWidget::ProcessEmapObjectDBPress);
    connect(w, &Widget_emap_Object::eMapObjectRightPress, this, &YdEditEmapWidget::ProcessEmapObjectRightPress);
    return w;
}

// Reads the current map's objects and restores its stored zoom and viewport. It must come after
// placePanels, whose slider change may have rounded the zoom and replaced the viewport.
void YdEditEmapWidget::loadObjects(int w, int h)
{
    if (!m_currentEmap)
        return;
    m_zoom = m_currentEmap->ZoomRate > 0 ? m_currentEmap->ZoomRate : m_fitScale;
    readObjects();
    // The field is assigned directly and not through setViewport, so the stored rectangle is taken
    // over as it is.
    m_thumbnail->viewport =
        QRectF(m_currentEmap->CoordinateX, m_currentEmap->CoordinateY, m_currentEmap->Width, m_currentEmap->Height);
    layoutPictureKeepViewport(w, h);
}

void YdEditEmapWidget::readObjects()
{
    // The list is only emptied here: showEmap has already deleted the widgets that were in it.
    m_thumbnail->objectWidgets.clear();
    QList<YdEmapObject *> records;
    YdEmapObjectTable().selectByEmap(m_currentEmap->ID, &records);
    for (YdEmapObject *read : records) {
        // The rows were made on the database worker: the widget owns a copy
        // made here.
        auto *r = new YdEmapObject;
        // A QObject can only be given a parent that lives in its own thread, which a row made on
        // the worker does not.
        r->assign(*read);
        delete read;
        Widget_emap_Object *o = makeObjectWidget(r);
        r->setParent(o);
        // The two camera filters decide by picType, 0 for the box cameras and anything else for
        // the dome cameras. Links to other maps pass whatever the filters say, and in tracking
        // mode all objects start hidden.
        const bool shown = (r->picType == 0 && showBoxCameras) || (r->picType != 0 && showDomeCameras)
                           || r->Type == YdEmapObject::MapLink;
        o->setVisible(shown && !trackingMode);
        m_thumbnail->objectWidgets.append(o);
    }
}

// Writes the zoom and viewport into the map object and hands it over for storing together with the
// records of its widgets. A stored zoom that is not zero makes showEmap restore this view next
// time. Without a current map nothing is written.
void YdEditEmapWidget::saveStateToDB()
{
    if (!m_currentEmap)
        return;
    const QRectF v = m_thumbnail->viewport;
    m_currentEmap->ZoomRate = m_zoom;
    m_currentEmap->CoordinateX = v.x();
    m_currentEmap->CoordinateY = v.y();
    m_currentEmap->Width = v.width();
    m_currentEmap->Height = v.height();
    QList<YdEmapObject *> records;
    for (Widget_emap_Object *w : m_thumbnail->objectWidgets) {
        if (w->emapObject())
            records.append(w->emapObject());
    }
    // One transaction on the database worker: a map switch leaves either the
    // whole view stored or none of it.
    if (m_maps)
        m_maps->saveEmapView(m_currentEmap, records);
    else
        YdEmapTable().updateWithObjects(m_currentEmap, records);
}

// ---- zoom and pan ----

void YdEditEmapWidget::valueChangedRes(int value)
{
    // The slider counts in percent: a value of 75 becomes a zoom of 0.75.
    m_zoom = value / 100.0;
    layoutPicture(0, 0);
}

// Enlarges by 7 percent. Cutting to whole percents can swallow the step at a small zoom, so 4 is
// added then: at 0.10 the product 10.7 is cut to 10, the same as before, and the slider goes to
// 14.
void YdEditEmapWidget::largerres()
{
    int v = int(m_zoom * 1.07 * 100);
    if (v == int(m_zoom * 100))
        v += 4;
    setSliderValue(v);
}

void YdEditEmapWidget::smaller()
{
    setSliderValue(int(m_zoom / 1.07 * 100));
}

// Brings back the zoom at which the whole picture fits the canvas; the size of the window does not
// change.
void YdEditEmapWidget::fullScreen()
{
    setSliderValue(int(m_fitScale * 100));
}

void YdEditEmapWidget::wheelEvent(QWheelEvent *event)
{
    if (event->angleDelta().y() > 0)
        setSliderValue(int(m_zoom * 1.1 * 100));
    else if (event->angleDelta().y() < 0)
        setSliderValue(int(m_zoom / 1.1 * 100));
    // The event is accepted even when the wheel did not move vertically, so a parent widget does
    // not scroll along with the map.
    event->accept();
}

void YdEditEmapWidget::forwordToLeft()
{
    // Shifts are in thumbnail area units, and the size stays as it is, so the zoom does not
    // change. In an area 200 wide showing a picture 2000 wide, 3 units are 30 picture pixels.
    m_thumbnail->setViewport(m_thumbnail->viewport.width(), m_thumbnail->viewport.height(), -3, 0);
}

void YdEditEmapWidget::forwordToRight()
{
    m_thumbnail->setViewport(m_thumbnail->viewport.width(), m_thumbnail->viewport.height(), 3, 0);
}

void YdEditEmapWidget::forwordToUp()
{
    m_thumbnail->setViewport(m_thumbnail->viewport.width(), m_thumbnail->viewport.height(), 0, -3);
}

void YdEditEmapWidget::forwordToDown()
{
    m_thumbnail->setViewport(m_thumbnail->viewport.width(), m_thumbnail->viewport.height(), 0, 3);
}

void YdEditEmapWidget::mousePressEvent(QMouseEvent *event)
{
    // A press on the bare canvas drops the selection, so the drag that follows moves the picture
    // and not an object. The type -1 sent below stands for no object.
    if (Widget_emap_Object *sel = m_thumbnail->selectedObject) {
        sel->setUnselected();
        m_thumbnail->selectedObject = nullptr;
    }
    emit showEditEmapObjectButton(editable, -1);
    const QWidget *area = m_thumbnail->fullWidget();
    const QRect corner(width() - area->width(), height() - area->height(), area->width(), area->height());
    if (corner.contains(event->pos())) {
        // The point (-1, -1) means that no pan is under way. It keeps a drag begun over the
        // thumbnail from moving the map once the pointer leaves that corner.
        m_panStart = QPoint(-1, -1);
        event->ignore();
        return;
    }
    if (rect().contains(event->pos())) {
        m_panStart = event->pos();
        event->accept();
    }
}

void YdEditEmapWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Moves without a button held are ignored, so hovering neither pans nor drags.
    if (event->buttons() == Qt::NoButton)
        return;
    const QPoint p = event->pos();
    if (Widget_emap_Object *sel = m_thumbnail->selectedObject) {
        // Moving the selected object (edit mode only).
        if (!editable || !sel->isSelected() || !m_targetRect.contains(p))
            return;
        sel->move(p - QPoint(kObjectOffset, kObjectOffset));
        const QRectF v = m_thumbnail->viewport;
        const int dx = int(p.x() - m_targetRect.x());
        const int dy = int(p.y() - m_targetRect.y());
        if (YdEmapObject *r = sel->emapObject()) {
            // The reverse of positionObject, without the widget offset because the pointer marks
            // the point itself. With the viewport (50, 25, 100, 50) and the target (0, 0, 1000,
            // 500), the pointer at (500, 250) gives (100, 50). Only the widget's copy changes
            // until the button is released.
            r->CoordinateX = v.x() + v.width() * dx / m_targetRect.width();
            r->CoordinateY = v.y() + v.height() * dy / m_targetRect.height();
        }
        return;
    }
    const QWidget *area = m_thumbnail->fullWidget();
    const QRect corner(width() - area->width(), height() - area->height(), area->width(), area->height());
    // A fit scale of zero means there is no picture to pan.
    if (corner.contains(p) || m_panStart == QPoint(-1, -1) || qAbs(m_fitScale) <= 1e-10)
        return;
    const double W = width();
    const double H = height();
    const double sw = m_picture.width() * m_zoom;
    const double sh = m_picture.height() * m_zoom;
    if (sw < W && sh < H)
        return;
    if (!rect().contains(p))
        return;
    const QRectF v = m_thumbnail->viewport;
    // The shift is start minus pointer, so the viewport moves against the pointer and the picture
    // follows it. On a canvas 1000 wide with a viewport 100 wide, dragging 100 pixels to the left
    // moves the viewport 10 units to the right.
    m_thumbnail->setViewport(v.width(), v.height(), v.width() * (m_panStart.x() - p.x()) / W,
                             v.height() * (m_panStart.y() - p.y()) / H);
    // The start moves along with the pointer, so the next move adds only its own distance.
    m_panStart = p;
}

// Saves a dragged object once, at the end of the drag. The place is passed relative to the
// viewport's corner, the same form dropEvent uses, and the last argument is 1 for an object
// already on the map where dropEvent passes 0 for a new one.
void YdEditEmapWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (Widget_emap_Object *sel = m_thumbnail->selectedObject) {
        if (YdEmapObject *r = sel->emapObject()) {
            const QRectF v = m_thumbnail->viewport;
            m_thumbnail->saveObjectPosition(r->CoordinateX - v.x(), r->CoordinateY - v.y(), sel, m_currentEmap, 1);
        }
    }
    event->accept();
}

// ---- presses on objects ----

Widget_emap_Object *YdEditEmapWidget::senderObject() const
{
    // Works only inside a slot started by a signal, as sender() is null otherwise. A widget
    // already taken off the list is refused too, so a late signal cannot select an object that is
    // leaving.
    auto *w = qobject_cast<Widget_emap_Object *>(sender());
    return w && m_thumbnail->objectWidgets.contains(w) ? w : nullptr;
}

// Needs a widget that is not null. The previous selection is cleared first, which also makes
// selecting the same widget again end in the selected state.
void YdEditEmapWidget::selectObject(Widget_emap_Object *w)
{
    if (Widget_emap_Object *prev = m_thumbnail->selectedObject)
        prev->setUnselected();
    m_thumbnail->selectedObject = w;
    w->hideAlarmLabels();
    w->raise();
    raiseThumbnailIfShown();
    w->setSelected();
}

void YdEditEmapWidget::ProcessEmapObjectPress()
{
    Widget_emap_Object *w = senderObject();
    if (!w)
        return;
    selectObject(w);
    const YdEmapObject *r = w->emapObject();
    const int type = r ? r->Type : -1;
    emit showEditEmapObjectButton(editable, type);
    // A single press reports cameras only. A link is reported on a double press, so that selecting
    // it in order to edit it does not open the other map.
    if (r && r->Type != YdEmapObject::MapLink)
        emit pressEmaoObjectReq(r->Type, r->ChannelID);
}

void YdEditEmapWidget::ProcessEmapObjectDBPress()
{
    Widget_emap_Object *w = senderObject();
    if (!w)
        return;
    if (Widget_emap_Object *prev = m_thumbnail->selectedObject)
        prev->setUnselected();
    m_thumbnail->selectedObject = w;
    const YdEmapObject *r = w->emapObject();
    if (!r)
        return;
    // A link can be followed in both modes, but a camera is announced only when viewing. The
    // channel sent may be null if the tree no longer has it or there is no tree.
    if (r->Type == YdEmapObject::MapLink) {
        emit pressEmaoObjectReq(YdEmapObject::MapLink, quint64(r->LinkMapID));
    } else if (!editable) {
        ydTreeModel *t = tree();
        emit hotSpotDbClicked(t ? t->findChannelById(r->ChannelID, 3) : nullptr);
    }
}

void YdEditEmapWidget::ProcessEmapObjectRightPress()
{
    if (!editable)
        return;
    Widget_emap_Object *w = senderObject();
    if (!w)
        return;
    // The object has to be selected before the menu opens, because the modify and delete actions
    // work on the selected object.
    selectObject(w);
    const QSize icon = w->iconAreaSize();
    m_popupMenu->popup(w->mapToGlobal(QPoint(icon.width() / 2, icon.height() / 2)));
}

// ---- drag and drop ----

void YdEditEmapWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // The source is null for a drag from another program and then fails the cast, so only items of
    // the map tree get in, and only in edit mode.
    if (editable && qobject_cast<YdEmapTreeView *>(event->source())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    toast(languageText(1072));
    event->ignore();
}

void YdEditEmapWidget::dragMoveEvent(QDragMoveEvent *event)
{
    // The cursor shows a refusal over the empty margin around the picture. dropEvent tests the
    // position again.
    if (editable && qobject_cast<YdEmapTreeView *>(event->source()) && m_targetRect.contains(event->pos())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    event->ignore();
}

// Turns a dropped tree item into a map link or a camera. The record is filed with the model first;
// then a widget with its own copy is added and selected, and its place is saved.
void YdEditEmapWidget::dropEvent(QDropEvent *event)
{
    auto *view = qobject_cast<YdEmapTreeView *>(event->source());
    if (!view || !editable) {
        event->ignore();
        return;
    }
    if (!view->currentIndex().isValid() || !m_currentEmap) {
        toast(languageText(1074));
        event->ignore();
        return;
    }
    const QPoint pos = event->pos();
    if (!m_targetRect.contains(pos)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    if (!m_maps)
        return;

    const QMimeData *mime = event->mimeData();
    qint64 id = 0;
    // Until addEmapObject takes the record it belongs to this method, so each early return below
    // has to delete it.
    auto *record = new YdEmapObject;
    ydChannelData *channel = nullptr;
    if (YdEmapTreeView::droppedId(mime, event->source(), YdEmapTreeView::kMapFormat, &id)) {
        YdEmap *linked = m_maps->emaps().value(id);
        // A map cannot link to itself. The ID is compared as well as the pointer, since two
        // objects may stand for the same map.
        if (!linked || linked == m_currentEmap || linked->ID == m_currentEmap->ID) {
            delete record;
            return;
        }
        // One link from this map to the same target is enough; a second is refused with a message
        // naming that map.
        if (m_maps->hasLink(linked->ID, m_currentEmap->ID)) {
            toast(languageText(2334).replace(QLatin1String("%1"), linked->Name));
            delete record;
            return;
        }
        record->Type = YdEmapObject::MapLink;
        record->ChannelID = 0;
        record->LinkMapID = linked->ID;
        record->Name = linked->Name;
    } else if (YdEmapTreeView::droppedId(mime, event->source(), YdEmapTreeView::kChannelFormat, &id)) {
        ydTreeModel *t = tree();
        channel = t ? t->findChannelById(quint64(id), 3) : nullptr;
        if (!channel) {
            delete record;
            return;
        }
        // The channel is marked as placed before the record is stored, so a failed store has to
        // take the mark back further down.
        channel->mapMark = 1;
        t->refreshChannel(channel);
        record->Type = YdEmapObject::HotSpot;
        record->ChannelID = channel->id();
        record->Name = channel->name();
        record->picType = channel->row.Reserve2 == 1 ? 1 : 0;
        record->LinkMapID = 0;
    } else {
        delete record;
        return;
    }
    record->EmapID = m_currentEmap->ID;
    // These are canvas pixels and only provisional. The place in viewport units is worked out at
    // the end and handed to saveObjectPosition.
    record->CoordinateX = pos.x();
    record->CoordinateY = pos.y();
    record->ColorName = QStringLiteral("black");
    record->backGroundColor = QStringLiteral("white");
    if (!m_maps->addEmapObject(record)) {
        // Not stored: the channel is not on a map after all.
        if (channel && !m_maps->isChannelOnEmap(channel->id())) {
            channel->mapMark = 0;
            if (ydTreeModel *t = tree())
                t->refreshChannel(channel);
        }
        delete record;
        return;
    }
    // The model keeps the record it filed; the widget has its own copy.
    auto *own = new YdEmapObject;
    // Copied after addEmapObject, so the widget's record also has whatever the model wrote into
    // it, which later lookups by ID depend on.
    own->assign(*record);
    Widget_emap_Object *w = makeObjectWidget(own);
    own->setParent(w);
    m_thumbnail->objectWidgets.append(w);
    w->setSelected();
    w->show();
    if (Widget_emap_Object *prev = m_thumbnail->selectedObject)
        prev->setUnselected();
    m_thumbnail->selectedObject = w;
    w->move(pos - QPoint(kObjectOffset, kObjectOffset));
    w->show();
    w->raise();
    raiseThumbnailIfShown();
    const QRectF v = m_thumbnail->viewport;
    const QRectF &t = m_targetRect;
    // Canvas pixels become units from the viewport's corner: a drop 500 pixels into a target 1000
    // wide, with a viewport 100 wide, is 50 units in.
    m_thumbnail->saveObjectPosition(v.width() * (pos.x() - t.x()) / t.width(), v.height() * (pos.y() - t.y()) / t.height(),
                                    w, m_currentEmap, 0);
    emit showEditEmapObjectButton(true, record->Type);
}

// ---- map links through the dialog ----

void YdEditEmapWidget::addHotRegion()
{
    // Starts the link dialog in two steps. The maps that can be linked are fetched by a query, and
    // customEvent opens the dialog when the answer has come.
    if (!m_currentEmap)
        return;
    if (m_linkRequest) {
        // The answer of the earlier request is still on its way into the list.
        if (DataBaseWrap *db = DataBaseWrap::instance(QStringLiteral("base")))
            db->sendSql([](ydDataBase *) {});
    }
    // The maps of an earlier answer belong to the canvas and are freed before the list is filled
    // anew.
    qDeleteAll(m_linkableMaps);
    m_linkableMaps.clear();
    // A value other than zero marks a query under way; customEvent sets it back to zero. This
    // method and the destructor test it before they touch the list.
    ++m_linkRequest;
    YdEmapTable().selectLinkable(m_currentEmap->ID, &m_linkableMaps, this);
}

void YdEditEmapWidget::customEvent(QEvent *event)
{
    // The type has to be checked before the cast below, which would otherwise read an unrelated
    // event as a database event.
    if (int(event->type()) != 1049)
        return;
    auto *e = static_cast<QDataBaseEvent *>(event);
    if (e->status() != 3)
        return;
    m_linkRequest = 0;
    // The map may have been deleted or detached while the query ran.
    if (!m_currentEmap)
        return;
    showHotRegionDialog();
}

void YdEditEmapWidget::showHotRegionDialog()
{
    if (m_linkableMaps.isEmpty()) {
        toast(languageText(1080));
        return;
    }
    auto *content = new Widget_emap_addHotRegion(m_currentEmap, m_linkableMaps, this);
    Dialog_Base dlg(content, languageText(1081), this);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.activateWindow();
    // The dialog runs its own event loop, so the current map can disappear meanwhile and is tested
    // again. Any result but 1 adds nothing.
    if (dlg.exec() != 1 || !m_currentEmap || !m_maps)
        return;
    // The centre is read after the dialog has closed, so a resize in between is taken into
    // account. The links checked together all land on this one point, for the operator to drag
    // apart.
    const QPoint c = m_targetRect.center().toPoint();
    const QRectF v = m_thumbnail->viewport;
    const QRectF &t = m_targetRect;
    const QList<YdEmap *> maps = content->linkableMaps();
    for (int i = 0; i < maps.size(); ++i) {
        // The row number in the dialog and the index in its map list are the same, so skipped
        // entries must not shift the count.
        if (!content->isRowChecked(i) || !maps.at(i))
            continue;
        auto *record = new YdEmapObject;
        record->EmapID = m_currentEmap->ID;
        record->LinkMapID = maps.at(i)->ID;
        record->Type = YdEmapObject::MapLink;
        record->Name = content->rowName(i);
        record->ColorName = content->rowColorName(i);
        record->CoordinateX = c.x();
        record->CoordinateY = c.y();
        record->ChannelID = 0;
        // Through the model, so that its link lookup knows the new link.
        if (!m_maps->addEmapObject(record)) {
            delete record;
            toast(languageText(1082));
            continue;
        }
        auto *own = new YdEmapObject;
        own->assign(*record);
        Widget_emap_Object *w = makeObjectWidget(own);
        own->setParent(w);
        m_thumbnail->objectWidgets.append(w);
        w->move(c - QPoint(kObjectOffset, kObjectOffset));
        w->show();
        w->raise();
        raiseThumbnailIfShown();
        // Announced as a drop is: the other views showing this map add it.
        m_thumbnail->saveObjectPosition(v.width() * (c.x() - t.x()) / t.width(), v.height() * (c.y() - t.y()) / t.height(),
                                        w, m_currentEmap, 0);
        emit showEditEmapObjectButton(true, 1);
    }
}

// ---- modify and delete ----

void YdEditEmapWidget::restoreLook(Widget_emap_Object *w, const YdEmapObject *r)
{
    // As the widget is first drawn: a record without a text colour is black
    // on white whatever its background names.
    const bool plain = r->ColorName.isEmpty();
    w->setTextColor(plain ? QColor(Qt::black) : editEmapNamedColour(r->ColorName));
    w->setBackgroundColor(plain ? QColor(Qt::white) : editEmapNamedColour(r->backGroundColor));
    w->setDisplayName(r->Name);
    w->setPicType(r->picType);
    w->setAngle(r->angle);
}

// Edits the selected object with a live preview. While the dialog is open its signals change only
// the widget, so the record still has the old values to go back to on cancel or failure.
void YdEditEmapWidget::modifyEmapObject()
{
    Widget_emap_Object *w = m_thumbnail->selectedObject;
    if (!w) {
        toast(languageText(1074));
        return;
    }
    YdEmapObject *record = w->emapObject();
    if (!record) {
        toast(languageText(1075));
        return;
    }
    auto *content = new Widget_emap_modify_object(record, this);
    connect(content, &Widget_emap_modify_object::textColorChange, this, &YdEditEmapWidget::updateEmapObjectColor);
    connect(content, &Widget_emap_modify_object::backGroundColorChange, this,
            &YdEditEmapWidget::updateEmapObjectBackGroundColor);
    connect(content, &Widget_emap_modify_object::objectNameChange, this, &YdEditEmapWidget::updateEmapObjectName);
    connect(content, &Widget_emap_modify_object::picTypeChange, this, &YdEditEmapWidget::updateEmapObjectPic);
    connect(content, &Widget_emap_modify_object::ipcAngleChange, this, &YdEditEmapWidget::updateEmapObjectAngle);
    Dialog_Base dlg(content, languageText(record->Type == YdEmapObject::HotSpot ? 1076 : 1077), this);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.activateWindow();
    const int result = dlg.exec();
    // The widget may have gone while the dialog was open.
    if (!m_thumbnail->objectWidgets.contains(w))
        return;
    if (result == -1) {
        restoreLook(w, record);
        return;
    }
    // The new values go into a temporary record first. The widget's own record changes only after
    // the model has stored them.
    YdEmapObject copy;
    copy.assign(*record);
    copy.Name = content->nameText();
    copy.ColorName = content->textColorName();
    copy.backGroundColor = content->backgroundColorName();
    copy.picType = qint8(content->picTypeIndex());
    copy.angle = content->angleValue();
    if (!m_maps || !m_maps->modifyEmapObject(&copy)) {
        // Not stored: the object shows what the table still holds.
        restoreLook(w, record);
        toast(languageText(1073));
        return;
    }
    record->Name = copy.Name;
    record->ColorName = copy.ColorName;
    record->backGroundColor = copy.backGroundColor;
    record->picType = copy.picType;
    record->angle = copy.angle;
    restoreLook(w, record);
    w->refreshToolTip();
    // The model's record is a separate object and needs the new values too. If none was found,
    // modelRecord returns the same pointer and there is nothing to copy.
    if (YdEmapObject *filed = modelRecord(record); filed != record)
        filed->assign(*record);
    m_maps->updateEmapobj(m_currentEmap, &copy, YdEMapsModel::ObjectModified);
}

// Asks for confirmation and then removes the selected object from the model, from this canvas and
// from the other views, in that order.
void YdEditEmapWidget::deleteEmapObject()
{
    Widget_emap_Object *w = m_thumbnail->selectedObject;
    if (!w) {
        toast(languageText(1074));
        return;
    }
    YdEmapObject *record = w->emapObject();
    if (!record)
        return;
    const QString message = languageText(record->Type == YdEmapObject::HotSpot ? 1078 : 1079)
                            + QStringLiteral("[%1]").arg(record->Name);
    auto *box = new Widget_ConfirmBox(message, this);
    // The name is the operator's text, never markup.
    box->messageLabel()->setTextFormat(Qt::PlainText);
    Dialog_Base dlg(box, languageText(45), this);
    dlg.setWindowModality(Qt::ApplicationModal);
    // For this box 0 is the result that goes ahead, whereas the link dialog uses 1.
    if (dlg.exec() != 0)
        return;
    if (!m_thumbnail->objectWidgets.contains(w))
        return;
    w->hide();
    // Looked up before the deletion, because afterwards the model's lookups no longer contain it.
    YdEmapObject *filed = modelRecord(record);
    if (m_maps && m_maps->deleteEmapObject(filed)) {
        // The widget leaves before the views are told, so that a view
        // following the model does not remove it a second time.
        m_thumbnail->objectWidgets.removeAll(w);
        m_thumbnail->selectedObject = nullptr;
        m_maps->updateEmapobj(m_currentEmap, record, YdEMapsModel::ObjectDeleted);
        // The model's own record has left its lookups: nobody else frees it.
        if (filed != record)
            delete filed;
        // The widget goes last: its copy of the record is its child and is still needed by
        // updateEmapobj above.
        delete w;
        emit showEditEmapObjectButton(true, -1);
    } else {
        // The deletion was refused, so the object that was hidden comes back.
        w->show();
    }
}

// Removes the object of a given record without asking, for example on behalf of the page. Records
// of other maps are ignored. The caller must not use the record afterwards, as it may be the
// widget's copy or the model's, and both can be freed here.
void YdEditEmapWidget::removeObject(YdEmapObject *record)
{
    if (!m_currentEmap || !record || record->EmapID != m_currentEmap->ID)
        return;
    // The widgets show copies of the model's records: the page may hand
    // either, so a widget shows this record when it has its ID.
    auto shows = [record](const Widget_emap_Object *w) {
        const YdEmapObject *o = w ? w->emapObject() : nullptr;
        return o && (o == record || o->ID == record->ID);
    };
    Widget_emap_Object *sel = m_thumbnail->selectedObject;
    if (sel && shows(sel)) {
        sel->setUnselected();
        m_thumbnail->selectedObject = nullptr;
    }
    int at = -1;
    for (int i = m_thumbnail->objectWidgets.size() - 1; i >= 0; --i) {
        if (shows(m_thumbnail->objectWidgets.at(i))) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return;
    // The widget leaves before the views are told (see deleteEmapObject).
    Widget_emap_Object *w = m_thumbnail->objectWidgets.takeAt(at);
    const YdEmapObject *copy = w->emapObject();
    YdEmapObject *filed = nullptr;
    if (m_maps) {
        filed = modelRecord(record);
        if (!m_maps->deleteEmapObject(filed))
            filed = nullptr; // refused: the model keeps its record
        m_maps->updateEmapobj(m_currentEmap, record, YdEMapsModel::ObjectDeleted);
    }
    // The widget's copy is a child of its widget and goes with it; the
    // model's own record has left its lookups, and nobody else frees it.
    delete w;
    // If the model has no record with this ID, modelRecord returns the one passed in, which can be
    // the widget's copy that has just gone. Comparing the pointers avoids freeing it twice.
    if (filed != copy)
        delete filed;
}

// Finds the model's record with the same ID on the same map. Without a match it returns the
// argument and not null, so callers compare pointers before they copy or free.
YdEmapObject *YdEditEmapWidget::modelRecord(YdEmapObject *record) const
{
    if (!record || !m_maps)
        return record;
    for (YdEmapObject *o : m_maps->objectsOfEmap(record->EmapID)) {
        if (o->ID == record->ID)
            return o;
    }
    return record;
}

// This and the four slots after it are the preview of the modify dialog: they change the selected
// widget's look and leave its record alone.
void YdEditEmapWidget::updateEmapObjectName(const QString &name)
{
    if (Widget_emap_Object *w = m_thumbnail->selectedObject)
        w->setDisplayName(name);
}

void YdEditEmapWidget::updateEmapObjectColor(const QString &colorName)
{
    if (Widget_emap_Object *w = m_thumbnail->selectedObject)
        w->setTextColor(editEmapNamedColour(colorName));
}

void YdEditEmapWidget::updateEmapObjectBackGroundColor(const QString &colorName)
{
    if (Widget_emap_Object *w = m_thumbnail->selectedObject)
        w->setBackgroundColor(editEmapNamedColour(colorName));
}

void YdEditEmapWidget::updateEmapObjectPic(int picType)
{
    if (Widget_emap_Object *w = m_thumbnail->selectedObject)
        w->setPicType(picType);
}

void YdEditEmapWidget::updateEmapObjectAngle(int angle)
{
    if (Widget_emap_Object *w = m_thumbnail->selectedObject)
        w->setAngle(angle);
}

// ---- painting and size ----

void YdEditEmapWidget::paintEvent(QPaintEvent *)
{
    // The inner view draws the picture and the track.
}

void YdEditEmapWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The view must match the canvas exactly, because the track and the object widgets share its
    // coordinates.
    m_view->setGeometry(rect());
    if (!m_picture.isNull())
        m_fitScale = qMin(double(width()) / m_picture.width(), double(height()) / m_picture.height());
    // The zoom stays as it is when the window changes; only the target, the viewport and the
    // object places are worked out again.
    layoutPicture(0, 0);
    m_thumbnail->move(width() - m_thumbnail->width(), height() - m_thumbnail->height());
}

// ---- alarms, filter, selection by channel, model changes ----

void YdEditEmapWidget::AlarmAnimation(alarm_modelitem *alarm, quint64 chID)
{
    if (!m_currentEmap)
        return;
    for (Widget_emap_Object *w : m_thumbnail->objectWidgets) {
        if (w->emapObject() && w->emapObject()->ChannelID == chID)
            w->showAlarm(alarm);
    }
}

// Hides the alarm labels when the alarm list is cleared, whereas clearAllAlarm calls clearAlarm on
// each widget and does so even without a current map.
void YdEditEmapWidget::processClearAllAlarmReq()
{
    if (!m_currentEmap)
        return;
    for (Widget_emap_Object *w : m_thumbnail->objectWidgets)
        w->hideAlarmLabels();
}

void YdEditEmapWidget::clearAllAlarm()
{
    for (Widget_emap_Object *w : m_thumbnail->objectWidgets)
        w->clearAlarm();
}

void YdEditEmapWidget::applyCameraFilter()
{
    if (!m_currentEmap)
        return;
    for (Widget_emap_Object *w : m_thumbnail->objectWidgets) {
        const YdEmapObject *r = w->emapObject();
        if (!r)
            continue;
        const bool flag = r->picType != 0 ? showDomeCameras : showBoxCameras;
        if (r->Type != YdEmapObject::MapLink && !flag) {
            w->hide();
        } else {
            // relayoutObjects skips hidden widgets, so the place may be out of date and is set
            // before the widget appears.
            w->move(positionObject(r));
            w->show();
        }
    }
}

void YdEditEmapWidget::selectObjectByChannel(quint64 chID)
{
    if (!m_currentEmap)
        return;
    if (Widget_emap_Object *sel = m_thumbnail->selectedObject)
        sel->setUnselected();
    for (Widget_emap_Object *w : m_thumbnail->objectWidgets) {
        if (w->emapObject() && w->emapObject()->ChannelID == chID) {
            selectObject(w);
            return;
        }
    }
}

// Follows a selection made in the tree. Unlike selectObject it neither raises the widget nor hides
// its alarm labels, and a channel that is not on this map leaves nothing selected.
void YdEditEmapWidget::onTreeChannelResp(quint64 chId)
{
    if (!m_currentEmap)
        return;
    Widget_emap_Object *found = nullptr;
    for (Widget_emap_Object *w : m_thumbnail->objectWidgets) {
        const YdEmapObject *r = w->emapObject();
        if (r && r->ChannelID == chId && r->EmapID == m_currentEmap->ID) {
            found = w;
            break;
        }
    }
    if (Widget_emap_Object *sel = m_thumbnail->selectedObject)
        sel->setUnselected();
    m_thumbnail->selectedObject = found;
    if (found)
        found->setSelected();
}

// Applies a change made elsewhere: 0 adds an object, 1 updates it and 2 removes it; other values
// do nothing. Objects are matched by ID because the record passed in belongs to the model. The map
// is not compared here, so the caller passes changes of the map shown.
void YdEditEmapWidget::applyObjectChange(YdEmapObject *record, int change)
{
    if (!record)
        return;
    auto findById = [this](qint64 id) -> Widget_emap_Object * {
        for (Widget_emap_Object *w : m_thumbnail->objectWidgets) {
            if (w->emapObject() && w->emapObject()->ID == id)
                return w;
        }
        return nullptr;
    };
    switch (change) {
    case 0: {
        // The widget keeps its own copy: the model's record is not ours.
        auto *own = new YdEmapObject;
        own->assign(*record);
        Widget_emap_Object *w = makeObjectWidget(own);
        own->setParent(w);
        // The camera filters hide cameras, never a link to another map.
        const bool flag =
            own->Type == YdEmapObject::MapLink || (own->picType != 0 ? showDomeCameras : showBoxCameras);
        w->setVisible(flag && !trackingMode);
        m_thumbnail->objectWidgets.append(w);
        w->move(positionObject(own));
        break;
    }
    case 1: {
        Widget_emap_Object *w = findById(record->ID);
        // An ID without a widget is ignored. In the removal case this also covers a deletion made
        // on this canvas, which takes its widget off the list before the views are told.
        if (!w)
            return;
        YdEmapObject *r = w->emapObject();
        if (r != record)
            r->assign(*record);
        w->move(positionObject(r));
        restoreLook(w, r);
        break;
    }
    case 2: {
        Widget_emap_Object *w = findById(record->ID);
        if (!w)
            return;
        if (Widget_emap_Object *sel = m_thumbnail->selectedObject) {
            sel->setUnselected();
            m_thumbnail->selectedObject = nullptr;
        }
        m_thumbnail->objectWidgets.removeAll(w);
        delete w;
        break;
    }
    default:
        break;
    }
}

// ---- person tracks ----

void YdEditEmapWidget::setTrackingMode(bool on)
{
    // Only drawTrack is affected at once. Objects already on the canvas keep their visibility,
    // while those read or added later start hidden in this mode.
    trackingMode = on;
    m_view->viewport()->update();
}

// Shows just the objects whose channel is in the list. An object whose channel the tree cannot
// find is hidden, and without a tree that applies to all of them.
void YdEditEmapWidget::showOnlyChannels(const QList<ydChannelData *> &channels)
{
    ydTreeModel *t = tree();
    for (Widget_emap_Object *w : m_thumbnail->objectWidgets) {
        const YdEmapObject *r = w->emapObject();
        ydChannelData *c = t && r ? t->findChannelById(r->ChannelID, 3) : nullptr;
        w->setVisible(c && channels.contains(c));
    }
    // Widgets that were hidden until now missed earlier layouts, so they are placed after their
    // visibility is set.
    relayoutObjects();
}

void YdEditEmapWidget::setTrackPoints(const TrackMap &points)
{
    trackPoints = points;
    for (const TrackPoint &p : trackPoints) {
        if (p.object && m_thumbnail->objectWidgets.contains(p.object))
            p.object->setTrackMarker(0);
    }
    if (!trackPoints.isEmpty()) {
        // A point may name a widget of another map, already deleted: only
        // widgets on this canvas are touched.
        Widget_emap_Object *first = trackPoints.first().object;
        Widget_emap_Object *last = trackPoints.last().object;
        const bool firstHere = first && m_thumbnail->objectWidgets.contains(first);
        const bool lastHere = last && m_thumbnail->objectWidgets.contains(last);
        // Marker 1 is the start, 2 the end, and 3 an object that is both, which is also the case
        // for a track with a single point.
        if (first != last) {
            if (firstHere)
                first->setTrackMarker(1);
            if (lastHere)
                last->setTrackMarker(2);
        } else if (firstHere) {
            first->setTrackMarker(3);
        }
    }
    m_view->viewport()->update();
    update();
}

// Draws the track up to entry n, counted from 1, with entry n as the current one in red. With 0
// nothing is drawn.
void YdEditEmapWidget::setTrackStep(int n)
{
    trackStep = n;
    m_view->viewport()->update();
    update();
}

void YdEditEmapWidget::drawTrack(QPainter *painter)
{
    if (!trackingMode || trackPoints.isEmpty())
        return;
    const QPen basePen(Qt::blue, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Only the size of this box matters; it is moved next to an object before use.
    const QRect box(50, 10, 140, 20);
    QList<QPair<QPoint, QPoint>> drawn;
    int i = 0;
    for (auto it = trackPoints.cbegin(); it != trackPoints.cend(); ++it) {
        ++i;
        if (i > trackStep)
            break;
        Widget_emap_Object *a = it->object;
        const unsigned int ta = it->time;
        // Each entry is drawn as the leg to the next one. The last entry has no next and uses
        // itself, so it gets a label but no arrow.
        auto next = std::next(it);
        const bool lastEntry = next == trackPoints.cend();
        Widget_emap_Object *b = lastEntry ? a : next->object;
        const unsigned int tb = lastEntry ? ta : next->time;
        // The widgets of a track go with their map (a map switch deletes
        // them while the track stays): such a point has nothing to draw.
        if (!a || !b || !m_thumbnail->objectWidgets.contains(a) || !m_thumbnail->objectWidgets.contains(b))
            continue;
        const bool current = i == trackStep;
        // Saved after the skip above, so each save is matched by the restore at the end of the
        // loop.
        painter->save();
        QPen pen = basePen;
        if (current)
            pen.setColor(Qt::red);
        painter->setPen(pen);
        // Lines run between a fixed point inside each widget, 30 pixels right of and 50 below its
        // top-left corner.
        const QPoint s = a->pos() + QPoint(30, 50);
        const QPoint e = b->pos() + QPoint(30, 50);
        // A finished leg is remembered in both directions, so the way back from B to A does not
        // draw the line from A to B again. The current leg is always drawn, to put red over blue.
        const bool seen = drawn.contains({s, e});
        if (current || !seen) {
            painter->drawLine(s, e);
            drawn.append({s, e});
            drawn.append({e, s});
        }
        // Two points at the same place would make the length zero and the division below invalid.
        if (a != b && s != e) {
            const QPoint p(qRound(s.x() + 0.8 * (e.x() - s.x())), qRound(s.y() + 0.8 * (e.y() - s.y())));
            // d is the unit vector pointing back to the start and n is at right angles to it. For
            // a leg from (0, 0) to (100, 0), p is (80, 0), d is (-1, 0) and n is (0, -1), so the
            // first stroke ends at (60, -10) and the second at (60, 10).
            const QPointF d = QPointF(s - e) / qSqrt(double(QPoint::dotProduct(s - e, s - e)));
            const QPointF n(-d.y(), d.x());
            // Earlier legs get this one stroke and the current leg both. The stroke's side follows
            // the direction of travel, so the way there and the way back stay distinct on one
            // line.
            painter->drawLine(QPointF(p), QPointF(p) + 20 * d + 10 * n);
            if (current)
                painter->drawLine(QPointF(p), QPointF(p) + 20 * d - 10 * n);
        }
        if (current) {
            QRect box1 = box;
            box1.moveTopLeft(a->pos() + QPoint(50, 10));
            // Stays null for the last entry, which has only one time to show. If two entries in a
            // row name the same object, the second label goes 22 pixels below the first so that
            // they do not overlap.
            QRect box2;
            if (a != b) {
                box2 = box;
                box2.moveTopLeft(b->pos() + QPoint(50, 10));
            }
            else if (!lastEntry)
                box2 = box1.translated(0, box1.height() + 2);
            painter->setBrush(Qt::red);
            painter->setPen(Qt::NoPen);
            QFont f = painter->font();
            f.setPixelSize(12);
            painter->setFont(f);
            painter->drawRect(box1);
            if (!box2.isNull())
                painter->drawRect(box2);
            painter->setPen(QPen(Qt::white, 1));
            painter->drawText(box1, Qt::AlignCenter, timeText(ta));
            if (!box2.isNull())
                painter->drawText(box2, Qt::AlignCenter, timeText(tb));
        }
        painter->restore();
    }
}
