#pragma once
// What the statistics tests share: the program's texts, screenshots, colour
// checks on grabbed pictures, the Debian tools that read our files back, and
// a busy indicator that counts what the tabs show.

#include "language_text.h"
#include "statisticsexchange.h"
#include "test_support.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace statisticstest {

inline void loadTexts()
{
    static const bool loaded = [] {
        loadLanguageTable(yd::test::sourceDir() + "/src/core/data/Language/ENU.xml");
        return true;
    }();
    (void)loaded;
}

inline QString screenshotDir()
{
    const QString dir = yd::test::binDir() + "/../screenshots";
    QDir().mkpath(dir);
    return dir;
}

inline bool saveShot(const QPixmap &p, const QString &name) { return p.save(QDir(screenshotDir()).filePath(name)); }

inline bool closeTo(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether a pixel within `radius` of `at` has the colour (antialiased lines).
inline bool nearColour(const QImage &img, const QPoint &at, const QColor &colour, int radius, int tolerance = 8)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (img.valid(p) && closeTo(img.pixelColor(p), colour, tolerance))
                return true;
        }
    return false;
}

// How many pixels of the rectangle (the whole picture when null) have the
// colour.
inline int countColour(const QImage &img, const QColor &colour, int tolerance = 6, QRect area = QRect())
{
    if (area.isNull())
        area = img.rect();
    area &= img.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (closeTo(img.pixelColor(x, y), colour, tolerance))
                ++n;
    return n;
}

struct ToolRun {
    int exitCode = -1;
    QString out;
};

// Runs a program of the system and returns its exit code and standard output.
inline ToolRun runTool(const QString &program, const QStringList &args, int timeoutMs = 60000)
{
    ToolRun r;
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

inline bool haveTool(const QString &program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

// Counts the waits a tab shows and hides, and keeps the last one's length.
class CountingBusy : public statistics::BusyIndicator {
public:
    void showWaiting(QWidget *, int seconds) override
    {
        ++shown;
        lastSeconds = seconds;
    }
    void hideWaiting() override { ++hidden; }
    int shown = 0;
    int hidden = 0;
    int lastSeconds = 0;
};

} // namespace statisticstest
