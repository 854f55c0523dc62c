#pragma once
// The navigator of the crowd-control group map editor: a thumbnail of the
// whole map picture with the rectangle of the part the editor shows. It
// holds the editor's view rectangle in the 320 x 180 map reference space
// and the list of hotspot widgets with the selected one. The editor keeps
// it hidden, yet its view rectangle still drives what the editor draws.

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QToolButton;
class ydEditScene_emap_Object;
class ydSceneSingleEmap;

class ydEditScene_thumbnails_preview : public QWidget {
    Q_OBJECT
public:
    // The reference space, which is also the thumbnail area's size; its last
    // column and row are one less.
    static constexpr double kWidth = 320;
    static constexpr double kHeight = 180;

    explicit ydEditScene_thumbnails_preview(QWidget *parent = nullptr);

    // Drops the hotspots of the previous record and starts over on this one.
    void setSingleEmap(ydSceneSingleEmap *record);
    // A new picture: stored in the record as base64 text and marked changed.
    void setImageData(const QByteArray &bytes);
    // Resizes the view to w x h and moves it by (dx, dy), kept inside the
    // reference space; w and h both 0 show the whole picture.
    void adjustViewRect(double w, double h, double dx, double dy);
    void refreshView();
    QWidget *fullWidget() const { return m_Fullwidget; }
    QToolButton *hideShowButton() const { return emapHideShowBtn; }
    const QPixmap &thumbnail() const { return m_thumbnail; }

    QRectF m_viewRect;
    QList<ydEditScene_emap_Object *> m_objects;
    ydEditScene_emap_Object *m_selected = nullptr;

signals:
    void updateEditEmapRequest();

public slots:
    void showPanel(bool);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintArea();

    int m_anchorX = 0;
    int m_anchorY = 0;
    QToolButton *emapHideShowBtn = nullptr;
    QWidget *m_Fullwidget = nullptr;
    QPointer<ydSceneSingleEmap> m_record;
    QPixmap m_thumbnail;
};
