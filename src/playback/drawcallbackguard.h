#pragma once
// Which widgets a player's draw callback may still reach. The callback runs
// on the player's thread: a widget is admitted when its session opens and
// released before the session closes or the widget goes, and the callback
// reaches it only under the same lock while it is admitted, so a picture
// drawn late never touches a widget that is gone.

#include <QSet>

#include <mutex>

template <typename Widget>
class DrawCallbackGuard {
public:
    static void admit(const Widget *w)
    {
        std::lock_guard<std::mutex> g(lock());
        set().insert(w);
    }
    static void release(const Widget *w)
    {
        std::lock_guard<std::mutex> g(lock());
        set().remove(w);
    }
    // Runs `fn` under the lock when `w` is still admitted.
    template <typename Fn>
    static void reach(const Widget *w, Fn &&fn)
    {
        std::lock_guard<std::mutex> g(lock());
        if (set().contains(w))
            fn();
    }

private:
    static QSet<const Widget *> &set()
    {
        static QSet<const Widget *> s;
        return s;
    }
    // A standard mutex: the player's thread and the GUI thread contend for
    // it, and a contended QMutex waits inside Qt, out of the thread
    // sanitizer's sight.
    static std::mutex &lock()
    {
        static std::mutex m;
        return m;
    }
};
