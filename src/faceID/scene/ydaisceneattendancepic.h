#pragma once
// The snapshot inside a board card: one picture, or for faces the snapshot
// and the matched face side by side. Pictures arrive as the device sent them
// and are decoded within limits; an empty, oversized or broken first picture
// shows the idle fill, a missing or broken right face the unknown-face
// picture.

#include <QByteArray>
#include <QImage>
#include <QWidget>

class ydAISceneAttendancepic : public QWidget {
    Q_OBJECT
public:
    explicit ydAISceneAttendancepic(QWidget *parent = nullptr);

    // Mode 1 (face) shows both pictures; other modes the first only. An
    // empty second picture leaves none.
    void setPictures(const QByteArray &first, int mode, const QByteArray &second = QByteArray());

    int mode() const { return m_mode; }
    QByteArray firstPicture() const { return m_first; }
    QByteArray secondPicture() const { return m_second; }
    // Whether the first picture decoded: the idle fill covers it otherwise.
    bool showsFirstPicture() const { return !m_firstImage.isNull(); }

    // The fill under an absent first picture (black in the light-orange look).
    static QColor idleColour();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QByteArray m_first;
    QByteArray m_second;
    int m_mode = -1;
    QImage m_firstImage;
    QImage m_secondImage;
};
