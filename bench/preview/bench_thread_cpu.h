#pragma once
// Where a video benchmark's CPU goes: this process's clock over a steady
// window of the event loop, and the same window by thread, with the threads
// that decode and scale the pictures (the work a reference ffmpeg does)
// told apart from those that read the streams and the one that draws.
#include "decode_pool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace benchsim {

// CPU seconds (user and system) of RUSAGE_SELF or RUSAGE_CHILDREN.
inline double cpu(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The names the threads are counted under: the decoding pool's threads name
// themselves; a player's own worker inherits the name of whichever thread
// started it, and is known by its mark instead (see steadyWindow).
const char *const kPoolThreads = "yd-decode";
const char *const kPlayerWorkers = "yd-player";
const char *const kWindowThread = "window";

// Each thread of this process: its name and the CPU time it has run (the
// scheduler's nanoseconds), by thread id. With `markedWorkers`, the players'
// workers go under kPlayerWorkers whatever their own names.
struct ThreadTime {
    QString name;
    double seconds = 0;
};
inline QMap<qint64, ThreadTime> threadTimes(bool markedWorkers = false)
{
    QSet<qint64> workers;
    if (markedWorkers)
        for (long id : ydplay::DecodingThreadMark::threadIds())
            workers.insert(id);
    QMap<qint64, ThreadTime> all;
    const qint64 self = getpid();
    for (const QString &tid : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/self/task/" + tid + "/schedstat"), comm("/proc/self/task/" + tid + "/comm");
        if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        bool ok = false;
        const double ns = QString::fromLatin1(stat.readAll()).section(' ', 0, 0).toDouble(&ok);
        if (!ok)
            continue;
        // The process's first thread runs the event loop: the window's thread.
        const qint64 id = tid.toLongLong();
        const QString name = id == self               ? QString(kWindowThread)
                             : workers.contains(id) ? QString(kPlayerWorkers)
                                                    : QString::fromLatin1(comm.readAll()).trimmed();
        all.insert(id, {name, ns / 1e9});
    }
    return all;
}

// The name the process's threads have unless they name themselves: that of
// its first thread, which the threads it starts inherit.
inline QString processThreadName()
{
    QFile comm("/proc/self/comm");
    return comm.open(QIODevice::ReadOnly) ? QString::fromLatin1(comm.readAll()).trimmed() : QString();
}

// Where a window's CPU went, by thread name: what each thread ran between
// the two snapshots (a thread made meanwhile counts from zero). A thread
// that ended meanwhile is not seen at the end: what it had run by the first
// snapshot goes to `gone`, by name, for a caller that learns its final time
// elsewhere; otherwise its share is in what the process's own clock has
// beyond the names.
inline QMap<QString, double> cpuByThreadName(const QMap<qint64, ThreadTime> &before, const QMap<qint64, ThreadTime> &after,
                                             QMap<QString, double> *gone = nullptr)
{
    QMap<QString, double> by;
    for (auto it = after.begin(); it != after.end(); ++it)
        by[it->name] += it->seconds - before.value(it.key()).seconds;
    if (gone)
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!after.contains(it.key()))
                (*gone)[it->name] += it->seconds;
    return by;
}

struct SteadyWindow {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    QMap<QString, double> byThread; // CPU seconds by thread name
    QMap<QString, double> gone;     // see cpuByThreadName
};

inline double poolEndedThreadsCpu()
{
    return std::chrono::duration<double>(ydplay::DecodePool::shared().endedThreadsCpu()).count();
}

// This process's CPU seconds over a steady window of `seconds` of the event
// loop, the window's own wall time, and the same CPU by thread name; the
// caller reads its counters right before and after. The decoding pool's
// threads that end in the window (the pool lets idle ones go) said what they
// ran before they went: it is under kPoolThreads. With `markedWorkers`, the
// players' own workers, which decode what the pool does not take, are under
// kPlayerWorkers.
inline SteadyWindow steadyWindow(double seconds, bool markedWorkers = false)
{
    const double ended0 = poolEndedThreadsCpu();
    const QMap<qint64, ThreadTime> t0 = threadTimes(markedWorkers);
    const double c0 = cpu(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    pump(int(seconds * 1000));
    const double c1 = cpu(RUSAGE_SELF);
    const double wall = clock.nsecsElapsed() / 1e9;
    SteadyWindow w{c1 - c0, wall, {}, {}};
    w.byThread = cpuByThreadName(t0, threadTimes(markedWorkers), &w.gone);
    w.byThread[kPoolThreads] += poolEndedThreadsCpu() - ended0 - w.gone.value(kPoolThreads);
    return w;
}

// A window's CPU in the parts a video benchmark prints beside the decoding
// threads' figure, in seconds: the threads that decode and scale (the pool's
// and the players' own workers), the threads named in `readers` (reading the
// streams), the window's thread (drawing, the GUI), and the rest of the
// process's clock (other threads, threads that ended other than the pool's,
// the two clocks' difference).
struct CpuParts {
    double decoding = 0, reading = 0, drawing = 0, other = 0, all = 0;
    CpuParts perFrame(double frames) const
    {
        const double k = frames > 0 ? 1.0 / frames : 0;
        return {decoding * k, reading * k, drawing * k, other * k, all * k};
    }
};
inline CpuParts cpuParts(const SteadyWindow &w, const QStringList &readers)
{
    CpuParts p;
    p.decoding = w.byThread.value(kPoolThreads) + w.byThread.value(kPlayerWorkers);
    for (const QString &name : readers)
        p.reading += w.byThread.value(name);
    p.drawing = w.byThread.value(kWindowThread);
    p.all = w.cpuSeconds;
    p.other = p.all - p.decoding - p.reading - p.drawing;
    return p;
}

// A frame's parts (see perFrame) in CPU ms, for a benchmark's lines.
inline QString partsText(const CpuParts &perFrame, int decimals = 4)
{
    return QString("decoding %1, reading %2, drawing %3, other %4")
        .arg(perFrame.decoding * 1e3, 0, 'f', decimals)
        .arg(perFrame.reading * 1e3, 0, 'f', decimals)
        .arg(perFrame.drawing * 1e3, 0, 'f', decimals)
        .arg(perFrame.other * 1e3, 0, 'f', decimals);
}

// What the parts hold, said once beside them.
const char *const kPartsMeaning = "decoding: the pool's threads and the players' own workers, decoding and scaling; "
                                  "reading: the network's threads; drawing: the window's thread, the GUI; other: the "
                                  "rest of the process's clock";

// The window's CPU by thread name, largest first, in CPU ms a frame: what
// each part above holds, for the log.
inline QString byThreadText(const SteadyWindow &w, double frames)
{
    QList<QPair<double, QString>> rows;
    for (auto it = w.byThread.begin(); it != w.byThread.end(); ++it)
        rows << qMakePair(it.value(), it.key());
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList out;
    for (const auto &r : rows)
        out << QString("%1 %2").arg(r.second).arg(frames > 0 ? r.first / frames * 1e3 : 0.0, 0, 'f', 4);
    return out.join(", ");
}

} // namespace benchsim
