#pragma once
// The picture widget of face and plate details, alarm rows and picture
// playback.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

// Paints its picture file when it has a path, else its picture bytes, scaled
// to the whole widget; the picture is decoded once per change (kept at most
// twice the size painted, decoded again if the widget grows past it), and one past
// the outside picture bound is not shown. With the play mark on, empty bytes paint an empty
// picture and other bytes a centred play button over the picture.
class YdFacePicWidget : public QWidget {
    Q_OBJECT
public:
    explicit YdFacePicWidget(QWidget *parent = nullptr);

    void setPicData(const QByteArray &bytes);
    void setPicPath(const QString &path);
    const QByteArray &picData() const { return m_bytes; }
    QString picPath() const { return m_path; }
    void setPlayMark(bool on)
    {
        m_playMark = on;
        update();
    }
    bool playMark() const { return m_playMark; }
    // Build option: the empty picture is black instead of dark blue.
    static void setBlackEmptyPicture(bool on);
    static QColor emptyPictureColour();
    // The size of the picture kept for painting (null before the first
    // paint or when refused): at most twice the size painted.
    QSize keptPictureSize() const { return m_image.size(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The picture of the path or bytes, decoded within the outside picture
    // bound once per change; null when refused.
    const QImage &picture();

    QByteArray m_bytes;
    QString m_path;
    QImage m_image;
    // The size `m_image` was decoded within when it was reduced to fit it;
    // invalid when it is the whole picture.
    QSize m_keptFor;
    bool m_decoded = false;
    bool m_playMark = false;
};
