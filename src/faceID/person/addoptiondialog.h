#pragma once
// The picture source choice of the face dialogs: a local picture file or a
// picture the device has stored or snapped. It only records the choice and
// closes; the opener runs the matching chooser.

#include "widget_dialogbase.h"

class QGridLayout;
class QPushButton;

class AddOptionDialog : public Widget_DialogBase {
    Q_OBJECT
public:
    enum Choice { None = -1, LocalPicture = 0, CapturedPicture = 1 };

    explicit AddOptionDialog(QWidget *parent = nullptr);
    ~AddOptionDialog() override;

    // -1 until a button is pressed; read by the opener after its frame
    // returned 1.
    int m_option = None;
    int choice() const { return m_option; }

    QPushButton *localButton() const { return m_pBtnLocal; }
    QPushButton *capturedButton() const { return m_pBtnCaptrue; }
    QGridLayout *gridLayout() const { return m_gridLayout; }

private:
    void choose(int choice);

    QGridLayout *m_gridLayout = nullptr;
    QPushButton *m_pBtnLocal = nullptr;
    QPushButton *m_pBtnCaptrue = nullptr;
};
