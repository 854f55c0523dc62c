// What the video benchmarks read of ffmpeg's -progress report, to check that
// a reference paced with -re really kept to its clip's rate.
#pragma once

#include <QByteArray>

// ffmpeg's own last "speed=<x>x" of its -progress report: its output time
// over its wall time since it began, 1.00 for a process that kept to the
// clip's rate; 0 when it reported none.
inline double reportedSpeed(const QByteArray &progress)
{
    const int at = progress.lastIndexOf("speed=");
    if (at < 0)
        return 0;
    const int end = progress.indexOf('x', at);
    return progress.mid(at + 6, end < 0 ? -1 : end - at - 6).trimmed().toDouble();
}
