// A stand-in program for the single-instance tests: it builds the application
// object as the program does, ends at once with 0 when a copy already runs,
// and otherwise shows a minimised window, says "ready" and reports on stdout
// when a later start brought that window forward.
//   --no-window: the main window is never registered (a copy still at login).
#include "csingleapp.h"

#include <QLocalServer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {
class RaiseWatcher : public QObject {
public:
    explicit RaiseWatcher(QWidget *w) : m_w(w) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == m_w && e->type() == QEvent::WindowStateChange && !m_w->isMinimized()) {
            std::printf("raised %d %d\n", m_w->x(), m_w->y());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
        return false;
    }

private:
    QWidget *m_w;
};
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    CSingleApp app(argc, argv);
    if (app.isRunning) {
        std::printf("second\n");
        return 0;
    }
    const bool register_ = !app.arguments().contains("--no-window");
    QWidget window;
    window.resize(300, 200);
    window.move(3, 4);
    window.showMinimized();
    RaiseWatcher watcher(&window);
    window.installEventFilter(&watcher);
    if (register_)
        app.mainWindow = &window;
    // Connected after the application's own handler, so a raise is reported
    // before this line.
    if (app.localServer())
        QObject::connect(app.localServer(), &QLocalServer::newConnection, [] {
            std::printf("probed\n");
            std::fflush(stdout);
        });
    std::printf("ready %s\n", app.localServer() && app.localServer()->isListening() ? "listening" : "unguarded");
    std::fflush(stdout);
    // A stand-in must never outlive its test.
    QTimer::singleShot(30000, &app, [] { QCoreApplication::exit(3); });
    return app.exec();
}
