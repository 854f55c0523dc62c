#pragma once
// The two small widgets that float over a picture map: the pan and zoom
// panel, which only signals, and the thumbnail of the whole picture with
// the rectangle of the part the canvas shows, which the operator can drag.
// The thumbnail also holds the canvas's object widgets and its selection,
// and stores object positions in thumbnail space.

#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

class QPainter;
class QSlider;
class QToolButton;
class YdClientSvgPushBtn;
class YdEMapsModel;
class YdEmap;
class Widget_emap_Object;

class Widget_emap_movePanel : public QWidget {
    Q_OBJECT
public:
    explicit Widget_emap_movePanel(QWidget *parent = nullptr);

    QSlider *slider() const { return verticalSlider; }
    QList<YdClientSvgPushBtn *> buttons() const;
    YdClientSvgPushBtn *upButton() const { return m_pButtonTop; }
    YdClientSvgPushBtn *leftButton() const { return m_pButtonLtft; }
    YdClientSvgPushBtn *fullButton() const { return m_pButtonFull; }
    YdClientSvgPushBtn *rightButton() const { return m_pButtonRight; }
    YdClientSvgPushBtn *downButton() const { return m_pButtonBottom; }
    YdClientSvgPushBtn *largerButton() const { return m_pSliderBarAdd; }
    YdClientSvgPushBtn *smallerButton() const { return m_pSliderbaReduce; }

signals:
    void forwordToLeft();
    void forwordToUp();
    void forwordToDown();
    void forwordToRight();
    void fullScreen();
    void larger();
    void smaller();
    void valueChangedReq(int value);

private:
    YdClientSvgPushBtn *m_pButtonTop = nullptr;
    YdClientSvgPushBtn *m_pButtonLtft = nullptr;
    YdClientSvgPushBtn *m_pButtonFull = nullptr;
    YdClientSvgPushBtn *m_pButtonRight = nullptr;
    YdClientSvgPushBtn *m_pButtonBottom = nullptr;
    YdClientSvgPushBtn *m_pSliderBarAdd = nullptr;
    QSlider *verticalSlider = nullptr;
    YdClientSvgPushBtn *m_pSliderbaReduce = nullptr;
};

// The navigator's face, shared by every map thumbnail: the whole picture
// over `area`, the part the canvas shows tinted and framed, and a frame
// round the navigator.
void paintThumbnailView(QPainter &p, const QRect &area, const QPixmap &picture, const QRectF &view);

class widget_emap_thumbnails_preview : public QWidget {
    Q_OBJECT
public:
    explicit widget_emap_thumbnails_preview(QWidget *parent = nullptr);

    void setEmap(YdEmap *map);
    QWidget *fullWidget() const { return m_Fullwidget; }
    void refresh();
    void setViewport(double width, double height, double dx, double dy);
    // kind: 0 added, 1 modified; announced through `maps` when a map is given.
    void saveObjectPosition(double dx, double dy, Widget_emap_Object *object, YdEmap *map, int kind);
    void setEmapsModel(YdEMapsModel *maps) { m_maps = maps; }

    QToolButton *hideShowButton() const { return toolButton; }
    QPoint lastDragPoint() const { return QPoint(lastX, lastY); }
    const QPixmap &thumbnailPicture() const { return m_picture; }

    QRectF viewport;
    Widget_emap_Object *selectedObject = nullptr;
    QList<Widget_emap_Object *> objectWidgets;

signals:
    void updateEditEmapRequest();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void showPanel(bool);

private:
    void paintArea();

    QToolButton *toolButton = nullptr;
    int lastX = 0;
    int lastY = 0;
    QWidget *m_Fullwidget = nullptr;
    YdEmap *m_map = nullptr;
    QPixmap m_picture;
    YdEMapsModel *m_maps = nullptr;
};
