#pragma once
// What the attendance models need of the program's top: the main window,
// the parent of the details dialog. Unset: the active window.

#include <QString>

#include <functional>

class QWidget;

struct AttendanceHooks {
    std::function<QWidget *()> mainWindow;
    // Runs a dialog content in a frame titled `title` over `parent` and
    // returns its result; unset: a modal Dialog_Base.
    std::function<int(QWidget *content, const QString &title, QWidget *parent)> runDialog;

    static AttendanceHooks &get()
    {
        static AttendanceHooks hooks;
        return hooks;
    }
};
