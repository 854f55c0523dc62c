#pragma once
// The face picture of the face group member editor: the current face's
// picture stretched over the widget, and on a left or right click a menu
// that asks for a local picture or one of the recorder's snapshots (the
// editor does the taking).

#include <QByteArray>
#include <QImage>
#include <QWidget>

class ydPopMenuWidget;

class ydFaceConfigWidget : public QWidget {
    Q_OBJECT
public:
    explicit ydFaceConfigWidget(QWidget *parent = nullptr);

    // Encoded picture bytes (any format the image reader knows); empty, or a
    // picture past the outside picture bound: none.
    void setPicture(const QByteArray &bytes);
    const QByteArray &picture() const { return m_picture; }
    ydPopMenuWidget *menu() const { return m_menu; }

signals:
    void getLocalPicture();
    void getRemotePicture();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QByteArray m_picture;
    QImage m_image;
    ydPopMenuWidget *m_menu = nullptr;
};
