#include "faceconfighooks.h"

#include "ydapplytodevicemodel.h"
#include "ydfaceconfigmodel.h"
#include "ydfiledialog.h"

#include <QFileDialog>

QString &lastPictureFolder()
{
    static QString folder;
    return folder;
}

namespace {
FaceConfigHooks programHooks()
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
        return QFileDialog::getSaveFileName(nullptr, QString(), QString(), filter);
    };
    return h;
}
} // namespace

FaceConfigHooks &FaceConfigHooks::get()
{
    static FaceConfigHooks hooks = programHooks();
    return hooks;
}

YdFaceConfigModel *FaceConfigHooks::faceModel()
{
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
