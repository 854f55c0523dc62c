#pragma once
// Screenshots of the attendance settings pages, under build/screenshots/,
// and the program's own busy indicator behind the pages' busy hooks.

#include "faceconfighooks.h"
#include "test_support.h"
#include "ydwaitingdialog.h"

#include <QDir>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace atttest {

inline void screenshot(QWidget &w, const QString &name)
{
    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    w.grab().save(dir + "/" + name + ".png");
}

// The busy hooks of the face pages on the program's busy indicator: each
// wait blocks its caller until it is ended (or times out), and ends the most
// recent wait it is told to. Counts into `shown` and `hidden`.
class BlockingBusy {
public:
    BlockingBusy(int *shown, int *hidden)
    {
        FaceConfigHooks &h = FaceConfigHooks::get();
        m_savedShow = h.showBusy;
        m_savedHide = h.hideBusy;
        h.showBusy = [this, shown](QWidget *anchor, int seconds) {
            ++*shown;
            waiting.showWaiting(anchor, seconds);
        };
        h.hideBusy = [this, hidden] {
            ++*hidden;
            waiting.hideWaiting();
        };
    }
    ~BlockingBusy()
    {
        FaceConfigHooks::get().showBusy = m_savedShow;
        FaceConfigHooks::get().hideBusy = m_savedHide;
    }
    // Runs `action`, which returns when its waits are over. Once `ended`
    // has held for half a second, a wait still pending is released instead
    // of blocking the test for its time-out: true when one was.
    bool leavesAWaitBehind(const std::function<void()> &action, const std::function<bool()> &ended)
    {
        bool stuck = false;
        int settledTicks = 0;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (!ended() || ++settledTicks < 10)
                return;
            stuck = true;
            probe.stop();
            for (int i = 0; i < 4; ++i) // every wait still pending
                waiting.hideWaiting();
        });
        probe.start(50);
        action();
        probe.stop();
        return stuck;
    }

    ydWaitingDialog waiting;

private:
    std::function<void(QWidget *, int)> m_savedShow;
    std::function<void()> m_savedHide;
};

} // namespace atttest
