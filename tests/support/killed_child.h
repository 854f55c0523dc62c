#pragma once
// A helper program run as a child that is killed with SIGKILL in the middle
// of its work, as a power cut or the task manager would end the program.
// The child announces on stdout, one line each, what it has reported saved
// ("saved ...") and where it is in the writes that follow ("at ..."); the
// test kills it when a given line has come, then reads what the stores hold
// as the next start would.

#include "test_support.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <csignal>
#include <functional>
#include <sys/types.h>

namespace yd::test {

class KilledChild {
public:
    // Starts `program` (an absolute path, or a name in the build's bin
    // folder) with `args` and the extra environment `env`.
    bool start(const QString &program, const QStringList &args, const QList<QPair<QString, QString>> &env = {})
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const auto &kv : env)
            e.insert(kv.first, kv.second);
        m_process.setProcessEnvironment(e);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(program.startsWith(QLatin1Char('/')) ? program : binDir() + QLatin1Char('/') + program, args);
        return m_process.waitForStarted(10000);
    }

    // Reads lines until `killNow` accepts the lines so far, then kills the
    // child at once. False when the child ended or stayed silent first.
    bool killWhen(const std::function<bool(const QStringList &lines)> &killNow, int silenceMs = 30000)
    {
        while (!killNow(m_lines)) {
            if (!readSome(silenceMs))
                return false;
        }
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
        readRest();
        return true;
    }

    // Kills when the `count`-th line starting with `prefix` has come.
    bool killAtLine(const QString &prefix, int count, int silenceMs = 30000)
    {
        return killWhen([&](const QStringList &lines) { return linesStartingWith(lines, prefix).size() >= count; },
                        silenceMs);
    }

    // Every line seen, the ones read after the kill included.
    const QStringList &lines() const { return m_lines; }
    // The rest of the lines after `prefix` and a space.
    QStringList announced(const QString &prefix) const
    {
        QStringList out;
        for (const QString &l : linesStartingWith(m_lines, prefix))
            out << l.mid(prefix.size()).trimmed();
        return out;
    }
    QByteArray errors() { return m_errors += m_process.readAllStandardError(); }
    bool killedBySignal() const { return m_process.exitStatus() == QProcess::CrashExit; }

    static QStringList linesStartingWith(const QStringList &lines, const QString &prefix)
    {
        QStringList out;
        for (const QString &l : lines)
            if (l.startsWith(prefix))
                out << l;
        return out;
    }

    ~KilledChild()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(10000);
        }
    }

private:
    bool readSome(int silenceMs)
    {
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(silenceMs))
            return false;
        while (m_process.canReadLine())
            m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        m_errors += m_process.readAllStandardError();
        return true;
    }
    void readRest()
    {
        const QByteArray rest = m_process.readAllStandardOutput();
        for (const QByteArray &l : rest.split('\n'))
            if (!l.trimmed().isEmpty())
                m_lines << QString::fromUtf8(l).trimmed();
        m_errors += m_process.readAllStandardError();
    }

    QProcess m_process;
    QStringList m_lines;
    QByteArray m_errors;
};

} // namespace yd::test
