#include "message_handler.h"

#include "yd_windows.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

std::atomic<bool> debugSwitch{true};
std::atomic<bool> infoSwitch{true};
std::atomic<bool> warningSwitch{true};

// A key that is missing or not a valid boolean reads as off.
bool readSwitch(QSettings &ini, const char *key)
{
    const QString text = ini.value(key).toString().trimmed().toLower();
    return text == "true" || text == "1";
}

// The time of a line from the C library alone: a worker thread may still
// write a line while the process ends, after Qt's calendar and locale
// registries are gone (formatting through QLocale there read freed memory).
QString lineTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // Room for every value the fields' types allow, not only real dates.
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03ld", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, long(now.tv_nsec / 1000000));
    return QString::fromLatin1(text);
}

} // namespace

void installMessageHandler()
{
    qInstallMessageHandler(messageHandler);
}

void setLogLevels(bool debug, bool info, bool warning)
{
    debugSwitch = debug;
    infoSwitch = info;
    warningSwitch = warning;
}

bool debugOutputOn() { return debugSwitch.load(std::memory_order_relaxed); }

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A line that is not written costs no time stamp or context text.
    if ((type == QtDebugMsg && !debugSwitch) || (type == QtInfoMsg && !infoSwitch) ||
        (type == QtWarningMsg && !warningSwitch))
        return;
    const QString time = lineTime();
    const QString file = context.file ? QString::fromLatin1(context.file) : QString();
    const QString function = context.function ? QString::fromLatin1(context.function) : QString();
    const QString line = QString::number(context.line);
    const QString esc(QChar(0x1B));

    // One arg() call per line fills every marker at once, so a "%1" inside the
    // message text stays as it is.
    QString text;
    switch (type) {
    case QtDebugMsg:
        text = QString("%6[0m Debug:[%1] %2 (%3:%4, %5)%6[0m\n").arg(time, message, file, line, function, esc);
        break;
    case QtInfoMsg:
        text = QString("%6[31m Info:[%1] %2 (%3:%4, %5)%6[0m\n").arg(time, message, file, line, function, esc);
        break;
    case QtWarningMsg:
        text = QString("%3[33m Warning:[%1] %2%3[0m\n").arg(time, message, esc);
        break;
    case QtCriticalMsg:
        text = QString("Critical:[%1] %2\n").arg(time, message);
        break;
    case QtFatalMsg:
        text = QString("Fatal:[%1] %2\n").arg(time, message);
        break;
    }
    if (!text.isEmpty())
        OutputDebugStringA(text.toLocal8Bit().constData());
}

void configureDiagnostics(const QString &applicationFilePath)
{
    const QString debugPath = QFileInfo(applicationFilePath).absolutePath() + "/debug.ini";
    qInfo() << "qapp path:" << applicationFilePath << "debugPath:" << debugPath;
    installMessageHandler();
    QFile file(debugPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qInfo() << "no debug path:" << debugPath;
        setLogLevels(false, false, false);
        return;
    }
    file.close();
    QSettings ini(debugPath, QSettings::IniFormat);
    setLogLevels(readSwitch(ini, "function-customize/DebugMsg"), readSwitch(ini, "function-customize/InfoMsg"),
                 readSwitch(ini, "function-customize/WarnMsg"));
}
