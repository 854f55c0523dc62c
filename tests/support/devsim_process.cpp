#include "devsim_process.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryFile>

namespace yd::test {

DevSimProcess::~DevSimProcess()
{
    stop();
    if (!m_configPath.isEmpty())
        QFile::remove(m_configPath);
}

bool DevSimProcess::start(const QStringList &faces, const QJsonObject &config, int timeoutMs)
{
    // -S: the interpreter's site start-up (its .pth files) was a sixth of a
    // start; the simulator puts the system's package folders on its path
    // itself.
    QStringList args{"-S", sourceDir() + "/tools/devsim/devsim.py"};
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
    m_proc.setReadChannel(QProcess::StandardOutput);
    m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A suite starts the simulator hundreds of times: compiling its hundred
    // modules again at every start cost more processor time than most of
    // what the simulator then does. Their compiled forms go into the build
    // tree (the source tree stays as it was, which is what turning bytecode
    // off in the environment is for).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("PYTHONDONTWRITEBYTECODE");
    env.insert("PYTHONPYCACHEPREFIX", bytecodeFolder());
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
        m_error = "devsim did not start: " + m_proc.errorString();
        return false;
    }
    const QByteArray line = readLine(timeoutMs);
    if (!line.startsWith("READY ")) {
        m_error = "devsim did not become ready: " + QString::fromUtf8(line);
        kill();
        return false;
    }
    m_ready = QJsonDocument::fromJson(line.mid(6)).object();
    return true;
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
    m_proc.write(QJsonDocument(args).toJson(QJsonDocument::Compact) + "\n");
    m_proc.waitForBytesWritten(timeoutMs);
    return QJsonDocument::fromJson(readLine(timeoutMs)).object();
}

QByteArray DevSimProcess::readLine(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!m_proc.canReadLine()) {
        const int left = int(timeoutMs - t.elapsed());
        if (left <= 0 || m_proc.state() == QProcess::NotRunning)
            return {};
        m_proc.waitForReadyRead(left);
    }
    return m_proc.readLine().trimmed();
}

void DevSimProcess::stop()
{
    if (m_proc.state() == QProcess::NotRunning)
        return;
    m_proc.closeWriteChannel();
    if (!m_proc.waitForFinished(5000))
        kill();
}

void DevSimProcess::kill()
{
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
