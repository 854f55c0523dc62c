#include "web_test_env.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstring>

#include <csignal>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t g_xvfb = 0;
std::string g_root;

void cleanUp()
{
    if (g_xvfb > 0) {
        ::kill(g_xvfb, SIGTERM);
        ::waitpid(g_xvfb, nullptr, 0);
    }
    if (!g_root.empty() && qEnvironmentVariableIsEmpty("ZEZ_WEBTEST_KEEP"))
        QDir(QString::fromStdString(g_root)).removeRecursively();
}

bool writeFile(const std::string &path, const char *text)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::WriteOnly) && f.write(text) == qint64(std::strlen(text));
}

bool run(const std::string &cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// The web engine draws through OpenGL, which the offscreen platform lacks:
// the tests run on an X server of their own (unless the caller gave one).
bool startDisplay()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && qgetenv("QT_QPA_PLATFORM") == "xcb")
        return true;
    // Xvfb picks a free display itself and writes its number to the pipe:
    // suites starting side by side never share (and then lose) one server.
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The server goes with the test, and holds none of its output
        // streams: a test that dies must not leave the runner waiting on them.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                 static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    // The number ends with a line feed; a server that does not start closes the pipe.
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (pid < 0 || number.empty()) {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        return false;
    }
    g_xvfb = pid;
    const std::string display = ":" + number;
    qputenv("DISPLAY", display.c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

// A home of the process's own whose NSS store trusts a test CA (the web
// engine verifies HTTPS peers against it), made before the engine starts.
std::string makeCertificates()
{
    char tmpl[] = "/tmp/zez_webtest_XXXXXX";
    if (!::mkdtemp(tmpl))
        return {};
    g_root = tmpl;
    const std::string c = g_root + "/certs", nss = g_root + "/home/.pki/nssdb";
    QDir().mkpath(QString::fromStdString(c));
    QDir().mkpath(QString::fromStdString(nss));
    const std::string o = "openssl ";
    const bool ok =
        run(o + "req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=ZEZ-Test-CA -keyout " + c + "/ca.key -out " + c +
            "/ca.pem -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign") &&
        run(o + "req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + c + "/server.key -out " + c +
            "/server.csr") &&
        writeFile(c + "/ext.cnf", "subjectAltName=IP:127.0.0.1,IP:127.0.0.2\nextendedKeyUsage=serverAuth\n") &&
        run(o + "x509 -req -in " + c + "/server.csr -CA " + c + "/ca.pem -CAkey " + c + "/ca.key -CAcreateserial" +
            " -days 2 -extfile " + c + "/ext.cnf -out " + c + "/server.pem") &&
        run(o + "req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1" +
            " -keyout " + c + "/bad.key -out " + c + "/bad.pem") &&
        writeFile(c + "/htpasswd", "admin:{PLAIN}devpass\n") &&
        run("certutil -d sql:" + nss + " -N --empty-password") &&
        run("certutil -d sql:" + nss + " -A -t C,, -n zez-test-ca -i " + c + "/ca.pem");
    if (!ok)
        return {};
    qputenv("HOME", (g_root + "/home").c_str());
    return c;
}

struct Env {
    std::string certs;
    Env()
    {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
        startDisplay();
        certs = makeCertificates();
        std::atexit(cleanUp);
    }
};
const Env &env()
{
    static const Env e;
    return e;
}
// Made before main creates the application.
const bool g_made = (env(), true);

} // namespace

namespace webtest {
QString certDir() { return QString::fromStdString(env().certs); }
QString shotDir()
{
    const QString d = yd::test::binDir() + "/../screenshots/web";
    QDir().mkpath(d);
    return d;
}
} // namespace webtest
