#pragma once
// The picture export dialog: the operator picks a folder and a picture
// type; device pictures (Base64 "Image" or "image") are written in that
// type, local picture files are copied unchanged. Names come from the
// picture's time with everything but letters, digits, "-" and "_" replaced,
// so a device's text never leaves the chosen folder.

#include "widget_dialogbase.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

class YdExportFacePicDlg : public Widget_DialogBase {
    Q_OBJECT
public:
    explicit YdExportFacePicDlg(const QList<QJsonObject> &pictures, QWidget *parent = nullptr);
    explicit YdExportFacePicDlg(const QStringList &files, QWidget *parent = nullptr);

    // 2 device pictures, 4 local files (copied).
    void setExportType(int kind) { m_kind = kind; }
    int exportType() const { return m_kind; }

    QLineEdit *folderEdit() const { return m_folder; }
    QComboBox *typeBox() const { return m_type; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    // What the last export wrote.
    QStringList written() const { return m_written; }
    int failures() const { return m_failures; }

    // Writes everything into `folder`; the number written.
    int exportTo(const QString &folder);

private:
    void build();
    void browse();
    void accept();

    QList<QJsonObject> m_pictures;
    QStringList m_files;
    int m_kind = 2;
    QStringList m_written;
    int m_failures = 0;
    QLineEdit *m_folder = nullptr;
    QComboBox *m_type = nullptr;
    QPushButton *m_browse = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
