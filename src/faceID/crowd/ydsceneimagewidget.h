#pragma once
// The advertising pictures a recorder keeps for the crowd-control signage:
// up to 16 thumbnails in a 4-column grid with their names, selected with the
// mouse (rubber band, Ctrl toggles), previewed on a double-click, added from
// picture files of at most 2 MiB and deleted after a question. The widget
// talks to nobody: it asks through its signals, and the scene page hands the
// recorder's pictures back through setPictures.

#include "widget_dialogbase.h"

#include <QByteArray>
#include <QMap>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QStringList>

class QLabel;
class QPushButton;

class ydSceneImageWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    static constexpr int kMaxImages = 16;
    static constexpr qint64 kMaxImageBytes = 2 * 1024 * 1024;
    static const QStringList &fileFilters();
    // The cell of picture i (0-based, in name order).
    static QRect cellRect(int i);

    explicit ydSceneImageWidget(QWidget *parent = nullptr);
    ~ydSceneImageWidget() override;

    // Picture name to the base64 text of its image file.
    void setPictures(const QMap<QString, QByteArray> &pictures);
    QMap<QString, QByteArray> pictures() const { return m_pictureMap; }
    QStringList selectedNames() const;
    QPushButton *addButton() const { return m_btnAdd; }
    QPushButton *deleteButton() const { return m_btnDelete; }

public slots:
    void addBtnClicked();
    void deleteBtnClicked();
    void mouseDoubleSlot();

signals:
    void addImages(QStringList imageList, ydSceneImageWidget *imagewidget);
    void deleteImage(QStringList imageName, ydSceneImageWidget *imagewidget);
    void clearWidget();
    void mouseDoubleSig();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void updateSelection(bool toggle);
    void renderGrid();

    QLabel *m_LabHint = nullptr;
    QPushButton *m_btnAdd = nullptr;
    QPushButton *m_btnDelete = nullptr;
    QPoint m_pressPos;
    QPoint m_curPos;
    QPixmap m_gridPixmap;
    bool m_gridDirty = true;
    QMap<QString, bool> m_selectedMap;
    QMap<QString, QRect> m_areaRects;
    QMap<QString, QByteArray> m_pictureMap;
};

// A toast of the program (a text of the UI text table), 3000 ms.
void sceneToast(int text, bool success);
void sceneToastText(const QString &text, bool success);
