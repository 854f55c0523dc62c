#pragma once
// The canvas of a picture map: the visible part of the map picture at the
// current zoom, one object widget per map object kept in place over it, and
// the pan/zoom panel and thumbnail that steer the view. In edit mode
// channels and maps are dropped onto it from the map tree and objects are
// moved, edited and deleted; in monitoring mode presses are reported and the
// alarms, the camera filter and person tracks are shown.
//
// The picture is one pixmap item of a graphics scene, drawn through the
// inner view's transform: a pan or zoom changes that transform only, the
// picture is never scaled into a new pixmap.

#include "widget_emap_object.h"

#include <QGraphicsView>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QGraphicsPixmapItem;
class QGraphicsScene;
class Widget_emap_movePanel;
class YdEMapsModel;
class YdEmap;
class YdEmapObject;
class YdWidgetAction;
class alarm_modelitem;
class ydChannelData;
class ydPopMenuWidget;
class ydTreeModel;
class widget_emap_thumbnails_preview;

// One point of a person's track: when and by which camera it was seen.
struct TrackPoint {
    unsigned int time = 0;
    Widget_emap_Object *object = nullptr;
};
using TrackMap = QMap<quint64, TrackPoint>;

class YdEmapPictureView;

class YdEditEmapWidget : public QWidget, public YdEmapCanvasMode {
    Q_OBJECT
public:
    YdEditEmapWidget(QWidget *parent, bool editable);
    ~YdEditEmapWidget() override;

    bool isEditable() const override { return editable; }
    // The model every change goes through; the shared one when none is set.
    void setEmapsModel(YdEMapsModel *maps);
    YdEMapsModel *emapsModel() const;

    void showEmap(YdEmap *map, int width, int height);
    YdEmap *currentEmap() const { return m_currentEmap; }
    void detachEmap();
    void saveStateOnClose();
    void removeObject(YdEmapObject *record);

    void setShowBoxCameras(bool on) { showBoxCameras = on; }
    void setShowDomeCameras(bool on) { showDomeCameras = on; }
    void applyCameraFilter();
    void selectObjectByChannel(quint64 chID);
    void applyObjectChange(YdEmapObject *record, int change);
    void setTrackingMode(bool on);
    void setTrackPoints(const TrackMap &points);
    void setTrackStep(int n);
    void showOnlyChannels(const QList<ydChannelData *> &channels);

    // The view state, for the hosts and the tests.
    QRectF targetRect() const { return m_targetRect; }
    QRectF sourceRect() const { return m_sourceRect; }
    double zoom() const { return m_zoom; }
    double fitScale() const { return m_fitScale; }
    const QPixmap &picture() const { return m_picture; }
    Widget_emap_movePanel *movePanel() const { return m_movePanel; }
    widget_emap_thumbnails_preview *thumbnail() const { return m_thumbnail; }
    QList<Widget_emap_Object *> objectWidgets() const;
    Widget_emap_Object *selectedObject() const;
    QGraphicsView *pictureView() const;
    QGraphicsPixmapItem *pictureItem() const { return m_pictureItem; }
    ydPopMenuWidget *popupMenu() const { return m_popupMenu; }
    YdWidgetAction *modifyAction() const { return m_modifyAction; }
    YdWidgetAction *deleteAction() const { return m_deleteAction; }
    QList<YdEmap *> linkableMaps() const { return m_linkableMaps; }
    // Where an object's widget goes for the current view.
    QPoint positionObject(const YdEmapObject *record) const;
    // Draws the track over the picture; the view calls it after the picture.
    void drawTrack(QPainter *painter);

signals:
    void showEditEmapObjectButton(bool editable, int type);
    void pressEmaoObjectReq(quint8 type, quint64 channelID);
    void hotSpotDbClicked(ydChannelData *ch);

public slots:
    void saveStateToDB();
    void updateEditEmapRes();
    void forwordToLeft();
    void forwordToUp();
    void forwordToDown();
    void forwordToRight();
    void fullScreen();
    void largerres();
    void smaller();
    void valueChangedRes(int value);
    void clearAllAlarm();
    void ProcessEmapObjectPress();
    void ProcessEmapObjectDBPress();
    void ProcessEmapObjectRightPress();
    void modifyEmapObject();
    void deleteEmapObject();
    void AlarmAnimation(alarm_modelitem *alarm, quint64 chID);
    void processClearAllAlarmReq();
    void updateEmapObjectName(const QString &name);
    void updateEmapObjectColor(const QString &colorName);
    void updateEmapObjectBackGroundColor(const QString &colorName);
    void updateEmapObjectPic(int picType);
    void updateEmapObjectAngle(int angle);
    void onTreeChannelResp(quint64 chId);
    void addHotRegion();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void customEvent(QEvent *event) override;

private slots:
    void YdEmapDeletedSlot(QObject *map);

private:
    void computeFitScale(int w, int h);
    void placePanels(int w);
    void layoutPicture(int w, int h);
    void layoutPictureKeepViewport(int w, int h);
    void placeTargetRect(int w, int h);
    void loadObjects(int w, int h);
    // The current map's objects from the table, each a widget of its own,
    // shown by the camera filters.
    void readObjects();
    void loadPicture(const QString &path);
    void relayoutObjects();
    void raiseThumbnailIfShown();
    void setSliderValue(int value);
    Widget_emap_Object *makeObjectWidget(YdEmapObject *record);
    Widget_emap_Object *senderObject() const;
    void selectObject(Widget_emap_Object *w);
    void restoreLook(Widget_emap_Object *w, const YdEmapObject *record);
    ydTreeModel *tree() const;
    // The model's record of the object a widget shows (the same ID).
    YdEmapObject *modelRecord(YdEmapObject *record) const;
    static void toast(const QString &text);
    void showHotRegionDialog();

    bool editable = false;
    bool showBoxCameras = true;
    bool showDomeCameras = true;
    Widget_emap_movePanel *m_movePanel = nullptr;
    widget_emap_thumbnails_preview *m_thumbnail = nullptr;
    QRectF m_targetRect;
    QRectF m_sourceRect;
    QPixmap m_picture;
    double m_fitScale = 0;
    double m_zoom = 1.0;
    QPoint m_panStart = QPoint(0, 0);
    YdEmap *m_currentEmap = nullptr;
    QList<YdEmap *> m_linkableMaps;
    bool unsavedOnClose = true;
    ydPopMenuWidget *m_popupMenu = nullptr;
    YdWidgetAction *m_modifyAction = nullptr;
    YdWidgetAction *m_deleteAction = nullptr;
    bool trackingMode = false;
    int trackStep = 0;
    TrackMap trackPoints;

    YdEmapPictureView *m_view = nullptr;
    QGraphicsScene *m_scene = nullptr;
    QGraphicsPixmapItem *m_pictureItem = nullptr;
    QPointer<YdEMapsModel> m_maps;
    // The linkable-maps answer that belongs to the last request.
    int m_linkRequest = 0;
};
