#pragma once
// The picture source choice of the face dialogs: a local picture file or a
// picture the device has stored or snapped.

#include "widget_dialogbase.h"

class QPushButton;

class AddOptionDialog : public Widget_DialogBase {
    Q_OBJECT
public:
    enum Choice { None = -1, LocalPicture = 0, CapturedPicture = 1 };

    explicit AddOptionDialog(QWidget *parent = nullptr);

    // -1 until a button is pressed.
    int choice() const { return m_choice; }
    QPushButton *localButton() const { return m_pBtnLocal; }
    QPushButton *capturedButton() const { return m_pBtnCaptrue; }

private:
    void choose(int choice);

    QPushButton *m_pBtnLocal = nullptr;
    QPushButton *m_pBtnCaptrue = nullptr;
    int m_choice = None;
};
