#pragma once
// The source chooser of the member editor's import: the recorder's snapped
// faces, one local picture or face list (CSV), or a folder of pictures.

#include "widget_dialogbase.h"

class QPushButton;

class ydBatchImportPic : public Widget_DialogBase {
    Q_OBJECT
public:
    enum ImportSource { None = -1, Snapshots = 0, LocalFile = 1, Folder = 2 };

    explicit ydBatchImportPic(QWidget *parent = nullptr);

    int importType() const { return m_importType; }
    QPushButton *button(int source) const;

public slots:
    void onImportRemoteSlot();
    void onImportPicSlot();
    void onImportDirSlot();

private:
    int m_importType = None;
    QPushButton *m_pBtnImportRemote = nullptr;
    QPushButton *m_pBtnImportPic = nullptr;
    QPushButton *m_pBtnImportDir = nullptr;
};
