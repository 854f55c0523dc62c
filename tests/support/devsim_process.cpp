#include "devsim_process.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace yd::test {

namespace {

// Waits up to `timeoutMs` (0: not at all) for `events` on `fd`; the events
// seen, 0 on timeout.
short waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    QElapsedTimer t;
    t.start();
    for (;;) {
        const int left = timeoutMs <= 0 ? 0 : int(qMax<qint64>(0, timeoutMs - t.elapsed()));
        const int n = ::poll(&p, 1, left);
        if (n > 0)
            return p.revents;
        if (n == 0 || errno != EINTR)
            return 0;
    }
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A broken pipe to a simulator that died must be an error, not the end of
// the test program (QProcess's own writes set the same).
void ignoreSigpipe()
{
    struct sigaction old {};
    if (::sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
        ::signal(SIGPIPE, SIG_IGN);
}

} // namespace

DevSimProcess::~DevSimProcess()
{
    stop();
    if (!m_configPath.isEmpty())
        QFile::remove(m_configPath);
}

bool DevSimProcess::start(const QStringList &faces, const QJsonObject &config, int timeoutMs)
{
    // A simulator still running from an earlier start ends first, waited
    // for, whichever way it was started.
    stop();
    closeForked();
    m_forked = false;
    QStringList args;
    for (const QString &f : faces)
        args << "--face" << f;
    if (!config.isEmpty()) {
        QTemporaryFile tmp(QDir::tempPath() + "/devsim-XXXXXX.json");
        tmp.setAutoRemove(false);
        if (!tmp.open()) {
            m_error = "cannot write the simulator's configuration";
            return false;
        }
        tmp.write(QJsonDocument(config).toJson());
        m_configPath = tmp.fileName();
        args << "--config" << m_configPath;
    }
    return launch(sourceDir() + "/tools/devsim/devsim.py", args, timeoutMs);
}

bool DevSimProcess::startProgram(const QString &script, const QStringList &args, int timeoutMs)
{
    stop();
    closeForked();
    m_forked = false;
    return launch(script, args, timeoutMs);
}

bool DevSimProcess::launch(const QString &script, const QStringList &scriptArgs, int timeoutMs)
{
    const QString name = QFileInfo(script).completeBaseName();
    // -S: the interpreter's site start-up (its .pth files) was a sixth of a
    // start; the simulators put the system's package folders on their path
    // themselves.
    const QStringList args = QStringList{"-S", script} + scriptArgs;
    // A suite starts the simulator hundreds of times: compiling its hundred
    // modules again at every start cost more processor time than most of
    // what the simulator then does. Their compiled forms go into the build
    // tree (the source tree stays as it was, which is what turning bytecode
    // off in the environment is for).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("PYTHONDONTWRITEBYTECODE");
    env.insert("PYTHONPYCACHEPREFIX", bytecodeFolder());
    if (m_launcher.isEmpty() && startForked(args, env, timeoutMs)) {
        m_forked = true;
    } else {
        m_proc.setReadChannel(QProcess::StandardOutput);
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.setProcessEnvironment(env);
        // Debian's interpreter, which sees Debian's Python packages.
        if (m_launcher.isEmpty()) {
            m_proc.start("/usr/bin/python3", args);
        } else {
            QStringList full = m_launcher.mid(1);
            full << "/usr/bin/python3" << args;
            m_proc.start(m_launcher.first(), full);
        }
        if (!m_proc.waitForStarted(timeoutMs)) {
            m_error = name + " did not start: " + m_proc.errorString();
            return false;
        }
    }
    const QByteArray line = readLine(timeoutMs);
    if (!line.startsWith("READY ")) {
        m_error = name + " did not become ready: " + QString::fromUtf8(line);
        kill();
        return false;
    }
    m_ready = QJsonDocument::fromJson(line.mid(6)).object();
    return true;
}

bool DevSimProcess::startForked(const QStringList &args, const QProcessEnvironment &env, int timeoutMs)
{
    const QByteArray path = qgetenv(forkServerVariable());
    if (path.isEmpty())
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    m_conn = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_conn < 0)
        return false;
    if (::connect(m_conn, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        closeFd(m_conn); // no server (any more): the interpreter, as without one
        return false;
    }
    // This side's ends are close-on-exec: a program the test starts must not
    // hold the simulator's stdin open (its end is how it stops) or its stdout.
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        closeFd(m_conn);
        return false;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        closeFd(m_conn);
        return false;
    }
    QJsonObject envObject;
    for (const QString &key : env.keys())
        envObject.insert(key, env.value(key));
    const QJsonObject request{{"argv", QJsonArray::fromStringList(args)},
                              {"env", envObject},
                              {"cwd", QDir::currentPath()}};
    QByteArray text = QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n";
    // The child's stdin and stdout, and this program's stderr, as the
    // interpreter's own start would forward it.
    const int fds[3] = {in[0], out[1], STDERR_FILENO};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
    iovec iov{text.data(), size_t(text.size())};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr *cm = CMSG_FIRSTHDR(&msg);
    cm->cmsg_level = SOL_SOCKET;
    cm->cmsg_type = SCM_RIGHTS;
    cm->cmsg_len = CMSG_LEN(sizeof fds);
    std::memcpy(CMSG_DATA(cm), fds, sizeof fds);
    ssize_t sent = ::sendmsg(m_conn, &msg, MSG_NOSIGNAL);
    while (sent >= 0 && sent < text.size()) {
        const ssize_t more = ::send(m_conn, text.constData() + sent, size_t(text.size() - sent), MSG_NOSIGNAL);
        sent = more < 0 ? more : sent + more;
    }
    ::close(in[0]);
    ::close(out[1]);
    m_stdin = in[1];
    m_stdout = out[0];
    ::fcntl(m_stdin, F_SETFL, ::fcntl(m_stdin, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_stdout, F_SETFL, ::fcntl(m_stdout, F_GETFL) | O_NONBLOCK);
    m_ended = false;
    m_reports.clear();
    m_out.clear();
    // The first report: the child's pid, or why there is none.
    QElapsedTimer t;
    t.start();
    while (sent >= 0 && !m_reports.contains('\n')) {
        const int left = int(timeoutMs - t.elapsed());
        if (left <= 0 || !waitFor(m_conn, POLLIN, left))
            break;
        char buf[256];
        const ssize_t n = ::recv(m_conn, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            break;
        if (n > 0)
            m_reports.append(buf, int(n));
    }
    const int eol = m_reports.indexOf('\n');
    const QJsonObject first = eol < 0 ? QJsonObject() : QJsonDocument::fromJson(m_reports.left(eol)).object();
    m_reports.remove(0, eol + 1);
    m_pid = first.value("pid").toVariant().toLongLong();
    if (m_pid <= 0) {
        // Refused (an environment that changes the interpreter's start, say)
        // or no answer: closing the connection ends a child it made late.
        closeForked();
        return false;
    }
    ignoreSigpipe();
    return true;
}

bool DevSimProcess::forkedEnded(int timeoutMs) const
{
    if (m_ended || m_conn < 0)
        return true;
    QElapsedTimer t;
    t.start();
    for (;;) {
        int eol;
        while ((eol = m_reports.indexOf('\n')) >= 0) {
            const QJsonObject report = QJsonDocument::fromJson(m_reports.left(eol)).object();
            m_reports.remove(0, eol + 1);
            if (report.contains("exit") || report.contains("signal"))
                return m_ended = true;
        }
        const int left = int(qMax<qint64>(0, timeoutMs - t.elapsed()));
        if (!waitFor(m_conn, POLLIN, left))
            return false;
        char buf[256];
        const ssize_t n = ::recv(m_conn, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return m_ended = true; // the server is gone, and its children with it
        if (n > 0)
            m_reports.append(buf, int(n));
    }
}

void DevSimProcess::closeForked()
{
    closeFd(m_stdin);
    closeFd(m_stdout);
    closeFd(m_conn);
    m_pid = 0;
    m_ended = true;
    m_out.clear();
    m_reports.clear();
}

bool DevSimProcess::running() const
{
    if (m_pid != 0)
        return !forkedEnded(0);
    return m_proc.state() != QProcess::NotRunning;
}

qint64 DevSimProcess::pid() const
{
    if (m_pid != 0)
        return running() ? m_pid : 0;
    return m_proc.processId();
}

namespace {
QString &bytecodeFolderSet()
{
    static QString folder;
    return folder;
}
} // namespace

QString DevSimProcess::bytecodeFolder()
{
    if (!bytecodeFolderSet().isEmpty())
        return bytecodeFolderSet();
    return QDir(binDir() + "/../devsim-cache/bytecode").absolutePath();
}

void DevSimProcess::setBytecodeFolder(const QString &folder) { bytecodeFolderSet() = folder; }

quint16 DevSimProcess::port(const QString &face, const QString &key) const
{
    return quint16(m_ready.value(face).toObject().value(key).toInt());
}

QJsonObject DevSimProcess::command(const QString &face, const QString &cmd, QJsonObject args, int timeoutMs)
{
    args.insert("face", face);
    args.insert("cmd", cmd);
    return request(args, timeoutMs);
}

QJsonObject DevSimProcess::request(const QJsonObject &message, int timeoutMs)
{
    const QByteArray text = QJsonDocument(message).toJson(QJsonDocument::Compact) + "\n";
    if (m_pid == 0) {
        m_proc.write(text);
        m_proc.waitForBytesWritten(timeoutMs);
        return QJsonDocument::fromJson(readLine(timeoutMs)).object();
    }
    QElapsedTimer t;
    t.start();
    qint64 done = 0;
    while (m_stdin >= 0 && done < text.size()) {
        const ssize_t n = ::write(m_stdin, text.constData() + done, size_t(text.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const int left = int(timeoutMs - t.elapsed());
        if (n < 0 && errno == EAGAIN && left > 0 && waitFor(m_stdin, POLLOUT, left))
            continue;
        return {}; // gone, or not reading
    }
    return QJsonDocument::fromJson(readLine(int(qMax<qint64>(0, timeoutMs - t.elapsed())))).object();
}

QByteArray DevSimProcess::readLine(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    if (m_pid == 0) {
        while (!m_proc.canReadLine()) {
            const int left = int(timeoutMs - t.elapsed());
            if (left <= 0 || m_proc.state() == QProcess::NotRunning)
                return {};
            m_proc.waitForReadyRead(left);
        }
        return m_proc.readLine().trimmed();
    }
    while (!m_out.contains('\n')) {
        const int left = int(timeoutMs - t.elapsed());
        if (left <= 0 || m_stdout < 0 || !waitFor(m_stdout, POLLIN, left))
            return {};
        char buf[65536];
        const ssize_t n = ::read(m_stdout, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return {}; // its stdout ended: it did
        if (n > 0)
            m_out.append(buf, int(n));
    }
    const int eol = m_out.indexOf('\n');
    const QByteArray line = m_out.left(eol).trimmed();
    m_out.remove(0, eol + 1);
    return line;
}

void DevSimProcess::stop()
{
    if (m_pid != 0) {
        if (forkedEnded(0)) {
            closeForked();
            return;
        }
        closeFd(m_stdin);
        if (!forkedEnded(5000))
            kill();
        closeForked();
        return;
    }
    if (m_proc.state() == QProcess::NotRunning)
        return;
    m_proc.closeWriteChannel();
    if (!m_proc.waitForFinished(5000))
        kill();
}

void DevSimProcess::kill()
{
    if (m_pid != 0) {
        // The server reaps the child before it reports its end, so that a
        // child not reported ended still holds its pid.
        if (!forkedEnded(0)) {
            ::kill(pid_t(m_pid), SIGKILL);
            forkedEnded(5000);
        }
        closeForked();
        return;
    }
    if (m_proc.state() == QProcess::NotRunning)
        return;
    m_proc.kill();
    m_proc.waitForFinished(5000);
}

bool DevSimProcess::startOrFail(const QStringList &faces, const QJsonObject &config)
{
    if (start(faces, config))
        return true;
    ADD_FAILURE() << "device simulator: " << m_error.toStdString();
    return false;
}

quint16 DevSimProcess::startFace(const QString &face, const QJsonObject &config)
{
    if (!startOrFail({face}, QJsonObject{{face, config}}))
        return 0;
    const quint16 p = port(face);
    if (p == 0)
        ADD_FAILURE() << "device simulator: face " << face.toStdString() << " reported no port";
    return p;
}

} // namespace yd::test
