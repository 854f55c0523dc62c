// A PulseAudio server of the test's own with one null sink ("zeztest"), and
// a recorder of that sink's monitor, so that a test can tell whether sound
// really reached an output. Not started when PulseAudio or its recorder is
// not installed.
#pragma once

#include "test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace yd::test {

class NullSinkServer {
public:
    ~NullSinkServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
        }
    }
    bool start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
            return false;
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.insert(QStringLiteral("HOME"), m_dir.path());
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral("pulseaudio"),
                       {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                        "--load=module-null-sink sink_name=zeztest",
                        "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket()});
        if (!m_server.waitForStarted(yd::test::kProcessStartGuardMs) ||
            !waitUntil([&] { return QFileInfo::exists(socket()); }, 10000))
            return false;
        // The socket is there before the server serves: on a loaded machine
        // a stream opened at once was refused. Ready is when it answers.
        return QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty() ||
               waitUntilAsking([&] { return answers(); }, 20, 10000);
    }
    bool answers() const
    {
        QProcess p;
        p.start(QStringLiteral("pactl"), {"--server=" + address(), "info"});
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QString socket() const { return m_dir.file(QStringLiteral("native")); }
    QString address() const { return QStringLiteral("unix:") + socket(); }
    // The streams playing into the sink now (one line each).
    QStringList playingStreams() const
    {
        QProcess p;
        p.start(QStringLiteral("pactl"), {"--server=" + address(), "list", "short", "sink-inputs"});
        if (!p.waitForFinished(5000) || p.exitCode() != 0)
            return {QStringLiteral("pactl failed")};
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

private:
    TempDir m_dir;
    QProcess m_server;
};

// Records the null sink's monitor (16-bit mono at 44.1 kHz) from its start.
class SinkMonitor {
public:
    bool start(const NullSinkServer &server)
    {
        m_recorder.start(QStringLiteral("parec"), {"--server=" + server.address(), "--device=zeztest.monitor", "--raw",
                                                   "--format=s16le", "--rate=44100", "--channels=1"});
        return m_recorder.waitForStarted(yd::test::kProcessStartGuardMs);
    }
    // The loudest sample heard so far (0 for silence).
    int loudest()
    {
        m_heard += m_recorder.readAllStandardOutput();
        // Only the samples not looked at yet: the tests ask again and again
        // while sound plays, and scanning all that was heard each time grew
        // with the square of the wait.
        const uchar *b = reinterpret_cast<const uchar *>(m_heard.constData());
        for (; m_scanned + 1 < m_heard.size(); m_scanned += 2) {
            const int sample = qint16(quint16(b[m_scanned] | (b[m_scanned + 1] << 8)));
            m_peak = std::max(m_peak, sample < 0 ? -sample : sample);
        }
        return m_peak;
    }
    // Forgets what was heard so far.
    void clear()
    {
        m_heard.clear();
        m_scanned = 0;
        m_peak = 0;
    }
    ~SinkMonitor()
    {
        m_recorder.terminate();
        m_recorder.waitForFinished(5000);
    }

private:
    QProcess m_recorder;
    QByteArray m_heard;
    int m_scanned = 0;
    int m_peak = 0;
};

} // namespace yd::test
