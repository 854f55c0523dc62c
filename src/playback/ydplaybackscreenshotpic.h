#pragma once
// The small dialog that shows a region cut out of a playback window and
// asks whether to save it: Save ends it with 0, Exit (or closing the frame)
// with -1. Runs inside a Dialog_Base.

#include "widget_dialogbase.h"

#include <QPixmap>

class QLabel;
class QPushButton;

class YdPlayBackScreenShotPic : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit YdPlayBackScreenShotPic(QWidget *parent = nullptr);

    // Shown stretched to the label's size, fast transformation.
    void setPicture(const QPixmap &picture);

    QLabel *pictureLabel() const { return m_pshotimage; }
    QPushButton *saveButton() const { return m_btnSave; }
    QPushButton *exitButton() const { return m_btnExit; }

private:
    QLabel *m_pshotimage = nullptr;
    QPushButton *m_btnSave = nullptr;
    QPushButton *m_btnExit = nullptr;
};
