// The floor of the start-up benchmark: a bare Qt Widgets program, linked
// with QtWidgets alone, that shows a 1280x800 QMainWindow. It prints
// "IDLE <resident KiB>" the first time its event loop is about to wait with
// the window shown, and ends there, as the program's start does in
// bench_startup, which starts both as child processes and times them by the
// same clock.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>

namespace {

// The resident set as the program's own figure reads it (VmRSS): a copy of
// core's residentKiB, since this program links QtWidgets alone.
long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.resize(1280, 800);
    w.show();
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &w, [&w] {
        if (!w.isVisible())
            return;
        std::printf("IDLE %ld\n", residentKiB());
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}
