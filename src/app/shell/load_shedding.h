#pragma once
// Two reflexes of the main window that only act on repeated reports: closing
// live video while the machine stays overloaded, and the toast of a full
// local record disk, which must not repeat every few seconds.

#include <QDateTime>
#include <QString>

#include <functional>

// What load shedding may do to the program's live video cells. The live
// view installs it; without it nothing is shed.
struct LiveVideoCells {
    // The main window's live view shows its one maximised cell.
    std::function<bool()> singleCellShown;
    // Stops every cell still opening its stream; how many were stopped.
    std::function<int()> stopOpeningCells;
    // Stops the open cell whose preview opened last; false when none is open.
    std::function<bool()> stopLastOpenedCell;
};

class LoadShedder {
public:
    // Toast text shown when cells were closed.
    static constexpr int kShedText = 2957;

    void setCells(LiveVideoCells cells) { m_cells = std::move(cells); }
    // One load report (percent). `threshold` is the setting "gen/cpuThreshold";
    // `toast` shows a text. Returns the number of cells closed.
    int report(int cpu, int gpu, int threshold, const std::function<void(int text)> &toast);
    bool overloaded() const { return m_overSince.isValid(); }

private:
    LiveVideoCells m_cells;
    QDateTime m_overSince;
};

class DiskFullNotice {
public:
    static constexpr int kDiskFullText = 1130;
    // The disk manager's report (a folder); the toast text, led by the
    // folder's disk, when it is to be shown now, else an empty text.
    QString report(const QString &text, const QString &diskFullText);

private:
    QDateTime m_last;
};
