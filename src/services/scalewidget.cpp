/*
 * Works out a display scale from the first screen and checks whether a graphics adapter has much
 * video memory. The scale passes from screenScaleFor through relaunchFactor, which turns it into
 * one of a few fixed steps, and then into the argument of a detached second start. The
 * calculations are free functions that take their inputs as parameters, while the widget's methods
 * ask Qt for the screen and the program's path.
 */
#include "scalewidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QtDebug>

namespace {
constexpr int kLayoutWidth = 1280;
constexpr int kLayoutHeight = 800;
constexpr qint64 kLargeGpuMiB = 6000;
} // namespace

double screenScaleFor(const QSize &geometry, bool portrait, double logicalDpiY)
{
    const int longSide = portrait ? geometry.height() : geometry.width();
    const int shortSide = portrait ? geometry.width() : geometry.height();
    double s = logicalDpiY / 96.0;
    // A 1024 by 768 screen at 96 dpi starts at 1, is narrower than 1280 and gets 1024 / 1280 -
    // 0.05 = 0.75.
    if (s * kLayoutWidth > longSide)
        s = double(longSide) / kLayoutWidth - 0.05;
    // This check comes last so that it overrides the DPI: 1920 by 1080 at 144 dpi gives 1.5 above,
    // yet ends at 1.
    if (longSide >= kLayoutWidth && shortSide >= kLayoutHeight)
        s = 1;
    return s;
}

double ScaleWidget::computeScreenScale() const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty() || !screens.first())
        return 1;
    QScreen *screen = screens.first();
    const QRect r = screen->geometry();
    qDebug() << "r:" << r;
    qInfo() << "primaryvalue:" << screen->primaryOrientation() << "orvalue:" << screen->orientation()
            << "porvalue:" << screen->nativeOrientation();
    qDebug() << "curDpiX:" << screen->logicalDotsPerInchX() << "curDpiY:" << screen->logicalDotsPerInchY()
             << "scalX:" << screen->logicalDotsPerInchX() / 96 << "scalY:" << screen->logicalDotsPerInchY() / 96;
    return screenScaleFor(r.size(), screen->orientation() == Qt::PortraitOrientation, screen->logicalDotsPerInchY());
}

// Values below 0.1, and those from 1 up to and including 1.5, give 1; 0.75 gives 0.5 and 1.6 gives
// 1.5.
double relaunchFactor(double x)
{
    double a = 1;
    if (x > 1.5 && x < 1.75)
        a = 1.5;
    else if (x >= 1.75 && x < 2)
        a = 1.75;
    else if (x >= 2)
        a = 2;
    if (x >= 0.1 && x < 1)
        a = 0.5;
    return a;
}

QPair<QString, QStringList> relaunchCommand(const QString &appDir, const QString &appName, double factor)
{
    QString exe = appDir;
    if (!exe.endsWith('/'))
        exe += '/';
    exe += appName;
    return {exe, {QStringLiteral("scale:%1").arg(factor, 0, 'g')}};
}

bool startRelaunch(const QPair<QString, QStringList> &command)
{
    return QProcess::startDetached(command.first, command.second);
}

bool ScaleWidget::relaunchWithScale(double x) const
{
    const double a = relaunchFactor(x);
    qDebug() << "scale:" << a;
    const auto cmd = relaunchCommand(QCoreApplication::applicationDirPath(), QCoreApplication::applicationName(), a);
    const bool started = startRelaunch(cmd);
    qDebug() << "resetWnd:" << cmd.first << cmd.second << (started ? "started" : "did not start");
    return started;
}

ScaleWidget *hiddenScaleWidget()
{
    // Built on the first call, because a QWidget needs the application object, and kept until the
    // process ends.
    static ScaleWidget *w = new ScaleWidget;
    return w;
}

bool hasLargeGpuFrom(const QList<qint64> &dedicatedBytes, bool listAvailable)
{
    if (!listAvailable)
        return true;
    // The division drops fractions, so sizes are compared in whole MiB: 8 GiB counts as 8192 and
    // is large.
    for (qint64 bytes : dedicatedBytes)
        if (bytes / 1048576 > kLargeGpuMiB)
            return true;
    return false;
}

bool hasLargeGpu(const QString &drmRoot)
{
    QDir dir(drmRoot);
    if (!dir.exists())
        return hasLargeGpuFrom({}, false);
    // The list is there: a machine whose list holds no adapter (no GPU
    // driver, only the "version" entry) has no large one either.
    QList<qint64> sizes;
    for (const QString &card : dir.entryList({"card*"}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
        if (card.contains('-'))
            continue; // connectors (card0-HDMI-A-1), not adapters
        QFile f(drmRoot + '/' + card + "/device/mem_info_vram_total");
        // A card without this file adds nothing, and text that is not a number becomes 0, so
        // neither counts as large.
        if (f.open(QIODevice::ReadOnly))
            sizes << f.readAll().trimmed().toLongLong();
    }
    return hasLargeGpuFrom(sizes, true);
}
