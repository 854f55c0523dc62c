/*
 * Plays the starter's end of two 4096-byte shared memory blocks and launches the recjoin program.
 * Requests go into one block and replies come out of the other; a zero first byte marks a block as
 * empty, and its bytes are read and written only while its lock is held. attach() has to succeed
 * before texts can be exchanged. The launcher hands its key suffix to the program through the
 * environment, so it should be the one the client was built with.
 */
#include "merge_client.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <atomic>
#include <cstring>
#include <csignal>
#include <sys/resource.h>

namespace recjoin::test {

namespace {

constexpr int kBlock = 4096;

bool attachOrCreate(QSharedMemory &m)
{
    if (m.isAttached())
        return true;
    // The last attach covers the other side creating the block between the first attach and
    // create, which then fails because the key exists.
    return m.attach() || m.create(kBlock) || m.attach();
}

QByteArray textOf(QSharedMemory &m, bool clear)
{
    if (!m.isAttached() || !m.lock())
        return {};
    char *d = static_cast<char *>(m.data());
    // The bounded count keeps the read inside the block when no zero byte ends the text; a full
    // block gives 4096 bytes.
    const int n = int(strnlen(d, kBlock));
    QByteArray t(d, n);
    // Emptying happens under the same lock as the read, so a message written in between cannot be
    // lost.
    if (clear && n > 0)
        std::memset(d, 0, kBlock);
    m.unlock();
    return t;
}

} // namespace

QString uniqueKeySuffix()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("_t%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetch_add(1));
}

MergeClient::MergeClient(const QString &keySuffix)
    : m_reply(QStringLiteral("ZEZ_MergeRecordFiles_ZEZ") + keySuffix),
      m_request(QStringLiteral("ZEZ_MergeRecordFiles_Progress") + keySuffix)
{
}

MergeClient::~MergeClient()
{
    if (m_reply.isAttached())
        m_reply.detach();
    if (m_request.isAttached())
        m_request.detach();
}

bool MergeClient::attach()
{
    return attachOrCreate(m_reply) && attachOrCreate(m_request);
}

QByteArray MergeClient::peekReply() { return textOf(m_reply, false); }
QByteArray MergeClient::takeReply() { return textOf(m_reply, true); }
QByteArray MergeClient::peekRequest() { return textOf(m_request, false); }

bool MergeClient::writeRequest(const QByteArray &text)
{
    // At most 4095 bytes fit beside the closing zero. The size test comes first, so a text that is
    // too long returns without taking the lock.
    if (text.size() >= kBlock || !m_request.lock())
        return false;
    char *d = static_cast<char *>(m_request.data());
    const bool empty = d[0] == 0;
    if (empty) {
        std::memset(d, 0, kBlock);
        std::memcpy(d, text.constData(), size_t(text.size()));
    }
    m_request.unlock();
    return empty;
}

void MergeClient::writeRawRequest(const QByteArray &bytes)
{
    if (!m_request.lock())
        return;
    char *d = static_cast<char *>(m_request.data());
    std::memset(d, 0, kBlock);
    // Unlike writeRequest this replaces a waiting message, and 4096 bytes or more leave no closing
    // zero.
    std::memcpy(d, bytes.constData(), size_t(qMin(bytes.size(), kBlock)));
    m_request.unlock();
}

QVector<QJsonObject> MergeClient::collectResults(int count, const std::function<void()> &poll, int *heartbeats,
                                                 QVector<QByteArray> *rawReplies, int timeoutMs)
{
    QVector<QJsonObject> results;
    yd::test::waitUntil(
        [&] {
            if (poll)
                poll();
            const QByteArray text = takeReply();
            if (!text.isEmpty()) {
                if (rawReplies)
                    rawReplies->append(text);
                // Text that is not JSON gives an empty object and so counts as a heartbeat;
                // rawReplies lets a caller tell them apart.
                const QJsonObject o = QJsonDocument::fromJson(text).object();
                if (o.value(QLatin1String("type")).toString() == QLatin1String("mergeResult"))
                    results.append(o);
                else if (heartbeats)
                    ++*heartbeats;
            }
            return results.size() >= count;
        },
        timeoutMs);
    return results;
}

RecjoinProcess::RecjoinProcess(const QString &keySuffix, int pollMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RECJOIN_KEY_SUFFIX"), keySuffix);
    env.insert(QStringLiteral("RECJOIN_POLL_MS"), QString::number(pollMs));
    setProcessEnvironment(env);
    setProgram(yd::test::binDir() + QStringLiteral("/recjoin"));
    setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

RecjoinProcess::~RecjoinProcess()
{
    if (state() != QProcess::NotRunning) {
        terminate();
        if (!waitForFinished(5000)) {
            kill();
            waitForFinished(5000);
        }
    }
}

void RecjoinProcess::setExtraEnv(const QString &name, const QString &value)
{
    QProcessEnvironment env = processEnvironment();
    env.insert(name, value);
    setProcessEnvironment(env);
}

bool RecjoinProcess::startTool()
{
    start();
    return waitForStarted(yd::test::kProcessStartGuardMs);
}

void RecjoinProcess::killHard()
{
    if (state() != QProcess::NotRunning) {
        ::kill(pid_t(processId()), SIGKILL);
        waitForFinished(5000);
    }
}

void RecjoinProcess::setupChildProcess()
{
    // Runs in the child between fork and exec.
    if (m_fsizeLimit) {
        // Set after the fork, the limit binds the program and not the test process; with soft and
        // hard limit equal, an unprivileged program cannot raise it.
        struct rlimit lim;
        lim.rlim_cur = lim.rlim_max = rlim_t(m_fsizeLimit);
        ::setrlimit(RLIMIT_FSIZE, &lim);
    }
}

} // namespace recjoin::test
