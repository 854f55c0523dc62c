#pragma once
// Edits one row of the local recording disk list: the recording folder and,
// for a disk, the space kept free on it. The entry changes only on a valid
// Save.

#include "widget_dialogbase.h"

struct SavePathRow;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class ydModifyLocalRecConfigWidget : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit ydModifyLocalRecConfigWidget(SavePathRow *entry, QWidget *parent = nullptr);

    QLineEdit *m_pathEdit, *m_sizeEdit;
    QLabel *m_sizeLabel, *m_pathLabel;
    QToolButton *m_browse;
    QPushButton *m_save, *m_cancel;

public slots:
    void setdisenable(bool disable);
    void onBrowsePath();
    void onSave();

private:
    SavePathRow *m_entry;
};
