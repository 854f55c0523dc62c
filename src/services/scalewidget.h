#pragma once
// Start-up questions about the machine: whether the screen is too small for
// the layouts at the current scale (then the program restarts itself with a
// smaller scale), and whether a graphics adapter with much video memory exists.
#include <QSize>
#include <QStringList>
#include <QWidget>

class ScaleWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    double computeScreenScale() const;
    // Starts the program again with the smaller scale; false when it could
    // not be started (the caller then goes on at the current scale).
    bool relaunchWithScale(double x) const;
};

ScaleWidget *hiddenScaleWidget();

// The scale rule for a screen of `geometry` (device-independent pixels).
double screenScaleFor(const QSize &geometry, bool portrait, double logicalDpiY);
// The factor written for a computed scale x.
double relaunchFactor(double x);
// Program and arguments of the relaunch (no shell involved).
QPair<QString, QStringList> relaunchCommand(const QString &appDir, const QString &appName, double factor);
// Starts a relaunch command detached; false when it did not start.
bool startRelaunch(const QPair<QString, QStringList> &command);

// True when an adapter has more than 6000 MiB of dedicated video memory, or
// when the machine gives no adapter list at all (then hardware decoding is
// left to the setting). `drmRoot` is "/sys/class/drm" except in tests.
bool hasLargeGpu(const QString &drmRoot = QStringLiteral("/sys/class/drm"));
bool hasLargeGpuFrom(const QList<qint64> &dedicatedBytes, bool listAvailable);
