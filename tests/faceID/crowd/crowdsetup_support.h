#pragma once
// What the crowd-control set-up tests share: the texts, screenshots, the
// hooks of a user who may (or may not) change AI settings, answering the
// next modal dialog, and mouse events sent straight to a widget.

#include "crowdsetuphooks.h"
#include "language_text.h"
#include "model_msghelper.h"
#include "test_support.h"
#include "widget_popup.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace crowdsetuptest {

inline void loadTexts()
{
    static const bool loaded = [] {
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        return true;
    }();
    (void)loaded;
}

inline QString screenshotPath(const QString &name)
{
    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

// The program's hooks as a test sets them: the right, the answer to the
// question, and the files the operator picks.
struct TestHooks {
    bool allowed = true;
    bool answer = true;
    int questions = 0;
    QStringList files;
    // The busy indicator's shows and hides (the program's waits once per show).
    int shown = 0;
    int hidden = 0;
    int lastSeconds = 0;
    void install()
    {
        crowdsetup::Hooks &h = crowdsetup::Hooks::get();
        h.canConfigureAI = [this] { return allowed; };
        h.confirm = [this](QWidget *, const QString &) {
            ++questions;
            return answer;
        };
        h.choosePictures = [this](QWidget *, const QString &, const QStringList &) { return files; };
        h.showBusy = [this](QWidget *, int seconds) {
            ++shown;
            lastSeconds = seconds;
        };
        h.hideBusy = [this] { ++hidden; };
    }
    ~TestHooks() { crowdsetup::Hooks::get() = crowdsetup::Hooks(); }
};

inline QString toastOf(const Model_MsgHelper &toasts)
{
    return toasts.popup() && toasts.popup()->isVisible() ? toasts.popup()->messageText() : QString();
}

inline void hideToast(Model_MsgHelper &toasts)
{
    if (toasts.popup())
        toasts.popup()->hide();
}

// Runs `act` on the next modal dialog once it is up (polling every 20 ms).
inline void onNextModal(std::function<void(QDialog *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

inline void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButtons held, Qt::KeyboardModifiers mods = {})
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, mods);
    QApplication::sendEvent(w, &e);
}

// A press at `from`, moves in `steps` steps and a release at `to`.
inline void drag(QWidget *w, QPoint from, QPoint to, int steps = 8, Qt::KeyboardModifiers mods = {})
{
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, mods);
    for (int i = 1; i <= steps; ++i)
        sendMouse(w, QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton, mods);
    sendMouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton, mods);
}

} // namespace crowdsetuptest
