#pragma once
// What the face and plate library pages need of the program besides the face
// configuration's hooks: the file and folder chooser (tests give their own).

#include <QString>
#include <QStringList>

#include <functional>

class DeviceIteminfo;
class QWidget;

struct LibraryHooks {
    // File modes of the chooser (as the program's file dialog numbers them).
    enum FileMode { Folder = 2, ExistingFiles = 3, SaveFile = 4 };
    // The paths chosen in mode `fileMode` with `filter`, opened in `folder`;
    // empty when the operator cancels.
    std::function<QStringList(int fileMode, const QString &filter, const QString &folder)> choosePaths;

    // The plate snapshot picker of the capture import: the plate numbers of
    // the snapshots chosen on `device`, true when the operator confirmed.
    std::function<bool(DeviceIteminfo *device, QWidget *parent, QStringList &plates)> pickPlateSnapshots;
    // Runs a dialog content in a frame titled `title` over `parent` and
    // returns the content's result; unset: the program's frame. The content
    // is gone afterwards either way.
    std::function<int(QWidget *content, const QString &title, QWidget *parent)> runDialog;

    static LibraryHooks &get();
    static int run(QWidget *content, const QString &title, QWidget *parent);
    static QStringList choose(int fileMode, const QString &filter, const QString &folder);
};
