#pragma once
// What the crowd-control set-up, rule editor and picture list ask of the
// program around them: the operator's right to change AI settings, the
// yes/no question before a deletion, the file choice of the picture list,
// the busy indicator, toasts, and the one folder in which picture pickers
// start. The program installs the real ones; tests install their own.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace crowdsetup {

struct Hooks {
    // True when the current user may change the recorder's AI settings.
    std::function<bool()> canConfigureAI;
    // Asks `question`; true only for yes.
    std::function<bool(QWidget *parent, const QString &question)> confirm;
    // Lets the operator choose existing picture files, starting in `folder`
    // with `filters`; empty when cancelled.
    std::function<QStringList(QWidget *parent, const QString &folder, const QStringList &filters)> choosePictures;
    // Lets the operator choose one existing picture file, starting in
    // `folder` with the filter text `filter`; empty when cancelled.
    std::function<QString(QWidget *parent, const QString &folder, const QString &filter)> choosePicture;
    std::function<void(QWidget *anchor, int seconds)> showBusy;
    std::function<void()> hideBusy;

    static Hooks &get();
};

// Without an installed check nobody may change the settings: a missing
// hook never opens a way around the user's rights.
bool aiConfigAllowed();
// Shows text 1752 (no right) and returns false when the user may not.
bool requireAiConfig();
bool confirmed(QWidget *parent, const QString &question);
void showBusy(QWidget *anchor, int seconds);
void hideBusy();
// The one file the operator chose; empty without a chooser or when cancelled.
QString chooseOnePicture(QWidget *parent, const QString &folder, const QString &filter);


// 3000 ms toasts, by text number or with a text of their own.
void toast(int textNumber, bool success);
void toastText(const QString &text, bool success);

} // namespace crowdsetup

#include <QJsonObject>
namespace crowdsetup {
// The reply as the diagnostic log may hold it: without the download token
// the web client adds to every reply.
QJsonObject loggable(QJsonObject reply);
// A reply without a key of the device's own (the client adds its three).
bool isEmptyReply(const QJsonObject &reply);
} // namespace crowdsetup
