#pragma once
// Keeps the P2P server process running while the program runs: starts it,
// ties its life to the program's, starts it again when it ends (with a
// growing pause when it keeps failing) and tells the device sessions to
// register their P2P logins again each time it has (re)started.
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

class ydDoublecheckPross : public QObject {
    Q_OBJECT
public:
    // The server's file name in the program folder.
    static const char *const kServerFileName;
    // A run shorter than this counts as a failed start for the back-off.
    static constexpr qint64 kStableRunMs = 10000;

    static ydDoublecheckPross *instance();

    // The server executable; applicationDirPath()/kServerFileName by default.
    explicit ydDoublecheckPross(const QString &serverPath = QString());
    ~ydDoublecheckPross() override;

    void StartPross();
    void ExitCurP2pPross();

    // Pause before the n-th restart in a row of short runs (0 for the first).
    static int restartDelayMs(int shortRunsInARow);

    void setEnvironment(const QProcessEnvironment &env) { m_process.setProcessEnvironment(env); }
    qint64 serverPid() const { return m_process.processId(); }
    QProcess::ProcessState state() const { return m_process.state(); }
    int shortRunsInARow() const { return m_shortRuns; }
    bool restartPending() const { return m_restartTimer.isActive(); }

signals:
    void sendResetLoginP2PSig();

private slots:
    void ResetLoginP2pDev();
    void ExitP2pProcess(int exitcode, QProcess::ExitStatus status);
    void ProcessStatusChange(QProcess::ProcessState status);

private:
    // Child processes of this class die with the program (the kernel sends
    // them SIGKILL when the thread that started them ends).
    class BoundProcess : public QProcess {
    protected:
        void setupChildProcess() override;
    };

    void connectProcess();
    QString m_serverPath;
    BoundProcess m_process;
    QTimer m_restartTimer;
    qint64 m_startedMs = 0;
    int m_shortRuns = 0;
    bool m_watching = true;
};
