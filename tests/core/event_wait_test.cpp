// The program's waits for an event of their own thread end when the event
// has come, on either of Qt's dispatchers of this platform: GLib's, and its
// own Unix one, which sends the posted events at the start of a pass and
// then sleeps until the next event (a loop of processEvents alone never
// saw the end of its wait there).
#include "event_wait.h"
#include "thread_handover.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <utility>

namespace {

enum class Ending { PostedFromAnotherThread, OwnTimer, Never };

// Waits on its own thread, with the dispatcher Qt gave that thread. What it
// tells the test goes through the standard library's hand-overs, which the
// thread sanitizer sees (Qt's are out of its sight).
class Waiter : public QThread {
public:
    explicit Waiter(Ending ending) : m_ending(ending) {}
    struct Started {
        zez::CallTarget *target;
        QByteArray dispatcher;
    };
    struct Ended {
        bool seen;
        qint64 waitedMs;
    };
    std::promise<Started> started;
    std::promise<Ended> ended;
    bool done = false; // touched on this thread only

protected:
    void run() override
    {
        zez::CallTarget here;
        if (m_ending == Ending::OwnTimer)
            QTimer::singleShot(200, &here, [this] { done = true; });
        started.set_value({&here, QAbstractEventDispatcher::instance()->metaObject()->className()});
        QElapsedTimer t;
        t.start();
        const bool seen = zez::processEventsUntil([this] { return done; }, m_ending == Ending::Never ? 600 : 10000);
        ended.set_value({seen, t.elapsed()});
    }

private:
    Ending m_ending;
};

TEST(ProcessEventsUntil, EndsWhenItsEventHasComeOnEitherDispatcher)
{
    struct Dispatcher {
        const char *name;
        bool unix; // Qt's own, as without GLib
    } dispatchers[] = {{"QEventDispatcherGlib", false}, {"QEventDispatcherUNIX", true}};
    struct Case {
        const char *what;
        Ending ending;
    } cases[] = {{"a call posted from another thread", Ending::PostedFromAnotherThread},
                 {"a timer of its own", Ending::OwnTimer},
                 {"nothing: the limit", Ending::Never}};
    for (const Dispatcher &d : dispatchers)
        for (const Case &c : cases) {
            const QString what = QStringLiteral("%1, %2").arg(d.name, c.what);
            // A thread's dispatcher is chosen as it starts, from these (the
            // suite itself may run under either).
            const QByteArray noGlib = qgetenv("QT_NO_GLIB"), noThreaded = qgetenv("QT_NO_THREADED_GLIB");
            qunsetenv("QT_NO_GLIB");
            if (d.unix)
                qputenv("QT_NO_THREADED_GLIB", "1");
            else
                qunsetenv("QT_NO_THREADED_GLIB");
            Waiter w(c.ending);
            std::future<Waiter::Ended> ended = w.ended.get_future();
            w.start();
            const Waiter::Started started = w.started.get_future().get();
            for (const auto &v : {std::make_pair("QT_NO_GLIB", noGlib), std::make_pair("QT_NO_THREADED_GLIB", noThreaded)})
                if (v.second.isNull())
                    qunsetenv(v.first);
                else
                    qputenv(v.first, v.second);
            EXPECT_EQ(started.dispatcher, QByteArray(d.name)) << qPrintable(what);
            if (c.ending == Ending::PostedFromAnotherThread) {
                // Asleep in its wait by now.
                QThread::msleep(200);
                zez::runOn(started.target, [&w] { w.done = true; });
            }
            ASSERT_EQ(ended.wait_for(std::chrono::seconds(30)), std::future_status::ready) << qPrintable(what);
            const Waiter::Ended e = ended.get();
            w.wait();
            EXPECT_EQ(e.seen, c.ending != Ending::Never) << qPrintable(what);
            if (c.ending == Ending::Never)
                EXPECT_GE(e.waitedMs, 590) << qPrintable(what);
            else
                EXPECT_LT(e.waitedMs, 5000) << qPrintable(what) << ": the wait slept past its event";
        }
}

} // namespace
