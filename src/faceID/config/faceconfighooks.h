#pragma once
// What the face configuration screens need of the program: the shared face
// list and device choice models, the busy indicator, and the pages and
// dialogs that other parts of the program bring (the face library page, the
// attendance settings page, the add or modify face dialog). Unset hooks
// fall back to models of this library's own and to no page.

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <functional>

class DeviceIteminfo;
class QWidget;
class YdApplyToDeviceModel;
class YdFaceConfigModel;

struct FaceConfigHooks {
    std::function<YdFaceConfigModel *()> faceConfigModel;
    std::function<YdApplyToDeviceModel *()> applyToDeviceModel;
    // Busy indicator over `anchor` for at most `seconds`; hideBusy ends it.
    std::function<void(QWidget *anchor, int seconds)> showBusy;
    std::function<void()> hideBusy;

    // The face and plate library page of tab 0; unset: the face list page
    // of this library.
    std::function<QWidget *(QWidget *parent)> makeLibraryPage;
    // The attendance settings page of tab 1 and what the configuration page
    // asks of it; unset: no attendance page.
    std::function<QWidget *(QWidget *parent)> makeAttendancePage;
    std::function<void(QWidget *page)> saveAttendanceSettings;
    std::function<void(QWidget *page, DeviceIteminfo *device)> selectPersonnelDevice;
    std::function<void(QWidget *page)> showPersonnelPage;

    // Opens the add or modify face dialog for `device` (`face` empty: add);
    // returns its result (1 when the device took the change).
    std::function<int(DeviceIteminfo *device, const QJsonObject &face, QWidget *parent)> openFaceDialog;
    // Runs a dialog content in a frame titled `title` and returns its result.
    std::function<int(QWidget *content, const QString &title, QWidget *parent)> runDialog;

    // A toast (`kind` 3: the text is a file path shown as a link).
    std::function<void(const QString &text, bool success, int kind)> message;
    // File choosers: the files picked by a filter in a folder, and a file
    // to save to (the program's opens in the program's last-used folder);
    // unset: no chooser.
    std::function<QStringList(const QString &filter, const QString &folder)> chooseFiles;
    std::function<QString(const QString &filter)> chooseSaveFile;
    // The device password a database transfer is confirmed with; empty:
    // the user cancelled.
    std::function<QString(QWidget *parent)> askPassword;
    // Whether the current user may configure AI (every write to a recorder's
    // library); unset: nobody may.
    std::function<bool()> canConfigureAI;
    static bool aiConfigAllowed() { return get().canConfigureAI && get().canConfigureAI(); }

    static FaceConfigHooks &get();
    // The program's own hooks, as get() holds them before anyone changes them.
    static FaceConfigHooks programDefaults();
    // A file to save to through chooseSaveFile; the chosen file's folder
    // becomes the program's last-used folder. Empty: nothing chosen.
    static QString chooseSaveFileRemembered(const QString &filter);
    static YdFaceConfigModel *faceModel();
    static YdApplyToDeviceModel *deviceModel();
};

