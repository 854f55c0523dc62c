#pragma once
// Helpers shared by the tests.

#include <QByteArray>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

class QNetworkAccessManager;

namespace yd::test {

// A fresh data folder removed when the test ends.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    // Absolute path of `name` inside the folder.
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Writes `data` to `name` (creating sub-folders) and returns its path.
    QString write(const QString &name, const QByteArray &data) const;

private:
    QTemporaryDir m_dir;
};

// The source tree and the folder of the built programs.
QString sourceDir();
QString binDir();

// Runs the Qt event loop until `done` returns true or `timeoutMs` of real time
// passes (a guard against a hung peer, not a wait for time to pass).
// Returns the final value of `done`.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000);

// waitUntil for a condition that costs to ask (a simulator answers each
// asking with its whole record): `ask` is called at most every `everyMs`,
// not after each event, and once more at the limit when the last look was
// skipped, so that what holds by then is seen. Returns the last answer.
bool waitUntilAsking(const std::function<bool()> &ask, int everyMs, int timeoutMs);

// While one lives, waitUntil on this thread looks at a condition that no event
// announces every `ms` milliseconds instead of every one (what an event
// changes is still looked at after each event). A fixture whose waits are
// all announced by events, or that asks a simulator, takes one: each of the
// thousands of wake-ups a second of a long wait cost processor time, and a
// condition that asks a simulator cost the simulator a command each time.
// Scopes nest; the end of one puts back what was before it.
class WaitTick {
public:
    explicit WaitTick(int ms);
    ~WaitTick();
    WaitTick(const WaitTick &) = delete;
    WaitTick &operator=(const WaitTick &) = delete;

private:
    int m_saved;
};

// The arguments that run the sqlite3 program on the database `file`:
// `options`, then the file and `sql`. The program's own connection, or a
// simulator's, may have the file open meanwhile (opening, reading, writing
// on a thread of its own): the tool waits up to ten seconds for a lock that
// connection holds, as the connection waits for the tool's, rather than
// failing at once with "database is locked".
QStringList sqliteArgs(const QString &file, const QString &sql, const QStringList &options = {});

// How long a test waits for a program it starts (a server, a simulator, an
// X server) to be started: only a guard against a start that never comes.
// Forking a test process under the thread sanitizer, whose shadow memory the
// fork copies, took over 5 s on a loaded machine.
constexpr int kProcessStartGuardMs = 45000;

// A free TCP port on 127.0.0.1 at the time of the call.
quint16 freeTcpPort();

// A TCP port on 127.0.0.1 that refuses every connection for the rest of the
// process: it stays bound and never listens, so no suite running beside this
// one can take it (a port that was only free when asked may be another
// suite's simulator by the time a login reaches it).
quint16 closedTcpPort();
// The same for UDP: a port on 127.0.0.1 bound for the rest of the process and
// never read, so that nothing answers what is sent there.
quint16 closedUdpPort();

// One network manager for the whole test process, deleted as the application
// object goes: a manager left alive kept its thread running while the process
// exited, and that thread now and then crashed the process after its last test
// had passed.
QNetworkAccessManager *processNetworkManager();

// The process's time zone set to `zone` (a tz database name) for the life
// of the object, then the one it had: a test of local times fixes its zone
// here, not on the machine. Qt and the C library read it at each conversion.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace yd::test
