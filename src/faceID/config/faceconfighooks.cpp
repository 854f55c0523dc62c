/*
 * Holds the one set of hooks the face configuration screens share and picks the models they work
 * on. Callers reach it through get(), whose reference can be written to, so a hook replaced there
 * takes effect from the next call on. The file choosers are the only hooks filled in here.
 */
#include "faceconfighooks.h"

#include "ydapplytodevicemodel.h"
#include "ydfaceconfigmodel.h"
#include "ydfiledialog.h"

#include <QFileDialog>
#include <QFileInfo>

FaceConfigHooks FaceConfigHooks::programDefaults()
{
    FaceConfigHooks h;
    h.chooseFiles = [](const QString &filter, const QString &folder) {
        YdFileDialog dialog;
        dialog.fileMode = 3;
        dialog.nameFilter = filter;
        if (!folder.isEmpty())
            dialog.directory = folder;
        dialog.exec();
        return dialog.selectedFiles;
    };
    h.chooseSaveFile = [](const QString &filter) {
        YdFileDialog dialog;
        dialog.fileMode = QFileDialog::AnyFile;
        dialog.acceptMode = QFileDialog::AcceptSave;
        dialog.nameFilter = filter;
        // Read when the dialog opens, not when the hooks are built, so it follows the latest
        // choice.
        if (!lastUsedFolder().isEmpty())
            dialog.directory = lastUsedFolder();
        dialog.exec();
        return dialog.selectedFile;
    };
    return h;
}

FaceConfigHooks &FaceConfigHooks::get()
{
    static FaceConfigHooks hooks = programDefaults();
    return hooks;
}

QString FaceConfigHooks::chooseSaveFileRemembered(const QString &filter)
{
    const FaceConfigHooks &h = get();
    const QString path = h.chooseSaveFile ? h.chooseSaveFile(filter) : QString();
    // A cancelled choice keeps the old folder; "/data/a.db" stores "/data".
    if (!path.isEmpty())
        lastUsedFolder() = QFileInfo(path).absolutePath();
    return path;
}

YdFaceConfigModel *FaceConfigHooks::faceModel()
{
    // The hook is asked on each call, and one that returns null also falls back to the own model.
    if (get().faceConfigModel)
        if (YdFaceConfigModel *m = get().faceConfigModel())
            return m;
    static YdFaceConfigModel own;
    return &own;
}

YdApplyToDeviceModel *FaceConfigHooks::deviceModel()
{
    if (get().applyToDeviceModel)
        if (YdApplyToDeviceModel *m = get().applyToDeviceModel())
            return m;
    static YdApplyToDeviceModel own;
    return &own;
}
