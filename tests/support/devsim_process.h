#pragma once
// Starts tools/devsim for a test and talks to it over its stdin/stdout; so
// too another simulator that speaks as it does (one READY line of JSON, then
// one JSON reply line per JSON command line), the cloud-platform simulator.
//
// When the environment names a fork server's socket (ZEZ_DEVSIM_FORKSERVER,
// tools/devsim/forkserver.py, which scripts/test.sh starts) and it answers,
// the simulator is a child forked from that server, which has the
// interpreter and the faces loaded already; otherwise, and always under a
// launcher, it is an interpreter of its own. Either way it is the same
// simulator, behind the same calls.

#include <QJsonObject>
#include <QProcess>
#include <QStringList>

namespace yd::test {

class DevSimProcess {
public:
    DevSimProcess() = default;
    ~DevSimProcess();
    DevSimProcess(const DevSimProcess &) = delete;
    DevSimProcess &operator=(const DevSimProcess &) = delete;

    // Starts the simulator with `faces` and per-face `config`
    // ({"face": {...}}); waits for its READY line. Returns false (and sets
    // error()) when it did not come up. The wait ends at READY: its limit is
    // what two cores loaded by the whole suite need (over 20 s was seen), not
    // what the simulator takes on a quiet machine.
    bool start(const QStringList &faces, const QJsonObject &config = {}, int timeoutMs = 60000);
    // The same, adding a test failure that says why when it did not come up.
    bool startOrFail(const QStringList &faces, const QJsonObject &config = {});
    // Starts the simulator with the one face `face` and its config; the port
    // it listens on, or 0 with a test failure that says why.
    quint16 startFace(const QString &face, const QJsonObject &config = {});
    // Starts another simulator, the script `script` with `args` (a program
    // the fork server runs too, or an interpreter of its own), and waits for
    // its READY line as start() does.
    bool startProgram(const QString &script, const QStringList &args, int timeoutMs = 60000);
    // A command the simulator runs under, e.g. {"ip", "netns", "exec", "ns1"}.
    void setLauncher(const QStringList &launcher) { m_launcher = launcher; }
    // What each face reported when ready: {"face": {"port": n, ...}}.
    QJsonObject ready() const { return m_ready; }
    // The "port" a face listens on, 0 when unknown.
    quint16 port(const QString &face, const QString &key = QStringLiteral("port")) const;
    // Sends {"face": face, "cmd": cmd, ...args} and returns the reply line.
    QJsonObject command(const QString &face, const QString &cmd, QJsonObject args = {}, int timeoutMs = 10000);
    // Sends `message` as one line and returns the reply line.
    QJsonObject request(const QJsonObject &message, int timeoutMs = 10000);
    // Stops the simulator (closing its stdin, then killing it if needed).
    void stop();
    // Kills it at once, as a device that loses power.
    void kill();
    bool running() const;
    // The simulator's process id while it runs (0 when none).
    qint64 pid() const;
    // Whether the last start's simulator came from the fork server.
    bool forked() const { return m_forked; }
    QString error() const { return m_error; }
    // Where the simulators keep their compiled modules for the next start:
    // in the build tree, whatever the environment says about bytecode. A
    // test of that keeping names a folder of its own (empty: the default).
    static QString bytecodeFolder();
    static void setBytecodeFolder(const QString &folder);

    // The environment variable that names the fork server's socket.
    static const char *forkServerVariable() { return "ZEZ_DEVSIM_FORKSERVER"; }

private:
    // Starts `script` under the interpreter (or asks the fork server for
    // it) and reads its READY line.
    bool launch(const QString &script, const QStringList &scriptArgs, int timeoutMs);
    QByteArray readLine(int timeoutMs);
    // Asks the fork server for a child; false when there is none to ask or
    // it would not make one (the caller starts the interpreter).
    bool startForked(const QStringList &args, const QProcessEnvironment &env, int timeoutMs);
    // Reads the fork server's reports until the child's end or `timeoutMs`
    // (0: only what is there); true once the child has ended.
    bool forkedEnded(int timeoutMs) const;
    void closeForked();

    QProcess m_proc;
    QJsonObject m_ready;
    QString m_error;
    QString m_configPath;
    QStringList m_launcher;
    // A forked child: its process id, the connection to the server that
    // reports its end, and this side's ends of its stdin and stdout.
    bool m_forked = false;
    qint64 m_pid = 0;
    int m_conn = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    QByteArray m_out;
    mutable QByteArray m_reports;
    mutable bool m_ended = false;
};

} // namespace yd::test
