#pragma once
// Runs the calling thread in a network namespace made by a test (`ip netns
// add`) for the object's lifetime; threads and sockets the thread creates
// meanwhile stay in that namespace.

#include <QString>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace yd::test {

class ThreadInNamespace {
public:
    explicit ThreadInNamespace(const QString &ns)
    {
        m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int fd = ::open(("/var/run/netns/" + ns.toStdString()).c_str(), O_RDONLY | O_CLOEXEC);
        m_ok = m_home >= 0 && fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    ~ThreadInNamespace()
    {
        if (m_ok)
            ::setns(m_home, CLONE_NEWNET);
        if (m_home >= 0)
            ::close(m_home);
    }
    ThreadInNamespace(const ThreadInNamespace &) = delete;
    ThreadInNamespace &operator=(const ThreadInNamespace &) = delete;
    bool ok() const { return m_ok; }

private:
    int m_home = -1;
    bool m_ok = false;
};

} // namespace yd::test
