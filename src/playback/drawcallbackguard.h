#pragma once
// Which widgets a player's draw callback may still reach. The callback runs
// on the player's thread: a widget is admitted when its session opens and
// released before the session closes or the widget goes, and the callback
// reaches it only under the same lock while it is admitted, so a picture
// drawn late never touches a widget that is gone.

#include <QMutex>
#include <QSet>

template <typename Widget>
class DrawCallbackGuard {
public:
    static void admit(const Widget *w)
    {
        QMutexLocker g(&lock());
        set().insert(w);
    }
    static void release(const Widget *w)
    {
        QMutexLocker g(&lock());
        set().remove(w);
    }
    // Runs `fn` under the lock when `w` is still admitted.
    template <typename Fn>
    static void reach(const Widget *w, Fn &&fn)
    {
        QMutexLocker g(&lock());
        if (set().contains(w))
            fn();
    }

private:
    static QSet<const Widget *> &set()
    {
        static QSet<const Widget *> s;
        return s;
    }
    static QMutex &lock()
    {
        static QMutex m;
        return m;
    }
};
