#include "yddoublecheckpross.h"

#include "yd_clock.h"

#include <QCoreApplication>
#include <QtDebug>

#include <csignal>
#include <sys/prctl.h>

const char *const ydDoublecheckPross::kServerFileName = "YDP2PServer";

void ydDoublecheckPross::BoundProcess::setupChildProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

ydDoublecheckPross *ydDoublecheckPross::instance()
{
    static ydDoublecheckPross watchdog;
    return &watchdog;
}

ydDoublecheckPross::ydDoublecheckPross(const QString &serverPath)
    : m_serverPath(serverPath.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') + kServerFileName
                                        : serverPath)
{
    m_restartTimer.setSingleShot(true);
    connect(&m_restartTimer, &QTimer::timeout, this, &ydDoublecheckPross::StartPross);
    connectProcess();
    StartPross();
}

ydDoublecheckPross::~ydDoublecheckPross()
{
    qDebug() << "destructor ydDoublecheckPross";
    m_watching = false;
    disconnect(&m_process, nullptr, this, nullptr);
    m_process.kill();
    m_process.waitForFinished(3000);
}

void ydDoublecheckPross::connectProcess()
{
    connect(&m_process, &QProcess::stateChanged, this, &ydDoublecheckPross::ProcessStatusChange);
    connect(&m_process, &QProcess::started, this, &ydDoublecheckPross::ResetLoginP2pDev);
    connect(&m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &ydDoublecheckPross::ExitP2pProcess);
}

int ydDoublecheckPross::restartDelayMs(int shortRunsInARow)
{
    if (shortRunsInARow <= 0)
        return 0;
    const int shift = qMin(shortRunsInARow - 1, 6);
    return qMin(500 << shift, 30000);
}

void ydDoublecheckPross::StartPross()
{
    if (!m_watching || m_process.state() != QProcess::NotRunning)
        return;
    m_restartTimer.stop();
    // Program and arguments apart: no shell, no quoting of the path.
    m_process.start(m_serverPath, QStringList(), QIODevice::ReadWrite);
    qDebug() << "ydDoublecheckPross::StartPross" << "m_press state:" << m_process.state();
}

void ydDoublecheckPross::ExitCurP2pPross()
{
    m_watching = false;
    m_restartTimer.stop();
    disconnect(&m_process, nullptr, this, nullptr);
    m_process.close();
    qDebug() << "ydDoublecheckPross::ExitCurP2pPross" << "close press";
}

void ydDoublecheckPross::ResetLoginP2pDev()
{
    m_startedMs = yd::Clock::instance().monotonicMs();
    qDebug() << "ydDoublecheckPross::ResetLoginP2pDev" << "ResetP2pServer success";
    emit sendResetLoginP2PSig();
}

void ydDoublecheckPross::ExitP2pProcess(int exitcode, QProcess::ExitStatus status)
{
    qDebug() << "ydDoublecheckPross::ExitP2pProcess" << exitcode << status << m_process.state();
    const qint64 ran = yd::Clock::instance().monotonicMs() - m_startedMs;
    m_shortRuns = ran < kStableRunMs ? m_shortRuns + 1 : 0;
    // The first restart is immediate; a server that keeps dying is restarted
    // with a growing pause instead of in a tight loop.
    const int delay = restartDelayMs(m_shortRuns > 0 ? m_shortRuns - 1 : 0);
    if (delay == 0)
        StartPross();
    else
        m_restartTimer.start(delay);
}

void ydDoublecheckPross::ProcessStatusChange(QProcess::ProcessState status)
{
    if (status == QProcess::Running)
        qDebug() << "ydDoublecheckPross::ProcessStatusChange" << "pid" << m_process.processId();
    qDebug() << "ydDoublecheckPross::ProcessStatusChange" << "Process Status:" << status << "state::"
             << m_process.state();
}
