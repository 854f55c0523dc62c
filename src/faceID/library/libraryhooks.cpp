#include "libraryhooks.h"

#include "dialog_base.h"
#include "ydfiledialog.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <QFileDialog>

LibraryHooks &LibraryHooks::get()
{
    static LibraryHooks hooks;
    return hooks;
}

QStringList LibraryHooks::choose(int fileMode, const QString &filter, const QString &folder)
{
    if (get().choosePaths)
        return get().choosePaths(fileMode, filter, folder);
    if (fileMode == SaveFile) {
        YdMacFileDialog dialog;
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(filter);
        dialog.setViewMode(QFileDialog::Detail);
        if (!folder.isEmpty())
            dialog.setDirectory(folder);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    }
    YdFileDialog dialog;
    dialog.fileMode = fileMode;
    dialog.nameFilter = filter;
    if (!folder.isEmpty())
        dialog.directory = folder;
    dialog.exec();
    return dialog.selectedFiles;
}

int LibraryHooks::run(QWidget *content, const QString &title, QWidget *parent)
{
    if (get().runDialog) {
        QPointer<QWidget> guard(content);
        const int result = get().runDialog(content, title, parent);
        if (guard && !guard->parent())
            delete guard.data();
        return result;
    }
    Dialog_Base frame(content, title, parent);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        frame.move(screen->geometry().center() - frame.rect().center());
    frame.activateWindow();
    frame.raise();
    return frame.exec();
}
