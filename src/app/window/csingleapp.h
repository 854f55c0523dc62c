#pragma once
// The application object that keeps the program to one running copy per
// user. While it is constructed it probes a local server named after the
// executable's file name; when a copy answers, isRunning is set and the caller
// ends at once, and the running copy brings its main window forward. Otherwise
// this copy becomes that server.
//
// The server lives in the user's private runtime folder (XDG_RUNTIME_DIR, or
// the per-user folder Qt makes with mode 0700), so another user of the same
// machine can neither block the start nor be mistaken for a running copy.

#include <QAbstractNativeEventFilter>
#include <QApplication>

class QLocalServer;

class CSingleApp : public QApplication {
    Q_OBJECT
public:
    CSingleApp(int &argc, char **argv);
    ~CSingleApp() override;

    // Full socket path of the server for the executable file name `exeName`.
    static QString serverNameFor(const QString &exeName);

    bool isRunning = false;
    // Brought forward on a later start; not owned; null until registered.
    QWidget *mainWindow = nullptr;

    QLocalServer *localServer() const { return m_server; }

private slots:
    void newLocalSocketConnection();

private:
    void probe();

    QLocalServer *m_server = nullptr;
};

// Swallows the Windows accessibility query (WM_GETOBJECT, 0x003D) on every
// native event; everything else reaches Qt.
class MyFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;
};
