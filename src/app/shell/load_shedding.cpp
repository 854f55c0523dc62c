/*
 * Turns streams of repeated reports into occasional actions, each class keeping a single time
 * stamp between calls. The load shedder measures how long an overload has lasted and then closes
 * cells through the installed callbacks; the disk notice measures the time since its last text.
 */
#include "load_shedding.h"

#include "yd_clock.h"
#include "ydlocaldiskinfo.h"

int LoadShedder::report(int cpu, int gpu, int threshold, const std::function<void(int)> &toast)
{
    const QDateTime now = yd::Clock::instance().now();
    // A load equal to the threshold is not over it, and one such report restarts the count.
    if (cpu <= threshold && gpu <= threshold) {
        m_overSince = QDateTime();
        return 0;
    }
    if (!m_overSince.isValid()) {
        m_overSince = now;
        return 0;
    }
    // Whole seconds count: a report 4 seconds after the first does nothing, one after 5 goes on.
    if (m_overSince.secsTo(now) <= 4)
        return 0;
    // Cleared before acting, so the next closing needs a new overload of full length.
    m_overSince = QDateTime();
    if (m_cells.singleCellShown && m_cells.singleCellShown())
        return 0;
    int closed = 0;
    if (m_cells.stopOpeningCells) {
        const int opening = m_cells.stopOpeningCells();
        if (opening > 0 && toast)
            toast(kShedText);
        closed += opening;
    }
    // Runs even after opening cells were stopped: 3 of those and this one return 4.
    if (m_cells.stopLastOpenedCell && m_cells.stopLastOpenedCell()) {
        if (toast)
            toast(kShedText);
        ++closed;
    }
    return closed;
}

QString DiskFullNotice::report(const QString &text, const QString &diskFullText)
{
    const QDateTime now = yd::Clock::instance().now();
    // Suppressed reports leave m_last alone: with one every 5 seconds, those at 0 and 15 are
    // shown.
    if (m_last.isValid() && m_last.secsTo(now) <= 11)
        return QString();
    m_last = now;
    // The disk is named by its mount point; a path that is no absolute path
    // of this machine keeps its first character, as a drive letter.
    const QString root = localdisk::driveRoot(text);
    return (root.isEmpty() ? text.left(1) : root) + QLatin1Char(' ') + diskFullText;
}
