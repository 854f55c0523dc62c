#pragma once
// The picture area of the crowd-control group map window: the map of one
// channel group with one hotspot per camera showing its live Enter and Exit
// counts. The operator zooms with the pan and zoom panel or the wheel, pans
// with the panel's arrows or by dragging the map, and in edit mode drags the
// hotspots to new places. Only the map record in memory changes here (the
// camera positions, the picture and its changed flag); the window sends it.
//
// Positions and the view live in the record's 320 x 180 reference space;
// the show rectangle is where (in widget pixels) the visible part of the
// picture is drawn, the source rectangle that part in picture pixels.

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class Widget_emap_movePanel;
class ydEditScene_emap_Object;
class ydEditScene_thumbnails_preview;
class ydSceneSingleEmap;

class ydEditSceneGroupEmapWidget : public QWidget {
    Q_OBJECT
public:
    // The slider's zoom range in percent.
    static constexpr int kMinZoom = 20;
    static constexpr int kMaxZoom = 200;
    // Hotspot widgets sit this far up and left of their camera's point.
    static constexpr int kHotspotOffset = 20;
    // One arrow click pans this far in reference units.
    static constexpr double kArrowStep = 3;

    explicit ydEditSceneGroupEmapWidget(QWidget *parent = nullptr);

    void setSingleEmap(ydSceneSingleEmap *record);
    ydSceneSingleEmap *singleEmap() const { return m_record; }
    // Replaces the picture with the bytes of a picture file.
    void AddEmapImage(const QByteArray &bytes);

    // 0 stands for the widget's own width or height.
    void caculateComparedRate(int width, int height);
    void updateShowRect(int width, int height);
    void initZoomRate();
    void createEmapObjects();
    void moveEmapObjects();

    Widget_emap_movePanel *movePanel() const { return m_movePanel; }
    ydEditScene_thumbnails_preview *navigator() const { return m_navigator; }
    QList<ydEditScene_emap_Object *> hotspots() const;
    ydEditScene_emap_Object *selectedHotspot() const;
    const QPixmap &picture() const { return m_pixMap; }
    QRectF showRect() const { return m_showRect; }
    QRectF sourceRect() const { return m_sourceRect; }
    QRectF viewRect() const;
    double compareRate() const { return m_compareRate; }
    double curRate() const { return m_curRate; }
    // Where the navigator's area sits: presses there never pan.
    QRect cornerRect() const;

    // Edit mode: hotspots can be dragged. The window writes it directly.
    bool m_editable = false;

public slots:
    void forwordToLeft();
    void forwordToUp();
    void forwordToDown();
    void forwordToRight();
    void fullScreen();
    void largerres();
    void smaller();
    void valueChangedRes(int value);
    void updateEditEmapRes();
    void ProcessEmapObjectPress();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setSlider(double percent);
    void clearSelection();
    void placeNavigator();
    void refreshHotspots();

    QPointer<ydSceneSingleEmap> m_record;
    Widget_emap_movePanel *m_movePanel = nullptr;
    ydEditScene_thumbnails_preview *m_navigator = nullptr;
    QPixmap m_pixMap;
    QRectF m_showRect;
    QRectF m_sourceRect;
    double m_compareRate = 0;
    double m_curRate = 1.0;
    QPoint m_pressPos;
    bool m_pressSet = false;
};
