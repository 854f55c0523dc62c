#pragma once
// The picture viewer: one local picture stretched over a fixed display, with
// a file combo box above it that holds the picture's path and lets the
// operator pick another picture file. Pages that list pictures open it in a
// dialog frame through openPictureViewer.

#include "widget_dialogbase.h"

#include <QPixmap>

class QLabel;
class YdFileComboBox;

class Widget_Menu_OpenPicture : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit Widget_Menu_OpenPicture(QWidget *parent = nullptr);

    // Makes the path the combo box's first (and, in a new viewer, current)
    // entry and its folder the file chooser's start folder.
    void addRecentFolder(const QString &path);

    YdFileComboBox *fileCombo() const { return m_pSelectPicture; }
    QLabel *display() const { return m_display; }

public slots:
    void OpenFile(const QString &path);

private:
    YdFileComboBox *m_pSelectPicture = nullptr;
    QLabel *m_display = nullptr;
    QPixmap m_picture;
};

// Runs a new viewer for the path modally in a dialog frame titled with the
// viewer's title text; returns the frame's result.
int openPictureViewer(const QString &path, QWidget *parent);
