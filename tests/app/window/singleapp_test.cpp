// One running copy per user: a second start ends with 0 and raises the first;
// another user's copy, another file name, or a stale socket do not block.
#include "csingleapp.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString hostPath() { return yd::test::binDir() + "/single_app_host"; }

// A runtime folder of its own, as a user's session has.
class RuntimeDir {
public:
    RuntimeDir() { QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); }
    QString path() const { return m_dir.path(); }

private:
    yd::test::TempDir m_dir;
};

class Host {
public:
    Host(const QString &runtimeDir, const QString &program = hostPath(), const QStringList &args = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtimeDir);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(program, args);
    }
    ~Host()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    // The next line on stdout (empty after the time-out guard).
    QString line(int timeoutMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!p.canReadLine() && t.elapsed() < timeoutMs)
            if (!p.waitForReadyRead(int(timeoutMs - t.elapsed())))
                break;
        return QString::fromUtf8(p.readLine()).trimmed();
    }
    QProcess p;
};

} // namespace

TEST(SingleApp, SecondStartEndsWithZeroAndRaisesTheFirst)
{
    RuntimeDir run;
    Host first(run.path());
    ASSERT_EQ(first.line(), "ready listening");
    EXPECT_TRUE(QFile::exists(run.path() + "/single_app_host")) << "the server lives in the user's runtime folder";
    EXPECT_EQ(QFile::permissions(run.path() + "/single_app_host") &
                  (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup),
              QFileDevice::Permissions());

    QElapsedTimer t;
    t.start();
    Host second(run.path());
    ASSERT_TRUE(second.p.waitForFinished(10000));
    EXPECT_EQ(second.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.p.exitCode(), 0);
    EXPECT_EQ(second.line(), "second");
    EXPECT_LT(t.elapsed(), 3000);

    // The first copy's window came back from minimised, centred on the
    // desktop (the offscreen desktop is 800 x 600, the window 300 x 200).
    EXPECT_EQ(first.line(), "raised 250 200");
    ASSERT_TRUE(first.p.waitForFinished(10000));
    EXPECT_EQ(first.p.exitCode(), 0);
}

TEST(SingleApp, CopyStillAtLoginTakesTheProbeButShowsNothing)
{
    RuntimeDir run;
    Host first(run.path(), hostPath(), {"--no-window"});
    ASSERT_EQ(first.line(), "ready listening");
    Host second(run.path());
    ASSERT_TRUE(second.p.waitForFinished(10000));
    EXPECT_EQ(second.p.exitCode(), 0);
    EXPECT_EQ(second.line(), "second");
    EXPECT_EQ(first.line(), "probed") << "no window was registered, so none is raised";
    EXPECT_EQ(first.p.state(), QProcess::Running);
}

TEST(SingleApp, OtherUsersOtherNamesAndStaleSocketsDoNotBlock)
{
    RuntimeDir mine, someoneElse, staleRun;
    Host first(mine.path());
    ASSERT_EQ(first.line(), "ready listening");

    // Another user's session has another runtime folder: it starts normally.
    Host other(someoneElse.path());
    EXPECT_EQ(other.line(), "ready listening");

    // The same program under another file name is another program.
    yd::test::TempDir copyDir;
    const QString renamed = copyDir.file("renamed_host");
    ASSERT_TRUE(QFile::copy(hostPath(), renamed));
    QFile::setPermissions(renamed, QFile::permissions(hostPath()));
    Host copy(mine.path(), renamed);
    EXPECT_EQ(copy.line(), "ready listening");

    // A copy that crashed left its socket file behind; nobody answers on it.
    const QByteArray stalePath = QFile::encodeName(staleRun.path() + "/single_app_host");
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    qstrncpy(addr.sun_path, stalePath.constData(), sizeof(addr.sun_path));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(stalePath)));
    Host afterCrash(staleRun.path());
    EXPECT_EQ(afterCrash.line(), "ready listening");
    Host blocked(staleRun.path());
    ASSERT_TRUE(blocked.p.waitForFinished(10000));
    EXPECT_EQ(blocked.line(), "second") << "the new server answers on the old name";
}

TEST(SingleApp, FilterSwallowsOnlyTheAccessibilityQuery)
{
    struct Msg {
        void *hwnd;
        unsigned int message;
    };
    struct Case {
        QByteArray type;
        unsigned message;
        bool swallowed;
    } cases[] = {{"windows_generic_MSG", 0x003D, true}, {"windows_dispatcher_MSG", 0x003D, true},
                 {"windows_generic_MSG", 0x000F, false}, {"windows_generic_MSG", 0x003E, false},
                 {"xcb_generic_event_t", 0x003D, false}};
    MyFilter filter;
    long result = 7;
    for (const Case &c : cases) {
        Msg m{nullptr, c.message};
        EXPECT_EQ(filter.nativeEventFilter(c.type, &m, &result), c.swallowed) << c.type.constData() << c.message;
    }
    EXPECT_FALSE(filter.nativeEventFilter("windows_generic_MSG", nullptr, &result));
    EXPECT_EQ(result, 7);
}
